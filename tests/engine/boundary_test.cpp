// The engine's C boundary: an allocation that fails anywhere inside a call gives ERR_MEMORY,
// leaves everything as it was (handles, memory, notes, stored data, tables, the configuration)
// and the next call works; no exception leaves an exported function.
#include "formula_support.h"
#include "storage_fixture.h"

#include <functional>

namespace {

// Makes each allocation of the call fail in turn (the first, the second, ...) until the call
// runs through. Every call that met a failure must give ERR_MEMORY and leave `state` as it was;
// the call that runs through (the next call after the failures) must succeed. Gives the number
// of failures made.
int failEachAllocation(const char* function, const std::function<STATUS()>& call,
                       const std::function<std::string()>& state) {
    // The state is taken once, before the first failure, and compared again after each failed
    // call. That works only if `state` gives the same text whenever nothing changed and itself
    // leaves nothing behind.
    const std::string before = state();
    for (uint32_t n = 1; n < 100000; ++n) {
        // The counter is read rather than reset: a change across the call shows that the armed
        // allocation was really reached.
        const uint32_t fired = EngTestFailedAllocations();
        EngTestFailAllocation(function, n);
        const STATUS st = call();
        // An unchanged counter means the call made fewer than n allocations. The failure is then
        // still armed and must be cleared, or it would hit a later call. A call with three
        // allocations fails for n = 1, 2 and 3, runs through at n = 4 and gives 3. As it ran
        // through once, callers can go on with the handles and data it made.
        if (EngTestFailedAllocations() == fired) {
            EngTestClearFailures();
            EXPECT_EQ(st, NOERROR) << function << ": the call after " << n - 1 << " failures";
            return static_cast<int>(n - 1);
        }
        EXPECT_EQ(ERR(st), ERR_MEMORY) << function << ", allocation " << n;
        EXPECT_EQ(state(), before) << function << ", allocation " << n;
        // HasFailure looks at the whole test, so an expectation that failed earlier also ends the
        // loop. Going on would repeat the same complaint for later allocations. The -1 also fails
        // a caller that expects more than 0.
        if (::testing::Test::HasFailure()) return -1;
    }
    ADD_FAILURE() << function << " never ran through";
    return -1;
}

// The length is given explicitly, so zero bytes inside a value are kept and take part in the
// comparison.
std::string bytesOf(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

// Counts of both kinds of handle that are still live. A failed call that forgets to release what
// it had already made changes one of the numbers and so the state text.
std::string handles() {
    return "handles " + std::to_string(EngTestLiveHandles()) + "/" + std::to_string(EngTestLiveMemHandles());
}

// The bytes of a memory block.
std::string blockBytes(MEMHANDLE h) {
    DWORD size = 0;
    // A handle that has no size gives a fixed text instead of a lock on nothing, so a block lost
    // by a failed call shows up as a difference.
    if (EngMemGetSize(h, &size) != NOERROR) return "(no block)";
    const void* p = EngMemLock(h);
    // The bytes are copied into the string before the unlock; the pointer is not used after it.
    std::string s = bytesOf(p, size);
    EngMemUnlock(h);
    return s;
}

// A note as callers see it: header members and every item with its flags and value.
std::string note(NOTEHANDLE n) {
    std::string s;
    NOTEID id = 0;
    ORIGINATORID oid{};
    WORD cls = 0, flags = 0;
    EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
    EngNoteReadHeader(n, NOTE_MEMBER_OID, &oid);
    EngNoteReadHeader(n, NOTE_MEMBER_CLASS, &cls);
    EngNoteReadHeader(n, NOTE_MEMBER_FLAGS, &flags);
    // The ID and the originator ID are part of the text, so an update that fails after numbering
    // the note is noticed even when its items are unchanged.
    s += std::to_string(id) + " " + std::to_string(cls) + " " + std::to_string(flags) + " " + bytesOf(&oid, sizeof oid);
    BLOCKID item{0, 0}, value{0, 0};
    DWORD length = 0;
    // A null name with length 0 walks through the items whatever they are called. `item` is both
    // the place to continue from and the place for the next one, and the loop ends at the first
    // status other than NOERROR.
    for (STATUS st = EngItemFind(n, nullptr, 0, &item, nullptr, &value, &length); st == NOERROR;
         st = EngItemFindNext(n, item, nullptr, 0, &item, nullptr, &value, &length)) {
        char name[ITEM_NAME_SIZE];
        WORD nameLength = 0, itemFlags = 0;
        EngItemQuery(n, item, name, sizeof name, &nameLength, &itemFlags, nullptr, nullptr, nullptr);
        const auto* p = static_cast<const uint8_t*>(EngMemLock(value.pool));
        // The value lies at an offset, value.block, inside a locked pool, and `length` covers its
        // leading type bytes as well. The name is taken by nameLength and not by a terminating
        // zero.
        s += "|" + std::string(name, nameLength) + ":" + std::to_string(itemFlags) + "=" + bytesOf(p + value.block, length);
        EngMemUnlock(value.pool);
    }
    return s;
}

// Every row of every table of a database file, read past the engine.
std::string stored(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite can hand out a connection even when opening fails, so it is closed here too. The
        // text for a missing file is a valid state: EngDbCreate starts from it and must come back
        // to it after a failure.
        sqlite3_close(db);
        return "(no file)";
    }
    std::string s;
    for (const char* table : {"meta", "notes", "objects", "refs", "unread"}) {
        sqlite3_stmt* st = nullptr;
        // Sorting by the first column keeps the text from depending on the order in which SQLite
        // happens to visit the rows.
        std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY 1";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            s += "(no table)";
            continue;
        }
        s += table;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // SQLite gives a null pointer for NULL and for an empty blob, and std::string must
                // not be built from null. The blob is fetched before its size, because the fetch
                // may convert the column and change its byte count.
                const void* p = sqlite3_column_blob(st, c);
                s += "," + bytesOf(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, c)));
            }
            s += ";";
        }
        // Statements have to be finalized before the connection is closed, or sqlite3_close
        // refuses and the file stays open.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return s;
}

