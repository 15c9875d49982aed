// Formula evaluation: every construct without a note and on an in-memory note, the result
// layouts, item values read back from storage, and formulas that try to exhaust the engine.
#include "formula_support.h"
#include "npendrel_test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

using ftest::evaluateText;
namespace f = eng::formula;

namespace {

struct Case {
    // Expected values are written as formula text, so type is checked along with content: the
    // number 7 is `7`, while the text would carry its own quotes.
    std::string formula;
    std::string expected;  // the result in formula notation
};

// Each formula is compiled and run without a note. A failed assertion returns from this helper, so
// the cases after it are skipped while the calling test goes on.
void expectValues(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        ftest::Evaluation e = evaluateText(c.formula);
        ASSERT_EQ(e.status, 0);
        ASSERT_TRUE(e.hasValue);
        EXPECT_EQ(e.value, c.expected);
    }
}

}  // namespace

TEST(FormulaEvaluate, OperatorsListsAndPairing) {
    // Lists pair up element by element and the shorter one repeats its last: (1 : 2 : 3) + (10 :
    // 20) is 1+10, 2+20, 3+20. Comparisons pair the same way and hold if one pair does, so (1 : 2)
    // = (2 : 1) is false, as neither 1 = 2 nor 2 = 1. In "0 & 1 / 0" the division would fail if it
    // were reached.
    expectValues({
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"10 / 4 - 1", "1.5"},
        {"\"ab\" + \"cd\"", "\"abcd\""},
        {"1 : 2 : 3 + 10", "11 : 12 : 13"},               // ":" binds tighter than "+"
        {"(1 : 2 : 3) + (10 : 20)", "11 : 22 : 23"},      // the shorter list's last element repeats
        {"\"a\" : \"b\" + \"x\"", "\"ax\" : \"bx\""},
        {"-1 : 2", "-1 : 2"},
        {"-(1 : 2)", "-1 : -2"},
        {"1 = 1", "1"},
        {"\"a\" = \"A\"", "0"},                           // texts compare case-sensitively
        {"(1 : 2) = 2", "1"},                             // true when any pair matches
        {"(1 : 2) = (2 : 1)", "0"},
        {"(1 : 2) != (1 : 2)", "0"},
        {"(1 : 2) <> (1 : 3)", "1"},
        {"\"abc\" < \"abd\"", "1"},
        {"\"ab\" = \"abc\"", "0"},
        {"\"ab\" != \"abc\"", "1"},
        {"\"ab\" < \"abc\"", "1"},
        {"\"b\" <= \"abc\"", "0"},
        {"\"\" = \"\"", "1"},
        {"(\"ab\" : \"abc\") = \"abc\"", "1"},
        {"2 >= 3", "0"},
        {"2 <= 2 & 3 > 2", "1"},
        {"[2026-01-02] > [2026-01-01 23:59]", "1"},
        {"1 & 0", "0"},
        {"0 | 0 : 2", "1"},                               // a list is true when any element is
        {"!0", "1"},
        {"!(1 = 2)", "1"},
        {"0 & 1 / 0", "0"},                               // & and | stop once the answer is known
        {"1 | \"x\"", "1"},
        {"x := 5; x * 2", "10"},
        {"Total := 1; total + 1", "2"},                   // names ignore case
        {"Missing", "\"\""},                              // no such field: the empty text
        {"FIELD Subject := \"Hi\"; subject + \"!\"", "\"Hi!\""},
        {"\"a\\\"b\\\\c\\n\"", "\"a\\\"b\\\\c\\n\""},
        {"@@146@@", "\"\""},
        {"@@SELECT@@ @@102@@", "1"},
    });
}

