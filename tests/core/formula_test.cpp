// Compiled formulas: compile errors with their positions, code rendered back into text, shared
// bodies, evaluation on a note record and on none (result types, item classes, flags), and the
// changes that view designs make to compiled code.
#include "wyapi20.h"
#include "wylibtest.h"
#include "npendrel.h"
#include "npendrel_test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using wytest::bytesOf;
using wytest::thrown;

namespace {

std::string word(unsigned w) { return std::string{char(w & 0xFF), char((w >> 8) & 0xFF)}; }

std::string doubleBytes(double d) {
    std::string b(8, '\0');
    std::memcpy(&b[0], &d, 8);
    return b;
}

std::string timedateBytes(DWORD time, DWORD date) {
    TIMEDATE td{{time, date}};
    return std::string(reinterpret_cast<const char*>(&td), sizeof td);
}

// Julian day numbers of the dates the tests use.
constexpr DWORD kJan1st2026 = 2461042;
constexpr DWORD kNoWildcard = 0xFFFFFFFFu;

WYString engine(const std::string& s) {
    return WYString(reinterpret_cast<const int*>(s.data()), static_cast<unsigned long>(s.size()));
}

// The whole value of an item (type word first), or "" for an item without value.
std::string valueOf(const WYItem& item) {
    if (item.IsNull()) return std::string();
    std::string bytes(item.GetValueSize(), '\0');
    EXPECT_EQ(item.Read(0, item.GetValueSize(), &bytes[0]), 0UL);
    return bytes;
}

std::string codeOf(const WYFormula& f) { return std::string(f.GetCode(), f.GetCodeLength()); }

// A note handle that reaches the protected set-up.
class TestNote : public WYNote {
public:
    using WYNote::Assign;
    using WYNote::GetNoteBody;
};

class Formula : public wytest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        EngTestSetClock(1709294400, 0);
        ASSERT_EQ(EngDbCreate("formula.qsf", 0, FALSE, 0, 0, 0), 0);
        ASSERT_EQ(session_.GetDatabase("formula.qsf", &db_, ""), 0UL);
        ASSERT_EQ(db_.Open(0), 0UL);
    }
    void TearDown() override {
        WYSetThrowAllErrors(0);
        EngTestClearFailures();
        db_ = WYDatabase();
        SessionTest::TearDown();
    }

    // Stores a document with a text, a text list, a number and a date; its note ID.
    NOTEID storeDocument(const std::string& subject, double amount) {
        DBHANDLE h = db_.GetDatabaseBody()->GetDatabaseHandle();
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteCreate(h, &n), 0);
        EXPECT_EQ(EngItemSetText(n, "Subject", subject.c_str(), TEXT_NUL_TERMINATED), 0);
        const std::string tags = word(2) + word(1) + word(2) + "a" + "bc";
        EXPECT_EQ(EngItemAppend(n, 0, "Tags", 4, TYPE_TEXT_LIST, tags.data(), static_cast<DWORD>(tags.size())), 0);
        EXPECT_EQ(EngItemAppend(n, 0, "Amount", 6, TYPE_NUMBER, &amount, 8), 0);
        const TIMEDATE due{{kNoWildcard, kJan1st2026}};
        EXPECT_EQ(EngItemAppend(n, 0, "Due", 3, TYPE_TIME, &due, 8), 0);
        EXPECT_EQ(EngNoteUpdate(n, 0), 0);
        NOTEID id = 0;
        EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
        EngNoteClose(n);
        return id;
    }

    TestNote note(NOTEID id, bool open = true) {
        TestNote n;
        n.Assign(db_.GetDatabaseBody(), id);
        if (open) {
            EXPECT_EQ(n.Open(0), 0UL);
        }
        return n;
    }

    WYDatabase db_;
};

}  // namespace

