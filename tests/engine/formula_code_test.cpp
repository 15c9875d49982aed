// Formula compiling: error positions, text rendering of code, summary names, column merging, and
// code blocks that do not hold up.
#include "formula_support.h"
#include "npendrel_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using ftest::Compiled;
namespace f = eng::formula;

namespace {

// A failure comes back as an empty string, which is also the rendering of an empty formula, so
// callers that must tell the two apart pass `status`. The engine's text block is copied by length
// and freed here, which keeps it out of the live-handle counts the tests make.
std::string decompile(const void* code, STATUS* status = nullptr) {
    MEMHANDLE text = 0;
    DWORD length = 0;
    STATUS st = EngFormulaDecompile(code, TRUE, &text, &length);
    if (status) *status = st;
    if (st != 0) return std::string();
    std::string s(static_cast<const char*>(EngMemLock(text)), length);
    EngMemUnlock(text);
    EngMemFree(text);
    return s;
}

// The lock lasts only for the pointer call. The unlock matters because a locked block refuses to
// grow, and some tests go on to add names after rendering.
std::string decompile(const Compiled& c) {
    void* p = EngMemLock(c.code);
    std::string s = decompile(p);
    EngMemUnlock(c.code);
    return s;
}

// A code block copied into an engine block of exactly its size.
MEMHANDLE blockOf(const std::vector<uint8_t>& bytes) {
    MEMHANDLE h = 0;
    EXPECT_EQ(EngMemAlloc(0, static_cast<DWORD>(bytes.size()), &h), 0);
    // The truncation test starts at zero bytes, where `data()` may be null, so an empty vector
    // skips both the copy and its lock. The caller frees the returned block.
    if (!bytes.empty()) std::memcpy(EngMemLock(h), bytes.data(), bytes.size());
    if (!bytes.empty()) EngMemUnlock(h);
    return h;
}

// The length handed to the parser is the one the code reports about itself, not the size of the
// block around it.
f::Code parsed(MEMHANDLE h) {
    DWORD size = 0;
    EXPECT_EQ(EngFormulaGetSize(h, &size), 0);
    f::Code code;
    EXPECT_EQ(f::parseCode(static_cast<const uint8_t*>(EngMemLock(h)), size, &code), 0);
    EngMemUnlock(h);
    return code;
}

}  // namespace