TEST(FormulaEvaluate, FunctionsOnTextsAndLists) {
    // Positions and lengths count characters, not bytes, so "h\xC3\xA9llo" has length 5 in 6
    // bytes. @Left with a text stops before its first occurrence and @Right starts after it,
    // giving "He" and "lo" around the first "l" of "Hello". @Trim drops empty elements but leaves
    // one empty text when nothing else remains. @Member counts from 1 and gives 0 for no match;
    // @IsMember needs every left element to be found.
    expectValues({
        {"@All + @True + @False", "2"},
        {"@If(0; \"a\"; 1; \"b\"; \"c\")", "\"b\""},
        {"@If(0; 1; 2)", "2"},
        {"@If(1; 1; 1 / 0)", "1"},                         // only the chosen branch runs
        {"@IsAvailable(Missing)", "0"},
        {"FIELD a := 1; @IsAvailable(A)", "1"},
        {"t := 1; @IsAvailable(t)", "1"},
        {"@Contains(\"Hello\"; \"ell\")", "1"},
        {"@Contains(\"Hello\" : \"x\"; \"zz\" : \"x\")", "1"},
        {"@Contains(\"Hello\"; \"L\")", "0"},
        {"@Begins(\"Hello\"; \"He\") : @Ends(\"Hello\"; \"lo\") : @Ends(\"lo\"; \"Hello\")", "1 : 1 : 0"},
        {"@UpperCase(\"abc \xC3\xA9\xC3\xB7\") : @LowerCase(\"\xC3\x80XY\")",
         "\"ABC \xC3\x89\xC3\xB7\" : \"\xC3\xA0xy\""},
        {"@Trim(\"  a   b  \")", "\"a b\""},
        {"@Trim(\" \" : \"x \" : \"\")", "\"x\""},
        {"@Trim(\"   \")", "\"\""},
        {"@Text(1.5) : @Text(1 / 3) : @Text(1e20) : @Text(-0)", "\"1.5\" : \"0.333333333333333\" : \"1e+20\" : \"0\""},
        {"@Text([2026-12-31 10:00:00.50]) : @Text([2026-12-31]) : @Text([07:05])",
         "\"12/31/2026 10:00:00 AM\" : \"12/31/2026\" : \"07:05:00 AM\""},
        {"@Text(\"x\")", "\"x\""},
        {"@TextToNumber(\" 42 \" : \"-1.5e2\" : \"+3\")", "42 : -150 : 3"},
        {"@Left(\"Hello\"; 2) : @Left(\"Hello\"; \"l\") : @Left(\"abc\"; \"z\")", "\"He\" : \"He\" : \"\""},
        {"@Right(\"Hello\"; 3) : @Right(\"Hello\"; \"l\") : @Right(\"abc\"; 10)", "\"llo\" : \"lo\" : \"abc\""},
        {"@Left(\"h\xC3\xA9llo\"; 2) : @Right(\"h\xC3\xA9llo\"; 4)", "\"h\xC3\xA9\" : \"\xC3\xA9llo\""},
        {"@Length(\"h\xC3\xA9llo\" : \"\")", "5 : 0"},
        {"@Elements(\"a\" : \"b\" : \"c\") : @Elements(7)", "3 : 1"},
        {"@Member(\"b\"; \"a\" : \"b\") : @Member(\"z\"; \"a\")", "2 : 0"},
        {"@IsMember(\"a\" : \"b\"; \"b\" : \"c\" : \"a\") : @IsMember(\"a\" : \"d\"; \"a\")", "1 : 0"},
        {"@IsMember(2; 1 : 2) : @IsMember([2026-01-03]; [2026-01-01] : [2026-01-02])", "1 : 0"},
    });
}

TEST(FormulaEvaluate, DatesAndTimes) {
    // The clock is fixed before anything is evaluated, since @Now and @Today would otherwise
    // differ from run to run.
    EngTestSetClock(1772600767, 25);  // 2026-03-04 05:06:07.25 UTC
    // Plain arithmetic on times is in seconds, so subtracting 86400 goes back one day. @Adjust
    // takes years, months, days, hours, minutes and seconds, and a day too large for its month is
    // cut back: January 31 plus one month is February 28, or 29 in 2024. [2026-03-01] less one of
    // each passes 2025-03-01 and 2025-02-01 to reach 2025-01-31. For [10:00], 15 more hours make
    // 25:00, which wraps to 01:00.
    expectValues({
        {"[12/31/2026]", "[2026-12-31]"},
        {"[10:00]", "[10:00:00]"},
        {"@Now", "[2026-03-04 05:06:07.25]"},
        {"@Today", "[2026-03-04]"},
        {"@Today - 86400", "[2026-03-03]"},
        {"@Date(2026; 2; 28) : @Date(2024; 2; 29; 23; 5; 7)", "[2026-02-28] : [2024-02-29 23:05:07]"},
        {"@Date([2026-12-31 10:00] : @Now)", "[2026-12-31] : [2026-03-04]"},
        {"@Adjust([2026-01-31]; 0; 1; 0; 0; 0; 0)", "[2026-02-28]"},
        {"@Adjust([2024-01-31] : [2023-12-31]; 0; 1; 0; 0; 0; 0)", "[2024-02-29] : [2024-01-31]"},
        {"@Adjust([2026-12-31 23:00]; 0; 0; 0; 2; 0; 0)", "[2027-01-01 01:00:00]"},
        {"@Adjust([2026-03-01]; -1; -1; -1; 5; 0; 0)", "[2025-01-31]"},  // a date alone keeps no time
        {"@Adjust([10:00]; 1; 0; 0; 15; 0; 0)", "[01:00:00]"},           // a time alone wraps in its day
        {"[2026-01-02] - [2026-01-01]", "86400"},
        {"([2026-01-01 00:00] + 90.5) : (90 + [2026-01-01 00:00])", "[2026-01-01 00:01:30.50] : [2026-01-01 00:01:30]"},
        {"[2026-01-01] = [2026-01-01 00:00]", "1"},  // a missing part counts as zero
        {"[1/1/1900] < [2026-01-01]", "1"},
    });
}

