// Numbers as text, with the international settings' separators and currency.
#include "timecalc.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

using namespace eng::timecalc;

namespace {

struct NumberSettings {
    std::string thousands, decimal, currency;
    WORD flags = 0;
};

NumberSettings readSettings(const INTLFORMAT* intl) {
    INTLFORMAT s = intl ? *intl : defaultSettings();
    NumberSettings r;
    r.thousands = settingText(s.ThousandString);
    r.decimal = settingText(s.DecimalString);
    r.currency = settingText(s.CurrencyString);
    r.flags = s.Flags;
    // The order matters: the decimal text gets its fallback before the comparison. With equal
    // separators "1.234" would be ambiguous, so the thousands text is emptied, which turns
    // grouping off in both scanNumber and group.
    if (r.decimal.empty()) r.decimal = ".";
    if (r.thousands == r.decimal) r.thousands.clear();
    return r;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A cursor over the bytes from p_ up to end_, which need no terminating zero. peek gives 0 past
// the end, so callers can look ahead without checking the length.
class Scanner {
public:
    Scanner(const char* p, const char* end) : p_(p), end_(end) {}
    const char* pos() const { return p_; }
    void seek(const char* p) { p_ = p; }
    char peek(size_t at = 0) const { return p_ + at < end_ ? p_[at] : 0; }
    void skipSpaces() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t')) ++p_;
    }
    // Moves on only after a full match. Empty text never matches, so an empty currency is not
    // taken as found.
    bool literal(const std::string& s) {
        if (s.empty() || static_cast<size_t>(end_ - p_) < s.size() || std::memcmp(p_, s.data(), s.size()) != 0)
            return false;
        p_ += s.size();
        return true;
    }
    // Digits, appended to out.
    size_t digits(std::string* out) {
        size_t n = 0;
        while (p_ < end_ && isDigit(*p_)) {
            out->push_back(*p_++);
            ++n;
        }
        return n;
    }

private:
    const char* p_;
    const char* end_;
};

// Reads sign, currency, digits with thousands groups of three, decimals, exponent, percent and
// a closing parenthesis. Returns the number as plain ASCII text for the conversion.
STATUS scanNumber(const NumberSettings& s, Scanner& in, std::string* ascii, bool* negative, bool* percent) {
    in.skipSpaces();
    bool parens = in.literal("(");
    in.skipSpaces();
    int sign = in.literal("-") ? -1 : (in.literal("+") ? 1 : 0);
    in.skipSpaces();
    bool currency = in.literal(s.currency);
    if (currency) in.skipSpaces();
    // The sign may also follow the currency, as in "$-5", but a second sign is not accepted.
    if (sign == 0) sign = in.literal("-") ? -1 : (in.literal("+") ? 1 : 0);
    size_t count = in.digits(ascii);
    // A separator counts only with exactly three digits after it; otherwise the scanner goes back
    // to before it. "1,234" reads as 1234, while "1,23" reads as 1 and leaves ",23" to the caller.
    while (count > 0 && !s.thousands.empty()) {
        const char* before = in.pos();
        if (!in.literal(s.thousands)) break;
        std::string group;
        if (in.digits(&group) != 3) {
            in.seek(before);
            break;
        }
        *ascii += group;
    }
    // The decimal text of the settings becomes a plain point, the only form std::from_chars reads.
    if (in.literal(s.decimal)) {
        *ascii += '.';
        count += in.digits(ascii);
    }
    // Digits on either side of the decimal text are enough, so ".5" and "5." pass and "." alone
    // does not.
    if (count == 0) return ERR_NUMBER_TEXT;
    // The 'e' is taken only when a digit follows, directly or after a sign; "5euro" reads as 5 and
    // leaves "euro".
    if (in.peek() == 'e' || in.peek() == 'E') {
        size_t at = (in.peek(1) == '+' || in.peek(1) == '-') ? 2 : 1;
        if (isDigit(in.peek(at))) {
            *ascii += 'e';
            if (at == 2) *ascii += in.peek(1);
            in.seek(in.pos() + at);
            in.digits(ascii);
        }
    }
    // Spaces after the number are read with it; anything else is left for the caller.
    in.skipSpaces();
    if (!currency && in.literal(s.currency)) in.skipSpaces();
    if (in.literal("%")) {
        *percent = true;
        in.skipSpaces();
    }
    // An opening parenthesis requires the closing one. It means negative by itself, so "(-5)" is
    // -5 and not 5.
    if (parens) {
        if (!in.literal(")")) return ERR_NUMBER_TEXT;
        in.skipSpaces();
    }
    *negative = parens || sign < 0;
    return NOERROR;
}

// True when the plain number (digits, a point, an exponent) is the largest double written to
// as many significant digits as it has: "1.79769313486232e308" is beyond the largest double,
// but it is how the largest double is written to 15 digits, so it reads as that double.
bool writesTheLargestDouble(const std::string& ascii) {
    // Reduces the number to its significant digits and a power of ten, read as 0.ddd times 10 to
    // the power point + exponent. "1.79769313486232e308" gives point 1 and exponent 308, together
    // 309. Leading zeros are no digits, but after the point each lowers the power by one.
    std::string digits;
    long long point = 0;  // decimal exponent of the digit after the last one read
    bool seenPoint = false, leading = true;
    size_t i = 0;
    for (; i < ascii.size() && ascii[i] != 'e'; ++i) {
        if (ascii[i] == '.') {
            seenPoint = true;
            continue;
        }
        if (leading && ascii[i] == '0') {
            if (seenPoint) --point;
            continue;
        }
        leading = false;
        digits += ascii[i];
        if (!seenPoint) ++point;
    }
    // The limit also keeps the printed form below within its 512 bytes.
    if (digits.empty() || digits.size() > 400) return false;  // more digits than any double has
    long long exponent = 0;
    if (i < ascii.size()) {
        bool negative = ascii[i + 1] == '-';
        for (size_t j = i + 1 + ((ascii[i + 1] == '-' || ascii[i + 1] == '+') ? 1 : 0); j < ascii.size(); ++j) {
            exponent = exponent * 10 + (ascii[j] - '0');
            // Stops long before the exponent could overflow.
            if (exponent > 100000) return false;
        }
        if (negative) exponent = -exponent;
    }
    // The largest double to the same number of significant digits, as d.ddd...e+XXX.
    char largest[512];
    std::snprintf(largest, sizeof largest, "%.*e", static_cast<int>(digits.size() - 1),
                  std::numeric_limits<double>::max());
    std::string mantissa;
    const char* p = largest;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.') mantissa += *p;
    // printf puts one digit before the point, so its exponent 308 corresponds to 309 here.
    // Trailing zeros count as digits: one more zero on the 15-digit text asks for 16 digits,
    // ending in 2316, and no longer matches.
    const long long largestPoint = std::atoll(p + 1) + 1;
    return mantissa == digits && largestPoint == point + exponent;
}

std::string group(const std::string& digits, const std::string& separator) {
    if (separator.empty() || digits.size() <= 3) return digits;
    std::string out;
    // The first group takes what is left over after groups of three: 7 digits start with 1, as in
    // "1,234,567", and 6 digits start with 3.
    size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out = digits.substr(0, first);
    for (size_t i = first; i < digits.size(); i += 3) out += separator + digits.substr(i, 3);
    return out;
}

}  // namespace

