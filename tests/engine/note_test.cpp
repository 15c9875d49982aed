// Note records: identity and header, updates, deletion stubs, special notes, design lookups,
// modified-note queries, and what a crash leaves behind.
#include "storage_fixture.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TIMEDATE kMin{{0, 0}};

NOTEID readId(NOTEHANDLE n) {
    NOTEID id = 99;
    EXPECT_EQ(EngNoteReadHeader(n, NOTE_MEMBER_ID, &id), 0);
    return id;
}

ORIGINATORID readOid(NOTEHANDLE n) {
    ORIGINATORID oid{};
    EXPECT_EQ(EngNoteReadHeader(n, NOTE_MEMBER_OID, &oid), 0);
    return oid;
}

}  // namespace

using EngineNotes = EngineStorage;

TEST_F(EngineNotes, IdsOriginatorIdsAndTimesOfUpdates) {
    DBHANDLE db = makeDb();
    NOTEHANDLE n;
    ASSERT_EQ(EngNoteCreate(db, &n), 0);
    notes_.push_back(n);
    EXPECT_EQ(readId(n), 0u);
    WORD cls = 0;
    EXPECT_EQ(EngNoteReadHeader(n, NOTE_MEMBER_CLASS, &cls), 0);
    EXPECT_EQ(cls, NOTE_CLASS_DOCUMENT);
    ORIGINATORID oid = readOid(n);
    EXPECT_EQ(oid.Note, engineTime(kClock));  // bytes 8-15 of the universal ID: creation time

    EngTestAdvanceClock(100);
    ASSERT_EQ(EngNoteUpdate(n, UPDATE_OPTION), 0);
    NOTEID id = readId(n);
    EXPECT_NE(id, 0u);
    ORIGINATORID first = readOid(n);
    EXPECT_EQ(first.Sequence, 1u);
    EXPECT_EQ(first.SequenceTime, engineTime(kClock + 1));
    TIMEDATE modified, added;
    EngNoteReadHeader(n, NOTE_MEMBER_MODIFIED, &modified);
    EngNoteReadHeader(n, NOTE_MEMBER_ADDED, &added);
    EXPECT_EQ(modified, engineTime(kClock + 1));
    EXPECT_EQ(added, engineTime(kClock + 1));

    EngTestAdvanceClock(500);
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    ORIGINATORID second = readOid(n);
    EXPECT_EQ(readId(n), id);
    EXPECT_EQ(second.Sequence, 2u);
    EXPECT_EQ(second.SequenceTime, engineTime(kClock + 6));
    EXPECT_TRUE(second.File == oid.File && second.Note == oid.Note);  // same universal ID

    // What the database reports matches the open note.
    ORIGINATORID stored{};
    WORD storedClass = 0;
    ASSERT_EQ(EngNoteGetInfoById(db, id, &stored, &modified, &storedClass), 0);
    EXPECT_EQ(stored.Sequence, 2u);
    EXPECT_EQ(modified, engineTime(kClock + 6));
    EXPECT_EQ(storedClass, NOTE_CLASS_DOCUMENT);
    NOTEID byUnid = 0;
    UNIVERSALNOTEID unid{oid.File, oid.Note};
    ASSERT_EQ(EngNoteGetInfoByUnid(db, &unid, &byUnid, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(byUnid, id);
    EXPECT_EQ(EngNoteGetInfoById(db, id + 100, nullptr, nullptr, nullptr), ERR_NOTE_NOT_FOUND);

    // A second save in the same hundredth still moves the time on: changes stay ordered.
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    EXPECT_EQ(readOid(n).SequenceTime, engineTime(kClock + 6, 1));
}

TEST_F(EngineNotes, AnUpdateIsStampedAfterEveryChangeMadeSinceTheLastOne) {
    // A run of updates of one connection starts each stamp from the one before; whatever else
    // changed the database in between, the next update is still stamped after every stamp the
    // database holds. The clock stands still, so only the database's stamps move them on.
    DBHANDLE db = makeDb();
    const std::string path = env_.file("test.qsf");
    NOTEID other = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "other"}});
    NOTEID gone = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "gone"}});
    NOTEHANDLE n = open(db, saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "n"}}));
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"nothing", [] {}},
        {"another connection's commit",
         [&] { sqlExec(path, "UPDATE notes SET modified = modified + 100000 WHERE id = " + std::to_string(other)); }},
        {"a deletion by this connection", [&] { ASSERT_EQ(EngNoteDelete(db, gone, 0), 0); }},
        {"an update of another note", [&] {
             NOTEHANDLE o = open(db, other);
             ASSERT_EQ(EngNoteUpdate(o, 0), 0);
         }},
    };
    for (const auto& change : changes) {
        ASSERT_EQ(EngNoteUpdate(n, 0), 0) << change.first;
        change.second();
        ASSERT_EQ(EngNoteUpdate(n, 0), 0) << change.first;
        const std::string newest = "SELECT count(*) FROM notes WHERE modified >= "
                                   "(SELECT modified FROM notes WHERE id = " + std::to_string(readId(n)) + ")";
        EXPECT_EQ(sqlInt(path, newest), 1) << change.first;  // n holds the one latest stamp
    }
}

// The identity read in one call is the members read one at a time: for a note never stored,
// one stored and opened, one whose class and originator ID were written in memory, and after
// an update; outputs left null are passed over.
TEST_F(EngineNotes, IdentityInOneCallAgreesWithTheMembers) {
    DBHANDLE db = makeDb();
    NOTEHANDLE fresh;
    ASSERT_EQ(EngNoteCreate(db, &fresh), 0);
    notes_.push_back(fresh);
    NOTEHANDLE stored = open(db, saveNote(db, NOTE_CLASS_FORM, {{"$TITLE", "Memo"}}));
    NOTEHANDLE written = open(db, saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "x"}}));
    const WORD view = NOTE_CLASS_VIEW;
    ASSERT_EQ(EngNoteWriteHeader(written, NOTE_MEMBER_CLASS, &view), 0);
    ORIGINATORID other{};
    ASSERT_EQ(EngDbNewOriginatorId(db, &other), 0);
    ASSERT_EQ(EngNoteWriteHeader(written, NOTE_MEMBER_OID, &other), 0);
    const auto check = [](NOTEHANDLE n, const char* what) {
        SCOPED_TRACE(what);
        NOTEID id = 1;
        ORIGINATORID oid{};
        TIMEDATE modified{{1, 1}};
        WORD cls = 0;
        ASSERT_EQ(EngNoteReadIdentity(n, &id, &oid, &modified, &cls), 0);
        NOTEID memberId = 2;
        ORIGINATORID memberOid{};
        TIMEDATE memberModified{{2, 2}};
        WORD memberClass = 1;
        EngNoteReadHeader(n, NOTE_MEMBER_ID, &memberId);
        EngNoteReadHeader(n, NOTE_MEMBER_OID, &memberOid);
        EngNoteReadHeader(n, NOTE_MEMBER_MODIFIED, &memberModified);
        EngNoteReadHeader(n, NOTE_MEMBER_CLASS, &memberClass);
        EXPECT_EQ(id, memberId);
        EXPECT_EQ(std::memcmp(&oid, &memberOid, sizeof oid), 0);
        EXPECT_EQ(modified, memberModified);
        EXPECT_EQ(cls, memberClass);
        WORD alone = 0;
        EXPECT_EQ(EngNoteReadIdentity(n, nullptr, nullptr, nullptr, &alone), 0);
        EXPECT_EQ(alone, memberClass);
    };
    check(fresh, "never stored");
    check(stored, "stored and opened");
    check(written, "class and originator ID written");
    EngTestAdvanceClock(100);
    ASSERT_EQ(EngNoteWriteHeader(stored, NOTE_MEMBER_CLASS, &view), 0);
    ASSERT_EQ(EngNoteUpdate(stored, 0), 0);
    check(stored, "updated");
    NOTEID id = 0;
    EXPECT_EQ(EngNoteReadIdentity(0x7777, &id, nullptr, nullptr, nullptr), ERR_BAD_HANDLE);
    EXPECT_EQ(EngNoteReadIdentity(db, &id, nullptr, nullptr, nullptr), ERR_BAD_HANDLE);  // not a note
}