TEST(FormulaEvaluate, DatesFollowTheTimeModule) {
    // One calendar with the time calls: Julian before the 1752 reform, zones from the machine.
    EngTestSetClock(1774740600, 0);  // 2026-03-28 23:30 UTC: already Sunday in Central Europe
    EngTestSetZone(-10100, 0);       // one hour east, European daylight-saving rule
    // Local time is UTC+1 until the switch on March 29 and UTC+2 after it. Noon on the 28th is
    // 11:00 UTC, and one day later noon is 10:00 UTC, so @Adjust moves by 23 real hours to keep
    // the wall clock. 00:30 on the 29th is still 23:30 UTC the day before, yet @Date gives the
    // local day. Adding a day to 1752-09-02 lands on the 14th, the next date that exists.
    expectValues({
        {"@Today", "[2026-03-29]"},
        {"@Text(@Now)", "\"03/29/2026 12:30:00 AM\""},
        {"@Date(2026; 3; 29; 12; 0; 0)", "[2026-03-29 10:00:00]"},       // noon summer time is 10:00 UTC
        {"@Adjust(@Date(2026; 3; 28; 12; 0; 0); 0; 0; 1; 0; 0; 0)", "[2026-03-29 10:00:00]"},  // wall clock kept
        {"@Date(@Date(2026; 3; 29; 0; 30; 0))", "[2026-03-29]"},         // the value's own day
        {"[1752-09-02] + 86400", "[1752-09-14]"},
        {"[1700-02-29] < [1700-03-01]", "1"},                            // a Julian leap day
        {"[2026-01-01] = [2026-01-01 10:00]", "1"},                      // a missing part matches anything
        {"@IsMember([10:00]; [2026-01-01 10:00] : [11:00])", "1"},
    });
    // The date is rejected while compiling, so nothing is evaluated.
    EXPECT_EQ(evaluateText("[1752-09-05]").status, ERR_FORMULA_COMPILE);  // a day the reform dropped
}

TEST(FormulaEvaluate, NoteFunctionsWithoutANote) {
    EngTestSetUser("CN=Ann Lee/O=Acme");
    // Without a note these functions do not fail: the times and the ID become empty text, and the
    // response test gives 0. @UserName does not depend on a note and returns the user set above.
    expectValues({
        {"@Created", "\"\""},
        {"@Modified", "\"\""},
        {"@DocumentUniqueID", "\"\""},
        {"@IsResponseDoc", "0"},
        {"@UserName", "\"CN=Ann Lee/O=Acme\""},
    });
}