extern "C" {

// Value and text pointer are written only on success, so after an error the caller's pointer still
// stands at the start of the number.
STATUS EngTextToNumber(const INTLFORMAT* intl, const NFMT* format, const char** text, WORD length, double* value) try {
    ENG_ENTRY("EngTextToNumber");
    (void)format;
    if (!text || !*text || !value) return ERR_BAD_PARAM;
    // The input ends at the first zero byte or after length bytes, whichever comes first.
    const char* end = static_cast<const char*>(std::memchr(*text, 0, length));
    if (!end) end = *text + length;
    NumberSettings s = readSettings(intl);
    Scanner in(*text, end);
    std::string ascii;
    bool negative = false, percent = false;
    STATUS status = scanNumber(s, in, &ascii, &negative, &percent);
    if (status != NOERROR) return status;
    double v = 0;
    auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
    if (ec == std::errc::result_out_of_range) {
        // A tiny number that underflows is 0; a huge one is refused, unless it is the text the
        // engine writes for the largest double.
        size_t e = ascii.find('e');
        if (e != std::string::npos && e + 1 < ascii.size() && ascii[e + 1] == '-')
            v = 0;
        else if (writesTheLargestDouble(ascii))
            v = std::numeric_limits<double>::max();
        else
            return ERR_NUMBER_RANGE;
    } else if (ec != std::errc() || ptr != ascii.data() + ascii.size()) {
        return ERR_NUMBER_TEXT;
    }
    // Undoes the multiplication by 100 in EngTextFromNumber: "50%" gives 0.5.
    if (percent) v /= 100;
    if (negative) v = -v;
    *value = v;
    *text = in.pos();
    return NOERROR;
} ENG_CATCH

STATUS EngTextFromNumber(const INTLFORMAT* intl, const NFMT* format, const double* value, char* buffer, WORD size,
                         WORD* length) try {
    ENG_ENTRY("EngTextFromNumber");
    if (!value || !buffer || size == 0) return ERR_BAD_PARAM;
    BYTE style = format ? format->Format : NFMT_GENERAL;
    int digits = format ? (format->Digits > 15 ? 15 : format->Digits) : 0;
    BYTE attributes = format ? format->Attributes : 0;
    if (style > NFMT_CURRENCY) return ERR_NUMBER_FORMAT;
    double v = *value;
    if (attributes & NATTR_PERCENT) v *= 100;
    // Checked after the percent scaling, because a finite value such as 1e307 can become infinite
    // through it.
    if (!std::isfinite(v)) return ERR_NUMBER_RANGE;
    NumberSettings s = readSettings(intl);

    char raw[512];
    std::to_chars_result r;
    // The digits are made from the absolute value; the sign is added last, so that it encloses
    // currency and percent sign.
    double a = std::fabs(v);
    switch (style) {
    case NFMT_FIXED:
    case NFMT_CURRENCY: r = std::to_chars(raw, raw + sizeof raw, a, std::chars_format::fixed, digits); break;
    case NFMT_SCIENTIFIC: r = std::to_chars(raw, raw + sizeof raw, a, std::chars_format::scientific, digits); break;
    default: r = std::to_chars(raw, raw + sizeof raw, a, std::chars_format::general, 15); break;
    }
    if (r.ec != std::errc()) return ERR_RESULT_TOO_LONG;
    std::string body(raw, r.ptr);
    std::string exponent;
    size_t e = body.find('e');
    if (e != std::string::npos) {
        exponent = body.substr(e + 1);
        body.resize(e);
    }
    std::string whole = body, fraction;
    size_t dot = body.find('.');
    if (dot != std::string::npos) {
        whole = body.substr(0, dot);
        fraction = body.substr(dot + 1);
    }
    // The sign depends on the rounded digits: -0.001 with two fixed digits is "0.00", without a
    // minus.
    bool nonzero = (whole + fraction).find_first_of("123456789") != std::string::npos;
    bool negative = v < 0 && nonzero;

    // Only a zero before a fraction is dropped, giving ".50"; a plain "0" stays.
    if (!(s.flags & INTL_LEADING_ZERO) && whole == "0" && !fraction.empty()) whole.clear();
    if (attributes & NATTR_PUNCTUATED) whole = group(whole, s.thousands);
    std::string text = whole;
    if (!fraction.empty()) text += s.decimal + fraction;
    if (!exponent.empty()) text += "E" + exponent;
    if (style == NFMT_CURRENCY) {
        std::string space = (s.flags & INTL_CURRENCY_SPACE) ? " " : "";
        text = (s.flags & INTL_CURRENCY_SUFFIX) ? text + space + s.currency : s.currency + space + text;
    }
    if (attributes & NATTR_PERCENT) text += "%";
    // With the default settings, -1234.5 as punctuated currency with two digits and NATTR_PARENS
    // grows from "1,234.50" to "$1,234.50" to "($1,234.50)", which scanNumber can read back.
    if (negative) text = (attributes & NATTR_PARENS) ? "(" + text + ")" : "-" + text;
    return deliverText(text, buffer, size, length);
} ENG_CATCH

}  // extern "C"