TEST_F(EngineNotes, HeaderMembersAndCopies) {
    DBHANDLE db = makeDb("a.qsf");
    DBHANDLE other = makeDb("b.qsf");
    NOTEID id = saveNote(db, NOTE_CLASS_FORM, {{"$TITLE", "Memo"}, {"Extra", "x"}});
    NOTEHANDLE n = open(db, id);
    WORD privileges = 0x0101, flags = 0x0002, value = 0;
    EXPECT_EQ(EngNoteWriteHeader(n, NOTE_MEMBER_PRIVILEGES, &privileges), 0);
    EXPECT_EQ(EngNoteWriteHeader(n, NOTE_MEMBER_FLAGS, &flags), 0);
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    NOTEHANDLE again = open(db, id);
    EXPECT_EQ(EngNoteReadHeader(again, NOTE_MEMBER_PRIVILEGES, &value), 0);
    EXPECT_EQ(value, privileges);
    EXPECT_EQ(EngNoteReadHeader(again, NOTE_MEMBER_FLAGS, &value), 0);
    EXPECT_EQ(value, flags);
    DBHANDLE owner = 0;
    EXPECT_EQ(EngNoteReadHeader(again, NOTE_MEMBER_DB, &owner), 0);
    EXPECT_EQ(owner, db);

    // A copy into another database: duplicate, fresh originator ID, no note ID, new database.
    NOTEHANDLE copy;
    ASSERT_EQ(EngNoteDuplicate(n, &copy), 0);
    notes_.push_back(copy);
    ORIGINATORID fresh;
    ASSERT_EQ(EngDbNewOriginatorId(other, &fresh), 0);
    EXPECT_EQ(EngNoteWriteHeader(copy, NOTE_MEMBER_OID, &fresh), 0);
    EXPECT_EQ(EngNoteWriteHeader(copy, NOTE_MEMBER_ID, nullptr), 0);
    EXPECT_EQ(EngNoteWriteHeader(copy, NOTE_MEMBER_DB, &other), 0);
    ASSERT_EQ(EngNoteUpdate(copy, 0), 0);
    NOTEID copyId = readId(copy);
    NOTEHANDLE stored = open(other, copyId);
    EXPECT_EQ(text(stored, "$TITLE"), "Memo");
    EXPECT_EQ(text(stored, "Extra"), "x");
    EXPECT_EQ(readOid(stored).File.Innards[0], fresh.File.Innards[0]);
    EXPECT_EQ(EngNoteReadHeader(stored, NOTE_MEMBER_CLASS, &value), 0);
    EXPECT_EQ(value, NOTE_CLASS_FORM);

    // Moved with its old ID, a note never overwrites the note of that ID there; without an
    // ID, a note that brings a stored universal ID replaces that note.
    NOTEHANDLE moved;
    ASSERT_EQ(EngNoteDuplicate(n, &moved), 0);
    notes_.push_back(moved);
    EXPECT_EQ(EngNoteWriteHeader(moved, NOTE_MEMBER_DB, &other), 0);
    ASSERT_EQ(readId(moved), copyId);  // the same ID is taken in the other database
    EXPECT_EQ(EngNoteUpdate(moved, 0), ERR_BAD_PARAM);
    EXPECT_EQ(text(open(other, copyId), "$TITLE"), "Memo");
    NOTEHANDLE replacement;
    ASSERT_EQ(EngNoteDuplicate(stored, &replacement), 0);
    notes_.push_back(replacement);
    EngItemSetText(replacement, "Extra", "replaced", TEXT_NUL_TERMINATED);
    EXPECT_EQ(EngNoteWriteHeader(replacement, NOTE_MEMBER_ID, nullptr), 0);
    ASSERT_EQ(EngNoteUpdate(replacement, 0), 0);
    EXPECT_EQ(readId(replacement), copyId);
    EXPECT_EQ(text(open(other, copyId), "Extra"), "replaced");

    // Refused members and values.
    WORD none = 0;
    EXPECT_EQ(EngNoteWriteHeader(n, NOTE_MEMBER_CLASS, &none), ERR_BAD_PARAM);
    EXPECT_EQ(EngNoteWriteHeader(n, NOTE_MEMBER_MODIFIED, &none), ERR_BAD_PARAM);
    EXPECT_EQ(EngNoteReadHeader(n, 42, &value), ERR_BAD_PARAM);
    DBHANDLE bogus = 0x12345;
    EXPECT_EQ(EngNoteWriteHeader(n, NOTE_MEMBER_DB, &bogus), ERR_BAD_HANDLE);
    EXPECT_EQ(EngNoteReadHeader(0, NOTE_MEMBER_ID, &value), ERR_BAD_HANDLE);
}

TEST_F(EngineNotes, DeletionLeavesAStubFoundByIdAndByUnid) {
    DBHANDLE db = makeDb();
    NOTEID id = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "bye"}});
    NOTEHANDLE held = open(db, id);
    ORIGINATORID before = readOid(held);
    EngTestAdvanceClock(200);
    ASSERT_EQ(EngNoteDelete(db, id, UPDATE_OPTION), 0);

    ORIGINATORID oid{};
    TIMEDATE modified{};
    WORD cls = 0;
    EXPECT_EQ(EngNoteGetInfoById(db, id, &oid, &modified, &cls), ERR_NOTE_DELETED);
    EXPECT_EQ(cls, NOTE_CLASS_DOCUMENT);
    EXPECT_EQ(oid.Sequence, before.Sequence + 1);
    EXPECT_EQ(modified, engineTime(kClock + 2));
    EXPECT_EQ(EngNoteGetInfoById(db, id | NOTEID_DELETED_MASK, nullptr, nullptr, &cls), ERR_NOTE_DELETED);
    UNIVERSALNOTEID unid{before.File, before.Note};
    NOTEID found = 0;
    EXPECT_EQ(EngNoteGetInfoByUnid(db, &unid, &found, nullptr, nullptr, nullptr), ERR_NOTE_DELETED);
    EXPECT_EQ(found, id);

    NOTEHANDLE n;
    EXPECT_EQ(EngNoteOpen(db, id, 0, &n), ERR_NOTE_NOT_OPENABLE);
    EXPECT_EQ(EngNoteOpen(db, id | NOTEID_DELETED_MASK, 0, &n), ERR_NOTE_NOT_OPENABLE);
    EXPECT_EQ(EngNoteDelete(db, id, 0), ERR_NOTE_DELETED);
    EXPECT_EQ(EngNoteUpdate(held, 0), ERR_NOTE_DELETED);  // a handle still open cannot bring it back
    EXPECT_EQ(EngNoteDelete(db, id + 50, 0), ERR_NOTE_NOT_FOUND);
    EXPECT_EQ(EngNoteOpen(db, id + 50, 0, &n), ERR_NOTE_NOT_FOUND);
}