// A text value as note() shows it: the type word, low byte first, followed by the characters.
std::string textItemValue(const std::string& text) {
    return std::string{static_cast<char>(TYPE_TEXT & 0xFF), static_cast<char>(TYPE_TEXT >> 8)} + text;
}

// `context` points to the caller's int. Neither the match nor its summary is looked at, only the
// number of calls counts.
STATUS countVisits(void* context, const SEARCH_MATCH*, const void*) {
    ++*static_cast<int*>(context);
    return NOERROR;
}

}  // namespace

// Starts each test with two documents in one database, the first of them kept by its ID, and a
// user with an ID file, as whom the security test signs, seals and decrypts. Tests pick the state
// to compare by what a call may touch: handles(), note() for a note in memory, everything() when
// the database is written.
class Boundary : public EngineStorage {
protected:
    Boundary() : EngineStorage({{"UserName", "Ann Lee/Sales/Acme"}, {"KeyFileName", "user.id"}, {"CreateKeyFile", "1"}}) {}

    void SetUp() override {
        EngineStorage::SetUp();
        db_ = makeDb();
        path_ = env_.file("test.qsf");
        first_ = saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Form", "Memo"}, {"Subject", "Lunch"}, {"Body", "at noon"}});
        saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Form", "Memo"}, {"Subject", "Budget"}});
    }
    void TearDown() override {
        // A failure that is still armed when a test ends early must not hit the shutdown, so it
        // goes first.
        EngTestClearFailures();
        EngineStorage::TearDown();
    }

    // Handles, memory and the stored data together.
    std::string everything() { return handles() + stored(path_); }

    DBHANDLE db_ = NULLHANDLE;
    std::string path_;
    NOTEID first_ = 0;
};

