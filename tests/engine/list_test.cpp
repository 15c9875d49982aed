// Text lists: every list call with and without the type-word prefix, and lists whose stored
// count or lengths lie.
#include "storage_fixture.h"

namespace {

std::string wordBytes(unsigned w) { return std::string{char(w & 0xFF), char((w >> 8) & 0xFF)}; }

// A list's bytes: the prefix when asked, the count, the lengths, the texts.
std::string listBytes(bool prefix, const std::vector<std::string>& entries) {
    std::string s = prefix ? wordBytes(TYPE_TEXT_LIST) : std::string();
    s += wordBytes(static_cast<unsigned>(entries.size()));
    for (const std::string& e : entries) s += wordBytes(static_cast<unsigned>(e.size()));
    for (const std::string& e : entries) s += e;
    return s;
}

std::string handleBytes(MEMHANDLE h, size_t size) {
    auto* p = static_cast<const char*>(EngMemLock(h));
    std::string s(p, size);
    EngMemUnlock(h);
    return s;
}

MEMHANDLE handleOf(const std::string& bytes) {
    MEMHANDLE h = 0;
    EXPECT_EQ(EngMemAlloc(0, static_cast<DWORD>(bytes.size()), &h), 0);
    std::memcpy(EngMemLock(h), bytes.data(), bytes.size());
    EngMemUnlock(h);
    return h;
}

// The entries of a list read with EngListGetCount and EngListGetEntry.
std::vector<std::string> entries(void* list, BOOL prefix) {
    std::vector<std::string> out;
    WORD count = EngListGetCount(list, prefix);
    for (WORD i = 0; i < count; ++i) {
        char* text = nullptr;
        WORD length = 0;
        EXPECT_EQ(EngListGetEntry(list, prefix, i, &text, &length), 0);
        out.emplace_back(text, length);
    }
    return out;
}

}  // namespace

class EngineLists : public EngineStorage, public ::testing::WithParamInterface<bool> {};