TEST(FormulaCompile, SyntaxErrorsGiveTheSpecificErrorAndItsPlace) {
    struct Case {
        std::string text;
        STATUS error;
        WORD line, column, position, length;
    };
    // The error is expected at offset 200, the 201st parenthesis, so 200 open levels still pass.
    const std::string deep = std::string(201, '(') + "1" + std::string(201, ')');
    // Errors at the end of the text have length 0 and a position equal to the text length, as "1
    // +" gives 3. An unterminated text is marked from its quote to the end: 4 bytes from offset 5
    // in `x := "abc`. A wrong argument count marks just the function name, so `x + @If(1; 2)`
    // gives offset 4 and length 3.
    const Case cases[] = {
        {"1 +", ERR_FORMULA_END, 1, 4, 3, 0},
        {"1 + * 2", ERR_FORMULA_SYNTAX, 1, 5, 4, 1},
        {"a := 1;\n  b c", ERR_FORMULA_SYNTAX, 2, 5, 12, 1},
        {"\"\xC3\xA9\" + #", ERR_FORMULA_SYNTAX, 1, 7, 7, 1},  // the column counts characters
        {"1)", ERR_FORMULA_SYNTAX, 1, 2, 1, 1},
        {"(1", ERR_FORMULA_END, 1, 3, 2, 0},
        {"SELECT", ERR_FORMULA_END, 1, 7, 6, 0},
        {"x := \"abc", ERR_FORMULA_UNTERMINATED, 1, 6, 5, 4},
        {"x := \"a\\q\"", ERR_FORMULA_BAD_ESCAPE, 1, 8, 7, 2},
        {"[2026-02-28", ERR_FORMULA_UNTERMINATED, 1, 1, 0, 1},
        {"[2026-02-30]", ERR_FORMULA_BAD_DATE, 1, 1, 0, 12},
        {"[24:00]", ERR_FORMULA_BAD_DATE, 1, 1, 0, 7},
        {"[2026/12/31]", ERR_FORMULA_BAD_DATE, 1, 1, 0, 12},
        {"1e999", ERR_FORMULA_BAD_NUMBER, 1, 1, 0, 5},
        {"@Foo(1)", ERR_FORMULA_UNKNOWN_FUNCTION, 1, 1, 0, 4},
        {"x + @If(1; 2)", ERR_FORMULA_ARG_COUNT, 1, 5, 4, 3},
        {"@Date(2026; 1)", ERR_FORMULA_ARG_COUNT, 1, 1, 0, 5},
        {"@Now(1)", ERR_FORMULA_ARG_COUNT, 1, 1, 0, 4},
        {"@IsAvailable(\"x\")", ERR_FORMULA_NAME_EXPECTED, 1, 14, 13, 3},
        {"FIELD 1 := 2", ERR_FORMULA_NAME_EXPECTED, 1, 7, 6, 1},
        {"FIELD Select := 2", ERR_FORMULA_NAME_EXPECTED, 1, 7, 6, 6},
        {"@@999@@", ERR_FORMULA_UNKNOWN_BUILTIN, 1, 1, 0, 7},
        {"@@146", ERR_FORMULA_UNTERMINATED, 1, 1, 0, 5},
        {"1 @ 2", ERR_FORMULA_SYNTAX, 1, 3, 2, 1},
        {"a b", ERR_FORMULA_SYNTAX, 1, 3, 2, 1},
        {"x := ", ERR_FORMULA_END, 1, 6, 5, 0},
        {deep, ERR_FORMULA_NESTING, 1, 201, 200, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Compiled r(c.text);
        // The returned status says only that compiling failed; the particular reason arrives
        // separately in `error`.
        EXPECT_EQ(r.status & ERR_MASK, ERR_FORMULA_COMPILE);
        EXPECT_EQ(r.code, NULLHANDLE);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.line, c.line);
        EXPECT_EQ(r.column, c.column);
        EXPECT_EQ(r.position, c.position);
        EXPECT_EQ(r.errorLength, c.length);
        char text[200];
        EXPECT_GT(EngMiscLoadString(0, r.error, text, sizeof text), 0) << "every error has a message";
    }
    // Each `Compiled` has left its scope by now, so any remaining block would have come from a
    // failed compile.
    EXPECT_EQ(EngTestLiveMemHandles(), 0u);
}

