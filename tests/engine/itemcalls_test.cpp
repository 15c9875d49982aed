// Item calls: walks in stored order, queries, appends (copied or taken-over values), copies
// between notes, deletion, resizing, change times, the summary rule and value layouts.
#include "storage_fixture.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>

namespace {

std::string word(unsigned w) { return std::string{char(w & 0xFF), char((w >> 8) & 0xFF)}; }

std::string valueOf(BLOCKID value, DWORD length) {
    auto* p = static_cast<const char*>(EngMemLock(value.pool));
    std::string bytes = p ? std::string(p + value.block, length) : std::string();
    if (p) EngMemUnlock(value.pool);
    return bytes;
}

// A free engine memory block holding the bytes.
MEMHANDLE block(const std::string& bytes) {
    MEMHANDLE h = 0;
    EXPECT_EQ(EngMemAlloc(0, static_cast<DWORD>(bytes.size()), &h), 0);
    std::memcpy(EngMemLock(h), bytes.data(), bytes.size());
    EngMemUnlock(h);
    return h;
}

STATUS append(NOTEHANDLE n, const std::string& name, WORD flags, const std::string& value) {
    WORD type = static_cast<WORD>(uint8_t(value[0]) | (uint8_t(value[1]) << 8));
    return EngItemAppend(n, flags, name.data(), static_cast<WORD>(name.size()), type, value.data() + 2,
                         static_cast<DWORD>(value.size() - 2));
}

struct Seen {
    std::string name;
    std::string value;
};

// The items a walk meets: EngItemFind, then EngItemFindNext, by name or of any name.
std::vector<Seen> walkItems(NOTEHANDLE n, const char* name) {
    std::vector<Seen> seen;
    WORD len = name ? static_cast<WORD>(std::strlen(name)) : 0;
    BLOCKID item{}, value{};
    DWORD length = 0;
    for (STATUS st = EngItemFind(n, name, len, &item, nullptr, &value, &length); st == 0;
         st = EngItemFindNext(n, item, name, len, &item, nullptr, &value, &length)) {
        char buf[ITEM_NAME_SIZE];
        WORD nameLength = 0;
        EXPECT_EQ(EngItemQuery(n, item, buf, sizeof buf, &nameLength, nullptr, nullptr, nullptr, nullptr), 0);
        seen.push_back({std::string(buf, nameLength), valueOf(value, length).substr(2)});
    }
    return seen;
}

std::string names(const std::vector<Seen>& seen) {
    std::string s;
    for (const Seen& x : seen) s += (s.empty() ? "" : " ") + x.name + "=" + x.value;
    return s;
}

std::string typedTextValue(const std::string& t) { return word(TYPE_TEXT) + t; }

}  // namespace

class EngineItemCalls : public EngineStorage {
protected:
    void SetUp() override {
        EngineStorage::SetUp();
        db_ = makeDb();
    }
    NOTEHANDLE newNote() {
        NOTEHANDLE n = 0;
        EXPECT_EQ(EngNoteCreate(db_, &n), 0);
        notes_.push_back(n);
        return n;
    }
    // A new note with text items {name, text} appended in order.
    NOTEHANDLE noteWith(const std::vector<std::pair<std::string, std::string>>& items) {
        NOTEHANDLE n = newNote();
        for (const auto& it : items) EXPECT_EQ(append(n, it.first, 0, typedTextValue(it.second)), 0);
        return n;
    }
    BLOCKID find(NOTEHANDLE n, const char* name, BLOCKID* value = nullptr, DWORD* length = nullptr) {
        BLOCKID item{};
        EXPECT_EQ(EngItemFind(n, name, static_cast<WORD>(std::strlen(name)), &item, nullptr, value, length), 0) << name;
        return item;
    }
    NOTEHANDLE saveAndReopen(NOTEHANDLE n) {
        EXPECT_EQ(EngNoteUpdate(n, 0), 0);
        NOTEID id = 0;
        EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
        return open(db_, id);
    }
    DBHANDLE db_ = 0;
};

