// Formula searches: the options, the window of modification dates, the maximum, the note
// classes searched, empty results, and engine failures that must not read as "no match".
#include "searchfixture.h"

namespace {

constexpr TIMEDATE kWildcard = {{0xFFFFFFFFu, 0xFFFFFFFFu}};

bool sameWords(const TIMEDATE& a, const TIMEDATE& b) {
    return a.Innards[0] == b.Innards[0] && a.Innards[1] == b.Innards[1];
}

class Search : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        for (int i = 0; i < 10; ++i) docs_.push_back(store(NOTE_CLASS_DOCUMENT, i));  // N = 0 .. 9
        form_ = store(NOTE_CLASS_FORM, 100);
        view_ = store(NOTE_CLASS_VIEW, 100);
    }
    // The IDs of the documents with N in [first, last].
    std::vector<DWORD> docs(int first, int last) const {
        return std::vector<DWORD>(docs_.begin() + first, docs_.begin() + last + 1);
    }
    WYDatetime when(NOTEID id) { return WYDatetime(modified_[id]); }

    std::vector<NOTEID> docs_;
    NOTEID form_ = 0;
    NOTEID view_ = 0;
};

}  // namespace

TEST_F(Search, OptionsDefaultsSettersAndCopies) {
    WYSearchOptions options;
    EXPECT_EQ(options.GetClassID(), WYCLASSID_WYSEARCHOPTIONS);
    EXPECT_TRUE(sameWords(*options.GetBeginDate().GetTIMEDATE(), kWildcard));
    EXPECT_TRUE(sameWords(*options.GetEndDate().GetTIMEDATE(), kWildcard));
    EXPECT_TRUE(sameWords(*options.GetCompletedDate().GetTIMEDATE(), kWildcard));
    EXPECT_EQ(options.GetMaxPendrel(), 0UL);
    EXPECT_EQ(options.GetNoteType(), 1);

    const WYDatetime begin = when(docs_[2]);
    ASSERT_EQ(options.SetBeginDate(begin), 0UL);
    ASSERT_EQ(options.SetEndDate(WYString("03/02/2024 10:00:00 AM")), 0UL);
    ASSERT_EQ(options.SetMaxPendrel(7), 0UL);
    ASSERT_EQ(options.SetNoteType(0x7FFF), 0UL);
    WYSearchOptions copy(options);
    WYSearchOptions assigned;
    assigned = options;
    const WYSearchOptions& self = assigned;
    assigned = self;
    for (const WYSearchOptions* o : {&copy, &assigned}) {
        EXPECT_TRUE(sameWords(*o->GetBeginDate().GetTIMEDATE(), *begin.GetTIMEDATE()));
        EXPECT_TRUE(sameWords(*o->GetEndDate().GetTIMEDATE(), *options.GetEndDate().GetTIMEDATE()));
        EXPECT_EQ(o->GetMaxPendrel(), 7UL);
        EXPECT_EQ(o->GetNoteType(), 0x7FFF);
    }
    // A date that does not parse, or a null one, changes nothing.
    unsigned long parser = 0;
    WYDatetime probe(WYString("no date"), &parser);
    ASSERT_NE(parser, 0UL);
    EXPECT_EQ(options.SetBeginDate(WYString("no date")), parser);
    EXPECT_EQ(options.SetEndDate(WYDatetime()), 0xC000001FUL);
    EXPECT_TRUE(sameWords(*options.GetBeginDate().GetTIMEDATE(), *begin.GetTIMEDATE()));
    EXPECT_TRUE(sameWords(*options.GetEndDate().GetTIMEDATE(), *copy.GetEndDate().GetTIMEDATE()));
    ThrowAll on;
    EXPECT_EQ(thrownBy([&] { options.SetBeginDate(WYString("no date")); }), parser);
}

