// Internal interface of the formula language: values, the syntax tree, the compiled code
// block, the compiler, the printer and the evaluator with the context it reads a note through.
// docs/engine.md ("Formula language") describes the language and the code layout.
#pragma once

#include "encoding.h"
#include "engine.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {
namespace formula {

// ---- Limits ---------------------------------------------------------------------------------
constexpr size_t kMaxNesting = 200;          // nested parentheses, calls, unary operators; tree depth
constexpr size_t kMaxCodeLength = 0xFFFD;    // a code block plus its item type word fits 0xFFFF bytes
constexpr size_t kMaxElements = 65535;       // elements of one value
constexpr size_t kMaxTextLength = 0xFFFE;    // bytes of one text element
constexpr size_t kMaxValueBytes = 1u << 20;  // bytes of one intermediate value
constexpr size_t kMaxResultBytes = 0xFFFF;   // an encoded result, type word included
constexpr uint64_t kWorkBudget = 10000000;   // work units of one evaluation
constexpr size_t kMaxArgs = 255;

// ---- Values ---------------------------------------------------------------------------------
enum class ValueType : uint8_t { Text, Number, Time };

// A list of texts, numbers or times. Numbers and times may carry ranges (kept as they are when a
// value only passes through; operators see each range as its two bounds).
struct Value {
    ValueType type = ValueType::Text;
    std::vector<std::string> texts;
    std::vector<double> numbers;
    std::vector<std::pair<double, double>> numberRanges;
    std::vector<TIMEDATE> times;
    std::vector<TIMEDATE_PAIR> timeRanges;