TEST(FormulaEvaluate, SelectionDeletionAndModificationFlags) {
    struct Flags {
        const char* formula;
        bool hasValue, matches, shouldDelete, modified;
    };
    // Whether a value exists and whether the note matches are separate questions. `SELECT @All;
    // "x"` ends in a text, which alone would not count as true, but it matches because a SELECT
    // was given. An assignment by itself gives neither a value nor a match, and only the FIELD
    // form counts as a modification.
    const Flags cases[] = {
        {"SELECT 1 = 2", true, false, false, false},
        {"SELECT @All; \"x\"", true, true, false, false},
        {"SELECT @All; SELECT 0", true, false, false, false},  // the last SELECT decides
        {"@@SELECT@@ @@102@@", true, true, false, false},
        {"1", true, true, false, false},                       // no SELECT: the result's truth
        {"0", true, false, false, false},
        {"\"a\"", true, false, false, false},
        {"x := 1", false, false, false, false},
        {"@DeleteDocument; SELECT @True", true, true, true, false},
        {"FIELD Seen := 1", false, false, false, true},
    };
    for (const Flags& c : cases) {
        SCOPED_TRACE(c.formula);
        ftest::Evaluation e = evaluateText(c.formula);
        ASSERT_EQ(e.status, 0);
        EXPECT_EQ(e.hasValue, c.hasValue);
        // The engine's flags are BOOL, so they are compared with 0 first: any nonzero value counts
        // as true.
        EXPECT_EQ(e.matches != 0, c.matches);
        EXPECT_EQ(e.shouldDelete != 0, c.shouldDelete);
        EXPECT_EQ(e.modified != 0, c.modified);
    }
}

TEST(FormulaEvaluate, ErrorsGiveTheirStatus) {
    struct Err {
        const char* formula;
        STATUS status;
    };
    // A wrong type, a bad argument and an out-of-range result each have a status of their own.
    // 1e308 * 10 exceeds the largest double, about 1.8e308, and 1e11 seconds is roughly 3,170
    // years, far before year 1. @Date([10:00]) is a bad argument because a time alone has no day
    // to return.
    const Err cases[] = {
        {"1 + \"a\"", ERR_FORMULA_TYPE},
        {"1 : \"a\"", ERR_FORMULA_TYPE},
        {"[2026-01-01] * 2", ERR_FORMULA_TYPE},
        {"\"a\" < 1", ERR_FORMULA_TYPE},
        {"SELECT \"x\"", ERR_FORMULA_TYPE},
        {"@If(\"x\"; 1; 2)", ERR_FORMULA_TYPE},
        {"@UpperCase(1)", ERR_FORMULA_TYPE},
        {"1 / 0", ERR_FORMULA_DIVIDE_ZERO},
        {"1e308 * 10", ERR_FORMULA_OVERFLOW},
        {"@TextToNumber(\"12abc\")", ERR_NUMBER_TEXT},
        {"@Date(2026; 2; 30)", ERR_FORMULA_BAD_ARG},
        {"@Date(2026.5; 1; 1)", ERR_FORMULA_BAD_ARG},
        {"@Date([10:00])", ERR_FORMULA_BAD_ARG},
        {"@Left(\"a\"; -1)", ERR_FORMULA_BAD_ARG},
        {"@Adjust([9999-12-31]; 1; 0; 0; 0; 0; 0)", ERR_FORMULA_OVERFLOW},
        {"[0001-01-01] - 1e11", ERR_FORMULA_OVERFLOW},
    };
    for (const Err& c : cases) {
        SCOPED_TRACE(c.formula);
        ftest::Evaluation e = evaluateText(c.formula);
        EXPECT_EQ(e.status, c.status);
        EXPECT_FALSE(e.hasValue);
    }
    // Failed evaluations must release their code, context and result just as successful ones do.
    EXPECT_EQ(EngTestLiveHandles(), 0u);
}

TEST(FormulaEvaluate, ResultsUseTheItemLayouts) {
    struct Layout {
        const char* formula;
        WORD type;
        std::vector<uint8_t> bytes;  // after the type word
    };
    // Bytes are little-endian, and a low type byte of 1 marks a list. A text list is a count, one
    // 2-byte length per element, then the characters without separators: 2, then 2 and 1, then
    // "abc". Number and time lists start with a count of single values and a count of ranges. A
    // time value is hundredths of a second, then a Julian day number: 0x057E40 is 360000, one
    // hour, and 0x253D8C is 2440588, January 1, 1970. A missing part is all 0xFF.
    const Layout cases[] = {
        {"\"ab\"", 0x0500, {'a', 'b'}},
        {"\"ab\" : \"c\"", 0x0501, {2, 0, 2, 0, 1, 0, 'a', 'b', 'c'}},
        {"1", 0x0300, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"1 : 2", 0x0301, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x40}},
        {"[01:00]", 0x0400, {0x40, 0x7E, 0x05, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"[1/1/1970] : [1/2/1970]", 0x0401,
         {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x8C, 0x3D, 0x25, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x8D, 0x3D, 0x25, 0}},
        {"@Trim(\"\" : \"\") : \"x\"", 0x0501, {2, 0, 0, 0, 1, 0, 'x'}},
    };
    for (const Layout& c : cases) {
        SCOPED_TRACE(c.formula);
        ftest::Compiled code(c.formula);
        ASSERT_EQ(code.status, 0);
        DHANDLE ctx;
        ASSERT_EQ(EngFormulaStartCompute(0, EngMemLock(code.code), &ctx), 0);
        EngMemUnlock(code.code);
        MEMHANDLE result;
        DWORD length;
        ASSERT_EQ(EngFormulaEvaluate(ctx, 0, &result, &length, nullptr, nullptr, nullptr), 0);
        // The result begins with the 2-byte type word, which the expected bytes leave out.
        ASSERT_EQ(length, 2 + c.bytes.size());
        const auto* p = static_cast<const uint8_t*>(EngMemLock(result));
        WORD type;
        std::memcpy(&type, p, 2);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(std::vector<uint8_t>(p + 2, p + length), c.bytes);
        EngMemUnlock(result);
        EngMemFree(result);
        EngFormulaStopCompute(ctx);
    }
}

