// Database searches: a formula over the notes of a class, changes since a time, deletion stubs,
// the callback's say, summary buffers, failures, and the listing of a directory's databases.
#include "formula_support.h"
#include "storage_fixture.h"

#include <climits>
#include <cstring>
#include <fstream>

namespace {

struct Visits {
    std::string seen;  // "2m 3 ~4": note IDs, m = matches, ~ = stub, f = formula failed
    std::vector<STATUS> failures;
    std::vector<std::vector<uint8_t>> summaries;  // of the visits that had one
    size_t stopAfter = SIZE_MAX;
    STATUS stopWith = 0;
};

STATUS collect(void* context, const SEARCH_MATCH* m, const void* summary) {
    auto* v = static_cast<Visits*>(context);
    if (!v->seen.empty()) v->seen += ' ';
    if (m->MatchFlags & SEARCH_MATCH_STUB) v->seen += '~';
    v->seen += std::to_string(m->NoteID & ~NOTEID_DELETED_MASK);
    if (m->MatchFlags & SEARCH_MATCH_MATCHES) v->seen += 'm';
    if (m->MatchFlags & SEARCH_MATCH_FAILED) {
        v->seen += 'f';
        v->failures.push_back(m->Status);
    }
    EXPECT_EQ(summary != nullptr, m->SummaryLength != 0);
    if (summary) {
        const auto* p = static_cast<const uint8_t*>(summary);
        v->summaries.emplace_back(p, p + m->SummaryLength);
    }
    return --v->stopAfter == 0 ? v->stopWith : NOERROR;
}

std::string summaryText(const std::vector<uint8_t>& summary, const char* name) {
    const void* value = nullptr;
    WORD length = 0, type = 0;
    if (!EngItemGetSummaryValue(summary.data(), name, &value, &length, &type)) return "(missing)";
    if (type != TYPE_TEXT) return "(type " + std::to_string(type) + ")";
    return std::string(static_cast<const char*>(value), length);
}

class EngineSearch : public EngineStorage {
protected:
    void SetUp() override {
        EngineStorage::SetUp();
        db_ = makeDb();
        saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Form", "Memo"}, {"Subject", "Lunch"}});      // 2
        saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Form", "Reply"}, {"Subject", "Re: Lunch"}});  // 3
        saveNote(db_, NOTE_CLASS_FORM, {{"$TITLE", "Memo"}, {"Form", "Memo"}});           // 4
        saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Form", "Memo"}, {"Subject", "Budget"}});     // 5
    }

    // Searches with the formula text (null: no formula); until gets the end time.
    STATUS search(Visits& v, const char* formula, WORD flags = 0, WORD classMask = NOTE_CLASS_DOCUMENT,
                  const TIMEDATE* since = nullptr, TIMEDATE* until = nullptr) {
        std::unique_ptr<ftest::Compiled> code;
        if (formula) {
            code = std::make_unique<ftest::Compiled>(formula);
            EXPECT_EQ(code->status, 0) << formula;
        }
        return EngDbSearch(db_, code ? code->code : NULLHANDLE, nullptr, flags, classMask, since, collect, &v, until);
    }
    // The note IDs a search with SEARCH_MATCHING hands over, every note or those changed since a
    // time (which reads each note's items whole): "2 5".
    std::string matchingIds(const char* formula, const TIMEDATE* since) {
        Visits v;
        EXPECT_EQ(search(v, formula, SEARCH_MATCHING, NOTE_CLASS_DOCUMENT, since), 0) << formula;
        std::string ids;
        for (char c : v.seen)
            if (c != 'm') ids += c;
        return ids;
    }

    DBHANDLE db_ = 0;
};

std::string budgetBuster() {
    std::string s = "x := 1;";
    for (int i = 0; i < 15; ++i) s += "x := x : x;";
    for (int i = 0; i < 400; ++i) s += "y := x * x;";
    return s + "SELECT 1";
}

}  // namespace

