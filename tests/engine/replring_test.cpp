// A ring of five replicas of one database with ten shared documents: writers on every replica
// change documents at random (each save adds its own mark to the text it read) while pairs of
// neighbours replicate at random. Once the ring has gone round, every replica holds the same,
// and every acknowledged save is there: in the document's text (the winner descends from it)
// or in a conflict document of it. Changes made on one replica alone then travel as updates.
#include "storage_fixture.h"

#include <sys/stat.h>

#include <map>
#include <random>
#include <set>

namespace {

constexpr int kRingReplicas = 5;
constexpr int kRingDocuments = 10;

class ReplicaRing : public EngineStorage {
protected:
    // Replica j is the local database of configuration j, whose one server "Next" is the folder
    // that is replica j+1's data directory: configuration j replicates j with j+1.
    ReplicaRing() {
        const std::string ring = env_.file("ring");
        ::mkdir(ring.c_str(), 0755);
        for (int j = 0; j < kRingReplicas; ++j) ::mkdir((ring + "/s" + std::to_string(j)).c_str(), 0755);
        for (int j = 0; j < kRingReplicas; ++j) {
            const std::string servers = ring + "/s" + std::to_string(j);
            const std::string data = ring + "/s" + std::to_string((j + kRingReplicas - 1) % kRingReplicas) + "/Next";
            ::mkdir(data.c_str(), 0755);
            inis_[j] = ring + "/ring" + std::to_string(j) + ".ini";
            wytest::writeFile(inis_[j], "[Pendrel]\nDirectory=" + data + "\nServersDirectory=" + servers +
                                            "\nUserName=CN=Mia Boss/O=Acme\n");
        }
    }
    void TearDown() override {
        use(-1);
        EngineStorage::TearDown();
    }

    // Starts the engine on configuration j (-1: the fixture's own).
    void use(int j) {
        if (j == current_) return;
        EngInitStop();
        ASSERT_EQ(EngInitStartFromConfig(j < 0 ? env_.iniPath().c_str() : inis_[j].c_str()), 0) << j;
        current_ = j;
    }
    // Replicates replica j with replica j+1, both ways: the counts of conflict documents made.
    DWORD exchange(int j) {
        use(j);
        REPLSTATS stats{};
        char list[REPL_FILE_LIST_SIZE] = {};
        std::memcpy(list, name_.c_str(), name_.size());
        EXPECT_EQ(EngReplReplicate(nullptr, "Next", 0, 1, list, nullptr, &stats), 0) << j;
        return stats.Received.Conflicts + stats.Sent.Conflicts;
    }
    void goRound(int times, DWORD* conflicts = nullptr) {
        for (int t = 0; t < times; ++t)
            for (int j = 0; j < kRingReplicas; ++j) {
                const DWORD made = exchange(j);
                if (conflicts) *conflicts += made;
            }
    }

    // The live documents of replica j: their texts, a conflict document's marked "!".
    std::multiset<std::string> documents(int j) {
        use(j);
        DBHANDLE db = NULLHANDLE;
        EXPECT_EQ(EngDbOpen(name_.c_str(), &db), 0);
        std::multiset<std::string> out;
        TIMEDATE until{};
        DHANDLE table = NULLHANDLE;
        if (EngDbGetModifiedNoteIds(db, NOTE_CLASS_DOCUMENT, TIMEDATE{{0, 0}}, &until, &table) == 0) {
            for (DWORD id : ids(table)) {
                NOTEHANDLE n = NULLHANDLE;
                if ((id & NOTEID_DELETED_MASK) || EngNoteOpen(db, id, 0, &n) != 0) continue;
                out.insert((textOf(n, "$Conflict") == "1" ? "!" : "") + textOf(n, "Subject"));
                EngNoteClose(n);
            }
            EngIdTableDestroy(table);
        }
        EngDbClose(db);
        return out;
    }
    static std::string textOf(NOTEHANDLE n, const char* name) {
        std::vector<char> buf(60000);
        const WORD len = EngItemGetText(n, name, buf.data(), static_cast<WORD>(buf.size()));
        return std::string(buf.data(), len);
    }
    // A writer on replica j: reads document d and stores its text with the save's mark added.
    void write(int j, int d, const std::string& mark) {
        use(j);
        DBHANDLE db = NULLHANDLE;
        ASSERT_EQ(EngDbOpen(name_.c_str(), &db), 0);
        NOTEHANDLE n = NULLHANDLE;
        ASSERT_EQ(EngNoteOpen(db, ids_[d], 0, &n), 0);
        const std::string seen = textOf(n, "Subject");
        ASSERT_EQ(EngItemSetText(n, "Subject", (seen + " " + mark).c_str(), TEXT_NUL_TERMINATED), 0);
        ASSERT_EQ(EngNoteUpdate(n, 0), 0);
        EngNoteClose(n);
        EngDbClose(db);
        saved_[d].push_back(mark);
    }