    static Value text(std::string s);
    static Value number(double d);
    static Value time(const TIMEDATE& t);
    static Value emptyOf(ValueType type);
    // Elements, ranges counted once each.
    size_t size() const;
    bool hasRanges() const { return !numberRanges.empty() || !timeRanges.empty(); }
    // Moves every range into the single values as its lower and upper bound.
    void flatten();
};

bool operator==(const Value& a, const Value& b);

// Item value (type word and bytes) to a value. 0x500, 0x501, 0x300, 0x301, 0x400, 0x401; every
// length and count is checked against the bytes given (ERR_CORRUPT), another type gives
// ERR_FORMULA_TYPE.
STATUS valueFromItem(WORD type, const void* bytes, size_t length, Value* out);
// Value to its item layout: type word first, then the value bytes. A single text, number or time
// without ranges gives 0x500, 0x300, 0x400; anything else the list form. More than
// kMaxResultBytes gives ERR_FORMULA_LIMIT.
STATUS encodeValue(const Value& value, std::vector<uint8_t>* out);

// ---- Context --------------------------------------------------------------------------------
// What a formula reads and writes of the note it runs on. Names compare without ASCII case.
class FormulaContext {
public:
    virtual ~FormulaContext() = default;
    // NOERROR with the value, ERR_ITEM_NOT_FOUND when the note has no such item, or a failure.
    virtual STATUS getItem(const std::string& name, Value* value) = 0;
    virtual STATUS setItem(const std::string& name, const Value& value) = 0;
    // False when there is no note (the @function then gives the empty text).
    virtual bool created(TIMEDATE* when) = 0;
    virtual bool modified(TIMEDATE* when) = 0;
    virtual bool unid(UNIVERSALNOTEID* id) = 0;
    virtual bool isResponse() = 0;
    // The current user: the test user when set, else the configuration's "UserName".
    virtual std::string userName();
    // Called once after an evaluation that succeeded: a context that keeps field assignments
    // aside writes them into its note here. A failure makes the evaluation fail.
    virtual STATUS commit() { return NOERROR; }
    // The stored value (type word first) that getItem would read for the name, in place, when
    // the context holds it so; false when it does not (getItem serves then).
    virtual bool itemInPlace(const std::string& name, const uint8_t** value, size_t* length) {
        (void)name, (void)value, (void)length;
        return false;
    }
};

// The context of an evaluation without a note: no items at first; fields that the formula
// assigns are kept for the rest of that evaluation.
class NoNoteContext : public FormulaContext {
public:
    STATUS getItem(const std::string& name, Value* value) override;
    STATUS setItem(const std::string& name, const Value& value) override;
    bool created(TIMEDATE*) override { return false; }
    bool modified(TIMEDATE*) override { return false; }
    bool unid(UNIVERSALNOTEID*) override { return false; }
    bool isResponse() override { return false; }

private:
    std::map<std::string, Value> items_;
};

// The context of the open note behind a note handle (formula_note.cpp): items are read from the
// note, field assignments are written into it (in memory) by commit(). ERR_BAD_HANDLE when the
// handle is not an open note.
STATUS makeNoteContext(NOTEHANDLE note, std::unique_ptr<FormulaContext>* out);

// ---- Syntax tree ----------------------------------------------------------------------------
enum class NodeKind : uint8_t {
    Number = 0x01,
    Text = 0x02,
    Time = 0x03,
    Name = 0x04,
    Builtin = 0x05,
    Unary = 0x10,
    Chain = 0x11,
    Call = 0x20,
};

enum class Op : uint8_t {
    Neg = 0x01,
    Plus = 0x02,
    Not = 0x03,
    Or = 0x10,
    And = 0x20,
    Eq = 0x30,
    Ne = 0x31,
    Lt = 0x32,
    Gt = 0x33,
    Le = 0x34,
    Ge = 0x35,
    Add = 0x40,
    Sub = 0x41,
    Mul = 0x50,
    Div = 0x51,
    List = 0x60,
};

// Binding level of a binary operator (1 = loosest), 0 for anything else.
inline int opLevel(Op op) {
    switch (op) {
    case Op::Or: return 1;
    case Op::And: return 2;
    case Op::Eq: case Op::Ne: case Op::Lt: case Op::Gt: case Op::Le: case Op::Ge: return 3;
    case Op::Add: case Op::Sub: return 4;
    case Op::Mul: case Op::Div: return 5;
    case Op::List: return 6;
    default: return 0;
    }
}
bool isUnaryOp(Op op);

// Whether a comparison's outcome c (negative, zero, positive) satisfies the comparison operator.
inline bool comparisonHolds(Op op, int c) {
    switch (op) {
    case Op::Eq: return c == 0;
    case Op::Ne: return c != 0;
    case Op::Lt: return c < 0;
    case Op::Gt: return c > 0;
    case Op::Le: return c <= 0;
    case Op::Ge: return c >= 0;
    default: return false;
    }
}

// A comparison of one text with one text: texts of different lengths are unequal without
// reading them.
inline bool textComparisonHolds(Op op, std::string_view x, std::string_view y) {
    if ((op == Op::Eq || op == Op::Ne) && x.size() != y.size()) return op == Op::Ne;
    return comparisonHolds(op, x.compare(y));
}

// A comparison of one number with one number: only != holds when either is not a number.
inline bool numberComparisonHolds(Op op, double x, double y) {
    if (std::isnan(x) || std::isnan(y)) return op == Op::Ne;
    return comparisonHolds(op, x < y ? -1 : (x > y ? 1 : 0));
}

enum class Fn : uint8_t {
    All = 1, True, False, If, IsAvailable, Contains, Begins, Ends, UpperCase, LowerCase, Trim,
    Text, TextToNumber, Left, Right, Length, Elements, Member, IsMember, Created, Modified, Now,
    Today, Date, Adjust, DocumentUniqueID, IsResponseDoc, UserName, DeleteDocument, Prompt,
};

struct FnInfo {
    Fn fn;
    const char* name;  // with its "@"
    uint8_t minArgs;
    uint8_t maxArgs;
};
const FnInfo* findFunction(std::string_view name);  // name with its "@", any case
const FnInfo* functionInfo(uint8_t id);
bool validArgCount(Fn fn, size_t count);

// Built-in formula references "@@n@@".
constexpr uint16_t kBuiltinSelectAll = 102;      // every document: true
constexpr uint16_t kBuiltinDefaultColumn = 146;  // the default column value: the empty text
bool knownBuiltin(uint32_t number);

struct Node {
    NodeKind kind = NodeKind::Number;
    double number = 0;
    std::string text;  // text literal or name
    TIMEDATE time{};
    uint16_t builtin = 0;
    Op op = Op::Neg;  // unary operator
    Fn fn = Fn::All;
    std::vector<std::unique_ptr<Node>> kids;  // operand, chain operands or arguments
    std::vector<Op> ops;                      // chain: ops[i] joins kids[i] and kids[i + 1]
    uint32_t pos = 0, len = 0;                // source span (compiler only)
};

enum class StatementKind : uint8_t { Expr = 1, Select = 2, Field = 3, Assign = 4 };

struct Statement {
    StatementKind kind = StatementKind::Expr;
    std::string name;  // Field and Assign
    std::unique_ptr<Node> expr;
};

struct Program {
    std::vector<Statement> statements;
    bool selects() const;
    bool calls(Fn fn) const;  // the function appears anywhere in the program
};

// ---- Compiled code --------------------------------------------------------------------------
constexpr uint32_t kCodeMagic = 0x4C4D5246;  // bytes "FRML"
constexpr WORD kCodeVersion = 1;
constexpr size_t kCodeHeaderLength = 24;
constexpr WORD kCodeSelection = 0x0001;  // the program holds a SELECT statement
constexpr WORD kCodeColumn = 0x0002;     // compiled for a column (the header names it)

struct Code {
    WORD flags = 0;
    std::string columnName;
    std::vector<uint8_t> program;  // encoded program bytes
    std::vector<std::string> summaryNames;
    std::vector<Code> merged;      // merged column formulas
};

// Checks a whole code block of at most `available` bytes (header, every length and offset, the
// program, the merged column blocks) and decodes it. The block's own length may be less than
// `available`. Anything that does not hold up gives ERR_FORMULA_BAD_CODE.
STATUS parseCode(const uint8_t* bytes, size_t available, Code* out, Program* program = nullptr);
// The block's bytes; ERR_FORMULA_TOO_LARGE above kMaxCodeLength.
STATUS buildCode(const Code& code, std::vector<uint8_t>* out);
// A code block held in engine memory: `address` inside a block bounds what may be read; an
// address outside engine memory is read up to the code's own length (the caller vouches for it).
STATUS parseCodeAt(const void* address, Code* out, Program* program = nullptr);

std::vector<uint8_t> encodeProgram(const Program& program);
STATUS decodeProgram(const uint8_t* bytes, size_t length, Program* out);

// ---- Compiler and printer -------------------------------------------------------------------
struct CompileError {
    STATUS status = 0;  // ERR_FORMULA_* specific error
    uint32_t line = 0, column = 0, position = 0, length = 0;
};

// Compiles source text into a code block; on a syntax error returns ERR_FORMULA_COMPILE and fills
// `error`. Other failures (ERR_FORMULA_TOO_LARGE, ERR_MEMORY) leave `error` empty.
STATUS compile(std::string_view columnName, std::string_view text, std::vector<uint8_t>* code,
               CompileError* error);
// Source text that compiles back to the same program.
std::string print(const Program& program);

// ---- Evaluation -----------------------------------------------------------------------------
struct EvalResult {
    bool hasValue = false;  // false when no expression or SELECT statement ran
    Value value;
    bool matches = false;
    bool shouldDelete = false;
    bool modified = false;
};

STATUS evaluate(const Program& program, FormulaContext& context, EvalResult* result);

// The values a view keeps for a note: one per summary name of a selection formula's code, in
// order. A merged column of that name gives its formula's result; any other name the item of the
// note. Names without a value are left out.
STATUS evaluateSummary(const Code& code, FormulaContext& context,
                       std::vector<std::pair<std::string, Value>>* values);

// ---- Names and text helpers -----------------------------------------------------------------
bool isNameStart(unsigned char c);
bool isNameChar(unsigned char c);
// Whether text is a name the compiler reads back as one (not a keyword).
bool isPlainName(std::string_view name);

}  // namespace formula