TEST_F(EngineNotes, SpecialNotesCarryTheDefaultBit) {
    DBHANDLE db = makeDb();
    // Every database has its icon note.
    NOTEID icon = 0;
    ASSERT_EQ(EngDbGetSpecialNoteId(db, NOTE_CLASS_DEFAULT | NOTE_CLASS_ICON, &icon), 0);
    NOTEHANDLE n = open(db, NOTEID_ICON);
    EXPECT_EQ(readId(n), icon);
    WORD cls = 0;
    EngNoteReadHeader(n, NOTE_MEMBER_CLASS, &cls);
    EXPECT_EQ(cls, NOTE_CLASS_DEFAULT | NOTE_CLASS_ICON);
    ASSERT_EQ(EngItemSetText(n, "$TITLE", "My database", TEXT_NUL_TERMINATED), 0);
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    EXPECT_EQ(text(open(db, NOTEID_ICON), "$TITLE"), "My database");

    NOTEID id;
    EXPECT_EQ(EngDbGetSpecialNoteId(db, NOTE_CLASS_DEFAULT | NOTE_CLASS_FORM, &id), ERR_SPECIAL_ID);
    EXPECT_EQ(EngNoteOpen(db, NOTEID_SPECIAL | NOTE_CLASS_FORM, 0, &n), ERR_SPECIAL_ID);
    saveNote(db, NOTE_CLASS_FORM, {{"$TITLE", "Plain"}});
    NOTEID first = saveNote(db, NOTE_CLASS_DEFAULT | NOTE_CLASS_FORM, {{"$TITLE", "First"}});
    ASSERT_EQ(EngDbGetSpecialNoteId(db, NOTE_CLASS_DEFAULT | NOTE_CLASS_FORM, &id), 0);
    EXPECT_EQ(id, first);
    // When two notes carry the bit, the one saved last is the special one; without it, the other.
    EngTestAdvanceClock(1);
    NOTEID second = saveNote(db, NOTE_CLASS_DEFAULT | NOTE_CLASS_FORM, {{"$TITLE", "Second"}});
    ASSERT_EQ(EngDbGetSpecialNoteId(db, NOTE_CLASS_DEFAULT | NOTE_CLASS_FORM, &id), 0);
    EXPECT_EQ(id, second);
    EXPECT_EQ(text(open(db, NOTEID_SPECIAL | NOTE_CLASS_FORM), "$TITLE"), "Second");
    ASSERT_EQ(EngNoteDelete(db, second, 0), 0);
    ASSERT_EQ(EngDbGetSpecialNoteId(db, NOTE_CLASS_DEFAULT | NOTE_CLASS_FORM, &id), 0);
    EXPECT_EQ(id, first);
}

TEST_F(EngineNotes, AVersion3FileKeepsItsSpecialNotesAfterTheClassIndexNarrows) {
    DBHANDLE db = makeDb("old.qsf");
    const NOTEID form = saveNote(db, NOTE_CLASS_DEFAULT | NOTE_CLASS_FORM, {{"$TITLE", "Default"}});
    saveNote(db, NOTE_CLASS_DOCUMENT);
    EngDbClose(db);
    dbs_.clear();
    // The index as version 3 had it: every note by class.
    sqlExec(env_.file("old.qsf"),
            "DROP INDEX notes_special; CREATE INDEX notes_by_class ON notes(class, modified);"
            "UPDATE meta SET value = 3 WHERE key = 'schema_version'");
    db = openDb("old.qsf");
    NOTEID id = 0;
    ASSERT_EQ(EngDbGetSpecialNoteId(db, NOTE_CLASS_DEFAULT | NOTE_CLASS_FORM, &id), 0);
    EXPECT_EQ(id, form);
    EngDbClose(db);
    dbs_.clear();
    const std::string file = env_.file("old.qsf");
    EXPECT_EQ(sqlInt(file, "SELECT value FROM meta WHERE key = 'schema_version'"), 17);
    EXPECT_EQ(sqlInt(file, "SELECT count(*) FROM sqlite_master WHERE name = 'notes_by_class'"), 0);
    EXPECT_EQ(sqlInt(file, "SELECT count(*) FROM sqlite_master WHERE name = 'notes_special'"), 1);
}

TEST_F(EngineNotes, AVersion7FileGetsTheCoveringIndexOfModifiedTimes) {
    DBHANDLE db = makeDb("old7.qsf");
    const NOTEID a = saveNote(db, NOTE_CLASS_DOCUMENT);
    const NOTEID b = saveNote(db, NOTE_CLASS_DOCUMENT);
    ASSERT_EQ(EngNoteDelete(db, a, 0), 0);
    EngDbClose(db);
    dbs_.clear();
    // The index as version 7 had it: modified times alone.
    const std::string file = env_.file("old7.qsf");
    sqlExec(file, "DROP INDEX notes_by_change; CREATE INDEX notes_by_modified ON notes(modified);"
                  "UPDATE meta SET value = 7 WHERE key = 'schema_version'");
    db = openDb("old7.qsf");
    DHANDLE table = NULLHANDLE;
    // A start after 1970, before the changes: read through the index.
    ASSERT_EQ(EngDbGetModifiedNoteIds(db, NOTE_CLASS_WITH_STUBS | NOTE_CLASS_DOCUMENT, engineTime(kClock - 100),
                                      nullptr, &table), 0);
    EXPECT_EQ(ids(table), (std::vector<DWORD>{b, a | NOTEID_DELETED_MASK}));
    EngIdTableDestroy(table);
    EngDbClose(db);
    dbs_.clear();
    EXPECT_EQ(sqlInt(file, "SELECT value FROM meta WHERE key = 'schema_version'"), 17);
    EXPECT_EQ(sqlInt(file, "SELECT count(*) FROM sqlite_master WHERE name = 'notes_by_modified'"), 0);
    EXPECT_EQ(sqlInt(file, "SELECT count(*) FROM sqlite_master WHERE name = 'notes_by_change'"), 1);
}

TEST_F(EngineNotes, UniversalIdsOfNewNotesSortInTheOrderTheyWereMade) {
    // So that the index of universal IDs grows at its end.
    DBHANDLE db = makeDb();
    std::vector<UNIVERSALNOTEID> unids;
    for (int i = 0; i < 5; ++i) {
        NOTEHANDLE n = NULLHANDLE;
        ASSERT_EQ(EngNoteCreate(db, &n), 0);
        const ORIGINATORID oid = readOid(n);
        unids.push_back(UNIVERSALNOTEID{oid.File, oid.Note});
        EngNoteClose(n);
    }
    ORIGINATORID fresh{};
    ASSERT_EQ(EngDbNewOriginatorId(db, &fresh), 0);
    unids.push_back(UNIVERSALNOTEID{fresh.File, fresh.Note});
    for (size_t i = 1; i < unids.size(); ++i)
        EXPECT_LT(std::memcmp(&unids[i - 1], &unids[i], sizeof(UNIVERSALNOTEID)), 0) << i;
}


