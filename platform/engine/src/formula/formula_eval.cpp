// The formula evaluator: runs a decoded program against a FormulaContext. Every intermediate
// value is held to the element, text and byte limits, and every step is charged to a work budget,
// so that no formula can exhaust memory or run without end. The tree depth was bounded when the
// program was compiled or decoded. The @functions are in formula_functions.cpp.
#include "evaluator.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace eng {
namespace formula {

namespace {

// Reads go to the note; writes stay in this evaluation (column formulas of a view never change
// the note they are computed for).
class ScratchWrites : public FormulaContext {
public:
    explicit ScratchWrites(FormulaContext& inner) : inner_(inner) {}
    STATUS getItem(const std::string& name, Value* value) override {
        auto it = written_.find(foldItemName(name));
        if (it != written_.end()) {
            *value = it->second;
            return NOERROR;
        }
        return inner_.getItem(name, value);
    }
    STATUS setItem(const std::string& name, const Value& value) override {
        written_[foldItemName(name)] = value;
        return NOERROR;
    }
    bool created(TIMEDATE* t) override { return inner_.created(t); }
    bool modified(TIMEDATE* t) override { return inner_.modified(t); }
    bool unid(UNIVERSALNOTEID* id) override { return inner_.unid(id); }
    bool isResponse() override { return inner_.isResponse(); }
    std::string userName() override { return inner_.userName(); }

private:
    FormulaContext& inner_;
    std::map<std::string, Value> written_;
};

}  // namespace

void Evaluator::run(const Program& program, EvalResult* result) {
    bool selected = false;
    for (const Statement& s : program.statements) {
        switch (s.kind) {
        case StatementKind::Expr:
            result->value = eval(*s.expr);
            result->hasValue = true;
            break;
        case StatementKind::Select:
            if (isFlagChain(*s.expr)) {
                // A logical chain or one comparison: its flag is set in place, so that a
                // search reusing the result allocates nothing per note.
                setFlag(&result->value, flagOf(*s.expr));
            } else {
                result->value = eval(*s.expr);
            }
            result->hasValue = true;
            result->matches = truth(result->value);
            selected = true;
            break;
        case StatementKind::Assign: temps_[foldItemName(s.name)] = eval(*s.expr); break;
        case StatementKind::Field: {
            Value v = eval(*s.expr);
            STATUS st = ctx_.setItem(s.name, v);
            if (st != NOERROR) fail(st);
            result->modified = true;
            break;
        }
        }
    }
    if (!selected)
        result->matches = result->hasValue && result->value.type == ValueType::Number && truth(result->value);
    result->shouldDelete = shouldDelete_;
}

void Evaluator::charge(uint64_t units) {
    work_ += units;
    if (work_ > kWorkBudget) fail(ERR_FORMULA_BUDGET);
}

// Holds the value to the limits and charges its size.
const Value& Evaluator::check(const Value& v) {
    size_t n = v.size();
    if (n > kMaxElements) fail(ERR_FORMULA_LIMIT);
    size_t bytes = 0;
    for (const std::string& t : v.texts) {
        if (t.size() > kMaxTextLength) fail(ERR_FORMULA_LIMIT);
        bytes += t.size();
    }
    bytes += 8 * (v.numbers.size() + v.times.size()) + 16 * (v.numberRanges.size() + v.timeRanges.size());
    if (bytes > kMaxValueBytes) fail(ERR_FORMULA_LIMIT);
    charge(n + bytes / 16);
    return v;
}

// True when any element is nonzero; a range counts as its two bounds.
bool Evaluator::truth(const Value& v) {
    if (v.type != ValueType::Number) fail(ERR_FORMULA_TYPE);
    for (double d : v.numbers)
        if (d != 0) return true;
    for (const auto& r : v.numberRanges)
        if (r.first != 0 || r.second != 0) return true;
    return false;
}

// truth(eval(n)), without making the flag of a comparison of two operands nor a value of
// a literal operand; charged and checked alike, in the same order.
bool Evaluator::test(const Node& n) {
    if (n.kind != NodeKind::Chain || n.kids.size() != 2 || opLevel(n.ops[0]) != 3) return truth(eval(n));
    charge(1);
    Operand a, b;
    const bool leftInPlace = inPlace(*n.kids[0], &a);
    if (!leftInPlace || !inPlace(*n.kids[1], &b)) return testWithValues(n, leftInPlace, a);
    const bool hit = compares(n.ops[0], a, b);
    charge(2);  // the flag's checks in chain and eval: one element each
    return hit;
}

// test for a comparison with an operand that is not read in place: values are made for
// those. The left operand is read already when leftInPlace; the right one was tried then.
bool Evaluator::testWithValues(const Node& n, bool leftInPlace, Operand a) {
    std::optional<Value> left, right;
    if (!leftInPlace) {
        left = evalFlat(*n.kids[0]);
        a = Operand::of(*left);
    }
    Operand b;
    if (leftInPlace || !inPlace(*n.kids[1], &b)) {
        right = evalFlat(*n.kids[1]);
        b = Operand::of(*right);
    }
    const bool hit = compares(n.ops[0], a, b);
    charge(2);
    return hit;
}

// A name whose item holds one text or one number, read where it is stored; charged and
// checked as eval and check would. False for anything else (eval serves then).
bool Evaluator::itemOperand(const Node& n, Operand* out) {
    if (n.kind != NodeKind::Name || !temps_.empty()) return false;
    const uint8_t* value = nullptr;
    size_t length = 0;
    if (!ctx_.itemInPlace(n.text, &value, &length)) return false;
    const WORD type = readWord(value);
    if (type == 0x0500) {
        charge(1);
        if (length - 2 > kMaxTextLength) fail(ERR_FORMULA_LIMIT);
        charge(1 + (length - 2) / 16);
        out->type = ValueType::Text;
        out->text = std::string_view(reinterpret_cast<const char*>(value) + 2, length - 2);
        return true;
    }
    if (type == 0x0300 && length == 10) {
        charge(2);
        out->type = ValueType::Number;
        std::memcpy(&out->number, value + 2, 8);
        return true;
    }
    return false;
}

// A text, number or time literal where it stands; charged and checked as eval and check
// would. False for anything else.
bool Evaluator::literalOperand(const Node& n, Operand* out) {
    switch (n.kind) {
    case NodeKind::Number:
        charge(2);
        out->type = ValueType::Number;
        out->number = n.number;
        return true;
    case NodeKind::Time:
        charge(2);
        out->type = ValueType::Time;
        out->times = &n.time;
        return true;
    case NodeKind::Text:
        charge(1);
        if (n.text.size() > kMaxTextLength) fail(ERR_FORMULA_LIMIT);
        charge(1 + n.text.size() / 16);
        out->type = ValueType::Text;
        out->text = n.text;
        return true;
    default: return false;
    }
}

void Evaluator::setFlag(Value* v, bool b) {
    v->type = ValueType::Number;
    v->texts.clear();
    v->numberRanges.clear();
    v->times.clear();
    v->timeRanges.clear();
    v->numbers.assign(1, b ? 1 : 0);
}

// A chain whose value is a flag that test and logic give without making it: & and | of
// any operands, or one comparison of two.
bool Evaluator::isFlagChain(const Node& n) {
    if (n.kind != NodeKind::Chain || n.ops.empty()) return false;
    const int level = opLevel(n.ops[0]);
    return level <= 2 || (level == 3 && n.kids.size() == 2);
}

// truth(eval(n)) for such a chain, charged and checked alike.
bool Evaluator::flagOf(const Node& n) {
    if (opLevel(n.ops[0]) == 3) return test(n);
    charge(1);
    const bool hit = logic(n);
    charge(1);  // the flag's check in eval: one element
    return hit;
}

// & and |: left to right, stopping once the answer is known.
bool Evaluator::logic(const Node& n) {
    const int level = opLevel(n.ops[0]);
    bool acc = test(*n.kids[0]);
    for (size_t i = 1; i < n.kids.size(); ++i) {
        if (level == 1 ? acc : !acc) break;
        acc = test(*n.kids[i]);
    }
    return acc;
}

Value Evaluator::evalFlat(const Node& n) {
    Value v = eval(n);
    v.flatten();
    return v;
}

Value Evaluator::textArg(const Node& n) {
    Value v = evalFlat(n);
    if (v.type != ValueType::Text) fail(ERR_FORMULA_TYPE);
    return v;
}

// The first element of a number argument as an integer within [lo, hi].
int64_t Evaluator::intArg(const Node& n, double lo, double hi) {
    Value v = evalFlat(n);
    if (v.type != ValueType::Number) fail(ERR_FORMULA_TYPE);
    if (v.numbers.empty()) fail(ERR_FORMULA_BAD_ARG);
    double d = v.numbers[0];
    if (!std::isfinite(d) || d != std::floor(d) || d < lo || d > hi) fail(ERR_FORMULA_BAD_ARG);
    return static_cast<int64_t>(d);
}

Value Evaluator::eval(const Node& n) {
    charge(1);
    Value v = evalNode(n);
    check(v);
    return v;
}

Value Evaluator::evalNode(const Node& n) {
    switch (n.kind) {
    case NodeKind::Number: return Value::number(n.number);
    case NodeKind::Text: return Value::text(n.text);
    case NodeKind::Time: return Value::time(n.time);
    case NodeKind::Builtin:
        return n.builtin == kBuiltinSelectAll ? Value::number(1) : Value::text(std::string());
    case NodeKind::Name: return lookup(n.text);
    case NodeKind::Unary: return unary(n);
    case NodeKind::Chain: return chain(n);
    case NodeKind::Call: return call(n);
    }
    return Value();
}

Value Evaluator::lookup(const std::string& name) {
    if (!temps_.empty()) {
        auto it = temps_.find(foldItemName(name));
        if (it != temps_.end()) return it->second;
    }
    Value v;
    STATUS st = ctx_.getItem(name, &v);
    if (st == ERR_ITEM_NOT_FOUND) return Value::text(std::string());
    if (st != NOERROR) fail(st);
    return v;
}

Value Evaluator::unary(const Node& n) {
    if (n.op == Op::Not) return flag(!test(*n.kids[0]));
    Value v = evalFlat(*n.kids[0]);
    if (v.type != ValueType::Number) fail(ERR_FORMULA_TYPE);
    if (n.op == Op::Neg)
        for (double& d : v.numbers) d = -d;
    return v;
}

Value Evaluator::chain(const Node& n) {
    int level = opLevel(n.ops[0]);
    if (level <= 2) return flag(logic(n));  // | and &
    Value acc = evalFlat(*n.kids[0]);
    for (size_t i = 1; i < n.kids.size(); ++i) {
        Value right = evalFlat(*n.kids[i]);
        Op op = n.ops[i - 1];
        if (level == 3) acc = compare(op, acc, right);
        else if (level == 6) acc = append(std::move(acc), std::move(right));
        else acc = arith(op, acc, right);
        check(acc);
    }
    return acc;
}

Value Evaluator::compare(Op op, const Value& a, const Value& b) {
    return flag(compares(op, Operand::of(a), Operand::of(b)));
}

// True when any pair of elements (paired in order, the shorter list's last element repeated)
// satisfies the comparison.
bool Evaluator::compares(Op op, const Operand& a, const Operand& b) {
    if (a.type != b.type) fail(ERR_FORMULA_TYPE);
    if (a.size == 1 && b.size == 1 && a.type != ValueType::Time) return comparesOne(op, a, b);
    size_t na = a.size, nb = b.size, n = pairCount(na, nb);
    for (size_t i = 0; i < n; ++i) {
        int c;
        if (a.type == ValueType::Text) {
            c = a.textAt(at(i, na)).compare(b.textAt(at(i, nb)));
        } else if (a.type == ValueType::Number) {
            double x = a.numberAt(at(i, na)), y = b.numberAt(at(i, nb));
            if (std::isnan(x) || std::isnan(y)) {
                if (op == Op::Ne) return true;
                continue;
            }
            c = x < y ? -1 : (x > y ? 1 : 0);
        } else {
            c = ftime::compare(a.times[at(i, na)], b.times[at(i, nb)]);
        }
        if (comparisonHolds(op, c)) return true;
    }
    return false;
}

// compares for one text or one number on each side, the usual case of a selection.
bool Evaluator::comparesOne(Op op, const Operand& a, const Operand& b) {
    if (a.type == ValueType::Text) return textComparisonHolds(op, a.textAt(0), b.textAt(0));
    return numberComparisonHolds(op, a.numberAt(0), b.numberAt(0));
}

Value Evaluator::append(Value a, Value b) {
    if (a.size() == 0) return b;
    if (b.size() == 0) return a;
    if (a.type != b.type) fail(ERR_FORMULA_TYPE);
    if (a.size() + b.size() > kMaxElements) fail(ERR_FORMULA_LIMIT);
    a.texts.insert(a.texts.end(), std::make_move_iterator(b.texts.begin()), std::make_move_iterator(b.texts.end()));
    a.numbers.insert(a.numbers.end(), b.numbers.begin(), b.numbers.end());
    a.times.insert(a.times.end(), b.times.begin(), b.times.end());
    return a;
}

void Evaluator::requireFinite(double d) {
    if (!std::isfinite(d)) fail(ERR_FORMULA_OVERFLOW);
}

TIMEDATE Evaluator::shift(const TIMEDATE& t, double seconds) {
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e12) fail(ERR_FORMULA_OVERFLOW);
    TIMEDATE r;
    STATUS st = ftime::shift(t, std::llround(seconds * 100), &r);
    if (st != NOERROR) fail(st);
    return r;
}

