// Attachments carried by replication: the receiving replica holds its own copy of every object
// a replicated document names, clear or sealed; an update or a deletion frees what it replaced,
// a conflict keeps both versions' bytes, and a failed copy leaves the receiver as it was.
#include "storage_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>

namespace {

// Bytes that differ from block to block, behind a marker that shows where they are stored.
std::string payload(const std::string& mark, size_t size) {
    std::string s = mark;
    uint32_t x = static_cast<uint32_t>(std::hash<std::string>()(mark));
    while (s.size() < size) {
        x = x * 1103515245u + 12345u;
        s += static_cast<char>(x >> 24);
    }
    return s;
}

// Bytes shown short in a failure: their marker, size and hash.
std::string digest(const std::string& bytes) {
    return bytes.substr(0, std::min(bytes.find('-') + 1, size_t(16))) + std::to_string(bytes.size()) + ":" +
           std::to_string(std::hash<std::string>()(bytes));
}
std::vector<std::string> digests(std::initializer_list<std::string> files) {
    std::vector<std::string> out;
    for (const std::string& f : files) out.push_back(digest(f));
    return out;
}

class ReplicatedAttachments : public EngineStorage {
protected:
    ReplicatedAttachments()
        : EngineStorage({{"ServersDirectory", "servers"},
                         {"UserName", "Ann Lee/Sales/Acme"},
                         {"KeyFileName", "user.id"},
                         {"CreateKeyFile", "1"}}) {
        ::mkdir(env_.file("servers").c_str(), 0755);
        ::mkdir(env_.file("servers/Srv").c_str(), 0755);
    }
    void SetUp() override {
        EngineStorage::SetUp();
        ASSERT_EQ(EngSecAddSecretKey("Sales"), 0);
    }

    // A local database and its replica on the server "Srv".
    void makePair(const std::string& name) {
        ASSERT_EQ(EngDbCreate(name.c_str(), 0, FALSE, 0, 0, 0), 0);
        ASSERT_EQ(EngDbCopyContents(name.c_str(), ("Srv!!" + name).c_str(), NOTE_CLASS_ALL, 0, DBCOPY_REPLICA, nullptr),
                  0);
    }
    std::string fileOf(const std::string& path) {
        return path.rfind("Srv!!", 0) == 0 ? env_.file("servers/Srv/" + path.substr(5)) : env_.file(path);
    }

    // The open note with the subject (decrypted when it is encrypted), or a new one.
    NOTEHANDLE note(DBHANDLE db, const std::string& subject, bool create = false) {
        NOTEHANDLE n = NULLHANDLE;
        TIMEDATE until{};
        DHANDLE table = NULLHANDLE;
        const STATUS listed = EngDbGetModifiedNoteIds(db, NOTE_CLASS_DOCUMENT, TIMEDATE{{0, 0}}, &until, &table);
        EXPECT_TRUE(listed == NOERROR || listed == ERR_NO_MODIFIED_NOTES) << listed;
        for (DWORD id : table ? ids(table) : std::vector<DWORD>()) {
            NOTEHANDLE h = NULLHANDLE;
            if (n || (id & NOTEID_DELETED_MASK) || EngNoteOpen(db, id, 0, &h) != 0) continue;
            if (text(h, "Subject") == subject && text(h, "$Conflict").empty())
                n = h;
            else
                EngNoteClose(h);
        }
        if (table) EngIdTableDestroy(table);
        if (!n && create) {
            EXPECT_EQ(EngNoteCreate(db, &n), 0);
            EXPECT_EQ(EngItemSetText(n, "Subject", subject.c_str(), TEXT_NUL_TERMINATED), 0);
        }
        EXPECT_NE(n, NULLHANDLE) << subject;
        if (n && EngItemFind(n, "$Seal", 5, nullptr, nullptr, nullptr, nullptr) == NOERROR) {
            EXPECT_EQ(EngNoteDecrypt(n, 0, nullptr), 0) << subject;
        }
        return n;
    }