TEST_F(Search, CollectsTheMatchesInTheWindowUpToTheMaximum) {
    const unsigned long none = WYWARN_NOT_FOUND;
    struct Case {
        const char* name;
        const char* formula;  // null: no compiled code
        int begin, end;       // documents whose times bound the window; -1: wildcard
        unsigned long maximum;
        unsigned short noteType;
        std::vector<DWORD> expected;
        unsigned long status;
    } cases[] = {
        {"formula", "SELECT N >= 5", -1, -1, 0, 1, docs(5, 9), 0},
        {"window, both ends included", "SELECT N >= 5", 6, 8, 0, 1, docs(6, 8), 0},
        {"begin only", nullptr, 7, -1, 0, 1, docs(7, 9), 0},
        {"end only", nullptr, -1, 1, 0, 1, docs(0, 1), 0},
        {"begin equals end", nullptr, 4, 4, 0, 1, docs(4, 4), 0},
        {"maximum 1 of 10", nullptr, -1, -1, 1, 1, docs(0, 0), 0},
        {"maximum takes the first matches", "SELECT N >= 5", -1, -1, 2, 1, docs(5, 6), 0},
        {"no code: every note of the class", nullptr, -1, -1, 0, 1, docs(0, 9), 0},
        {"forms only", nullptr, -1, -1, 0, NOTE_CLASS_FORM, {form_}, 0},
        {"forms and views", "SELECT N = 100", -1, -1, 0, NOTE_CLASS_FORM | NOTE_CLASS_VIEW, {form_, view_}, 0},
        {"nothing matches", "SELECT N > 100", -1, -1, 0, 1, {}, none},
        {"nothing in the window", "SELECT N >= 5", 0, 3, 0, 1, {}, none},
    };
    // Every class: the documents, the icon note made with the database, the form and the view.
    std::vector<DWORD> all{1};
    all.insert(all.end(), docs_.begin(), docs_.end());
    all.push_back(form_);
    all.push_back(view_);

    WYNoteArray array;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WYSearchOptions options;
        if (c.begin >= 0) {
            ASSERT_EQ(options.SetBeginDate(when(docs_[c.begin])), 0UL);
        }
        if (c.end >= 0) {
            ASSERT_EQ(options.SetEndDate(when(docs_[c.end])), 0UL);
        }
        options.SetMaxPendrel(c.maximum);
        options.SetNoteType(c.noteType);
        const WYFormula formula = c.formula ? WYFormula(c.formula) : WYFormula();
        ThrowAll on;  // the warning is never thrown
        EXPECT_EQ(db_.Search(formula, &array, &options), c.status);
        EXPECT_EQ(ids(array), c.expected);
        EXPECT_EQ(array.GetDatabase().GetDatabaseBody(), db_.GetDatabaseBody());
        // The engine searched up to now: the next search starts there.
        EXPECT_TRUE(options.GetCompletedDate() > when(view_));
    }
    // Without options: documents of every modification time.
    WYNoteArray plain;
    EXPECT_EQ(db_.Search(WYFormula("SELECT N < 2"), &plain), 0UL);
    EXPECT_EQ(ids(plain), docs(0, 1));
    WYSearchOptions everything;
    everything.SetNoteType(NOTE_CLASS_ALL);
    EXPECT_EQ(db_.Search(WYFormula(), &array, &everything), 0UL);
    EXPECT_EQ(ids(array), all);
}

TEST_F(Search, AnEngineFailureIsReturnedAndNeverReadsAsNoMatch) {
    struct Case {
        const char* function;
        uint32_t nth;
        bool searched;  // the engine search ran, so the completed date is new
    } cases[] = {
        {"EngIdTableCreate", 1, false},
        {"EngDbSearch", 1, true},
        {"EngIdTableInsert", 1, true},  // the first match cannot be collected
        {"EngIdTableInsert", 3, true},  // after two were collected
    };
    const WYFormula formula("SELECT N >= 5");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + std::to_string(c.nth));
        WYNoteArray array;
        WYSearchOptions options;
        ASSERT_EQ(db_.Search(WYFormula("SELECT N = 1"), &array, &options), 0UL);
        const uint32_t live = EngTestLiveHandles();
        EngTestFailCall(c.function, c.nth, ERR_DB_IN_USE);
        EXPECT_EQ(db_.Search(formula, &array, &options), static_cast<unsigned long>(ERR_DB_IN_USE));
        EXPECT_EQ(ids(array), docs(1, 1));  // the array keeps what it held
        EXPECT_EQ(EngTestLiveHandles(), live);
        // A search that ended early may be repeated from where the last one started.
        EXPECT_EQ(sameWords(*options.GetCompletedDate().GetTIMEDATE(), kWildcard), c.searched);
        EngTestClearFailures();
    }
    ThrowAll on;
    WYNoteArray array;
    EngTestFailCall("EngDbSearch", 1, ERR_DB_IN_USE);
    EXPECT_EQ(thrownBy([&] { db_.Search(formula, &array); }), static_cast<unsigned long>(ERR_DB_IN_USE));
}

TEST_F(Search, RefusesAClosedDatabaseANullArrayAndANullHandle) {
    WYNoteArray array;
    const WYFormula formula("SELECT @All");
    EXPECT_EQ(db_.Search(formula, nullptr), 0xC0000017UL);
    WYDatabase closed = makeDatabase("closed.qsf");
    EXPECT_EQ(closed.Search(formula, nullptr), 0xC0000030UL);  // checked first
    EXPECT_EQ(WYDatabase().Search(formula, &array), 0xC000001EUL);
    ThrowAll on;
    EXPECT_EQ(thrownBy([&] { closed.Search(formula, &array); }), 0xC0000030UL);
}
