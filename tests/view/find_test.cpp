// Find by key and full-text search: one and several keys, partial and whole-word matches,
// categories, comparisons, navigators over the matches, and full-text results with scores.
#include "collection.h"

namespace {

class FindTest : public CollectionTest {
protected:
    // A flat view sorted by subject over fruit and the categorised documents.
    NOTEID makeFlat() {
        for (const char* fruit : {"apricot", "apple", "banana", "avocado"})
            document({{"Category", "Fruit"}, {"Subject", fruit}});
        return makeView("By Subject", {{"Subject"}});
    }
};

std::string subjectOf(const WYVFEntry& entry) { return bytesOf(WYText(entry[WYString("Subject")])[0]); }

}  // namespace

TEST_F(FindTest, KeysFindCategoriesAndDocuments) {
    makeCategorized();
    WYViewFolder view = viewOf(viewID_);
    ASSERT_EQ(view.Open(0), 0UL);
    WYVFEntry entry;
    unsigned long count = 99;
    // One key on the categorised column: the category itself.
    ASSERT_EQ(view.Find(WYString("Green"), &entry, &count, nullptr), 0UL);
    EXPECT_TRUE(entry.IsCategory());
    EXPECT_EQ(bytesOf(WYText(entry[0])[0]), "Green");
    EXPECT_EQ(count, 1UL);
    // The view's position moved there: the next entry is its document.
    ASSERT_EQ(view.GotoNext(&entry), 0UL);
    EXPECT_EQ(entry.GetNoteID(), expected_[6].id);
    // Two keys: a document under its category; the default options match the start of a text.
    WYVFFindKeys keys;
    ASSERT_EQ(keys.Append(WYString("Blue")), 0UL);
    ASSERT_EQ(keys.Append(WYString("b")), 0UL);
    ASSERT_EQ(view.Find(keys, &entry, &count, nullptr), 0UL);
    EXPECT_EQ(entry.GetNoteID(), expected_[4].id);
    EXPECT_EQ(count, 1UL);
    WYVFFindOptions whole;
    whole.SetMatchWholeWord(1);
    EXPECT_EQ(view.Find(keys, whole, &entry, &count, nullptr), WYWARN_NOT_FOUND);
    EXPECT_EQ(count, 0UL);
    // No match leaves the position; with throw-all on it is still only returned.
    WYVFPosition before, after;
    ASSERT_EQ(view.GetPosition(&before), 0UL);
    {
        ThrowAll all;
        EXPECT_EQ(view.Find(WYString("Purple"), &entry, &count, nullptr), WYWARN_NOT_FOUND);
    }
    ASSERT_EQ(view.GetPosition(&after), 0UL);
    EXPECT_TRUE(before == after);
    // More keys than sorted columns; an empty key set.
    ASSERT_EQ(keys.Append(WYString("x")), 0UL);
    EXPECT_EQ(view.Find(keys, &entry, &count, nullptr), WYERR_TOO_MANY_KEYS);
    EXPECT_EQ(view.Find(WYVFFindKeys(), &entry, &count, nullptr), WYERR_UNINITIALIZED_ARGUMENT);
    // An engine that cannot count the matches is asked again without the count: one match.
    EngTestFailCall("EngCollectionFindByKey", 1, ERR_FIND_NO_COUNT);
    ASSERT_EQ(view.Find(WYString("Blue"), &entry, &count, nullptr), 0UL);
    EXPECT_EQ(count, 1UL);
    EngTestClearFailures();
    // A key that no WYString can stand for is refused before the handle is looked at.
    const std::string big(0xFFFE, 'k');
    EXPECT_EQ(WYViewFolder().Find(WYString(wytest::engineText(big.data()), big.size()), &entry, &count, nullptr),
              WYERR_STRING_TOO_LONG);
    EXPECT_EQ(WYViewFolder().Find(WYString("x"), &entry, &count, nullptr), WYERR_OBJECT_NOT_INITIALIZED);
    view.Close();
}

TEST_F(FindTest, MatchesMakeANavigator) {
    WYViewFolder view = viewOf(makeFlat());
    ASSERT_EQ(view.Open(0), 0UL);
    WYVFEntry entry;
    unsigned long count = 0;
    WYVFNavigator found;
    ASSERT_EQ(view.Find(WYString("a"), &entry, &count, &found), 0UL);
    EXPECT_EQ(count, 3UL);
    EXPECT_EQ(subjectOf(entry), "apple");
    EXPECT_EQ(found.GetEntryCount(), 3UL);
    std::vector<std::string> walked;
    for (unsigned long s = found.GotoFirst(&entry); s == 0; s = found.GotoNext(&entry)) walked.push_back(subjectOf(entry));
    EXPECT_EQ(walked, (std::vector<std::string>{"apple", "apricot", "avocado"}));
    EXPECT_EQ(found.GotoPrevious(&entry), 0UL);
    EXPECT_EQ(subjectOf(entry), "apricot");
    EXPECT_EQ(subjectOf(found[2]), "avocado");
    EXPECT_EQ(thrown([&] { found[3]; }), WYERR_SUBSCRIPT);
    EXPECT_EQ(found.Refresh(), WYERR_SEARCH_RESULT);
    EXPECT_EQ(found.Find(WYString("a"), &entry, &count, nullptr), WYERR_SEARCH_RESULT);
    WYNoteArray documents(found);
    EXPECT_EQ(documents.GetCount(), 3UL);

    // A comparison finds the run of entries after the key; the navigator starts at its first.
    WYVFFindOptions after;
    ASSERT_EQ(after.SetComparison(WYVFCOMPARISON_GREATER), 0UL);
    ASSERT_EQ(view.Find(WYString("apricot"), after, &entry, &count, &found), 0UL);
    EXPECT_EQ(count, 2UL);
    ASSERT_EQ(found.GotoFirst(&entry), 0UL);
    EXPECT_EQ(subjectOf(entry), "avocado");
    ASSERT_EQ(found.GotoNext(&entry), 0UL);
    EXPECT_EQ(subjectOf(entry), "banana");
    EXPECT_EQ(found.GotoNext(&entry), WYWARN_NOT_FOUND);

    // A match outside a descendants navigator's range.
    document({{"Category", "Veg"}, {"Subject", "carrot"}});
    WYViewFolder categorized = viewOf(makeView("By Category", {{"Category", true}, {"Subject"}}));
    ASSERT_EQ(categorized.Open(0), 0UL);
    ASSERT_EQ(categorized.GotoFirst(nullptr), 0UL);  // Fruit
    WYVFNavigator children;
    ASSERT_EQ(categorized.GetChildren(&children), 0UL);
    WYVFFindKeys keys;
    keys.Append(WYString("Fruit"));
    keys.Append(WYString("banana"));
    ASSERT_EQ(children.Find(keys, &entry, &count, nullptr), 0UL);
    EXPECT_EQ(subjectOf(entry), "banana");
    WYVFFindKeys elsewhere;
    elsewhere.Append(WYString("Veg"));
    elsewhere.Append(WYString("carrot"));
    EXPECT_EQ(children.Find(elsewhere, &entry, &count, nullptr), WYWARN_NOT_FOUND);
    EXPECT_EQ(count, 0UL);
    categorized.Close();
    view.Close();
}