Value Evaluator::arith(Op op, const Value& a, const Value& b) {
    size_t na = a.size(), nb = b.size(), n = pairCount(na, nb);
    Value r;
    if (a.type == ValueType::Number && b.type == ValueType::Number) {
        r.type = ValueType::Number;
        r.numbers.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            double x = a.numbers[at(i, na)], y = b.numbers[at(i, nb)], z = 0;
            switch (op) {
            case Op::Add: z = x + y; break;
            case Op::Sub: z = x - y; break;
            case Op::Mul: z = x * y; break;
            case Op::Div:
                if (y == 0) fail(ERR_FORMULA_DIVIDE_ZERO);
                z = x / y;
                break;
            default: break;
            }
            requireFinite(z);
            r.numbers.push_back(z);
        }
        return r;
    }
    if (a.type == ValueType::Text && b.type == ValueType::Text && op == Op::Add) {
        // Sizes first: pairing repeats elements, so the result may be far larger than both.
        size_t bytes = 0;
        for (size_t i = 0; i < n; ++i) {
            size_t len = a.texts[at(i, na)].size() + b.texts[at(i, nb)].size();
            if (len > kMaxTextLength) fail(ERR_FORMULA_LIMIT);
            bytes += len;
            if (bytes > kMaxValueBytes) fail(ERR_FORMULA_LIMIT);
        }
        r.type = ValueType::Text;
        r.texts.reserve(n);
        for (size_t i = 0; i < n; ++i) r.texts.push_back(a.texts[at(i, na)] + b.texts[at(i, nb)]);
        return r;
    }
    if (op == Op::Add || op == Op::Sub) {
        if (a.type == ValueType::Time && b.type == ValueType::Number) {
            r.type = ValueType::Time;
            for (size_t i = 0; i < n; ++i) {
                double s = b.numbers[at(i, nb)];
                r.times.push_back(shift(a.times[at(i, na)], op == Op::Add ? s : -s));
            }
            return r;
        }
        if (op == Op::Add && a.type == ValueType::Number && b.type == ValueType::Time) return arith(op, b, a);
        if (op == Op::Sub && a.type == ValueType::Time && b.type == ValueType::Time) {
            r.type = ValueType::Number;
            for (size_t i = 0; i < n; ++i)
                r.numbers.push_back(
                    static_cast<double>(ftime::differenceHundredths(a.times[at(i, na)], b.times[at(i, nb)])) /
                    100.0);
            return r;
        }
    }
    fail(ERR_FORMULA_TYPE);
}