TEST_F(EngineSearch, TheFormulaRunsOnEveryNoteOfTheClass) {
    struct Case {
        const char* formula;
        WORD classMask;
        const char* seen;
    };
    const Case cases[] = {
        {"SELECT Form = \"Memo\"", NOTE_CLASS_DOCUMENT, "2m 3 5m"},
        {nullptr, NOTE_CLASS_DOCUMENT, "2m 3m 5m"},  // no formula: every note of the class matches
        {"SELECT Form = \"Memo\"", NOTE_CLASS_ALL, "1 2m 3 4m 5m"},
        {"SELECT Form = \"Memo\"", NOTE_CLASS_DOCUMENT | NOTE_CLASS_FORM, "2m 3 4m 5m"},
        {"SELECT @Contains(Subject; \"Lunch\") | @IsAvailable($TITLE)", NOTE_CLASS_FORM, "4m"},
        {"Form = \"Reply\"", NOTE_CLASS_DOCUMENT, "2 3m 5"},  // without SELECT a true result selects
        {"SELECT Subject * 2 = 4", NOTE_CLASS_DOCUMENT, "2f 3f 5f"},  // fails on each note alone
        {"SELECT Form = \"Memo\" & Subject < 5", NOTE_CLASS_DOCUMENT, "2f 3 5f"},  // only where it compares
        {"SELECT Form = \"Memo\"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula ? c.formula : "(none)");
        Visits v;
        ASSERT_EQ(search(v, c.formula, 0, c.classMask), 0);
        EXPECT_EQ(v.seen, c.seen);
        for (STATUS st : v.failures) EXPECT_EQ(st, ERR_FORMULA_TYPE);
        EXPECT_TRUE(v.summaries.empty());  // not asked for
    }
}

TEST_F(EngineSearch, ChangesSinceATimeWithAndWithoutStubs) {
    Visits first;
    TIMEDATE until1{};
    ASSERT_EQ(search(first, nullptr, 0, NOTE_CLASS_DOCUMENT, nullptr, &until1), 0);
    EngTestAdvanceClock(6000);
    NOTEHANDLE n = open(db_, 3);
    ASSERT_EQ(EngItemSetText(n, "Subject", "Re: Lunch at one", TEXT_NUL_TERMINATED), 0);
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    ASSERT_EQ(EngNoteDelete(db_, 2, 0), 0);
    saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Form", "Memo"}});  // 6

    Visits changed, withStubs, none;
    TIMEDATE until2{}, until3{};
    ASSERT_EQ(search(changed, "SELECT Form = \"Memo\"", 0, NOTE_CLASS_DOCUMENT, &until1, &until2), 0);
    EXPECT_EQ(changed.seen, "3 6m");
    ASSERT_EQ(search(withStubs, "SELECT Form = \"Memo\"", SEARCH_STUBS, NOTE_CLASS_DOCUMENT, &until1), 0);
    EXPECT_EQ(withStubs.seen, "~2 3 6m");  // a stub is listed, never matches
    ASSERT_EQ(search(none, nullptr, SEARCH_STUBS, NOTE_CLASS_DOCUMENT, &until2, &until3), 0);
    EXPECT_EQ(none.seen, "");
    EXPECT_EQ(EngTimeCompare(&until2, &until3), 0);
    EXPECT_EQ(EngTimeCompare(&until1, &until2), -1);
}

TEST_F(EngineSearch, TheCallbackCanEndTheSearch) {
    TIMEDATE since{{0, 0}}, until{{1, 1}};
    Visits v;
    v.stopAfter = 2;
    v.stopWith = ERR_NOT_FOUND;
    EXPECT_EQ(search(v, nullptr, 0, NOTE_CLASS_DOCUMENT, &since, &until), ERR_NOT_FOUND);
    EXPECT_EQ(v.seen, "2m 3m");
    // The search did not finish: taking until as the next since repeats it rather than skip notes.
    EXPECT_TRUE(until == since);
}

TEST_F(EngineSearch, TheCallbackMayUseTheDatabase) {
    struct Nested {
        DBHANDLE db;
        std::vector<std::string> inner;
    } nested{db_, {}};
    auto callback = [](void* context, const SEARCH_MATCH* m, const void*) -> STATUS {
        auto* n = static_cast<Nested*>(context);
        NOTEHANDLE note = NULLHANDLE;
        if (STATUS st = EngNoteOpen(n->db, m->NoteID, 0, &note)) return st;
        EngItemSetText(note, "Seen", "yes", TEXT_NUL_TERMINATED);
        STATUS st = EngNoteUpdate(note, 0);
        EngNoteClose(note);
        if (st) return st;
        Visits inner;
        if ((st = EngDbSearch(n->db, 0, nullptr, 0, NOTE_CLASS_DOCUMENT, nullptr, collect, &inner, nullptr)))
            return st;
        n->inner.push_back(inner.seen);
        return NOERROR;
    };
    ASSERT_EQ(EngDbSearch(db_, 0, nullptr, 0, NOTE_CLASS_DOCUMENT, nullptr, callback, &nested, nullptr), 0);
    EXPECT_EQ(nested.inner, (std::vector<std::string>{"2m 3m 5m", "2m 3m 5m", "2m 3m 5m"}));
    Visits seen;
    ASSERT_EQ(search(seen, "SELECT Seen = \"yes\""), 0);
    EXPECT_EQ(seen.seen, "2m 3m 5m");
}

TEST_F(EngineSearch, FailuresEndTheSearchWithTheirStatus) {
    TIMEDATE until{{1, 1}};
    Visits v;
    EXPECT_EQ(search(v, budgetBuster().c_str(), 0, NOTE_CLASS_DOCUMENT, nullptr, &until), ERR_FORMULA_BUDGET);
    EXPECT_EQ(v.seen, "");
    EXPECT_EQ(until.Innards[0], 0xFFFFFFFFu);  // without a since: search everything again
    EXPECT_EQ(until.Innards[1], 0xFFFFFFFFu);

    MEMHANDLE notCode = 0;
    ASSERT_EQ(EngMemAlloc(0, 64, &notCode), 0);
    DBHANDLE dir = openDb("");
    struct Case {
        const char* what;
        DBHANDLE db;
        MEMHANDLE code;
        const char* view;
        WORD flags;
        DBSEARCHPROC callback;
        STATUS status;
    };
    const Case cases[] = {
        {"no database", 0x1234, 0, nullptr, 0, collect, ERR_BAD_HANDLE},
        {"no code", db_, 0x1234, nullptr, 0, collect, ERR_BAD_HANDLE},
        {"not code", db_, notCode, nullptr, 0, collect, ERR_FORMULA_BAD_CODE},
        {"a view", db_, 0, "($All)", 0, collect, ERR_NOT_SUPPORTED},
        {"no callback", db_, 0, nullptr, 0, nullptr, ERR_BAD_PARAM},
        {"notes of a directory", dir, 0, nullptr, 0, collect, ERR_DIRECTORY},
        {"files of a database", db_, 0, nullptr, SEARCH_FILETYPE, collect, ERR_BAD_PARAM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Visits none;
        EXPECT_EQ(EngDbSearch(c.db, c.code, c.view, c.flags, SEARCH_FILE_ALL, nullptr, c.callback, &none, nullptr),
                  c.status);
        EXPECT_EQ(none.seen, "");
    }
    EngMemFree(notCode);
}

TEST_F(EngineSearch, ADamagedNoteFailsAloneAndTheSearchGoesOn) {
    EngDbClose(db_);
    dbs_.clear();
    sqlExec(env_.file("test.qsf"), "UPDATE notes SET items = x'0100000004000700' WHERE id = 3");
    // Sound up to a stray byte at the end: the formula finds Form before the damage.
    sqlExec(env_.file("test.qsf"), "UPDATE notes SET items = items || x'00' WHERE id = 5");
    db_ = openDb("test.qsf");
    const TIMEDATE always{{0, 0}};
    for (const TIMEDATE* since : {static_cast<const TIMEDATE*>(nullptr), &always}) {
        SCOPED_TRACE(since ? "since a time" : "every note");
        Visits v, matching;
        ASSERT_EQ(search(v, "SELECT Form = \"Memo\"", 0, NOTE_CLASS_DOCUMENT, since), 0);
        EXPECT_EQ(v.seen, "2m 3f 5f");
        EXPECT_EQ(v.failures, (std::vector<STATUS>{ERR_CORRUPT, ERR_CORRUPT}));
        ASSERT_EQ(search(matching, "SELECT Form = \"Memo\"", SEARCH_MATCHING, NOTE_CLASS_DOCUMENT, since), 0);
        EXPECT_EQ(matching.seen, "2m");
    }
}

TEST_F(EngineSearch, MatchesCarryTheirSummary) {
    Visits items;
    ASSERT_EQ(search(items, "SELECT Form = \"Memo\"", SEARCH_SUMMARY), 0);
    EXPECT_EQ(items.seen, "2m 3 5m");
    ASSERT_EQ(items.summaries.size(), 2u);  // only matches have one
    EXPECT_EQ(summaryText(items.summaries[0], "SUBJECT"), "Lunch");
    EXPECT_EQ(summaryText(items.summaries[1], "Form"), "Memo");

    // Code with result names: merged columns are computed, other names read from the note.
    ftest::Compiled selection("SELECT Form = \"Memo\"");
    ftest::Compiled column("Subject + \"!\"", "$1");
    ASSERT_EQ(EngFormulaMergeColumn(column.code, selection.code), 0);
    ASSERT_EQ(EngFormulaAddSummaryName(selection.code, "$1", 2), 0);
    ASSERT_EQ(EngFormulaAddSummaryName(selection.code, "Form", 4), 0);
    ASSERT_EQ(EngFormulaAddSummaryName(selection.code, "Missing", 7), 0);
    Visits columns;
    ASSERT_EQ(EngDbSearch(db_, selection.code, nullptr, SEARCH_SUMMARY, NOTE_CLASS_DOCUMENT, nullptr, collect,
                          &columns, nullptr),
              0);
    ASSERT_EQ(columns.summaries.size(), 2u);
    EXPECT_EQ(summaryText(columns.summaries[1], "$1"), "Budget!");
    EXPECT_EQ(summaryText(columns.summaries[1], "Form"), "Memo");
    EXPECT_EQ(summaryText(columns.summaries[1], "Subject"), "(missing)");
    EXPECT_EQ(summaryText(columns.summaries[1], "Missing"), "(missing)");
}

namespace {

// Every visit of a search as the callback saw it: the record and the summary's bytes.
struct Records {
    std::vector<SEARCH_MATCH> matches;
    std::vector<std::vector<uint8_t>> summaries;  // one a record, empty when none
};

STATUS record(void* context, const SEARCH_MATCH* m, const void* summary) {
    auto* r = static_cast<Records*>(context);
    r->matches.push_back(*m);
    const auto* p = static_cast<const uint8_t*>(summary);
    r->summaries.emplace_back(p, p ? p + m->SummaryLength : p);
    return NOERROR;
}

bool sameRecord(const SEARCH_MATCH& a, const SEARCH_MATCH& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// A search of every note runs the formula inside its query, one since a time on each row read:
// both give the same records, and SEARCH_MATCHING leaves out exactly the notes that do not match.
TEST_F(EngineSearch, OnlyTheMatchingNotesWhenAskedWithTheSameRecords) {
    ASSERT_EQ(EngNoteDelete(db_, 3, 0), 0);
    saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Form", "Memo"}, {"Subject", "7"}});  // 6
    const TIMEDATE always{{0, 0}};
    struct Case {
        const char* formula;
        WORD flags;
        WORD classMask;
        const char* matching;  // what a search with SEARCH_MATCHING sees
    };
    const Case cases[] = {
        {"SELECT Form = \"Memo\"", 0, NOTE_CLASS_DOCUMENT, "2m 5m 6m"},
        {"SELECT Form = \"Memo\"", SEARCH_STUBS | SEARCH_SUMMARY, NOTE_CLASS_DOCUMENT, "2m ~3 5m 6m"},
        {"SELECT Form = \"Memo\"", SEARCH_SUMMARY, NOTE_CLASS_ALL, "2m 4m 5m 6m"},
        {"SELECT @TextToNumber(Subject) * 2 = 14", SEARCH_STUBS, NOTE_CLASS_DOCUMENT, "~3 6m"},  // failures left out
        {"FIELD Form := \"x\"; SELECT Form = \"x\"", SEARCH_SUMMARY, NOTE_CLASS_DOCUMENT, "2m 5m 6m"},
        {"@DeleteDocument; SELECT Form = \"Memo\"", 0, NOTE_CLASS_DOCUMENT, "2m 5m 6m"},
        {"SELECT @Modified >= @Created & Form = \"Memo\"", 0, NOTE_CLASS_DOCUMENT, "2m 5m 6m"},
        {nullptr, SEARCH_SUMMARY, NOTE_CLASS_FORM, "4m"},
        {"SELECT Form = \"None\"", SEARCH_STUBS, NOTE_CLASS_DOCUMENT, "~3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula ? c.formula : "(none)");
        SCOPED_TRACE(c.flags);
        std::unique_ptr<ftest::Compiled> code;
        if (c.formula) code = std::make_unique<ftest::Compiled>(c.formula);
        const MEMHANDLE h = code ? code->code : NULLHANDLE;
        Records all, allSince, matching, matchingSince;
        ASSERT_EQ(EngDbSearch(db_, h, nullptr, c.flags, c.classMask, nullptr, record, &all, nullptr), 0);
        ASSERT_EQ(EngDbSearch(db_, h, nullptr, c.flags, c.classMask, &always, record, &allSince, nullptr), 0);
        const WORD only = c.flags | SEARCH_MATCHING;
        ASSERT_EQ(EngDbSearch(db_, h, nullptr, only, c.classMask, nullptr, record, &matching, nullptr), 0);
        ASSERT_EQ(EngDbSearch(db_, h, nullptr, only, c.classMask, &always, record, &matchingSince, nullptr), 0);

        ASSERT_EQ(all.matches.size(), allSince.matches.size());
        for (size_t i = 0; i < all.matches.size(); ++i) {
            EXPECT_TRUE(sameRecord(all.matches[i], allSince.matches[i])) << i;
            EXPECT_EQ(all.summaries[i], allSince.summaries[i]) << i;
        }
        Records expected;  // the visits of the whole search that match, and the stubs
        for (size_t i = 0; i < all.matches.size(); ++i) {
            if (!(all.matches[i].MatchFlags & (SEARCH_MATCH_MATCHES | SEARCH_MATCH_STUB))) continue;
            expected.matches.push_back(all.matches[i]);
            expected.summaries.push_back(all.summaries[i]);
        }
        std::string seen;
        for (const Records* r : {&matching, &matchingSince}) {
            ASSERT_EQ(r->matches.size(), expected.matches.size());
            for (size_t i = 0; i < expected.matches.size(); ++i) {
                EXPECT_TRUE(sameRecord(r->matches[i], expected.matches[i])) << i;
                EXPECT_EQ(r->summaries[i], expected.summaries[i]) << i;
            }
        }
        for (const SEARCH_MATCH& m : matching.matches) {
            if (!seen.empty()) seen += ' ';
            if (m.MatchFlags & SEARCH_MATCH_STUB) seen += '~';
            seen += std::to_string(m.NoteID & ~NOTEID_DELETED_MASK);
            if (m.MatchFlags & SEARCH_MATCH_MATCHES) seen += 'm';
        }
        EXPECT_EQ(seen, c.matching);
    }
}

// A row whose universal ID is damaged ends a search of its class that hands it over or reads
// the ID, read either way; a search of other classes passes over it.
TEST_F(EngineSearch, ADamagedRowEndsOnlyASearchOfItsClass) {
    EngDbClose(db_);
    dbs_.clear();
    sqlExec(env_.file("test.qsf"), "UPDATE notes SET unid = x'01' WHERE id = 4");
    db_ = openDb("test.qsf");
    const TIMEDATE always{{0, 0}};
    for (const TIMEDATE* since : {static_cast<const TIMEDATE*>(nullptr), &always}) {
        for (WORD flags : {0, SEARCH_MATCHING}) {
            SCOPED_TRACE(since ? "since a time" : "every note");
            SCOPED_TRACE(flags);
            Visits documents, everything;
            EXPECT_EQ(search(documents, "SELECT Form = \"Memo\"", flags, NOTE_CLASS_DOCUMENT, since), 0);
            EXPECT_EQ(documents.seen, flags ? "2m 5m" : "2m 3 5m");
            EXPECT_EQ(search(everything, "SELECT Form = \"Memo\"", flags, NOTE_CLASS_ALL, since), ERR_CORRUPT);
            // Only matching notes asked for: one that does not match is passed over, as one whose
            // items are damaged is, unless the formula reads its universal ID.
            Visits others, byId;
            EXPECT_EQ(search(others, "SELECT Form = \"Reply\"", flags, NOTE_CLASS_ALL, since),
                      flags ? NOERROR : ERR_CORRUPT);
            if (flags) {
                EXPECT_EQ(others.seen, "3m");
            }
            EXPECT_EQ(search(byId, "SELECT Form = \"Reply\" & @DocumentUniqueID != \"\"", flags, NOTE_CLASS_ALL, since),
                      ERR_CORRUPT);
        }
    }
}

// A search of matching notes tests a note on its summary items where they answer, and on all
// its items where the formula asks for one the summary lacks (an item without the summary flag,
// a summary item too large to be kept beside the items, a name whose first item is not a
// summary item, "$REF" for @IsResponseDoc): the same notes as a search that reads every item,
// before and after the notes change, and in a file whose notes were stored before summaries
// were kept beside their items.
TEST_F(EngineSearch, MatchingNotesOnTheSummaryWhereItAnswersAndOnAllTheItemsElse) {
    const std::string large(600, 'L');
    NOTEHANDLE n = NULLHANDLE;
    ASSERT_EQ(EngNoteCreate(db_, &n), 0);  // 6
    EngItemSetText(n, "Subject", "Plans", TEXT_NUL_TERMINATED);
    EngItemSetText(n, "Large", large.c_str(), TEXT_NUL_TERMINATED);
    ASSERT_EQ(EngItemAppend(n, 0, "Note", 4, TYPE_TEXT, "secret", 6), 0);
    ASSERT_EQ(EngItemAppend(n, 0, "Dup", 3, TYPE_TEXT, "first", 5), 0);
    ASSERT_EQ(EngItemAppend(n, ITEM_SUMMARY, "Dup", 3, TYPE_TEXT, "second", 6), 0);
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    EngNoteClose(n);
    saveNote(db_, NOTE_CLASS_DOCUMENT, {{"Subject", "Re: Plans"}, {"$REF", "6"}, {"Dup", "second"}});  // 7

    struct Case {
        const char* formula;
        const char* ids;
    };
    const std::string largeFormula = "SELECT Large = \"" + large + "\"";
    const Case cases[] = {
        {"SELECT Subject = \"Lunch\" | Subject = \"Plans\"", "2 6"},        // the summary answers
        {"SELECT @Contains(Subject; \"Plans\") & Form != \"Memo\"", "6 7"},  // the evaluator on it
        {"SELECT Note = \"secret\"", "6"},                                    // not a summary item
        {"SELECT Note = \"\"", "2 3 5 7"},                                    // missing: the empty text
        {largeFormula.c_str(), "6"},                                           // not kept in the summary
        {"SELECT Dup = \"second\"", "7"},                                     // 6's first Dup is not
        {"SELECT @IsResponseDoc", "7"},
        {"SELECT Body = \"\" & Subject = \"Budget\"", "5"},
    };
    const TIMEDATE always{{0, 0}};
    auto check = [&](const char* when) {
        for (const Case& c : cases) {
            SCOPED_TRACE(when);
            SCOPED_TRACE(c.formula);
            EXPECT_EQ(matchingIds(c.formula, nullptr), c.ids);
            EXPECT_EQ(matchingIds(c.formula, &always), c.ids);
        }
    };
    check("as saved");

    // Changed: the summary changes with the items.
    NOTEHANDLE lunch = open(db_, 2);
    ASSERT_EQ(EngItemSetText(lunch, "Subject", "Plans", TEXT_NUL_TERMINATED), 0);
    ASSERT_EQ(EngNoteUpdate(lunch, 0), 0);
    EXPECT_EQ(matchingIds("SELECT Subject = \"Plans\"", nullptr), "2 6");
    ASSERT_EQ(EngItemSetText(lunch, "Subject", "Lunch", TEXT_NUL_TERMINATED), 0);
    ASSERT_EQ(EngNoteUpdate(lunch, 0), 0);
    check("changed back");

    // A file of the schema before: no summary column. Upgraded, its notes have none (their
    // items answer) until they are stored again.
    EngDbClose(db_);
    dbs_.clear();
    sqlExec(env_.file("test.qsf"),
            "ALTER TABLE notes DROP COLUMN summary; UPDATE meta SET value = 11 WHERE key = 'schema_version'");
    db_ = openDb("test.qsf");
    EXPECT_EQ(sqlInt(env_.file("test.qsf"), "SELECT count(*) FROM notes WHERE summary IS NOT NULL"), 0);
    check("upgraded");
    lunch = open(db_, 2);
    ASSERT_EQ(EngNoteUpdate(lunch, 0), 0);
    EXPECT_EQ(sqlInt(env_.file("test.qsf"), "SELECT count(*) FROM notes WHERE summary IS NOT NULL"), 1);
    check("upgraded and stored again");
}

TEST(EngineSummary, DamagedBuffersFindNothing) {
    // A sound buffer with one item "ab" = text "xyz": total 4 + 4 + 2 + 5 = 15 bytes.
    const std::vector<uint8_t> sound = {15, 0, 1, 0, 2, 0, 5, 0, 'a', 'b', 0x00, 0x05, 'x', 'y', 'z'};
    const void* value = nullptr;
    WORD length = 0, type = 0;
    ASSERT_TRUE(EngItemGetSummaryValue(sound.data(), "AB", &value, &length, &type));
    EXPECT_EQ(std::string(static_cast<const char*>(value), length), "xyz");
    EXPECT_EQ(type, TYPE_TEXT);
    EXPECT_FALSE(EngItemGetSummaryValue(sound.data(), "a", nullptr, nullptr, nullptr));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"total below the header", {3, 0, 0, 0}},
        {"more items than the total holds", {8, 0, 9, 0, 2, 0, 5, 0}},
        {"value past the total", {14, 0, 1, 0, 2, 0, 5, 0, 'a', 'b', 0x00, 0x05, 'x', 'y'}},
        {"value without its type word", {11, 0, 1, 0, 2, 0, 1, 0, 'a', 'b', 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(EngItemGetSummaryValue(c.bytes.data(), "ab", &value, &length, &type));
        EXPECT_EQ(value, nullptr);
    }
    EXPECT_FALSE(EngItemGetSummaryValue(nullptr, "ab", &value, &length, &type));
}

// ---- Directory search ------------------------------------------------------------------------

namespace {

struct Listing {
    std::vector<std::string> entries;  // "$Path|$Info"
};

STATUS list(void* context, const SEARCH_MATCH* m, const void* summary) {
    auto* l = static_cast<Listing*>(context);
    EXPECT_EQ(m->MatchFlags, SEARCH_MATCH_MATCHES);
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(summary),
                               static_cast<const uint8_t*>(summary) + m->SummaryLength);
    l->entries.push_back(summaryText(bytes, "$Path") + "|" + summaryText(bytes, "$Info"));
    return NOERROR;
}

}  // namespace

TEST_F(EngineStorage, ADirectorySearchListsItsDatabases) {
    for (const char* name : {"a.qsf", "sub/b.qsf", "T.QTF", "sub/deeper/c.qtf"})
        ASSERT_EQ(EngDbCreate(name, 0, FALSE, 0, 0, 0), 0) << name;
    sqlExec(env_.file("a.qsf"),
            "UPDATE meta SET value = CAST('Team plans' AS BLOB) || zeroblob(118) WHERE key = 'info'");
    std::ofstream(env_.file("notes.txt")) << "not a database";
    std::ofstream(env_.file("sub/broken.qsf")) << "not a database either";

    struct Case {
        const char* dir;
        WORD fileType;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"", SEARCH_FILE_ALL, {"T.QTF|", "a.qsf|Team plans"}},
        {"", SEARCH_FILE_DATABASES, {"a.qsf|Team plans"}},
        {"", SEARCH_FILE_TEMPLATES, {"T.QTF|"}},
        {"", SEARCH_FILE_ALL | SEARCH_FILE_SUBFOLDERS,
         {"T.QTF|", "a.qsf|Team plans", "sub/b.qsf|", "sub/deeper/c.qtf|"}},
        {"sub", SEARCH_FILE_DATABASES | SEARCH_FILE_SUBFOLDERS, {"sub/b.qsf|"}},  // paths open as given
        {"sub/deeper", SEARCH_FILE_DATABASES, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dir) + " " + std::to_string(c.fileType));
        DBHANDLE dir = openDb(c.dir);
        Listing l;
        TIMEDATE until{{0, 0}};
        ASSERT_EQ(EngDbSearch(dir, 0, nullptr, SEARCH_FILETYPE | SEARCH_STUBS, c.fileType, nullptr, list, &l, &until),
                  0);
        EXPECT_EQ(l.entries, c.entries);
        EXPECT_TRUE(until == engineTime(kClock));
    }
    DBHANDLE db = NULLHANDLE;
    EXPECT_EQ(EngDbOpen("sub/b.qsf", &db), 0);
    EngDbClose(db);
    Listing l;
    EXPECT_EQ(EngDbSearch(openDb(""), 0, nullptr, SEARCH_FILETYPE, 3, nullptr, list, &l, nullptr), ERR_BAD_PARAM);
}
