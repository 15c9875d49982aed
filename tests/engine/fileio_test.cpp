// Failing file operations: every step of a save, a database's creation and deletion, a
// configuration rewrite and an ID file rewrite can fail; each failure gives a status, leaves
// the old data whole, and the next operation succeeds. A full disk, and a close that cannot
// fold its log back, say so and name the database.
#include "storage_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

namespace {

// Each operation is run through every step failing, once per round. A temporary file may stay
// behind only when its own removal failed.
struct Round {
    WORD ops;
    WORD fault;
};
constexpr WORD kSteps = FILE_OP_ALL & ~(FILE_OP_READ | FILE_OP_REMOVE);
constexpr Round kRounds[] = {{kSteps, FILE_FAULT_IO},
                             {FILE_OP_OPEN | FILE_OP_WRITE | FILE_OP_SYNC, FILE_FAULT_DISK_FULL},
                             {FILE_OP_REMOVE, FILE_FAULT_IO}};

// Runs an operation with its nth file operation (of the kinds in ops, on files matching the
// pattern) failing, for n = 1, 2, … until the operation no longer reaches the failure. After
// each run, check gets the operation's status and whether the failure was reached.
void failEachStep(const Round& round, const char* pattern, const std::function<STATUS()>& operation,
                  const std::function<void(STATUS, bool)>& check) {
    for (uint32_t n = 1;; ++n) {
        ASSERT_LT(n, 2000u) << "the operation never gets past its failures";
        EngTestFailFile(round.ops, n, 1, round.fault, pattern);
        const STATUS st = operation();
        const bool reached = EngTestFileFailuresPending() == 0;
        EngTestClearFileFailures();
        SCOPED_TRACE("failing file operation " + std::to_string(n) + " of kinds " + std::to_string(round.ops) +
                     ", fault " + std::to_string(round.fault));
        check(st, reached);
        if (::testing::Test::HasFatalFailure()) return;
        if (!reached) {
            EXPECT_EQ(st, 0) << "no failure reached, yet the operation failed";
            return;
        }
    }
}

// A failure is reported as one of the statuses of a failed file operation.
void expectFileStatus(STATUS st) {
    static const std::set<STATUS> kExpected = {ERR_IO, ERR_DISK_FULL, ERR_DB_LOG_KEPT, ERR_INI_WRITE};
    EXPECT_TRUE(kExpected.count(ERR(st))) << "status 0x" << std::hex << st;
}

std::string lastError() {
    char text[512];
    EngMiscGetLastError(text, sizeof text);
    return text;
}

// The names in a folder, the engine's temporary files and logs included.
std::set<std::string> folder(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// The folder holds what it held before the operation: nothing of a failed attempt stays, but
// a temporary file whose removal was made to fail (it is taken away here).
void expectFolder(const std::string& dir, const std::set<std::string>& expected, const Round& round) {
    if (round.ops & FILE_OP_REMOVE) {
        for (const std::string& name : folder(dir))
            if (name.find(".new-") != std::string::npos) std::filesystem::remove(dir + "/" + name);
    }
    EXPECT_EQ(folder(dir), expected);
}

}  // namespace

class FileFaults : public EngineStorage {
protected:
    // The operations are run once per step, and each makes and flushes whole files: the data
    // directory goes to a memory file system when there is one, where a flush costs nothing.
    FileFaults() : EngineStorage(onMemoryDisk()) {
        if (savedTmpdir_.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", savedTmpdir_.c_str(), 1);
    }
    static wytest::TestEnv::Entries onMemoryDisk() {
        const char* tmpdir = std::getenv("TMPDIR");
        savedTmpdir_ = tmpdir ? tmpdir : "";
        struct stat sb;
        if (::stat("/dev/shm", &sb) == 0 && S_ISDIR(sb.st_mode) && ::access("/dev/shm", W_OK) == 0)
            ::setenv("TMPDIR", "/dev/shm", 1);
        return {};
    }
    static inline std::string savedTmpdir_;

    void TearDown() override {
        EngTestClearFileFailures();
        EngTestSetDiskRoom(-1);
        EngineStorage::TearDown();
    }

    // Makes a database holding one document, and closes it; returns the document's ID.
    NOTEID databaseWith(const char* path, const std::string& subject, const std::string& body = "") {
        DBHANDLE db = makeDb(path);
        NOTEID id = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", subject}, {"Body", body}});
        EXPECT_EQ(EngDbClose(db), 0);
        dbs_.clear();
        return id;
    }

    // The subject of the note in a database, read with a fresh handle; "" when it cannot be read.
    std::string subject(const char* path, NOTEID id) {
        DBHANDLE db = NULLHANDLE;
        NOTEHANDLE n = NULLHANDLE;
        std::string value;
        if (EngDbOpen(path, &db) == 0 && EngNoteOpen(db, id, 0, &n) == 0) value = text(n, "Subject");
        if (n) EngNoteClose(n);
        if (db) EngDbClose(db);
        return value;
    }
};

// A save, from opening the database to closing it: a failure at any step leaves the last
// acknowledged version of the note; a save that was acknowledged stays even when the close
// after it fails.
TEST_F(FileFaults, ASaveFailingAtAnyStepKeepsTheLastAcknowledgedNote) {
    const NOTEID id = databaseWith("save.qsf", "v0", std::string(3000, 'b'));
    for (const Round& round : kRounds) {
        std::string acknowledged = subject("save.qsf", id);
        int version = 0;
        failEachStep(
            round, "save.qsf*",
            [&] {
                const std::string value = "v" + std::to_string(++version);
                DBHANDLE db = NULLHANDLE;
                NOTEHANDLE n = NULLHANDLE;
                STATUS st = EngDbOpen("save.qsf", &db);
                if (!st) st = EngNoteOpen(db, id, 0, &n);
                if (!st) st = EngItemSetText(n, "Subject", value.c_str(), TEXT_NUL_TERMINATED);
                if (!st && (st = EngNoteUpdate(n, 0)) == 0) acknowledged = value;
                if (n) EngNoteClose(n);
                if (db) {
                    STATUS closed = EngDbClose(db);
                    if (!st) st = closed;
                }
                return st;
            },
            [&](STATUS st, bool reached) {
                if (st) expectFileStatus(st);
                if (st == ERR_DB_LOG_KEPT) {
                    EXPECT_NE(lastError().find("save.qsf"), std::string::npos);
                }
                EXPECT_EQ(subject("save.qsf", id), acknowledged) << (reached ? "after a failure" : "");
            });
    }
    EXPECT_EQ(folder(env_.dir()).count("save.qsf"), 1u);
}

// Making a database, a new one or one that replaces an old one: a failure leaves the old
// database (or none) and no file of the attempt behind.
TEST_F(FileFaults, CreatingADatabaseFailingAtAnyStepLeavesTheOldOneOrNone) {
    NOTEID kept = databaseWith("old.qsf", "kept");
    const std::set<std::string> before = folder(env_.dir());
    for (const Round& round : kRounds) {
        failEachStep(
            round, "old.qsf*", [] { return EngDbCreate("old.qsf", 0, TRUE, 0, 0, 0); },
            [&](STATUS st, bool) {
                if (st) {
                    expectFileStatus(st);
                    EXPECT_EQ(subject("old.qsf", kept), "kept");
                    expectFolder(env_.dir(), before, round);
                    return;
                }
                // Replaced by an empty database: the old one again for the next step.
                EXPECT_EQ(subject("old.qsf", kept), "");
                ASSERT_EQ(EngDbDelete("old.qsf"), 0);
                kept = databaseWith("old.qsf", "kept");
            });
        if (HasFatalFailure()) return;

        const std::string fresh = "fresh" + std::to_string(round.ops) + "." + std::to_string(round.fault) + ".qsf";
        failEachStep(
            round, "fresh*", [&] { return EngDbCreate(fresh.c_str(), 0, FALSE, 0, 0, 0); },
            [&](STATUS st, bool) {
                if (st) {
                    expectFileStatus(st);
                    expectFolder(env_.dir(), before, round);
                    return;
                }
                // Made whole: gone again for the next step.
                DBHANDLE made = NULLHANDLE;
                ASSERT_EQ(EngDbOpen(fresh.c_str(), &made), 0);
                EngDbClose(made);
                ASSERT_EQ(EngDbDelete(fresh.c_str()), 0);
            });
    }
}

TEST_F(FileFaults, DeletingADatabaseFailingAtAnyStepLeavesItWhole) {
    NOTEID id = databaseWith("doomed.qsf", "whole");
    for (const Round& round : kRounds) {
        failEachStep(
            round, "doomed.qsf*", [] { return EngDbDelete("doomed.qsf"); },
            [&](STATUS st, bool) {
                if (st) {
                    expectFileStatus(st);
                    EXPECT_EQ(subject("doomed.qsf", id), "whole");
                    return;
                }
                DBHANDLE db = NULLHANDLE;
                EXPECT_EQ(EngDbOpen("doomed.qsf", &db), ERR_NOEXIST);
                id = databaseWith("doomed.qsf", "whole");  // for the next step
            });
    }
}

// A configuration rewrite: a failure keeps the old file and the old value.
TEST_F(FileFaults, AConfigurationRewriteFailingAtAnyStepKeepsTheOldFile) {
    for (const Round& round : kRounds) {
        std::string current = "start";
        ASSERT_EQ(EngEnvSetString("Entry", current.c_str()), 0);
        int version = 0;
        failEachStep(
            round, "PENDREL.INI*",
            [&] {
                const std::string value = "v" + std::to_string(++version);
                STATUS st = EngEnvSetString("Entry", value.c_str());
                if (!st) current = value;
                return st;
            },
            [&](STATUS st, bool) {
                if (st) {
                    EXPECT_EQ(ERR(st), round.fault == FILE_FAULT_DISK_FULL ? ERR_DISK_FULL : ERR_INI_WRITE);
                    EXPECT_EQ(lastError().find(env_.iniPath()) != std::string::npos, true) << lastError();
                }
                char value[32];
                EngEnvGetString("Entry", value, sizeof value);
                EXPECT_EQ(value, current);
                EXPECT_NE(wytest::readFile(env_.iniPath()).find("Entry=" + current + "\n"), std::string::npos);
                expectFolder(env_.dir(), {"PENDREL.INI"}, round);
            });
    }
}

// An ID file rewrite (here: a new secret key): a failure keeps the old file and the old keys.
TEST_F(FileFaults, AnIdFileRewriteFailingAtAnyStepKeepsTheOldFile) {
    const std::string path = env_.file("user.id");
    ASSERT_EQ(EngSecCreateIdFile(path.c_str(), "Ann Lee/Sales/Acme", nullptr), 0);
    env_.writeIni({{"UserName", "Ann Lee/Sales/Acme"}, {"KeyFileName", "user.id"}});
    ASSERT_EQ(EngInitStop(), 0);
    ASSERT_EQ(EngInitStartFromConfig(env_.iniPath().c_str()), 0);
    std::string bytes = wytest::readFile(path);
    int keys = 0;
    for (const Round& round : kRounds) {
        failEachStep(
            round, "user.id*", [&] { return EngSecAddSecretKey(("key" + std::to_string(keys)).c_str()); },
            [&](STATUS st, bool) {
                const std::string now = wytest::readFile(path);
                if (st) {
                    expectFileStatus(st);
                    EXPECT_EQ(now, bytes);
                    EXPECT_NE(lastError().find(path), std::string::npos) << lastError();
                } else {
                    EXPECT_NE(now, bytes);
                    bytes = now;
                    ++keys;
                }
                expectFolder(env_.dir(), {"PENDREL.INI", "user.id"}, round);
            });
    }
    // Exactly the keys acknowledged (one per round): a key refused by a failure can be added
    // afterwards.
    ASSERT_EQ(keys, static_cast<int>(std::size(kRounds)));
    EXPECT_EQ(EngSecAddSecretKey(("key" + std::to_string(keys - 1)).c_str()), ERR_SEC_KEY_EXISTS);
    EXPECT_EQ(EngSecAddSecretKey(("key" + std::to_string(keys)).c_str()), 0);
}

// A full disk: saves fail with their own status, naming the database, nothing acknowledged is
// lost, reading goes on, and saves succeed again once there is room.
TEST_F(FileFaults, AFullDiskRefusesSavesUntilThereIsRoomAgain) {
    DBHANDLE db = makeDb("mail.box");
    std::vector<NOTEID> saved;
    for (int i = 0; i < 3; ++i) saved.push_back(saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", std::to_string(i)}}));
    EngTestFailFile(FILE_OP_WRITE, 1, 0, FILE_FAULT_DISK_FULL, nullptr);
    NOTEHANDLE n = NULLHANDLE;
    ASSERT_EQ(EngNoteCreate(db, &n), 0);
    EngItemSetText(n, "Subject", "no room", TEXT_NUL_TERMINATED);
    EXPECT_EQ(EngNoteUpdate(n, 0), ERR_DISK_FULL);
    EXPECT_EQ(lastError(), "Disk full: mail.box");
    char text[256];
    EXPECT_GT(EngMiscLoadString(0, ERR_DISK_FULL, text, sizeof text), 0);
    EXPECT_STREQ(text, "Disk full");
    EXPECT_EQ(EngNoteDelete(db, saved[0], 0), ERR_DISK_FULL);
    EXPECT_EQ(EngEnvSetString("Entry", "x"), ERR_DISK_FULL);
    EXPECT_EQ(this->text(open(db, saved[1]), "Subject"), "1");  // reading goes on

    EngTestClearFileFailures();
    EXPECT_EQ(EngNoteUpdate(n, 0), 0);
    EngNoteClose(n);
    EXPECT_EQ(EngNoteDelete(db, saved[0], 0), 0);
    EXPECT_EQ(EngEnvSetString("Entry", "x"), 0);
    EXPECT_EQ(lastError(), "");  // a call that succeeds has no failure to tell
    for (NOTEHANDLE open : notes_) EngNoteClose(open);
    notes_.clear();
    ASSERT_EQ(EngDbClose(db), 0);
    dbs_.clear();
    EXPECT_EQ(subject("mail.box", saved[1]), "1");
    EXPECT_EQ(subject("mail.box", saved[2]), "2");
    EXPECT_EQ(subject("mail.box", saved[0]), "");  // deleted
}

// A disk that fills up while a note is changed again and again: the log that filled it is
// folded back into the file (which needs next to no room: the same pages changed) and written
// over, so that a deletion and then every further change go through without more room.
TEST_F(FileFaults, OnAFullDiskTheLogIsFoldedBackSoThatDeletionsAndChangesGoThrough) {
    std::vector<NOTEID> ids;
    {
        DBHANDLE db = makeDb("full.qsf");
        for (int i = 0; i < 20; ++i)
            ids.push_back(saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "note"}, {"Body", std::string(3000, 'b')}}));
        ASSERT_EQ(EngDbClose(db), 0);  // the file alone holds them
        dbs_.clear();
    }
    DBHANDLE db = openDb("full.qsf");
    NOTEHANDLE n = open(db, ids[0]);
    EngTestSetDiskRoom(2 << 20);
    auto change = [&](int generation) {
        const std::string g = std::to_string(generation);
        EXPECT_EQ(EngItemSetText(n, "Subject", g.c_str(), TEXT_NUL_TERMINATED), 0);
        return EngNoteUpdate(n, 0);
    };
    int acknowledged = 0;
    STATUS st = NOERROR;
    while (acknowledged < 5000 && (st = change(acknowledged + 1)) == NOERROR) ++acknowledged;
    ASSERT_EQ(st, ERR_DISK_FULL);
    ASSERT_GT(acknowledged, 20);
    EXPECT_EQ(EngNoteDelete(db, ids[1], 0), 0);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(change(++acknowledged), 0) << "change " << i << " after the disk filled";

