// Items of a note: lookup, block IDs and value memory, text and text lists, stored layouts
// that lie.
#include "storage_fixture.h"
#include "stored_items.h"

#include <sqlite3.h>

namespace {

std::string valueBytes(BLOCKID value, DWORD length) {
    auto* p = static_cast<const char*>(EngMemLock(value.pool));
    std::string bytes = p ? std::string(p + value.block, length) : std::string();
    EngMemUnlock(value.pool);
    return bytes;
}

}  // namespace

class EngineItems : public EngineStorage {
protected:
    // Writes the items of a stored note directly (layouts the engine's calls never write).
    void storeItems(NOTEID id, const std::string& blob) {
        EngDbClose(db_);
        dbs_.clear();
        sqlite3* s = nullptr;
        ASSERT_EQ(sqlite3_open(env_.file("test.qsf").c_str(), &s), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(s, "UPDATE notes SET items = ?1 WHERE id = ?2", -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_blob(st, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, id);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        sqlite3_close(s);
        db_ = openDb("test.qsf");
    }
    void SetUp() override {
        EngineStorage::SetUp();
        db_ = makeDb();
    }
    DBHANDLE db_ = 0;
};

TEST_F(EngineItems, FindGivesBlocksAndValuesInEngineMemory) {
    NOTEID id = saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Subject", "Hello"}, {"Body", "text"}, {"Extra", "e"}});
    NOTEHANDLE n = open(db_, id);
    BLOCKID item{}, value{};
    WORD type = 0;
    DWORD length = 0;
    ASSERT_EQ(EngItemFind(n, "subject", 7, &item, &type, &value, &length), 0);  // any case
    EXPECT_EQ(type, TYPE_TEXT);
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(valueBytes(value, length), textValue("Hello"));
    EXPECT_NE(item.pool, 0u);
    EXPECT_NE(item.block, 0);

    BLOCKID first{};
    ASSERT_EQ(EngItemFind(n, nullptr, 0, &first, nullptr, nullptr, nullptr), 0);  // the first item
    EXPECT_EQ(first.block, item.block);
    EXPECT_EQ(EngItemFind(n, "Subject", 7, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(EngItemFind(n, "Missing", 7, &item, &type, &value, &length), ERR_ITEM_NOT_FOUND);
    EXPECT_EQ(EngItemFind(n, "Subjectx", 7, nullptr, nullptr, nullptr, nullptr), 0);  // the length counts

    // Adding and deleting other items, and saving, leave the block and the value in place.
    BLOCKID body{}, bodyValue{};
    ASSERT_EQ(EngItemFind(n, "Body", 4, &body, nullptr, &bodyValue, &length), 0);
    void* held = EngMemLock(bodyValue.pool);  // a caller may keep a value locked meanwhile
    ASSERT_EQ(EngItemSetText(n, "New", "n", TEXT_NUL_TERMINATED), 0);
    ASSERT_EQ(EngItemDeleteByName(n, "Subject", 7), 0);
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    BLOCKID again{}, againValue{};
    ASSERT_EQ(EngItemFind(n, "Body", 4, &again, nullptr, &againValue, &length), 0);
    EXPECT_EQ(again.pool, body.pool);
    EXPECT_EQ(again.block, body.block);
    EXPECT_EQ(againValue.pool, bodyValue.pool);
    EXPECT_EQ(EngMemLock(againValue.pool), held);
    EngMemUnlock(againValue.pool);
    EngMemUnlock(bodyValue.pool);
    EXPECT_EQ(valueBytes(againValue, length), textValue("text"));

    // Stored order: after the first item goes, the next one is first, also when read back.
    ASSERT_EQ(EngItemFind(n, nullptr, 0, &first, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(first.block, body.block);
    NOTEHANDLE reread = open(db_, id);
    ASSERT_EQ(EngItemFind(reread, nullptr, 0, nullptr, nullptr, &value, &length), 0);
    EXPECT_EQ(valueBytes(value, length), textValue("text"));
    EXPECT_EQ(text(reread, "New"), "n");
    EXPECT_EQ(EngItemFind(reread, "Subject", 7, nullptr, nullptr, nullptr, nullptr), ERR_ITEM_NOT_FOUND);
}

TEST_F(EngineItems, ItemsOfOneNameAndTheirReplacement) {
    NOTEID id = saveNote(db_, NOTE_CLASS_DOCUMENT);
    storeItems(id, storedItems({{"A", textValue("one")}, {"B", textValue("b")}, {"a", textValue("two")}}));
    NOTEHANDLE n = open(db_, id);
    EXPECT_EQ(text(n, "A"), "one");  // the first of the name
    ASSERT_EQ(EngItemSetText(n, "A", "three", 3), 0);  // explicit length: "thr"
    EXPECT_EQ(text(n, "a"), "thr");
    ASSERT_EQ(EngItemDeleteByName(n, "A", 1), 0);  // the first and only one now
    EXPECT_EQ(EngItemFind(n, "A", 1, nullptr, nullptr, nullptr, nullptr), ERR_ITEM_NOT_FOUND);
    EXPECT_EQ(EngItemDeleteByName(n, "A", 1), ERR_ITEM_NOT_FOUND);

    NOTEHANDLE fresh = open(db_, id);
    ASSERT_EQ(EngItemDeleteByName(fresh, "a", 1), 0);  // every item of the name
    EXPECT_EQ(EngItemFind(fresh, "A", 1, nullptr, nullptr, nullptr, nullptr), ERR_ITEM_NOT_FOUND);
    EXPECT_EQ(text(fresh, "B"), "b");

    EXPECT_EQ(EngItemSetText(fresh, nullptr, "x", TEXT_NUL_TERMINATED), ERR_BAD_PARAM);
    EXPECT_EQ(EngItemSetText(fresh, std::string(256, 'n').c_str(), "x", TEXT_NUL_TERMINATED), ERR_TOO_BIG);
    EXPECT_EQ(EngItemSetText(fresh, "T", std::string(70000, 't').c_str(), TEXT_NUL_TERMINATED), ERR_TOO_BIG);
    EXPECT_EQ(EngItemSetText(0, "T", "x", TEXT_NUL_TERMINATED), ERR_BAD_HANDLE);
}

TEST_F(EngineItems, ValuesReadShareAPoolAndAValueThatGrowsMovesOut) {
    NOTEID id = saveNote(db_, NOTE_CLASS_DOCUMENT, {{"A", "abc"}, {"B", "b"}});
    NOTEHANDLE n = open(db_, id);
    BLOCKID a{}, b{}, va{}, vb{}, now{};
    DWORD la = 0, lb = 0, length = 0;
    ASSERT_EQ(EngItemFind(n, "A", 1, &a, nullptr, &va, &la), 0);
    ASSERT_EQ(EngItemFind(n, "B", 1, &b, nullptr, &vb, &lb), 0);
    EXPECT_EQ(va.pool, vb.pool);
    EXPECT_NE(va.block, vb.block);
    EXPECT_EQ(valueBytes(va, la), textValue("abc"));
    EXPECT_EQ(valueBytes(vb, lb), textValue("b"));

    // Growing moves the value to a block of its own: its bytes come along, the rest is zero,
    // and the other value stays where it was.
    BLOCKID grown{};
    ASSERT_EQ(EngItemReallocValue(a, &grown, 8), 0);
    EXPECT_NE(grown.pool, va.pool);
    EXPECT_EQ(grown.block, 0);
    EXPECT_EQ(valueBytes(grown, 8), textValue("abc") + std::string(3, '\0'));
    ASSERT_EQ(EngItemFind(n, "B", 1, nullptr, nullptr, &now, &length), 0);
    EXPECT_EQ(now.pool, vb.pool);
    EXPECT_EQ(now.block, vb.block);
    EXPECT_EQ(valueBytes(now, length), textValue("b"));

    // Shrinking stays in place; growing again brings zeros, not the bytes given up.
    ASSERT_EQ(EngItemReallocValue(b, &grown, 2), 0);
    EXPECT_EQ(grown.pool, vb.pool);
    EXPECT_EQ(grown.block, vb.block);
    ASSERT_EQ(EngItemReallocValue(b, &grown, 4), 0);
    EXPECT_EQ(valueBytes(grown, 4), textValue("") + std::string(2, '\0'));

    // What the note stores is the values where they now are.
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    NOTEHANDLE again = open(db_, id);
    ASSERT_EQ(EngItemFind(again, "A", 1, nullptr, nullptr, &now, &length), 0);
    EXPECT_EQ(valueBytes(now, length), textValue("abc") + std::string(3, '\0'));
    ASSERT_EQ(EngItemFind(again, "B", 1, nullptr, nullptr, &now, &length), 0);
    EXPECT_EQ(valueBytes(now, length), textValue("") + std::string(2, '\0'));
}

TEST_F(EngineItems, ValuesPastTheOffsetABlockIdCanHoldStartAnotherPool) {
    NOTEID id = saveNote(db_, NOTE_CLASS_DOCUMENT);
    std::vector<std::pair<std::string, std::string>> items;
    for (char c : {'x', 'y', 'z'}) items.push_back({std::string(1, c), textValue(std::string(40000, c))});
    storeItems(id, storedItems(items));
    uint32_t before = EngTestLiveMemHandles();
    NOTEHANDLE n = open(db_, id);
    EXPECT_EQ(EngTestLiveMemHandles(), before + 2);  // "z" would start past offset 0xFFFF
    std::vector<DWORD> pools;
    for (const auto& it : items) {
        BLOCKID value{};
        DWORD length = 0;
        ASSERT_EQ(EngItemFind(n, it.first.c_str(), 1, nullptr, nullptr, &value, &length), 0);
        EXPECT_EQ(valueBytes(value, length), it.second) << it.first;
        pools.push_back(value.pool);
    }
    EXPECT_EQ(pools[0], pools[1]);
    EXPECT_NE(pools[1], pools[2]);
}

// Items stored in the older form (without change stamps), read right after the note's
// information: a value written in place is a change, the others are not.
TEST_F(EngineItems, ItemsOfTheOlderFormReadAfterTheInformationTellTheirChanges) {
    NOTEID id = saveNote(db_, NOTE_CLASS_DOCUMENT);
    storeItems(id, storedItems({{"A", textValue("alpha")}, {"B", textValue("beta")}}));
    TIMEDATE modified{}, t{};
    ASSERT_EQ(EngNoteGetInfoById(db_, id, nullptr, &modified, nullptr), 0);
    NOTEHANDLE n = open(db_, id);
    EngTestAdvanceClock(360000);
    BLOCKID a{}, b{}, value{};
    ASSERT_EQ(EngItemFind(n, "A", 1, &a, nullptr, &value, nullptr), 0);
    ASSERT_EQ(EngItemFind(n, "B", 1, &b, nullptr, nullptr, nullptr), 0);
    static_cast<char*>(EngMemLock(value.pool))[value.block + 2] = 'A';
    EngMemUnlock(value.pool);
    ASSERT_EQ(EngItemGetModifiedTime(n, a, 0, &t), 0);
    EXPECT_EQ(t, engineTime(kClock + 3600));
    ASSERT_EQ(EngItemGetModifiedTime(n, b, 0, &t), 0);
    EXPECT_EQ(t, modified);
}

// A note holds at most 0xFFFE items (one slot number fewer than there are): stored bytes that
// name more are refused whole rather than opened.
TEST_F(EngineItems, MoreItemsThanANoteCanHoldAreRefused) {
    NOTEID id = saveNote(db_, NOTE_CLASS_DOCUMENT);
    for (const size_t count : {size_t{0xFFFE}, size_t{0xFFFF}}) {
        SCOPED_TRACE(count);
        std::vector<std::pair<std::string, std::string>> items(count, {"n", textValue("")});
        items.back().first = "Last";
        storeItems(id, storedItems(items));
        NOTEHANDLE n = NULLHANDLE;
        if (count == 0xFFFE) {
            ASSERT_EQ(EngNoteOpen(db_, id, 0, &n), 0);
            EXPECT_EQ(EngItemFind(n, "Last", 4, nullptr, nullptr, nullptr, nullptr), 0);
            EXPECT_EQ(EngNoteClose(n), 0);
        } else {
            EXPECT_EQ(EngNoteOpen(db_, id, 0, &n), ERR_CORRUPT);
            EXPECT_EQ(n, NULLHANDLE);
        }
    }
}

TEST_F(EngineItems, AListReadThroughAPointerEndsWithItsOwnValue) {
    // "Lie" claims an entry longer than its value; in the pool the bytes of "Next" follow it
    // and must not be taken for its text.
    NOTEID id = saveNote(db_, NOTE_CLASS_DOCUMENT);
    const std::string lie = std::string("\x01\x05\x01\x00\x30\x00", 6) + "abc";
    const std::string good = std::string("\x01\x05\x02\x00\x01\x00\x02\x00", 8) + "abc";
    storeItems(id, storedItems({{"Lie", lie}, {"Next", textValue(std::string(100, 'n'))}, {"Good", good}}));
    NOTEHANDLE n = open(db_, id);
    const std::pair<const char*, WORD> cases[] = {{"Lie", 0}, {"Good", 2}};
    for (const auto& c : cases) {
        BLOCKID value{};
        ASSERT_EQ(EngItemFind(n, c.first, static_cast<WORD>(std::strlen(c.first)), nullptr, nullptr, &value, nullptr), 0);
        auto* base = static_cast<unsigned char*>(EngMemLock(value.pool));
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(EngListGetCount(base + value.block, TRUE), c.second) << c.first;
        EngMemUnlock(value.pool);
    }
}

TEST_F(EngineItems, TextListsAndTextBuffers) {
    NOTEID id = saveNote(db_, NOTE_CLASS_DOCUMENT);
    std::string list = std::string("\x01\x05\x03\x00\x02\x00\x00\x00\x05\x00", 10) + "ab" + "\xC3\xA9t\xC3\xA9";
    storeItems(id, storedItems({{"List", list}, {"Text", textValue("caf\xC3\xA9")}, {"Num", std::string("\x00\x03", 2) + std::string(8, '\0')}}));
    NOTEHANDLE n = open(db_, id);
    EXPECT_EQ(EngItemGetTextListCount(n, "List"), 3);
    EXPECT_EQ(EngItemGetTextListCount(n, "Text"), 1);
    EXPECT_EQ(EngItemGetTextListCount(n, "Num"), 0);
    EXPECT_EQ(EngItemGetTextListCount(n, "Missing"), 0);
    char buf[16];
    struct Case {
        const char* name;
        WORD index;
        WORD size;
        const char* text;
    };
    const Case cases[] = {
        {"List", 0, 16, "ab"},     {"List", 1, 16, ""},  {"List", 2, 16, "\xC3\xA9t\xC3\xA9"},
        {"List", 3, 16, ""},       {"Text", 0, 16, "caf\xC3\xA9"},
        {"List", 2, 5, "\xC3\xA9t"},  // cut before a character that does not fit
        {"Text", 0, 5, "caf"},
    };
    for (const Case& c : cases) {
        WORD len = EngItemGetTextListEntry(n, c.name, c.index, buf, c.size);
        EXPECT_EQ(std::string(buf, len), c.text) << c.name << c.index;
        EXPECT_EQ(buf[len], 0);
    }
    EXPECT_EQ(text(n, "List"), "ab;;\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(text(n, "Num"), "");
    WORD cut = EngItemGetText(n, "List", buf, 3);
    EXPECT_EQ(std::string(buf, cut), "ab");
}

TEST_F(EngineItems, TextListsWhoseCountsLieAreRefused) {
    NOTEID id = saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Keep", "k"}});
    const std::string lies[] = {
        std::string("\x01\x05\x09\x00\x01\x00", 6) + "a",          // count beyond the value
        std::string("\x01\x05\x01\x00\x30\x00", 6) + "abc",        // length beyond the value
        std::string("\x01\x05", 2),                                 // no count at all
    };
    for (const std::string& bad : lies) {
        storeItems(id, storedItems({{"Keep", textValue("k")}, {"List", bad}}));
        NOTEHANDLE n = open(db_, id);  // the note opens; its good items read as ever
        EXPECT_EQ(text(n, "Keep"), "k");
        EXPECT_EQ(EngItemGetTextListCount(n, "List"), 0);
        char buf[8];
        EXPECT_EQ(EngItemGetTextListEntry(n, "List", 0, buf, sizeof buf), 0);
        EXPECT_EQ(EngItemGetText(n, "List", buf, sizeof buf), 0);
        // Such a value is never stored again: the save is refused and the stored note stays.
        ASSERT_EQ(EngItemSetText(n, "Keep", "changed", TEXT_NUL_TERMINATED), 0);
        EXPECT_EQ(EngNoteUpdate(n, 0), ERR_CORRUPT);
        EXPECT_EQ(text(open(db_, id), "Keep"), "k");
    }
}

// Item names are handed out as terminated text: a zero byte in one is refused when the item is
// made, and stored items holding one make the note corrupt.
TEST_F(EngineItems, NamesWithAZeroByteAreRefused) {
    NOTEID id = saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Keep", "k"}});
    NOTEHANDLE n = open(db_, id);
    EXPECT_EQ(EngItemAppend(n, 0, "Sub\0ject", 8, TYPE_TEXT, "x", 1), ERR_BAD_PARAM);
    storeItems(id, storedItems({{"Keep", textValue("k")}, {std::string("Sub\0ject", 8), textValue("x")}}));
    NOTEHANDLE stored = 0;
    EXPECT_EQ(EngNoteOpen(db_, id, 0, &stored), ERR_CORRUPT);
}

TEST_F(EngineItems, ValueMemoryGoesWithTheNote) {
    NOTEID id = saveNote(db_, NOTE_CLASS_DOCUMENT, {{"A", "a"}, {"B", "b"}});
    uint32_t before = EngTestLiveMemHandles();
    NOTEHANDLE n;
    ASSERT_EQ(EngNoteOpen(db_, id, 0, &n), 0);
    EXPECT_EQ(EngTestLiveMemHandles(), before + 1);  // the values read share the note's pool
    NOTEHANDLE copy;
    ASSERT_EQ(EngNoteDuplicate(n, &copy), 0);
    EXPECT_EQ(EngTestLiveMemHandles(), before + 3);
    EngNoteClose(copy);
    EngNoteClose(n);
    EXPECT_EQ(EngTestLiveMemHandles(), before);
    EXPECT_EQ(EngNoteClose(n), ERR_BAD_HANDLE);
}

// The names in a stored note's summary column, in their order ("(null)" when the column is NULL).
static std::vector<std::string> summaryNames(const std::string& file, NOTEID id) {
    sqlite3* s = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &s), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(s, "SELECT summary FROM notes WHERE id = ?1", -1, &st, nullptr), SQLITE_OK);
    sqlite3_bind_int64(st, 1, id);
    std::vector<std::string> names;
    if (sqlite3_step(st) == SQLITE_ROW) {
        const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, 0));
        const size_t size = static_cast<size_t>(sqlite3_column_bytes(st, 0));
        auto word = [p](size_t at) { return static_cast<size_t>(p[at] | p[at + 1] << 8); };
        auto dword = [&](size_t at) { return word(at) | word(at + 2) << 16; };
        if (!p) {
            names.push_back("(null)");
        } else if (size >= 8 && dword(0) == 0xFFFFFFFEu) {
            size_t at = 8;
            for (size_t i = 0, count = dword(4); i < count && at + 16 <= size; ++i) {
                const size_t nameLength = word(at + 2), valueLength = dword(at + 4);
                names.emplace_back(reinterpret_cast<const char*>(p + at + 16), nameLength);
                at += 16 + nameLength + valueLength;
            }
            if (at != size) names.push_back("(bad length)");
        } else {
            names.push_back("(bad form)");
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(s);
    return names;
}

TEST_F(EngineItems, TheSummaryColumnHoldsSummaryItemsNoOtherItemOfTheirNameIsLeftOutOf) {
    struct Item {
        const char* name;
        WORD flags;
        size_t length;
    };
    const struct {
        const char* what;
        std::vector<Item> items;
        std::vector<std::string> summary;
    } cases[] = {
        {"no summary items", {{"Body", 0, 5}, {"Form", 0, 4}}, {}},
        {"summary items alone", {{"Subject", ITEM_SUMMARY, 5}, {"Body", 0, 5}, {"Tag", ITEM_SUMMARY, 3}},
         {"Subject", "Tag"}},
        // A name with an item left out goes whole, whichever comes first and in any case.
        {"namesakes left out",
         {{"Form", 0, 4},
          {"FORM", ITEM_SUMMARY, 4},
          {"Late", ITEM_SUMMARY, 4},
          {"Subject", ITEM_SUMMARY, 5},
          {"late", 0, 4}},
         {"Subject"}},
        // Too large for the column: left out, and its namesakes with it.
        {"large values",
         {{"Big", ITEM_SUMMARY, 600}, {"big", ITEM_SUMMARY, 3}, {"Edge", ITEM_SUMMARY, 510}, {"Tag", ITEM_SUMMARY, 3}},
         {"Edge", "Tag"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NOTEHANDLE n = NULLHANDLE;
        ASSERT_EQ(EngNoteCreate(db_, &n), 0);
        for (const Item& item : c.items) {
            const std::string text(item.length, 'x');
            ASSERT_EQ(EngItemAppend(n, item.flags, item.name, static_cast<WORD>(std::strlen(item.name)), TYPE_TEXT,
                                    text.data(), static_cast<DWORD>(text.size())),
                      0);
        }
        ASSERT_EQ(EngNoteUpdate(n, 0), 0);
        NOTEID id = 0;
        EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
        EngNoteClose(n);
        EXPECT_EQ(summaryNames(env_.file("test.qsf"), id), c.summary);
    }
}
