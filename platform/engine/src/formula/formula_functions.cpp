// The @functions of the formula language, evaluated by the formula evaluator (evaluator.h):
// each charged to the work budget and held to the value limits as the evaluator's core is.
#include "evaluator.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace eng {
namespace formula {

namespace {

// ---- Text helpers ---------------------------------------------------------------------------

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Counts the bytes that start a UTF-8 character, so "é", stored as C3 A9, counts once.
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
        // Skipped before the index is tested, so the offset returned is never in the middle of a
        // character.
        if (isContinuation(s[i])) continue;
        if (n == index) return i;
        ++n;
    }
    return s.size();
}

// ASCII letters and the letters of Latin-1 (U+00C0-U+00DE and U+00E0-U+00FE, without the
// multiplication and division signs).
std::string changeCase(const std::string& s, bool upper) {
    // Each change of case here keeps the byte length, so the copy is altered in place and no
    // offset moves.
    std::string r = s;
    for (size_t i = 0; i < r.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(r[i]);
        if (upper && c >= 'a' && c <= 'z') r[i] = static_cast<char>(c - 32);
        else if (!upper && c >= 'A' && c <= 'Z') r[i] = static_cast<char>(c + 32);
        else if (c == 0xC3 && i + 1 < r.size()) {
            // These letters are two bytes in UTF-8, C3 and a second byte whose cases lie 0x20
            // apart: "é" is C3 A9 and "É" is C3 89. The excluded B7 and 97 are the division and
            // multiplication signs; "ß" (9F) and "ÿ" (BF) fall outside the ranges and stay as they
            // are.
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
            // A run of white space is only remembered here and written when another character
            // follows. Leading space is dropped because r is still empty, trailing space because
            // nothing follows it: "  a \t b " becomes "a b".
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
    // An empty text is contained in every text, also in an empty one.
    if (sub.empty()) return true;
    return memmem(s.data(), s.size(), sub.data(), sub.size()) != nullptr;
}

std::string numberText(double d) {
    // Minus zero compares equal to 0, so this assignment replaces it with plain zero.
    if (d == 0) d = 0;  // no "-0"
    char buf[64];
    // Fifteen significant digits hide the rounding of binary fractions: 0.1 + 0.2 gives "0.3", not
    // "0.30000000000000004". The longest such text is well under 64 bytes, so the result needs no
    // check.
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
    return std::string(buf, res.ptr);
}

bool textToNumber(const std::string& s, double* out) {
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    // std::from_chars does not take a leading plus sign, so one is stepped over here. The next
    // line then refuses a second one, and a text that is blank or a plus sign alone.
    if (b < e && s[b] == '+') ++b;
    if (b >= e || s[b] == '+') return false;
    auto res = std::from_chars(s.data() + b, s.data() + e, *out);
    // The number must fill the whole trimmed range, so "12abc" is refused. from_chars also reads
    // "inf" and "nan", which the last test turns away.
    return res.ec == std::errc() && res.ptr == s.data() + e && std::isfinite(*out);
}

}  // namespace

// Arguments are taken from n.kids by position without a check of their number, so the node must
// already carry as many as its function needs. Each case evaluates its own arguments, which lets
// @If leave branches unevaluated.
Value Evaluator::call(const Node& n) {
    const auto& k = n.kids;
    switch (n.fn) {
    case Fn::All:
    case Fn::True: return flag(true);
    case Fn::False: return flag(false);
    case Fn::If:
        // Kids come as condition and result pairs with a final else: of five, kids 0 and 2 are
        // tested and kid 4 is the else. Only the chosen result is evaluated, so side effects in
        // the others do not happen.
        for (size_t i = 0; i + 1 < k.size(); i += 2)
            if (test(*k[i])) return eval(*k[i + 1]);
        return eval(*k.back());
    case Fn::IsAvailable: {
        // The argument is used as a name and not evaluated; a temporary variable of that name is
        // found before an item.
        const std::string& name = k[0]->text;
        if (temps_.count(foldItemName(name))) return flag(true);
        Value v;
        STATUS st = ctx_.getItem(name, &v);
        // A missing item is an ordinary answer here; every other error ends the evaluation.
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
        // Elements that are blank after trimming are dropped, so the list can get shorter: "a", "
        // ", "b" gives two elements. If none remain, one empty text is returned rather than an
        // empty list.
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
        // A single element that is not a number fails the whole list.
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
        // An unknown time gives an empty text, so the type of the result depends on the context.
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
        // Four groups of eight hex digits, the file half first and the higher-indexed word of each
        // half before the other. The 32 digits and the terminator fit in the 40 bytes.
        std::snprintf(buf, sizeof buf, "%08X%08X%08X%08X", static_cast<unsigned>(id.File.Innards[1]),
                      static_cast<unsigned>(id.File.Innards[0]), static_cast<unsigned>(id.Note.Innards[1]),
                      static_cast<unsigned>(id.Note.Innards[0]));
        return Value::text(buf);
    }
    case Fn::IsResponseDoc: return flag(ctx_.isResponse());
    case Fn::UserName: return Value::text(ctx_.userName());
    case Fn::DeleteDocument:
        // Only the wish is recorded; nothing is deleted here and the rest of the formula still
        // runs.
        shouldDelete_ = true;
        return flag(true);
    case Fn::Prompt:
        // Nobody answers a prompt in the engine: it shows nothing and gives the answer of
        // its first button.
        return flag(true);
    }
    // Every case above returns, so only a function code without a case gets here.
    fail(ERR_FORMULA_BAD_CODE);
}

// True when any element of `s` contains (begins with, ends with) any element of `sub`.
Value Evaluator::textTest(Fn fn, const Value& s, const Value& sub) {
    size_t bytes = 0;
    for (const auto& t : s.texts) bytes += t.size();
    for (const auto& t : sub.texts) bytes += t.size();
    // Charged before the loops, so that a large product of lists meets the budget before the work
    // is done. Three texts against two with 320 bytes in all cost 6 + 20 = 26.
    charge(static_cast<uint64_t>(s.texts.size()) * sub.texts.size() + bytes / 16);
    for (const std::string& a : s.texts) {
        for (const std::string& b : sub.texts) {
            bool hit = false;
            // For the other two functions the length test comes first: without it a.size() -
            // b.size() would wrap round when b is the longer.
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

Value Evaluator::toText(const Value& v) {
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
Value Evaluator::leftRight(bool left, const Value& s, const Value& how) {
    Value r = Value::emptyOf(ValueType::Text);
    // Both branches below read element 0 of how, so an empty list has to be refused first.
    if (how.size() == 0) fail(ERR_FORMULA_BAD_ARG);
    if (how.type == ValueType::Number) {
        double d = how.numbers[0];
        if (!std::isfinite(d) || d < 0) fail(ERR_FORMULA_BAD_ARG);
        // Capped before the cast, because converting a double too large for size_t is undefined. A
        // fraction is cut off: 2.9 counts as 2.
        size_t count = d > 1e9 ? static_cast<size_t>(1e9) : static_cast<size_t>(d);
        for (const std::string& t : s.texts) {
            if (left) {
                r.texts.push_back(t.substr(0, charOffset(t, count)));
            } else {
                // The last count characters start at index chars - count; the test count >= chars
                // keeps that from wrapping. For "héllo" and 2, character 3 is at byte 4, which
                // gives "lo".
                size_t chars = charCount(t);
                r.texts.push_back(count >= chars ? t : t.substr(charOffset(t, chars - count)));
            }
        }
        return r;
    }
    if (how.type != ValueType::Text) fail(ERR_FORMULA_TYPE);
    // Only the first text of the list serves as the separator.
    const std::string& sub = how.texts[0];
    for (const std::string& t : s.texts) {
        // An empty separator is found at the start, so @Left gives the empty text and @Right the
        // whole text.
        const void* found = sub.empty() ? t.data() : memmem(t.data(), t.size(), sub.data(), sub.size());
        if (!found) {
            r.texts.emplace_back();
            continue;
        }
        size_t pos = static_cast<size_t>(static_cast<const char*>(found) - t.data());
        // For "key=value" and "=", pos is 3: @Left gives "key" and @Right skips the separator to
        // give "value".
        r.texts.push_back(left ? t.substr(0, pos) : t.substr(pos + sub.size()));
    }
    return r;
}

// The type is taken from a alone, so callers must have checked that b has the same one and that
// both indexes are in range.
bool Evaluator::equal(const Value& a, size_t i, const Value& b, size_t j) {
    switch (a.type) {
    case ValueType::Text: return a.texts[i] == b.texts[j];
    case ValueType::Number: return a.numbers[i] == b.numbers[j];
    case ValueType::Time: return ftime::compare(a.times[i], b.times[j]) == 0;
    }
    return false;
}

// 1-based position of the first element of `v` in `list`, 0 when absent.
Value Evaluator::member(const Value& v, const Value& list) {
    // Tested before the types, so an empty list of another type gives 0 and not a type error.
    if (v.size() == 0 || list.size() == 0) return Value::number(0);
    if (v.type != list.type) fail(ERR_FORMULA_TYPE);
    // Only the first element of v is looked for; any further ones are ignored.
    for (size_t i = 0; i < list.size(); ++i)
        if (equal(v, 0, list, i)) return Value::number(static_cast<double>(i + 1));
    return Value::number(0);
}

// 1 when every element of `a` is an element of `b`.
Value Evaluator::isMember(const Value& a, const Value& b) {
    // The order matters: an empty a is a member of anything, even of an empty b, and neither empty
    // case reaches the type check.
    if (a.size() == 0) return flag(true);
    if (b.size() == 0) return flag(false);
    if (a.type != b.type) fail(ERR_FORMULA_TYPE);
    switch (a.type) {
    case ValueType::Text: {
        // The set holds views into b's texts, not copies, so b must stay unchanged while it is in
        // use. Hashing avoids comparing every pair.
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

Value Evaluator::date(const Node& n) {
    const auto& k = n.kids;
    // With one argument, each time in the list is cut to its date in place; otherwise there are
    // three parts for a date, or six for a date and time.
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
    // intArg bounds each part by itself, so day 31 passes for month 2 as well; whether the day
    // exists in that month is left to dayOf.
    if (!ftime::dayOf(y, m, d, &day)) fail(ERR_FORMULA_BAD_ARG);
    return Value::time(ftime::literal(day, ftime::kWild));
}

// @Adjust(times; years; months; days; hours; minutes; seconds) for each element.
Value Evaluator::adjust(const Node& n) {
    const auto& k = n.kids;
    Value v = evalFlat(*k[0]);
    if (v.type != ValueType::Time) fail(ERR_FORMULA_TYPE);
    constexpr double kBig = 1e9;
    // The amounts are evaluated once, before the loop, so every element is shifted by the same
    // ones. The bound leaves ample room in int64_t: 1e9 hours are 3.6e12 seconds.
    int64_t years = intArg(*k[1], -kBig, kBig), months = intArg(*k[2], -kBig, kBig);
    int64_t days = intArg(*k[3], -kBig, kBig), hours = intArg(*k[4], -kBig, kBig);
    int64_t minutes = intArg(*k[5], -kBig, kBig), seconds = intArg(*k[6], -kBig, kBig);
    for (TIMEDATE& t : v.times) {
        STATUS st = ftime::adjust(t, years, months, days, hours, minutes, seconds, &t);
        if (st != NOERROR) fail(st);
    }
    return v;
}

}  // namespace formula
}  // namespace eng
