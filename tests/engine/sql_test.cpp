// The engine's use of SQLite: a bind that fails stores nothing, a step that fails is a failure
// and not "no row", the statuses SQLite's results give, a rollback that fails, and the data
// version that tells an open whether the row read for a note's information still holds.
#include "storage_fixture.h"

#include <functional>

namespace {

std::string rows(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const void* p = sqlite3_column_blob(st, c);
                out.append(p ? static_cast<const char*>(p) : "(null)",
                           p ? static_cast<size_t>(sqlite3_column_bytes(st, c)) : 6);
                out += ',';
            }
            out += ';';
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// The statements of a note's update, as the engine runs them.
constexpr char kInsertNote[] = "INSERT INTO notes(id";
constexpr char kUpdateNote[] = "UPDATE notes SET seq = ?3, seq_time = ?4, modified";

}  // namespace

class EngineSql : public EngineStorage {
protected:
    void SetUp() override {
        EngineStorage::SetUp();
        db_ = makeDb();
        path_ = env_.file("test.qsf");
        id_ = saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Subject", "first"}});
    }
    void TearDown() override {
        EngTestClearFailures();
        EngineStorage::TearDown();
    }
    std::string notes() { return rows(path_, "SELECT * FROM notes ORDER BY id"); }

    DBHANDLE db_ = NULLHANDLE;
    std::string path_;
    NOTEID id_ = 0;
};

TEST_F(EngineSql, ABindThatFailsStoresNothing) {
    NOTEHANDLE n = open(db_, id_);
    ASSERT_EQ(EngItemSetText(n, "Subject", "second", TEXT_NUL_TERMINATED), 0);
    NOTEHANDLE fresh = NULLHANDLE;
    ASSERT_EQ(EngNoteCreate(db_, &fresh), 0);
    notes_.push_back(fresh);
    ASSERT_EQ(EngItemSetText(fresh, "Subject", "new", TEXT_NUL_TERMINATED), 0);

    const struct {
        NOTEHANDLE note;
        const char* statement;
        int result;
        STATUS status;
    } cases[] = {
        {n, kUpdateNote, SQLITE_TOOBIG, ERR_TOO_BIG},
        {n, kUpdateNote, SQLITE_NOMEM, ERR_MEMORY},
        {fresh, kInsertNote, SQLITE_TOOBIG, ERR_TOO_BIG},
        {fresh, kInsertNote, SQLITE_RANGE, ERR_INTERNAL},
    };
    const std::string before = notes();
    for (const auto& c : cases) {
        EngTestFailSql(c.statement, 1, c.result, TRUE);
        EXPECT_EQ(EngNoteUpdate(c.note, 0), c.status) << c.statement << " " << c.result;
        EXPECT_EQ(notes(), before) << c.statement << " " << c.result;
    }
    NOTEID freshId = 1;
    EngNoteReadHeader(fresh, NOTE_MEMBER_ID, &freshId);
    EXPECT_EQ(freshId, 0u) << "a new note that was not stored has no ID";

    // The next updates store what they should.
    EXPECT_EQ(EngNoteUpdate(n, 0), 0);
    EXPECT_EQ(EngNoteUpdate(fresh, 0), 0);
    EXPECT_EQ(text(open(db_, id_), "Subject"), "second");
}

TEST_F(EngineSql, StatusesOfSqliteResults) {
    // A design lookup whose query fails with each result.
    const struct {
        int result;
        STATUS status;
    } cases[] = {
        {SQLITE_CORRUPT, ERR_CORRUPT},     {SQLITE_NOTADB, ERR_NOT_A_DATABASE}, {SQLITE_IOERR, ERR_IO},
        {SQLITE_BUSY, ERR_DB_IN_USE},      {SQLITE_NOMEM, ERR_MEMORY},          {SQLITE_TOOBIG, ERR_TOO_BIG},
        {SQLITE_ERROR, ERR_INTERNAL},      {SQLITE_MISUSE, ERR_INTERNAL},       {SQLITE_RANGE, ERR_INTERNAL},
        {SQLITE_SCHEMA, ERR_INTERNAL},     {SQLITE_CONSTRAINT, ERR_BAD_PARAM},  {SQLITE_FULL, ERR_DISK_FULL},
    };
    NOTEID id = 0;
    for (const auto& c : cases) {
        EngTestFailSql("SELECT id, class, title FROM notes", 1, c.result, FALSE);
        EXPECT_EQ(EngDesignFindShared(db_, "Memo", NOTE_CLASS_FORM, &id), c.status) << c.result;
    }
    EXPECT_EQ(EngDesignFindShared(db_, "Memo", NOTE_CLASS_FORM, &id), ERR_NOT_FOUND);
    char text[256];
    EXPECT_GT(EngMiscLoadString(NULLHANDLE, ERR_INTERNAL, text, sizeof text), 0);
}