TEST_F(Formula, NullFormula) {
    for (const WYFormula& f : {WYFormula(), WYFormula(WYString()), WYFormula("")}) {
        EXPECT_TRUE(f.IsNull());
        EXPECT_EQ(bytesOf(f.GetText()), "");
        EXPECT_EQ(thrown([&] { f.GetCode(); }), 0xC000001EUL);
        EXPECT_EQ(thrown([&] { f.GetCodeLength(); }), 0xC000001EUL);
        WYItem result;
        EXPECT_EQ(f.Evaluate(&result), 0xC000001EUL);
        EXPECT_EQ(f.GetClassID(), WYCLASSID_WYFORMULA);
    }
    // An empty text makes a compiled formula null again.
    WYFormula f("1 + 1");
    ASSERT_FALSE(f.IsNull());
    EXPECT_EQ(f.SetText(WYString(""), nullptr, nullptr), 0UL);
    EXPECT_TRUE(f.IsNull());
}

TEST_F(Formula, CompileErrorsGiveTheSpecificErrorAndItsPlace) {
    struct Case {
        const char* text;
        unsigned long status;
        unsigned long position;
        unsigned long length;
    } cases[] = {
        {"1 +", 0x50C, 3, 0},             // ends too early: at the end, length 0
        {"\"abc", 0x503, 0, 4},           // unclosed text: up to the end
        {"@Nope(1)", 0x504, 0, 5},        // unknown function: its name
        {"@If(1)", 0x505, 0, 3},          // argument count: the function's name
        {"x := 1 )", 0x502, 7, 1},        // unexpected text
        {"\"\xC3\xA9\" + @Nope", 0x504, 7, 5},  // positions count bytes of engine text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WYFormula f("1");
        unsigned long position = 99, length = 99;
        EXPECT_EQ(f.SetText(engine(c.text), &position, &length), c.status);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(length, c.length);
        EXPECT_TRUE(f.IsNull());  // whatever it held before
        // Without outputs, from the constructor and by assignment (thrown in both).
        WYFormula g("1");
        EXPECT_EQ(g.SetText(engine(c.text), nullptr, nullptr), c.status);
        EXPECT_EQ(thrown([&] { WYFormula h(engine(c.text)); }), c.status);
        WYFormula h("1");
        EXPECT_EQ(thrown([&] { h = engine(c.text); }), c.status);
        EXPECT_TRUE(h.IsNull());
    }
    // Another engine failure passes up as it is, with position and length 0.
    EngTestFailCall("EngFormulaCompile", 1, ERR_MEMORY);
    WYFormula f;
    unsigned long position = 99, length = 99;
    EXPECT_EQ(f.SetText(WYString("1"), &position, &length), static_cast<unsigned long>(ERR_MEMORY));
    EXPECT_EQ(position, 0UL);
    EXPECT_EQ(length, 0UL);
    // In throw-all mode the error is thrown and the formula is null.
    WYSetThrowAllErrors(1);
    WYFormula g("1");
    EXPECT_EQ(thrown([&] { g.SetText(WYString("1 +"), nullptr, nullptr); }), 0x50CUL);
    EXPECT_TRUE(g.IsNull());
}