    EngTestSetDiskRoom(-1);
    for (NOTEHANDLE open : notes_) EngNoteClose(open);
    notes_.clear();
    ASSERT_EQ(EngDbClose(db), 0);
    dbs_.clear();
    EXPECT_EQ(subject("full.qsf", ids[0]), std::to_string(acknowledged));
    EXPECT_EQ(subject("full.qsf", ids[1]), "");  // deleted
    EXPECT_EQ(subject("full.qsf", ids[2]), "note");
    EXPECT_EQ(sqlInt(env_.file("full.qsf"), "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
}

// A close that cannot fold the log back into the database says so; the handle is released
// and the changes wait in the log for the next open.
TEST_F(FileFaults, ACloseThatCannotFoldTheLogBackSaysSo) {
    DBHANDLE db = makeDb("close.qsf");
    NOTEID id = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "in the log"}});
    dbs_.clear();
    // Only the database file itself: its log takes writes.
    EngTestFailFile(FILE_OP_WRITE, 1, 0, FILE_FAULT_DISK_FULL, "close.qsf");
    EXPECT_EQ(EngDbClose(db), ERR_DB_LOG_KEPT);
    EXPECT_NE(lastError().find(": close.qsf"), std::string::npos) << lastError();
    EXPECT_EQ(EngDbClose(db), ERR_BAD_HANDLE);
    EngTestClearFileFailures();
    struct stat sb;
    EXPECT_EQ(::stat(env_.file("close.qsf-wal").c_str(), &sb), 0);
    EXPECT_EQ(subject("close.qsf", id), "in the log");
}

