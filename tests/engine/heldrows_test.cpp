// The rows a new view index holds back: given back whole, and in the order of their keys' bytes
// (of equal keys, in the order they came), whatever the keys share or where they end.
#include "viewindex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using eng::view::HeldRows;
using eng::view::Row;

Row rowOf(NOTEID note, const std::string& key, const std::string& summary) {
    Row row;
    row.note = note;
    row.parent = note % 3 == 0 ? note + 1 : 0;
    row.key = key;
    row.summary.assign(summary.begin(), summary.end());
    return row;
}

// Holds the keys (note i + 1 for the i-th), sorts them and checks the order against a stable
// sort of the same keys, and every row's values.
void expectSorted(const std::vector<std::string>& keys) {
    HeldRows held;
    for (size_t i = 0; i < keys.size(); ++i)
        held.add(rowOf(static_cast<NOTEID>(i + 1), keys[i], "summary " + std::to_string(i)));
    std::vector<size_t> expected(keys.size());
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = i;
    std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    held.sortByKey();
    ASSERT_EQ(held.size(), keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        const HeldRows::Held& h = held.byKey(k);
        const size_t i = expected[k];
        ASSERT_EQ(h.note, i + 1) << "at " << k;
        EXPECT_EQ(h.key(), keys[i]);
        EXPECT_EQ(h.summary(), "summary " + std::to_string(i));
        EXPECT_EQ(h.parent, (i + 1) % 3 == 0 ? i + 2 : 0);
    }
}

TEST(HeldRows, SortByKeyBytesWhereverTheKeysDifferOrEnd) {
    using namespace std::string_literals;
    const std::string common = "Category 007\0Subject "s;  // longer than two prefixes of 8 bytes
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"differ after the prefixes", {common + "b", common + "a", common + "c", "Category 006\0Z"s}},
        {"one key starts another", {"abcdefgh", "abcdefghi", "abc", "", "abcdefgh\0"s, "abcdefgh\0\0\0\0\0\0\0\0\0"s}},
        {"zero bytes against the end", {"ab\0"s, "ab", "ab\0\0"s, "a\0b"s, "a"}},
        {"high bytes above low", {"\x80"s, "\x7F"s, "\xFF\xFF"s, "\x01"s, "\xFF"s}},
        {"equal keys keep their order", {"same key 12345678", "other", "same key 12345678", "same key 12345678"}},
        {"one row", {"only"}},
        {"none", {}},
    };
    for (const auto& [name, keys] : cases) {
        SCOPED_TRACE(name);
        expectSorted(keys);
    }
}

TEST(HeldRows, ManyKeysWithLongSharedStartsAndRowsLargerThanABlock) {
    std::mt19937 random(7);
    std::vector<std::string> keys;
    for (int i = 0; i < 20000; ++i) {
        std::string key = "Category " + std::to_string(random() % 5) + std::string(random() % 20, 'x');
        for (int n = random() % 4; n > 0; --n) key.push_back(static_cast<char>(random() % 3));
        keys.push_back(key);
    }
    keys.push_back(std::string(5 << 20, 'k'));  // a row of its own block
    keys.push_back(std::string(5 << 20, 'k') + "z");
    expectSorted(keys);
}

}  // namespace