    // Stores a note with one attachment (encrypted with the key "Sales" when sealed).
    void add(const std::string& path, const std::string& subject, const std::string& bytes, bool sealed) {
        DBHANDLE db = openDb(path);
        NOTEHANDLE n = note(db, subject, true);
        wytest::writeFile(env_.file("in.bin"), bytes);
        ASSERT_EQ(EngNoteAttachFile(n, "$FILE", 5, env_.file("in.bin").c_str(), "file.bin", 0), 0);
        ASSERT_EQ(EngNoteUpdate(n, 0), 0);
        if (sealed) {
            ASSERT_EQ(EngItemSetText(n, "SecretEncryptionKeys", "Sales", TEXT_NUL_TERMINATED), 0);
            NOTEHANDLE copy = NULLHANDLE;
            ASSERT_EQ(EngNoteCopyEncrypted(n, 0, &copy), 0);
            ASSERT_EQ(EngNoteUpdate(copy, 0), 0);
            EngNoteClose(copy);
        }
        EngNoteClose(n);
    }
    // Replaces the note's attachment with other bytes.
    void replace(const std::string& path, const std::string& subject, const std::string& bytes) {
        DBHANDLE db = openDb(path);
        NOTEHANDLE n = note(db, subject);
        notes_.push_back(n);
        wytest::writeFile(env_.file("in.bin"), bytes);
        replaceFrom(n, env_.file("in.bin"));
    }
    // Replaces the attachment of an open note with a file's bytes and stores the note.
    void replaceFrom(NOTEHANDLE n, const std::string& file) {
        BLOCKID item{};
        ASSERT_EQ(EngItemFind(n, "$FILE", 5, &item, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(EngNoteDeleteAttachment(n, item), 0);
        ASSERT_EQ(EngNoteAttachFile(n, "$FILE", 5, file.c_str(), "file.bin", 0), 0);
        ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    }
    void remove(const std::string& path, const std::string& subject) {
        DBHANDLE db = openDb(path);
        NOTEHANDLE n = note(db, subject);
        NOTEID id = 0;
        EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
        EngNoteClose(n);
        EXPECT_EQ(EngNoteDelete(db, id, 0), 0);
    }
    // The bytes of each attachment of the note (as digests), in stored order.
    std::vector<std::string> files(const std::string& path, const std::string& subject) {
        DBHANDLE db = openDb(path);
        NOTEHANDLE n = note(db, subject);
        notes_.push_back(n);
        std::vector<std::string> out;
        BLOCKID item{};
        for (STATUS st = EngItemFind(n, "$FILE", 5, &item, nullptr, nullptr, nullptr); st == NOERROR;
             st = EngItemFindNext(n, item, "$FILE", 5, &item, nullptr, nullptr, nullptr)) {
            std::remove(env_.file("out.bin").c_str());
            const STATUS extracted = EngNoteExtractFile(n, item, env_.file("out.bin").c_str(), nullptr);
            out.push_back(extracted ? "error " + std::to_string(extracted) : digest(wytest::readFile(env_.file("out.bin"))));
        }
        return out;
    }
    // Writes mine.bin and theirs.bin; whether their times agree to the hundredth of a second.
    bool sameTimes(const std::string& mine, const std::string& theirs) {
        wytest::writeFile(env_.file("mine.bin"), mine);
        wytest::writeFile(env_.file("theirs.bin"), theirs);
        struct stat a {}, b {};
        if (::stat(env_.file("mine.bin").c_str(), &a) != 0 || ::stat(env_.file("theirs.bin").c_str(), &b) != 0) return false;
        const auto same = [](const struct timespec& x, const struct timespec& y) {
            return x.tv_sec == y.tv_sec && x.tv_nsec / 10000000 == y.tv_nsec / 10000000;
        };
        return same(a.st_ctim, b.st_ctim) && same(a.st_mtim, b.st_mtim);
    }
    // The bytes of the attachments of the conflict documents (as digests).
    std::vector<std::string> conflictFiles(const std::string& path) {
        DBHANDLE db = openDb(path);
        TIMEDATE until{};
        DHANDLE table = NULLHANDLE;
        EXPECT_EQ(EngDbGetModifiedNoteIds(db, NOTE_CLASS_DOCUMENT, TIMEDATE{{0, 0}}, &until, &table), 0);
        std::vector<std::string> out;
        for (DWORD id : table ? ids(table) : std::vector<DWORD>()) {
            NOTEHANDLE n = NULLHANDLE;
            if ((id & NOTEID_DELETED_MASK) || EngNoteOpen(db, id, 0, &n) != 0) continue;
            notes_.push_back(n);
            if (text(n, "$Conflict") != "1") continue;
            BLOCKID item{};
            EXPECT_EQ(EngItemFind(n, "$FILE", 5, &item, nullptr, nullptr, nullptr), 0);
            std::remove(env_.file("out.bin").c_str());
            EXPECT_EQ(EngNoteExtractFile(n, item, env_.file("out.bin").c_str(), nullptr), 0);
            out.push_back(digest(wytest::readFile(env_.file("out.bin"))));
        }
        if (table) EngIdTableDestroy(table);
        return out;
    }
    int64_t objects(const std::string& path) { return sqlInt(fileOf(path), "SELECT count(*) FROM objects"); }
    bool sideHolds(const std::string& path, const std::string& mark) {
        return wytest::readFile(fileOf(path) + "-objects").find(mark) != std::string::npos;
    }
    STATUS replicate(DWORD options = 0) {
        REPLSTATS stats{};
        return EngReplReplicate(nullptr, "Srv", options, 0, nullptr, nullptr, &stats);
    }
    // Closes every handle, so that the files can be read directly.
    void closeAll() {
        for (NOTEHANDLE n : notes_) EngNoteClose(n);
        for (DBHANDLE d : dbs_) EngDbClose(d);
        notes_.clear();
        dbs_.clear();
    }
};

// Added on one side, changed on the other, deleted on the first: each replica extracts the
// bytes of the version it holds and keeps no object of a version it no longer holds. The
// server's note with an attachment of its own comes first, so that object IDs differ between
// the replicas.
TEST_F(ReplicatedAttachments, AddedChangedAndDeletedAttachmentsTravelBothWays) {
    for (bool sealed : {false, true}) {
        SCOPED_TRACE(sealed ? "sealed" : "clear");
        const std::string name = sealed ? "sealed.qsf" : "clear.qsf", server = "Srv!!" + name;
        makePair(name);
        const std::string filler = payload("FILLER-", 3000), alpha = payload("ALPHA-", 150000),
                          bravo = payload("BRAVO-", 70000);
        add(server, "filler", filler, sealed);
        add(name, "doc", alpha, sealed);
        closeAll();
        ASSERT_EQ(replicate(), 0);
        EXPECT_EQ(files(server, "doc"), digests({alpha}));
        EXPECT_EQ(files(name, "filler"), digests({filler}));

        replace(server, "doc", bravo);
        closeAll();
        ASSERT_EQ(replicate(), 0);
        EXPECT_EQ(files(name, "doc"), digests({bravo}));
        EXPECT_EQ(files(server, "doc"), digests({bravo}));
        closeAll();
        EXPECT_EQ(objects(name), 2);
        EXPECT_EQ(objects(server), 2);
        if (!sealed) {
            EXPECT_FALSE(sideHolds(name, "ALPHA-"));
            EXPECT_TRUE(sideHolds(name, "BRAVO-"));
        }

        remove(name, "doc");
        closeAll();
        ASSERT_EQ(replicate(), 0);
        EXPECT_EQ(files(server, "filler"), digests({filler}));
        EXPECT_EQ(files(name, "filler"), digests({filler}));
        closeAll();
        EXPECT_EQ(objects(name), 1);
        EXPECT_EQ(objects(server), 1);
        if (!sealed) {
            EXPECT_FALSE(sideHolds(server, "BRAVO-"));
            EXPECT_FALSE(sideHolds(name, "BRAVO-"));
        }
    }
}

// A damaged history sends every version again: one the receiver holds already, whose attachment
// there is its own copy under another object ID, is the same version, not a conflict.
TEST_F(ReplicatedAttachments, AVersionSentAgainIsTheSameThoughItsObjectHasAnotherId) {
    makePair("app.qsf");
    add("Srv!!app.qsf", "filler", payload("FILLER-", 3000), false);
    add("app.qsf", "doc", payload("ALPHA-", 20000), false);
    closeAll();
    ASSERT_EQ(replicate(), 0);
    closeAll();
    for (const char* path : {"app.qsf", "Srv!!app.qsf"})
        sqlExec(fileOf(path), "UPDATE meta SET value = 'junk' WHERE key LIKE 'repl_history:%'");
    REPLSTATS stats{};
    EXPECT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), ERR_REPL_HISTORY);
    EXPECT_EQ(stats.Received.Conflicts + stats.Sent.Conflicts, 0u);
    EXPECT_EQ(stats.Received.NotesUpdated + stats.Sent.NotesUpdated, 0u);
    EXPECT_EQ(objects("app.qsf"), 2);
    EXPECT_EQ(objects("Srv!!app.qsf"), 2);
}

// A sealed note travels on from a replica that received it: that replica finds the note's
// objects without its key, although their IDs there are not the ones the note names.
TEST_F(ReplicatedAttachments, ASealedNoteTravelsOnFromAReplicaThatReceivedIt) {
    makePair("app.qsf");
    const std::string alpha = payload("ALPHA-", 90000), other = payload("OTHER-", 5000);
    add("Srv!!app.qsf", "other", other, true);
    add("app.qsf", "doc", alpha, true);
    closeAll();
    ASSERT_EQ(replicate(), 0);
    // A new, empty local replica of the server's database takes both notes from it.
    ASSERT_EQ(EngDbDelete("app.qsf"), 0);
    ASSERT_EQ(EngDbCopyContents("Srv!!app.qsf", "app.qsf", NOTE_CLASS_ACL, 0, DBCOPY_REPLICA, nullptr), 0);
    ASSERT_EQ(sqlInt(env_.file("app.qsf"), "SELECT count(*) FROM notes WHERE class = 1"), 0);
    ASSERT_EQ(replicate(REPL_RECEIVE), 0);
    EXPECT_EQ(files("app.qsf", "doc"), digests({alpha}));
    EXPECT_EQ(files("app.qsf", "other"), digests({other}));
}

// A signed document verifies on the replica: its file values name other object IDs there.
TEST_F(ReplicatedAttachments, ASignedDocumentStillVerifiesOnTheReplica) {
    for (bool sealed : {false, true}) {
        SCOPED_TRACE(sealed ? "sealed" : "clear");
        const std::string name = sealed ? "sealed.qsf" : "clear.qsf", server = "Srv!!" + name;
        makePair(name);
        const std::string alpha = payload("ALPHA-", 20000);
        add(server, "filler", payload("FILLER-", 3000), false);
        add(name, "doc", alpha, sealed);
        {
            DBHANDLE db = openDb(name);
            NOTEHANDLE n = note(db, "doc");
            notes_.push_back(n);
            ASSERT_EQ(EngNoteAddSignature(n), 0);
            ASSERT_EQ(EngNoteUpdate(n, 0), 0);
        }
        closeAll();
        ASSERT_EQ(replicate(), 0);
        DBHANDLE db = openDb(server);
        NOTEHANDLE n = note(db, "doc");
        notes_.push_back(n);
        EXPECT_EQ(EngNoteVerifySignature(n, 0, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(files(server, "doc"), digests({alpha}));
        closeAll();
    }
}

// Both replicas change the attachment at one sequence: the winner and the conflict document
// each keep their own bytes on both sides.
TEST_F(ReplicatedAttachments, AConflictKeepsTheBytesOfBothVersions) {
    makePair("app.qsf");
    add("app.qsf", "doc", payload("FIRST-", 1000), false);
    closeAll();
    ASSERT_EQ(replicate(), 0);
    const std::string mine = payload("MINE-", 80000), theirs = payload("THEIRS-", 80000);
    // A minute apart: the later change wins.
    EngTestAdvanceClock(6000);
    replace("app.qsf", "doc", mine);
    EngTestAdvanceClock(6000);
    replace("Srv!!app.qsf", "doc", theirs);
    closeAll();
    ASSERT_EQ(replicate(), 0);
    for (const std::string path : {"app.qsf", "Srv!!app.qsf"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(files(path, "doc"), digests({theirs}));
        EXPECT_EQ(conflictFiles(path), digests({mine}));
        closeAll();
        EXPECT_EQ(objects(path), 2);
    }
}

// One replica replaces the attachment more often than the other, neither having seen the
// other's: both sides' last bytes are kept on both replicas, the later version's in the document
// and the other's in its conflict document, and nothing of the versions replaced is left.
TEST_F(ReplicatedAttachments, FilesSavedApartOnEachSideAreBothKept) {
    for (const auto& [local, server] : {std::pair{2, 1}, std::pair{1, 2}}) {
        const std::string name = "apart" + std::to_string(local) + std::to_string(server) + ".qsf";
        SCOPED_TRACE(name);
        makePair(name);
        add(name, "doc", payload("FIRST-", 1000), false);
        closeAll();
        ASSERT_EQ(replicate(), 0);
        std::string mine, theirs;
        for (int i = 0; i < local; ++i) {
            EngTestAdvanceClock(6000);
            replace(name, "doc", mine = payload("MINE" + std::to_string(i) + "-", 40000));
        }
        for (int i = 0; i < server; ++i) {
            EngTestAdvanceClock(6000);
            replace("Srv!!" + name, "doc", theirs = payload("THEIRS" + std::to_string(i) + "-", 40000));
        }
        closeAll();
        ASSERT_EQ(replicate(), 0);
        for (const std::string path : {name, "Srv!!" + name}) {
            SCOPED_TRACE(path);
            EXPECT_EQ(files(path, "doc"), digests({theirs}));
            EXPECT_EQ(conflictFiles(path), digests({mine}));
            closeAll();
            EXPECT_EQ(objects(path), 2);
        }
    }
}

// Both replicas replace the attachment in the same hundredth of a second with a file of the
// same name and size but other bytes: the versions differ only in those bytes, and they are a
// conflict all the same, with one winner on both replicas, trial after trial.
TEST_F(ReplicatedAttachments, FilesOfOneSizeReplacedInOneHundredthConverge) {
    for (int trial = 0; trial < 10; ++trial) {
        SCOPED_TRACE(trial);
        const std::string name = "app" + std::to_string(trial) + ".qsf", server = "Srv!!" + name;
        makePair(name);
        add(name, "doc", payload("FIRST-", 1000), false);
        closeAll();
        ASSERT_EQ(replicate(), 0);
        const std::string mine = payload("MINE-" + std::to_string(trial), 30000),
                          theirs = payload("THEIR-" + std::to_string(trial), 30000);
        // The files' times go into the values: two files written in the same hundredth, so
        // that the versions differ in the bytes alone.
        int tries = 0;
        while (!sameTimes(mine, theirs)) ASSERT_LT(++tries, 100);
        EngTestAdvanceClock(100 * 3600);  // past every stamp either replica holds: both changes are stamped now
        NOTEHANDLE local = note(openDb(name), "doc"), there = note(openDb(server), "doc");
        notes_.push_back(local);
        notes_.push_back(there);
        replaceFrom(local, env_.file("mine.bin"));
        replaceFrom(there, env_.file("theirs.bin"));
        closeAll();
        ASSERT_EQ(replicate(), 0);
        const std::vector<std::string> kept = files(name, "doc");
        EXPECT_EQ(files(server, "doc"), kept);
        const std::vector<std::string> lost = kept == digests({mine}) ? digests({theirs}) : digests({mine});
        EXPECT_EQ(conflictFiles(name), lost);
        EXPECT_EQ(conflictFiles(server), lost);
        closeAll();
    }
}

// A write or flush of the receiver's side file that fails part way fails the replication and
// leaves the receiver as it was; the next run carries everything.
TEST_F(ReplicatedAttachments, AFailedCopyLeavesTheReceiverAsItWas) {
    struct Case {
        WORD op;
        uint32_t nth;
        WORD fault;
        STATUS status;
    } cases[] = {{FILE_OP_WRITE, 1, FILE_FAULT_DISK_FULL, ERR_DISK_FULL},
                 {FILE_OP_WRITE, 3, FILE_FAULT_DISK_FULL, ERR_DISK_FULL},
                 {FILE_OP_SYNC, 1, FILE_FAULT_IO, ERR_IO}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.op) + " " + std::to_string(c.nth));
        const std::string name = "app" + std::to_string(++round) + ".qsf", server = "Srv!!" + name;
        makePair(name);
        const std::string one = payload("ONE-", 140000), two = payload("TWO-", 70000);
        add(name, "doc", one, false);
        add(name, "doc", two, false);  // a second attachment to the same note
        closeAll();
        EngTestFailFile(c.op, c.nth, 1, c.fault, (name + "-objects").c_str());
        EXPECT_EQ(replicate(REPL_SEND), c.status);
        EngTestClearFileFailures();
        EXPECT_EQ(objects(server), 0);
        EXPECT_EQ(sqlInt(fileOf(server), "SELECT count(*) FROM notes WHERE class = 1"), 0);
        ASSERT_EQ(replicate(REPL_SEND), 0);
        EXPECT_EQ(files(server, "doc"), digests({one, two}));
        closeAll();
        EXPECT_EQ(objects(server), 2);
    }
}

// A document whose object its sender no longer holds (freed by a caller) arrives naming the
// sender's object ID, which on the receiver is another document's object of the same size (IDs
// are counted per database): there the value reads as gone, and neither deleting that
// attachment and saving nor deleting the document takes anything of the other's.
TEST_F(ReplicatedAttachments, AValueWhoseObjectTheSenderLostTakesNothingOfTheReceivers) {
    makePair("lost.qsf");
    const std::string mine = payload("MINE-", 5000), theirs = payload("THEIRS-", 5000);
    add("lost.qsf", "mine", mine, false);
    add("Srv!!lost.qsf", "theirs", theirs, false);
    {
        DBHANDLE db = openDb("lost.qsf");
        NOTEHANDLE n = note(db, "mine");
        notes_.push_back(n);
        BLOCKID item{}, value{};
        ASSERT_EQ(EngItemFind(n, "$FILE", 5, &item, nullptr, &value, nullptr), 0);
        FILEOBJECT record{};
        std::memcpy(&record, static_cast<const char*>(EngMemLock(value.pool)) + value.block + 2, sizeof record);
        EngMemUnlock(value.pool);
        const DWORD object = record.ObjectId;
        ASSERT_EQ(object, 1u);  // as the server's document's object
        ASSERT_EQ(EngObjectFree(db, object), 0);
    }
    closeAll();
    ASSERT_EQ(replicate(), 0);
    EXPECT_EQ(files("Srv!!lost.qsf", "mine"), std::vector<std::string>{"error " + std::to_string(ERR_OBJECT_NOT_FOUND)});
    closeAll();
    {
        DBHANDLE db = openDb("Srv!!lost.qsf");
        NOTEHANDLE n = note(db, "mine");
        notes_.push_back(n);
        BLOCKID item{};
        ASSERT_EQ(EngItemFind(n, "$FILE", 5, &item, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(EngNoteDeleteAttachment(n, item), 0);
        ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    }
    closeAll();
    EXPECT_EQ(files("Srv!!lost.qsf", "theirs"), digests({theirs}));
    remove("Srv!!lost.qsf", "mine");
    EXPECT_EQ(files("Srv!!lost.qsf", "theirs"), digests({theirs}));
    EXPECT_EQ(files("lost.qsf", "theirs"), digests({theirs}));
}

}  // namespace
