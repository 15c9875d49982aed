// Full text: the index follows changed notes, queries are words, phrases, wildcards and
// operators (never anything else), and a collection can become its list of hits.
#include "view_fixture.h"

namespace {

class FullText : public EngineViews {
protected:
    void SetUp() override {
        EngineViews::SetUp();
        db_ = makeDb();
        one_ = saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Subject", "Quarterly report"}, {"Body", "sales figures déjà vu"}});
        two_ = saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Subject", "Lunch"}, {"Body", "report of the sales lunch"}});
        saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Subject", "Other"}, {"Body", "nothing here"}});
    }
    // The note IDs found, ascending, or the status.
    std::string find(const char* query, DWORD options = 0) {
        DHANDLE search = NULLHANDLE;
        EXPECT_EQ(EngFullTextOpenSearch(&search), 0);
        MEMHANDLE table = NULLHANDLE;
        DWORD hits = 0;
        STATUS st = EngFullTextSearch(db_, &search, 0, query, options | FT_SEARCH_RET_IDTABLE, 0, 0, &hits, 0, &table);
        EXPECT_EQ(EngFullTextCloseSearch(search), 0);
        if (st) return "error " + std::to_string(st);
        std::string out;
        for (DWORD id : ids(table)) out += (out.empty() ? "" : ",") + std::to_string(id);
        EngIdTableDestroy(table);
        return out;
    }
    DBHANDLE db_ = NULLHANDLE;
    NOTEID one_ = 0, two_ = 0;
};

TEST_F(FullText, QueriesFindWordsPhrasesAndWildcards) {
    EXPECT_EQ(find("report"), "error " + std::to_string(ERR_FT_NOT_INDEXED));
    TIMEDATE last;
    EXPECT_EQ(EngFullTextGetLastIndexed(db_, &last), ERR_FT_NOT_INDEXED);
    FT_INDEX_STATS stats{};
    ASSERT_EQ(EngFullTextIndex(db_, 0, nullptr, &stats), 0);
    EXPECT_EQ(stats.DocsAdded, 3u);
    EXPECT_EQ(EngFullTextGetLastIndexed(db_, &last), 0);
    const std::string both = std::to_string(one_) + "," + std::to_string(two_);
    struct Case {
        const char* query;
        std::string found;
    } cases[] = {
        {"REPORT", both},
        {"report sales", both},
        {"\"sales lunch\"", std::to_string(two_)},
        {"quart*", std::to_string(one_)},
        {"deja", std::to_string(one_)},
        {"report NOT lunch", std::to_string(one_)},
        {"lunch OR quarterly", both},
        // A phrase stays inside one item: Subject "Quarterly report", Body "sales figures".
        {"\"report sales\"", "error " + std::to_string(ERR_FT_NO_MATCH)},
        {"\"lunch report\"", "error " + std::to_string(ERR_FT_NO_MATCH)},
        // Operators are capitals; any other case is the word, also alone.
        {"lunch or quarterly", "error " + std::to_string(ERR_FT_NO_MATCH)},
        {"the", std::to_string(two_)},
        {"And", "error " + std::to_string(ERR_FT_NO_MATCH)},
        {"(lunch OR quarterly) AND figures", std::to_string(one_)},
        {"absent", "error " + std::to_string(ERR_FT_NO_MATCH)},
        // Hostile queries: syntax of the index is never passed through.
        {"body:report", "error " + std::to_string(ERR_FT_NO_MATCH)},
        {"report\" OR \"x", "error " + std::to_string(ERR_FT_NO_MATCH)},
        {"NEAR(report sales)", "error " + std::to_string(ERR_FT_NO_MATCH)},
        {"AND report", "error " + std::to_string(ERR_FT_QUERY)},
        {"(report", "error " + std::to_string(ERR_FT_QUERY)},
        {"\"open", "error " + std::to_string(ERR_FT_QUERY)},
        {"'; DROP TABLE notes; --", "error " + std::to_string(ERR_FT_NO_MATCH)},
    };
    for (const Case& k : cases) EXPECT_EQ(find(k.query), k.found) << k.query;
}

TEST_F(FullText, TheIndexTakesInChangesAndResultsCarryScores) {
    ASSERT_EQ(EngFullTextIndex(db_, 0, nullptr, nullptr), 0);
    NOTEID three = saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Subject", "report report report"}});
    ASSERT_EQ(EngNoteDelete(db_, one_, 0), 0);
    // Before the index is brought up to date: the deleted document is left out, the new one
    // is not found yet.
    EXPECT_EQ(find("report"), std::to_string(two_));
    EXPECT_EQ(find("quarterly"), "error " + std::to_string(ERR_FT_NO_MATCH));
    FT_INDEX_STATS stats{};
    ASSERT_EQ(EngFullTextIndex(db_, FT_INDEX_UPDATE, nullptr, &stats), 0);
    EXPECT_EQ(stats.DocsAdded, 1u);
    EXPECT_EQ(stats.DocsDeleted, 1u);
    DHANDLE search = NULLHANDLE;
    ASSERT_EQ(EngFullTextOpenSearch(&search), 0);
    MEMHANDLE buffer = NULLHANDLE;
    ASSERT_EQ(EngFullTextSearch(db_, &search, 0, "report", 0x288, 250, 0, nullptr, 0, &buffer), 0);
    EngFullTextCloseSearch(search);
    const auto* p = static_cast<const uint8_t*>(EngMemLock(buffer));
    DWORD count, first;
    std::memcpy(&count, p, 4);
    std::memcpy(&first, p + 8, 4);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(p[4] & FT_RESULTS_SCORES, FT_RESULTS_SCORES);
    EXPECT_EQ(first, three);  // the best match first
    EXPECT_EQ(p[8 + 4 * count], 100);
    EXPECT_LT(p[8 + 4 * count + 1], 100);
    EngMemUnlock(buffer);
    EngMemFree(buffer);
}

TEST_F(FullText, ACollectionBecomesItsListOfHits) {
    ASSERT_EQ(EngFullTextIndex(db_, 0, nullptr, nullptr), 0);
    NOTEID view = saveView(db_, "All", {{"Subject", true}});
    HCOLLECTION c = 0;
    ASSERT_EQ(EngCollectionOpen(db_, db_, view, COLLECTION_OPEN_UPDATE, 0, &c, nullptr, nullptr, nullptr, nullptr), 0);
    DHANDLE search = NULLHANDLE;
    ASSERT_EQ(EngFullTextOpenSearch(&search), 0);
    DWORD hits = 0;
    MEMHANDLE table = NULLHANDLE;
    ASSERT_EQ(EngFullTextSearch(db_, &search, c, "report", 0x288 | 0x11, 250, 0, &hits, 0, &table), 0);
    EngFullTextCloseSearch(search);
    EXPECT_EQ(hits, 2u);
    EngIdTableDestroy(table);
    COLLECTIONPOSITION pos = at({0});
    MEMHANDLE buffer = NULLHANDLE;
    WORD length = 0;
    DWORD returned = 0;
    ASSERT_EQ(QIFReadEntries(c, &pos, NAVIGATE_NEXT_HIT, 1, NAVIGATE_NEXT_HIT, 5, 0x8685, &buffer, &length, nullptr,
                             &returned, nullptr),
              0);
    EXPECT_EQ(returned, 2u);
    EXPECT_EQ(docNumber(pos), "2");
    const auto* p = static_cast<const uint8_t*>(EngMemLock(buffer));
    EXPECT_EQ(p[8], 100);  // the score word of the first hit
    EngMemUnlock(buffer);
    EngMemFree(buffer);
    EXPECT_EQ(QIFReadEntries(c, &pos, NAVIGATE_NEXT_HIT, 1, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr),
              ERR_NOT_FOUND);
    EngCollectionClose(c);
}

// A search of an index that nothing changed after takes its hits as they are: a deletion right
// after the update (in the same hundredth, as a test makes it) takes that away again.
TEST_F(FullText, ADocumentDeletedRightAfterAnUpdateIsLeftOut) {
    ASSERT_EQ(EngFullTextIndex(db_, 0, nullptr, nullptr), 0);
    EXPECT_EQ(find("report"), std::to_string(one_) + "," + std::to_string(two_));
    ASSERT_EQ(EngNoteDelete(db_, one_, 0), 0);
    EXPECT_EQ(find("report"), std::to_string(two_));
    EXPECT_EQ(find("quarterly"), "error " + std::to_string(ERR_FT_NO_MATCH));
}

}  // namespace

