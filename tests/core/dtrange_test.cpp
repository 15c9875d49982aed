// Date/time ranges: construction and assignment from values and special values, the ends,
// text of a single date/time and of a range, and their errors.
#include "timefixture.h"

using namespace timetest;

// Ranges are built and changed through constructors, assignment, SetBegin and SetEnd, then checked
// from three sides: the defined ends as words from flags, the raw TIMEDATE pair, and the text from
// rangeText. The begin rules the state: without a defined begin the range is null and gives
// neither pair nor text, while a missing end leaves the begin standing alone. Errors come back as
// a returned status from some calls and as a thrown one from others, which the tests catch with
// thrown. The last test does without the fixture.
class DatetimeRange : public TimeTest {};

namespace {

std::string rangeText(const WYDatetimeRange& r) {
    WYString out;
    EXPECT_EQ(r.GetText(&out), 0UL);
    return bytesOf(out);
}

// IsNull is the only test of the begin, so a range with a begin and no end reads "begin", and one
// with both reads "begin end".
std::string flags(const WYDatetimeRange& r) {
    return std::string(r.IsNull() ? "null" : "begin") + (r.IsEndDefined() ? " end" : "");
}

}  // namespace

TEST_F(DatetimeRange, ConstructionFromEngineValues) {
    const TIMEDATE a = instant(2024, 7, 1, 9, 0), b = instant(2024, 7, 1, 17, 30);
    // Both words all ones: the value the pair holds in Upper while the end is undefined.
    const TIMEDATE wild = parts(-1, -1);

    WYDatetimeRange none;
    EXPECT_EQ(flags(none), "null");
    EXPECT_EQ(thrown([&] { none.GetTIMEDATEPAIR(); }), 0xC000001EUL);
    WYString out("kept");
    EXPECT_EQ(none.GetText(&out), 0xC000001EUL);
    // The failed call must not touch the output, so the earlier text is still there.
    EXPECT_EQ(bytesOf(out), "kept");
    EXPECT_TRUE(none.GetBegin().IsWildCard() && !none.GetBegin().IsDefined());

    WYDatetimeRange single(a);
    EXPECT_EQ(flags(single), "begin");
    EXPECT_TRUE(sameWords(single.GetTIMEDATEPAIR()->Lower, a));
    EXPECT_TRUE(sameWords(single.GetTIMEDATEPAIR()->Upper, wild));
    EXPECT_EQ(rangeText(single), "07/01/2024 09:00:00 AM");

    const TIMEDATE_PAIR pair{a, b};
    WYDatetimeRange range(pair);
    EXPECT_EQ(flags(range), "begin end");
    EXPECT_EQ(rangeText(range), "07/01/2024 09:00:00 AM - 07/01/2024 05:30:00 PM");
    EXPECT_EQ(bytesOf(static_cast<WYString>(range)), rangeText(range));
    EXPECT_EQ(range.GetEnd().GetHour(), 17UL);

    WYDatetimeRange copy(range);
    // The assignment replaces the copy only; the range it was copied from keeps both ends, as the
    // next two checks show.
    copy = single;
    EXPECT_EQ(flags(copy), "begin");
    EXPECT_EQ(flags(range), "begin end");

    // The end made undefined by a value without date and time: the begin is shown alone.
    ASSERT_EQ(range.SetEnd(WYDatetime()), 0UL);
    EXPECT_EQ(flags(range), "begin");
    EXPECT_TRUE(sameWords(range.GetTIMEDATEPAIR()->Upper, wild));
    EXPECT_EQ(rangeText(range), "07/01/2024 09:00:00 AM");
    // A maximum is accepted with status 0 but counts as undefined, so the range loses its begin
    // and becomes null.
    ASSERT_EQ(range.SetBegin(WYDatetime(WYDATETIMESPECIAL_MAXIMUM)), 0UL);
    EXPECT_EQ(flags(range), "null");
    EXPECT_EQ(thrown([&] { range.GetTIMEDATEPAIR(); }), 0xC000001EUL);
}

// A value with a date or a time gives both ends. The constructor drops the other values; the
// assignment keeps the minimum, maximum and all-wildcard values, still undefined.
TEST_F(DatetimeRange, ConstructionAndAssignmentFromValues) {
    const WYDatetime day = dateOnly(2024, 7, 1);
    struct Case {
        const char* name;
        WYDatetime value;
        const char* constructed;  // state of GetBegin() after construction
        const char* assigned;     // and after assignment
        const char* flags;
    } cases[] = {
        {"null", WYDatetime(), "wildcard", "wildcard", "null"},
        {"minimum", WYDatetime(WYDATETIMESPECIAL_MINIMUM), "wildcard", "minimum", "null"},
        {"maximum", WYDatetime(WYDATETIMESPECIAL_MAXIMUM), "wildcard", "maximum", "null"},
        {"all wildcard", WYDatetime(WYDATETIMESPECIAL_WILDCARD), "wildcard", "wildcard", "null"},
        {"date only", day, "date only", "date only", "begin end"},
        {"time only", timeOnly(9, 0), "time only", "time only", "begin end"},
        {"ordinary", local(2024, 7, 1, 9, 0), "ordinary", "ordinary", "begin end"},
    };
    // The order of the tests matters: minimum and maximum are undefined values too, so they must
    // be recognised before the IsDefined test, which would otherwise report them as "?" or
    // "wildcard".
    auto kind = [](const WYDatetime& dt) -> std::string {
        if (dt.IsMinimum()) return "minimum";
        if (dt.IsMaximum()) return "maximum";
        if (!dt.IsDefined()) return dt.IsWildCard() ? "wildcard" : "?";
        if (!dt.IsTimeDefined()) return "date only";
        if (!dt.IsDateDefined()) return "time only";
        return "ordinary";
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WYDatetimeRange constructed(c.value);
        EXPECT_EQ(flags(constructed), c.flags);
        EXPECT_EQ(kind(constructed.GetBegin()), c.constructed);
        EXPECT_EQ(kind(constructed.GetEnd()), c.constructed);
        // Starting from a real date shows that the assignment replaces the old content even when
        // the new value is undefined.
        WYDatetimeRange assigned(instant(2020, 1, 1, 0, 0));
        assigned = c.value;
        EXPECT_EQ(flags(assigned), c.flags);
        EXPECT_EQ(kind(assigned.GetBegin()), c.assigned);
        EXPECT_EQ(kind(assigned.GetEnd()), c.assigned);
        WYDatetimeRange set(instant(2020, 1, 1, 0, 0));
        ASSERT_EQ(set.SetBegin(c.value), 0UL);
        EXPECT_EQ(set.IsBeginDefined(), c.value.IsDefined());
    }
    // One date-only value fills both ends, so the same date is shown twice, without times.
    EXPECT_EQ(rangeText(WYDatetimeRange(day)), "07/01/2024 - 07/01/2024");
}