TEST(FormulaEvaluate, ContextOwnsACopyAndRefusesBadNoteHandles) {
    ftest::Compiled code("SELECT @All");
    DHANDLE ctx;
    ASSERT_EQ(EngFormulaStartCompute(0, EngMemLock(code.code), &ctx), 0);
    EngMemUnlock(code.code);
    EngMemFree(code.code);  // the context keeps its own copy
    // Cleared so that `code` does not go on holding a handle that has just been freed.
    code.code = 0;
    MEMHANDLE result;
    DWORD length;
    BOOL matches = FALSE;
    // Each evaluation hands out a new result block, which is freed before the next round.
    for (int i = 0; i < 2; ++i) {  // a context serves repeated evaluations
        ASSERT_EQ(EngFormulaEvaluate(ctx, 0, &result, &length, &matches, nullptr, nullptr), 0);
        EXPECT_TRUE(matches);
        EngMemFree(result);
    }
    EXPECT_EQ(EngFormulaEvaluate(ctx, 0x1234, &result, &length, &matches, nullptr, nullptr) & ERR_MASK,
              ERR_BAD_HANDLE);
    // `result` still held the handle freed in the loop, so this shows that a failed evaluation
    // overwrites it with null and a caller cannot free it twice.
    EXPECT_EQ(result, NULLHANDLE);
    EXPECT_EQ(EngFormulaEvaluate(ctx, 0, nullptr, &length, nullptr, nullptr, nullptr) & ERR_MASK, ERR_BAD_PARAM);
    EXPECT_EQ(EngFormulaStopCompute(ctx), 0);
    // Stopping ends the life of the handle: the same call that worked above now reports a bad
    // handle.
    EXPECT_EQ(EngFormulaEvaluate(ctx, 0, &result, &length, &matches, nullptr, nullptr) & ERR_MASK, ERR_BAD_HANDLE);
    EXPECT_EQ(EngTestLiveHandles(), 0u);
}

// ---- On a note --------------------------------------------------------------------------------

namespace {

// `hundredths` counts from midnight, so 360000 means 01:00. A date that does not exist in the
// calendar fails the test here instead of giving a misleading value.
TIMEDATE day(int64_t y, int64_t m, int64_t d, int64_t hundredths) {
    int64_t n = 0;
    EXPECT_TRUE(eng::ftime::dayOf(y, m, d, &n));
    return eng::ftime::literal(n, hundredths);
}

// An in-memory note for the evaluator. Reads and writes fold the name first, so lookups ignore
// case, while `writes` keeps each assignment in order with the spelling the formula used.
class FakeNote : public f::FormulaContext {
public:
    std::map<std::string, f::Value> items;  // by lower-case name
    // Keys must be in lower case here too, because `getItem` looks them up by the folded name.
    std::map<std::string, STATUS> failing;  // getItem fails for these
    STATUS setFailure = 0;
    std::vector<std::string> writes;
    bool response = false;

