// Crash and soak, in small: four writer processes creating, changing and deleting notes at
// once are killed at arbitrary points, round after round; every acknowledged change survives,
// no note is torn, and the file stays sound. Long runs of note and database opens and closes
// keep neither handles nor open files.
#include "storage_fixture.h"

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <random>

namespace {

constexpr int kWriters = 4;
constexpr int kSoakRounds = 5;
constexpr char kPath[] = "soak.qsf";

// What a writer tells after each change the engine acknowledged.
struct Ack {
    uint32_t op;  // 'c' created, 'u' updated, 'd' deleted
    uint32_t writer;
    uint32_t id;
    uint32_t gen;
};
static_assert(sizeof(Ack) <= PIPE_BUF, "an acknowledgement is written in one piece");

// The body of a note: a pattern of its writer, serial number and generation, of a length that
// varies with them, so that a note made of parts of two versions shows.
std::string body(uint32_t writer, uint32_t serial, uint32_t gen) {
    const std::string unit = "w" + std::to_string(writer) + "s" + std::to_string(serial) + "g" + std::to_string(gen) + ";";
    std::string text;
    const size_t length = 200 + (serial * 7919u + gen * 104729u) % 4000;
    while (text.size() < length) text += unit;
    text.resize(length);
    return text;
}

std::string itemText(NOTEHANDLE n, const char* name) {
    char buf[8192];
    WORD length = EngItemGetText(n, name, buf, sizeof buf);
    return std::string(buf, length);
}

NOTEID noteId(NOTEHANDLE n) {
    NOTEID id = 0;
    EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
    return id;
}

// Writes a version of a note and saves it.
STATUS write(NOTEHANDLE n, uint32_t writer, uint32_t serial, uint32_t gen) {
    STATUS st = EngItemSetText(n, "Writer", std::to_string(writer).c_str(), TEXT_NUL_TERMINATED);
    if (!st) st = EngItemSetText(n, "Serial", std::to_string(serial).c_str(), TEXT_NUL_TERMINATED);
    if (!st) st = EngItemSetText(n, "Gen", std::to_string(gen).c_str(), TEXT_NUL_TERMINATED);
    if (!st) st = EngItemSetText(n, "Body", body(writer, serial, gen).c_str(), TEXT_NUL_TERMINATED);
    if (!st) st = EngNoteUpdate(n, 0);
    return st;
}

// A writer process: changes its own notes until it is killed; exits only on a failure.
[[noreturn]] void runWriter(uint32_t writer, int round, int ackFd) {
    DBHANDLE db = NULLHANDLE;
    if (EngDbOpen(kPath, &db)) ::_exit(10);
    std::mt19937 random(static_cast<uint32_t>(round * kWriters) + writer);
    struct Mine {
        NOTEID id;
        uint32_t serial;
        uint32_t gen;
    };
    std::vector<Mine> mine;
    for (uint32_t serial = static_cast<uint32_t>(round) * 100000u;;) {
        Ack ack{};
        const uint32_t dice = random() % 10;
        if (mine.size() < 4 || dice < 5) {
            NOTEHANDLE n = NULLHANDLE;
            if (EngNoteCreate(db, &n) || write(n, writer, ++serial, 1)) ::_exit(11);
            mine.push_back({noteId(n), serial, 1});
            EngNoteClose(n);
            ack = {'c', writer, mine.back().id, 1};
        } else if (dice < 8) {
            Mine& m = mine[random() % mine.size()];
            NOTEHANDLE n = NULLHANDLE;
            if (EngNoteOpen(db, m.id, 0, &n) || write(n, writer, m.serial, m.gen + 1)) ::_exit(12);
            EngNoteClose(n);
            ack = {'u', writer, m.id, ++m.gen};
        } else {
            size_t i = random() % mine.size();
            if (EngNoteDelete(db, mine[i].id, 0)) ::_exit(13);
            ack = {'d', writer, mine[i].id, 0};
            mine.erase(mine.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (::write(ackFd, &ack, sizeof ack) != static_cast<ssize_t>(sizeof ack)) ::_exit(14);
    }
}

size_t openFiles() {
    size_t n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d)) ++n;
        ::closedir(d);
    }
    return n;
}

}  // namespace

class EngineSoak : public EngineStorage {
protected:
    // The state of every note the writers made: its generation, or 0 when deleted; its writer.
    std::map<NOTEID, uint32_t> model_;
    std::map<NOTEID, uint32_t> writerOf_;