    // Replica 0 of a new database with ten documents, placed round the ring.
    void makeRing(const std::string& name) {
        name_ = name;
        saved_.clear();
        use(0);
        ASSERT_EQ(EngDbCreate(name_.c_str(), 0, FALSE, 0, 0, 0), 0);
        DBHANDLE db = openDb(name_);
        for (int d = 0; d < kRingDocuments; ++d)
            ids_[d] = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "d" + std::to_string(d) + ":"}});
        closeDb(db);
        for (int j = 0; j + 1 < kRingReplicas; ++j) {
            use(j);
            ASSERT_EQ(EngDbCopyContents(name_.c_str(), ("Next!!" + name_).c_str(), NOTE_CLASS_ALL, 0, DBCOPY_REPLICA,
                                        nullptr),
                      0)
                << j;
        }
    }

    // Every replica holds the same documents, and each acknowledged save's mark is in its
    // document's text or in a conflict document of it.
    void expectConverged() {
        const std::multiset<std::string> first = documents(0);
        for (int j = 1; j < kRingReplicas; ++j) EXPECT_EQ(documents(j), first) << "replica " << j;
        for (int d = 0; d < kRingDocuments; ++d) {
            const std::string prefix = "d" + std::to_string(d) + ":";
            std::string all;
            for (const std::string& text : first)
                if (text.compare(text[0] == '!' ? 1 : 0, prefix.size(), prefix) == 0) all += text + " ";
            size_t lost = 0;
            for (const std::string& mark : saved_[d])
                if (all.find(" " + mark + " ") == std::string::npos) ++lost;
            EXPECT_EQ(lost, 0u) << prefix << " of " << saved_[d].size() << " saves";
        }
    }

    std::string inis_[kRingReplicas];
    std::string name_;  // the database of the ring
    int current_ = -1;
    NOTEID ids_[kRingDocuments] = {};
    std::map<int, std::vector<std::string>> saved_;
};

TEST_F(ReplicaRing, NoAcknowledgedSaveIsLostAndOneSidedChangesAreUpdates) {
    for (int trial = 0; trial < 3; ++trial) {
        SCOPED_TRACE(trial);
        makeRing("ring" + std::to_string(trial) + ".qsf");
        goRound(1);
        std::mt19937 random(20240301 + trial);
        int marks = 0;
        for (int round = 0; round < 100; ++round) {
            // A replica's writers save a few times (the same document again, at times in the
            // same hundredth of a second), and two neighbours replicate, or not.
            const int j = static_cast<int>(random() % kRingReplicas);
            for (int saves = static_cast<int>(random() % 4); saves > 0; --saves) {
                EngTestAdvanceClock(random() % 3);
                write(j, static_cast<int>(random() % kRingDocuments), "w" + std::to_string(++marks));
            }
            if (random() % 2) exchange(static_cast<int>(random() % kRingReplicas));
        }
        goRound(3);
        expectConverged();
        DWORD conflicts = 0;
        goRound(1, &conflicts);
        EXPECT_EQ(conflicts, 0u);

        // One replica alone changes documents: they travel round as updates, with no conflict.
        for (int d = 0; d < kRingDocuments; d += 3) write(2, d, "w" + std::to_string(++marks));
        goRound(2, &conflicts);
        EXPECT_EQ(conflicts, 0u);
        expectConverged();
    }
}

}  // namespace
