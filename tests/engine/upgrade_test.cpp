// Upgrades of files an earlier version of the engine wrote: never under a connection of that
// version, which would go on writing the file its own way.
#include "storage_fixture.h"

#include <sys/wait.h>

namespace {

class EngineUpgrade : public EngineStorage {
protected:
    // A database with a note, closed, marked as the version before this one wrote it; returns
    // this version.
    int64_t makeEarlierFile(const std::string& name) {
        DBHANDLE db = makeDb(name);
        saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "kept"}});
        closeDb(db);
        const int64_t current = versionOf(name);
        sqlExec(env_.file(name), "UPDATE meta SET value = " + std::to_string(current - 1) +
                                     " WHERE key = 'schema_version'");
        return current;
    }
    int64_t versionOf(const std::string& name) {
        return sqlInt(env_.file(name), "SELECT value FROM meta WHERE key = 'schema_version'");
    }
};

// Another program's connection to a file, as an engine of the earlier version holds it: opened
// and read once, so that it holds the file from then on.
struct Holder {
    sqlite3* db = nullptr;
    int64_t versionSeen = -1;  // the schema version it read when it let the file go
    explicit Holder(const std::string& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "SELECT count(*) FROM notes", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~Holder() { letGo(); }
    // Reads the version as it stands and closes the connection.
    void letGo() {
        if (!db) return;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE key = 'schema_version'", -1, &st, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            versionSeen = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
        db = nullptr;
    }
    static void letGoAt(void* holder) { static_cast<Holder*>(holder)->letGo(); }
};

// The upgrade waits while another connection has the file open: it runs once the holder has
// let go, which saw the file as it was until then. One that keeps holding it is refused and
// changes nothing; the holder goes on reading and writing the file as before.
TEST_F(EngineUpgrade, AnEarlierFileIsUpgradedOnlyOnceNoOtherConnectionHoldsIt) {
    const int64_t current = makeEarlierFile("held.qsf");
    {
        Holder holder(env_.file("held.qsf"));
        EngTestCallAtCall("DbUpgrade:wait", 1, Holder::letGoAt, &holder);
        DBHANDLE db = NULLHANDLE;
        EXPECT_EQ(EngDbOpen("held.qsf", &db), 0);
        EngTestClearFailures();
        EXPECT_EQ(holder.versionSeen, current - 1);
        EXPECT_EQ(EngDbClose(db), 0);
    }
    EXPECT_EQ(versionOf("held.qsf"), current);

    makeEarlierFile("kept.qsf");
    Holder holder(env_.file("kept.qsf"));
    EngTestResetCounts();
    EngTestFailCall("DbUpgrade:wait", 3, ERR_DB_IN_USE);
    DBHANDLE db = NULLHANDLE;
    EXPECT_EQ(EngDbOpen("kept.qsf", &db), ERR_DB_IN_USE);
    EXPECT_EQ(db, NULLHANDLE);
    EXPECT_EQ(EngTestCallCount("DbUpgrade:wait"), 3u);
    EXPECT_EQ(sqlite3_exec(holder.db, "INSERT INTO meta(key, value) VALUES('holder', 1)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    holder.letGo();
    EXPECT_EQ(holder.versionSeen, current - 1);
    closeDb(openDb("kept.qsf"));
    EXPECT_EQ(versionOf("kept.qsf"), current);
}

// Processes of this version opening an earlier file at the same moment keep one another from
// upgrading it only for a moment: each opens it, trial after trial.
TEST_F(EngineUpgrade, ProcessesOpeningAnEarlierFileTogetherAllOpenIt) {
    for (int trial = 0; trial < 6; ++trial) {
        SCOPED_TRACE(trial);
        const std::string name = "race" + std::to_string(trial) + ".qsf";
        const int64_t current = makeEarlierFile(name);
        std::vector<pid_t> children;
        for (int i = 0; i < 3; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                DBHANDLE db = NULLHANDLE;
                const STATUS st = EngDbOpen(name.c_str(), &db);
                ::_exit(st == NOERROR && EngDbClose(db) == NOERROR ? 0 : 1);
            }
            children.push_back(child);
        }
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        EXPECT_EQ(versionOf(name), current);
    }
}

}  // namespace