// Rendering may change the spelling but not the meaning: the source is compiled, rendered and
// compiled again, and both compiles must give identical bytes.
TEST(FormulaCompile, DecompiledTextCompilesToTheSameCode) {
    struct Case {
        const char* text;
        const char* rendered;
    };
    // Parentheses stay where dropping them would regroup the formula. Unary minus binds tighter
    // than ":", so "-(1:2)" without them would negate only the 1. "(a = b) = c" and "a = b = c"
    // are likewise kept apart. Empty statements vanish, so ";;x;;" becomes "x".
    const Case cases[] = {
        {"SELECT Form = \"Memo\"", "SELECT Form = \"Memo\""},
        {"@@SELECT@@ @@102@@", "SELECT @@102@@"},
        {"@@146@@", "@@146@@"},
        {"a:=1;field B:=a+2;select @all", "a := 1; FIELD B := a + 2; SELECT @All"},
        {"1+(2+3)", "1 + (2 + 3)"},
        {"(1+2)*3", "(1 + 2) * 3"},
        {"1+2*3-4/5", "1 + 2 * 3 - 4 / 5"},
        {"(a = b) = c", "(a = b) = c"},
        {"a = b = c", "a = b = c"},
        {"-(1:2)", "-(1 : 2)"},
        {"- -1 : +2", "--1 : +2"},
        {"!a = b", "!a = b"},
        {"!(a = b)", "!(a = b)"},
        {"a <> b", "a != b"},
        {"(a | b) & c | d", "(a | b) & c | d"},
        {"\"q\\\"t\\\\\\n\\t\"", "\"q\\\"t\\\\\\n\\t\""},
        {"[12/31/2026] : [2026-12-31 10:00] : [7:05:00.05]", "[2026-12-31] : [2026-12-31 10:00:00] : [07:05:00.05]"},
        {"0.1 + 1e20 + 1.5E-7 + 3.", "0.1 + 1e+20 + 1.5e-07 + 3"},
        {"@if(a;b;c)", "@If(a; b; c)"},
        {"@Now() + @today", "@Now + @Today"},
        {";;x;;", "x"},
        {"", ""},
        {"$Conflict_1 + Feld\xC3\xA9", "$Conflict_1 + Feld\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Compiled first(c.text);
        ASSERT_EQ(first.status, 0) << first.error;
        std::string text = decompile(first);
        EXPECT_EQ(text, c.rendered);
        Compiled again(text);
        ASSERT_EQ(again.status, 0);
        // Comparing bytes catches a changed grouping even if both versions would print alike.
        EXPECT_EQ(again.bytes(), first.bytes());
    }
}

TEST(FormulaCompile, CodeRecordsColumnNameAndSelection) {
    Compiled column("Subject", "$1");
    ASSERT_EQ(column.status, 0);
    f::Code code = parsed(column.code);
    EXPECT_EQ(code.columnName, "$1");
    // Flags are compared as a whole, so a column formula must not carry the selection flag as
    // well, nor the reverse below.
    EXPECT_EQ(code.flags, f::kCodeColumn);
    Compiled selection("SELECT @All");
    EXPECT_EQ(parsed(selection.code).flags, f::kCodeSelection);
    DWORD size = 0;
    EXPECT_EQ(EngFormulaGetSize(selection.code, &size), 0);
    // The size read out of the code and the length reported by the compiler must agree, since
    // later tests use either one as the base for growth.
    EXPECT_EQ(size, selection.length);
}

TEST(FormulaCompile, SummaryNamesAreAddedOnceAndLeaveTheText) {
    Compiled sel("SELECT Form = \"Memo\"");
    DWORD before = sel.length, size = 0;
    ASSERT_EQ(EngFormulaAddSummaryName(sel.code, "$REF", 4), 0);
    ASSERT_EQ(EngFormulaAddSummaryName(sel.code, "Subject", 7), 0);
    ASSERT_EQ(EngFormulaAddSummaryName(sel.code, "$ref", 4), 0);  // already there
    ASSERT_EQ(EngFormulaGetSize(sel.code, &size), 0);
    // Each name costs a 2-byte length plus its characters: 6 for "$REF" and 9 for "Subject", so
    // the code grows by 15. The repeated "$ref" adds nothing, because names are matched without
    // regard to case and the first spelling is kept.
    EXPECT_EQ(size, before + 2 + 4 + 2 + 7);
    EXPECT_EQ(parsed(sel.code).summaryNames, (std::vector<std::string>{"$REF", "Subject"}));
    EXPECT_EQ(decompile(sel), "SELECT Form = \"Memo\"");

    EXPECT_EQ(EngFormulaAddSummaryName(sel.code, nullptr, 0) & ERR_MASK, ERR_BAD_PARAM);
    EXPECT_EQ(EngFormulaAddSummaryName(0x7FFFFF, "x", 1) & ERR_MASK, ERR_BAD_HANDLE);
    // A locked block cannot grow; the code stays as it was.
    EngMemLock(sel.code);
    EXPECT_EQ(EngFormulaAddSummaryName(sel.code, "$Conflict", 9) & ERR_MASK, ERR_LOCKED);
    EngMemUnlock(sel.code);
    // The count is still 2, so the refused call left no half-added name behind.
    EXPECT_EQ(parsed(sel.code).summaryNames.size(), 2u);
}

TEST(FormulaCompile, ColumnFormulasMergeIntoTheSelectionAndReplaceTheirNamesake) {
    Compiled sel("@@SELECT@@ @@102@@");
    Compiled col1("@UpperCase(Subject)", "$1");
    Compiled col1b("Subject + \"!\"", "$1");
    Compiled col2("Size * 2", "$2");
    // The column comes first and the selection that receives it second. The second "$1" is merged
    // after "$2" on purpose, to show that a replacement takes over the old slot instead of moving
    // to the end.
    ASSERT_EQ(EngFormulaMergeColumn(col1.code, sel.code), 0);
    ASSERT_EQ(EngFormulaMergeColumn(col2.code, sel.code), 0);
    ASSERT_EQ(EngFormulaMergeColumn(col1b.code, sel.code), 0);
    for (const char* n : {"$1", "$2", "Form"}) ASSERT_EQ(EngFormulaAddSummaryName(sel.code, n, static_cast<WORD>(std::strlen(n))), 0);
    DWORD size = 0;
    ASSERT_EQ(EngFormulaGetSize(sel.code, &size), 0);
    // `sel.length` is still the length from compiling. Each merged column adds 4 bytes plus its
    // own code, and the replaced `col1` no longer counts at all. The three names add 4, 4 and 6
    // bytes.
    EXPECT_EQ(size, sel.length + 2 * 4 + col1b.length + col2.length + (2 + 2) + (2 + 2) + (2 + 4));

    f::Code code = parsed(sel.code);
    ASSERT_EQ(code.merged.size(), 2u);
    EXPECT_EQ(code.merged[0].columnName, "$1");
    EXPECT_EQ(code.merged[1].columnName, "$2");
    EXPECT_EQ(decompile(sel), "SELECT @@102@@");  // merges are not part of the text

    // The view's values for a note: merged columns computed, other names read from the note.
    f::NoNoteContext note;
    note.setItem("Subject", f::Value::text("hi"));
    // Stored in lower case while the column reads `Size`, so this lookup also relies on names
    // ignoring case.
    note.setItem("size", f::Value::number(21));
    note.setItem("Form", f::Value::text("Memo"));
    std::vector<std::pair<std::string, f::Value>> values;
    // Values come back in the order of the summary names, not of the merges. "$1" gives "hi!" from
    // the replacement, where the first column would have given "HI", and "$2" gives 21 * 2 = 42.
    ASSERT_EQ(f::evaluateSummary(code, note, &values), 0);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(ftest::render(values[0].second), "\"hi!\"");
    EXPECT_EQ(ftest::render(values[1].second), "42");
    EXPECT_EQ(ftest::render(values[2].second), "\"Memo\"");

    // The merged selection still evaluates as before.
    DHANDLE ctx = 0;
    ASSERT_EQ(EngFormulaStartCompute(0, EngMemLock(sel.code), &ctx), 0);
    // Unlocking before the evaluation is fine because the context works on its own copy of the
    // code.
    EngMemUnlock(sel.code);
    MEMHANDLE result = 0;
    DWORD length = 0;
    BOOL matches = FALSE;
    ASSERT_EQ(EngFormulaEvaluate(ctx, 0, &result, &length, &matches, nullptr, nullptr), 0);
    EXPECT_TRUE(matches);
    EngMemFree(result);
    EngFormulaStopCompute(ctx);

    // Merges do not nest.
    EXPECT_EQ(EngFormulaMergeColumn(sel.code, col2.code) & ERR_MASK, ERR_BAD_PARAM);
    // A zero target handle is reported as a bad handle, not as a bad parameter.
    EXPECT_EQ(EngFormulaMergeColumn(col2.code, 0) & ERR_MASK, ERR_BAD_HANDLE);
}

TEST(FormulaCompile, TruncatedCodeIsRefusedWithoutReadingPastIt) {
    // The selection gets a merged column and a summary name as well, so the cuts below fall into
    // those parts too and not only into the program.
    Compiled sel("x := @If(Form = \"Memo\"; 1; 2); SELECT x = 1 & @Contains(Subject; \"a\" : \"b\")");
    Compiled col("@Adjust([2026-01-01]; 0; 1; 0; 0; 0; 0)", "$5");
    ASSERT_EQ(EngFormulaMergeColumn(col.code, sel.code), 0);
    ASSERT_EQ(EngFormulaAddSummaryName(sel.code, "$5", 2), 0);
    std::vector<uint8_t> full = sel.bytes();
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        // The block holds exactly `n` bytes, so a read beyond the cut would leave the allocation.
        // Every length from 0 to one byte short of the full code is tried.
        MEMHANDLE h = blockOf(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(n)));
        DWORD size;
        EXPECT_EQ(EngFormulaGetSize(h, &size) & ERR_MASK, ERR_FORMULA_BAD_CODE);
        STATUS st = 0;
        decompile(EngMemLock(h), &st);
        EXPECT_EQ(st & ERR_MASK, ERR_FORMULA_BAD_CODE);
        // Starting from 1 shows that a failed start sets the context handle to null instead of
        // leaving it untouched.
        DHANDLE ctx = 1;
        EXPECT_EQ(EngFormulaStartCompute(0, EngMemLock(h), &ctx) & ERR_MASK, ERR_FORMULA_BAD_CODE);
        EXPECT_EQ(ctx, NULLHANDLE);
        EngMemFree(h);
    }
    // Code inside a larger block is read up to its own length.
    std::vector<uint8_t> padded = full;
    // Ten filler bytes follow the code, and the reported size must still be that of the code
    // alone.
    padded.resize(full.size() + 10, 0xEE);
    MEMHANDLE h = blockOf(padded);
    DWORD size = 0;
    EXPECT_EQ(EngFormulaGetSize(h, &size), 0);
    EXPECT_EQ(size, full.size());
    EngMemFree(h);
}

