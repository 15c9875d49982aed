// Unread tables: kept per database and user, new documents unread, deleted ones dropped,
// concurrent changes merged, and refused arguments.
#include "sqlfile.h"
#include "storage_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace {

class EngineUnread : public EngineStorage {
protected:
    void SetUp() override {
        EngineStorage::SetUp();
        db_ = makeDb();
        for (int i = 0; i < 3; ++i) saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Subject", "doc"}});  // 2, 3, 4
        saveNote(db_, NOTE_CLASS_FORM, {{"$TITLE", "Memo"}});                                  // 5: no document
    }
    void TearDown() override {
        for (DHANDLE t : tables_) EngIdTableDestroy(t);
        EngineStorage::TearDown();
    }

    // The user's table (0 when none), freed at the end of the test.
    DHANDLE get(const std::string& user, BOOL create = FALSE, STATUS expected = 0) {
        DHANDLE t = NULLHANDLE;
        EXPECT_EQ(EngDbGetUnreadTable(db_, user.data(), static_cast<WORD>(user.size()), create, &t), expected);
        if (t) tables_.push_back(t);
        return t;
    }
    DHANDLE copy(DHANDLE t) {
        DHANDLE c = NULLHANDLE;
        EXPECT_EQ(EngIdTableCopy(t, &c), 0);
        tables_.push_back(c);
        return c;
    }
    STATUS set(const std::string& user, DHANDLE earlier, DHANDLE unread) {
        return EngDbSetUnreadTable(db_, user.data(), static_cast<WORD>(user.size()), FALSE, earlier, unread);
    }

    DBHANDLE db_ = 0;
    std::vector<DHANDLE> tables_;
};

using Ids = std::vector<DWORD>;

}  // namespace

TEST_F(EngineUnread, EachUserHasATableInTheDatabase) {
    EXPECT_EQ(get("CN=Ann Lee/O=Acme"), NULLHANDLE);  // none yet, none made
    DHANDLE ann = get("CN=Ann Lee/O=Acme", TRUE);
    ASSERT_NE(ann, NULLHANDLE);
    EXPECT_EQ(ids(ann), (Ids{2, 3, 4}));  // a new table: every document unread
    DHANDLE before = copy(ann);
    ASSERT_EQ(EngIdTableDelete(ann, 3, nullptr), 0);
    ASSERT_EQ(set("CN=Ann Lee/O=Acme", before, ann), 0);
    EXPECT_EQ(ids(before), (Ids{2, 4}));  // both tables now hold what is stored

    EXPECT_EQ(ids(get("CN=Bob Ray/O=Acme", TRUE)), (Ids{2, 3, 4}));
    // The name's other forms find the same table, also after the database is opened again.
    EngDbClose(db_);
    dbs_.clear();
    db_ = openDb("test.qsf");
    for (const char* name : {"CN=Ann Lee/O=Acme", "Ann Lee/Acme", " ann lee / acme ", "cn=ann lee/o=acme"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ids(get(name)), (Ids{2, 4}));
    }
    EXPECT_EQ(get("Ann Lee/Sales/Acme"), NULLHANDLE);  // CN=Ann Lee/OU=Sales/O=Acme is someone else

    // A lone common name is the flat name. A short form whose last two letters could be the
    // country or the organisation is refused: the user is named with labels.
    DHANDLE cy = get("CN=Cy", TRUE);
    ASSERT_EQ(EngIdTableDelete(cy, 2, nullptr), 0);
    ASSERT_EQ(set("Cy", NULLHANDLE, cy), 0);
    EXPECT_EQ(ids(get("cn=cy")), (Ids{3, 4}));
    get("Dee/Sales/Ac", TRUE, ERR_NAME_AMBIGUOUS);
    get("Dee/Acme/US", TRUE, ERR_NAME_AMBIGUOUS);
    EXPECT_EQ(ids(get("CN=Dee/OU=Sales/O=Ac", TRUE)), (Ids{2, 3, 4}));
    EXPECT_EQ(get("CN=Dee/O=Sales/C=Ac"), NULLHANDLE);
    get("Dee//Acme", TRUE, ERR_NAME_INVALID);
    get("CN=Dee/O=Acme/C=USA", TRUE, ERR_NAME_INVALID);
}