    // Checks the file against the acknowledged changes: each note is as acknowledged, except
    // for at most one change per writer that was made but not yet acknowledged when the writer
    // was killed (one generation ahead, deleted, or a note not yet told). No note is torn.
    // Afterwards the model is what the file holds.
    void verify(DBHANDLE db, const std::map<NOTEID, uint32_t>& acknowledged) {
        std::map<uint32_t, int> unacknowledged;  // per writer
        std::map<NOTEID, uint32_t> stored;
        DHANDLE table = NULLHANDLE;
        TIMEDATE all{{0xFFFFFFFFu, 0xFFFFFFFFu}}, until{};
        ASSERT_EQ(EngDbGetModifiedNoteIds(db, NOTE_CLASS_DOCUMENT | NOTE_CLASS_WITH_STUBS, all, &until, &table), 0);
        for (DWORD entry : ids(table)) {
            const NOTEID id = entry & ~NOTEID_DELETED_MASK;
            if (entry & NOTEID_DELETED_MASK) {
                stored[id] = 0;
                continue;
            }
            NOTEHANDLE n = NULLHANDLE;
            ASSERT_EQ(EngNoteOpen(db, id, 0, &n), 0) << id;
            const uint32_t writer = static_cast<uint32_t>(std::stoul(itemText(n, "Writer")));
            const uint32_t serial = static_cast<uint32_t>(std::stoul(itemText(n, "Serial")));
            const uint32_t gen = static_cast<uint32_t>(std::stoul(itemText(n, "Gen")));
            EXPECT_EQ(itemText(n, "Body"), body(writer, serial, gen)) << "note " << id << " is torn";
            EngNoteClose(n);
            stored[id] = gen;
            writerOf_[id] = writer;
            auto known = acknowledged.find(id);
            if (known == acknowledged.end() || known->second != gen) {
                // Only the change in flight: a note not told yet, or one generation ahead.
                EXPECT_TRUE(known == acknowledged.end() ? gen == 1 : gen == known->second + 1)
                    << "note " << id << " has generation " << gen;
                ++unacknowledged[writer];
            }
        }
        EngIdTableDestroy(table);
        for (const auto& [id, gen] : acknowledged) {
            auto it = stored.find(id);
            ASSERT_NE(it, stored.end()) << "acknowledged note " << id << " is lost";
            if (gen != 0 && it->second == 0) ++unacknowledged[writerOf_[id]];  // a deletion in flight
            if (gen == 0) {
                EXPECT_EQ(it->second, 0u) << "note " << id << " was deleted, yet it is back";
            }
        }
        int inFlight = 0;
        for (const auto& [writer, count] : unacknowledged) {
            EXPECT_LE(count, 1) << "writer " << writer;
            inFlight += count;
        }
        EXPECT_LE(inFlight, kWriters);
        model_ = stored;
    }
};