TEST_F(EngineNotes, AProcessMadeByForkDrawsUniversalIdsOfItsOwn) {
    // Both processes make a note at the same pinned time after the fork: the child must not
    // continue its parent's sequence.
    DBHANDLE db = makeDb();
    NOTEHANDLE before = NULLHANDLE;
    ASSERT_EQ(EngNoteCreate(db, &before), 0);
    EngNoteClose(before);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        NOTEHANDLE n = NULLHANDLE;
        if (EngNoteCreate(db, &n)) ::_exit(2);
        const ORIGINATORID oid = readOid(n);
        ::_exit(::write(fds[1], &oid.File, sizeof oid.File) == sizeof oid.File ? 0 : 3);
    }
    ::close(fds[1]);
    TIMEDATE childFile{};
    const bool got = ::read(fds[0], &childFile, sizeof childFile) == sizeof childFile;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(got) << "status " << status;
    NOTEHANDLE n = NULLHANDLE;
    ASSERT_EQ(EngNoteCreate(db, &n), 0);
    const ORIGINATORID mine = readOid(n);
    EngNoteClose(n);
    EXPECT_NE(std::memcmp(&mine.File, &childFile, sizeof childFile), 0);
}
TEST_F(EngineNotes, DesignLookupByNameAndAliases) {
    DBHANDLE db = makeDb();
    NOTEID memo = saveNote(db, NOTE_CLASS_FORM, {{"$TITLE", "Memo|M"}});
    NOTEID view = saveNote(db, NOTE_CLASS_VIEW);
    {
        // A "$TITLE" text list: the first entry holds name and alias, the others more aliases.
        // The list is written over a text value of the same length, in the value's memory.
        const unsigned char list[] = {0x01, 0x05, 2,   0,   14,  0,   5,   0,   'M', 'a', 'i', 'n', ' ', 'V',
                                      'i',  'e',  'w', ' ', '|', ' ', 'M', 'V', 'O', 't', 'h', 'e', 'r'};
        NOTEHANDLE n = open(db, view);
        ASSERT_EQ(EngItemSetText(n, "$TITLE", std::string(sizeof list - 2, '-').c_str(), TEXT_NUL_TERMINATED), 0);
        BLOCKID value;
        ASSERT_EQ(EngItemFind(n, "$TITLE", 6, nullptr, nullptr, &value, nullptr), 0);
        std::memcpy(static_cast<char*>(EngMemLock(value.pool)) + value.block, list, sizeof list);
        EngMemUnlock(value.pool);
        ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    }
    NOTEID mine = saveNote(db, NOTE_CLASS_PRIVATE | NOTE_CLASS_VIEW, {{"$TITLE", "Mine"}});
    NOTEID agent = saveNote(db, NOTE_CLASS_AGENT, {{"$TITLE", "(Hidden) | Tidy"}});
    NOTEID doc = saveNote(db, NOTE_CLASS_DOCUMENT, {{"$TITLE", "Memo"}});
    (void)doc;

    struct Case {
        const char* name;
        WORD cls;
        bool priv;
        NOTEID id;
    };
    const Case cases[] = {
        {"Memo", NOTE_CLASS_FORM, false, memo},   {"memo", NOTE_CLASS_FORM, false, memo},
        {" m ", NOTE_CLASS_FORM, false, memo},    {"Memo", NOTE_CLASS_VIEW, false, 0},
        {"Mine", NOTE_CLASS_VIEW, false, 0},      {"Mine", NOTE_CLASS_VIEW, true, mine},
        {"mine", NOTE_CLASS_PRIVATE | NOTE_CLASS_VIEW, true, mine},
        {"TIDY", NOTE_CLASS_AGENT, false, agent}, {"(hidden)", NOTE_CLASS_AGENT, false, agent},
        {"Hidden", NOTE_CLASS_AGENT, false, 0},   {"Memo|M", NOTE_CLASS_FORM, false, 0},
        {"main view", NOTE_CLASS_VIEW, false, view}, {"MV", NOTE_CLASS_VIEW, false, view},
        {"Other", NOTE_CLASS_VIEW, false, view},
    };
    for (const Case& c : cases) {
        NOTEID id = 77;
        STATUS st = c.priv ? EngDesignFindPrivate(db, c.name, c.cls, &id) : EngDesignFindShared(db, c.name, c.cls, &id);
        if (c.id) {
            EXPECT_EQ(st, 0) << c.name;
            EXPECT_EQ(id, c.id) << c.name;
        } else {
            EXPECT_EQ(st & ERR_MASK, ERR_NOT_FOUND) << c.name;
        }
    }
    // A deleted design note is found no more.
    ASSERT_EQ(EngNoteDelete(db, memo, 0), 0);
    NOTEID id;
    EXPECT_EQ(EngDesignFindShared(db, "Memo", NOTE_CLASS_FORM, &id), ERR_NOT_FOUND);
}

// Notes of different shapes saved one after another, a large one among them, each store
// their own items and title and nothing of the note saved before.
TEST_F(EngineNotes, NotesSavedOneAfterAnotherStoreOnlyTheirOwnItems) {
    DBHANDLE db = makeDb();
    const std::string big(40000, 'b');
    const NOTEID titled = saveNote(db, NOTE_CLASS_FORM, {{"$TITLE", "Alpha"}, {"One", big}, {"Two", big}, {"Three", "3"}});
    const NOTEID untitled = saveNote(db, NOTE_CLASS_FORM, {{"Solo", "s"}});
    const NOTEID doc = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "Hi"}, {"One", "small"}});
    const NOTEID empty = saveNote(db, NOTE_CLASS_DOCUMENT);

    struct Case {
        NOTEID id;
        std::vector<std::pair<std::string, std::string>> items;
    };
    const Case cases[] = {
        {titled, {{"$TITLE", "Alpha"}, {"One", big}, {"Two", big}, {"Three", "3"}}},
        {untitled, {{"Solo", "s"}}},
        {doc, {{"Subject", "Hi"}, {"One", "small"}}},
        {empty, {}},
    };
    for (const Case& c : cases) {
        NOTEHANDLE n = open(db, c.id);
        DWORD count = 0, total = 0;
        ITEM_HEADER headers[8];
        ASSERT_EQ(EngItemGetHeaders(n, 0, headers, 8, &count, &total), 0) << c.id;
        EXPECT_EQ(total, c.items.size()) << c.id;
        for (const auto& item : c.items) {
            BLOCKID value;
            DWORD length = 0;
            ASSERT_EQ(EngItemFind(n, item.first.c_str(), static_cast<WORD>(item.first.size()), nullptr, nullptr,
                                  &value, &length),
                      0)
                << c.id << " " << item.first;
            const char* bytes = static_cast<const char*>(EngMemLock(value.pool)) + value.block;
            EXPECT_EQ(std::string(bytes + 2, length - 2), item.second) << c.id << " " << item.first;
            EngMemUnlock(value.pool);
        }
    }
    // Only the first form has a title.
    NOTEID found = 0;
    EXPECT_EQ(EngDesignFindShared(db, "Alpha", NOTE_CLASS_FORM, &found), 0);
    EXPECT_EQ(found, titled);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(env_.file("test.qsf").c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT id FROM notes WHERE title IS NOT NULL", -1, &q, nullptr), SQLITE_OK);
    std::vector<NOTEID> withTitle;
    while (sqlite3_step(q) == SQLITE_ROW) withTitle.push_back(static_cast<NOTEID>(sqlite3_column_int64(q, 0)));
    sqlite3_finalize(q);
    sqlite3_close(raw);
    EXPECT_EQ(withTitle, std::vector<NOTEID>{titled});
}