TEST_F(EngineUnread, NewDocumentsAreUnreadAndDeletedOnesGo) {
    DHANDLE ann = get("Ann Lee/Acme", TRUE);
    EngTestAdvanceClock(100);
    NOTEID fresh = saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Subject", "new"}});  // 6
    saveNote(db_, NOTE_CLASS_VIEW, {{"$TITLE", "All"}});                       // 7: no document
    ASSERT_EQ(EngNoteDelete(db_, 2, 0), 0);
    EXPECT_EQ(ids(get("Ann Lee/Acme")), (Ids{3, 4, fresh}));
    // A table given out earlier catches up the same way.
    ASSERT_EQ(EngDbUpdateUnreadTable(db_, ann), 0);
    EXPECT_EQ(ids(ann), (Ids{3, 4, fresh}));
    // A table the engine did not give out only loses what was deleted.
    DHANDLE own = NULLHANDLE;
    ASSERT_EQ(EngIdTableCreate(4, &own), 0);
    tables_.push_back(own);
    for (DWORD id : {2u, 5u, 999u}) EngIdTableInsert(own, id, nullptr);
    ASSERT_EQ(EngDbUpdateUnreadTable(db_, own), 0);
    EXPECT_EQ(ids(own), Ids{});
}

TEST_F(EngineUnread, ChangesMadeMeanwhileAreKept) {
    // Two callers hold Ann's table; each marks one document read.
    DHANDLE one = get("Ann Lee/Acme", TRUE), two = get("Ann Lee/Acme");
    DHANDLE oneBefore = copy(one), twoBefore = copy(two);
    EngIdTableDelete(one, 2, nullptr);
    EngIdTableDelete(two, 4, nullptr);
    EngIdTableInsert(two, 9, nullptr);  // no such document: never stored
    ASSERT_EQ(set("Ann Lee/Acme", oneBefore, one), 0);
    ASSERT_EQ(set("Ann Lee/Acme", twoBefore, two), 0);
    EXPECT_EQ(ids(two), (Ids{3}));
    EXPECT_EQ(ids(get("Ann Lee/Acme")), (Ids{3}));

    // An update keeps the caller's own changes not stored yet and takes in the others.
    DHANDLE three = get("Ann Lee/Acme");
    ASSERT_EQ(EngIdTableInsert(three, 2, nullptr), 0);   // marked unread again, not stored
    DHANDLE four = get("Ann Lee/Acme");
    DHANDLE fourBefore = copy(four);
    EngIdTableDelete(four, 3, nullptr);
    ASSERT_EQ(set("Ann Lee/Acme", fourBefore, four), 0);  // 3 read, stored
    EngTestAdvanceClock(100);
    NOTEID fresh = saveNote(db_, NOTE_CLASS_DOCUMENT);
    ASSERT_EQ(EngDbUpdateUnreadTable(db_, three), 0);
    EXPECT_EQ(ids(three), (Ids{2, fresh}));

    // Without the earlier table the caller's table is stored as it is.
    ASSERT_EQ(set("Ann Lee/Acme", NULLHANDLE, three), 0);
    EXPECT_EQ(ids(get("Ann Lee/Acme")), (Ids{2, fresh}));
}

// A database opened again in the process reads its documents anew when its file was replaced
// while it was closed, even by a copy whose last change bears the same stamp as the one that
// was closed.
TEST_F(EngineUnread, AFileReplacedWhileClosedIsReadAgain) {
    closeDb(db_);
    const FileCopy start = copyFiles("test.qsf");
    db_ = openDb("test.qsf");
    ASSERT_EQ(EngNoteDelete(db_, 3, 0), 0);
    closeDb(db_);
    const FileCopy withoutThree = copyFiles("test.qsf");
    restoreFiles(start);
    db_ = openDb("test.qsf");
    const NOTEID added = saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Subject", "added"}});
    EXPECT_EQ(ids(get("Ann", TRUE)), (Ids{2, 3, 4, added}));
    closeDb(db_);
    restoreFiles(withoutThree);
    db_ = openDb("test.qsf");
    EXPECT_EQ(ids(get("Ann", TRUE)), (Ids{2, 4}));
}