TEST_F(EngineSoak, KilledWritersLoseNothingAcknowledgedAndOpensLeakNothing) {
    {
        DBHANDLE db = makeDb(kPath);
        ASSERT_EQ(EngDbClose(db), 0);
        dbs_.clear();
    }
    std::mt19937 random(11);
    for (int round = 0; round < kSoakRounds; ++round) {
        // Nothing of the file is open in this process while the writers run.
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pids[kWriters];
        for (uint32_t w = 0; w < kWriters; ++w) {
            pids[w] = ::fork();
            ASSERT_GE(pids[w], 0);
            if (pids[w] == 0) {
                ::close(fds[0]);
                runWriter(w + 1, round, fds[1]);
            }
        }
        ::close(fds[1]);
        std::map<NOTEID, uint32_t> acknowledged = model_;
        auto take = [&](const Ack& ack) {
            acknowledged[ack.id] = ack.op == 'd' ? 0 : ack.gen;
            writerOf_[ack.id] = ack.writer;
        };
        // Killed after some dozens of acknowledged changes in all: each writer anywhere in its
        // work.
        const size_t target = 40 + random() % 40;
        Ack ack;
        for (size_t n = 0; n < target && ::read(fds[0], &ack, sizeof ack) == static_cast<ssize_t>(sizeof ack); ++n)
            take(ack);
        for (pid_t pid : pids) ::kill(pid, SIGKILL);
        for (pid_t pid : pids) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFSIGNALED(status)) << "a writer stopped on its own, exit status " << WEXITSTATUS(status);
        }
        // What was acknowledged before the kill and not read yet counts as well.
        while (::read(fds[0], &ack, sizeof ack) == static_cast<ssize_t>(sizeof ack)) take(ack);
        ::close(fds[0]);

        DBHANDLE db = openDb(kPath);
        SCOPED_TRACE("round " + std::to_string(round));
        verify(db, acknowledged);
        ASSERT_EQ(EngDbClose(db), 0);
        dbs_.clear();
        if (HasFailure()) return;
    }
    EXPECT_EQ(sqlInt(env_.file(kPath), "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);

    // Opens and closes, of notes and of the database, keep nothing.
    std::vector<NOTEID> live;
    for (const auto& [id, gen] : model_)
        if (gen) live.push_back(id);
    ASSERT_FALSE(live.empty());
    auto cycle = [&](int notes) {
        DBHANDLE db = NULLHANDLE;
        ASSERT_EQ(EngDbOpen(kPath, &db), 0);
        for (int i = 0; i < notes; ++i) {
            NOTEHANDLE n = NULLHANDLE;
            ASSERT_EQ(EngNoteOpen(db, live[random() % live.size()], 0, &n), 0);
            ASSERT_FALSE(itemText(n, "Body").empty());
            ASSERT_EQ(EngNoteClose(n), 0);
        }
        ASSERT_EQ(EngDbClose(db), 0);
    };
    cycle(10);  // whatever is made once
    const size_t files = openFiles();
    const uint32_t handles = EngTestLiveHandles(), blocks = EngTestLiveMemHandles();
    cycle(2000);
    for (int i = 0; i < 200; ++i) cycle(1);
    EXPECT_EQ(openFiles(), files);
    EXPECT_EQ(EngTestLiveHandles(), handles);
    EXPECT_EQ(EngTestLiveMemHandles(), blocks);
}

// Processes that create one new database at the same moment: one of them makes it, the others
// are told it exists, and all of them then write to it. The file stays sound and every write
// that was acknowledged is there, whoever won.
TEST_F(EngineSoak, ProcessesCreatingOneDatabaseAtOnceKeepEveryAcknowledgedWrite) {
    constexpr int kCreators = 6;
    constexpr uint32_t kNotes = 12;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string path = "race" + std::to_string(round) + ".qsf";
        int go[2], acks[2];
        ASSERT_EQ(::pipe(go), 0);
        ASSERT_EQ(::pipe(acks), 0);
        pid_t pids[kCreators];
        for (uint32_t w = 0; w < kCreators; ++w) {
            pids[w] = ::fork();
            ASSERT_GE(pids[w], 0);
            if (pids[w] != 0) continue;
            ::close(go[1]);
            ::close(acks[0]);
            char start;
            if (::read(go[0], &start, 1) != 0) ::_exit(20);  // all start when the pipe closes
            const STATUS created = EngDbCreate(path.c_str(), 0, FALSE, 0, 0, 0);
            if (created != NOERROR && (created & 0x3FFF) != ERR_DB_EXISTS) ::_exit(21);
            DBHANDLE db = NULLHANDLE;
            if (EngDbOpen(path.c_str(), &db)) ::_exit(22);
            for (uint32_t serial = 1; serial <= kNotes; ++serial) {
                NOTEHANDLE n = NULLHANDLE;
                if (EngNoteCreate(db, &n) || write(n, w + 1, serial, 1)) ::_exit(23);
                const Ack ack{created == NOERROR ? uint32_t('c') : uint32_t('e'), w + 1, noteId(n), serial};
                EngNoteClose(n);
                if (::write(acks[1], &ack, sizeof ack) != static_cast<ssize_t>(sizeof ack)) ::_exit(24);
            }
            ::_exit(EngDbClose(db) ? 25 : 0);
        }
        ::close(go[0]);
        ::close(acks[1]);
        ::close(go[1]);
        std::map<NOTEID, Ack> acknowledged;
        std::map<uint32_t, bool> winner;  // per writer: whether its create made the file
        Ack ack;
        while (::read(acks[0], &ack, sizeof ack) == static_cast<ssize_t>(sizeof ack)) {
            EXPECT_TRUE(acknowledged.emplace(ack.id, ack).second) << "note ID " << ack.id << " given twice";
            winner[ack.writer] = ack.op == 'c';
        }
        ::close(acks[0]);
        for (pid_t pid : pids) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a creator failed, status " << status;
        }
        int made = 0;
        for (const auto& [writer, won] : winner) made += won;
        EXPECT_EQ(made, 1) << "exactly one process makes the database";
        EXPECT_EQ(acknowledged.size(), size_t(kCreators) * kNotes);
        EXPECT_EQ(sqlInt(env_.file(path), "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
        DBHANDLE db = openDb(path);
        ASSERT_NE(db, NULLHANDLE);
        for (const auto& [id, a] : acknowledged) {
            NOTEHANDLE n = NULLHANDLE;
            ASSERT_EQ(EngNoteOpen(db, id, 0, &n), 0) << "acknowledged note " << id << " is lost";
            EXPECT_EQ(itemText(n, "Writer"), std::to_string(a.writer)) << id;
            EXPECT_EQ(itemText(n, "Body"), body(a.writer, a.gen, 1)) << id;
            EngNoteClose(n);
        }
        ASSERT_EQ(EngDbClose(db), 0);
        dbs_.clear();
        if (HasFailure()) return;
    }
}