STATUS evaluate(const Program& program, FormulaContext& context, EvalResult* result) {
    // Emptied in place: a result used again keeps the room its value had.
    result->hasValue = false;
    result->matches = false;
    result->shouldDelete = false;
    result->modified = false;
    Value& value = result->value;
    value.type = ValueType::Text;
    value.texts.clear();
    value.numbers.clear();
    value.numberRanges.clear();
    value.times.clear();
    value.timeRanges.clear();
    try {
        Evaluator(context).run(program, result);
    } catch (const Abort& a) {
        *result = EvalResult();
        return a.status;
    } catch (const std::bad_alloc&) {
        *result = EvalResult();
        return ERR_MEMORY;
    } catch (const std::length_error&) {
        *result = EvalResult();
        return ERR_MEMORY;
    }
    return NOERROR;
}

STATUS evaluateSummary(const Code& code, FormulaContext& context,
                       std::vector<std::pair<std::string, Value>>* values) {
    values->clear();
    for (const std::string& name : code.summaryNames) {
        const Code* column = nullptr;
        for (const Code& c : code.merged)
            if (sameItemName(c.columnName, name)) column = &c;
        if (column) {
            Program program;
            STATUS st = decodeProgram(column->program.data(), column->program.size(), &program);
            if (st != NOERROR) return st;
            ScratchWrites scratch(context);
            EvalResult r;
            st = evaluate(program, scratch, &r);
            if (st != NOERROR) return st;
            if (r.hasValue) values->emplace_back(name, std::move(r.value));
            continue;
        }
        Value v;
        STATUS st = context.getItem(name, &v);
        if (st == ERR_ITEM_NOT_FOUND) continue;
        if (st != NOERROR) return st;
        values->emplace_back(name, std::move(v));
    }
    return NOERROR;
}

}  // namespace formula
}  // namespace eng
