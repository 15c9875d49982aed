// Engine numbers as text: each style and attribute, international separators, reading back
// with the position where reading stopped.
#include "npendrel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Starts from whatever the engine reports, so the fields europeanSettings does not replace keep
// the engine's values. The check is an EXPECT because an ASSERT cannot be used in a function that
// returns a value.
INTLFORMAT usSettings() {
    INTLFORMAT s;
    EXPECT_EQ(EngIntlGetSettings(&s, sizeof s), 0);
    return s;
}

// 1.234,50 € style: suffix with a space, no leading zero.
INTLFORMAT europeanSettings() {
    INTLFORMAT s = usSettings();
    // Assigned rather than or-ed in, so flags of the base settings are dropped. The table row that
    // expects ",50" for 0.5 depends on this.
    s.Flags = INTL_CURRENCY_SUFFIX | INTL_CURRENCY_SPACE | INTL_DATE_DMY;
    // Clears the whole field first, so no bytes of the former symbol remain behind the new
    // terminator.
    std::memset(s.CurrencyString, 0, sizeof s.CurrencyString);
    std::strcpy(s.CurrencyString, "\xE2\x82\xAC");  // the euro sign in UTF-8
    std::strcpy(s.ThousandString, ".");
    std::strcpy(s.DecimalString, ",");
    return s;
}

// The style comes first here but second in NFMT. Both are BYTE, so swapped arguments would compile
// without complaint.
NFMT format(BYTE style, BYTE digits, BYTE attributes = 0) { return NFMT{digits, style, attributes, 0}; }

// Returns a refusal as "status N" in place of the text, so callers compare success and failure in
// the same way. The size is only what the engine is told it may fill; it must not exceed the 64
// bytes of buf.
std::string show(double v, const NFMT* f, const INTLFORMAT* intl = nullptr, WORD size = 40) {
    char buf[64];
    WORD len = 0;
    STATUS s = EngTextFromNumber(intl, f, &v, buf, size, &len);
    if (s != 0) return "status " + std::to_string(s);
    // The reported length leaves out the terminator, and the text holds no zero byte before its
    // end.
    EXPECT_EQ(std::strlen(buf), len);
    return std::string(buf, len);
}

}  // namespace

TEST(EngineNumber, TextInEachStyle) {
    INTLFORMAT eu = europeanSettings();
    // The formats are named locals because the table keeps pointers to them; they must outlive the
    // loop.
    const NFMT general = format(NFMT_GENERAL, 8);
    const NFMT fixed0 = format(NFMT_FIXED, 0);
    const NFMT fixed2 = format(NFMT_FIXED, 2);
    const NFMT fixed2p = format(NFMT_FIXED, 2, NATTR_PUNCTUATED);
    const NFMT fixedAll = format(NFMT_FIXED, 2, NATTR_PUNCTUATED | NATTR_PARENS);
    const NFMT fixed20 = format(NFMT_FIXED, 20);
    const NFMT sci3 = format(NFMT_SCIENTIFIC, 3);
    const NFMT sci2 = format(NFMT_SCIENTIFIC, 2);
    const NFMT money = format(NFMT_CURRENCY, 2, NATTR_PUNCTUATED);
    const NFMT moneyParens = format(NFMT_CURRENCY, 2, NATTR_PUNCTUATED | NATTR_PARENS);
    const NFMT percent = format(NFMT_FIXED, 1, NATTR_PERCENT);
    // A null format or null settings go to the engine as they are. The rows show that a null
    // format gives up to 15 significant digits, which is why 0.1 + 0.2 comes out as "0.3".
    struct Case {
        double value;
        const NFMT* format;
        const INTLFORMAT* intl;
        const char* expected;
    };
    // Digits count decimals in the fixed and scientific rows: 12346 is 1.2346E+04, and three
    // decimals make it "1.235E+04". Percent multiplies before rounding, so 0.256 with one decimal
    // is "25.6%". In the tie rows, 0.375 lies exactly between 0.37 and 0.38 and goes to the even
    // 8.
    const Case cases[] = {
        {1234.5, nullptr, nullptr, "1234.5"},
        {0.1 + 0.2, nullptr, nullptr, "0.3"},
        {-0.0, nullptr, nullptr, "0"},
        {1e20, &general, nullptr, "1E+20"},
        {1e-7, &general, nullptr, "1E-07"},
        {123456789012345678.0, nullptr, nullptr, "1.23456789012346E+17"},
        {1234.567, &fixed2, nullptr, "1234.57"},
        {1234567.891, &fixed2p, nullptr, "1,234,567.89"},
        {-1234.5, &fixedAll, nullptr, "(1,234.50)"},
        {-0.001, &fixed2, nullptr, "0.00"},  // rounds to zero: no sign
        {1.0 / 3, &fixed20, nullptr, "0.333333333333333"},  // at most 15 digits
        {12346, &sci3, nullptr, "1.235E+04"},
        {-0.00012345, &sci2, nullptr, "-1.23E-04"},
        {1234.5, &money, nullptr, "$1,234.50"},
        {-1234.5, &money, nullptr, "-$1,234.50"},
        {-1234.5, &moneyParens, nullptr, "($1,234.50)"},
        {1234.5, &money, &eu, "1.234,50 \xE2\x82\xAC"},
        {0.256, &percent, nullptr, "25.6%"},
        {0.5, &fixed2, &eu, ",50"},  // no leading zero in these settings
        {0.5, &fixed2, nullptr, "0.50"},
        // Rounding is to the nearest of the stored binary value, an exact tie to the even digit.
        {2.5, &fixed0, nullptr, "2"},
        {3.5, &fixed0, nullptr, "4"},
        {-2.5, &fixed0, nullptr, "-2"},
        {0.125, &fixed2, nullptr, "0.12"},
        {0.375, &fixed2, nullptr, "0.38"},
        {2.675, &fixed2, nullptr, "2.67"},  // stored a little below 2.675
    };
    for (const Case& c : cases) EXPECT_EQ(show(c.value, c.format, c.intl), c.expected) << c.expected;
}