TEST_F(Boundary, MemoryAndDatabaseCalls) {
    MEMHANDLE h = NULLHANDLE;
    // `h` is filled by the run that succeeds, which leaves one block for the test to free.
    // EXPECT_GT makes sure that at least one allocation was really failed; without it a call that
    // the failure never reaches would pass unnoticed.
    EXPECT_GT(failEachAllocation("EngMemAlloc", [&] { return EngMemAlloc(0, 100, &h); }, handles), 0);
    EXPECT_EQ(EngMemFree(h), 0);

    ASSERT_EQ(EngMemAlloc(0, 16, &h), 0);
    void* p = EngMemLock(h);
    ASSERT_EQ(EngMemUnlock(h), 0);
    // No minimum number of failures is asked here. The block's size and contents form the state,
    // so a failed growth from 16 to 100000 bytes must leave the old 16 bytes readable under the
    // same handle.
    failEachAllocation("EngMemRealloc", [&] { return EngMemRealloc(h, 100000); }, [&] { return blockBytes(h); });
    EXPECT_EQ(blockBytes(h).size(), 100000u);
    (void)p;
    EXPECT_EQ(EngMemFree(h), 0);

    // The state before is the text for a missing file, so a failed creation must also remove a
    // half-made file. The finished database is then used by the open below.
    EXPECT_GT(failEachAllocation("EngDbCreate", [] { return EngDbCreate("made.qsf", 0, FALSE, 0, 0, 0); },
                                 [&] { return handles() + stored(env_.file("made.qsf")); }),
              0);
    DBHANDLE db = NULLHANDLE;
    EXPECT_GT(failEachAllocation("EngDbOpen", [&] { return EngDbOpen("made.qsf", &db); }, handles), 0);
    EXPECT_EQ(EngDbClose(db), 0);
}

TEST_F(Boundary, NoteCalls) {
    NOTEHANDLE n = NULLHANDLE;
    EXPECT_GT(failEachAllocation("EngNoteOpen", [&] { return EngNoteOpen(db_, first_, OPEN_RESPONSE_INFO, &n); },
                                 handles),
              0);
    notes_.push_back(n);

    // An update that writes a changed note: neither the stored note nor the one in memory changes.
    ASSERT_EQ(EngItemSetText(n, "Subject", "Dinner", TEXT_NUL_TERMINATED), 0);
    // One item is changed and one added before the update, so the note in memory differs from the
    // stored one. A failed update must neither write these changes nor lose them.
    ASSERT_EQ(EngItemAppend(n, ITEM_SUMMARY, "Count", 5, TYPE_TEXT, "five", 4), 0);
    EXPECT_GT(failEachAllocation("EngNoteUpdate", [&] { return EngNoteUpdate(n, 0); },
                                 [&] { return everything() + note(n); }),
              0);
    EXPECT_EQ(text(open(db_, first_), "Subject"), "Dinner");

    // A note that was never stored: the failed first update must leave its header as EngNoteCreate
    // made it and add no row to the database.
    NOTEHANDLE fresh = NULLHANDLE;
    ASSERT_EQ(EngNoteCreate(db_, &fresh), 0);
    notes_.push_back(fresh);
    ASSERT_EQ(EngItemSetText(fresh, "Subject", "New", TEXT_NUL_TERMINATED), 0);
    failEachAllocation("EngNoteUpdate", [&] { return EngNoteUpdate(fresh, 0); },
                       [&] { return everything() + note(fresh); });

    NOTEHANDLE copy = NULLHANDLE;
    EXPECT_GT(failEachAllocation("EngNoteDuplicate", [&] { return EngNoteDuplicate(n, &copy); }, handles), 0);
    notes_.push_back(copy);
    // The comparison includes the header, so the duplicate has the same ID and originator ID as
    // its source as well as the same items.
    EXPECT_EQ(note(copy), note(n));

    failEachAllocation("EngNoteDelete", [&] { return EngNoteDelete(db_, first_, 0); }, [&] { return everything(); });
    DHANDLE table = NULLHANDLE;
    ASSERT_EQ(EngIdTableCreate(sizeof(NOTEID), &table), 0);
    ASSERT_EQ(EngIdTableInsert(table, first_ + 1, nullptr), 0);
    failEachAllocation("EngDbDeleteByIdTable", [&] { return EngDbDeleteByIdTable(db_, table, 0); },
                       [&] { return everything(); });
    EXPECT_EQ(EngIdTableDestroy(table), 0);
}

