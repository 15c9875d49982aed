// Full text over what a user reads in mail: a word that stands only in a rich-text body is found
// through the database's search and a view's, in every segment of a long body; a phrase never
// runs from one entry of a text list into the next; an index that holds no rich text yet (an
// earlier engine's) is built anew at its next update.
#include "dbfixture.h"

#include <sqlite3.h>

namespace {

class FullTextBodies : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db_ = makeDatabase();
        ASSERT_EQ(db_.Open(), 0UL);
    }
    void TearDown() override {
        db_.Close();
        DatabaseTest::TearDown();
    }

    // A memo with a subject, a text list of tags and a rich-text body.
    unsigned long addMemo(const char* subject, const std::vector<const char*>& tags, const std::string& body) {
        WYDocument doc;
        EXPECT_EQ(db_.CreateDocument(&doc, WYString("Memo")), 0UL);
        WYText subjectText, tagList;
        EXPECT_EQ(subjectText.Append(WYString(subject)), 0UL);
        for (const char* t : tags) EXPECT_EQ(tagList.Append(WYString(t)), 0UL);
        EXPECT_EQ(doc.CreateItem(WYString("Subject"), subjectText, WYITEMFLAG_SUMMARY, WYITEMOPTION_REPLACE_EXISTING,
                                 nullptr),
                  0UL);
        EXPECT_EQ(doc.CreateItem(WYString("Tags"), tagList, WYITEMFLAG_SUMMARY, WYITEMOPTION_REPLACE_EXISTING, nullptr),
                  0UL);
        WYRichText text;
        EXPECT_EQ(doc.CreateItem(WYString("Body"), &text, 0, WYITEMOPTION_REPLACE_EXISTING), 0UL);
        EXPECT_EQ(doc.GetItem(WYString("Body"), &text), 0UL);
        EXPECT_EQ(text.Append(WYString(body.c_str()), 1), 0UL);
        EXPECT_EQ(doc.Save(0), 0UL);
        return doc.GetNoteID();
    }

    // The note IDs the database's search finds, or the status.
    std::string found(const char* query) {
        WYDocumentArray result;
        const unsigned long status = db_.FTSearch(WYString(query), &result);
        if (status) return "status " + std::to_string(status);
        std::string ids;
        for (unsigned long i = 0; i < result.GetCount(); ++i) ids += (i ? "," : "") + std::to_string(result.GetNoteID(i));
        return ids;
    }

    WYDatabase db_;
};

const std::string kNoMatch = "status " + std::to_string(WYWARN_NOT_FOUND);

TEST_F(FullTextBodies, AWordOnlyInTheBodyIsFoundThroughTheDatabaseAndAView) {
    const unsigned long memo = addMemo("Weekly status", {"alphaone betatwo", "gammathree deltafour"},
                                       "The quokka report\nis ready for review");
    addMemo("Lunch", {"x"}, "Nothing to see here");
    ASSERT_EQ(db_.CreateFTIndex(0, WYString(""), nullptr), 0UL);
    const std::string id = std::to_string(memo);
    struct Case {
        const char* query;
        std::string found;
    } cases[] = {
        {"quokka", id},
        {"\"quokka report\"", id},
        // Paragraphs of one body are one item: a phrase may run on into the next paragraph.
        {"\"report is\"", id},
        {"\"gammathree deltafour\"", id},
        // Two entries of one list, two items: a phrase never runs from one into the next.
        {"\"betatwo gammathree\"", kNoMatch},
        {"\"deltafour the\"", kNoMatch},
        {"\"status the\"", kNoMatch},
    };
    for (const Case& c : cases) EXPECT_EQ(found(c.query), c.found) << c.query;

    WYViewFolder view;
    ASSERT_EQ(db_.CreateView(WYString("All"), &view), 0UL);
    ASSERT_EQ(view.Save(0), 0UL);
    ASSERT_EQ(view.Open(0), 0UL);
    WYVFNavigator hits;
    ASSERT_EQ(view.FTSearch(WYString("quokka"), &hits), 0UL);
    ASSERT_EQ(hits.GetEntryCount(), 1UL);
    WYVFEntry entry;
    ASSERT_EQ(hits.GotoFirst(&entry), 0UL);
    EXPECT_EQ(entry.GetNoteID(), memo);
    EXPECT_EQ(view.Close(), 0UL);
}

TEST_F(FullTextBodies, EverySegmentOfALongBodyIsIndexedAndChangesAreTakenIn) {
    // About 60 KB of text: the body is saved in two segments.
    std::string body;
    for (int i = 0; i < 1500; ++i) body += "paragraph number " + std::to_string(i) + " of the body\n";
    body += "the last words are wombat and numbat";
    const unsigned long memo = addMemo("Long", {"x"}, body);
    ASSERT_EQ(db_.CreateFTIndex(0, WYString(""), nullptr), 0UL);
    EXPECT_EQ(found("\"wombat and numbat\""), std::to_string(memo));

    // A changed body: its new words are found after an update, its old ones no more.
    WYDocument doc;
    ASSERT_EQ(db_.GetDocument(memo, &doc), 0UL);
    ASSERT_EQ(doc.Open(0), 0UL);
    WYRichText text;
    ASSERT_EQ(doc.GetItem(WYString("Body"), &text), 0UL);
    ASSERT_EQ(text.SetValue(WYString("a platypus now"), 1), 0UL);
    ASSERT_EQ(doc.Save(0), 0UL);
    WYFTIndexStatistics stats;
    ASSERT_EQ(db_.UpdateFTIndex(&stats), 0UL);
    EXPECT_EQ(stats.GetNumberOfDocsUpdated(), 1UL);
    EXPECT_EQ(found("platypus"), std::to_string(memo));
    EXPECT_EQ(found("wombat"), kNoMatch);
}

TEST_F(FullTextBodies, AnIndexWithoutRichTextIsBuiltAnewAtItsUpdate) {
    const unsigned long memo = addMemo("Status", {"x"}, "a quokka");
    ASSERT_EQ(db_.CreateFTIndex(0, WYString(""), nullptr), 0UL);
    ASSERT_EQ(db_.Close(), 0UL);
    // What an earlier engine left: an index without the body's words, and without the row that
    // says what it holds.
    sqlite3* file = nullptr;
    ASSERT_EQ(sqlite3_open(env_.file("test.qsf").c_str(), &file), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(file, "DELETE FROM ft_meta WHERE id = 2; DELETE FROM ft_text;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(file);
    ASSERT_EQ(db_.Open(), 0UL);
    EXPECT_EQ(found("quokka"), kNoMatch);
    ASSERT_EQ(db_.UpdateFTIndex(nullptr), 0UL);
    EXPECT_EQ(found("quokka"), std::to_string(memo));
}

}  // namespace