TEST(EngineNumber, TextRefusals) {
    // Style 4 is not one of the engine's styles, so the format itself is refused, whatever the
    // value.
    const NFMT bad = format(4, 2);
    const NFMT fixed2 = format(NFMT_FIXED, 2);
    EXPECT_EQ(show(1, &bad), "status " + std::to_string(ERR_NUMBER_FORMAT));
    EXPECT_EQ(show(std::nan(""), nullptr), "status " + std::to_string(ERR_NUMBER_RANGE));
    EXPECT_EQ(show(std::numeric_limits<double>::infinity(), nullptr), "status " + std::to_string(ERR_NUMBER_RANGE));
    // Two decimals of 1e300 need 301 digits before the point, 304 characters in all.
    EXPECT_EQ(show(1e300, &fixed2), "status " + std::to_string(ERR_RESULT_TOO_LONG));  // 40-byte buffer
    // "1234.5" has six characters and needs a seventh byte for the terminator: a size of 6 is
    // refused and 7 is just enough.
    EXPECT_EQ(show(1234.5, nullptr, nullptr, 6), "status " + std::to_string(ERR_RESULT_TOO_LONG));
    EXPECT_EQ(show(1234.5, nullptr, nullptr, 7), "1234.5");
}

TEST(EngineNumber, ReadingStopsWhereTheNumberEnds) {
    INTLFORMAT eu = europeanSettings();
    struct Case {
        const char* text;
        const INTLFORMAT* intl;
        double value;
        size_t stop;  // bytes read
    };
    // Blanks on both sides count as read, so "  -12.5  " stops at 9. An exponent without digits is
    // left, so "1.5e" stops at 3. The euro row counts bytes: seven for the number, one for the
    // space and three for the sign. A value too small for a double reads as 0, while one too large
    // is refused below.
    const Case cases[] = {
        {"123", nullptr, 123, 3},
        {"  -12.5  ", nullptr, -12.5, 9},
        {"+.5", nullptr, 0.5, 3},
        {"1,234,567.25", nullptr, 1234567.25, 12},
        {"1,23", nullptr, 1, 1},        // not a group of three: the comma is left
        {"12abc", nullptr, 12, 2},      // trailing letters are left for the caller
        {"12 abc", nullptr, 12, 3},
        {"1.5e3", nullptr, 1500, 5},
        {"1.5e", nullptr, 1.5, 3},
        {"$1,234.50", nullptr, 1234.5, 9},
        {"-$3", nullptr, -3, 3},
        {"$-3", nullptr, -3, 3},
        {"(12.5)", nullptr, -12.5, 6},
        {"12%", nullptr, 0.12, 3},
        {"1e-400", nullptr, 0, 6},
        {"1.234,5 \xE2\x82\xAC", &eu, 1234.5, 11},
        {"0.5", &eu, 0, 1},  // the point is not this decimal separator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* p = c.text;
        // No row expects -99, so a call that succeeds without storing a value is caught.
        double v = -99;
        ASSERT_EQ(EngTextToNumber(c.intl, nullptr, &p, static_cast<WORD>(std::strlen(c.text)), &v), 0);
        EXPECT_DOUBLE_EQ(v, c.value);
        EXPECT_EQ(static_cast<size_t>(p - c.text), c.stop);
    }
    struct Refusal {
        const char* text;
        STATUS status;
    };
    // A sign or currency symbol alone is no number, and an opened parenthesis must be closed.
    const Refusal refusals[] = {
        {"abc", ERR_NUMBER_TEXT}, {"", ERR_NUMBER_TEXT},      {"-", ERR_NUMBER_TEXT},
        {"(12", ERR_NUMBER_TEXT}, {"$", ERR_NUMBER_TEXT},     {"1e999", ERR_NUMBER_RANGE},
    };
    for (const Refusal& r : refusals) {
        const char* p = r.text;
        // A refusal must leave both the cursor and the value as they were; 7 is there to show an
        // overwrite.
        double v = 7;
        EXPECT_EQ(EngTextToNumber(nullptr, nullptr, &p, static_cast<WORD>(std::strlen(r.text)), &v), r.status)
            << r.text;
        EXPECT_EQ(p, r.text);
        EXPECT_EQ(v, 7);
    }
    // The length given bounds the reading.
    const char* digits = "12345";
    // The text runs on past the three bytes given, so reading must stop by the count and not by a
    // terminator or a non-digit.
    const char* p = digits;
    double v = 0;
    ASSERT_EQ(EngTextToNumber(nullptr, nullptr, &p, 3, &v), 0);
    EXPECT_EQ(v, 123);
    EXPECT_EQ(p, digits + 3);
}