TEST_F(Boundary, ItemListAndIdTableCalls) {
    NOTEHANDLE n = open(db_, first_);
    // Two items now share the name Subject, so the calls below that go by name meet a duplicate.
    ASSERT_EQ(EngItemAppend(n, ITEM_SUMMARY, "Subject", 7, TYPE_TEXT, "again", 5), 0);
    const auto inNote = [&] { return handles() + note(n); };
    EXPECT_GT(failEachAllocation("EngItemSetText", [&] { return EngItemSetText(n, "Subject", "One", 3); }, inNote), 0);
    failEachAllocation("EngItemAppend", [&] { return EngItemAppend(n, 0, "More", 4, TYPE_TEXT, "text", 4); }, inNote);
    BLOCKID item{0, 0}, value{0, 0};
    failEachAllocation("EngItemAppendEx",
                       [&] { return EngItemAppendEx(n, 0, "More", 4, TYPE_TEXT, "text", 4, &item, &value); }, inNote);
    // By now the note has at least five items (Form, Subject, Body and two named More), so four
    // headers cannot hold them all.
    ITEM_HEADER headers[4];
    DWORD count = 0;
    failEachAllocation("EngItemGetHeaders", [&] { return EngItemGetHeaders(n, 0, headers, 4, &count, nullptr); },
                       inNote);
    BLOCKID body{0, 0};
    // EngItemReallocValue takes the item's block and not the note, so the item is looked up first.
    // note() then shows whether the short text survives each failed growth to 30000 bytes.
    ASSERT_EQ(EngItemFind(n, "Body", 4, &body, nullptr, nullptr, nullptr), 0);
    failEachAllocation("EngItemReallocValue", [&] { return EngItemReallocValue(body, nullptr, 30000); }, inNote);
    failEachAllocation("EngItemDeleteByName", [&] { return EngItemDeleteByName(n, "Subject", 7); }, inNote);

    // A copied attachment brings its own copy of the object, written at once.
    DWORD object = 0;
    ASSERT_EQ(EngObjectAlloc(db_, 10, 0, 0, &object), 0);
    // Eight bytes: the type word, two more zero bytes, and the object's ID from offset 4.
    // EngItemAppend gets the type as its own argument, hence the start at offset 2 and the length
    // 6.
    std::string descriptor = {static_cast<char>(TYPE_OBJECT), 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(&descriptor[4], &object, 4);
    ASSERT_EQ(EngItemAppend(n, 0, "$FILE", 5, TYPE_OBJECT, descriptor.data() + 2, 6), 0);
    BLOCKID file{0, 0};
    ASSERT_EQ(EngItemFind(n, "$FILE", 5, &file, nullptr, nullptr, nullptr), 0);
    NOTEHANDLE other = NULLHANDLE;
    ASSERT_EQ(EngNoteCreate(db_, &other), 0);
    notes_.push_back(other);
    EXPECT_GT(failEachAllocation("EngItemCopy", [&] { return EngItemCopy(other, file); },
                                 [&] { return everything() + note(other); }),
              0);

    MEMHANDLE list = NULLHANDLE;
    WORD size = 0;
    ASSERT_EQ(EngListCreate(0, 0, TRUE, &list, nullptr, &size), 0);
    // `size` goes in and comes out, so it belongs to the state next to the list's bytes: a failed
    // insert must not leave it counting an entry that is not there.
    EXPECT_GT(failEachAllocation("EngListInsertEntry", [&] { return EngListInsertEntry(list, TRUE, &size, 1, "a", 1); },
                                 [&] { return blockBytes(list) + std::to_string(size); }),
              0);
    EXPECT_EQ(EngMemFree(list), 0);

    DHANDLE a = NULLHANDLE, b = NULLHANDLE;
    ASSERT_EQ(EngIdTableCreate(sizeof(NOTEID), &a), 0);
    ASSERT_EQ(EngIdTableCreate(sizeof(NOTEID), &b), 0);
    for (DWORD id : {4u, 8u, 12u, 100u}) ASSERT_EQ(EngIdTableInsert(a, id, nullptr), 0);
    for (DWORD id : {5u, 9u, 13u}) ASSERT_EQ(EngIdTableInsert(b, id, nullptr), 0);
    // Both tables are compared, as the source must stay unchanged too. They share no ID, so 4 and
    // 3 entries make 7.
    EXPECT_GT(failEachAllocation("EngIdTableInsertTable", [&] { return EngIdTableInsertTable(a, b); },
                                 [&] { return blockBytes(a) + blockBytes(b); }),
              0);
    EXPECT_EQ(IDEntries(a), 7u);
    EngIdTableDestroy(a);
    EngIdTableDestroy(b);
}

TEST_F(Boundary, SearchFormulaAndUnreadCalls) {
    // One formula serves two calls: SELECT picks the two memos for the search, and the FIELD
    // assignment gives the evaluation further down something to write into the note.
    ftest::Compiled code("FIELD Seen := 1; SELECT Form = \"Memo\"");
    ASSERT_EQ(code.status, 0);
    ASSERT_EQ(EngFormulaAddSummaryName(code.code, "Subject", 7), 0);
    int visits = 0;
    TIMEDATE until{{0xFFFFFFFFu, 0xFFFFFFFFu}};
    EXPECT_GT(failEachAllocation("EngDbSearch",
                                 [&] {
                                     // A search that fails late may already have called back for
                                     // some notes. Without the reset those calls would be added to
                                     // the two of the successful run.
                                     visits = 0;
                                     return EngDbSearch(db_, code.code, nullptr, SEARCH_SUMMARY, NOTE_CLASS_DOCUMENT,
                                                        nullptr, countVisits, &visits, &until);
                                 },
                                 [&] {
                                     // Until the search ran through, the time to search from is the start.
                                     return everything() + bytesOf(&until, sizeof until);
                                 }),
              0);
    EXPECT_EQ(visits, 2);

    MEMHANDLE compiled = NULLHANDLE;
    DWORD length = 0;
    EXPECT_GT(failEachAllocation("EngFormulaCompile",
                                 [&] {
                                     return EngFormulaCompile(nullptr, 0, "@Uppercase(Subject)", 19, &compiled, &length,
                                                              nullptr, nullptr, nullptr, nullptr, nullptr);
                                 },
                                 handles),
              0);
    EngMemFree(compiled);

    // An evaluation whose field assignments are written into the note only when it succeeds.
    NOTEHANDLE n = open(db_, first_);
    DHANDLE context = NULLHANDLE;
    // The compiled code is locked only while the context is made; the evaluations run after the
    // unlock.
    const void* bytes = EngMemLock(code.code);
    ASSERT_EQ(EngFormulaStartCompute(0, bytes, &context), 0);
    EngMemUnlock(code.code);
    MEMHANDLE result = NULLHANDLE;
    DWORD resultLength = 0;
    EXPECT_GT(failEachAllocation("EngFormulaEvaluate",
                                 [&] {
                                     return EngFormulaEvaluate(context, n, &result, &resultLength, nullptr, nullptr,
                                                               nullptr);
                                 },
                                 [&] { return handles() + note(n); }),
              0);
    EXPECT_EQ(text(n, "Seen"), "");  // a number
    EXPECT_EQ(EngFormulaStopCompute(context), 0);
    if (result) EngMemFree(result);

    DHANDLE unread = NULLHANDLE;
    EXPECT_GT(failEachAllocation("EngDbGetUnreadTable",
                                 [&] { return EngDbGetUnreadTable(db_, "Ann Lee/Acme", 12, TRUE, &unread); },
                                 [&] { return everything(); }),
              0);
    // Two documents were unread. Taking out the first leaves one, and the note saved below brings
    // the table back to the two entries expected at the end.
    ASSERT_EQ(EngIdTableDelete(unread, first_, nullptr), 0);
    // The caller's own table is compared along with the database: a failed call must not have
    // changed the list it was given.
    EXPECT_GT(failEachAllocation("EngDbSetUnreadTable",
                                 [&] { return EngDbSetUnreadTable(db_, "Ann Lee/Acme", 12, FALSE, NULLHANDLE, unread); },
                                 [&] { return everything() + blockBytes(unread); }),
              0);
    saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Subject", "Later"}});
    failEachAllocation("EngDbUpdateUnreadTable", [&] { return EngDbUpdateUnreadTable(db_, unread); },
                       [&] { return everything() + blockBytes(unread); });
    EXPECT_EQ(IDEntries(unread), 2u);
    EngIdTableDestroy(unread);
}

TEST_F(Boundary, SecurityObjectAndConfigurationCalls) {
    NOTEHANDLE n = open(db_, first_);
    ASSERT_EQ(EngItemAppend(n, ITEM_SIGN | ITEM_SEAL, "Secret", 6, TYPE_TEXT, "hush", 4), 0);
    EXPECT_GT(failEachAllocation("EngNoteAddSignature", [&] { return EngNoteAddSignature(n); },
                                 [&] { return handles() + note(n); }),
              0);
    NOTEHANDLE sealed = NULLHANDLE;
    EXPECT_GT(failEachAllocation("EngNoteCopyEncrypted",
                                 [&] { return EngNoteCopyEncrypted(n, ENCRYPT_WITH_USER_PUBLIC_KEY, &sealed); },
                                 [&] { return handles() + note(n); }),
              0);
    notes_.push_back(sealed);
    // Decryption works on the note in place, so its state guards against an item that was opened
    // before the failure and left in clear.
    EXPECT_GT(failEachAllocation("EngNoteDecrypt", [&] { return EngNoteDecrypt(sealed, 0, nullptr); },
                                 [&] { return handles() + note(sealed); }),
              0);
    EXPECT_EQ(note(sealed).find(textItemValue("hush")) != std::string::npos, true);

    DWORD object = 0;
    EXPECT_GT(failEachAllocation("EngObjectAlloc", [&] { return EngObjectAlloc(db_, 64, 1, 0, &object); },
                                 [&] { return everything(); }),
              0);
    MEMHANDLE data = NULLHANDLE;
    EXPECT_GT(failEachAllocation("EngObjectRead", [&] { return EngObjectRead(db_, object, 0, 64, &data); }, handles), 0);
    EngMemFree(data);

    const std::string ini = env_.iniPath();
    // The configuration file's text is the state, so a failed call may not leave it cut short or
    // half rewritten. The value is then read back through the engine.
    EXPECT_GT(failEachAllocation("EngEnvSetString", [] { return EngEnvSetString("Colour", "blue"); },
                                 [&] { return wytest::readFile(ini); }),
              0);
    char value[16];
    EXPECT_TRUE(EngEnvGetString("Colour", value, sizeof value));
    EXPECT_STREQ(value, "blue");
}

TEST_F(Boundary, CallsThatOnlyReadGiveTheStatusOrTheirNeutralAnswer) {
    NOTEHANDLE n = open(db_, first_);
    // The form that EngDesignFindShared looks up by its title; without it the last run could not
    // succeed.
    saveNote(db_, NOTE_CLASS_FORM, {{"$TITLE", "Memo"}});
    DHANDLE table = NULLHANDLE;
    char buffer[MAXUSERNAME + 1];
    WORD length = 0;
    NOTEID id = 0;
    // With both words all ones, `since` asks for changes from the start, so the documents of the
    // fixture are found.
    TIMEDATE since{{0xFFFFFFFFu, 0xFFFFFFFFu}}, until{};
    const struct {
        const char* function;
        std::function<STATUS()> call;
    } calls[] = {
        {"EngNameCanonicalize",
         [&] { return EngNameCanonicalize(0, nullptr, "Ann Lee/Sales/Acme", buffer, sizeof buffer, &length); }},
        {"EngDesignFindShared", [&] { return EngDesignFindShared(db_, "Memo", NOTE_CLASS_FORM, &id); }},
        {"EngDbGetModifiedNoteIds",
         [&] {
             STATUS st = EngDbGetModifiedNoteIds(db_, NOTE_CLASS_DOCUMENT, since, &until, &table);
             // The table of the successful run belongs to nobody else and is freed here. A failed
             // run must leave `table` null, as it would otherwise be taken for a table to destroy.
             if (table) EngIdTableDestroy(table);
             return st;
         }},
        {"EngNoteGetInfoById", [&] { return EngNoteGetInfoById(db_, first_, nullptr, nullptr, nullptr); }},
    };
    for (const auto& c : calls) failEachAllocation(c.function, c.call, handles);

    // Functions without a status give their neutral answer.
    EngTestFailAllocation("EngItemGetText", 1);
    EXPECT_EQ(EngItemGetText(n, "Subject", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EngTestFailAllocation("EngItemGetTextListCount", 1);
    EXPECT_EQ(EngItemGetTextListCount(n, "Subject"), 0);
    EXPECT_EQ(text(n, "Subject"), "Lunch");
}

// Runs without the storage fixture, so these messages have to load with no database open.
TEST(BoundaryText, EveryStatusAnExceptionGivesHasAMessage) {
    char text[256];
    for (STATUS st : {ERR_MEMORY, ERR_INTERNAL})
        EXPECT_GT(EngMiscLoadString(NULLHANDLE, st, text, sizeof text), 0) << st;
}
