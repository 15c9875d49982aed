// The formula evaluator: runs a decoded program against a FormulaContext. Every intermediate
// value is held to the element, text and byte limits, and every step is charged to a work budget,
// so that no formula can exhaust memory or run without end. The tree depth was bounded when the
// program was compiled or decoded.
#include "formula.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_set>

namespace eng {
namespace formula {

namespace {

struct Abort {
    STATUS status;
};

[[noreturn]] void fail(STATUS status) { throw Abort{status}; }

size_t pairCount(size_t a, size_t b) { return (a == 0 || b == 0) ? 0 : std::max(a, b); }
size_t at(size_t i, size_t n) { return i < n ? i : n - 1; }

// ---- Text helpers ---------------------------------------------------------------------------

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

size_t charCount(const std::string& s) {
    size_t n = 0;
    for (char c : s)
        if (!isContinuation(c)) ++n;
    return n;
}

// Byte offset of the character with the given index (the size when past the end).
size_t charOffset(const std::string& s, size_t index) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (isContinuation(s[i])) continue;
        if (n == index) return i;
        ++n;
    }
    return s.size();
}

// ASCII letters and the letters of Latin-1 (U+00C0-U+00DE and U+00E0-U+00FE, without the
// multiplication and division signs).
std::string changeCase(const std::string& s, bool upper) {
    std::string r = s;
    for (size_t i = 0; i < r.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(r[i]);
        if (upper && c >= 'a' && c <= 'z') r[i] = static_cast<char>(c - 32);
        else if (!upper && c >= 'A' && c <= 'Z') r[i] = static_cast<char>(c + 32);
        else if (c == 0xC3 && i + 1 < r.size()) {
            unsigned char d = static_cast<unsigned char>(r[i + 1]);
            if (upper && d >= 0xA0 && d <= 0xBE && d != 0xB7) r[i + 1] = static_cast<char>(d - 0x20);
            else if (!upper && d >= 0x80 && d <= 0x9E && d != 0x97) r[i + 1] = static_cast<char>(d + 0x20);
            ++i;
        }
    }
    return r;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Leading and trailing white space removed, inner runs of white space made one space.
std::string trimText(const std::string& s) {
    std::string r;
    bool pending = false;
    for (char c : s) {
        if (isSpace(c)) {
            pending = !r.empty();
            continue;
        }
        if (pending) r += ' ';
        pending = false;
        r += c;
    }
    return r;
}

bool contains(const std::string& s, const std::string& sub) {
    if (sub.empty()) return true;
    return memmem(s.data(), s.size(), sub.data(), sub.size()) != nullptr;
}

std::string numberText(double d) {
    if (d == 0) d = 0;  // no "-0"
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
    return std::string(buf, res.ptr);
}

bool textToNumber(const std::string& s, double* out) {
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    if (b < e && s[b] == '+') ++b;
    if (b >= e || s[b] == '+') return false;
    auto res = std::from_chars(s.data() + b, s.data() + e, *out);
    return res.ec == std::errc() && res.ptr == s.data() + e && std::isfinite(*out);
}

// ---- Evaluator ------------------------------------------------------------------------------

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

class Evaluator {
public:
    explicit Evaluator(FormulaContext& context) : ctx_(context) {}

    void run(const Program& program, EvalResult* result) {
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

private:
    void charge(uint64_t units) {
        work_ += units;
        if (work_ > kWorkBudget) fail(ERR_FORMULA_BUDGET);
    }

    // Holds the value to the limits and charges its size.
    const Value& check(const Value& v) {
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
    static bool truth(const Value& v) {
        if (v.type != ValueType::Number) fail(ERR_FORMULA_TYPE);
        for (double d : v.numbers)
            if (d != 0) return true;
        for (const auto& r : v.numberRanges)
            if (r.first != 0 || r.second != 0) return true;
        return false;
    }

    // truth(eval(n)), without making the flag of a comparison of two operands nor a value of
    // a literal operand; charged and checked alike, in the same order.
    bool test(const Node& n) {
        if (n.kind != NodeKind::Chain || n.kids.size() != 2 || opLevel(n.ops[0]) != 3) return truth(eval(n));
        charge(1);
        Operand a, b;
        const bool leftInPlace = inPlace(*n.kids[0], &a);
        if (!leftInPlace || !inPlace(*n.kids[1], &b)) return testWithValues(n, leftInPlace, a);
        const bool hit = compares(n.ops[0], a, b);
        charge(2);  // the flag's checks in chain and eval: one element each
        return hit;
    }

    bool inPlace(const Node& n, Operand* out) { return literalOperand(n, out) || itemOperand(n, out); }

    // test for a comparison with an operand that is not read in place: values are made for
    // those. The left operand is read already when leftInPlace; the right one was tried then.
    [[gnu::noinline]] bool testWithValues(const Node& n, bool leftInPlace, Operand a) {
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
    bool itemOperand(const Node& n, Operand* out) {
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
    bool literalOperand(const Node& n, Operand* out) {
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

    static Value flag(bool b) { return Value::number(b ? 1 : 0); }

    static void setFlag(Value* v, bool b) {
        v->type = ValueType::Number;
        v->texts.clear();
        v->numberRanges.clear();
        v->times.clear();
        v->timeRanges.clear();
        v->numbers.assign(1, b ? 1 : 0);
    }

    // A chain whose value is a flag that test and logic give without making it: & and | of
    // any operands, or one comparison of two.
    static bool isFlagChain(const Node& n) {
        if (n.kind != NodeKind::Chain || n.ops.empty()) return false;
        const int level = opLevel(n.ops[0]);
        return level <= 2 || (level == 3 && n.kids.size() == 2);
    }

    // truth(eval(n)) for such a chain, charged and checked alike.
    bool flagOf(const Node& n) {
        if (opLevel(n.ops[0]) == 3) return test(n);
        charge(1);
        const bool hit = logic(n);
        charge(1);  // the flag's check in eval: one element
        return hit;
    }

    // & and |: left to right, stopping once the answer is known.
    bool logic(const Node& n) {
        const int level = opLevel(n.ops[0]);
        bool acc = test(*n.kids[0]);
        for (size_t i = 1; i < n.kids.size(); ++i) {
            if (level == 1 ? acc : !acc) break;
            acc = test(*n.kids[i]);
        }
        return acc;
    }

    Value evalFlat(const Node& n) {
        Value v = eval(n);
        v.flatten();
        return v;
    }

    Value textArg(const Node& n) {
        Value v = evalFlat(n);
        if (v.type != ValueType::Text) fail(ERR_FORMULA_TYPE);
        return v;
    }

    // The first element of a number argument as an integer within [lo, hi].
    int64_t intArg(const Node& n, double lo, double hi) {
        Value v = evalFlat(n);
        if (v.type != ValueType::Number) fail(ERR_FORMULA_TYPE);
        if (v.numbers.empty()) fail(ERR_FORMULA_BAD_ARG);
        double d = v.numbers[0];
        if (!std::isfinite(d) || d != std::floor(d) || d < lo || d > hi) fail(ERR_FORMULA_BAD_ARG);
        return static_cast<int64_t>(d);
    }

    Value eval(const Node& n) {
        charge(1);
        Value v = evalNode(n);
        check(v);
        return v;
    }

    Value evalNode(const Node& n) {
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

    Value lookup(const std::string& name) {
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

    Value unary(const Node& n) {
        if (n.op == Op::Not) return flag(!test(*n.kids[0]));
        Value v = evalFlat(*n.kids[0]);
        if (v.type != ValueType::Number) fail(ERR_FORMULA_TYPE);
        if (n.op == Op::Neg)
            for (double& d : v.numbers) d = -d;
        return v;
    }

    Value chain(const Node& n) {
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

    Value compare(Op op, const Value& a, const Value& b) {
        return flag(compares(op, Operand::of(a), Operand::of(b)));
    }

    // True when any pair of elements (paired in order, the shorter list's last element repeated)
    // satisfies the comparison.
    static bool compares(Op op, const Operand& a, const Operand& b) {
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
    static bool comparesOne(Op op, const Operand& a, const Operand& b) {
        if (a.type == ValueType::Text) return textComparisonHolds(op, a.textAt(0), b.textAt(0));
        return numberComparisonHolds(op, a.numberAt(0), b.numberAt(0));
    }

    Value append(Value a, Value b) {
        if (a.size() == 0) return b;
        if (b.size() == 0) return a;
        if (a.type != b.type) fail(ERR_FORMULA_TYPE);
        if (a.size() + b.size() > kMaxElements) fail(ERR_FORMULA_LIMIT);
        a.texts.insert(a.texts.end(), std::make_move_iterator(b.texts.begin()), std::make_move_iterator(b.texts.end()));
        a.numbers.insert(a.numbers.end(), b.numbers.begin(), b.numbers.end());
        a.times.insert(a.times.end(), b.times.begin(), b.times.end());
        return a;
    }

    static void requireFinite(double d) {
        if (!std::isfinite(d)) fail(ERR_FORMULA_OVERFLOW);
    }

    TIMEDATE shift(const TIMEDATE& t, double seconds) {
        if (!std::isfinite(seconds) || std::fabs(seconds) > 1e12) fail(ERR_FORMULA_OVERFLOW);
        TIMEDATE r;
        STATUS st = ftime::shift(t, std::llround(seconds * 100), &r);
        if (st != NOERROR) fail(st);
        return r;
    }

    Value arith(Op op, const Value& a, const Value& b) {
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

    // ---- @functions ----

    Value call(const Node& n) {
        const auto& k = n.kids;
        switch (n.fn) {
        case Fn::All:
        case Fn::True: return flag(true);
        case Fn::False: return flag(false);
        case Fn::If:
            for (size_t i = 0; i + 1 < k.size(); i += 2)
                if (test(*k[i])) return eval(*k[i + 1]);
            return eval(*k.back());
        case Fn::IsAvailable: {
            const std::string& name = k[0]->text;
            if (temps_.count(foldItemName(name))) return flag(true);
            Value v;
            STATUS st = ctx_.getItem(name, &v);
            if (st == ERR_ITEM_NOT_FOUND) return flag(false);
            if (st != NOERROR) fail(st);
            return flag(true);
        }
        case Fn::Contains:
        case Fn::Begins:
        case Fn::Ends: return textTest(n.fn, textArg(*k[0]), textArg(*k[1]));
        case Fn::UpperCase:
        case Fn::LowerCase: {
            Value v = textArg(*k[0]);
            for (std::string& s : v.texts) s = changeCase(s, n.fn == Fn::UpperCase);
            return v;
        }
        case Fn::Trim: {
            Value v = textArg(*k[0]);
            Value r = Value::emptyOf(ValueType::Text);
            for (const std::string& s : v.texts) {
                std::string t = trimText(s);
                if (!t.empty()) r.texts.push_back(std::move(t));
            }
            if (r.texts.empty()) r.texts.emplace_back();
            return r;
        }
        case Fn::Text: return toText(evalFlat(*k[0]));
        case Fn::TextToNumber: {
            Value v = evalFlat(*k[0]);
            if (v.type == ValueType::Number) return v;
            if (v.type != ValueType::Text) fail(ERR_FORMULA_TYPE);
            Value r = Value::emptyOf(ValueType::Number);
            for (const std::string& s : v.texts) {
                double d;
                if (!textToNumber(s, &d)) fail(ERR_NUMBER_TEXT);
                r.numbers.push_back(d);
            }
            return r;
        }
        case Fn::Left:
        case Fn::Right: return leftRight(n.fn == Fn::Left, textArg(*k[0]), evalFlat(*k[1]));
        case Fn::Length: {
            Value v = textArg(*k[0]);
            Value r = Value::emptyOf(ValueType::Number);
            for (const std::string& s : v.texts) r.numbers.push_back(static_cast<double>(charCount(s)));
            return r;
        }
        case Fn::Elements: return Value::number(static_cast<double>(eval(*k[0]).size()));
        case Fn::Member: return member(evalFlat(*k[0]), evalFlat(*k[1]));
        case Fn::IsMember: return isMember(evalFlat(*k[0]), evalFlat(*k[1]));
        case Fn::Created:
        case Fn::Modified: {
            TIMEDATE t;
            bool known = n.fn == Fn::Created ? ctx_.created(&t) : ctx_.modified(&t);
            return known ? Value::time(t) : Value::text(std::string());
        }
        case Fn::Now: return Value::time(ftime::now());
        case Fn::Today: return Value::time(ftime::today());
        case Fn::Date: return date(n);
        case Fn::Adjust: return adjust(n);
        case Fn::DocumentUniqueID: {
            UNIVERSALNOTEID id;
            if (!ctx_.unid(&id)) return Value::text(std::string());
            char buf[40];
            std::snprintf(buf, sizeof buf, "%08X%08X%08X%08X", static_cast<unsigned>(id.File.Innards[1]),
                          static_cast<unsigned>(id.File.Innards[0]), static_cast<unsigned>(id.Note.Innards[1]),
                          static_cast<unsigned>(id.Note.Innards[0]));
            return Value::text(buf);
        }
        case Fn::IsResponseDoc: return flag(ctx_.isResponse());
        case Fn::UserName: return Value::text(ctx_.userName());
        case Fn::DeleteDocument:
            shouldDelete_ = true;
            return flag(true);
        case Fn::Prompt:
            // Nobody answers a prompt in the engine: it shows nothing and gives the answer of
            // its first button.
            return flag(true);
        }
        fail(ERR_FORMULA_BAD_CODE);
    }

    // True when any element of `s` contains (begins with, ends with) any element of `sub`.
    Value textTest(Fn fn, const Value& s, const Value& sub) {
        size_t bytes = 0;
        for (const auto& t : s.texts) bytes += t.size();
        for (const auto& t : sub.texts) bytes += t.size();
        charge(static_cast<uint64_t>(s.texts.size()) * sub.texts.size() + bytes / 16);
        for (const std::string& a : s.texts) {
            for (const std::string& b : sub.texts) {
                bool hit = false;
                if (fn == Fn::Contains) hit = contains(a, b);
                else if (b.size() <= a.size())
                    hit = fn == Fn::Begins ? a.compare(0, b.size(), b) == 0
                                           : a.compare(a.size() - b.size(), b.size(), b) == 0;
                if (hit) {
                    charge(static_cast<uint64_t>(a.size() + b.size()) / 16);
                    return flag(true);
                }
            }
        }
        return flag(false);
    }

    Value toText(const Value& v) {
        if (v.type == ValueType::Text) return v;
        Value r = Value::emptyOf(ValueType::Text);
        if (v.type == ValueType::Number)
            for (double d : v.numbers) r.texts.push_back(numberText(d));
        else
            for (const TIMEDATE& t : v.times) {
                std::string s;
                STATUS st = ftime::text(t, &s);
                if (st != NOERROR) fail(st);
                r.texts.push_back(std::move(s));
            }
        return r;
    }

    // @Left/@Right with a count of characters, or with a text: what lies before (@Left) or after
    // (@Right) its first occurrence, the empty text when it does not occur.
    Value leftRight(bool left, const Value& s, const Value& how) {
        Value r = Value::emptyOf(ValueType::Text);
        if (how.size() == 0) fail(ERR_FORMULA_BAD_ARG);
        if (how.type == ValueType::Number) {
            double d = how.numbers[0];
            if (!std::isfinite(d) || d < 0) fail(ERR_FORMULA_BAD_ARG);
            size_t count = d > 1e9 ? static_cast<size_t>(1e9) : static_cast<size_t>(d);
            for (const std::string& t : s.texts) {
                if (left) {
                    r.texts.push_back(t.substr(0, charOffset(t, count)));
                } else {
                    size_t chars = charCount(t);
                    r.texts.push_back(count >= chars ? t : t.substr(charOffset(t, chars - count)));
                }
            }
            return r;
        }
        if (how.type != ValueType::Text) fail(ERR_FORMULA_TYPE);
        const std::string& sub = how.texts[0];
        for (const std::string& t : s.texts) {
            const void* found = sub.empty() ? t.data() : memmem(t.data(), t.size(), sub.data(), sub.size());
            if (!found) {
                r.texts.emplace_back();
                continue;
            }
            size_t pos = static_cast<size_t>(static_cast<const char*>(found) - t.data());
            r.texts.push_back(left ? t.substr(0, pos) : t.substr(pos + sub.size()));
        }
        return r;
    }

    static bool equal(const Value& a, size_t i, const Value& b, size_t j) {
        switch (a.type) {
        case ValueType::Text: return a.texts[i] == b.texts[j];
        case ValueType::Number: return a.numbers[i] == b.numbers[j];
        case ValueType::Time: return ftime::compare(a.times[i], b.times[j]) == 0;
        }
        return false;
    }

    // 1-based position of the first element of `v` in `list`, 0 when absent.
    Value member(const Value& v, const Value& list) {
        if (v.size() == 0 || list.size() == 0) return Value::number(0);
        if (v.type != list.type) fail(ERR_FORMULA_TYPE);
        for (size_t i = 0; i < list.size(); ++i)
            if (equal(v, 0, list, i)) return Value::number(static_cast<double>(i + 1));
        return Value::number(0);
    }

    // 1 when every element of `a` is an element of `b`.
    Value isMember(const Value& a, const Value& b) {
        if (a.size() == 0) return flag(true);
        if (b.size() == 0) return flag(false);
        if (a.type != b.type) fail(ERR_FORMULA_TYPE);
        switch (a.type) {
        case ValueType::Text: {
            std::unordered_set<std::string_view> set(b.texts.begin(), b.texts.end());
            for (const auto& t : a.texts)
                if (!set.count(t)) return flag(false);
            return flag(true);
        }
        case ValueType::Number: {
            std::unordered_set<double> set(b.numbers.begin(), b.numbers.end());
            for (double d : a.numbers)
                if (!set.count(d)) return flag(false);
            return flag(true);
        }
        case ValueType::Time: {
            // A missing part matches anything, so times are compared pair by pair.
            charge(static_cast<uint64_t>(a.times.size()) * b.times.size());
            for (size_t i = 0; i < a.times.size(); ++i) {
                bool found = false;
                for (size_t j = 0; j < b.times.size() && !found; ++j) found = equal(a, i, b, j);
                if (!found) return flag(false);
            }
            return flag(true);
        }
        }
        return flag(false);
    }

    Value date(const Node& n) {
        const auto& k = n.kids;
        if (k.size() == 1) {
            Value v = evalFlat(*k[0]);
            if (v.type != ValueType::Time) fail(ERR_FORMULA_TYPE);
            for (TIMEDATE& t : v.times) {
                STATUS st = ftime::dateOf(t, &t);
                if (st != NOERROR) fail(st);
            }
            return v;
        }
        int64_t y = intArg(*k[0], 1, 9999), m = intArg(*k[1], 1, 12), d = intArg(*k[2], 1, 31);
        if (k.size() == 6) {
            int64_t h = intArg(*k[3], 0, 23), mi = intArg(*k[4], 0, 59), s = intArg(*k[5], 0, 59);
            TIMEDATE t;
            STATUS st = ftime::dateTime(y, m, d, h, mi, s, &t);
            if (st != NOERROR) fail(st);
            return Value::time(t);
        }
        int64_t day;
        if (!ftime::dayOf(y, m, d, &day)) fail(ERR_FORMULA_BAD_ARG);
        return Value::time(ftime::literal(day, ftime::kWild));
    }

    // @Adjust(times; years; months; days; hours; minutes; seconds) for each element.
    Value adjust(const Node& n) {
        const auto& k = n.kids;
        Value v = evalFlat(*k[0]);
        if (v.type != ValueType::Time) fail(ERR_FORMULA_TYPE);
        constexpr double kBig = 1e9;
        int64_t years = intArg(*k[1], -kBig, kBig), months = intArg(*k[2], -kBig, kBig);
        int64_t days = intArg(*k[3], -kBig, kBig), hours = intArg(*k[4], -kBig, kBig);
        int64_t minutes = intArg(*k[5], -kBig, kBig), seconds = intArg(*k[6], -kBig, kBig);
        for (TIMEDATE& t : v.times) {
            STATUS st = ftime::adjust(t, years, months, days, hours, minutes, seconds, &t);
            if (st != NOERROR) fail(st);
        }
        return v;
    }

    FormulaContext& ctx_;
    uint64_t work_ = 0;
    std::map<std::string, Value> temps_;
    bool shouldDelete_ = false;
};

}  // namespace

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
