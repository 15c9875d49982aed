// Collection snapshots changed in place: the entries taken out of a chunk give their key bytes
// back, so a snapshot changed over and over keeps the size of its entries. Snapshots read as they
// are walked answer as one built whole, and hand a failure of what they read to the caller.
#include "engine.h"
#include "viewindex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using eng::view::DocRow;
using eng::view::Feed;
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

// The snapshot built whole of main documents in key order (and responses by parent).
std::shared_ptr<Snapshot> builtFrom(const std::vector<SortKey>& keys, const std::vector<DocRow>& rows,
                                    Snapshot::Responses responses = {}) {
    size_t at = 0;
    return Snapshot::build(
        keys, 1,
        [&](DocRow* row) {
            if (at == rows.size()) return false;
            *row = rows[at++];
            return true;
        },
        std::move(responses));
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
    std::shared_ptr<Snapshot> s = builtFrom(keys, rows);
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

// Main documents in key order from a list, failing with `failure` once `failAfter` were given.
class ListFeed : public Feed {
public:
    ListFeed(const std::vector<DocRow>& rows, size_t failAfter = SIZE_MAX, STATUS failure = NOERROR)
        : rows_(rows), failAfter_(failAfter), failure_(failure) {}
    STATUS next(DocRow* row, bool* got) override {
        if (at_ == failAfter_) return failure_;
        *got = at_ < rows_.size();
        if (*got) *row = rows_[at_++];
        return NOERROR;
    }
    bool changed() const override { return false; }
    bool ownState() const override { return true; }

private:
    const std::vector<DocRow>& rows_;
    size_t at_ = 0, failAfter_;
    STATUS failure_;
};

// Documents under three categories, many batches of the stream long, sorted by key.
std::vector<DocRow> categorisedRows(const std::vector<SortKey>& keys, NOTEID count) {
    std::vector<DocRow> rows;
    for (NOTEID n = 1; n <= count; ++n)
        rows.push_back(DocRow{n, 0, keyOf(keys, "c" + std::to_string(n % 3), "s" + std::to_string(100000 + n), n)});
    std::sort(rows.begin(), rows.end(), [](const DocRow& a, const DocRow& b) { return a.key < b.key; });
    return rows;
}

// Each question put to a fresh streamed snapshot (so that it meets the stream where it stands)
// gets the answer of the snapshot built whole: near the start, across batches, past the end.
TEST(Snapshots, ReadAsTheyAreWalkedAnswerAsBuiltWhole) {
    SortKey cat{"Cat", false, true, true, true}, subject{"Subject", false, true, true, false};
    const std::vector<SortKey> keys{cat, subject};
    const std::vector<DocRow> rows = categorisedRows(keys, 6000);
    const std::shared_ptr<Snapshot> whole = builtFrom(keys, rows);
    const uint32_t n = whole->size();
    ASSERT_EQ(n, 6003u);
    const auto streamed = [&] { return Snapshot::stream(keys, 1, std::make_unique<ListFeed>(rows), {}); };
    for (uint32_t i : {0u, 1u, 1023u, 1024u, 2000u, 2001u, 4500u, n - 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(streamed()->key(i), whole->key(i));
        EXPECT_EQ(streamed()->at(i).id, whole->at(i).id);
        EXPECT_EQ(streamed()->nextAtMost(i + 1, 0), whole->nextAtMost(i + 1, 0));
        EXPECT_EQ(streamed()->subtreeEnd(i), whole->subtreeEnd(i));
        EXPECT_EQ(streamed()->countAtLevel(0, i + 1, 1), whole->countAtLevel(0, i + 1, 1));
        EXPECT_EQ(streamed()->findKey(whole->key(i)), i);
        COLLECTIONPOSITION pos{}, fromStream{};
        whole->position(i, &pos);
        uint32_t located = eng::view::kNone;
        EXPECT_TRUE(streamed()->locate(pos, &located));
        EXPECT_EQ(located, i);
        streamed()->position(i, &fromStream);
        EXPECT_EQ(std::memcmp(&fromStream, &pos, sizeof pos), 0);
    }
    EXPECT_FALSE(streamed()->has(n));
    EXPECT_EQ(streamed()->size(), n);
    EXPECT_EQ(streamed()->findKey(rows.back().key + "x"), eng::view::kNone);
    const std::string beyond(1, '\xFF');
    EXPECT_EQ(streamed()->partition(0, eng::view::kNone, [&](std::string_view k) { return k < beyond; }), n);
    // The third category, found by its place among the categories.
    EXPECT_EQ(streamed()->nthAtLevel(0, eng::view::kNone, 0, 3), whole->nthAtLevel(0, n, 0, 3));
    EXPECT_EQ(streamed()->nthAtLevel(0, eng::view::kNone, 0, 4), eng::view::kNone);
    // A copy to be changed holds every entry.
    EXPECT_EQ(streamed()->copy()->size(), n);
}

// A search given the bytes its test compares with answers as the test alone does, where the heads
// that the chunks keep tie (long shared starts), where keys begin other keys or end inside a head,
// for wanted bytes shorter than the bytes a chunk's keys share, and over chunks with responses.
TEST(Snapshots, SearchesByBytesAnswerAsTheirTest) {
    SortKey cat{"Cat", false, true, true, true}, subject{"Subject", true, true, true, false};
    const std::vector<SortKey> keys{cat, subject};
    std::vector<DocRow> rows;
    Snapshot::Responses responses;
    const char* const starts[] = {"", "a", "ab", "abcdefgh", "abcdefghij-long-shared-start-", "b"};
    NOTEID note = 1;
    for (const char* c : {"c0", "c1", "c10"})
        for (const char* start : starts)
            for (int k = 0; k < 70; ++k) {
                const std::string text = start + (k % 7 == 0 ? std::string() : std::to_string(k * 37 % 100));
                rows.push_back(DocRow{note, 0, keyOf(keys, c, text, note)});
                if (k == 3 && c == std::string("c0")) responses[note].push_back(DocRow{note + 100000, note, keyOf(keys, c, "r", note + 100000)});
                ++note;
            }
    std::sort(rows.begin(), rows.end(), [](const DocRow& a, const DocRow& b) { return a.key < b.key; });
    const std::shared_ptr<Snapshot> s = builtFrom(keys, rows, responses);
    const uint32_t n = s->size();
    ASSERT_GT(n, 5 * 128u);
    // Each key, and each with a byte less, a byte more, a last byte changed, and as far as each
    // of its components; searched over the whole snapshot and over ranges starting at entries
    // that are no responses.
    std::vector<std::string> wanted{std::string(), std::string(1, '\xFF')};
    for (uint32_t i = 0; i < n; i += 3) {
        const std::string k(s->key(i));
        wanted.push_back(k);
        wanted.push_back(k.substr(0, k.size() - 1));
        wanted.push_back(k + '\x01');
        wanted.push_back(k.substr(0, k.size() - 1) + static_cast<char>(k.back() + 1));
        wanted.push_back(k.substr(0, k.size() - 5));
    }
    std::vector<uint32_t> froms{0};
    for (uint32_t i = 1; i < n; i += 97)
        if (!eng::view::isResponseEntry(s->at(i))) froms.push_back(i);
    for (const std::string& w : wanted) {
        const std::string_view below = w;
        const auto test = [&](std::string_view k) { return k < below; };
        for (const uint32_t from : froms)
            for (const uint32_t to : {n, std::min(n, from + 200)})
                ASSERT_EQ(s->partition(from, to, test, &below), s->partition(from, to, test))
                    << "from " << from << " to " << to << " wanted size " << w.size();
    }
}

// A failure of the stream goes to the caller that needed more entries, and to every later one;
// the entries read before it stay, and the snapshot is no state to keep.
TEST(Snapshots, ReadAsTheyAreWalkedHandTheirFailureOn) {
    SortKey cat{"Cat", false, true, true, true}, subject{"Subject", false, true, true, false};
    const std::vector<SortKey> keys{cat, subject};
    const std::vector<DocRow> rows = categorisedRows(keys, 6000);
    const std::shared_ptr<Snapshot> s =
        Snapshot::stream(keys, 1, std::make_unique<ListFeed>(rows, 3000, ERR_CORRUPT), {});
    EXPECT_TRUE(s->has(100));
    EXPECT_EQ(s->at(100).level, 1);
    try {
        (void)s->size();
        ADD_FAILURE() << "the whole snapshot read past the failure";
    } catch (const eng::StatusError& e) {
        EXPECT_EQ(e.status, ERR_CORRUPT);
    }
    EXPECT_EQ(s->complete(), ERR_CORRUPT);
    EXPECT_TRUE(s->spoiled());
    EXPECT_EQ(s->key(100), Snapshot::stream(keys, 1, std::make_unique<ListFeed>(rows), {})->key(100));
}

}  // namespace