// ---- Dates of the formula language ----------------------------------------------------------
// Thin layer over the engine's time module (timecalc), so that formulas, the time calls and the
// text of dates share one calendar, one set of zones and one comparison.
namespace ftime {

constexpr DWORD kWild = 0xFFFFFFFFu;

inline bool wildDate(const TIMEDATE& t) { return t.Innards[1] == kWild; }
inline bool wildTime(const TIMEDATE& t) { return t.Innards[0] == kWild; }

// Day number of a date of the years 1 to 9999; false when the date does not exist.
bool dayOf(int64_t year, int64_t month, int64_t day, int64_t* dayNumber);
// A literal's value: day number and hundredths (either may be kWild), UTC without zone mark.
TIMEDATE literal(int64_t dayNumber, int64_t hundredths);
// Whether a value may stand in compiled code as a literal: a valid part or two, no zone mark,
// years 1 to 9999.
bool validLiteral(const TIMEDATE& t);
// The literal notation of a value in UTC: "YYYY-MM-DD", "hh:mm:ss[.hh]" or both (hundredths only
// when not zero and asked for).
std::string literalText(const TIMEDATE& t, bool hundredths);

// The time module's comparison (-1, 0, 1; a missing part matches anything) and difference.
int compare(const TIMEDATE& a, const TIMEDATE& b);
int64_t differenceHundredths(const TIMEDATE& a, const TIMEDATE& b);
// Moves a value by hundredths: elapsed time for a date and time, wrapping within the day for a
// time alone, whole days (rounded down) for a date alone. ERR_FORMULA_OVERFLOW outside the years.
STATUS shift(const TIMEDATE& t, int64_t hundredths, TIMEDATE* out);
// @Adjust: the time module's rules; a date alone takes only the date units, a time alone only the
// time units. ERR_FORMULA_OVERFLOW outside the years 1 to 9999.
STATUS adjust(const TIMEDATE& t, int64_t years, int64_t months, int64_t days, int64_t hours, int64_t minutes,
              int64_t seconds, TIMEDATE* out);
// The engine clock in the machine's zone (EngTimeNow), and its date there (a date alone).
TIMEDATE now();
TIMEDATE today();
// A date alone (the day of the value's own wall clock), or a date and time read in the machine's
// zone; ERR_FORMULA_BAD_ARG for a date that does not exist.
STATUS dateOf(const TIMEDATE& t, TIMEDATE* out);
STATUS dateTime(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second,
                TIMEDATE* out);
// ConvertTIMEDATEToText with the engine's settings and format.
STATUS text(const TIMEDATE& t, std::string* out);

}  // namespace ftime
}  // namespace eng