// Deletion stubs stay for the replica's cutoff interval and go after it (0 days keeps them);
// an index that took changes in before they went is built anew, so that a document deleted
// then is not found any more.
TEST_F(FullText, StubsPastTheCutoffIntervalGoAndTheIndexForgetsTheirDocuments) {
    constexpr int64_t kDay = 8640000;
    auto stubs = [&] {
        DHANDLE table = NULLHANDLE;
        TIMEDATE all{{0xFFFFFFFFu, 0xFFFFFFFFu}}, until{};
        EXPECT_EQ(EngDbGetModifiedNoteIds(db_, NOTE_CLASS_DOCUMENT | NOTE_CLASS_WITH_STUBS, all, &until, &table), 0);
        std::string out;
        for (DWORD id : ids(table))
            if (id & NOTEID_DELETED_MASK) out += (out.empty() ? "" : ",") + std::to_string(id & ~NOTEID_DELETED_MASK);
        EngIdTableDestroy(table);
        return out;
    };
    DBREPLICAINFO replica{};
    ASSERT_EQ(EngDbGetReplicaInfo(db_, &replica), 0);
    EXPECT_EQ(replica.RemoveOldDays, 90);  // a new database's interval
    replica.RemoveOldDays = 10;
    ASSERT_EQ(EngDbSetReplicaInfo(db_, &replica), 0);
    ASSERT_EQ(EngFullTextIndex(db_, 0, nullptr, nullptr), 0);
    ASSERT_EQ(EngNoteDelete(db_, one_, 0), 0);
    EngTestAdvanceClock(5 * kDay);
    const NOTEID later = saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Subject", "later"}});
    ASSERT_EQ(EngNoteDelete(db_, later, 0), 0);
    EXPECT_EQ(stubs(), std::to_string(one_) + "," + std::to_string(later));
    EngTestAdvanceClock(6 * kDay);  // the first stub is 11 days old
    ASSERT_EQ(EngNoteDelete(db_, two_, 0), 0);
    EXPECT_EQ(stubs(), std::to_string(two_) + "," + std::to_string(later));
    ASSERT_EQ(EngFullTextIndex(db_, FT_INDEX_UPDATE, nullptr, nullptr), 0);
    EXPECT_EQ(find("quarterly"), "error " + std::to_string(ERR_FT_NO_MATCH));

    replica.RemoveOldDays = 0;
    ASSERT_EQ(EngDbSetReplicaInfo(db_, &replica), 0);
    EngTestAdvanceClock(400 * kDay);
    const NOTEID last = saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Subject", "last"}});
    ASSERT_EQ(EngNoteDelete(db_, last, 0), 0);
    EXPECT_EQ(stubs(), std::to_string(two_) + "," + std::to_string(later) + "," + std::to_string(last));
}