TEST_F(Formula, CodeRendersBackIntoTextThatCompilesToTheSameCode) {
    struct Case {
        const char* text;
        int selection;
        const char* rendered;
    } cases[] = {
        {"select form=\"Memo\"&amount>=750", 1, "SELECT form = \"Memo\" & amount >= 750"},
        {"FIELD x := 1; @if(x<>2; \"a\" ; \"b\")", 0, "FIELD x := 1; @If(x != 2; \"a\"; \"b\")"},
        {"(1+2)*3 : -4", 0, "(1 + 2) * 3 : -4"},
        {"\"say \\\"hi\\\"\"", 0, "\"say \\\"hi\\\"\""},
        {"[2026-12-31 10:00] + 60", 0, "[2026-12-31 10:00:00] + 60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WYFormula compiled(c.text);
        EXPECT_EQ(bytesOf(compiled.GetText()), c.text);  // compiling keeps the text as written
        const std::string code = codeOf(compiled);
        WYFormula fromCode(code.data(), static_cast<unsigned long>(code.size()), c.selection);
        EXPECT_EQ(codeOf(fromCode), code);  // a copy of its own
        EXPECT_NE(fromCode.GetCode(), compiled.GetCode());
        EXPECT_EQ(bytesOf(fromCode.GetText()), c.rendered);
        EXPECT_EQ(codeOf(WYFormula(fromCode.GetText())), code);
    }
}

TEST_F(Formula, SetCodeRefusesBadCodeAndLeavesTheFormulaNull) {
    WYFormula good("1 + 2");
    const std::string code = codeOf(good);
    struct Case {
        const char* code;
        unsigned long length;
        unsigned long status;
    } cases[] = {
        {nullptr, 10, 0xC0000017},
        {code.data(), 0, 0xC0000019},
        {"not formula code at all", 23, ERR_FORMULA_BAD_CODE},
        // One byte short: the engine reads only the copy, which ends there.
        {code.data(), static_cast<unsigned long>(code.size() - 1), ERR_FORMULA_BAD_CODE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        WYFormula f("1");
        EXPECT_EQ(f.SetCode(c.code, c.length, 0), c.status);
        EXPECT_TRUE(f.IsNull());
        EXPECT_EQ(thrown([&] { WYFormula g(c.code, c.length, 0); }), c.status);
    }
    WYFormula f;
    ASSERT_EQ(f.SetCode(code.data(), static_cast<unsigned long>(code.size()), 0), 0UL);
    EXPECT_EQ(bytesOf(f.GetText()), "1 + 2");
}

TEST_F(Formula, CopiesShareTheBodyUntilOneChanges) {
    WYFormula a("1");
    WYFormula b(a);
    EXPECT_EQ(a.GetBody(), b.GetBody());
    const std::string code = codeOf(a);
    ASSERT_EQ(b.SetText(WYString("2"), nullptr, nullptr), 0UL);
    EXPECT_NE(a.GetBody(), b.GetBody());
    EXPECT_EQ(bytesOf(a.GetText()), "1");
    EXPECT_EQ(codeOf(a), code);
    EXPECT_EQ(bytesOf(b.GetText()), "2");
    // A failed change of the copy leaves it null and the original as it was.
    WYFormula c(a);
    EXPECT_EQ(c.SetCode(code.data(), 0, 0), 0xC0000019UL);
    EXPECT_TRUE(c.IsNull());
    EXPECT_EQ(codeOf(a), code);
    // Recompiling the text a formula already holds works on its own body too.
    ASSERT_EQ(a.SetText(a.GetText(), nullptr, nullptr), 0UL);
    EXPECT_EQ(bytesOf(a.GetText()), "1");
}

TEST_F(Formula, EvaluatesEachKindOfResultIntoTheItemClassesThatTakeIt) {
    const NOTEID id = storeDocument("Hello", 750);
    TestNote doc = note(id);
    enum Kind { kItem, kText, kNumbers, kDatetimes };
    const std::string hello = word(TYPE_TEXT) + "Hello";
    struct Case {
        const char* formula;
        Kind kind;
        unsigned long status;
        std::string value;  // "" for no value
        unsigned short flags;
    } cases[] = {
        {"Subject", kItem, 0, hello, 0},
        {"Subject", kText, 0, hello, 0},
        {"Tags", kText, 0, word(TYPE_TEXT_LIST) + word(2) + word(1) + word(2) + "abc", 0},
        {"Amount * 2", kNumbers, 0, word(TYPE_NUMBER) + doubleBytes(1500), 1},
        {"1 : 2", kItem, 0, word(TYPE_NUMBER_RANGE) + word(2) + word(0) + doubleBytes(1) + doubleBytes(2), 1},
        {"Due", kDatetimes, 0, word(TYPE_TIME) + timedateBytes(kNoWildcard, kJan1st2026), 0},
        {"Due : [2026-01-02]", kItem, 0,
         word(TYPE_TIME_RANGE) + word(2) + word(0) + timedateBytes(kNoWildcard, kJan1st2026) +
             timedateBytes(kNoWildcard, kJan1st2026 + 1),
         0},
        {"SELECT Amount >= 750", kItem, 0, word(TYPE_NUMBER) + doubleBytes(1), 1},
        {"SELECT Amount > 750", kNumbers, 0, word(TYPE_NUMBER) + doubleBytes(0), 0},
        {"@DeleteDocument", kItem, 0, word(TYPE_NUMBER) + doubleBytes(1), 3},
        {"\"\"", kText, 0, "", 0},  // an empty value: no value
        {"x := 1", kItem, 0, "", 0},  // no result
        // The class of the result item must take the type.
        {"Subject", kNumbers, 0xC0000042, "", 0},
        {"Amount", kText, 0xC0000042, "", 0},
        {"Amount", kDatetimes, 0xC0000042, "", 0},
        {"Due", kNumbers, 0xC0000042, "", 0},
        // Engine failures pass up as they are.
        {"Amount / 0", kItem, ERR_FORMULA_DIVIDE_ZERO, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        WYItem item;
        WYText text;
        WYNumbers numbers;
        WYDatetimes datetimes;
        ASSERT_EQ(text.SetValue(WYString("previous")), 0UL);
        ASSERT_EQ(numbers.SetValue(5.0), 0UL);
        ASSERT_EQ(datetimes.SetValue(WYString("01/05/2026")), 0UL);
        item = text;
        WYItem* result = c.kind == kItem ? &item
                         : c.kind == kText ? static_cast<WYItem*>(&text)
                         : c.kind == kNumbers ? static_cast<WYItem*>(&numbers)
                                              : static_cast<WYItem*>(&datetimes);
        const std::string before = valueOf(*result);
        unsigned short flags = 0xFFFF;
        WYFormula f(c.formula);
        EXPECT_EQ(f.Evaluate(result, doc, &flags), c.status);
        if (c.status == 0) {
            EXPECT_EQ(valueOf(*result), c.value);
            EXPECT_EQ(result->IsNull(), c.value.empty() ? 1 : 0);
            EXPECT_EQ(flags, c.flags);
            if (!c.value.empty()) {
                EXPECT_EQ(result->IsNoteItem(), 0);  // belongs to no note record
            }
        } else {
            EXPECT_EQ(valueOf(*result), before);  // no value is set
            EXPECT_EQ(flags, 0xFFFF);
        }
    }
    // The flags argument may be null.
    WYItem item;
    EXPECT_EQ(WYFormula("Amount").Evaluate(&item, doc, nullptr), 0UL);
    EXPECT_EQ(valueOf(item), word(TYPE_NUMBER) + doubleBytes(750));
}

TEST_F(Formula, EvaluationOnANoteSeesPendingChangesAndResyncsAssignedItems) {
    TestNote doc = note(storeDocument("Hello", 750));
    // A change not written into the engine note yet is flushed first.
    WYText subject;
    ASSERT_EQ(doc.GetItem(WYString("Subject"), &subject), 0UL);
    ASSERT_EQ(subject.SetValue(WYString("Pending")), 0UL);
    WYItem result;
    ASSERT_EQ(WYFormula("Subject").Evaluate(&result, doc, nullptr), 0UL);
    EXPECT_EQ(valueOf(result), word(TYPE_TEXT) + "Pending");
    // An assignment changes the note record in memory; the note's items show it.
    unsigned short flags = 0;
    ASSERT_EQ(WYFormula("FIELD Subject := \"Changed\"; FIELD Extra := Amount + 1").Evaluate(&result, doc, &flags),
              0UL);
    EXPECT_EQ(flags, 4);
    EXPECT_TRUE(result.IsNull());
    WYText changed;
    ASSERT_EQ(doc.GetItem(WYString("Subject"), &changed), 0UL);
    EXPECT_EQ(valueOf(changed), word(TYPE_TEXT) + "Changed");
    WYNumbers extra;
    ASSERT_EQ(doc.GetItem(WYString("Extra"), &extra), 0UL);
    EXPECT_EQ(static_cast<double>(extra[0]), 751.0);
}

TEST_F(Formula, OneFormulaEvaluatesOnSeveralNotesAndOnNone) {
    TestNote a = note(storeDocument("First", 1));
    TestNote b = note(storeDocument("Second", 2));
    WYFormula f("Subject + \"!\"");
    WYItem result;
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(f.Evaluate(&result, a, nullptr), 0UL);
        EXPECT_EQ(valueOf(result), word(TYPE_TEXT) + "First!");
        ASSERT_EQ(f.Evaluate(&result, b, nullptr), 0UL);
        EXPECT_EQ(valueOf(result), word(TYPE_TEXT) + "Second!");
    }
    // Without a note no item exists: an item reads as the empty text.
    ASSERT_EQ(f.Evaluate(&result), 0UL);
    EXPECT_EQ(valueOf(result), word(TYPE_TEXT) + "!");
    ASSERT_EQ(WYFormula("1 + 2").Evaluate(&result), 0UL);
    EXPECT_EQ(valueOf(result), word(TYPE_NUMBER) + doubleBytes(3));
}

TEST_F(Formula, EvaluateRefusesBadArguments) {
    const NOTEID id = storeDocument("Hello", 1);
    WYFormula f("Subject");
    WYItem result;
    WYNote nothing;
    TestNote closed = note(id, false);
    EXPECT_EQ(f.Evaluate(nullptr, closed, nullptr), 0xC0000017UL);
    EXPECT_EQ(f.Evaluate(&result, nothing, nullptr), 0xC000001FUL);
    EXPECT_EQ(f.Evaluate(&result, closed, nullptr), 0xC000003BUL);
    EXPECT_EQ(WYFormula().Evaluate(&result, closed, nullptr), 0xC000001EUL);
    WYSetThrowAllErrors(1);
    EXPECT_EQ(thrown([&] { f.Evaluate(&result, closed, nullptr); }), 0xC000003BUL);
}

TEST_F(Formula, ResultNamesAndMergedColumnsExtendTheCode) {
    WYFormula f("SELECT Amount > 1");
    WYFormulaBody* body = f.GetFormulaBody();
    const unsigned long length = f.GetCodeLength();
    ASSERT_EQ(body->AddResultItemName(WYString("$REF")), 0UL);
    EXPECT_GT(f.GetCodeLength(), length);
    WYFormulaBody column;
    const WYString name("Double");
    ASSERT_EQ(column.Compile(WYString("Amount * 2"), &name, nullptr, nullptr), 0UL);
    const unsigned long named = f.GetCodeLength();
    ASSERT_EQ(body->AppendFormula(&column), 0UL);
    EXPECT_GT(f.GetCodeLength(), named);
    EXPECT_EQ(bytesOf(f.GetText()), "SELECT Amount > 1");  // the text is not changed
    // The extended code still runs.
    TestNote doc = note(storeDocument("Hello", 5));
    WYItem result;
    unsigned short flags = 0;
    ASSERT_EQ(f.Evaluate(&result, doc, &flags), 0UL);
    EXPECT_EQ(flags, 1);

    EXPECT_EQ(body->AddResultItemName(WYString()), 0xC0000025UL);
    EXPECT_EQ(body->AppendFormula(nullptr), 0xC0000017UL);
    WYFormulaBody empty;
    EXPECT_EQ(body->AppendFormula(&empty), 0xC000001FUL);
    EXPECT_EQ(empty.AddResultItemName(WYString("x")), 0xC000001EUL);
    EXPECT_EQ(empty.AppendFormula(&column), 0xC000001EUL);
}

TEST_F(Formula, AFailedChangeLeavesNoUsableCodeAndLeaksNothing) {
    struct Case {
        const char* function;
        bool merge;
    } cases[] = {{"EngFormulaAddSummaryName", false}, {"EngFormulaMergeColumn", true}, {"EngFormulaGetSize", false}};
    WYFormulaBody column;
    const WYString name("C");
    ASSERT_EQ(column.Compile(WYString("1"), &name, nullptr, nullptr), 0UL);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        const uint32_t live = EngTestLiveMemHandles();
        {
            WYFormula f("SELECT @All");
            WYItem result;
            ASSERT_EQ(f.Evaluate(&result), 0UL);  // opens an evaluation context
            EngTestFailCall(c.function, 1, ERR_MEMORY);
            WYFormulaBody* body = f.GetFormulaBody();
            const unsigned long status = c.merge ? body->AppendFormula(&column) : body->AddResultItemName(WYString("N"));
            EXPECT_EQ(status, static_cast<unsigned long>(ERR_MEMORY));
            EXPECT_EQ(f.GetCode(), nullptr);
            EXPECT_EQ(bytesOf(f.GetText()), "SELECT @All");
            EXPECT_EQ(f.Evaluate(&result), 0xC000001EUL);
            EXPECT_EQ(body->AddResultItemName(WYString("N")), 0xC000001EUL);
            EXPECT_EQ(body->AppendFormula(&column), 0xC000001EUL);
        }
        // The code block went with the formula; the column formula kept its own.
        EXPECT_EQ(EngTestLiveMemHandles(), live);
        EXPECT_NE(column.GetCode(), nullptr);
    }
}