TEST_P(EngineLists, BuildReadAndChangeAList) {
    const BOOL prefix = GetParam();
    const size_t header = prefix ? 4 : 2;

    // Created locked, with empty entries and room for the texts; filled in place.
    MEMHANDLE h = 0;
    void* list = nullptr;
    WORD size = 0;
    ASSERT_EQ(EngListCreate(2, 5, prefix, &h, &list, &size), 0);
    EXPECT_EQ(size, header + 4 + 5);
    EXPECT_EQ(EngMemUnlock(h), 0);  // it was locked
    list = EngMemLock(h);
    EXPECT_EQ(entries(list, prefix), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(EngListGetSize(list, prefix), header + 4);
    ASSERT_EQ(EngListSetEntry(list, prefix, 1, "lo", 2), 0);
    ASSERT_EQ(EngListSetEntry(list, prefix, 0, "hel", 3), 0);  // the later entry moves
    EXPECT_EQ(handleBytes(h, size), listBytes(prefix, {"hel", "lo"}));
    EXPECT_EQ(EngListSetEntry(list, prefix, 0, "help", 4), ERR_TOO_BIG);  // past the block
    EXPECT_EQ(EngListSetEntry(list, prefix, 2, "x", 1), ERR_LIST_INDEX);
    ASSERT_EQ(EngListSetEntry(list, prefix, 1, "", 0), 0);
    EXPECT_EQ(entries(list, prefix), (std::vector<std::string>{"hel", ""}));
    EXPECT_EQ(EngListGetSize(list, prefix), header + 4 + 3);

    // A copy in its own unlocked block, as long as the list.
    MEMHANDLE copy = 0;
    ASSERT_EQ(EngListCopyToHandle(list, prefix, &copy), 0);
    EngMemUnlock(h);
    DWORD copySize = 0;
    EngMemGetSize(copy, &copySize);
    EXPECT_EQ(copySize, header + 7);
    WORD workSize = static_cast<WORD>(copySize);

    // Inserts (an index beyond the count appends), deletes and delete-all on the copy.
    struct Step {
        const char* what;
        STATUS status;
        std::vector<std::string> after;
    };
    auto insert = [&](WORD index, const std::string& t) {
        return EngListInsertEntry(copy, prefix, &workSize, index, t.data(), static_cast<WORD>(t.size()));
    };
    const std::vector<std::pair<std::function<STATUS()>, Step>> steps = {
        {[&] { return insert(0, "a"); }, {"insert at 0", 0, {"a", "hel", ""}}},
        {[&] { return insert(2, "b"); }, {"insert in the middle", 0, {"a", "hel", "b", ""}}},
        {[&] { return insert(4, "end"); }, {"insert at the count", 0, {"a", "hel", "b", "", "end"}}},
        {[&] { return insert(9, "z"); }, {"insert beyond the count", 0, {"a", "hel", "b", "", "end", "z"}}},
        {[&] { return EngListDeleteEntry(copy, prefix, &workSize, 1); }, {"delete", 0, {"a", "b", "", "end", "z"}}},
        {[&] { return EngListDeleteEntry(copy, prefix, &workSize, 5); }, {"delete beyond", ERR_LIST_INDEX, {"a", "b", "", "end", "z"}}},
        {[&] { return EngListDeleteAll(copy, prefix, &workSize); }, {"delete all", 0, {}}},
        {[&] { return insert(0, "again"); }, {"insert into an empty list", 0, {"again"}}},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(s.first(), s.second.status) << s.second.what;
        EXPECT_EQ(workSize, listBytes(prefix, s.second.after).size()) << s.second.what;
        EXPECT_EQ(handleBytes(copy, workSize), listBytes(prefix, s.second.after)) << s.second.what;
    }
    // A locked list cannot grow; it stays as it was.
    EngMemLock(copy);
    EXPECT_EQ(insert(0, "more text"), ERR_LOCKED);
    EngMemUnlock(copy);
    EXPECT_EQ(handleBytes(copy, workSize), listBytes(prefix, {"again"}));
    EXPECT_EQ(EngMemFree(copy), 0);
    EXPECT_EQ(EngMemFree(h), 0);
}

TEST_P(EngineLists, ListsThatLieAreRefusedAndLeftAlone) {
    const BOOL prefix = GetParam();
    const std::string good = listBytes(prefix, {"ab", "c"});
    const std::string pre = prefix ? wordBytes(TYPE_TEXT_LIST) : std::string();
    const std::string lies[] = {
        pre + wordBytes(3) + wordBytes(2) + wordBytes(1),                   // lengths beyond the block
        pre + wordBytes(2) + wordBytes(2) + wordBytes(9) + "abc",           // a text beyond the block
        pre + wordBytes(0xFFFF),                                  // a count with nothing behind it
        pre,                                                 // not even a count
    };
    for (const std::string& bad : lies) {
        MEMHANDLE h = handleOf(bad + std::string());
        auto* list = static_cast<char*>(EngMemLock(h));
        char* text = nullptr;
        WORD length = 0, size = static_cast<WORD>(bad.size());
        EXPECT_EQ(EngListGetCount(list, prefix), 0);
        EXPECT_EQ(EngListGetSize(list, prefix), 0);
        EXPECT_EQ(EngListGetEntry(list, prefix, 0, &text, &length), ERR_CORRUPT);
        EXPECT_EQ(EngListSetEntry(list, prefix, 0, "x", 1), ERR_CORRUPT);
        MEMHANDLE copy = 0;
        EXPECT_EQ(EngListCopyToHandle(list, prefix, &copy), ERR_CORRUPT);
        EngMemUnlock(h);
        EXPECT_EQ(EngListInsertEntry(h, prefix, &size, 0, "x", 1), ERR_CORRUPT);
        EXPECT_EQ(EngListDeleteEntry(h, prefix, &size, 0), ERR_CORRUPT);
        EXPECT_EQ(EngListDeleteAll(h, prefix, &size), ERR_CORRUPT);
        EXPECT_EQ(size, bad.size());
        EXPECT_EQ(handleBytes(h, bad.size()), bad);
        EngMemFree(h);
    }

    // A list is read only as far as its block reaches: the size given with a handle may not
    // pass the block, and a pointer must lie in engine memory.
    MEMHANDLE h = handleOf(good);
    WORD size = static_cast<WORD>(good.size() + 1);
    EXPECT_EQ(EngListInsertEntry(h, prefix, &size, 0, "x", 1), ERR_BAD_PARAM);
    size = static_cast<WORD>(good.size() - 1);  // cuts the last text
    EXPECT_EQ(EngListDeleteAll(h, prefix, &size), ERR_CORRUPT);
    EXPECT_EQ(EngListInsertEntry(h, prefix, nullptr, 0, "x", 1), ERR_BAD_PARAM);
    std::string outside = good;
    EXPECT_EQ(EngListGetCount(outside.data(), prefix), 0);
    char* text = nullptr;
    WORD length = 0;
    EXPECT_EQ(EngListGetEntry(outside.data(), prefix, 0, &text, &length), ERR_BAD_PARAM);
    EXPECT_EQ(EngListGetEntry(nullptr, prefix, 0, &text, &length), ERR_BAD_PARAM);
    auto* list = static_cast<char*>(EngMemLock(h));
    EXPECT_EQ(entries(list, prefix), (std::vector<std::string>{"ab", "c"}));
    EXPECT_EQ(EngListGetEntry(list, prefix, 2, &text, &length), ERR_LIST_INDEX);
    EngMemUnlock(h);
    EngMemFree(h);
    EXPECT_EQ(EngListInsertEntry(h, prefix, &size, 0, "x", 1), ERR_BAD_HANDLE);
}

INSTANTIATE_TEST_SUITE_P(PrefixOrNot, EngineLists, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Prefix" : "NoPrefix"; });

TEST_F(EngineStorage, ListsOfItemsAndTheirLimits) {
    // An item's text list is read in place; changes go through a copy (its memory is the note's).
    DBHANDLE db = makeDb();
    NOTEHANDLE n = 0;
    ASSERT_EQ(EngNoteCreate(db, &n), 0);
    notes_.push_back(n);
    MEMHANDLE h = 0;
    void* list = nullptr;
    WORD size = 0;
    ASSERT_EQ(EngListCreate(0, 0, TRUE, &h, &list, &size), 0);
    EngMemUnlock(h);
    ASSERT_EQ(EngListInsertEntry(h, TRUE, &size, 0, "one", 3), 0);
    ASSERT_EQ(EngItemAppendByBlock(n, ITEM_SUMMARY, "List", 4, BLOCKID{h, 0}, size, nullptr), 0);
    BLOCKID value{};
    ASSERT_EQ(EngItemFind(n, "List", 4, nullptr, nullptr, &value, nullptr), 0);
    void* itemList = EngMemLock(value.pool);
    EXPECT_EQ(entries(itemList, TRUE), (std::vector<std::string>{"one"}));
    EXPECT_EQ(EngListInsertEntry(value.pool, TRUE, &size, 0, "x", 1), ERR_MEM_OWNED);
    MEMHANDLE work = 0;
    ASSERT_EQ(EngListCopyToHandle(itemList, TRUE, &work), 0);
    EngMemUnlock(value.pool);
    EXPECT_EQ(text(n, "List"), "one");
    EngMemFree(work);

    // Lists hold at most 0xFFFF bytes.
    EXPECT_EQ(EngListCreate(1, 0xFFFC, FALSE, &h, nullptr, &size), ERR_TOO_BIG);
    EXPECT_EQ(EngListCreate(0x8000, 0, FALSE, &h, nullptr, &size), ERR_TOO_BIG);
    EXPECT_EQ(EngListCreate(0, 0, FALSE, nullptr, nullptr, &size), ERR_BAD_PARAM);
    ASSERT_EQ(EngListCreate(1, 0xFFF0, FALSE, &h, &list, &size), 0);
    const std::string big(0xFFF0, 'x');
    ASSERT_EQ(EngListSetEntry(list, FALSE, 0, big.data(), 0xFFF0), 0);
    EngMemUnlock(h);
    EXPECT_EQ(EngListInsertEntry(h, FALSE, &size, 1, big.data(), 10), ERR_TOO_BIG);
    EXPECT_EQ(size, 0xFFF4);
    EngMemFree(h);
    ASSERT_EQ(EngListCreate(0x7FFE, 0, FALSE, &h, nullptr, &size), 0);
    EXPECT_EQ(EngListInsertEntry(h, FALSE, &size, 0, "", 0), ERR_TOO_BIG);  // 0x10000 bytes
    EngMemFree(h);
}
