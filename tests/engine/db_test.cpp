// Database files: creation, opening, paths, replica lookup, deletion, and damaged files.
#include "storage_fixture.h"
#include "build_paths.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool exists(const std::string& path) {
    struct stat sb;
    return ::stat(path.c_str(), &sb) == 0;
}

// The notes another process finds in a database file, opening it with SQLite and closing it
// again (-1 when it cannot read them). Its close folds the log back and removes it when it finds
// no other process using the file.
int64_t notesSeenByAnotherProcess(const std::string& file) {
    const std::string command = std::string("'") + wytest::build::engineOtherReader + "' '" + file + "'";
    FILE* out = ::popen(command.c_str(), "r");
    long long count = -1;
    if (!out) return -1;
    if (std::fscanf(out, "%lld", &count) != 1) count = -1;
    return ::pclose(out) == 0 ? count : -1;
}

}  // namespace

using EngineDb = EngineStorage;

TEST_F(EngineDb, CreateOpenAndPaths) {
    ASSERT_EQ(EngDbCreate("mail/jdoe.qsf", 0, FALSE, 0, 0, 0), 0);  // makes the folder
    DBHANDLE db = openDb("mail/jdoe.qsf");
    WORD kind = 0;
    EXPECT_EQ(EngDbGetPathKind(db, &kind), 0);
    EXPECT_EQ(kind, DB_KIND_DATABASE);
    char canonical[NET_PATH_SIZE], expanded[NET_PATH_SIZE];
    ASSERT_EQ(EngDbGetPath(db, canonical, expanded), 0);
    EXPECT_STREQ(canonical, "mail/jdoe.qsf");
    EXPECT_EQ(std::string(expanded), env_.file("mail/jdoe.qsf"));
    EXPECT_EQ(EngDbGetPath(db, nullptr, nullptr), 0);

    // Open again through the absolute path: a second handle on the same database.
    DBHANDLE again = openDb(env_.file("mail/jdoe.qsf"));
    EXPECT_NE(again, db);
    NOTEID id = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "hello"}});
    EXPECT_EQ(text(open(again, id), "Subject"), "hello");

    TIMEDATE data{}, design{};
    DBHANDLE ex;
    ASSERT_EQ(EngDbOpenEx("mail/jdoe.qsf", 0x80, 0, nullptr, &ex, &data, &design), 0);
    dbs_.push_back(ex);
    EXPECT_EQ(data, engineTime(kClock, 1));  // saved in the same hundredth as the icon note: one later
    EXPECT_EQ(design, engineTime(kClock));   // the icon note made with the database

    // The folder itself opens as a directory, which a database handle's caller can tell.
    DBHANDLE dir = openDb("mail");
    EXPECT_EQ(EngDbGetPathKind(dir, &kind), 0);
    EXPECT_EQ(kind, DB_KIND_DIRECTORY);
    NOTEHANDLE n;
    EXPECT_EQ(EngNoteOpen(dir, NOTEID_ICON, 0, &n), ERR_DIRECTORY);

    EXPECT_EQ(EngDbClose(db), 0);
    dbs_.erase(dbs_.begin());
    EXPECT_EQ(EngDbClose(db), ERR_BAD_HANDLE);
    EXPECT_EQ(EngDbGetPathKind(db, &kind), ERR_BAD_HANDLE);
}

