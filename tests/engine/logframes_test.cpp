// The engine's file layer writes each frame the write-ahead log gains in one call (its header
// and its page together). Whatever it holds back between the two calls is on the disk by the
// time a commit returns: a process killed right after its commits leaves every one of them in
// the log, including a transaction too large for the page cache, whose frames SQLite writes
// again before the commit.
#include "storage_fixture.h"

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs statements on a connection through the engine's file layer ("pendrel"), then tells the
// parent and waits to be killed. Exits non-zero when a statement fails.
[[noreturn]] void commitAndWait(const std::string& path, const char* sql, int done) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "pendrel") != SQLITE_OK)
        ::_exit(2);
    // Everything stays in the log: the open after the kill has to read it back from there.
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; PRAGMA cache_size=4;"
                     " PRAGMA synchronous=NORMAL;", nullptr,
                     nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        ::_exit(3);
    if (::write(done, "d", 1) != 1) ::_exit(4);
    for (;;) ::pause();
}

std::string firstRow(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    std::string out = "(no row)";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

}  // namespace

class LogFrames : public EngineStorage {};

TEST_F(LogFrames, EveryCommitIsInTheLogWhenTheProcessIsKilledAfterIt) {
    // Registers the engine's file layer with SQLite.
    makeDb("registers.qsf");
    struct Case {
        const char* name;
        const char* sql;
        const char* rows;  // count and total length after the kill
    };
    const Case cases[] = {
        {"commits of a row each",
         "CREATE TABLE t(x);"
         "INSERT INTO t VALUES (randomblob(900)); INSERT INTO t VALUES (randomblob(900));"
         "INSERT INTO t VALUES (randomblob(900)); INSERT INTO t VALUES (randomblob(900));",
         "4 3600"},
        // A page cache of four pages spills many times over: pages already in the log are
        // written again, and SQLite writes their frames' headers anew when it commits.
        {"a transaction larger than the page cache, last",
         "CREATE TABLE t(x);"
         "INSERT INTO t VALUES (randomblob(900));"
         "BEGIN;"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
         " INSERT INTO t SELECT randomblob(300) FROM n;"
         "UPDATE t SET x = randomblob(310) WHERE rowid % 7 = 0 AND rowid > 1;"
         "COMMIT;",
         "2001 603750"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = env_.file(std::string("killed-") + std::to_string(&c - cases) + ".sqlite");
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            commitAndWait(path, c.sql, fds[1]);
        }
        ::close(fds[1]);
        char byte = 0;
        const bool committed = ::read(fds[0], &byte, 1) == 1;
        ::close(fds[0]);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(committed) << "the committing process failed, status " << status;
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_EQ(::access((path + "-wal").c_str(), F_OK), 0) << "the log was folded back: nothing to recover";

        EXPECT_EQ(firstRow(path, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(firstRow(path, "SELECT count(*) || ' ' || sum(length(x)) FROM t"), c.rows);
    }
}