// A stored table is brought up to date from the notes changed since it was written: a file read
// afresh (as a new process reads it) is not read over every document for it. Where a change
// since may have gone without a trace (a deletion stub purged, the stubs a copy leaves out),
// every document is read.
TEST_F(EngineUnread, AStoredTableTakesInTheNotesChangedSinceAlone) {
    const auto readAfresh = [&](const char* path) {
        closeDb(db_);
        restoreFiles(copyFiles(path));  // the same bytes in a file of another time: nothing kept
        db_ = openDb(path);
    };
    const char* const kEveryDocument = "SELECT id, added FROM notes WHERE deleted = 0";
    DHANDLE ann = get("Ann Lee/Acme", TRUE);
    DHANDLE before = copy(ann);
    EngIdTableDelete(ann, 3, nullptr);
    ASSERT_EQ(set("Ann Lee/Acme", before, ann), 0);  // stored: 2 and 4
    readAfresh("test.qsf");
    EngTestAdvanceClock(100);
    const NOTEID fresh = saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Subject", "new"}});
    ASSERT_EQ(EngNoteDelete(db_, 2, 0), 0);
    EngTestFailSql(kEveryDocument, 1, SQLITE_IOERR, FALSE);
    DHANDLE now = get("Ann Lee/Acme");
    EXPECT_EQ(ids(now), (Ids{4, fresh}));
    // The caller's changes are kept to documents: only those it added are looked up.
    DHANDLE earlier = copy(now);
    for (DWORD id : {3u, 5u, 999u}) EngIdTableInsert(now, id, nullptr);
    ASSERT_EQ(set("Ann Lee/Acme", earlier, now), 0);
    EXPECT_EQ(ids(now), (Ids{3, 4, fresh}));
    EngTestClearFailures();

    // A deletion made since whose stub was purged: every document is read.
    DBREPLICAINFO replica{};
    ASSERT_EQ(EngDbGetReplicaInfo(db_, &replica), 0);
    replica.RemoveOldDays = 10;
    ASSERT_EQ(EngDbSetReplicaInfo(db_, &replica), 0);
    ASSERT_EQ(EngNoteDelete(db_, 3, 0), 0);
    EngTestAdvanceClock(11 * 24 * 360000);
    ASSERT_EQ(EngNoteDelete(db_, 4, 0), 0);  // purges the stub of 3
    readAfresh("test.qsf");
    EXPECT_EQ(ids(get("Ann Lee/Acme")), (Ids{fresh}));

    // A copy leaves out the deletion stubs: its maker's table is read against every document.
    EngTestSetUser("CN=Ann Lee/O=Acme");
    const NOTEID other = saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Subject", "other"}});
    DHANDLE mine = get("Ann Lee/Acme");
    DHANDLE mineBefore = copy(mine);
    EngIdTableInsert(mine, other, nullptr);
    ASSERT_EQ(set("Ann Lee/Acme", mineBefore, mine), 0);  // stored: fresh and other
    EngTestAdvanceClock(100);
    ASSERT_EQ(EngNoteDelete(db_, other, 0), 0);
    DBHANDLE copied = NULLHANDLE;
    ASSERT_EQ(EngDbCopyContents("test.qsf", "copy.qsf", NOTE_CLASS_ALL, 0, 0, &copied), 0);
    EngDbClose(copied);
    closeDb(db_);
    db_ = openDb("copy.qsf");
    EXPECT_EQ(ids(get("Ann Lee/Acme")), (Ids{fresh}));
}

TEST_F(EngineUnread, RefusedArgumentsChangeNothing) {
    DHANDLE ann = get("Ann Lee/Acme", TRUE);
    DHANDLE before = copy(ann);
    EngIdTableDelete(ann, 2, nullptr);
    MEMHANDLE plain = 0;
    ASSERT_EQ(EngMemAlloc(0, 32, &plain), 0);
    EXPECT_EQ(set("Ann Lee/Acme", before, plain), ERR_HANDLE_KIND);
    EXPECT_EQ(set("Ann Lee/Acme", plain, ann), ERR_HANDLE_KIND);
    EXPECT_EQ(set("", before, ann), ERR_BAD_PARAM);
    EXPECT_EQ(set(std::string(300, 'x'), before, ann), ERR_NAME_INVALID);
    EXPECT_EQ(EngDbSetUnreadTable(0x1234, "Ann", 3, FALSE, before, ann), ERR_BAD_HANDLE);
    get("", TRUE, ERR_BAD_PARAM);
    EXPECT_EQ(EngDbGetUnreadTable(db_, "Ann", 3, TRUE, nullptr), ERR_BAD_PARAM);
    EngMemLock(ann);  // the engine rewrites the tables in place: a locked one is refused
    EXPECT_EQ(set("Ann Lee/Acme", before, ann), ERR_LOCKED);
    EXPECT_EQ(EngDbUpdateUnreadTable(db_, ann), ERR_LOCKED);
    EngMemUnlock(ann);
    EngTestFailCall("EngDbSetUnreadTable", 1, ERR_IO);
    EXPECT_EQ(set("Ann Lee/Acme", before, ann), ERR_IO);
    EXPECT_EQ(ids(get("Ann Lee/Acme")), (Ids{2, 3, 4}));
    EXPECT_EQ(ids(ann), (Ids{3, 4}));
    EngMemFree(plain);
}