TEST_F(EngineSql, AStepThatFailsIsAFailureNotAMissingRow) {
    // Each call reads one row that it used to take as missing when the read failed.
    EngDbClose(db_);
    dbs_.clear();
    EngTestFailSql("SELECT value FROM meta WHERE key = 'created'", 1, SQLITE_IOERR, FALSE);
    DBHANDLE db = NULLHANDLE;
    EXPECT_EQ(EngDbOpen("test.qsf", &db), ERR_IO);
    EXPECT_EQ(db, NULLHANDLE);
    db_ = openDb("test.qsf");

    EngTestFailSql("SELECT max(modified) FROM notes", 1, SQLITE_IOERR, FALSE);
    DHANDLE table = NULLHANDLE;
    EXPECT_EQ(EngDbGetUnreadTable(db_, "Ann", 3, TRUE, &table), ERR_IO);  // not ERR_CORRUPT
    EXPECT_EQ(table, NULLHANDLE);
    EXPECT_EQ(rows(path_, "SELECT count(*) FROM unread"), "0,;");

    EngTestFailSql("SELECT max(modified) FROM notes", 1, SQLITE_ERROR, FALSE);
    NOTEHANDLE n = open(db_, id_);
    EXPECT_EQ(EngNoteUpdate(n, 0), ERR_INTERNAL);
    EXPECT_EQ(EngNoteUpdate(n, 0), 0);
}

TEST_F(EngineSql, ARollbackThatFailsIsFinishedBeforeTheDatabaseIsUsedAgain) {
    NOTEHANDLE n = open(db_, id_);
    ASSERT_EQ(EngItemSetText(n, "Subject", "lost", TEXT_NUL_TERMINATED), 0);
    const std::string before = notes();
    // The update fails after writing its row; undoing it fails too, so the connection is left
    // inside its transaction, holding the file's write lock.
    EngTestFailSql("DELETE FROM refs", 1, SQLITE_IOERR, FALSE);
    EngTestFailSql("ROLLBACK", 1, SQLITE_IOERR, FALSE);
    EXPECT_EQ(EngNoteUpdate(n, 0), ERR_IO);

    // The next call on the database ends that transaction first: nothing of the update stays,
    // and another connection may write again.
    EXPECT_EQ(EngNoteGetInfoById(db_, id_, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(notes(), before);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "UPDATE meta SET value = value WHERE key = 'options'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(EngNoteUpdate(n, 0), 0);
    EXPECT_EQ(text(open(db_, id_), "Subject"), "lost");

    // When the rollback fails again, the call says so and the next one tries again.
    EngTestFailSql("DELETE FROM refs", 1, SQLITE_IOERR, FALSE);
    EngTestFailSql("ROLLBACK", 2, SQLITE_IOERR, FALSE);
    EngTestFailSql("ROLLBACK", 1, SQLITE_IOERR, FALSE);
    EXPECT_EQ(EngNoteUpdate(n, 0), ERR_IO);
    EXPECT_EQ(EngNoteGetInfoById(db_, id_, nullptr, nullptr, nullptr), ERR_IO);
    EXPECT_EQ(EngNoteGetInfoById(db_, id_, nullptr, nullptr, nullptr), 0);
}

TEST_F(EngineSql, AnOpenAfterTheInformationReadsAgainOnlyWhenSomethingWasCommitted) {
    // The open's own query fails when it runs: an open that succeeds took the row read for
    // the information.
    constexpr char kOpenQuery[] = "SELECT id, unid, seq, seq_time, class, modified, added, deleted, privileges, flags, items";
    auto infoThenOpen = [&](const std::function<void()>& between) {
        EXPECT_EQ(EngNoteGetInfoById(db_, id_, nullptr, nullptr, nullptr), 0);
        between();
        EngTestFailSql(kOpenQuery, 1, SQLITE_IOERR, FALSE);
        NOTEHANDLE n = NULLHANDLE;
        STATUS st = EngNoteOpen(db_, id_, 0, &n);
        EngTestClearFailures();
        if (n) EngNoteClose(n);
        return st;
    };
    EXPECT_EQ(infoThenOpen([] {}), 0);
    EXPECT_EQ(infoThenOpen([&] { saveNote(db_, NOTE_CLASS_DOCUMENT); }), ERR_IO) << "a commit of this connection";
    EXPECT_EQ(infoThenOpen([&] { sqlExec(path_, "UPDATE notes SET privileges = 3 WHERE id = 1"); }), ERR_IO)
        << "a commit of another connection";
    EXPECT_EQ(infoThenOpen([&] { rows(path_, "SELECT * FROM notes"); }), 0) << "a read changes nothing";
}