TEST(FormulaCompile, DamagedBytesGiveAStatusNeverACrash) {
    Compiled sel("x := @If(Form = \"Memo\"; 1; [2026-01-01]); SELECT x = 1 & -y : 2 != \"z\"; FIELD a := @Text(1)");
    Compiled col("Subject", "$1");
    ASSERT_EQ(EngFormulaMergeColumn(col.code, sel.code), 0);
    ASSERT_EQ(EngFormulaAddSummaryName(sel.code, "$1", 2), 0);
    const std::vector<uint8_t> full = sel.bytes();
    int refused = 0;
    for (size_t i = 0; i < full.size(); ++i) {
        // One byte is damaged at a time, in three ways: its lowest bit flipped, its highest bit
        // flipped, and all its bits flipped.
        for (uint8_t mask : {0x01, 0x80, 0xFF}) {
            std::vector<uint8_t> bad = full;
            bad[i] ^= mask;
            MEMHANDLE h = blockOf(bad);
            DWORD size;
            STATUS st = EngFormulaGetSize(h, &size);
            if (st != 0) {
                EXPECT_EQ(st & ERR_MASK, ERR_FORMULA_BAD_CODE) << i;
                ++refused;
            } else {
                // Whatever holds up must be usable all the way.
                std::string text = decompile(EngMemLock(h), &st);
                EXPECT_EQ(st, 0);
                Compiled again(text);
                EXPECT_EQ(again.status, 0) << text;
                DHANDLE ctx = 0;
                // Once the size call has accepted the bytes, rendering, recompiling and starting
                // must all succeed, so a single check guards every later use.
                ASSERT_EQ(EngFormulaStartCompute(0, EngMemLock(h), &ctx), 0);
                MEMHANDLE result = 0;
                DWORD length = 0;
                // The status is deliberately not checked: an altered constant or operator can be
                // well-formed code that still fails when run, for example on a type mismatch. A
                // result is freed only if one was produced.
                EngFormulaEvaluate(ctx, 0, &result, &length, nullptr, nullptr, nullptr);
                if (result) EngMemFree(result);
                EngFormulaStopCompute(ctx);
            }
            EngMemFree(h);
        }
    }
    // Guards against a parser that accepts everything, which would pass the loop without testing
    // any refusal.
    EXPECT_GT(refused, 0);
    EXPECT_EQ(EngTestLiveHandles(), 2u);  // the two compiled formulas
}