TEST_F(EngineNotes, ModifiedNotesSinceATime) {
    DBHANDLE db = makeDb();
    NOTEID a = saveNote(db, NOTE_CLASS_DOCUMENT);
    NOTEID b = saveNote(db, NOTE_CLASS_DOCUMENT);
    NOTEID form = saveNote(db, NOTE_CLASS_FORM, {{"$TITLE", "F"}});
    DHANDLE table;
    TIMEDATE until{};
    ASSERT_EQ(EngDbGetModifiedNoteIds(db, NOTE_CLASS_DOCUMENT, kMin, &until, &table), 0);
    EXPECT_EQ(ids(table), (std::vector<DWORD>{a, b}));
    EngIdTableDestroy(table);
    ASSERT_EQ(EngDbGetModifiedNoteIds(db, NOTE_CLASS_ALL, kMin, nullptr, &table), 0);
    EXPECT_EQ(IDEntries(table), 4u);  // with the icon note
    EngIdTableDestroy(table);

    // Nothing since: 572, and the end time for next time.
    TIMEDATE next{};
    EXPECT_EQ(EngDbGetModifiedNoteIds(db, NOTE_CLASS_ALL, until, &next, &table), ERR_NO_MODIFIED_NOTES);
    EXPECT_EQ(table, NULLHANDLE);
    EXPECT_EQ(next, until);

    // A change in the same hundredth as the query is still found next time (the clock is pinned).
    NOTEHANDLE n = open(db, b);
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    ASSERT_EQ(EngNoteDelete(db, a, 0), 0);
    NOTEID c = saveNote(db, NOTE_CLASS_DOCUMENT);
    ASSERT_EQ(EngDbGetModifiedNoteIds(db, NOTE_CLASS_DOCUMENT, until, &next, &table), 0);
    EXPECT_EQ(ids(table), (std::vector<DWORD>{b, c}));  // the stub only when asked for
    EngIdTableDestroy(table);
    ASSERT_EQ(EngDbGetModifiedNoteIds(db, NOTE_CLASS_WITH_STUBS | NOTE_CLASS_DOCUMENT, until, nullptr, &table), 0);
    EXPECT_EQ(ids(table), (std::vector<DWORD>{b, c, a | NOTEID_DELETED_MASK}));
    EngIdTableDestroy(table);
    EXPECT_EQ(EngDbGetModifiedNoteIds(db, NOTE_CLASS_FORM, until, nullptr, &table), ERR_NO_MODIFIED_NOTES);
    EXPECT_EQ(EngDbGetModifiedNoteIds(db, NOTE_CLASS_FORM, next, nullptr, &table), ERR_NO_MODIFIED_NOTES);

    // The minimum time and starts just before, at and just after each note's last change list
    // exactly the notes changed since (a start before 1970 takes every note in one read).
    // Every note changed today (the clock is pinned), found through the index of modified times.
    const WORD everything = NOTE_CLASS_ALL | NOTE_CLASS_WITH_STUBS;
    const TIMEDATE today{{0, engineTime(kClock).Innards[1]}};
    ASSERT_EQ(EngDbGetModifiedNoteIds(db, everything, today, nullptr, &table), 0);
    const std::vector<DWORD> all = ids(table);
    EngIdTableDestroy(table);
    auto order = [](const TIMEDATE& t) { return (uint64_t{t.Innards[1] & 0xFFFFFFu} << 32) | t.Innards[0]; };
    std::vector<TIMEDATE> changed;
    for (DWORD id : all) {
        TIMEDATE m{};
        EngNoteGetInfoById(db, id, nullptr, &m, nullptr);
        changed.push_back(m);
    }
    std::vector<TIMEDATE> starts{kMin};
    for (const TIMEDATE& change : changed) {
        for (int offset : {-1, 0, 1}) {
            starts.push_back(change);
            starts.back().Innards[0] += static_cast<DWORD>(offset);
        }
    }
    for (const TIMEDATE& since : starts) {
        std::vector<DWORD> expected;
        for (size_t i = 0; i < all.size(); ++i)
            if (order(changed[i]) >= order(since)) expected.push_back(all[i]);
        std::sort(expected.begin(), expected.end());
        const STATUS st = EngDbGetModifiedNoteIds(db, everything, since, nullptr, &table);
        if (expected.empty()) {
            EXPECT_EQ(st, ERR_NO_MODIFIED_NOTES);
            continue;
        }
        ASSERT_EQ(st, 0);
        std::vector<DWORD> got = ids(table);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << since.Innards[0];
        EngIdTableDestroy(table);
    }

    // A date-only or wildcard start counts from that day's start or lists everything.
    TIMEDATE dateOnly{{0xFFFFFFFFu, engineTime(kClock).Innards[1]}}, wildcard{{0xFFFFFFFFu, 0xFFFFFFFFu}};
    for (TIMEDATE since : {dateOnly, wildcard}) {
        ASSERT_EQ(EngDbGetModifiedNoteIds(db, NOTE_CLASS_FORM, since, nullptr, &table), 0);
        EXPECT_EQ(ids(table), (std::vector<DWORD>{form}));
        EngIdTableDestroy(table);
    }
}