TEST_F(DatetimeRange, EndsFromText) {
    WYDatetimeRange r;
    ASSERT_EQ(r.SetBegin(WYString("07/01/2024 09:00")), 0UL);
    ASSERT_EQ(r.SetEnd(WYString("07/03/2024")), 0UL);
    EXPECT_EQ(flags(r), "begin end");
    EXPECT_EQ(rangeText(r), "07/01/2024 09:00:00 AM - 07/03/2024");
    EXPECT_TRUE(r.GetEnd().IsTimeWildCard());

    // Text that does not parse is thrown and leaves the range as it was.
    const TIMEDATE_PAIR before = *r.GetTIMEDATEPAIR();
    // The mask keeps the low 14 bits of the thrown status, so only the error code itself is
    // compared.
    EXPECT_EQ(thrown([&] { r.SetBegin(WYString("not a date")); }) & 0x3FFF,
              static_cast<unsigned long>(ERR_TIME_TEXT));
    EXPECT_EQ(thrown([&] { r.SetEnd(WYString()); }), 0xC0000019UL);
    // Comparing the raw bytes catches a change to either end, including one the text would not
    // show.
    EXPECT_EQ(std::memcmp(r.GetTIMEDATEPAIR(), &before, sizeof before), 0);
    EXPECT_EQ(flags(r), "begin end");
}

TEST_F(DatetimeRange, TextWithFormatAndSettingsAndItsErrors) {
    const TIMEDATE_PAIR pair{instant(2024, 7, 1, 9, 0), instant(2024, 7, 2, 17, 30)};
    const WYDatetimeRange r(pair);
    WYInternational intl = session_.GetInternational();
    intl.Set24HourFormat(1);
    intl.SetDateOrder(WYDATEORDER_YMD);
    ASSERT_EQ(intl.SetDateSeparator(WYString("-")), 0UL);
    WYDatetimeFormat format;
    format.SetTimeFormat(WYTIMEFORMAT_HM);
    WYString out;
    ASSERT_EQ(r.GetText(format, intl, &out), 0UL);
    EXPECT_EQ(bytesOf(out), "2024-07-01 09:00 - 2024-07-02 17:30");
    format.SetDatetimeDisplay(WYDATETIMEDISPLAY_DATE);
    // Built from the lower value alone, the range has no end, so neither a separator nor a second
    // date appears.
    ASSERT_EQ(WYDatetimeRange(pair.Lower).GetText(format, intl, &out), 0UL);
    EXPECT_EQ(bytesOf(out), "2024-07-01");

    EXPECT_EQ(r.GetText(nullptr), 0xC0000019UL);
    EXPECT_EQ(r.GetText(format, WYInternational(), &out), 0xC000001FUL);
    // Still the text of the last successful call: the refused one wrote nothing.
    EXPECT_EQ(bytesOf(out), "2024-07-01");
    // An end that is the maximum cannot be shown.
    WYDatetimeRange toMax(pair);
    // The returned pointer reaches the range's own pair, so this write bypasses SetEnd, and the
    // next GetText sees it.
    toMax.GetTIMEDATEPAIR()->Upper = parts(0xFFFFFF, 0);
    EXPECT_EQ(toMax.GetText(&out), static_cast<unsigned long>(ERR_TIME_RANGE));
    EXPECT_EQ(thrown([&] { (void)static_cast<WYString>(toMax); }), static_cast<unsigned long>(ERR_TIME_RANGE));
    // In this mode GetText throws the status that it returned for a null range in the first test.
    WYSetThrowAllErrors(1);
    EXPECT_EQ(thrown([&] { WYDatetimeRange().GetText(&out); }), 0xC000001EUL);
}

TEST(DatetimeRangeWithoutLibrary, TextNeedsTheLibrary) {
    TIMEDATE td{};
    // Construction works here from a zeroed value; the error comes only when the range is asked
    // for its text or its begin.
    const WYDatetimeRange r(td);
    WYString out;
    EXPECT_EQ(thrown([&] { r.GetText(&out); }), 0xC000000BUL);
    EXPECT_EQ(thrown([&] { r.GetBegin(); }), 0xC000000BUL);
}
