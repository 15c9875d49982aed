// Response information of notes: parents and direct responses from "$REF" items, as saves,
// deletions and changes of "$REF" leave them; databases made before the parent index.
#include "storage_fixture.h"

#include <sqlite3.h>

namespace {

// Puts the low byte first whatever the host's byte order: wordOf(1) is the bytes 01 00.
std::string wordOf(unsigned w) { return std::string{char(w & 0xFF), char((w >> 8) & 0xFF)}; }

// What one open of a note reports. The response IDs are copied out of the note's table, so they
// stay usable after the note is closed.
struct Info {
    NOTEID parent = 0;
    DWORD count = 0;
    std::vector<DWORD> responses;
};

}  // namespace

class EngineResponses : public EngineStorage {
protected:
    void SetUp() override {
        EngineStorage::SetUp();
        db_ = makeDb();
    }
    // Joins the File and Note halves of the originator ID, the form in which "$REF" names a
    // parent. The note must be stored in db_, since it is looked up by its ID.
    UNIVERSALNOTEID unidOf(NOTEID id) {
        ORIGINATORID oid{};
        EXPECT_EQ(EngNoteGetInfoById(db_, id, &oid, nullptr, nullptr), 0);
        return UNIVERSALNOTEID{oid.File, oid.Note};
    }
    // Saves a new document (a response of parent when parent is not 0).
    NOTEID saveDoc(NOTEID parent) {
        NOTEHANDLE n = 0;
        EXPECT_EQ(EngNoteCreate(db_, &n), 0);
        // Set before the first update, so a response is stored with its parent in a single save.
        if (parent) setRef(n, parent);
        EXPECT_EQ(EngNoteUpdate(n, 0), 0);
        NOTEID id = 0;
        EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
        EngNoteClose(n);
        return id;
    }
    // Changes only the open note; the caller must update it before the parent counts. Deleting
    // first leaves one "$REF" when a response is moved, and the delete's status is ignored because
    // a new note has none. The value is 18 bytes: the word 1, then one 16-byte universal ID.
    void setRef(NOTEHANDLE n, NOTEID parent) {
        UNIVERSALNOTEID unid = unidOf(parent);
        std::string value = wordOf(1) + std::string(reinterpret_cast<const char*>(&unid), sizeof unid);
        EngItemDeleteByName(n, "$REF", 4);
        EXPECT_EQ(EngItemAppend(n, ITEM_SUMMARY, "$REF", 4, TYPE_NOTE_REFS, value.data(), 18), 0);
    }
    Info info(NOTEID id, WORD flags = 0x1001) {
        NOTEHANDLE n = 0;
        Info out;
        EXPECT_EQ(EngNoteOpen(db_, id, flags, &n), 0);
        EXPECT_EQ(EngNoteReadHeader(n, NOTE_MEMBER_PARENT, &out.parent), 0);
        EXPECT_EQ(EngNoteReadHeader(n, NOTE_MEMBER_RESPONSE_COUNT, &out.count), 0);
        DHANDLE table = 0;
        EXPECT_EQ(EngNoteReadHeader(n, NOTE_MEMBER_RESPONSES, &table), 0);
        // Copied before the close, because the table belongs to the note. A zero handle means no
        // responses and leaves the list empty.
        if (table) out.responses = ids(table);
        EngNoteClose(n);
        return out;
    }
    DBHANDLE db_ = 0;
};

TEST_F(EngineResponses, ParentsAndResponsesFollowSavesAndDeletions) {
    NOTEID top = saveDoc(0);
    NOTEID first = saveDoc(top);
    NOTEID second = saveDoc(top);
    NOTEID deep = saveDoc(first);
    NOTEID other = saveDoc(0);
    struct Case {
        NOTEID id;
        NOTEID parent;
        std::vector<DWORD> responses;
    };
    // Only direct responses are listed: deep answers first, so it is missing from top's list. The
    // lists are compared in order, here the order of saving.
    const Case tree[] = {
        {top, 0, {first, second}}, {first, top, {deep}}, {second, top, {}}, {deep, first, {}}, {other, 0, {}},
    };
    for (const Case& c : tree) {
        Info i = info(c.id);
        EXPECT_EQ(i.parent, c.parent) << c.id;
        EXPECT_EQ(i.count, c.responses.size()) << c.id;
        EXPECT_EQ(i.responses, c.responses) << c.id;
    }

    // Moving a response, removing one's "$REF", deleting another: each save counts.
    NOTEHANDLE n = open(db_, deep);
    // Moves deep from first to other, so first's count must drop to 0 although first itself is not
    // saved again.
    setRef(n, other);
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    n = open(db_, second);
    ASSERT_EQ(EngItemDeleteByName(n, "$REF", 4), 0);
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    EXPECT_EQ(info(other).responses, std::vector<DWORD>{deep});
    EXPECT_EQ(info(first).count, 0u);
    EXPECT_EQ(info(second).parent, 0u);
    EXPECT_EQ(info(top).responses, std::vector<DWORD>{first});
    // By now first is top's only response, as second lost its "$REF" above, so this delete takes
    // the count from 1 to 0.
    ASSERT_EQ(EngNoteDelete(db_, first, 0), 0);
    EXPECT_EQ(info(top).count, 0u);
    ASSERT_EQ(EngNoteDelete(db_, other, 0), 0);
    EXPECT_EQ(info(deep).parent, 0u);  // its parent is gone

    // A "$REF" that names no stored note makes no response.
    n = open(db_, second);
    UNIVERSALNOTEID nobody{{{1, 2}}, {{3, 4}}};
    std::string ref = wordOf(1) + std::string(reinterpret_cast<const char*>(&nobody), sizeof nobody);
    ASSERT_EQ(EngItemAppend(n, 0, "$REF", 4, TYPE_NOTE_REFS, ref.data(), 18), 0);
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    EXPECT_EQ(info(second).parent, 0u);
}