// Failures name the file they concern; EngMiscLoadString stays the plain text of the status.
TEST_F(FileFaults, MessagesNameTheFile) {
    DBHANDLE db = NULLHANDLE;
    EXPECT_EQ(EngDbOpen("sub/none.qsf", &db), ERR_NOEXIST);
    EXPECT_EQ(lastError(), "File does not exist: sub/none.qsf");
    char text[8];
    EXPECT_EQ(EngMiscGetLastError(text, sizeof text), ERR_NOEXIST);
    EXPECT_STREQ(text, "File do");  // cut to the buffer
    wytest::writeFile(env_.file("text.qsf"), std::string(200, 't'));
    EXPECT_EQ(EngDbOpen("text.qsf", &db), ERR_NOT_A_DATABASE);
    EXPECT_EQ(lastError(), "File is not a database: text.qsf");
    EXPECT_EQ(EngDbCreate("text.qsf", 0, FALSE, 0, 0, 0), ERR_DB_EXISTS);
    EXPECT_EQ(lastError(), "Database file already exists: text.qsf");
    // A failure that concerns no file leaves no detail.
    EXPECT_EQ(EngDbClose(0x7654321), ERR_BAD_HANDLE);
    EXPECT_EQ(EngMiscGetLastError(text, sizeof text), 0);
    EXPECT_STREQ(text, "");
}

// Copying a database: a failure leaves the source whole and no copy (nor a file of the attempt);
// a copy that was made opens with the source's document.
TEST_F(FileFaults, CopyingADatabaseFailingAtAnyStepLeavesNoCopy) {
    const NOTEID id = databaseWith("source.qsf", "original");
    const std::set<std::string> before = folder(env_.dir());
    for (const Round& round : kRounds) {
        failEachStep(
            round, "copy.qsf*",
            [] {
                DBHANDLE made = NULLHANDLE;
                const STATUS st = EngDbCopyContents("source.qsf", "copy.qsf", NOTE_CLASS_ALL, 0, 0, &made);
                if (made) EngDbClose(made);
                return st;
            },
            [&](STATUS st, bool) {
                EXPECT_EQ(subject("source.qsf", id), "original");
                if (st) {
                    expectFileStatus(st);
                    expectFolder(env_.dir(), before, round);
                    return;
                }
                EXPECT_EQ(subject("copy.qsf", id), "original");
                ASSERT_EQ(EngDbDelete("copy.qsf"), 0);  // gone again for the next step
            });
        if (HasFatalFailure()) return;
    }
}