TEST_F(EngineDb, CreateRefusesAnExistingFileUnlessOverwriting) {
    DBHANDLE db = makeDb("a.qsf");
    saveNote(db, NOTE_CLASS_DOCUMENT);
    EXPECT_EQ(EngDbCreate("a.qsf", 0, FALSE, 0, 0, 0), ERR_DB_EXISTS);
    EXPECT_EQ(EngDbCreate("a.qsf", 0, TRUE, 0, 0, 0), ERR_DB_IN_USE);  // still open
    EngDbClose(db);
    dbs_.clear();
    ASSERT_EQ(EngDbCreate("a.qsf", 0, TRUE, DB_CREATE_SIZE_LIMIT, 0, 1 << 20), 0);
    db = openDb("a.qsf");
    DHANDLE table;
    TIMEDATE until;
    TIMEDATE min{{0, 0}};
    EXPECT_EQ(EngDbGetModifiedNoteIds(db, NOTE_CLASS_DOCUMENT, min, &until, &table), ERR_NO_MODIFIED_NOTES);

    // Overwriting never replaces a file that is not a database; a folder is no file.
    wytest::writeFile(env_.file("notes.txt"), "keep me");
    EXPECT_EQ(EngDbCreate("notes.txt", 0, TRUE, 0, 0, 0), ERR_NOT_A_DATABASE);
    EXPECT_EQ(wytest::readFile(env_.file("notes.txt")), "keep me");
    ASSERT_EQ(::mkdir(env_.file("folder").c_str(), 0755), 0);
    EXPECT_EQ(EngDbCreate("folder", 0, TRUE, 0, 0, 0), ERR_DIRECTORY);
    EXPECT_EQ(EngDbCreate("", 0, TRUE, 0, 0, 0), ERR_DIRECTORY);
}

TEST_F(EngineDb, MissingFilesAreErrNoexist) {
    DBHANDLE db = 123;
    EXPECT_EQ(EngDbOpen("none.qsf", &db) & ERR_MASK, ERR_NOEXIST);
    EXPECT_EQ(db, NULLHANDLE);
    EXPECT_EQ(EngDbOpenEx("sub/none.qsf", 4, 0, nullptr, &db, nullptr, nullptr) & ERR_MASK, ERR_NOEXIST);
    EXPECT_EQ(EngDbDelete("none.qsf") & ERR_MASK, ERR_NOEXIST);
}

TEST_F(EngineDb, DeleteRemovesOnlyClosedDatabases) {
    DBHANDLE db = makeDb("gone.qsf");
    EXPECT_EQ(EngDbDelete("gone.qsf"), ERR_DB_IN_USE);
    EngDbClose(db);
    dbs_.clear();
    EXPECT_EQ(EngDbDelete("gone.qsf"), 0);
    EXPECT_FALSE(exists(env_.file("gone.qsf")));
    EXPECT_FALSE(exists(env_.file("gone.qsf-wal")));
    EXPECT_EQ(EngDbOpen("gone.qsf", &db), ERR_NOEXIST);

    wytest::writeFile(env_.file("plain.txt"), "text");
    EXPECT_EQ(EngDbDelete("plain.txt"), ERR_NOT_A_DATABASE);
    EXPECT_TRUE(exists(env_.file("plain.txt")));
    EXPECT_EQ(EngDbDelete(""), ERR_DIRECTORY);
}

// Calls that look at a database file's header while this process has the file open leave the
// process's locks on it: another process that opens and closes the file does not take itself for
// its last user, and what this process commits after is in the log that others read.
TEST_F(EngineDb, LookingAtAnOpenFileLeavesItInUseForOtherProcesses) {
    const std::pair<const char*, std::function<void(DBHANDLE)>> looks[] = {
        {"deleting it (refused)", [](DBHANDLE) { EXPECT_EQ(EngDbDelete("open.qsf"), ERR_DB_IN_USE); }},
        {"finding a replica in its folder",
         [this](DBHANDLE) {
             char dataDir[NET_PATH_SIZE], found[NET_PATH_SIZE];
             EngFileGetDataDirectory(dataDir);
             DBHANDLE dir = openDb(dataDir);
             TIMEDATE none{{1, 2}};
             EXPECT_EQ(EngDbFindByReplicaId(dir, &none, found, sizeof found), ERR_NOEXIST);
         }},
    };
    for (const auto& [what, look] : looks) {
        SCOPED_TRACE(what);
        DBHANDLE db = makeDb("open.qsf");
        saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "first"}});
        const std::string file = env_.file("open.qsf");
        const int64_t before = notesSeenByAnotherProcess(file);
        ASSERT_GT(before, 0);
        look(db);
        EXPECT_EQ(notesSeenByAnotherProcess(file), before);
        EXPECT_TRUE(exists(file + "-wal")) << "another process took the file for unused and removed its log";
        saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "second"}});
        EXPECT_EQ(notesSeenByAnotherProcess(file), before + 1);
        for (DBHANDLE d : dbs_) EngDbClose(d);
        dbs_.clear();
        ASSERT_EQ(EngDbDelete("open.qsf"), 0);
    }
}