TEST_F(EngineResponses, TheNoteOwnsItsResponseTable) {
    NOTEID top = saveDoc(0);
    NOTEID child = saveDoc(top);
    // Taken before the open, so the same count after the close shows that the note's table went
    // with it.
    uint32_t live = EngTestLiveMemHandles();
    NOTEHANDLE n = 0;
    ASSERT_EQ(EngNoteOpen(db_, top, 0x1001, &n), 0);
    DHANDLE table = 0;
    ASSERT_EQ(EngNoteReadHeader(n, NOTE_MEMBER_RESPONSES, &table), 0);
    ASSERT_NE(table, 0u);
    DHANDLE again = 0;
    EngNoteReadHeader(n, NOTE_MEMBER_RESPONSES, &again);
    EXPECT_EQ(again, table);  // read once per open
    EXPECT_EQ(EngMemFree(table), ERR_MEM_OWNED);
    EXPECT_EQ(EngIdTableDestroy(table), ERR_MEM_OWNED);
    EXPECT_EQ(EngIdTableInsert(table, 99, nullptr), ERR_MEM_OWNED);
    DHANDLE copy = 0;
    ASSERT_EQ(EngIdTableCopy(table, &copy), 0);  // what callers keep
    EXPECT_EQ(ids(copy), std::vector<DWORD>{child});
    // The copy is the caller's to destroy; left alive, it would upset the handle count compared
    // below.
    EngIdTableDestroy(copy);

    // What the open read stays until the note's own update; a note opened without the flag
    // reads it when first asked.
    saveDoc(top);
    DWORD count = 0;
    EngNoteReadHeader(n, NOTE_MEMBER_RESPONSE_COUNT, &count);
    EXPECT_EQ(count, 1u);
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    EngNoteReadHeader(n, NOTE_MEMBER_RESPONSE_COUNT, &count);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(info(top, 0).count, 2u);
    EXPECT_EQ(EngNoteClose(n), 0);
    EXPECT_EQ(EngTestLiveMemHandles(), live);

    // A new note in memory has none.
    ASSERT_EQ(EngNoteCreate(db_, &n), 0);
    notes_.push_back(n);
    // Starts nonzero so that the 0 expected below must have been written by the call. The table
    // variable likewise still holds the closed note's handle.
    NOTEID parent = 7;
    EXPECT_EQ(EngNoteReadHeader(n, NOTE_MEMBER_PARENT, &parent), 0);
    EXPECT_EQ(parent, 0u);
    EXPECT_EQ(EngNoteReadHeader(n, NOTE_MEMBER_RESPONSES, &table), 0);
    EXPECT_EQ(table, 0u);
}

TEST_F(EngineResponses, DatabasesWithoutTheParentIndexAreUpgraded) {
    NOTEID top = saveDoc(0);
    NOTEID child = saveDoc(top);
    EngDbClose(db_);
    // Forgets the handle just closed; the file is then changed through SQLite directly, with the
    // engine's handle gone.
    dbs_.clear();
    // The database as the first schema left it: no refs table, version 1.
    sqlite3* s = nullptr;
    ASSERT_EQ(sqlite3_open(env_.file("test.qsf").c_str(), &s), SQLITE_OK);
    // The notes and their "$REF" items stay, so the upgrade on the next open has to rebuild the
    // parent index from them.
    ASSERT_EQ(sqlite3_exec(s, "DROP TABLE refs; DROP TABLE unread; UPDATE meta SET value = 1 WHERE key = 'schema_version'", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(s);
    db_ = openDb("test.qsf");
    EXPECT_EQ(info(top).responses, std::vector<DWORD>{child});
    EXPECT_EQ(info(child).parent, top);
    EngDbClose(db_);
    dbs_.clear();
    ASSERT_EQ(sqlite3_open(env_.file("test.qsf").c_str(), &s), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(s, "SELECT value FROM meta WHERE key = 'schema_version'", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // One open takes the file from version 1 to the current schema. A new schema version needs
    // this number changed too.
    EXPECT_EQ(sqlite3_column_int(st, 0), 17);
    sqlite3_finalize(st);
    sqlite3_close(s);
}