TEST(FormulaCompile, CraftedProgramsThatBreakTheRulesAreRefused) {
    // The trees are built by hand because the compiler would reject these programs as text and
    // never emit code for them.
    auto number = [](double d) {
        auto n = std::make_unique<f::Node>();
        n->kind = f::NodeKind::Number;
        n->number = d;
        return n;
    };
    auto programOf = [](std::unique_ptr<f::Node> expr) {
        f::Program p;
        p.statements.push_back(f::Statement{f::StatementKind::Expr, std::string(), std::move(expr)});
        return p;
    };
    // Building the code must succeed even for a bad program, so the refusal can only come from
    // `parseCode`.
    auto refused = [](const f::Program& p) {
        f::Code code;
        code.program = f::encodeProgram(p);
        std::vector<uint8_t> bytes;
        EXPECT_EQ(f::buildCode(code, &bytes), 0);
        f::Code out;
        return f::parseCode(bytes.data(), bytes.size(), &out) == ERR_FORMULA_BAD_CODE;
    };
    // The control case: a plain 1 takes the same route and is accepted, so the refusals that
    // follow are due to what each program changes.
    EXPECT_FALSE(refused(programOf(number(1))));
    EXPECT_TRUE(refused(programOf(number(std::nan("")))));
    EXPECT_TRUE(refused(programOf(number(-1))));  // literals are never negative

    // Deeper than the compiler allows.
    std::unique_ptr<f::Node> deep = number(1);
    // Each pass moves the tree built so far under a new negation, ending with 300 levels around
    // the 1.
    for (int i = 0; i < 300; ++i) {
        auto u = std::make_unique<f::Node>();
        u->kind = f::NodeKind::Unary;
        u->op = f::Op::Neg;
        u->kids.push_back(std::move(deep));
        deep = std::move(u);
    }
    EXPECT_TRUE(refused(programOf(std::move(deep))));

    // A chain that mixes binding levels, a call with a wrong argument count, a bad name.
    auto chain = std::make_unique<f::Node>();
    chain->kind = f::NodeKind::Chain;
    chain->kids.push_back(number(1));
    chain->kids.push_back(number(2));
    chain->kids.push_back(number(3));
    // Three operands and two operators fit together in number, so the mix of Add and Mul is what
    // gets refused. In a proper tree 2 * 3 would be a node of its own.
    chain->ops = {f::Op::Add, f::Op::Mul};
    EXPECT_TRUE(refused(programOf(std::move(chain))));
    auto call = std::make_unique<f::Node>();
    call->kind = f::NodeKind::Call;
    call->fn = f::Fn::If;
    call->kids.push_back(number(1));
    call->kids.push_back(number(2));
    EXPECT_TRUE(refused(programOf(std::move(call))));
    auto avail = std::make_unique<f::Node>();
    avail->kind = f::NodeKind::Call;
    avail->fn = f::Fn::IsAvailable;
    // The argument count is right here; the operand is wrong, since this function needs a name,
    // just as compiling `@IsAvailable("x")` reports.
    avail->kids.push_back(number(2));
    EXPECT_TRUE(refused(programOf(std::move(avail))));
    auto name = std::make_unique<f::Node>();
    name->kind = f::NodeKind::Name;
    name->text = "two words";
    EXPECT_TRUE(refused(programOf(std::move(name))));

    // The selection flag must agree with the program.
    f::Code lying;
    // The flag claims a selection, but the program holds a single expression and no SELECT.
    lying.flags = f::kCodeSelection;
    lying.program = f::encodeProgram(programOf(number(1)));
    std::vector<uint8_t> bytes;
    ASSERT_EQ(f::buildCode(lying, &bytes), 0);
    f::Code out;
    EXPECT_EQ(f::parseCode(bytes.data(), bytes.size(), &out), ERR_FORMULA_BAD_CODE);
}

