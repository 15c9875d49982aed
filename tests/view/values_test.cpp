// Collection positions, find keys and find options, and full-text search options.
#include "viewfixture.h"

// Positions from engine structures, for the tests.
struct WYVFPositionTestAccess {
    // Takes one sibling number per level, outermost first, and needs at least one. Level counts
    // from zero, so {2, 1, 1} is stored as Level 2, which GetDocLevel reports as 3.
    static WYVFPosition make(std::initializer_list<DWORD> siblings) {
        COLLECTIONPOSITION p = {};
        p.MaxLevel = COLLECTION_MAX_LEVEL;
        p.Level = static_cast<WORD>(siblings.size() - 1);
        WORD i = 0;
        for (DWORD s : siblings) p.SiblingNumbers[i++] = s;
        return WYVFPosition(&p);
    }
    // Gives the status thrown when a position is built from a structure whose Level is 40.
    static unsigned long deep() {
        COLLECTIONPOSITION p = {};
        p.Level = 40;
        return thrown([&] { WYVFPosition position(&p); });
    }
};

// The item table and flags word the engine receives, for the tests.
struct WYVFFindTestAccess {
    static std::string table(const WYVFFindKeys& keys) {
        const auto* t = static_cast<const char*>(keys.GetItemTable());
        // The table's first word is its own total length. It is read from the first two bytes and
        // then bounds the copy, so zero bytes inside the table do not cut it short.
        return std::string(t, wordAt(std::string(t, 2), 0));
    }
    static unsigned flags(const WYVFFindOptions& options) { return options.GetFlags(); }
};

namespace {

WYVFPosition PositionOf(std::initializer_list<DWORD> siblings) { return WYVFPositionTestAccess::make(siblings); }

}  // namespace

using ValuesTest = ViewTest;

TEST_F(ValuesTest, PositionsCompareInCollectionOrder) {
    const WYVFPosition first;
    EXPECT_EQ(first.GetDocLevel(), 1UL);
    EXPECT_EQ(bytesOf(first.GetDocNumber('.')), "1");
    const WYVFPosition p21 = PositionOf({2, 1}), p211 = PositionOf({2, 1, 1}), p22 = PositionOf({2, 2}),
                       p3 = PositionOf({3}), p299 = PositionOf({2, 9, 9});
    // An ancestor sorts before its descendants, and those before the ancestor's next sibling: 2.1,
    // 2.1.1, 2.2.
    EXPECT_TRUE(p21 < p211);
    EXPECT_TRUE(p211 < p22);
    // The first level that differs decides, so 3 comes after 2.9.9 although it is shallower.
    EXPECT_TRUE(p3 > p299);
    EXPECT_TRUE(p21 <= PositionOf({2, 1}));
    EXPECT_FALSE(p21 != PositionOf({2, 1}));
    EXPECT_EQ(bytesOf(p211.GetDocNumber(WYString("."))), "2.1.1");
    EXPECT_EQ(p211.GetDocLevel(), 3UL);
    EXPECT_TRUE(PositionOf({0x80000000u}) > PositionOf({0x7FFFFFFFu}));  // sibling numbers compare unsigned
    // Positions that differ only in their level limits are equal; a structure deeper than the
    // deepest level is refused.
    WYVFPosition limited = PositionOf({2, 1});
    EXPECT_TRUE(limited == p21);
    EXPECT_EQ(WYVFPositionTestAccess::deep(), WYERR_CORRUPT);
}