// Reads beside another process that holds the write lock, stopped in the middle of a save:
// listing the changed notes, searching and reading or bringing in step an unread table neither
// wait for it nor fail, and neither does opening the file afresh, which leaves an abandoned object
// it cannot free then to a later open. The end times the listing and the search give are exact for
// what they read: the writer's note, stamped before this process's clock when it commits, is
// found from them next time.
TEST_F(EngineNotes, ReadsGoOnBesideAWriterAndTheirEndTimesMissNothing) {
    // The writer is made before this process opens the database.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::close(go[1]);
        char c = 0;
        DBHANDLE db;
        NOTEHANDLE n;
        // Stopped first once its database is open.
        if (::read(go[0], &c, 1) != 1 || EngDbOpen("beside.qsf", &db) || ::raise(SIGSTOP) ||
            EngNoteCreate(db, &n) || EngItemSetText(n, "Subject", "by the writer", TEXT_NUL_TERMINATED))
            ::_exit(2);
        EngTestStopAtSql("COMMIT");  // stopped with the write lock held, before its commit
        ::_exit(EngNoteUpdate(n, 0) == NOERROR ? 0 : 3);
    }
    ::close(go[0]);
    // The writer goes whatever the test finds: continued to its end, or killed.
    struct Writer {
        pid_t pid;
        int finish(bool kill) {
            int status = 0;
            if (kill) ::kill(pid, SIGKILL);
            for (;;) {
                ::kill(pid, SIGCONT);
                if (::waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) return status;
            }
        }
        ~Writer() {
            if (pid) finish(true);
        }
    } w{writer};

    DBHANDLE db = makeDb("beside.qsf");
    const NOTEID first = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "first"}});
    DHANDLE unread = NULLHANDLE;
    ASSERT_EQ(EngDbGetUnreadTable(db, "Ann", 3, TRUE, &unread), 0);
    EngIdTableDestroy(unread);
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, WUNTRACED), writer);
    ASSERT_TRUE(WIFSTOPPED(status)) << status;
    // An object a process of an earlier boot of the machine made for a note it never stored.
    DWORD abandoned = 0;
    ASSERT_EQ(EngObjectAlloc(db, 16, 0, 0, &abandoned), 0);
    const std::string file = env_.file("beside.qsf");
    const std::string where = " WHERE id = " + std::to_string(abandoned);
    sqlExec(file, "UPDATE objects SET holder = 'an-earlier-boot 1 1'" + where);
    ::kill(writer, SIGCONT);
    ASSERT_EQ(::waitpid(writer, &status, WUNTRACED), writer);
    ASSERT_TRUE(WIFSTOPPED(status)) << status;  // at its commit
    EngTestAdvanceClock(100 * 60);  // this process's clock runs a minute ahead of the writer's stamp

    TIMEDATE listed{}, searched{};
    DHANDLE table = NULLHANDLE;
    ASSERT_EQ(EngDbGetModifiedNoteIds(db, NOTE_CLASS_DOCUMENT, kMin, &listed, &table), 0);
    EXPECT_EQ(ids(table), std::vector<DWORD>{first});
    EngIdTableDestroy(table);
    const DBSEARCHPROC collect = [](void* context, const SEARCH_MATCH* m, const void*) -> STATUS {
        static_cast<std::vector<DWORD>*>(context)->push_back(m->NoteID);
        return NOERROR;
    };
    std::vector<DWORD> found;
    ASSERT_EQ(EngDbSearch(db, NULLHANDLE, nullptr, 0, NOTE_CLASS_DOCUMENT, nullptr, collect, &found, &searched), 0);
    EXPECT_EQ(found, std::vector<DWORD>{first});
    ASSERT_EQ(EngDbGetUnreadTable(db, "Ann", 3, FALSE, &unread), 0);
    EXPECT_EQ(ids(unread), std::vector<DWORD>{first});
    EXPECT_EQ(EngDbUpdateUnreadTable(db, unread), 0);
    EXPECT_EQ(ids(unread), std::vector<DWORD>{first});

    // A fresh open; waiting for the writer's lock would take the 10 s busy timeout, and taking it
    // fails with ERR_DB_IN_USE.
    closeDb(db);
    const auto opening = std::chrono::steady_clock::now();
    db = openDb("beside.qsf");
    ASSERT_NE(db, NULLHANDLE);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - opening).count(),
              3000);
    ASSERT_EQ(EngDbGetModifiedNoteIds(db, NOTE_CLASS_DOCUMENT, kMin, nullptr, &table), 0);
    EXPECT_EQ(ids(table), std::vector<DWORD>{first});
    EngIdTableDestroy(table);
    NOTEHANDLE n = NULLHANDLE;
    ASSERT_EQ(EngNoteOpen(db, first, 0, &n), 0);
    EXPECT_EQ(text(n, "Subject"), "first");
    EngNoteClose(n);

    status = w.finish(false);
    w.pid = 0;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_EQ(EngDbGetModifiedNoteIds(db, NOTE_CLASS_DOCUMENT, listed, nullptr, &table), 0);
    const std::vector<DWORD> later = ids(table);
    EngIdTableDestroy(table);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_NE(later[0], first);
    found.clear();
    ASSERT_EQ(EngDbSearch(db, NULLHANDLE, nullptr, 0, NOTE_CLASS_DOCUMENT, &searched, collect, &found, nullptr), 0);
    EXPECT_EQ(found, later);
    ASSERT_EQ(EngDbUpdateUnreadTable(db, unread), 0);
    EXPECT_EQ(ids(unread), (std::vector<DWORD>{first, later[0]}));
    EngIdTableDestroy(unread);

    // The first open with no writer beside it frees the object.
    closeDb(db);
    EXPECT_EQ(sqlInt(file, "SELECT count(*) FROM objects" + where), 1);
    closeDb(openDb("beside.qsf"));
    EXPECT_EQ(sqlInt(file, "SELECT count(*) FROM objects" + where), 0);
}

