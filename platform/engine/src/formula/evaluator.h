// The formula evaluator's class, shared by its core (formula_eval.cpp: statements, operands,
// comparisons, logic and arithmetic under the limits and the work budget) and its @functions
// (formula_functions.cpp).
#pragma once

#include "formula.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>

namespace eng {
namespace formula {

// Thrown to end an evaluation with a status; evaluate() turns it into its result.
struct Abort {
    STATUS status;
};

[[noreturn]] inline void fail(STATUS status) { throw Abort{status}; }

// Elements of two lists paired in order, the shorter list's last element repeated: how many
// pairs, and the index of the i-th pair's element in a list of n.
inline size_t pairCount(size_t a, size_t b) { return (a == 0 || b == 0) ? 0 : std::max(a, b); }
inline size_t at(size_t i, size_t n) { return i < n ? i : n - 1; }

// The elements of a flat value, or the one element of a literal or of an item read in place,
// as a comparison reads them.
struct Operand {
    ValueType type = ValueType::Text;
    size_t size = 1;
    const std::string* texts = nullptr;  // a value's elements; null: the one text
    const double* numbers = nullptr;     // a value's elements; null: the one number
    const TIMEDATE* times = nullptr;
    std::string_view text;
    double number = 0;

    static Operand of(const Value& v) {
        Operand o;
        o.type = v.type;
        o.size = v.size();
        o.texts = v.texts.data();
        o.numbers = v.numbers.data();
        o.times = v.times.data();
        return o;
    }
    std::string_view textAt(size_t i) const { return texts ? std::string_view(texts[i]) : text; }
    double numberAt(size_t i) const { return numbers ? numbers[i] : number; }
};

// Runs a decoded program against a context, with a work budget of its own.
class Evaluator {
public:
    explicit Evaluator(FormulaContext& context) : ctx_(context) {}
    void run(const Program& program, EvalResult* result);

private:
    void charge(uint64_t units);

    // Holds the value to the limits and charges its size.
    const Value& check(const Value& v);

    // True when any element is nonzero; a range counts as its two bounds.
    static bool truth(const Value& v);

    // truth(eval(n)), without making the flag of a comparison of two operands nor a value of
    // a literal operand; charged and checked alike, in the same order.
    bool test(const Node& n);
    bool inPlace(const Node& n, Operand* out) { return literalOperand(n, out) || itemOperand(n, out); }

    // test for a comparison with an operand that is not read in place: values are made for
    // those. The left operand is read already when leftInPlace; the right one was tried then.
    [[gnu::noinline]] bool testWithValues(const Node& n, bool leftInPlace, Operand a);

    // A name whose item holds one text or one number, read where it is stored; charged and
    // checked as eval and check would. False for anything else (eval serves then).
    bool itemOperand(const Node& n, Operand* out);

    // A text, number or time literal where it stands; charged and checked as eval and check
    // would. False for anything else.
    bool literalOperand(const Node& n, Operand* out);
    static Value flag(bool b) { return Value::number(b ? 1 : 0); }
    static void setFlag(Value* v, bool b);

    // A chain whose value is a flag that test and logic give without making it: & and | of
    // any operands, or one comparison of two.
    static bool isFlagChain(const Node& n);

    // truth(eval(n)) for such a chain, charged and checked alike.
    bool flagOf(const Node& n);

    // & and |: left to right, stopping once the answer is known.
    bool logic(const Node& n);
    Value evalFlat(const Node& n);
    Value textArg(const Node& n);

    // The first element of a number argument as an integer within [lo, hi].
    int64_t intArg(const Node& n, double lo, double hi);
    Value eval(const Node& n);
    Value evalNode(const Node& n);
    Value lookup(const std::string& name);
    Value unary(const Node& n);
    Value chain(const Node& n);
    Value compare(Op op, const Value& a, const Value& b);

    // True when any pair of elements (paired in order, the shorter list's last element repeated)
    // satisfies the comparison.
    static bool compares(Op op, const Operand& a, const Operand& b);

    // compares for one text or one number on each side, the usual case of a selection.
    static bool comparesOne(Op op, const Operand& a, const Operand& b);
    Value append(Value a, Value b);
    static void requireFinite(double d);
    TIMEDATE shift(const TIMEDATE& t, double seconds);
    Value arith(Op op, const Value& a, const Value& b);

    // ---- @functions --------------------------------------------------------------------
    Value call(const Node& n);

    // True when any element of `s` contains (begins with, ends with) any element of `sub`.
    Value textTest(Fn fn, const Value& s, const Value& sub);
    Value toText(const Value& v);

    // @Left/@Right with a count of characters, or with a text: what lies before (@Left) or after
    // (@Right) its first occurrence, the empty text when it does not occur.
    Value leftRight(bool left, const Value& s, const Value& how);
    static bool equal(const Value& a, size_t i, const Value& b, size_t j);

    // 1-based position of the first element of `v` in `list`, 0 when absent.
    Value member(const Value& v, const Value& list);

    // 1 when every element of `a` is an element of `b`.
    Value isMember(const Value& a, const Value& b);
    Value date(const Node& n);

    // @Adjust(times; years; months; days; hours; minutes; seconds) for each element.
    Value adjust(const Node& n);
    FormulaContext& ctx_;
    uint64_t work_ = 0;
    std::map<std::string, Value> temps_;
    bool shouldDelete_ = false;
};

}  // namespace formula
}  // namespace eng