TEST_F(EngineDb, FindByReplicaIdSearchesTheDirectoryTree) {
    makeDb("one.qsf");
    makeDb("sub/deeper/two.qsf");
    wytest::writeFile(env_.file("sub/junk.qsf"), "not a database");
    int64_t replica = sqlInt(env_.file("sub/deeper/two.qsf"), "SELECT value FROM meta WHERE key = 'replica_id'");
    ASSERT_NE(replica, -1);
    EXPECT_NE(replica, sqlInt(env_.file("one.qsf"), "SELECT value FROM meta WHERE key = 'replica_id'"));
    TIMEDATE id{{static_cast<DWORD>(replica), static_cast<DWORD>(replica >> 32)}};

    char dataDir[NET_PATH_SIZE], found[NET_PATH_SIZE];
    EngFileGetDataDirectory(dataDir);
    DBHANDLE dir = openDb(dataDir);
    ASSERT_EQ(EngDbFindByReplicaId(dir, &id, found, sizeof found), 0);
    EXPECT_STREQ(found, "sub/deeper/two.qsf");
    // From a subfolder the path is still relative to the data directory.
    DBHANDLE sub = openDb("sub");
    ASSERT_EQ(EngDbFindByReplicaId(sub, &id, found, sizeof found), 0);
    EXPECT_STREQ(found, "sub/deeper/two.qsf");

    TIMEDATE none{{1, 2}};
    EXPECT_EQ(EngDbFindByReplicaId(dir, &none, found, sizeof found), ERR_NOEXIST);
    EXPECT_EQ(EngDbFindByReplicaId(dbs_.front(), &id, found, sizeof found), ERR_BAD_PARAM);  // not a directory
}

