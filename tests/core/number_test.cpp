// Numbers: conversion from text (the whole text must be the number) with its status and
// throw rules, text in each style and with the caller's settings, and the number format record.
#include "timefixture.h"

#include <limits>

using namespace timetest;

namespace {

// Checks conversion between text and numbers in both directions, and the four-byte record that
// steers the outgoing text. One table of texts goes in through three doors: the constructor with a
// status, assignment, and the constructor without a status. In the other direction a raw NFMT is
// wrapped in a WYNumberFormat and passed on with the session's WYInternational, so style and
// separators can vary independently. Tests that need a session use this fixture; those declared
// with plain TEST run without it.
class Number : public TimeTest {};

// Uses EXPECT because a googletest ASSERT can only return from a void function. After a failure
// the text is still returned for the caller to compare.
std::string numberText(const WYNumber& n, const NFMT& nfmt, WYInternational& intl) {
    WYString out;
    EXPECT_EQ(n.GetText(WYNumberFormat(nfmt), intl, &out), 0UL);
    return bytesOf(out);
}

}  // namespace

// Malformed or overflowing text gives 1029 and the value 0, while empty text has its own status.
// Percent signs and parentheses change the value: "50%" reads as 0.5 and "(7)" as -7. Grouping is
// checked too, so "1,234.5" passes and "1,23" fails.
TEST_F(Number, FromText) {
    struct Case {
        const char* text;
        unsigned long status;
        double value;
    } cases[] = {
        {"12", 0, 12},           {"-3.5", 0, -3.5},       {"1,234.5", 0, 1234.5},   {" 42 ", 0, 42},
        {"1e3", 0, 1000},        {"50%", 0, 0.5},         {"$12.50", 0, 12.5},      {"(7)", 0, -7},
        {"12abc", 1029, 0},      {"abc", 1029, 0},        {"12 34", 1029, 0},       {"1,23", 1029, 0},
        {"1e999", 1029, 0},      {"(7", 1029, 0},         {"", 0xC0000025, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Preset to a value no case expects, so a constructor that left the status unwritten on
        // success would be noticed.
        unsigned long status = 77;
        WYNumber n(WYString(c.text), &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(n.GetValue(), c.value);
        // Assignment throws every failure and leaves 0.0.
        WYNumber assigned(5.0);
        // Starting from 5.0 shows that a failed assignment does not keep the old number. For good
        // text the expected status is 0, which here means nothing was thrown.
        EXPECT_EQ(thrown([&] { assigned = WYString(c.text); }), c.status);
        EXPECT_EQ(static_cast<double>(assigned), c.value);
        // Without a status the constructor throws.
        EXPECT_EQ(thrown([&] { WYNumber x(WYString(c.text), nullptr); }), c.status);
    }
    // In throw-all mode the status is stored and thrown.
    WYSetThrowAllErrors(1);
    unsigned long status = 0;
    EXPECT_EQ(thrown([&] { WYNumber x(WYString("12abc"), &status); }), 1029UL);
    EXPECT_EQ(status, 1029UL);
}

TEST(NumberWithoutLibrary, ConversionsNeedTheLibrary) {
    unsigned long status = 0;
    WYNumber n(WYString(reinterpret_cast<const int*>("12")), &status);
    EXPECT_EQ(status, 0xC000000BUL);
    EXPECT_EQ(n.GetValue(), 0.0);
    WYString out;
    EXPECT_EQ(WYNumber(1.5).GetText(&out), 0xC000000BUL);
}

TEST_F(Number, TextInEachStyle) {
    WYInternational intl = session_.GetInternational();
    struct Case {
        double value;
        NFMT format;
        const char* expected;
    } cases[] = {
        {1234.5, {8, 0, 0, 0}, "1234.5"},
        {1e20, {8, 0, 0, 0}, "1E+20"},
        {-0.25, {8, 0, 0, 0}, "-0.25"},
        {1234.5, {2, 1, 0, 0}, "1234.50"},
        {1234.5, {2, 1, 0x01, 0}, "1,234.50"},
        {-1234.5, {2, 1, 0x03, 0}, "(1,234.50)"},
        {12346, {3, 2, 0, 0}, "1.235E+04"},
        {1234.5, {2, 3, 0x01, 0}, "$1,234.50"},
        {-1234.5, {2, 3, 0x03, 0}, "($1,234.50)"},
        {0.256, {1, 1, 0x04, 0}, "25.6%"},
    };
    for (const auto& c : cases) EXPECT_EQ(numberText(WYNumber(c.value), c.format, intl), c.expected) << c.expected;

    WYString out;
    ASSERT_EQ(WYNumber(0.5).GetText(&out), 0UL);
    EXPECT_EQ(bytesOf(out), "0.5");

    // The caller's settings: separators, currency after the amount with a space, no leading zero.
    ASSERT_EQ(intl.SetDecimalSeparator(WYString(",")), 0UL);
    ASSERT_EQ(intl.SetThousandSeparator(WYString(".")), 0UL);
    ASSERT_EQ(intl.SetCurrencySymbol(WYString("\xE2\x82\xAC")), 0UL);
    intl.SetCurrencySymbolSuffix(1);
    intl.SetCurrencySpace(1);
    intl.SetLeadingZero(0);
    EXPECT_EQ(numberText(WYNumber(1234.5), {2, 3, 0x01, 0}, intl), "1.234,50 \xE2\x82\xAC");
    EXPECT_EQ(numberText(WYNumber(0.5), {2, 1, 0, 0}, intl), ",50");
}

// All failing calls share one string, so the single comparison near the end proves that none of
// them wrote to it.
TEST_F(Number, TextErrorsLeaveTheStringAlone) {
    WYInternational intl = session_.GetInternational();
    WYString out("kept");
    const WYNumber n(1.5);
    EXPECT_EQ(n.GetText(nullptr), 0xC0000017UL);
    EXPECT_EQ(n.GetText(WYNumberFormat(), WYInternational(), &out), 0xC000001FUL);
    // 1e30 has 31 digits before the point, and this format asks for 15 more after it.
    const NFMT tooWide{15, 1, 0, 0};
    EXPECT_EQ(WYNumber(1e30).GetText(WYNumberFormat(tooWide), intl, &out), 0xC0000021UL);
    EXPECT_EQ(WYNumber(std::numeric_limits<double>::quiet_NaN()).GetText(&out), 0xC0000021UL);
    const NFMT badStyle{2, 9, 0, 0};
    EXPECT_EQ(n.GetText(WYNumberFormat(badStyle), intl, &out), 0xC0000021UL);
    EXPECT_EQ(bytesOf(out), "kept");
    WYSetThrowAllErrors(1);
    EXPECT_EQ(thrown([&] { n.GetText(nullptr); }), 0xC0000017UL);
}

TEST(NumberFormat, RecordAndLimits) {
    WYNumberFormat f;
    const BYTE defaults[4] = {8, 0, 0, 0};
    EXPECT_EQ(std::memcmp(f.GetNFMT(), defaults, 4), 0);
    EXPECT_EQ(f.GetClassID(), WYCLASSID_WYNUMBERFORMAT);

    // The record holds the digit count in one byte, so 300 is accepted and wraps to 300 - 256 =
    // 44.
    EXPECT_EQ(f.SetDigits(300), 0UL);
    EXPECT_EQ(f.GetDigits(), 44UL);

    ASSERT_EQ(f.SetFormat(WYNUMBERFORMAT_CURRENCY), 0UL);
    // Out of range, returned and never thrown, the style unchanged.
    WYSetThrowAllErrors(1);
    EXPECT_EQ(f.SetFormat(static_cast<WYNUMBERFORMAT>(4)), 0xC000001AUL);
    EXPECT_EQ(f.SetFormat(static_cast<WYNUMBERFORMAT>(-1)), 0xC000001AUL);
    WYSetThrowAllErrors(0);
    EXPECT_EQ(f.GetFormat(), WYNUMBERFORMAT_CURRENCY);

    f.SetPunctuated(1);
    f.SetPercentage(1);
    // Any nonzero argument sets the flag: 5 turns on bit 0x02 and is not stored as it is, which
    // gives 0x01 + 0x02 + 0x04 = 0x07.
    f.SetParentheses(5);
    EXPECT_EQ(f.GetNFMT()->Attributes, 0x07);
    f.SetPercentage(0);
    f.SetParentheses(0);
    EXPECT_EQ(f.GetNFMT()->Attributes, 0x01);
    EXPECT_EQ(f.GetPunctuated(), 1);
    EXPECT_EQ(f.GetPercentage(), 0);
    EXPECT_EQ(f.GetParentheses(), 0);

    // The reserved byte travels with the record.
    const NFMT raw{2, 1, 0x02, 0x5A};
    WYNumberFormat fromRaw(raw);
    WYNumberFormat copy(fromRaw);
    EXPECT_EQ(std::memcmp(copy.GetNFMT(), &raw, 4), 0);
    copy = f;
    EXPECT_EQ(copy.GetNFMT()->Attributes, 0x01);
    copy = raw;
    EXPECT_EQ(copy.GetNFMT()->Unused, 0x5A);
}