    STATUS getItem(const std::string& name, f::Value* value) override {
        std::string key = eng::foldItemName(name);
        // Checked before the items, so a name listed as failing fails even if it also has a value.
        if (failing.count(key)) return failing[key];
        auto it = items.find(key);
        // This status means a field that simply is not there, which the evaluator turns into a 0
        // from @IsAvailable. Other errors stop the formula.
        if (it == items.end()) return ERR_ITEM_NOT_FOUND;
        *value = it->second;
        return 0;
    }
    STATUS setItem(const std::string& name, const f::Value& value) override {
        // A failing write returns before anything is recorded, so `writes` and `items` stay as
        // they were.
        if (setFailure) return setFailure;
        writes.push_back(name + "=" + ftest::render(value));
        // Storing the value lets later statements of the same formula read what was just assigned.
        items[eng::foldItemName(name)] = value;
        return 0;
    }
    bool created(TIMEDATE* t) override {
        *t = day(2025, 6, 1, 360000);
        return true;
    }
    bool modified(TIMEDATE* t) override {
        *t = day(2025, 7, 2, 0);
        return true;
    }
    // The four words all differ so that the printed order can be checked: each half shows its
    // second word before its first, the file half comes first, and 00C0FFEE keeps its leading
    // zeros.
    bool unid(UNIVERSALNOTEID* id) override {
        id->File.Innards[0] = 0x11111111;
        id->File.Innards[1] = 0x22222222;
        id->Note.Innards[0] = 0xAABBCCDD;
        id->Note.Innards[1] = 0x00C0FFEE;
        return true;
    }
    bool isResponse() override { return response; }
};

// Items are put straight into the map, without the folding that `setItem` does, so the names have
// to be written in lower case.
FakeNote memo() {
    FakeNote note;
    note.items["form"] = f::Value::text("Memo");
    note.items["subject"] = f::Value::text("Lunch");
    f::Value sizes = f::Value::emptyOf(f::ValueType::Number);
    sizes.numbers = {1, 2};
    // Besides the single numbers 1 and 2, the item holds one range from 10 to 20, which makes
    // three elements in all.
    sizes.numberRanges = {{10, 20}};
    note.items["sizes"] = sizes;
    note.items["count"] = f::Value::number(4);
    return note;
}

// Goes through compiling, parsing and evaluating directly, without handles, so that a test can
// supply its own context. Without `status` a failed evaluation fails the test; with it the caller
// judges the outcome.
f::EvalResult run(const std::string& text, f::FormulaContext& note, STATUS* status = nullptr) {
    std::vector<uint8_t> bytes;
    f::CompileError error;
    EXPECT_EQ(f::compile("", text, &bytes, &error), 0) << text;
    f::Code code;
    f::Program program;
    EXPECT_EQ(f::parseCode(bytes.data(), bytes.size(), &code, &program), 0);
    f::EvalResult r;
    STATUS st = f::evaluate(program, note, &r);
    if (status)
        *status = st;
    else
        EXPECT_EQ(st, 0) << text;
    return r;
}

}  // namespace

TEST(FormulaOnNote, FieldsAndNoteFunctionsComeFromTheContext) {
    // A range counts as one element, so Sizes has 3, but arithmetic takes its two bounds apart: 1,
    // 2, 10 and 20 plus 1 give four numbers. 01:00 for @Created comes from the 360000 hundredths
    // in the fake note.
    const Case cases[] = {
        {"Subject + \" at noon\"", "\"Lunch at noon\""},
        {"SUBJECT = \"Lunch\"", "1"},
        {"Sizes", "1 : 2 : 10~20"},               // ranges pass through unchanged
        {"Sizes + 1", "2 : 3 : 11 : 21"},         // operators see a range as its two bounds
        {"@Elements(Sizes)", "3"},
        {"@IsAvailable(Subject) : @IsAvailable(Body)", "1 : 0"},
        {"@Created : @Modified", "[2025-06-01 01:00:00] : [2025-07-02 00:00:00]"},
        {"@DocumentUniqueID", "\"222222221111111100C0FFEEAABBCCDD\""},
        {"@IsResponseDoc", "0"},
        {"Subject := \"shadow\"; Subject", "\"shadow\""},  // a temporary hides the field
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        // Each case gets a fresh note, so nothing one formula does can reach the next.
        FakeNote note = memo();
        f::EvalResult r = run(c.formula, note);
        ASSERT_TRUE(r.hasValue);
        EXPECT_EQ(ftest::render(r.value), c.expected);
        // Covers the shadowing case as well: a plain `:=` makes a temporary and never writes to
        // the note.
        EXPECT_TRUE(note.writes.empty());
    }
}

