// Collection snapshots changed in place: the entries taken out of a chunk give their key bytes
// back, so a snapshot changed over and over keeps the size of its entries.
#include "viewindex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using eng::view::DocRow;
using eng::view::Snapshot;
using eng::view::SortKey;

// The key of a main document: its category and subject, then its note ID.
std::string keyOf(const std::vector<SortKey>& keys, const std::string& cat, const std::string& subject, NOTEID note) {
    std::string key;
    const eng::formula::Value values[] = {eng::formula::Value::text(cat), eng::formula::Value::text(subject)};
    for (size_t k = 0; k < keys.size(); ++k) eng::view::appendKeyComponent(keys[k], &values[k], &key);
    for (int i = 3; i >= 0; --i) key.push_back(static_cast<char>((note >> (8 * i)) & 0xFF));
    return key;
}

TEST(Snapshots, ChangedInPlaceOverAndOverKeepTheirSize) {
    SortKey cat{"Cat", false, true, true, true}, subject{"Subject", false, true, true, false};
    const std::vector<SortKey> keys{cat, subject};
    constexpr NOTEID kDocuments = 600;
    std::vector<std::string> docKeys;
    for (NOTEID n = 1; n <= kDocuments; ++n)
        docKeys.push_back(keyOf(keys, "c" + std::to_string(n % 3), "subject " + std::to_string(100000 + n), n));
    std::vector<DocRow> rows;
    for (NOTEID n = 1; n <= kDocuments; ++n) rows.push_back(DocRow{n, 0, docKeys[n - 1]});
    std::sort(rows.begin(), rows.end(), [](const DocRow& a, const DocRow& b) { return a.key < b.key; });
    size_t at = 0;
    auto next = [&](DocRow* row) {
        if (at == rows.size()) return false;
        *row = rows[at++];
        return true;
    };
    std::shared_ptr<Snapshot> s = Snapshot::build(keys, 1, next, {});
    const size_t built = s->memoryBytes();
    auto none = [](NOTEID, std::vector<DocRow>*) {};
    // A few documents get a new subject again and again (each stays in its chunk's range).
    for (int round = 0; round < 400; ++round) {
        for (NOTEID n : {NOTEID(7), NOTEID(300), NOTEID(598)}) {
            const uint32_t i = s->findKey(docKeys[n - 1]);
            ASSERT_NE(i, eng::view::kNone) << round;
            s->eraseTree(i);
            docKeys[n - 1] = keyOf(keys, "c" + std::to_string(n % 3),
                                   "subject " + std::to_string(100000 + n) + "-" + std::to_string(round), n);
            ASSERT_TRUE(s->insertTree(DocRow{n, 0, docKeys[n - 1]}, none));
        }
        s->settle();
    }
    EXPECT_EQ(s->size(), kDocuments + 3);
    for (NOTEID n = 1; n <= kDocuments; ++n) ASSERT_NE(s->findKey(docKeys[n - 1]), eng::view::kNone) << n;
    EXPECT_LT(s->memoryBytes(), built + built / 2);
}

}  // namespace
