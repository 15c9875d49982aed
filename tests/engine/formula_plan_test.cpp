// Selection plans: which formulas make one, and that where a plan answers on a note's stored
// items, the evaluator gives the same answer on the same bytes (read in place, and checked).
#include "formula_note.h"
#include "formula_plan.h"
#include "formula_support.h"
#include "stored_items.h"

#include <cmath>
#include <limits>

namespace {

using eng::formula::SelectionPlan;

struct Decoded {
    eng::formula::Code code;
    eng::formula::Program program;
};

void decode(const std::string& text, Decoded* out) {
    ftest::Compiled compiled(text);
    ASSERT_EQ(compiled.status, 0) << text;
    const std::vector<uint8_t> bytes = compiled.bytes();
    ASSERT_EQ(eng::formula::parseCode(bytes.data(), bytes.size(), &out->code, &out->program), 0) << text;
}

char answerChar(SelectionPlan::Answer a) {
    switch (a) {
    case SelectionPlan::Answer::Match: return 'M';
    case SelectionPlan::Answer::NoMatch: return 'N';
    default: return '?';
    }
}

}  // namespace

TEST(SelectionPlan, MadeOnlyForComparisonsOfItemsAndConstantsJoinedByAndAndOr) {
    const std::pair<const char*, bool> cases[] = {
        {"SELECT Form = \"Memo\"", true},
        {"SELECT Form = \"Memo\" & Amount >= 750 & Status != \"Closed\"", true},
        {"SELECT (Form = \"Reply\" | FORM = \"Memo\") & Status < \"P\"", true},
        {"SELECT \"Memo\" = Form | 2 > Amount | Form = Subject", true},
        {"SELECT A = B = C", false},              // compares a flag with C
        {"SELECT Form", false},                   // a value, not a comparison
        {"Form = \"Memo\"", false},               // no SELECT
        {"FIELD X := 1; SELECT X = 1", false},    // more than one statement
        {"SELECT !(Form = \"Memo\")", false},
        {"SELECT Amount + 1 = 2", false},
        {"SELECT @Created > [2000-01-01]", false},
        {"SELECT Form = \"a\" : \"b\"", false},   // a list literal
        {"SELECT @All", false},
    };
    for (const auto& [text, plans] : cases) {
        SCOPED_TRACE(text);
        Decoded d;
        ASSERT_NO_FATAL_FAILURE(decode(text, &d));
        SelectionPlan plan;
        EXPECT_EQ(plan.make(d.program), plans);
        EXPECT_EQ(plan.empty(), !plans);
    }
}

TEST(SelectionPlan, AnswersAsTheEvaluatorDoesOrLeavesItToIt) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string list = std::string("\x01\x05\x02\x00\x04\x00\x05\x00", 8) + "MemoReply";
    const std::string sound = storedItems({{"Form", textValue("Memo")}});
    const std::vector<std::string> notes = {
        storedItems({{"Form", textValue("Memo")}, {"Amount", numberValue(750)}, {"Status", textValue("Open")}}),
        storedItems({{"form", textValue("memo")}, {"AMOUNT", numberValue(250)}, {"Status", textValue("Closed")}}),
        // The first item of a name counts; no Status reads as the empty text.
        storedItems({{"Form", textValue("Memo")}, {"FORM", textValue("Reply")}, {"Amount", numberValue(nan)}}),
        // A text list and a number written as text: the evaluator's to decide.
        storedItems({{"Form", list}, {"Amount", textValue("750")}, {"Status", textValue("Open")}}),
        // Damaged after Form: the items behind it are not found, as the search reads in place.
        std::string("\x02", 1) + sound.substr(1) + std::string("\x00\x00\x06\x00\xFF\x7F\x00\x00", 8),
        std::string(),  // no items at all
    };
    struct Case {
        const char* formula;
        const char* answers;  // the plan's on each note: M match, N no match, ? left to the evaluator
    };
    const Case cases[] = {
        {"SELECT Form = \"Memo\" & Amount >= 750 & Status != \"Closed\"", "MNN??N"},
        {"SELECT Status = \"\" | Amount < 500", "NMM?MM"},
        {"SELECT \"Memo\" = Form & Amount != Amount", "NNM?NN"},
        {"SELECT (Form = \"Reply\" | form = \"Memo\") & Status < \"P\"", "MNM?MN"},
        // Constants on the left: the same answers.
        {"SELECT \"\" = Status | 500 > Amount", "NMM?MM"},
        {"SELECT (\"Reply\" = Form | \"Memo\" = form) & \"P\" > Status", "MNM?MN"},
        {"SELECT 750 <= Amount & \"Open\" >= Status", "MNN???"},  // no Amount: a text against 750
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        Decoded d;
        ASSERT_NO_FATAL_FAILURE(decode(c.formula, &d));
        SelectionPlan plan;
        ASSERT_TRUE(plan.make(d.program));
        std::string answers;
        for (size_t i = 0; i < notes.size(); ++i) {
            SCOPED_TRACE(i);
            const auto* bytes = reinterpret_cast<const uint8_t*>(notes[i].data());
            const SelectionPlan::Answer a = plan.run(bytes, notes[i].size());
            answers += answerChar(a);
            if (a == SelectionPlan::Answer::Unknown) continue;
            // The evaluator on the same bytes read in place, and (where they hold up) checked.
            eng::formula::ItemsContext inPlace, checked;
            inPlace.resetStored(bytes, notes[i].size(), UNIVERSALNOTEID{}, 0);
            eng::formula::EvalResult r;
            ASSERT_EQ(eng::formula::evaluate(d.program, inPlace, &r), 0);
            EXPECT_EQ(r.matches, a == SelectionPlan::Answer::Match);
            std::vector<eng::ItemRef> items;
            if (eng::parseItems(bytes, notes[i].size(), &items) != 0) continue;
            checked.reset(&items, UNIVERSALNOTEID{}, 0);
            ASSERT_EQ(eng::formula::evaluate(d.program, checked, &r), 0);
            EXPECT_EQ(r.matches, a == SelectionPlan::Answer::Match);
        }
        EXPECT_EQ(answers, c.answers);
    }
}