TEST_F(EngineDb, DamagedAndForeignFilesGiveAStatus) {
    // A database with enough notes to span many pages, to be damaged below.
    DBHANDLE db = makeDb("big.qsf");
    std::string filler(3000, 'x');
    for (int i = 0; i < 120; ++i) saveNote(db, NOTE_CLASS_DOCUMENT, {{"Body", filler + std::to_string(i)}});
    EngDbClose(db);
    dbs_.clear();
    std::string big = wytest::readFile(env_.file("big.qsf"));
    ASSERT_GT(big.size(), 100000u);

    wytest::writeFile(env_.file("empty.qsf"), "");
    wytest::writeFile(env_.file("text.qsf"), "This is a text file, not a database.\n");
    wytest::writeFile(env_.file("truncated.qsf"), big.substr(0, big.size() / 2));
    wytest::writeFile(env_.file("header.qsf"), big.substr(0, 60));
    sqlExec(env_.file("foreign.qsf"), "CREATE TABLE t(x)");
    wytest::writeFile(env_.file("newer.qsf"), big);
    sqlExec(env_.file("newer.qsf"), "UPDATE meta SET value = 99 WHERE key = 'schema_version'");
    // Missing parts of the schema: a table, a column, an index.
    const struct {
        const char* file;
        const char* damage;
    } missing[] = {
        {"nometa.qsf", "DROP TABLE meta"},
        {"norefs.qsf", "DROP TABLE refs"},
        {"noitems.qsf", "ALTER TABLE notes DROP COLUMN items"},
        {"noindex.qsf", "DROP INDEX notes_design"},
    };
    for (const auto& m : missing) {
        wytest::writeFile(env_.file(m.file), big);
        sqlExec(env_.file(m.file), m.damage);
    }

    struct Case {
        const char* file;
        STATUS status;
    };
    const Case cases[] = {
        {"empty.qsf", ERR_NOT_A_DATABASE}, {"text.qsf", ERR_NOT_A_DATABASE}, {"header.qsf", ERR_NOT_A_DATABASE},
        {"foreign.qsf", ERR_NOT_A_DATABASE}, {"truncated.qsf", ERR_CORRUPT}, {"newer.qsf", ERR_DB_NEWER},
        {"nometa.qsf", ERR_CORRUPT}, {"norefs.qsf", ERR_CORRUPT}, {"noitems.qsf", ERR_CORRUPT},
        {"noindex.qsf", ERR_CORRUPT},
    };
    for (const Case& c : cases) {
        DBHANDLE h = 1;
        EXPECT_EQ(EngDbOpen(c.file, &h), c.status) << c.file;
        EXPECT_EQ(h, NULLHANDLE) << c.file;
    }

    // Garbage over pages in the middle: the file opens, and the notes it damaged give
    // ERR_CORRUPT when they are read, never a crash.
    std::string garbled = big;
    for (size_t i = big.size() / 3; i < big.size() / 3 + 40000; ++i) garbled[i] = static_cast<char>(0xA5);
    wytest::writeFile(env_.file("garbled.qsf"), garbled);
    DBHANDLE g = NULLHANDLE;
    STATUS st = EngDbOpen("garbled.qsf", &g);
    ASSERT_TRUE(st == 0 || st == ERR_CORRUPT) << st;
    if (st == 0) {
        dbs_.push_back(g);
        int corrupt = 0;
        for (NOTEID id = 1; id <= 121; ++id) {
            NOTEHANDLE n;
            STATUS s = EngNoteOpen(g, id, 0, &n);
            EXPECT_TRUE(s == 0 || s == ERR_CORRUPT) << s;
            if (s == 0) EngNoteClose(n);
            corrupt += s == ERR_CORRUPT;
        }
        DHANDLE table = 0;
        TIMEDATE until, min{{0, 0}};
        STATUS q = EngDbGetModifiedNoteIds(g, NOTE_CLASS_ALL, min, &until, &table);
        EXPECT_TRUE(q == 0 || q == ERR_CORRUPT) << q;
        if (table) EngIdTableDestroy(table);
        EXPECT_TRUE(corrupt > 0 || q == ERR_CORRUPT);
    }
}

TEST_F(EngineDb, AStoredItemsBlobThatLiesIsRefused) {
    DBHANDLE db = makeDb("lies.qsf");
    NOTEID id = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "fine"}});
    NOTEID other = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "also fine"}});
    EngDbClose(db);
    dbs_.clear();
    // One item whose value length runs past the end of the blob.
    sqlExec(env_.file("lies.qsf"), "UPDATE notes SET items = x'01000000040007000000FF005375626A6563740005'"
                                   " WHERE id = " + std::to_string(id));
    db = openDb("lies.qsf");
    NOTEHANDLE n;
    EXPECT_EQ(EngNoteOpen(db, id, 0, &n), ERR_CORRUPT);
    EXPECT_EQ(text(open(db, other), "Subject"), "also fine");
}

