// What a program shows for a failure that concerns a file: each problem has its own status,
// and the status's message names the file (configuration file, ID file, database), also for a
// session that did not start.
#include "npendrel.h"
#include "npendrel_test.h"
#include "wyapi20.h"
#include "wytest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

constexpr int kSqliteReadOnly = 8;  // SQLITE_READONLY
constexpr int kSqliteBusy = 5;      // SQLITE_BUSY

std::string message(unsigned long status) {
    char buffer[1024];
    WYGetErrorMessageText(status, buffer, sizeof buffer);
    return buffer;
}

// A failed step's status and its message, taken at once (a later engine call forgets what the
// failure concerned).
struct Outcome {
    unsigned long status;
    std::string message;
};

Outcome outcome(unsigned long status) { return {status, message(status)}; }

Outcome startFrom(const std::string& ini) {
    WYPendrelSession s;
    // The Outcome is complete before the session is destroyed, so its clean-up cannot disturb the
    // message.
    return outcome(s.Init(ini.c_str()));
}

// A session started from the environment's configuration, with the database "mail.qsf".
struct Started {
    WYPendrelSession session;
    explicit Started(const wytest::TestEnv& env) {
        EXPECT_EQ(session.Init(env.iniPath().c_str()), 0UL);
        EXPECT_EQ(EngDbCreate("mail.qsf", 0, FALSE, 0, 0, 0), NOERROR);
    }
    ~Started() {
        // Armed faults go first, so that Term runs without them. By then the case's Outcome has
        // already been built.
        EngTestClearFailures();
        EngTestClearFileFailures();
        session.Term(0);
    }
};

// Saves a new document in mail.qsf.
Outcome saveMemo(WYPendrelSession& session) {
    WYDatabase db;
    WYDocument doc;
    unsigned long st = session.GetDatabase("mail.qsf", &db, "");
    // Later steps run only while the status is 0, so the first failure is the one reported.
    if (!st) st = db.Open();
    if (!st) st = db.CreateDocument(&doc, WYString("Memo"));
    if (!st) st = doc.Save(0);
    return outcome(st);
}

Outcome openDatabase(WYPendrelSession& session, const char* path) {
    WYDatabase db;
    unsigned long st = session.GetDatabase(path, &db, "");
    // Open is not tried when GetDatabase already failed, so a refused path keeps its own status.
    return outcome(st ? st : db.Open());
}

}  // namespace