TEST(EngineNumber, FormattedTextReadsBack) {
    INTLFORMAT eu = europeanSettings();
    const NFMT formats[] = {format(NFMT_GENERAL, 0), format(NFMT_FIXED, 3, NATTR_PUNCTUATED | NATTR_PARENS),
                            format(NFMT_SCIENTIFIC, 6), format(NFMT_CURRENCY, 2, NATTR_PUNCTUATED),
                            format(NFMT_FIXED, 4, NATTR_PERCENT)};
    // The casts give both list elements one type; a bare nullptr beside &eu would leave the list
    // type undeducible.
    for (const INTLFORMAT* intl : {static_cast<const INTLFORMAT*>(nullptr), static_cast<const INTLFORMAT*>(&eu)}) {
        for (const NFMT& f : formats) {
            // These values lose nothing in the formats above: 98765.25 is 9.876525E+04 with six
            // decimals, and 0.25 is 25.0000%. A larger difference therefore comes from writing or
            // reading, not from rounding.
            for (double value : {0.0, -1234.5, 0.25, 98765.25}) {
                std::string text = show(value, &f, intl);
                SCOPED_TRACE(text);
                const char* p = text.c_str();
                double back = 0;
                ASSERT_EQ(EngTextToNumber(intl, nullptr, &p, static_cast<WORD>(text.size()), &back), 0);
                // The cursor must stand on the terminator, so a suffix such as the percent or euro
                // sign has been read too.
                EXPECT_EQ(*p, 0);
                // The relative part vanishes for 0.0, so a small fixed part is added.
                EXPECT_NEAR(back, value, std::fabs(value) * 1e-6 + 1e-9);
            }
        }
    }
}

namespace {

// The digits a number text shows: how many are significant, and the power of ten of the last.
struct Shown {
    // Counted from the first nonzero digit, with later zeros included: "0.00" has none, "1,234.50"
    // has six.
    int significant = 0;
    int lastPower = 0;
};

// Walks the text once. Signs, parentheses, symbols and thousands separators match no branch and
// are skipped. "1.235E+04" gives four significant digits and last power 4 - 3 = 1, so its last
// digit stands for tens.
Shown shown(const std::string& text, const INTLFORMAT& intl) {
    Shown r;
    const std::string point = intl.DecimalString;
    bool afterPoint = false;
    int decimals = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (r.significant > 0 || c != '0') ++r.significant;
            // Zeros after the separator count here even when they are not significant, since each
            // moves the last digit one place down.
            if (afterPoint) ++decimals;
        } else if (text.compare(i, point.size(), point) == 0) {
            afterPoint = true;
            // One less than the separator's length, because the loop adds the last step.
            i += point.size() - 1;
        } else if (c == 'E') {
            // Leaves the loop so that the exponent's own digits are not counted as digits of the
            // number.
            r.lastPower = std::atoi(text.c_str() + i + 1);
            break;
        }
    }
    r.lastPower -= decimals;
    return r;
}

}  // namespace