TEST(FormulaOnNote, SelectionAndAssignmentsActOnTheNote) {
    FakeNote note = memo();
    f::EvalResult r = run("SELECT Form = \"Memo\" & @Contains(Subject; \"unc\")", note);
    EXPECT_TRUE(r.matches);
    note.items["form"] = f::Value::text("Reply");
    // The same note no longer matches once its form has changed, so the item is read anew in each
    // run.
    EXPECT_FALSE(run("SELECT Form = \"Memo\"", note).matches);

    // Count goes from 4 to 5, and the final `Count` reads the new value. Seen becomes 1 because
    // 2026-01-01 is later than the modification time of 2025-07-02.
    r = run("FIELD Count := Count + 1; FIELD Seen := [2026-01-01] > @Modified; Count", note);
    EXPECT_TRUE(r.modified);
    EXPECT_EQ(note.writes, (std::vector<std::string>{"Count=5", "Seen=1"}));
    EXPECT_EQ(ftest::render(r.value), "5");

    note.response = true;
    EXPECT_EQ(ftest::render(run("@IsResponseDoc", note).value), "1");
}

TEST(FormulaOnNote, FailuresOfTheNoteArePassedOn) {
    FakeNote note = memo();
    // The item exists but cannot be read. @IsAvailable must report that error too and not answer
    // 0, which is kept for fields that are absent.
    note.failing["body"] = ERR_CORRUPT;
    STATUS st = 0;
    run("Subject : Body", note, &st);
    EXPECT_EQ(st, ERR_CORRUPT);
    run("@IsAvailable(Body)", note, &st);
    EXPECT_EQ(st, ERR_CORRUPT);
    note.setFailure = ERR_MEMORY;
    // The failed write ends the formula: the 2 after it gives no value, and the note does not
    // count as modified.
    f::EvalResult r = run("FIELD a := 1; 2", note, &st);
    EXPECT_EQ(st, ERR_MEMORY);
    EXPECT_FALSE(r.hasValue);
    EXPECT_FALSE(r.modified);
}

TEST(FormulaValues, StoredItemValuesAreCheckedAndRoundTrip) {
    struct Item {
        WORD type;
        std::vector<uint8_t> bytes;
        STATUS status;
    };
    // The counts and lengths have to account for the value exactly. Lengths 1 and 3 need 4
    // characters where 3 are stored, and lengths 1 and 1 leave one over. Five texts would need 10
    // bytes of lengths where only 2 follow. A number list with one single value and one range
    // takes 4 + 8 + 16 = 28 bytes. An empty text list is valid and must come back as a list.
    const Item cases[] = {
        {0x0500, {'h', 'i'}, 0},
        {0x0501, {2, 0, 1, 0, 2, 0, 'a', 'b', 'c'}, 0},
        {0x0501, {0, 0}, 0},
        {0x0501, {2, 0, 1, 0, 3, 0, 'a', 'b', 'c'}, ERR_CORRUPT},  // lengths run past the value
        {0x0501, {2, 0, 1, 0, 1, 0, 'a', 'b', 'c'}, ERR_CORRUPT},  // bytes left over
        {0x0501, {5, 0, 1, 0}, ERR_CORRUPT},                       // count larger than the value
        {0x0501, {1}, ERR_CORRUPT},
        {0x0300, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, 0},
        {0x0300, {0, 0, 0, 0, 0, 0, 0xF0}, ERR_CORRUPT},
        {0x0301, {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 8, 0x40}, 0},
        {0x0301, {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, ERR_CORRUPT},  // the range is missing
        {0x0301, {0xFF, 0xFF, 0, 0}, ERR_CORRUPT},
        {0x0400, {0, 0, 0, 0, 0x8C, 0x3D, 0x25, 0}, 0},
        {0x0401, {0, 0, 1, 0, 0, 0, 0, 0, 0x8C, 0x3D, 0x25, 0, 0, 0, 0, 0, 0x8D, 0x3D, 0x25, 0}, 0},
        {0x0401, {0, 0, 1, 0, 0, 0, 0, 0}, ERR_CORRUPT},
        {0x0001, {1, 2, 3}, ERR_FORMULA_TYPE},
    };
    for (const Item& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.type << " size " << std::dec << c.bytes.size());
        f::Value v;
        ASSERT_EQ(f::valueFromItem(c.type, c.bytes.data(), c.bytes.size(), &v), c.status);
        // Values that were refused have nothing to encode, so only the accepted ones make the
        // round trip.
        if (c.status != 0) continue;
        std::vector<uint8_t> out;
        ASSERT_EQ(f::encodeValue(v, &out), 0);
        // `valueFromItem` takes the type separately, but `encodeValue` writes it in front, low
        // byte first, so it is added before comparing.
        std::vector<uint8_t> expected = {static_cast<uint8_t>(c.type), static_cast<uint8_t>(c.type >> 8)};
        expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(out, expected);
    }
}