TEST_F(ValuesTest, FindKeysLayOutTheEngineItemTable) {
    WYVFFindKeys keys;
    EXPECT_EQ(keys.Append(WYString("")), WYERR_OUT_OF_RANGE);
    // A value's length word also counts its two-byte type word. 0xFFFE characters plus 2 make
    // 0x10000, one more than a word can hold.
    const std::string big(0xFFFE, 'k');
    EXPECT_EQ(keys.Append(WYString(wytest::engineText(big.data()), big.size())), WYERR_STRING_TOO_LONG);
    EXPECT_EQ(keys.GetCount(), 0UL);
    ASSERT_EQ(keys.Append(WYString("abc")), 0UL);
    const auto table = [&] { return WYVFFindTestAccess::table(keys); };
    // Total length, number of keys, then for the key a zero word, the value length and the value.
    // The value is 2 type bytes plus 3 characters, 5 in all, and the total is 4 + 4 + 5 = 13.
    EXPECT_EQ(table(), word(13) + word(1) + word(0) + word(5) + word(TYPE_TEXT) + "abc");
    // A later append throws the kept table away.
    ASSERT_EQ(keys.Append(2.5), 0UL);
    const std::string two = table();
    // The header takes 4 bytes, the text key 4 + 5 and the number key 4 + 10 (type word and an
    // eight-byte double), 27 in all.
    EXPECT_EQ(wordAt(two, 0), 4u + 4 + 5 + 4 + 10);
    EXPECT_EQ(wordAt(two, 2), 2u);
    // A key converts only to its own kind here: asking the number for text throws, and the next
    // line reads it as a double.
    EXPECT_EQ(thrown([&] { (void)static_cast<WYString>(keys[1]); }), WYERR_CONVERSION);
    EXPECT_EQ(static_cast<double>(keys[1]), 2.5);
    EXPECT_EQ(thrown([&] { keys[2]; }), WYERR_SUBSCRIPT);

    WYVFFindKeys three;
    three.Append(1.0);
    three.Append(2.0);
    three.Append(3.0);
    // Assignment replaces the three numbers instead of adding to them, so two keys remain and the
    // first is the text.
    three = keys;
    EXPECT_EQ(three.GetCount(), 2UL);
    EXPECT_EQ(bytesOf(static_cast<WYString>(three[0])), "abc");
    three.DeleteAllKeys();
    EXPECT_EQ(three.GetCount(), 0UL);
}

TEST_F(ValuesTest, FindOptionsFlags) {
    WYVFFindOptions options;
    EXPECT_EQ(options.GetMatchWholeWord(), 0);
    EXPECT_EQ(options.GetMatchCase(), 0);
    EXPECT_EQ(options.GetMatchAccent(), 0);
    EXPECT_EQ(options.GetMatchCategories(), 1);
    EXPECT_EQ(options.GetComparison(), WYVFCOMPARISON_EQUAL);
    const auto flags = [&] { return WYVFFindTestAccess::flags(options); };
    // The first two options work inversely: turning one on clears its bit. From 11, whole word
    // clears 1 and gives 10, then case clears 2 and gives 8.
    EXPECT_EQ(flags(), 11);
    options.SetMatchWholeWord(1);
    EXPECT_EQ(flags(), 10);
    options.SetMatchCase(1);
    EXPECT_EQ(flags(), 8);
    EXPECT_EQ(options.SetComparison(WYVFCOMPARISON_LESS), 0UL);
    // The comparison shares the word with the option bits: LESS adds 0x40 to the 8 left above.
    EXPECT_EQ(flags(), 0x48);
    // 0x41 would bring in bit 1, which belongs to the whole-word option. A refused comparison
    // leaves the earlier one in force, as the unchanged 0x48 shows.
    EXPECT_EQ(options.SetComparison(static_cast<WYVFCOMPARISON>(0x41)), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(options.SetComparison(static_cast<WYVFCOMPARISON>(0x100)), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(flags(), 0x48);
    options.SetMatchCategories(0);
    // Categories work the other way round from their getter: switching the match off sets a bit.
    EXPECT_EQ(flags() & 0x400, 0x400);
}

TEST_F(ValuesTest, FullTextSearchOptions) {
    WYFTSearchOptions options;
    EXPECT_EQ(options.GetSortOrder(), 8UL);
    EXPECT_EQ(options.GetMaxDocuments(), 250UL);
    EXPECT_EQ(options.GetStemWords(), 1);
    EXPECT_EQ(options.GetThesaurusWords(), 0);
    // The first value that no longer fits in 16 bits. The setter refuses it and keeps the former
    // limit of 250.
    EXPECT_EQ(options.SetMaxDocuments(0x10000), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(options.GetMaxDocuments(), 250UL);
    EXPECT_EQ(options.SetSortOrder(33), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(options.SetSortOrder(96), 0UL);
    EXPECT_EQ(options.GetSortOrder(), 96UL);
    EXPECT_EQ(options.SetSortOrder(8), 0UL);
    EXPECT_EQ(options.GetSortOrder(), 8UL);
}