TEST_F(EngineStorage, DatabasesOfTheFirstSchemaGainUnreadTables) {
    ASSERT_EQ(EngDbCreate("old.qsf", 0, FALSE, 0, 0, 0), 0);
    sqlExec(env_.file("old.qsf"),
            "DROP TABLE unread; DROP TABLE refs; UPDATE meta SET value = 1 WHERE key = 'schema_version'");
    DBHANDLE db = openDb("old.qsf");
    DHANDLE t = NULLHANDLE;
    EXPECT_EQ(EngDbGetUnreadTable(db, "Ann", 3, TRUE, &t), 0);
    EXPECT_EQ(ids(t), std::vector<DWORD>{});
    EngIdTableDestroy(t);
    EXPECT_EQ(sqlInt(env_.file("old.qsf"), "SELECT value FROM meta WHERE key = 'schema_version'"), 17);
}

// The index of live documents of a version 10 file names only the note ID and the first-save
// stamp, so SQLite reads every note row for the condition's columns: the upgrade makes it anew
// with them.
TEST_F(EngineStorage, TheIndexOfLiveDocumentsIsMadeAgainToCoverItsQuery) {
    ASSERT_EQ(EngDbCreate("ten.qsf", 0, FALSE, 0, 0, 0), 0);
    const std::string path = env_.file("ten.qsf");
    sqlExec(path, "DROP INDEX notes_live_documents;"
                  "CREATE INDEX notes_live_documents ON notes(id, added) WHERE deleted = 0 AND (class & 32767) = 1;"
                  "UPDATE meta SET value = 10 WHERE key = 'schema_version'");
    DBHANDLE db = openDb("ten.qsf");
    DHANDLE t = NULLHANDLE;
    EXPECT_EQ(EngDbGetUnreadTable(db, "Ann", 3, TRUE, &t), 0);
    EngIdTableDestroy(t);
    EXPECT_EQ(sqlInt(path, "SELECT group_concat(name) = 'id,added,deleted,class' FROM"
                           " (SELECT name FROM pragma_index_info('notes_live_documents') ORDER BY seqno)"),
              1);
}

// Another process holds the write lock (a long write): a user's first table is given at once,
// every document unread, and stored by a later call once the lock is free; a table given then
// follows what is stored afterwards, as any other.
TEST_F(EngineUnread, AFirstTableNeverWaitsForAWriter) {
    int go[2], held[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(held), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        sqlite3* raw = nullptr;
        char c = 0;
        const bool locked = sqlite3_open(env_.file("test.qsf").c_str(), &raw) == SQLITE_OK &&
                            sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        c = locked ? 'y' : 'n';
        if (::write(held[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(2);
        sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        ::_exit(locked ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(::read(held[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    const std::vector<std::string> users{"CN=Ann Lee/O=Acme", "CN=Bob Cole/O=Acme", "CN=Cy Dunn/O=Acme"};
    std::vector<DHANDLE> given;
    for (const std::string& user : users) {
        const auto start = std::chrono::steady_clock::now();
        DHANDLE t = get(user, TRUE);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << user;
        EXPECT_EQ(ids(t), (Ids{2, 3, 4})) << user;
        given.push_back(t);
    }
    ASSERT_EQ(::write(go[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(sqlInt(env_.file("test.qsf"), "SELECT count(*) FROM unread"), 0);

    // Ann reads document 3 in a table of her own; the one given before follows it.
    DHANDLE mine = get(users[0], TRUE);
    EXPECT_EQ(sqlInt(env_.file("test.qsf"), "SELECT count(*) FROM unread"), 1);
    DHANDLE before = copy(mine);
    ASSERT_EQ(EngIdTableDelete(mine, 3, nullptr), 0);
    ASSERT_EQ(set(users[0], before, mine), 0);
    ASSERT_EQ(EngDbUpdateUnreadTable(db_, given[0]), 0);
    EXPECT_EQ(ids(given[0]), (Ids{2, 4}));
    ASSERT_EQ(EngDbUpdateUnreadTable(db_, given[1]), 0);
    EXPECT_EQ(ids(given[1]), (Ids{2, 3, 4}));
}