// Every text the engine writes for a number reads back, as a whole, as the number written to
// the last digit the text shows; a text of at most 15 significant digits (each such text names
// one double) is written again as the same text. Over many doubles (the extremes, subnormals,
// negative zero, powers of ten and random bit patterns), in every style, with and without
// attributes, in two settings.
TEST(EngineNumber, EveryTextWrittenReadsBack) {
    // Includes values where rounding carries into a new digit (9.5, 99.995), both sides of the
    // step from 15 to 16 digits (1e15 - 1, 1e15), and the largest doubles, where rounding up can
    // leave the range.
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.1, 1.0 / 3, 2.0 / 3, 0.5, 9.5, 99.995, 1e15, 1e15 - 1,
                                  1e-4, 9.99999999999999e-5, 123456789012345678.0, 0.000123456789,
                                  std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
                                  -std::numeric_limits<double>::denorm_min(), 4.5e-310, 1.7976931348623e308,
                                  std::nextafter(std::numeric_limits<double>::max(), 0.0), 1.79769313486232e307};
    for (int e = -320; e <= 308; e += 7) values.push_back(std::pow(10.0, e));
    // A fixed nonzero start makes each run test the same values; the shifts and xors below never
    // turn a nonzero state into zero.
    uint64_t bits = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 120; ++i) {
        bits ^= bits << 13;
        bits ^= bits >> 7;
        bits ^= bits << 17;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // Random bits can form an infinity or a NaN, which the engine refuses to write.
        if (std::isfinite(d)) values.push_back(d);
    }
    const INTLFORMAT us = usSettings(), eu = europeanSettings();
    for (const INTLFORMAT* intl : {&us, &eu}) {
        // Stepping through the styles relies on their constants being consecutive.
        for (BYTE style = NFMT_GENERAL; style <= NFMT_CURRENCY; ++style) {
            for (BYTE digits : {0, 7, 14, 15}) {
                for (BYTE attributes : {0, NATTR_PUNCTUATED | NATTR_PARENS, NATTR_PERCENT}) {
                    const NFMT f = format(style, digits, attributes);
                    // A percent text shows a hundred times the value, so the differences below are
                    // measured on that scale, in units of the digits shown.
                    const long double scale = (attributes & NATTR_PERCENT) ? 100 : 1;
                    for (double v : values) {
                        char text[1024];
                        WORD length = 0;
                        STATUS st = EngTextFromNumber(intl, &f, &v, text, sizeof text, &length);
                        // Only a product that overflows excuses a range refusal, as with the
                        // largest double in percent; a refusal of another value fails the next
                        // check.
                        if (st == ERR_NUMBER_RANGE && !std::isfinite(v * static_cast<double>(scale))) continue;  // beyond a double
                        ASSERT_EQ(st, NOERROR) << v;
                        SCOPED_TRACE(testing::Message() << text << " (" << std::hexfloat << v << ", style "
                                                        << int(style) << ", digits " << int(digits)
                                                        << ", attributes " << int(attributes) << ")");
                        const char* cursor = text;
                        double back = 0;
                        ASSERT_EQ(EngTextToNumber(intl, &f, &cursor, length, &back), NOERROR);
                        EXPECT_EQ(cursor, text + length);
                        const Shown digitsShown = shown(text, *intl);
                        const long double unit = std::pow(10.0L, digitsShown.lastPower);
                        // Rounding may be off by half a unit of the last digit. The extra term
                        // covers the top of the range: the largest double rounds to
                        // 1.79769313486232E+308 at 15 digits, which is beyond a double, and the
                        // next text down is about 0.57 units away.
                        EXPECT_LE(std::fabs(static_cast<long double>(back) * scale - static_cast<long double>(v) * scale),
                                  unit * 0.5L + std::fabs(static_cast<long double>(v)) * scale * 1e-15L);
                        // With more digits, different texts can name the same double, so the same
                        // text cannot be demanded.
                        if (digitsShown.significant <= 15) {
                            char again[1024];
                            // Writes the value read back, not the original, and shows that the
                            // length pointer may be null.
                            ASSERT_EQ(EngTextFromNumber(intl, &f, &back, again, sizeof again, nullptr), NOERROR);
                            EXPECT_STREQ(again, text);
                        }
                    }
                }
            }
        }
    }
}