TEST(FormulaCompile, ArgumentsAndHandlesAreChecked) {
    MEMHANDLE code = 0;
    DWORD length = 0;
    // A null place for the code handle is refused even though the formula itself is valid.
    EXPECT_EQ(EngFormulaCompile(nullptr, 0, "1", 1, nullptr, &length, nullptr, nullptr, nullptr, nullptr, nullptr) &
                  ERR_MASK,
              ERR_BAD_PARAM);
    EXPECT_EQ(EngFormulaCompile(nullptr, 0, nullptr, 3, &code, &length, nullptr, nullptr, nullptr, nullptr, nullptr) &
                  ERR_MASK,
              ERR_BAD_PARAM);
    // Error out-arguments are optional.
    EXPECT_EQ(EngFormulaCompile(nullptr, 0, "1 +", 3, &code, &length, nullptr, nullptr, nullptr, nullptr, nullptr) &
                  ERR_MASK,
              ERR_FORMULA_COMPILE);
    MEMHANDLE text;
    DWORD textLength;
    EXPECT_EQ(EngFormulaDecompile(nullptr, 0, &text, &textLength) & ERR_MASK, ERR_BAD_PARAM);
    DHANDLE ctx;
    EXPECT_EQ(EngFormulaStartCompute(0, nullptr, &ctx) & ERR_MASK, ERR_BAD_PARAM);
    EXPECT_EQ(EngFormulaStopCompute(0x123456) & ERR_MASK, ERR_BAD_HANDLE);
    EXPECT_EQ(EngFormulaGetSize(0, &length) & ERR_MASK, ERR_BAD_HANDLE);

    // Injected failures reach the caller and leave nothing behind.
    EngTestFailCall("EngFormulaCompile", 1, ERR_MEMORY);
    Compiled failed("1");
    EXPECT_EQ(failed.status, ERR_MEMORY);
    // `failed` is still in scope, so zero also shows that it holds no handle, and that the failed
    // calls above left none.
    EXPECT_EQ(EngTestLiveHandles(), 0u);
}