TEST_F(EngineNotes, DeleteByIdTableIsAllOrNothing) {
    DBHANDLE db = makeDb();
    NOTEID a = saveNote(db, NOTE_CLASS_DOCUMENT), b = saveNote(db, NOTE_CLASS_DOCUMENT);
    NOTEID keep = saveNote(db, NOTE_CLASS_DOCUMENT);
    DHANDLE table;
    ASSERT_EQ(EngIdTableCreate(4, &table), 0);
    EngIdTableInsert(table, a, nullptr);
    EngIdTableInsert(table, b, nullptr);
    EngIdTableInsert(table, 999, nullptr);
    EXPECT_EQ(EngDbDeleteByIdTable(db, table, 0), ERR_NOTE_NOT_FOUND);
    EXPECT_EQ(EngNoteGetInfoById(db, a, nullptr, nullptr, nullptr), 0);  // nothing was deleted
    EngIdTableDelete(table, 999, nullptr);
    EngIdTableInsert(table, keep | NOTEID_DELETED_MASK, nullptr);  // stub marks are passed over
    EXPECT_EQ(EngDbDeleteByIdTable(db, table, 0), 0);
    EXPECT_EQ(EngNoteGetInfoById(db, a, nullptr, nullptr, nullptr), ERR_NOTE_DELETED);
    EXPECT_EQ(EngNoteGetInfoById(db, b, nullptr, nullptr, nullptr), ERR_NOTE_DELETED);
    EXPECT_EQ(EngNoteGetInfoById(db, keep, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(EngDbDeleteByIdTable(db, table, 0), 0);  // deleting stubs again changes nothing
    EngIdTableDestroy(table);
}

// A process killed while it saves notes leaves a database that opens, with every note whole:
// all its items from one save.
TEST(EngineCrash, KilledWhileSavingLeavesWholeNotes) {
    wytest::TestEnv env;
    ASSERT_EQ(EngInitStartFromConfig(env.iniPath().c_str()), 0);
    EngTestSetClock(EngineStorage::kClock, 0);  // the saving process inherits the pinned clock
    constexpr int kNotes = 6, kParts = 24;
    const std::string filler(1500, 'z');
    auto partText = [&](int gen, int part) { return std::to_string(gen) + "-" + std::to_string(part) + filler; };
    std::vector<NOTEID> ids;
    {
        ASSERT_EQ(EngDbCreate("crash.qsf", 0, FALSE, 0, 0, 0), 0);
        DBHANDLE db;
        ASSERT_EQ(EngDbOpen("crash.qsf", &db), 0);
        for (int k = 0; k < kNotes; ++k) {
            NOTEHANDLE n;
            ASSERT_EQ(EngNoteCreate(db, &n), 0);
            EngItemSetText(n, "Gen", "0", TEXT_NUL_TERMINATED);
            for (int p = 0; p < kParts; ++p)
                EngItemSetText(n, ("Part" + std::to_string(p)).c_str(), partText(0, p).c_str(), TEXT_NUL_TERMINATED);
            ASSERT_EQ(EngNoteUpdate(n, 0), 0);
            ids.push_back(readId(n));
            EngNoteClose(n);
        }
        EngDbClose(db);
    }
    for (int round = 0; round < 3; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            DBHANDLE db;
            if (EngDbOpen("crash.qsf", &db)) ::_exit(2);
            for (int gen = 1;; ++gen) {
                NOTEHANDLE n;
                if (EngNoteOpen(db, ids[static_cast<size_t>(gen % kNotes)], 0, &n)) ::_exit(3);
                EngItemSetText(n, "Gen", std::to_string(gen).c_str(), TEXT_NUL_TERMINATED);
                for (int p = 0; p < kParts; ++p)
                    EngItemSetText(n, ("Part" + std::to_string(p)).c_str(), partText(gen, p).c_str(),
                                   TEXT_NUL_TERMINATED);
                if (EngNoteUpdate(n, 0)) ::_exit(4);
                EngNoteClose(n);
                if (::write(fds[1], "s", 1) != 1) ::_exit(5);
            }
        }
        ::close(fds[1]);
        char buf[40];
        size_t got = 0;
        while (got < sizeof buf) {
            ssize_t r = ::read(fds[0], buf, sizeof buf - got);
            if (r <= 0) break;
            got += static_cast<size_t>(r);
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(fds[0]);
        ASSERT_EQ(got, sizeof buf) << "the saving process stopped early, status " << status;
        ASSERT_TRUE(WIFSIGNALED(status));

        DBHANDLE db;
        ASSERT_EQ(EngDbOpen("crash.qsf", &db), 0);
        for (NOTEID id : ids) {
            NOTEHANDLE n;
            ASSERT_EQ(EngNoteOpen(db, id, 0, &n), 0);
            char gen[32];
            WORD len = EngItemGetText(n, "Gen", gen, sizeof gen);
            int g = std::stoi(std::string(gen, len));
            for (int p = 0; p < kParts; ++p) {
                char value[2048];
                WORD vlen = EngItemGetText(n, ("Part" + std::to_string(p)).c_str(), value, sizeof value);
                ASSERT_EQ(std::string(value, vlen), partText(g, p)) << "note " << id << " part " << p;
            }
            EngNoteClose(n);
        }
        EngDbClose(db);
    }
    EngInitStop();
}

// An open right after the note's information is read takes the row already read, unless a
// commit came in between: from this engine, from another connection or from another process.
TEST_F(EngineNotes, AnOpenAfterTheInformationSeesEveryCommitInBetween) {
    // The other process is made before this one opens the database.
    int go[2], done[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(done), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(go[1]);
        ::close(done[0]);
        NOTEID id = 0;
        if (::read(go[0], &id, sizeof id) != sizeof id) ::_exit(2);
        DBHANDLE db;
        NOTEHANDLE n;
        if (EngDbOpen("cache.qsf", &db) || EngNoteOpen(db, id, 0, &n)) ::_exit(3);
        if (EngItemSetText(n, "Subject", "by another process", TEXT_NUL_TERMINATED) || EngNoteUpdate(n, 0)) ::_exit(4);
        ::_exit(::write(done[1], "d", 1) == 1 ? 0 : 5);
    }
    ::close(go[0]);
    ::close(done[1]);
    DBHANDLE db = makeDb("cache.qsf");
    NOTEID id = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "first"}});
    // The subject and privileges an open finds after the information was read and the
    // change made.
    auto infoThenOpen = [&](const std::function<void()>& change) {
        WORD cls = 0;
        EXPECT_EQ(EngNoteGetInfoById(db, id, nullptr, nullptr, &cls), 0);
        change();
        NOTEHANDLE n = open(db, id);
        WORD privileges = 0;
        EngNoteReadHeader(n, NOTE_MEMBER_PRIVILEGES, &privileges);
        return text(n, "Subject") + "/" + std::to_string(privileges);
    };
    auto byThisEngine = [&] {
        NOTEHANDLE other = open(db, id);
        EXPECT_EQ(EngItemSetText(other, "Subject", "by this engine", TEXT_NUL_TERMINATED), 0);
        EXPECT_EQ(EngNoteUpdate(other, 0), 0);
    };
    auto byAnotherConnection = [&] {
        sqlite3* s = nullptr;
        EXPECT_EQ(sqlite3_open(env_.file("cache.qsf").c_str(), &s), SQLITE_OK);
        const std::string sql = "UPDATE notes SET privileges = 7 WHERE id = " + std::to_string(id);
        EXPECT_EQ(sqlite3_exec(s, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(s);
    };
    auto byAnotherProcess = [&] {
        EXPECT_EQ(::write(go[1], &id, sizeof id), static_cast<ssize_t>(sizeof id));
        char d = 0;
        EXPECT_EQ(::read(done[0], &d, 1), 1);
    };

    EXPECT_EQ(infoThenOpen([] {}), "first/0");
    EXPECT_EQ(infoThenOpen(byThisEngine), "by this engine/0");
    EXPECT_EQ(infoThenOpen(byAnotherConnection), "by this engine/7");
    EXPECT_EQ(infoThenOpen(byAnotherProcess), "by another process/7");

    // The information read inside a search, whose read began before another connection's
    // commit and so does not see it: the open after the search does.
    struct InSearch {
        DBHANDLE db;
        NOTEID id;
        std::function<void()> change;
        bool done;
    } inSearch{db, id, [&] {
                   sqlite3* s = nullptr;
                   EXPECT_EQ(sqlite3_open(env_.file("cache.qsf").c_str(), &s), SQLITE_OK);
                   const std::string sql = "UPDATE notes SET privileges = 9 WHERE id = " + std::to_string(id);
                   EXPECT_EQ(sqlite3_exec(s, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
                   sqlite3_close(s);
               },
               false};
    const DBSEARCHPROC changeThenInfo = [](void* context, const SEARCH_MATCH*, const void*) -> STATUS {
        auto* search = static_cast<InSearch*>(context);
        if (search->done) return NOERROR;
        search->done = true;
        search->change();
        WORD cls = 0;
        return EngNoteGetInfoById(search->db, search->id, nullptr, nullptr, &cls);
    };
    ASSERT_EQ(EngDbSearch(db, NULLHANDLE, nullptr, 0, NOTE_CLASS_ALL, nullptr, changeThenInfo, &inSearch, nullptr), 0);
    ASSERT_TRUE(inSearch.done);
    {
        NOTEHANDLE n = open(db, id);
        WORD privileges = 0;
        EngNoteReadHeader(n, NOTE_MEMBER_PRIVILEGES, &privileges);
        EXPECT_EQ(privileges, 9);
    }
    ::close(go[1]);
    ::close(done[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The information of a note reads its items along only when they are small enough to keep for
// an open; larger ones stay on disk. Either way the information is right, and the open that
// follows gives every item whole.
TEST_F(EngineNotes, TheInformationLeavesLargeItemsOnDisk) {
    DBHANDLE db = makeDb("large.qsf");
    struct Case {
        const char* what;
        int items;
        size_t length;
    };
    const Case cases[] = {
        {"small", 1, 100},
        {"just under the kept size", 1, 15000},
        {"just over the kept size", 2, 9000},
        {"four megabytes", 64, 64000},
    };
    std::vector<char> buffer(0x10000);
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::string>> texts;
        for (int i = 0; i < c.items; ++i)
            texts.emplace_back("Part" + std::to_string(i), std::string(c.length, static_cast<char>('a' + i % 26)));
        const NOTEID id = saveNote(db, NOTE_CLASS_FORM, texts);

        const sqlite3_int64 before = sqlite3_memory_used();
        sqlite3_memory_highwater(1);
        WORD cls = 0;
        TIMEDATE modified{};
        EXPECT_EQ(EngNoteGetInfoById(db, id, nullptr, &modified, &cls), 0) << c.what;
        EXPECT_EQ(cls, NOTE_CLASS_FORM) << c.what;
        EXPECT_NE(modified.Innards[0] | modified.Innards[1], 0u) << c.what;
        if (c.items * c.length > (1u << 20)) {
            EXPECT_LT(sqlite3_memory_highwater(0) - before, 1 << 20) << c.what << ": the items were read";
        }

        NOTEHANDLE n = open(db, id);
        for (int i = 0; i < c.items; ++i) {
            const std::string name = "Part" + std::to_string(i);
            const WORD length = EngItemGetText(n, name.c_str(), buffer.data(), static_cast<WORD>(buffer.size() - 1));
            EXPECT_EQ(std::string(buffer.data(), length), texts[static_cast<size_t>(i)].second) << c.what << " " << name;
        }
    }
}

// An open after the information takes over the row that read: a second open reads it again,
// and a note closed while another note's row is kept leaves that row alone. Notes read one
// after the other, their items' room handed on from note to note, each give their own items.
TEST_F(EngineNotes, NotesOpenedAfterTheirInformationEachGiveTheirOwnItems) {
    DBHANDLE db = makeDb("sequence.qsf");
    const NOTEID a = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "note a"}, {"Body", std::string(300, 'a')}});
    const NOTEID b = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "note b"}});
    const auto info = [&](NOTEID id) { EXPECT_EQ(EngNoteGetInfoById(db, id, nullptr, nullptr, nullptr), 0) << id; };
    const auto subject = [&](NOTEID id) {
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteOpen(db, id, 0, &n), 0) << id;
        const std::string s = text(n, "Subject");
        EXPECT_EQ(EngNoteClose(n), 0);
        return s;
    };

    info(a);
    NOTEHANDLE first = NULLHANDLE;
    ASSERT_EQ(EngNoteOpen(db, a, 0, &first), 0);
    EXPECT_EQ(subject(a), "note a");  // read again
    info(b);
    ASSERT_EQ(EngNoteClose(first), 0);  // while the row of b is kept
    EXPECT_EQ(subject(b), "note b");
    for (const NOTEID id : {a, b, a, b, b}) {
        info(id);
        EXPECT_EQ(subject(id), id == a ? "note a" : "note b");
    }
}