// A database file deleted while its log stayed (a process killed before it folded the log back,
// then only the file removed by hand): a database made anew under that name, empty or from a
// template, holds its own notes only and takes nothing of the log left behind.
TEST_F(EngineDb, ADatabaseMadeAnewNeverTakesTheLogOfAFileThatIsGone) {
    makeDb("template.qsf");
    const NOTEID own = saveNote(dbs_.back(), NOTE_CLASS_DOCUMENT, {{"Subject", "from the template"}});
    const struct {
        const char* name;
        std::function<void()> make;
        bool fromTemplate;
    } ways[] = {
        {"created", [] { ASSERT_EQ(EngDbCreate("again.qsf", 0, FALSE, 0, 0, 0), 0); }, false},
        {"copied from a template",
         [] { ASSERT_EQ(EngDbCopyContents("template.qsf", "again.qsf", NOTE_CLASS_ALL, 0, 0, nullptr), 0); }, true},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        DBHANDLE old = makeDb("again.qsf");
        NOTEID gone = 0;
        for (int i = 0; i < 40; ++i) gone = saveNote(old, NOTE_CLASS_DOCUMENT, {{"Body", std::string(2000, 'o')}});
        // The log as a killed process leaves it: the open file's log, kept aside before the close
        // folds it back, and put beside the name once the file is deleted.
        const std::string wal = wytest::readFile(env_.file("again.qsf-wal"));
        const std::string shm = wytest::readFile(env_.file("again.qsf-shm"));
        ASSERT_GT(wal.size(), 32u);
        EngDbClose(old);
        dbs_.pop_back();
        ASSERT_EQ(std::remove(env_.file("again.qsf").c_str()), 0);
        wytest::writeFile(env_.file("again.qsf-wal"), wal);
        wytest::writeFile(env_.file("again.qsf-shm"), shm);

        way.make();
        DBHANDLE db = openDb("again.qsf");
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteOpen(db, gone, 0, &n) & ERR_MASK, ERR_NOTE_NOT_FOUND) << "a note of the deleted file";
        if (n) EngNoteClose(n);
        saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "new"}});
        if (way.fromTemplate) {
            EXPECT_EQ(text(open(db, own), "Subject"), "from the template");
        }
        for (DBHANDLE d : dbs_) EngDbClose(d);
        dbs_.erase(dbs_.begin() + 1, dbs_.end());
        ASSERT_EQ(EngDbDelete("again.qsf"), 0);
    }
}

// Databases hold mail and documents: every file of one the engine makes (the file, its log and
// shared index, the side file of object bytes; a copy and a replica too) is readable and
// writable by its owner alone, whatever the process's file creation mask.
TEST_F(EngineDb, TheFilesOfANewDatabaseAreTheOwnersAlone) {
    struct Mask {
        mode_t before = ::umask(022);
        ~Mask() { ::umask(before); }
    } mask;
    auto modeOf = [&](const std::string& file) {
        struct stat sb {};
        return ::stat(env_.file(file).c_str(), &sb) == 0 ? sb.st_mode & 0777 : 0;
    };
    DBHANDLE db = makeDb("private.qsf");
    NOTEHANDLE n = NULLHANDLE;
    ASSERT_EQ(EngNoteCreate(db, &n), 0);
    wytest::writeFile(env_.file("letter.txt"), "dear Ann");
    ASSERT_EQ(EngNoteAttachFile(n, "$FILE", 5, env_.file("letter.txt").c_str(), nullptr, 0), 0);
    EXPECT_EQ(EngNoteUpdate(n, 0), 0);
    EngNoteClose(n);
    for (const char* file : {"private.qsf", "private.qsf-wal", "private.qsf-shm", "private.qsf-objects"})
        EXPECT_EQ(modeOf(file), 0600u) << file;
    ASSERT_EQ(EngDbCopyContents("private.qsf", "copy.qsf", NOTE_CLASS_ALL, 0, 0, nullptr), 0);
    ASSERT_EQ(EngDbCopyContents("private.qsf", "replica.qsf", NOTE_CLASS_ALL, 0, DBCOPY_REPLICA, nullptr), 0);
    for (const char* file : {"copy.qsf", "copy.qsf-objects", "replica.qsf", "replica.qsf-objects"})
        EXPECT_EQ(modeOf(file), 0600u) << file;
    openDb("copy.qsf");
    EXPECT_EQ(modeOf("copy.qsf-wal"), 0600u);
}