TEST(FileMessages, EachProblemHasItsStatusAndItsMessageNamesTheFile) {
    struct Case {
        const char* what;
        std::function<Outcome(wytest::TestEnv&)> run;  // makes the problem and runs the failing step
        unsigned long status;
        const char* text;  // the message before ": <file>"
        const char* file;  // the file named: a database as callers name it, another file by its
        bool fullPath;     // full path (below the environment's folder)
    } cases[] = {
        {"missing configuration file",
         [](wytest::TestEnv& env) { return startFrom(env.file("none/PENDREL.INI")); }, ERR_NO_INI,
         "Unable to find the configuration file PENDREL.INI", "none/PENDREL.INI", true},
        {"not a configuration file",
         [](wytest::TestEnv& env) {
             // The explicit length 10 keeps the two zero bytes at the end; a string built from the
             // literal alone would stop before them.
             wytest::writeFile(env.iniPath(), std::string("\x89PNG\r\n\x1a\n\0\0", 10));
             return startFrom(env.iniPath());
         },
         ERR_INI_FORMAT, "The file is not a configuration file", "PENDREL.INI", true},
        {"read-only configuration file",
         [](wytest::TestEnv& env) {
             WYPendrelSession s;
             EXPECT_EQ(s.Init(env.iniPath().c_str()), 0UL);
             // Done after Init, so the session starts normally and only the later write meets the
             // read-only file.
             std::filesystem::permissions(env.iniPath(), std::filesystem::perms::owner_read);
             // Status and message are taken before Term, whose engine calls could lose the file
             // name.
             const Outcome o = outcome(s.SetEnvironmentString(WYString("Location"), WYString("Office")));
             s.Term(0);
             return o;
         },
         ERR_READ_ONLY, "The file or its folder is read-only", "PENDREL.INI", true},
        {"missing ID file",
         [](wytest::TestEnv& env) {
             // The configuration names ann.id, but nothing creates it.
             env.writeIni({{"UserName", "Ann Lee/Acme"}, {"KeyFileName", "ann.id"}});
             return startFrom(env.iniPath());
         },
         ERR_SEC_ID_FILE_MISSING, "The configured ID file does not exist", "ann.id", true},
        {"damaged ID file",
         [](wytest::TestEnv& env) {
             env.writeIni({{"UserName", "Ann Lee/Acme"}, {"KeyFileName", "ann.id"}});
             wytest::writeFile(env.file("ann.id"), "not an ID file");
             return startFrom(env.iniPath());
         },
         ERR_SEC_BAD_ID_FILE, "The file is not an ID file or is damaged", "ann.id", true},
        {"another user's ID file",
         [](wytest::TestEnv& env) {
             env.writeIni({{"UserName", "Ann Lee/Acme"}, {"KeyFileName", "bob.id"}});
             // The ID file itself is created without error; only its user differs from the
             // UserName in the configuration.
             EXPECT_EQ(EngSecCreateIdFile(env.file("bob.id").c_str(), "Bob Stone/Acme", nullptr), NOERROR);
             return startFrom(env.iniPath());
         },
         ERR_SEC_WRONG_USER, "The ID file belongs to another user than the configuration names", "bob.id", true},
        {"read-only database",
         [](wytest::TestEnv& env) {
             Started started(env);
             // Armed after Started has created the database, so the fault waits for the save.
             EngTestFailSql("BEGIN IMMEDIATE", 1, kSqliteReadOnly, FALSE);
             return saveMemo(started.session);
         },
         ERR_READ_ONLY, "The file or its folder is read-only", "mail.qsf", false},
        {"database without permission",
         [](wytest::TestEnv& env) {
             Started started(env);
             EngTestFailFile(FILE_OP_OPEN, 1, 1, FILE_FAULT_NO_PERMISSION, "mail.qsf");
             return openDatabase(started.session, "mail.qsf");
         },
         ERR_NO_PERMISSION, "Permission denied", "mail.qsf", false},
        {"database on a full disk",
         [](wytest::TestEnv& env) {
             Started started(env);
             // The star widens the match to names beginning with mail.qsf, such as SQLite's side
             // files, yet the message must still name the database itself.
             EngTestFailFile(FILE_OP_WRITE, 1, 0, FILE_FAULT_DISK_FULL, "mail.qsf*");
             return saveMemo(started.session);
         },
         ERR_DISK_FULL, "Disk full", "mail.qsf", false},
        {"not a database",
         [](wytest::TestEnv& env) {
             Started started(env);
             // Long enough for a database header, but the bytes are all "x", so SQLite's signature
             // is missing.
             wytest::writeFile(env.file("bad.qsf"), std::string(8192, 'x'));
             return openDatabase(started.session, "bad.qsf");
         },
         ERR_NOT_A_DATABASE, "File is not a database", "bad.qsf", false},
        {"missing database",
         [](wytest::TestEnv& env) {
             Started started(env);
             // The folder "sub" is kept in the message, because a database is named as the caller
             // wrote it.
             return openDatabase(started.session, "sub/none.qsf");
         },
         ERR_NOEXIST, "File does not exist", "sub/none.qsf", false},
        {"database another writer holds",
         [](wytest::TestEnv& env) {
             Started started(env);
             EngTestFailSql("BEGIN IMMEDIATE", 1, kSqliteBusy, FALSE);
             return saveMemo(started.session);
         },
         ERR_DB_IN_USE, "Database is in use", "mail.qsf", false},
        {"path that leaves the data directory",
         [](wytest::TestEnv& env) {
             Started started(env);
             return openDatabase(started.session, "../outside.qsf");
         },
         ERR_BAD_PATH, "Invalid path name", "../outside.qsf", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh environment for each case, since some overwrite the configuration or take away
        // its write permission.
        wytest::TestEnv env;
        const Outcome o = c.run(env);
        // Only the low 14 bits carry the error code that the table lists.
        EXPECT_EQ(o.status & 0x3FFF, c.status);
        // For the missing ID file this expects "The configured ID file does not exist: " and the
        // full path of ann.id; for the missing database it expects "File does not exist:
        // sub/none.qsf".
        EXPECT_EQ(o.message, std::string(c.text) + ": " + (c.fullPath ? env.file(c.file) : std::string(c.file)));
    }
}