TEST_F(FindTest, FullTextResults) {
    makeCategorized();
    ASSERT_EQ(db_.CreateFTIndex(0, WYString(""), nullptr), 0UL);
    EXPECT_EQ(db_.IsFTIndexed(), 1);
    WYViewFolder view = viewOf(viewID_);
    ASSERT_EQ(view.Open(0), 0UL);
    WYVFNavigator result;
    ASSERT_EQ(view.FTSearch(WYString("a1"), &result), 0UL);
    EXPECT_EQ(result.IsFTSearch(), 1);
    ASSERT_EQ(result.GetEntryCount(), 3UL);
    WYVFEntry entry;
    ASSERT_EQ(result.GotoLast(&entry), 0UL);
    WYVFPosition position;
    ASSERT_EQ(result.GetPosition(&position), 0UL);
    EXPECT_EQ(bytesOf(position.GetDocNumber('.')), "3");
    EXPECT_EQ(result.GotoNext(&entry), WYWARN_NOT_FOUND);
    EXPECT_EQ(result.GotoParent(&entry), WYWARN_NOT_FOUND);
    EXPECT_EQ(thrown([&] { result[3]; }), WYERR_SUBSCRIPT);
    EXPECT_EQ(result.Refresh(), WYERR_SEARCH_RESULT);
    std::vector<NOTEID> hits;
    for (unsigned long s = result.GotoFirst(&entry); s == 0; s = result.GotoNext(&entry)) {
        EXPECT_GT(entry.GetFTSearchScore(), 0UL);
        EXPECT_EQ(entry.GetSiblingCount(), 3UL);
        hits.push_back(entry.GetNoteID());
        WYDocument document;
        ASSERT_EQ(entry.GetDocument(&document), 0UL);
        EXPECT_EQ(document.GetFTSearchScore(), entry.GetFTSearchScore());
    }
    std::sort(hits.begin(), hits.end());
    EXPECT_EQ(hits, (std::vector<NOTEID>{expected_[1].id, expected_[2].id, expected_[3].id}));

    // Within the result: the search refines it.
    WYFTSearchOptions options;
    ASSERT_EQ(view.FTSearch(WYString("re"), &result, options, result), 0UL);
    EXPECT_EQ(result.GetEntryCount(), 2UL);

    // Nothing found: an empty result.
    WYVFNavigator nothing;
    EXPECT_EQ(view.FTSearch(WYString("zebra"), &nothing), WYWARN_NOT_FOUND);
    EXPECT_EQ(nothing.GetEntryCount(), 0UL);
    EXPECT_EQ(nothing.GetEntry(&entry), WYERR_NO_ENTRIES);
    EXPECT_EQ(view.FTSearch(WYString(""), &nothing), WYERR_NULL_STRING);
    // A query that does not hold together is refused with the engine's status; the result
    // navigator is closed and answers with it.
    const unsigned long refused = view.FTSearch(WYString("\"a1 AND ( OR"), &nothing);
    EXPECT_EQ(refused & ERR_MASK, static_cast<unsigned long>(ERR_FT_QUERY));
    EXPECT_EQ(nothing.GotoFirst(&entry), refused);
    view.Close();

    // The database's own search gives documents with scores.
    WYDocumentArray documents;
    ASSERT_EQ(db_.FTSearch(WYString("b1 OR c1"), &documents), 0UL);
    EXPECT_EQ(documents.GetCount(), 2UL);
    EXPECT_EQ(documents.IsFTSearch(), 1);
    EXPECT_GT(documents[0].GetFTSearchScore(), 0UL);
    EXPECT_EQ(documents.Add(static_cast<unsigned long>(expected_[1].id)), WYERR_FT_RESULT);
    EXPECT_EQ(db_.FTSearch(WYString("zebra"), &documents), WYWARN_NOT_FOUND);
    EXPECT_EQ(documents.GetCount(), 0UL);
    WYDatetime when;
    EXPECT_EQ(db_.GetLastFTIndexed(&when), 0UL);
    ASSERT_EQ(db_.DeleteFTIndex(), 0UL);
    EXPECT_EQ(db_.IsFTIndexed(), 0);
}