TEST_F(EngineItemCalls, WalksFollowStoredOrderAndSurviveChanges) {
    const std::vector<std::pair<std::string, std::string>> items = {
        {"A", "1"}, {"B", "b"}, {"a", "2"}, {"C", "c"}, {"A", "3"}};
    struct Case {
        const char* name;  // of the walk; null: any name
        const char* seen;
    };
    const Case cases[] = {
        {nullptr, "A=1 B=b a=2 C=c A=3"},
        {"a", "A=1 a=2 A=3"},  // names compare without case
        {"C", "C=c"},
        {"D", ""},
    };
    NOTEHANDLE n = noteWith(items);
    NOTEHANDLE stored = saveAndReopen(n);
    for (NOTEHANDLE note : {n, stored})
        for (const Case& c : cases) EXPECT_EQ(names(walkItems(note, c.name)), c.seen) << (c.name ? c.name : "any");

    // Changes during a walk: the walk goes on from the item it stands on, even when that item
    // was deleted; items appended meanwhile (a rename is a delete and an append) come last.
    BLOCKID first = find(stored, "A");
    BLOCKID second{};
    ASSERT_EQ(EngItemFindNext(stored, first, "A", 1, &second, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(EngItemDeleteByBlock(stored, first), 0);
    ASSERT_EQ(append(stored, "A", 0, typedTextValue("4")), 0);
    BLOCKID c = find(stored, "C");
    ASSERT_EQ(EngItemDeleteByBlock(stored, c), 0);
    ASSERT_EQ(append(stored, "Renamed", 0, typedTextValue("c")), 0);
    std::vector<std::string> rest;
    BLOCKID item = first;  // deleted: the walk continues after its place
    BLOCKID value{};
    DWORD length = 0;
    while (EngItemFindNext(stored, item, nullptr, 0, &item, nullptr, &value, &length) == 0)
        rest.push_back(valueOf(value, length).substr(2));
    EXPECT_EQ(rest, (std::vector<std::string>{"b", "2", "3", "4", "c"}));
    EXPECT_EQ(EngItemFindNext(stored, c, "A", 1, &item, nullptr, &value, &length), 0);
    EXPECT_EQ(valueOf(value, length), typedTextValue("3"));
    EXPECT_EQ(names(walkItems(stored, "a")), "a=2 A=3 A=4");

    // The first item as a header member; blocks that are not this note's items are refused.
    BLOCKID head{};
    ASSERT_EQ(EngNoteReadHeader(stored, NOTE_MEMBER_FIRST_ITEM, &head), 0);
    EXPECT_EQ(head.block, find(stored, "B").block);
    NOTEHANDLE empty = newNote();
    ASSERT_EQ(EngNoteReadHeader(empty, NOTE_MEMBER_FIRST_ITEM, &head), 0);
    EXPECT_EQ(head.pool, 0u);
    EXPECT_EQ(EngItemFind(empty, nullptr, 0, nullptr, nullptr, nullptr, nullptr), ERR_ITEM_NOT_FOUND);
    EXPECT_EQ(EngItemFindNext(stored, BLOCKID{n, second.block}, nullptr, 0, &item, nullptr, nullptr, nullptr),
              ERR_BAD_PARAM);
    EXPECT_EQ(EngItemFindNext(stored, BLOCKID{stored, 999}, nullptr, 0, &item, nullptr, nullptr, nullptr),
              ERR_BAD_PARAM);
    EXPECT_EQ(EngItemFindNext(0, second, nullptr, 0, &item, nullptr, nullptr, nullptr), ERR_BAD_HANDLE);
}

TEST_F(EngineItemCalls, QueryGivesNameFlagsTypeAndValue) {
    NOTEHANDLE n = newNote();
    const std::string name(255, 'n');
    ASSERT_EQ(append(n, name, 0x0405, word(TYPE_NUMBER) + std::string(8, '\x01')), 0);
    BLOCKID item = find(n, name.c_str());
    char buf[ITEM_NAME_SIZE];
    WORD nameLength = 0, flags = 0, type = 0;
    BLOCKID value{};
    DWORD length = 0;
    ASSERT_EQ(EngItemQuery(n, item, buf, sizeof buf, &nameLength, &flags, &type, &value, &length), 0);
    EXPECT_EQ(std::string(buf), name);  // terminated
    EXPECT_EQ(nameLength, 255);
    EXPECT_EQ(flags, 0x0405);  // kept as given
    EXPECT_EQ(type, TYPE_NUMBER);
    EXPECT_EQ(length, 10u);
    EXPECT_EQ(valueOf(value, length), word(TYPE_NUMBER) + std::string(8, '\x01'));
    EXPECT_EQ(EngItemQuery(n, item, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    // A buffer that cannot hold the name and its terminator: nothing is filled.
    flags = 0;
    EXPECT_EQ(EngItemQuery(n, item, buf, 255, nullptr, &flags, nullptr, nullptr, nullptr), ERR_RESULT_TOO_LONG);
    EXPECT_EQ(flags, 0);
    ASSERT_EQ(EngItemDeleteByBlock(n, item), 0);
    EXPECT_EQ(EngItemQuery(n, item, buf, sizeof buf, nullptr, nullptr, nullptr, nullptr, nullptr), ERR_ITEM_NOT_FOUND);
    EXPECT_EQ(EngItemDeleteByBlock(n, item), ERR_ITEM_NOT_FOUND);
}

TEST_F(EngineItemCalls, ValuesComeBackByteForByteWithStableBlocks) {
    NOTELINK link{};
    link.ReplicaId = TIMEDATE{{1, 2}};
    link.Note.Note = TIMEDATE{{3, 4}};
    std::string links = word(TYPE_LINK_LIST) + word(2);
    for (int i = 0; i < 2; ++i) links.append(reinterpret_cast<const char*>(&link), sizeof link);
    const std::vector<std::pair<std::string, std::string>> values = {
        {"Text", typedTextValue(std::string("a\0b", 3))},
        {"Number", word(TYPE_NUMBER) + std::string("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8)},
        {"Range", word(TYPE_TIME_RANGE) + word(1) + word(1) + std::string(24, '\x07')},
        {"Links", links},
        {"Rich", word(TYPE_COMPOSITE) + std::string("\xFF\x00\x01", 3)},
        {"Empty", word(TYPE_TEXT)},
    };
    NOTEHANDLE n = newNote();
    for (const auto& v : values) ASSERT_EQ(append(n, v.first, ITEM_SUMMARY, v.second), 0) << v.first;
    BLOCKID numberValue{};
    BLOCKID number = find(n, "Number", &numberValue);
    BLOCKID links0 = find(n, "Links");

    // Other items come and go, the note is saved twice: blocks and value blocks stay.
    ASSERT_EQ(EngItemDeleteByBlock(n, find(n, "Text")), 0);
    ASSERT_EQ(append(n, "Later", 0, typedTextValue("l")), 0);
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    ASSERT_EQ(EngItemDeleteByBlock(n, find(n, "Later")), 0);
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    BLOCKID again{}, againValue{};
    DWORD length = 0;
    ASSERT_EQ(EngItemFind(n, "Number", 6, &again, nullptr, &againValue, &length), 0);
    EXPECT_EQ(again.block, number.block);
    EXPECT_EQ(againValue.pool, numberValue.pool);
    EXPECT_EQ(find(n, "Links").block, links0.block);

    NOTEHANDLE stored = saveAndReopen(n);
    EXPECT_EQ(EngItemFind(stored, "Text", 4, nullptr, nullptr, nullptr, nullptr), ERR_ITEM_NOT_FOUND);
    for (size_t i = 1; i < values.size(); ++i) {
        BLOCKID value{};
        find(stored, values[i].first.c_str(), &value, &length);
        EXPECT_EQ(valueOf(value, length), values[i].second) << values[i].first;
    }
    EXPECT_EQ(names(walkItems(stored, nullptr)), names(walkItems(n, nullptr)));

    // A note's value memory is its own: callers may not free or resize it.
    find(stored, "Number", &againValue);
    EXPECT_EQ(EngMemFree(againValue.pool), ERR_MEM_OWNED);
    EXPECT_EQ(EngMemRealloc(againValue.pool, 4), ERR_MEM_OWNED);
    EXPECT_EQ(valueOf(againValue, 10), values[1].second);
}

TEST_F(EngineItemCalls, SummaryValuesHaveALimit) {
    NOTEHANDLE n = newNote();
    const std::string fits = typedTextValue(std::string(ITEM_MAX_SUMMARY_VALUE - 2, 's'));
    const std::string over = typedTextValue(std::string(ITEM_MAX_SUMMARY_VALUE - 1, 's'));
    EXPECT_EQ(append(n, "Fits", ITEM_SUMMARY, fits), 0);
    EXPECT_EQ(append(n, "Over", ITEM_SUMMARY | 0x0001, over), ERR_SUMMARY_TOO_BIG);
    EXPECT_EQ(EngItemFind(n, "Over", 4, nullptr, nullptr, nullptr, nullptr), ERR_ITEM_NOT_FOUND);
    EXPECT_EQ(append(n, "Over", 0x0001, over), 0);  // the caller's retry without the flag
    EXPECT_EQ(append(n, "Huge", 0, typedTextValue(std::string(ITEM_MAX_VALUE - 1, 'h'))), ERR_TOO_BIG);
    MEMHANDLE big = block(over);
    EXPECT_EQ(EngItemAppendByBlock(n, ITEM_SUMMARY, "Blk", 3, BLOCKID{big, 0}, static_cast<DWORD>(over.size()), nullptr),
              ERR_SUMMARY_TOO_BIG);
    EXPECT_EQ(EngMemFree(big), 0);  // refused: still the caller's
    // A summary value cannot grow past the limit either; others can, to the value limit.
    BLOCKID value{};
    EXPECT_EQ(EngItemReallocValue(find(n, "Fits"), &value, ITEM_MAX_SUMMARY_VALUE + 1), ERR_SUMMARY_TOO_BIG);
    EXPECT_EQ(EngItemReallocValue(find(n, "Over"), &value, ITEM_MAX_VALUE), 0);
    // Text set by name goes without the summary flag when it is too large for it.
    ASSERT_EQ(EngItemSetText(n, "Set", std::string(40000, 't').c_str(), TEXT_NUL_TERMINATED), 0);
    ASSERT_EQ(EngItemSetText(n, "Small", "s", TEXT_NUL_TERMINATED), 0);
    WORD flags = 0;
    EngItemQuery(n, find(n, "Set"), nullptr, 0, nullptr, &flags, nullptr, nullptr, nullptr);
    EXPECT_EQ(flags, 0);
    EngItemQuery(n, find(n, "Small"), nullptr, 0, nullptr, &flags, nullptr, nullptr, nullptr);
    EXPECT_EQ(flags, ITEM_SUMMARY);
}

TEST_F(EngineItemCalls, AppendByBlockTakesOverFreeMemoryAndCopiesOthers) {
    NOTEHANDLE source = noteWith({{"Script", "code"}});
    NOTEHANDLE n = newNote();

    // A free block at offset 0 becomes the value itself, cut to the value's length.
    MEMHANDLE free = block(typedTextValue("taken") + "slack");
    uint32_t live = EngTestLiveMemHandles();
    BLOCKID item{};
    ASSERT_EQ(EngItemAppendByBlock(n, 0, "Taken", 5, BLOCKID{free, 0}, 7, &item), 0);
    BLOCKID value{};
    DWORD length = 0;
    ASSERT_EQ(EngItemQuery(n, item, nullptr, 0, nullptr, nullptr, nullptr, &value, &length), 0);
    EXPECT_EQ(value.pool, free);
    DWORD size = 0;
    EXPECT_EQ(EngMemGetSize(free, &size), 0);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(EngMemFree(free), ERR_MEM_OWNED);
    EXPECT_EQ(EngTestLiveMemHandles(), live);

    // Another note's value is copied; that note keeps its own, unchanged.
    BLOCKID sourceValue{};
    DWORD sourceLength = 0;
    find(source, "Script", &sourceValue, &sourceLength);
    ASSERT_EQ(EngItemAppendByBlock(n, 0x0005, "Script2", 7, sourceValue, sourceLength, &item), 0);
    ASSERT_EQ(EngItemQuery(n, item, nullptr, 0, nullptr, nullptr, nullptr, &value, &length), 0);
    EXPECT_NE(value.pool, sourceValue.pool);
    EXPECT_EQ(valueOf(value, length), typedTextValue("code"));
    ASSERT_EQ(EngItemDeleteByBlock(n, item), 0);
    EXPECT_EQ(valueOf(sourceValue, sourceLength), typedTextValue("code"));
    EXPECT_EQ(names(walkItems(source, nullptr)), "Script=code");

    // So is a value of this same note, and a block at an offset (which stays the caller's).
    BLOCKID own{};
    find(n, "Taken", &own, &length);
    ASSERT_EQ(EngItemAppendByBlock(n, 0, "Twin", 4, own, length, nullptr), 0);
    MEMHANDLE part = block("xx" + typedTextValue("part"));
    ASSERT_EQ(EngItemAppendByBlock(n, 0, "Part", 4, BLOCKID{part, 2}, 6, nullptr), 0);
    EXPECT_EQ(EngMemFree(part), 0);
    EXPECT_EQ(names(walkItems(n, nullptr)), "Taken=taken Twin=taken Part=part");

    // Refused: a length beyond the block, a bad handle, a bad name; nothing is appended and a
    // free block stays free.
    MEMHANDLE spare = block(typedTextValue("s"));
    EXPECT_EQ(EngItemAppendByBlock(n, 0, "X", 1, BLOCKID{spare, 0}, 4, nullptr), ERR_BAD_PARAM);
    EXPECT_EQ(EngItemAppendByBlock(n, 0, "X", 1, BLOCKID{0x7777, 0}, 3, nullptr), ERR_BAD_HANDLE);
    EXPECT_EQ(EngItemAppendByBlock(n, 0, "", 0, BLOCKID{spare, 0}, 3, nullptr), ERR_BAD_PARAM);
    EXPECT_EQ(EngMemFree(spare), 0);
    EXPECT_EQ(names(walkItems(n, nullptr)), "Taken=taken Twin=taken Part=part");
}

TEST_F(EngineItemCalls, CopiesBetweenNotesAndDatabasesBringTheirObjects) {
    DBHANDLE other = makeDb("other.qsf");
    NOTEHANDLE source = noteWith({{"Subject", "s"}});
    DWORD object = 0;
    ASSERT_EQ(EngObjectAlloc(db_, 4, 0, 0, &object), 0);
    MEMHANDLE data = block("abcd");
    ASSERT_EQ(EngObjectWrite(db_, object, data, 0, 4), 0);
    EngMemFree(data);
    // An attachment-like value: the object descriptor {WORD type 0, DWORD ID} after the type word.
    std::string file = word(TYPE_OBJECT) + word(0) + std::string(reinterpret_cast<char*>(&object), 4) + "name";
    ASSERT_EQ(append(source, "$FILE", 0x0007, file), 0);

    NOTEHANDLE target = 0;
    ASSERT_EQ(EngNoteCreate(other, &target), 0);
    notes_.push_back(target);
    ASSERT_EQ(EngItemCopy(target, find(source, "Subject")), 0);
    ASSERT_EQ(EngItemCopy(target, find(source, "$FILE")), 0);
    ASSERT_EQ(EngItemCopy(source, find(source, "Subject")), 0);  // into the same note
    EXPECT_EQ(names(walkItems(source, "Subject")), "Subject=s Subject=s");

    BLOCKID value{};
    DWORD length = 0;
    WORD flags = 0;
    BLOCKID copied = find(target, "$FILE", &value, &length);
    EngItemQuery(target, copied, nullptr, 0, nullptr, &flags, nullptr, nullptr, nullptr);
    EXPECT_EQ(flags, 0x0007);
    std::string bytes = valueOf(value, length);
    DWORD copiedObject = 0;
    std::memcpy(&copiedObject, bytes.data() + 4, 4);
    EXPECT_EQ(bytes.substr(8), "name");
    MEMHANDLE read = 0;
    ASSERT_EQ(EngObjectRead(other, copiedObject, 0, 4, &read), 0);
    EXPECT_EQ(std::string(static_cast<char*>(EngMemLock(read)), 4), "abcd");
    EngMemUnlock(read);
    EngMemFree(read);
    // The source keeps its object: freeing the copy's leaves it.
    ASSERT_EQ(EngObjectFree(other, copiedObject), 0);
    DWORD objectSize = 0;
    EXPECT_EQ(EngObjectGetSize(db_, object, 0, &objectSize, nullptr, nullptr), 0);

    // An object that is gone fails the copy; nothing is appended.
    ASSERT_EQ(EngObjectFree(db_, object), 0);
    EXPECT_EQ(EngItemCopy(target, find(source, "$FILE")), ERR_OBJECT_NOT_FOUND);
    EXPECT_EQ(walkItems(target, "$FILE").size(), 1u);
    EXPECT_EQ(EngItemCopy(target, BLOCKID{source, 999}), ERR_BAD_PARAM);
}

TEST_F(EngineItemCalls, ReallocKeepsTheValueAndZeroFillsGrowth) {
    NOTEHANDLE n = noteWith({{"A", "abc"}, {"B", "b"}});
    BLOCKID value{};
    DWORD length = 0;
    BLOCKID a = find(n, "A", &value, &length);
    BLOCKID grown{};
    ASSERT_EQ(EngItemReallocValue(a, &grown, 9), 0);
    EXPECT_EQ(grown.pool, value.pool);
    find(n, "A", &value, &length);
    EXPECT_EQ(length, 9u);
    EXPECT_EQ(valueOf(value, length), typedTextValue("abc") + std::string(4, '\0'));
    ASSERT_EQ(EngItemReallocValue(a, &grown, 3), 0);
    ASSERT_EQ(EngItemReallocValue(a, &grown, 6), 0);  // shrunk bytes come back as zero
    find(n, "A", &value, &length);
    EXPECT_EQ(valueOf(value, length), typedTextValue("a") + std::string(3, '\0'));

    NOTEHANDLE stored = saveAndReopen(n);
    find(stored, "A", &value, &length);
    EXPECT_EQ(valueOf(value, length), typedTextValue("a") + std::string(3, '\0'));
    EXPECT_EQ(names(walkItems(stored, "B")), "B=b");

    // Refused, the value unchanged: a locked value growing, sizes out of range, a deleted
    // item, a closed note; the output keeps what it held.
    BLOCKID out{};
    void* locked = EngMemLock(value.pool);
    EXPECT_EQ(EngItemReallocValue(find(stored, "A"), &out, 100), ERR_LOCKED);
    EngMemUnlock(value.pool);
    (void)locked;
    EXPECT_EQ(EngItemReallocValue(find(stored, "A"), &out, 1), ERR_BAD_PARAM);
    EXPECT_EQ(EngItemReallocValue(find(stored, "A"), &out, ITEM_MAX_VALUE + 1), ERR_TOO_BIG);
    EXPECT_EQ(out.pool, 0u);
    find(stored, "A", &value, &length);
    EXPECT_EQ(valueOf(value, length), typedTextValue("a") + std::string(3, '\0'));
    BLOCKID b = find(stored, "B");
    ASSERT_EQ(EngItemDeleteByBlock(stored, b), 0);
    EXPECT_EQ(EngItemReallocValue(b, &out, 4), ERR_ITEM_NOT_FOUND);
    BLOCKID inNew = find(n, "A");
    EXPECT_EQ(EngNoteClose(n), 0);
    EXPECT_EQ(EngItemReallocValue(inNew, &out, 4), ERR_BAD_HANDLE);
}

TEST_F(EngineItemCalls, ItemsKeepTheTimeOfTheirLastChange) {
    NOTEHANDLE n = noteWith({{"Kept", "k"}, {"Changed", "c"}, {"Written", "w"}});
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    TIMEDATE saved{}, t{};
    ASSERT_EQ(EngNoteReadHeader(n, NOTE_MEMBER_MODIFIED, &saved), 0);
    ASSERT_EQ(EngItemGetModifiedTime(n, find(n, "Kept"), 0, &t), 0);
    EXPECT_EQ(t, saved);

    // An hour later: one item gets a new value, one is written in place, one stays.
    EngTestAdvanceClock(360000);
    ASSERT_EQ(EngItemSetText(n, "Changed", "c2", TEXT_NUL_TERMINATED), 0);
    BLOCKID value{};
    find(n, "Written", &value);
    static_cast<char*>(EngMemLock(value.pool))[value.block + 2] = 'W';
    EngMemUnlock(value.pool);
    const TIMEDATE now = engineTime(kClock + 3600);
    for (const char* name : {"Changed", "Written"}) {
        ASSERT_EQ(EngItemGetModifiedTime(n, find(n, name), 0, &t), 0);
        EXPECT_EQ(t, now) << name;  // not stored yet: now
    }
    EngTestAdvanceClock(100);
    NOTEHANDLE stored = saveAndReopen(n);
    TIMEDATE second{};
    ASSERT_EQ(EngNoteReadHeader(stored, NOTE_MEMBER_MODIFIED, &second), 0);
    const std::pair<const char*, TIMEDATE> expected[] = {{"Kept", saved}, {"Changed", second}, {"Written", second}};
    for (const auto& e : expected) {
        ASSERT_EQ(EngItemGetModifiedTime(stored, find(stored, e.first), 0, &t), 0);
        EXPECT_EQ(t, e.second) << e.first;
    }
    EXPECT_EQ(EngItemGetModifiedTime(stored, BLOCKID{stored, 999}, 0, &t), ERR_BAD_PARAM);
    EXPECT_EQ(EngItemGetModifiedTime(stored, find(stored, "Kept"), 0, nullptr), ERR_BAD_PARAM);
}

// A byte written in place anywhere in a value read from the database dates the item now;
// written back as it was, the item has its stored time again. Values of lengths on either side
// of the eight- and sixteen-byte steps in which values are compared; the note opened straight
// away, and right after its information was read (the open then takes over the row that read).
TEST_F(EngineItemCalls, AByteWrittenInPlaceAnywhereIsAChange) {
    std::vector<std::pair<std::string, std::string>> items;
    for (size_t length : {0, 1, 5, 6, 7, 13, 14, 15, 22, 30, 31, 40, 100})
        items.push_back({"T" + std::to_string(length), std::string(length, 't')});
    NOTEHANDLE n = noteWith(items);
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    TIMEDATE saved{}, t{};
    ASSERT_EQ(EngNoteReadHeader(n, NOTE_MEMBER_MODIFIED, &saved), 0);
    NOTEID id = 0;
    ASSERT_EQ(EngNoteReadHeader(n, NOTE_MEMBER_ID, &id), 0);
    EngTestAdvanceClock(360000);
    const TIMEDATE now = engineTime(kClock + 3600);
    for (const bool infoFirst : {false, true}) {
        if (infoFirst) {
            ASSERT_EQ(EngNoteGetInfoById(db_, id, nullptr, nullptr, nullptr), 0);
        }
        NOTEHANDLE stored = open(db_, id);
        for (const auto& item : items) {
            BLOCKID value{};
            DWORD length = 0;
            const BLOCKID block = find(stored, item.first.c_str(), &value, &length);
            for (DWORD at = 0; at < length; ++at) {
                SCOPED_TRACE(item.first + " byte " + std::to_string(at) + (infoFirst ? " after the information" : ""));
                char* bytes = static_cast<char*>(EngMemLock(value.pool)) + value.block;
                bytes[at] ^= 0x20;
                ASSERT_EQ(EngItemGetModifiedTime(stored, block, 0, &t), 0);
                EXPECT_EQ(t, now);
                bytes[at] ^= 0x20;
                EngMemUnlock(value.pool);
                ASSERT_EQ(EngItemGetModifiedTime(stored, block, 0, &t), 0);
                EXPECT_EQ(t, saved);
            }
        }
    }
}

// What a note read after its information compares against: the items as read, for every way
// the comparison is asked for (the time of a change, a duplicate, the next save), and after that
// save, the items as saved.
TEST_F(EngineItemCalls, ItemsReadAfterTheInformationCompareWithTheirStoredValues) {
    NOTEHANDLE n = noteWith({{"Kept", "kept"}, {"Written", "written"}, {"Grown", "grown"}});
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    TIMEDATE saved{}, t{};
    ASSERT_EQ(EngNoteReadHeader(n, NOTE_MEMBER_MODIFIED, &saved), 0);
    NOTEID id = 0;
    ASSERT_EQ(EngNoteReadHeader(n, NOTE_MEMBER_ID, &id), 0);
    ASSERT_EQ(EngNoteGetInfoById(db_, id, nullptr, nullptr, nullptr), 0);
    NOTEHANDLE stored = open(db_, id);
    EngTestAdvanceClock(360000);
    const TIMEDATE now = engineTime(kClock + 3600);
    BLOCKID value{};
    find(stored, "Written", &value);
    static_cast<char*>(EngMemLock(value.pool))[value.block + 2] = 'W';
    EngMemUnlock(value.pool);
    BLOCKID grown{};
    ASSERT_EQ(EngItemReallocValue(find(stored, "Grown"), &grown, 12), 0);  // moves out of the note's pool
    const auto times = [&](NOTEHANDLE note, const TIMEDATE& kept, const TIMEDATE& changed) {
        for (const char* name : {"Kept", "Written", "Grown"}) {
            ASSERT_EQ(EngItemGetModifiedTime(note, find(note, name), 0, &t), 0);
            EXPECT_EQ(t, std::string(name) == "Kept" ? kept : changed) << name;
        }
    };
    times(stored, saved, now);
    NOTEHANDLE copy = 0;
    ASSERT_EQ(EngNoteDuplicate(stored, &copy), 0);
    notes_.push_back(copy);
    times(copy, saved, now);

    EngTestAdvanceClock(100);
    ASSERT_EQ(EngNoteUpdate(stored, 0), 0);
    TIMEDATE second{};
    ASSERT_EQ(EngNoteReadHeader(stored, NOTE_MEMBER_MODIFIED, &second), 0);
    times(stored, saved, second);
    // Written in place after the save: compared with the value as saved.
    find(stored, "Kept", &value);
    static_cast<char*>(EngMemLock(value.pool))[value.block + 2] = 'K';
    EngMemUnlock(value.pool);
    ASSERT_EQ(EngItemGetModifiedTime(stored, find(stored, "Kept"), 0, &t), 0);
    EXPECT_EQ(t, engineTime(kClock + 3601));
    NOTEHANDLE again = open(db_, id);
    times(again, saved, second);
}

TEST_F(EngineItemCalls, ValuesWhoseCountsDoNotFitAreRefused) {
    const std::string bad[] = {
        word(TYPE_NUMBER) + std::string(5, '\0'),                                 // neither empty nor one number
        word(TYPE_NUMBER_RANGE) + word(2) + word(0) + std::string(8, '\0'),       // two numbers announced, one there
        word(TYPE_TIME_RANGE) + word(0) + word(1) + std::string(8, '\0'),         // a pair cut short
        word(TYPE_NUMBER_RANGE),                                                  // no header
        word(TYPE_TEXT_LIST) + word(2) + word(1) + word(1) + "a",                 // a text missing
        word(TYPE_TEXT_LIST) + word(0x7FFF),                                      // lengths missing
        word(TYPE_NOTE_REFS) + word(1) + std::string(15, '\0'),                   // a universal ID cut short
        word(TYPE_LINK_LIST) + word(2) + std::string(sizeof(NOTELINK), '\0'),     // one link of two
        word(TYPE_LINK_LIST),                                                     // no count
    };
    NOTEHANDLE n = newNote();
    for (const std::string& value : bad) {
        EXPECT_EQ(append(n, "Bad", 0, value), ERR_CORRUPT) << value.size();
        MEMHANDLE h = block(value);
        EXPECT_EQ(EngItemAppendByBlock(n, 0, "Bad", 3, BLOCKID{h, 0}, static_cast<DWORD>(value.size()), nullptr),
                  ERR_CORRUPT);
        EXPECT_EQ(EngMemFree(h), 0);
    }
    EXPECT_EQ(EngItemFind(n, "Bad", 3, nullptr, nullptr, nullptr, nullptr), ERR_ITEM_NOT_FOUND);

    // A value that went bad in memory is not stored: the update is refused.
    ASSERT_EQ(append(n, "Links", 0, word(TYPE_LINK_LIST) + word(0)), 0);
    NOTEHANDLE stored = saveAndReopen(n);
    BLOCKID value{};
    find(stored, "Links", &value);
    static_cast<char*>(EngMemLock(value.pool))[value.block + 2] = 1;  // one link, none there
    EngMemUnlock(value.pool);
    EXPECT_EQ(EngNoteUpdate(stored, 0), ERR_CORRUPT);
    EXPECT_EQ(EngItemCopy(n, find(stored, "Links")), ERR_CORRUPT);

    // Other refusals of appends.
    EXPECT_EQ(EngItemAppend(n, 0, "X", 1, TYPE_TEXT, nullptr, 3), ERR_BAD_PARAM);
    EXPECT_EQ(EngItemAppend(n, 0, nullptr, 0, TYPE_TEXT, "x", 1), ERR_BAD_PARAM);
    EXPECT_EQ(EngItemAppend(n, 0, std::string(256, 'n').c_str(), 256, TYPE_TEXT, "x", 1), ERR_TOO_BIG);
    EXPECT_EQ(EngItemAppend(0, 0, "X", 1, TYPE_TEXT, "x", 1), ERR_BAD_HANDLE);
    EXPECT_EQ(EngItemAppend(n, 0, "Empty", 5, TYPE_TEXT, nullptr, 0), 0);
}

TEST_F(EngineItemCalls, HeadersComeInBatchesAndAppendsGiveTheirBlocks) {
    // Enough items for several batches, some of one name, one deleted, in a stored note.
    NOTEHANDLE n = newNote();
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(append(n, i % 3 ? "Item" + std::to_string(i) : std::string("Same"), 0, typedTextValue(std::to_string(i))),
                  0);
    ASSERT_EQ(EngItemDeleteByBlock(n, find(n, "Item1")), 0);
    NOTEHANDLE stored = saveAndReopen(n);

    for (NOTEHANDLE note : {n, stored}) {
        // What the walk item by item gives, in the same order, batch after batch.
        std::vector<Seen> seen;
        std::vector<BLOCKID> blocks;
        ITEM_HEADER headers[7];
        DWORD count = 0, total = 0;
        for (DWORD start = 0;; start += count) {
            ASSERT_EQ(EngItemGetHeaders(note, start, headers, 7, &count, &total), 0);
            EXPECT_EQ(total, 39u);
            if (count == 0) break;
            EXPECT_EQ(count, std::min<DWORD>(7, total - start));
            for (DWORD i = 0; i < count; ++i) {
                const ITEM_HEADER& h = headers[i];
                EXPECT_EQ(std::strlen(h.Name), h.NameLength);
                EXPECT_EQ(h.Type, TYPE_TEXT);
                const std::string value = valueOf(h.Value, h.ValueLength);
                EXPECT_EQ(value.substr(0, 2), word(h.Type));
                seen.push_back({std::string(h.Name, h.NameLength), value.substr(2)});
                blocks.push_back(h.Item);
            }
        }
        EXPECT_EQ(names(seen), names(walkItems(note, nullptr)));
        BLOCKID item{};
        ASSERT_EQ(EngItemFind(note, nullptr, 0, &item, nullptr, nullptr, nullptr), 0);
        for (const BLOCKID& b : blocks) {
            EXPECT_EQ(b.pool, item.pool);
            EXPECT_EQ(b.block, item.block);
            EngItemFindNext(note, item, nullptr, 0, &item, nullptr, nullptr, nullptr);
        }
    }

    // A start past the end fills none; bad handles and missing outputs are refused.
    ITEM_HEADER one{};
    DWORD count = 5, total = 5;
    EXPECT_EQ(EngItemGetHeaders(stored, 39, &one, 1, &count, &total), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(total, 39u);
    EXPECT_EQ(EngItemGetHeaders(stored, 0, nullptr, 0, &count, nullptr), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(EngItemGetHeaders(0, 0, &one, 1, &count, &total), ERR_BAD_HANDLE);
    EXPECT_EQ(EngItemGetHeaders(stored, 0, &one, 1, nullptr, &total), ERR_BAD_PARAM);
    EXPECT_EQ(EngItemGetHeaders(stored, 0, nullptr, 1, &count, &total), ERR_BAD_PARAM);

    // The appended item's blocks are the ones a search finds; a refused append gives none.
    BLOCKID item{1, 1}, value{1, 1};
    ASSERT_EQ(EngItemAppendEx(stored, ITEM_SUMMARY, "Same", 4, TYPE_TEXT, "new", 3, &item, &value), 0);
    BLOCKID last{}, lastValue{};
    DWORD length = 0;
    for (BLOCKID at = find(stored, "Same"); EngItemFindNext(stored, at, "Same", 4, &at, nullptr, nullptr, nullptr) == 0;)
        last = at;
    ASSERT_EQ(EngItemQuery(stored, last, nullptr, 0, nullptr, nullptr, nullptr, &lastValue, &length), 0);
    EXPECT_EQ(item.block, last.block);
    EXPECT_EQ(value.pool, lastValue.pool);
    EXPECT_EQ(value.block, lastValue.block);
    EXPECT_EQ(valueOf(value, length), typedTextValue("new"));
    EXPECT_EQ(EngItemAppendEx(stored, 0, "Null", 4, TYPE_TEXT, "x", 1, nullptr, nullptr), 0);
    EXPECT_EQ(EngItemAppendEx(stored, 0, nullptr, 0, TYPE_TEXT, "x", 1, &item, &value), ERR_BAD_PARAM);
    EXPECT_EQ(item.pool, 0u);
    EXPECT_EQ(value.pool, 0u);
    EXPECT_EQ(EngItemAppendEx(0, 0, "X", 1, TYPE_TEXT, "x", 1, &item, &value), ERR_BAD_HANDLE);
}

// The item-list version moves with every change a caller's knowledge of the items depends on
// (appends, deletions, values that move or change length) and stays put while items are only
// read or written in place.
TEST_F(EngineItemCalls, TheItemListVersionMovesWithEveryChangeOfTheItems) {
    NOTEHANDLE n = noteWith({{"Subject", "s"}, {"Body", "b"}});
    const auto version = [&] {
        DWORD v[2] = {7, 7};
        EngItemGetListVersion(v);
        return (uint64_t{v[1]} << 32) | v[0];
    };
    uint64_t before = version();
    // Reads and writes in place leave it.
    BLOCKID value{};
    DWORD length = 0;
    find(n, "Subject", &value, &length);
    auto* bytes = static_cast<char*>(EngMemLock(value.pool));
    ASSERT_NE(bytes, nullptr);
    bytes[value.block + 2] = 'S';
    EngMemUnlock(value.pool);
    ITEM_HEADER headers[2];
    DWORD count = 0;
    ASSERT_EQ(EngItemGetHeaders(n, 0, headers, 2, &count, nullptr), 0);
    EXPECT_EQ(version(), before);

    const std::vector<std::pair<const char*, std::function<STATUS()>>> changes = {
        {"append", [&] { return append(n, "Late", 0, typedTextValue("l")); }},
        {"grow", [&] { return EngItemReallocValue(find(n, "Body"), nullptr, 40); }},
        {"shrink", [&] { return EngItemReallocValue(find(n, "Body"), nullptr, 3); }},
        {"delete by block", [&] { return EngItemDeleteByBlock(n, find(n, "Late")); }},
        {"delete by name", [&] { return EngItemDeleteByName(n, "Body", 4); }},
        {"set text", [&] { return EngItemSetText(n, "Subject", "new", 3); }},
    };
    for (const auto& change : changes) {
        ASSERT_EQ(change.second(), 0) << change.first;
        const uint64_t after = version();
        EXPECT_NE(after, before) << change.first;
        before = after;
    }
    // A reopened note holds other items than before.
    NOTEHANDLE stored = saveAndReopen(n);
    ASSERT_NE(stored, 0u);
    EXPECT_NE(version(), before);
    EngItemGetListVersion(nullptr);  // nothing to fill: nothing happens
}