// ---- Hostile formulas -----------------------------------------------------------------------------

TEST(FormulaHostile, DeepNestingIsACompileError) {
    // None of these texts is ever closed or completed. Reporting nesting and not a premature end
    // shows that the parser stops at its depth limit instead of descending through all the levels.
    for (const std::string& text : {std::string(20000, '(') + "1", std::string(20000, '-') + "1",
                                    std::string(20000, '!') + "1", [] {
                                        std::string s;
                                        for (int i = 0; i < 5000; ++i) s += "@If(1;";
                                        return s;
                                    }()}) {
        ftest::Compiled c(text);
        EXPECT_EQ(c.status & ERR_MASK, ERR_FORMULA_COMPILE);
        EXPECT_EQ(c.error, ERR_FORMULA_NESTING);
    }
    // Long flat chains are not nesting.
    std::string sum = "1";
    // The 4,999 additions sit side by side in one chain, so they add length but no depth, and the
    // sum is 5000.
    for (int i = 1; i < 5000; ++i) sum += "+1";
    expectValues({{sum, "5000"}});
    // More code than a formula item can hold.
    std::string list = "1";
    for (int i = 1; i < 20000; ++i) list += ":1";
    // Size is reported as the status itself, unlike the nesting errors above, which arrive as a
    // general compile failure with a separate reason.
    EXPECT_EQ(ftest::Compiled(list).status, ERR_FORMULA_TOO_LARGE);
}

TEST(FormulaHostile, HugeValuesAndEndlessWorkAreRefused) {
    // Each step joins `x` with itself, so `times` steps multiply the seed by 2 to that power: 13
    // give 8192 elements. The text ends with an assignment and has no value until a caller appends
    // an expression.
    auto doubled = [](const std::string& seed, const char* op, int times) {
        std::string s = "x := " + seed + ";";
        for (int i = 0; i < times; ++i) s += std::string("x := x ") + op + " x;";
        return s;
    };
    struct Hostile {
        std::string formula;
        STATUS status;
    };
    // In the pairing case 4096 characters repeated for 4096 elements would need 16 MB. The loop of
    // small steps does 400 multiplications over 32768 elements, about 13 million, and the search
    // compares 32768 by 32768 pairs, over a billion. The last two cases differ only in the final
    // `x`: 8192 numbers may be held in a variable, but as a result they take 65536 bytes before
    // any header.
    const Hostile cases[] = {
        {doubled("\"ab\"", ":", 17) + "x", ERR_FORMULA_LIMIT},     // 131072 elements
        {doubled("\"abcdefgh\"", "+", 14) + "x", ERR_FORMULA_LIMIT},  // 128 KB of text
        // Pairing one long text with a long list would repeat the text for every element.
        {doubled("\"a\"", "+", 12) + "t := x; " + doubled("\"b\"", ":", 12) + "t + x", ERR_FORMULA_LIMIT},
        // Every step is small, but there are too many of them.
        {doubled("1", ":", 15) + [] {
             std::string s;
             for (int i = 0; i < 400; ++i) s += "y := x * x;";
             return s;
         }(),
         ERR_FORMULA_BUDGET},
        // A search of every pair of two long lists.
        {doubled("\"a\"", ":", 15) + "y := x; " + doubled("\"b\"", ":", 15) + "@Contains(y; x)", ERR_FORMULA_BUDGET},
        // A result larger than an item can hold.
        {doubled("1", ":", 13), 0},
        {doubled("1", ":", 13) + "x", ERR_FORMULA_LIMIT},
    };
    for (const Hostile& c : cases) {
        // Some of these formulas run to hundreds of statements, so the trace shows only the
        // beginning.
        SCOPED_TRACE(c.formula.substr(0, 60));
        ftest::Evaluation e = evaluateText(c.formula);
        EXPECT_EQ(e.status, c.status);
    }
    // Evaluations stopped midway by a limit must also free everything they had built up.
    EXPECT_EQ(EngTestLiveHandles(), 0u);
}