// Notes read one after the other by their IDs share one read of the file while nothing is
// committed: it is still held after a note's information, open, items and close, and the next
// call of any other kind, or the database's close, lets it go. Held or not, every read sees
// each commit made before it, by another connection or by this engine.
TEST_F(EngineNotes, NotesReadOneAfterAnotherShareAReadThatNeverHidesACommit) {
    DBHANDLE db = makeDb("held.qsf");
    const NOTEID a = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "note a"}});
    const NOTEID b = saveNote(db, NOTE_CLASS_DOCUMENT, {{"Subject", "note b"}});
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(env_.file("held.qsf").c_str(), &other), SQLITE_OK);
    const auto sqlOfOther = [&](const std::string& sql) {
        EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    };
    // A fold of the whole log that starts it over must wait for every reader of the log's
    // frames (a commit leaves frames in it first): busy while this engine holds a read. A fold
    // that is not busy starts the log over.
    const auto heldRead = [&] {
        return sqlite3_wal_checkpoint_v2(other, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_BUSY;
    };
    const auto readNote = [&](NOTEID id) {
        WORD cls = 0;
        EXPECT_EQ(EngNoteGetInfoById(db, id, nullptr, nullptr, &cls), 0) << id;
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteOpen(db, id, 0, &n), 0) << id;
        WORD privileges = 0;
        EngNoteReadHeader(n, NOTE_MEMBER_PRIVILEGES, &privileges);
        const std::string read = text(n, "Subject") + "/" + std::to_string(cls) + "/" + std::to_string(privileges);
        EXPECT_EQ(EngNoteClose(n), 0);
        return read;
    };

    sqlOfOther("UPDATE notes SET privileges = 0");
    EXPECT_EQ(readNote(a), "note a/1/0");
    EXPECT_TRUE(heldRead()) << "the read ended with the note";
    EXPECT_EQ(readNote(b), "note b/1/0");
    EXPECT_TRUE(heldRead());
    TIMEDATE until{};
    DHANDLE table = NULLHANDLE;
    EXPECT_EQ(EngDbGetModifiedNoteIds(db, NOTE_CLASS_DOCUMENT, TIMEDATE{}, &until, &table), 0);
    EngIdTableDestroy(table);
    EXPECT_FALSE(heldRead()) << "another call kept the read";

    // Commits by another connection while the read is held: the next information, or an open
    // without it, reads the state after each.
    sqlOfOther("UPDATE notes SET privileges = 0");
    EXPECT_EQ(readNote(a), "note a/1/0");
    sqlOfOther("UPDATE notes SET privileges = 7 WHERE id = " + std::to_string(b));
    EXPECT_EQ(readNote(b), "note b/1/7");
    sqlOfOther("UPDATE notes SET class = 4 WHERE id = " + std::to_string(a));
    WORD cls = 0;
    EXPECT_EQ(EngNoteGetInfoById(db, a, nullptr, nullptr, &cls), 0);
    EXPECT_EQ(cls, 4);
    sqlOfOther("UPDATE notes SET privileges = 5 WHERE id = " + std::to_string(b));
    NOTEHANDLE n = NULLHANDLE;
    ASSERT_EQ(EngNoteOpen(db, b, 0, &n), 0);
    WORD privileges = 0;
    EngNoteReadHeader(n, NOTE_MEMBER_PRIVILEGES, &privileges);
    EXPECT_EQ(privileges, 5);
    EXPECT_EQ(EngNoteClose(n), 0);

    // This engine's own save while the read is held is stored and read back.
    NOTEHANDLE changed = NULLHANDLE;
    ASSERT_EQ(EngNoteOpen(db, b, 0, &changed), 0);
    EXPECT_EQ(readNote(a), "note a/4/0");
    EXPECT_EQ(EngItemSetText(changed, "Subject", "note b again", TEXT_NUL_TERMINATED), 0);
    EXPECT_EQ(EngNoteUpdate(changed, 0), 0);
    EXPECT_EQ(EngNoteClose(changed), 0);
    EXPECT_EQ(readNote(b), "note b again/1/5");

    EXPECT_TRUE(heldRead());
    EXPECT_EQ(EngDbClose(db), 0);
    EXPECT_FALSE(heldRead()) << "the close kept the read";
    sqlite3_close(other);
}
