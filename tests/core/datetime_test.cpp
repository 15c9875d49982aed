// Date and time values: the states and their errors, round trips through fields and TIMEDATE
// in several zones and across changes of daylight saving time, field changes and their
// refusals, adjustments, zones, leap years and days of the year, comparison and difference,
// text in each display format, parsing, wildcards and the session's clock.
#include "timefixture.h"

#include <string>
#include <vector>

using namespace timetest;

namespace {

const int* utf8Text(const char* bytes) { return reinterpret_cast<const int*>(bytes); }

// The predicates that hold, in a fixed order.
std::string describe(const WYDatetime& dt) {
    // Joins the names with single spaces, so callers compare one string, and a predicate that
    // wrongly holds fails a test just as a missing one does.
    std::string out;
    auto add = [&](int on, const char* name) {
        if (!on) return;
        if (!out.empty()) out += ' ';
        out += name;
    };
    add(dt.IsNull(), "null");
    add(dt.IsDateDefined(), "date");
    add(dt.IsTimeDefined(), "time");
    add(dt.IsSpecialCase(), "special");
    add(dt.IsWildCard(), "wild");
    add(dt.IsDateWildCard(), "datewild");
    add(dt.IsTimeWildCard(), "timewild");
    add(dt.IsMinimum(), "min");
    add(dt.IsMaximum(), "max");
    // Checked in passing for each value described: defined means that at least one of the two
    // halves is.
    EXPECT_EQ(dt.IsDefined(), dt.IsDateDefined() || dt.IsTimeDefined());
    return out;
}

// Ordered year, month, day for the tables below, whereas SetDate and GetDate take month, day,
// year. Hundredths are not held, so tests that care about them check them separately.
struct Fields {
    unsigned long year, month, day, hour, minute, second;
};

// Meant for values with both a date and a time: if either half is missing, its getter returns an
// error and the expectation here fails.
Fields fieldsOf(const WYDatetime& dt) {
    Fields f{};
    EXPECT_EQ(dt.GetDate(&f.month, &f.day, &f.year), 0UL);
    EXPECT_EQ(dt.GetTime(&f.hour, &f.minute, &f.second, nullptr), 0UL);
    return f;
}

bool operator==(const Fields& a, const Fields& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second;
}

// Uses the GetText overload without format or settings, so the result is the default display,
// which leaves out hundredths.
std::string text(const WYDatetime& dt) {
    WYString out;
    EXPECT_EQ(dt.GetText(&out), 0UL);
    return bytesOf(out);
}

}  // namespace

// Tests that set no zone count on local time being UTC, and those that use the year 0, "Today" or
// "Tomorrow" count on the clock standing at 1 July 2024.
class Datetime : public TimeTest {};

TEST_F(Datetime, StatesFromTimedateAndSpecialSelectors) {
    const std::int32_t day = dayNumber(2024, 7, 1);
    // The first three rows must stay in this order: the loop over the selectors further down uses
    // the selector's number, 0 to 2, as the index into this table.
    struct Case {
        const char* name;
        TIMEDATE td;
        const char* state;
        unsigned long yearError, hourError;
    } cases[] = {
        {"minimum", parts(0, 0), "special min", 0xC0000046, 0xC0000046},
        {"maximum", parts(0xFFFFFF, 0), "special max", 0xC0000046, 0xC0000046},
        {"all wildcard", parts(-1, -1), "special wild datewild timewild", 0xC0000046, 0xC0000046},
        {"date only", parts(day, -1), "date special wild timewild", 0, 0xC0000046},
        {"time only", parts(-1, 5000000), "time special wild datewild", 0xC0000046, 0},
        {"ordinary", parts(day, 5000000), "date time", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WYDatetime dt(c.td);
        EXPECT_EQ(describe(dt), c.state);
        // The TIMEDATE is kept as given: a date-only value keeps its time part -1, not noon.
        EXPECT_TRUE(sameWords(*dt.GetTIMEDATE(), c.td));
        // An expected error of 0 means that nothing is thrown. The same column serves GetDate
        // below, which returns the status that GetYear throws.
        EXPECT_EQ(thrown([&] { dt.GetYear(); }), c.yearError);
        EXPECT_EQ(thrown([&] { dt.GetHour(); }), c.hourError);
        unsigned long month = 0;
        EXPECT_EQ(dt.GetDate(&month, nullptr, nullptr), c.yearError);
    }
    EXPECT_EQ(text(WYDatetime(parts(day, -1))), "07/01/2024");

    // The selectors give the same values as their TIMEDATEs.
    for (int s = 0; s <= 2; ++s) {
        WYDatetime special(static_cast<WYDATETIMESPECIAL>(s));
        EXPECT_EQ(describe(special), describe(WYDatetime(cases[s].td))) << s;
        EXPECT_TRUE(sameWords(*special.GetTIMEDATE(), cases[s].td)) << s;
    }
    WYDatetime dt;
    // The refused assignment leaves dt as it was, and the checks of the null value that follow
    // rely on that.
    EXPECT_EQ(thrown([&] { dt = static_cast<WYDATETIMESPECIAL>(3); }), 0xC0000019UL);
    EXPECT_EQ(thrown([] { WYDatetime bad(static_cast<WYDATETIMESPECIAL>(-1)); }), 0xC0000019UL);

    // The null value: its own error everywhere.
    EXPECT_EQ(describe(dt), "null");
    EXPECT_EQ(thrown([&] { dt.GetTIMEDATE(); }), 0xC000001EUL);
    EXPECT_EQ(thrown([&] { dt.GetTIME(); }), 0xC000001EUL);
    EXPECT_EQ(thrown([&] { dt.GetYear(); }), 0xC000001EUL);
    EXPECT_EQ(thrown([&] { dt.GetMinute(); }), 0xC000001EUL);
    EXPECT_EQ(dt.SetDay(1), 0xC000001EUL);
    // From here on, setters throw the status that they returned before: SetDay above hands back
    // 0xC000001E, SetHour below throws it.
    WYSetThrowAllErrors(1);
    EXPECT_EQ(thrown([&] { dt.SetHour(1); }), 0xC000001EUL);

    // A TIMEDATE the engine cannot read leaves the value null.
    TIMEDATE bad{};
    bad.Innards[0] = 100;
    bad.Innards[1] = 0xFF000000u | static_cast<std::uint32_t>(day);
    EXPECT_EQ(thrown([&] { dt = bad; }), 0xC0000019UL);
    EXPECT_EQ(describe(dt), "null");
}

// Uses TEST and not the fixture, so no session has been started when these calls run.
TEST(DatetimeWithoutLibrary, RefusesEverything) {
    WYDatetime dt;
    EXPECT_EQ(dt.SetDate(1, 1, 2024), 0xC000000BUL);
    EXPECT_EQ(dt.SetTime(1, 0, 0, 0), 0xC000000BUL);
    EXPECT_EQ(dt.AdjustDay(1), 0xC000000BUL);
    EXPECT_EQ(thrown([] { WYDatetime x(WYDATETIMESPECIAL_MINIMUM); }), 0xC000000BUL);
    TIMEDATE td{};
    EXPECT_EQ(thrown([&] { WYDatetime x(td); }), 0xC000000BUL);
    unsigned long status = 0;
    // With a status pointer the constructor stores the error and throws nothing, hence the
    // expected 0 here and the check of status after it.
    EXPECT_EQ(thrown([&] { WYDatetime x(WYString(utf8Text("07/01/2024")), &status); }), 0UL);
    EXPECT_EQ(status, 0xC000000BUL);
    EXPECT_EQ(thrown([&] { dt.SetDateToWildCard(); }), 0xC000000BUL);
    WYString out;
    // GetText returns its errors once the library runs, as TextInEachFormat shows, but without the
    // library it throws.
    EXPECT_EQ(thrown([&] { dt.GetText(&out); }), 0xC000000BUL);

    WYPendrelSession session;  // never started
    EXPECT_EQ(thrown([&] { session.GetCurrentDatetime(); }), 0xC000000BUL);
    EXPECT_EQ(thrown([&] { session.GetInternational(); }), 0xC000000BUL);
}

// Local fields to TIMEDATE and back, for ordinary, date-only and time-only values, in zones
// west and east of UTC, with and without daylight saving time.
TEST_F(Datetime, RoundTripsThroughTimedateInSeveralZones) {
    // Negative zones lie east of UTC and positive ones west. The rows whose zone has a
    // ten-thousands digit are those with daylight saving time, and dst says whether it applies on
    // that date.
    struct Case {
        std::int32_t zone;
        Fields f;
        int dst;
    } cases[] = {
        {0, {2024, 7, 1, 14, 5, 9}, 0},
        {-10100, {2024, 1, 1, 0, 30, 0}, 0},      // UTC is still the day before
        {-10100, {2024, 7, 1, 23, 30, 0}, 1},
        {-10100, {2024, 3, 31, 3, 30, 0}, 1},     // just after the spring change
        {20500, {2024, 11, 3, 3, 0, 0}, 0},       // just after the autumn change
        {20500, {2024, 7, 4, 21, 15, 0}, 1},      // UTC is already the next day
        {-31000, {2024, 1, 15, 9, 0, 0}, 1},      // southern summer
        {-530, {2024, 7, 1, 5, 15, 0}, 0},
        {-1400, {2024, 7, 1, 1, 0, 0}, 0},        // 14 hours east: UTC is the day before
        {1200, {2024, 7, 1, 23, 0, 0}, 0},        // 12 hours west: UTC is the next day
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "zone " << c.zone << " " << c.f.year << "-" << c.f.month << "-"
                                        << c.f.day << " " << c.f.hour << ":" << c.f.minute);
        // Has to come before the value is built, because the fields are read as local time and the
        // value takes the machine's zone.
        EngTestSetZone(c.zone, 0);
        WYDatetime dt = local(c.f.year, c.f.month, c.f.day, c.f.hour, c.f.minute, c.f.second);
        EXPECT_EQ(describe(dt), "date time");
        EXPECT_EQ(dt.GetTimeZone(), c.zone);
        EXPECT_EQ(dt.IsDSTInEffect(), c.dst);
        // Goes through the TIMEDATE alone, so the fields and the daylight saving flag have to be
        // worked out again from the instant. For 00:30 on 1 January in zone -10100 that instant is
        // 23:30 UTC on 31 December.
        WYDatetime back(*dt.GetTIMEDATE());
        EXPECT_TRUE(fieldsOf(back) == c.f);
        EXPECT_EQ(back.IsDSTInEffect(), c.dst);
        EXPECT_TRUE(back == dt);

        // A calendar day keeps its day, whatever the zone.
        WYDatetime day = dateOnly(c.f.year, c.f.month, c.f.day);
        // The day is stored unshifted: converting it to UTC like an ordinary value could move it
        // to a neighbouring day. The time part -1 marks the missing time.
        EXPECT_EQ(EngTimeGetDatePart(day.GetTIMEDATE()), dayNumber(c.f.year, c.f.month, c.f.day));
        EXPECT_EQ(EngTimeGetTimePart(day.GetTIMEDATE()), -1);
        WYDatetime dayBack(*day.GetTIMEDATE());
        EXPECT_EQ(describe(dayBack), "date special wild timewild");
        EXPECT_EQ(dayBack.GetDay(), c.f.day);
        EXPECT_EQ(dayBack.GetMonth(), c.f.month);

        // A time of day keeps its hour, whatever the zone.
        WYDatetime clock = timeOnly(c.f.hour, c.f.minute, c.f.second);
        // The time part counts hundredths of a second since midnight without a shift to UTC:
        // 14:05:09 gives ((14 * 60 + 5) * 60 + 9) * 100 = 5070900.
        EXPECT_EQ(EngTimeGetTimePart(clock.GetTIMEDATE()),
                  static_cast<std::int32_t>(((c.f.hour * 60 + c.f.minute) * 60 + c.f.second) * 100));
        WYDatetime clockBack(*clock.GetTIMEDATE());
        EXPECT_EQ(describe(clockBack), "time special wild datewild");
        EXPECT_EQ(clockBack.GetHour(), c.f.hour);
        EXPECT_EQ(clockBack.GetMinute(), c.f.minute);
        EXPECT_TRUE(clockBack == clock);
        EXPECT_EQ(text(clockBack), text(clock));
    }
}

TEST_F(Datetime, InstantsAcrossDaylightSavingChangesShowTheirLocalTime) {
    EngTestSetZone(-10100, 0);
    // Both changes fall at 01:00 UTC. In spring the local clock jumps from 01:59:59 to 03:00:00.
    // In autumn 00:30 UTC and 01:30 UTC both read 02:30, and the daylight saving flag is what
    // tells them apart.
    struct Case {
        TIMEDATE utc;
        Fields local;
        int dst;
    } cases[] = {
        {instant(2024, 3, 31, 0, 59, 59), {2024, 3, 31, 1, 59, 59}, 0},
        {instant(2024, 3, 31, 1, 0, 0), {2024, 3, 31, 3, 0, 0}, 1},
        {instant(2024, 10, 27, 0, 30, 0), {2024, 10, 27, 2, 30, 0}, 1},  // 02:30 happens twice
        {instant(2024, 10, 27, 1, 30, 0), {2024, 10, 27, 2, 30, 0}, 0},
    };
    for (const auto& c : cases) {
        WYDatetime dt(c.utc);
        EXPECT_TRUE(fieldsOf(dt) == c.local);
        EXPECT_EQ(dt.IsDSTInEffect(), c.dst);
        EXPECT_EQ(dt.GetTimeZone(), -10100);
        // Rewriting a field keeps the reading of the repeated hour that the value has.
        WYDatetime again(dt);
        // Sets the second to the value it already has, which must not move the instant. For the
        // last row, 02:30 without daylight saving has to come back as 01:30 UTC and not as 00:30
        // UTC.
        EXPECT_EQ(again.SetSecond(c.local.second), 0UL);
        EXPECT_EQ(EngTimeCompare(again.GetTIMEDATE(), &c.utc), 0);
    }
}

TEST_F(Datetime, RefusedFieldsLeaveTheValueUnchanged) {
    struct Bad {
        const char* name;
        // The two cases beyond 32 bits catch a narrowing of the argument: cut to 32 bits,
        // 0x100000001 would become month 1 and 0x100000000 hour 0, both valid. They need an
        // unsigned long of 64 bits.
        std::function<unsigned long(WYDatetime&)> change;
    } bad[] = {
        {"30 February", [](WYDatetime& d) { return d.SetDate(2, 30, 2024); }},
        {"29 February 2023", [](WYDatetime& d) { return d.SetDate(2, 29, 2023); }},
        {"month 13", [](WYDatetime& d) { return d.SetDate(13, 1, 2024); }},
        {"month 0", [](WYDatetime& d) { return d.SetDate(0, 1, 2024); }},
        {"day dropped in 1752", [](WYDatetime& d) { return d.SetDate(9, 5, 1752); }},
        {"year 10000", [](WYDatetime& d) { return d.SetDate(1, 1, 10000); }},
        {"month beyond 32 bits", [](WYDatetime& d) { return d.SetDate(0x100000001UL, 1, 2024); }},
        {"hour 24", [](WYDatetime& d) { return d.SetTime(24, 0, 0, 0); }},
        {"minute 60", [](WYDatetime& d) { return d.SetTime(0, 60, 0, 0); }},
        {"second 60", [](WYDatetime& d) { return d.SetTime(0, 0, 60, 0); }},
        {"hundredth 100", [](WYDatetime& d) { return d.SetTime(0, 0, 0, 100); }},
        {"hour beyond 32 bits", [](WYDatetime& d) { return d.SetTime(0x100000000UL, 0, 0, 0); }},
    };
    EngTestSetZone(-10100, 0);
    // One value for each state, as a setter has to refuse bad fields the same way whether it would
    // replace a half or add a missing one.
    const WYDatetime starts[] = {WYDatetime(), local(2024, 7, 15, 10, 20, 30), dateOnly(2024, 2, 10), timeOnly(8, 0)};
    for (const auto& start : starts) {
        for (const auto& b : bad) {
            SCOPED_TRACE(testing::Message() << describe(start) << ": " << b.name);
            WYDatetime dt(start);
            EXPECT_EQ(b.change(dt), 0xC0000019UL);
            EXPECT_EQ(describe(dt), describe(start));
            // A null value has no TIME to compare, since GetTIME throws for it; describe has
            // already shown that it is still null.
            if (!start.IsNull()) {
                // Compares the whole structure byte by byte, so a change to a field that describe
                // does not show is noticed too.
                EXPECT_EQ(std::memcmp(dt.GetTIME(), start.GetTIME(), sizeof(TIME)), 0);
            }
        }
    }
    WYDatetime feb = local(2024, 2, 10, 9, 0);
    // Day 30 is in range by itself and fails only together with February, so the check has to look
    // at the resulting date.
    EXPECT_EQ(feb.SetDay(30), 0xC0000019UL);
    EXPECT_EQ(feb.GetDay(), 10UL);
    WYSetThrowAllErrors(1);
    EXPECT_EQ(thrown([&] { feb.SetDate(2, 30, 2024); }), 0xC0000019UL);
    EXPECT_EQ(feb.GetDay(), 10UL);
}

TEST_F(Datetime, FieldChanges) {
    // A date alone, the year 0 meaning the current year; then a time makes it ordinary.
    WYDatetime dt;
    ASSERT_EQ(dt.SetDate(5, 1, 0), 0UL);
    EXPECT_EQ(describe(dt), "date special wild timewild");
    EXPECT_EQ(dt.GetYear(), 2024UL);
    EXPECT_EQ(dt.GetMonth(), 5UL);
    EXPECT_EQ(dt.GetDayOfWeek(), WYDAYOFWEEK_WEDNESDAY);
    EXPECT_EQ(thrown([&] { dt.GetHour(); }), 0xC0000046UL);
    // SetTime adds a time to a value that has none. The single-field setters do not: SetHour on a
    // date alone is refused at the end of this test.
    ASSERT_EQ(dt.SetTime(8, 0, 0, 0), 0UL);
    EXPECT_EQ(describe(dt), "date time");
    EXPECT_EQ(text(dt), "05/01/2024 08:00:00 AM");

    // A time alone; a date added to it keeps the time.
    WYDatetime t;
    ASSERT_EQ(t.SetTime(23, 0, 0, 0), 0UL);
    EXPECT_EQ(describe(t), "time special wild datewild");
    ASSERT_EQ(t.SetDate(12, 24, 2023), 0UL);
    EXPECT_EQ(describe(t), "date time");
    EXPECT_EQ(text(t), "12/24/2023 11:00:00 PM");

    // Single fields.
    WYDatetime v = local(2024, 7, 15, 10, 20, 30, 40);
    // The steps build on one another, each starting from the result of the one before, so adding,
    // removing or moving one changes the expected text of those after it.
    struct Step {
        std::function<unsigned long(WYDatetime&)> change;
        const char* expected;
    } steps[] = {
        {[](WYDatetime& d) { return d.SetDay(1); }, "07/01/2024 10:20:30.40 AM"},
        {[](WYDatetime& d) { return d.SetMonth(2); }, "02/01/2024 10:20:30.40 AM"},
        {[](WYDatetime& d) { return d.SetYear(1999); }, "02/01/1999 10:20:30.40 AM"},
        {[](WYDatetime& d) { return d.SetHour(23); }, "02/01/1999 11:20:30.40 PM"},
        {[](WYDatetime& d) { return d.SetMinute(0); }, "02/01/1999 11:00:30.40 PM"},
        {[](WYDatetime& d) { return d.SetSecond(5); }, "02/01/1999 11:00:05.40 PM"},
        {[](WYDatetime& d) { return d.SetHundredth(99); }, "02/01/1999 11:00:05.99 PM"},
        {[](WYDatetime& d) { return d.SetYear(0); }, "02/01/2024 11:00:05.99 PM"},
    };
    // The default format shows no hundredths, so without this the SetHundredth step and the kept
    // .40 could not be seen.
    WYDatetimeFormat hundredths;
    hundredths.SetTimeFormat(WYTIMEFORMAT_HMSH);
    WYInternational intl = session_.GetInternational();
    for (const auto& s : steps) {
        ASSERT_EQ(s.change(v), 0UL);
        WYString out;
        ASSERT_EQ(v.GetText(hundredths, intl, &out), 0UL);
        EXPECT_EQ(bytesOf(out), s.expected);
    }
    // Setting one field needs the half it belongs to: a date alone has no hour to change, and a
    // time alone has no day.
    WYDatetime day = dateOnly(2024, 7, 1);
    EXPECT_EQ(day.SetHour(1), 0xC0000046UL);
    EXPECT_EQ(timeOnly(1, 0).SetDay(1), 0xC0000046UL);
}

TEST_F(Datetime, AdjustDateAtMonthEndsAndLeapYears) {
    // The amounts are in the order in which AdjustDate takes them: months, days, years. A day that
    // the target month lacks becomes its last day, so 31 January plus a month is 29 February in
    // 2024 and 28 February in 2023.
    struct Case {
        Fields from;
        long months, days, years;
        Fields to;
    } cases[] = {
        {{2024, 1, 31, 10, 0, 0}, 1, 0, 0, {2024, 2, 29, 10, 0, 0}},
        {{2023, 1, 31, 10, 0, 0}, 1, 0, 0, {2023, 2, 28, 10, 0, 0}},
        {{2024, 3, 31, 10, 0, 0}, -1, 0, 0, {2024, 2, 29, 10, 0, 0}},
        {{2024, 2, 29, 10, 0, 0}, 0, 0, 1, {2025, 2, 28, 10, 0, 0}},
        {{2024, 2, 29, 10, 0, 0}, 0, 0, 4, {2028, 2, 29, 10, 0, 0}},
        {{2024, 12, 31, 10, 0, 0}, 0, 1, 0, {2025, 1, 1, 10, 0, 0}},
        {{2024, 3, 1, 10, 0, 0}, 0, -1, 0, {2024, 2, 29, 10, 0, 0}},
        {{1900, 2, 28, 10, 0, 0}, 0, 1, 0, {1900, 3, 1, 10, 0, 0}},
        {{1700, 2, 28, 10, 0, 0}, 0, 1, 0, {1700, 2, 29, 10, 0, 0}},  // Julian leap year
        {{2024, 1, 15, 10, 0, 0}, 13, 20, -2, {2023, 3, 7, 10, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.year << "-" << c.from.month << "-" << c.from.day << " "
                                        << c.months << "m " << c.days << "d " << c.years << "y");
        WYDatetime dt = local(c.from.year, c.from.month, c.from.day, c.from.hour, c.from.minute);
        // Years and months move before days. In the last row 15 January 2024 goes to 15 February
        // 2023, and 20 days more give 7 March. Adding the days first would end on 4 March.
        ASSERT_EQ(dt.AdjustDate(c.months, c.days, c.years), 0UL);
        EXPECT_TRUE(fieldsOf(dt) == c.to);
        // A calendar day moves the same way and stays a day without time.
        WYDatetime day = dateOnly(c.from.year, c.from.month, c.from.day);
        ASSERT_EQ(day.AdjustDate(c.months, c.days, c.years), 0UL);
        EXPECT_EQ(describe(day), "date special wild timewild");
        EXPECT_EQ(EngTimeGetDatePart(day.GetTIMEDATE()), dayNumber(c.to.year, c.to.month, c.to.day));
        EXPECT_EQ(EngTimeGetTimePart(day.GetTIMEDATE()), -1);
    }
    WYDatetime last = dateOnly(9999, 12, 1);
    // One month on would be January of the year 10000, past the range. The value must still read
    // December afterwards.
    EXPECT_EQ(last.AdjustMonth(1), 0xC0000045UL);
    EXPECT_EQ(last.GetMonth(), 12UL);
    EXPECT_EQ(timeOnly(8, 0).AdjustDay(1), 0xC0000046UL);
    EXPECT_EQ(WYDatetime().AdjustDay(1), 0xC000001EUL);
}

TEST_F(Datetime, AdjustTimeAcrossDaysAndWithinTheDay) {
    WYDatetime dt = local(2024, 12, 31, 23, 30);
    ASSERT_EQ(dt.AdjustHour(1), 0UL);
    EXPECT_TRUE(fieldsOf(dt) == (Fields{2025, 1, 1, 0, 30, 0}));
    // The amounts are added together: 00:30 on 1 January less an hour and a half is 23:00 on 31
    // December, and one hundredth less gives 22:59:59.99.
    ASSERT_EQ(dt.AdjustTime(-1, -30, 0, -1), 0UL);
    EXPECT_TRUE(fieldsOf(dt) == (Fields{2024, 12, 31, 22, 59, 59}));
    EXPECT_EQ(dt.GetHundredth(), 99UL);
    ASSERT_EQ(dt.AdjustSecond(3600 * 24 * 2), 0UL);
    EXPECT_TRUE(fieldsOf(dt) == (Fields{2025, 1, 2, 22, 59, 59}));

    // A time of day wraps round within the day and keeps no date, in any zone: a hundred days
    // later (past a change of clocks) it is the same time of day.
    for (std::int32_t zone : {0, -10100, -31000}) {
        SCOPED_TRACE(zone);
        EngTestSetZone(zone, 0);
        WYDatetime t = timeOnly(23, 0);
        // 23 + 2 = 25 hours wraps to 1 o'clock, and no day is gained from the overflow.
        ASSERT_EQ(t.AdjustHour(2), 0UL);
        EXPECT_EQ(describe(t), "time special wild datewild");
        EXPECT_EQ(t.GetHour(), 1UL);
        // An hour is 360000 hundredths. The part holds the plain time of day in each of the three
        // zones, not a time moved to UTC.
        EXPECT_EQ(EngTimeGetTimePart(t.GetTIMEDATE()), 1 * 360000);
        ASSERT_EQ(t.AdjustHour(24 * 100), 0UL);
        EXPECT_EQ(t.GetHour(), 1UL);
        // One hundredth before 01:00:00.00 is 00:59:59.99, so the borrow has to run through
        // seconds, minutes and hours.
        ASSERT_EQ(t.AdjustHundredth(-1), 0UL);
        EXPECT_EQ(t.GetHour(), 0UL);
        EXPECT_EQ(t.GetMinute(), 59UL);
        EXPECT_EQ(WYDatetime(*t.GetTIMEDATE()).GetHour(), 0UL);
    }
    EXPECT_EQ(dateOnly(2024, 1, 1).AdjustHour(1), 0xC0000046UL);
    EXPECT_EQ(WYDatetime(WYDATETIMESPECIAL_MAXIMUM).AdjustHour(1), 0xC0000046UL);

    WYDatetime end = local(9999, 12, 31, 23, 0);
    // Copied by value, since a kept pointer could end up comparing the structure with itself after
    // the refused change.
    const TIME before = *end.GetTIME();
    EXPECT_EQ(end.AdjustHour(2), 0xC0000045UL);
    EXPECT_EQ(std::memcmp(end.GetTIME(), &before, sizeof before), 0);
}

TEST_F(Datetime, AdjustingAcrossTheSpringChange) {
    EngTestSetZone(-10100, 0);
    // Noon on the day before the change, still in standard time, so that one step of a day or of
    // 24 hours crosses it.
    const WYDatetime noon = local(2024, 3, 30, 12, 0);
    ASSERT_EQ(noon.IsDSTInEffect(), 0);
    // A day keeps the wall clock; 24 hours are elapsed time.
    WYDatetime byDay(noon), byHours(noon);
    ASSERT_EQ(byDay.AdjustDay(1), 0UL);
    ASSERT_EQ(byHours.AdjustHour(24), 0UL);
    EXPECT_TRUE(fieldsOf(byDay) == (Fields{2024, 3, 31, 12, 0, 0}));
    EXPECT_TRUE(fieldsOf(byHours) == (Fields{2024, 3, 31, 13, 0, 0}));
    EXPECT_EQ(byDay.IsDSTInEffect(), 1);
    // Noon is 11:00 UTC on 30 March but 10:00 UTC on 31 March, so the same wall clock a day later
    // is 23 hours away. The 24 elapsed hours end at 13:00 instead.
    EXPECT_EQ(byDay - noon, 23L * 3600);
    EXPECT_EQ(byHours - noon, 24L * 3600);
}

// A local time the spring change skips moves forward by the change on every road: fields set
// in either order, one field changed, text read, a day added to the time a day before.
TEST_F(Datetime, ASkippedLocalTimeMovesForwardOnEveryRoad) {
    // On 8 March 2026 the clocks in this zone jump from 02:00 to 03:00, so 02:30 does not exist
    // and is expected to become 03:30.
    EngTestSetZone(WYTIMEZONE_US_EASTERN, 0);
    WYDatetime dateThenTime, timeThenDate, byHour, byDay;
    ASSERT_EQ(dateThenTime.SetDate(3, 8, 2026), 0UL);
    ASSERT_EQ(dateThenTime.SetTime(2, 30, 0, 0), 0UL);
    ASSERT_EQ(timeThenDate.SetTime(2, 30, 0, 0), 0UL);
    ASSERT_EQ(timeThenDate.SetDate(3, 8, 2026), 0UL);
    ASSERT_EQ(byHour.SetDate(3, 8, 2026), 0UL);
    ASSERT_EQ(byHour.SetTime(12, 30, 0, 0), 0UL);
    // Starts from 12:30, which exists on that day, so it is the change of the hour alone that
    // leads into the skipped time.
    ASSERT_EQ(byHour.SetHour(2), 0UL);
    // 02:30 on 7 March is an ordinary time. The gap is met when AdjustDay keeps the wall clock and
    // moves to the 8th.
    ASSERT_EQ(byDay.SetDate(3, 7, 2026), 0UL);
    ASSERT_EQ(byDay.SetTime(2, 30, 0, 0), 0UL);
    ASSERT_EQ(byDay.AdjustDay(1), 0UL);
    // Starts out as non-zero, so a constructor that forgot to store its status would fail the
    // check below.
    unsigned long status = 1;
    const WYDatetime text(WYString("03/08/2026 02:30:00 AM"), &status);
    ASSERT_EQ(status, 0UL);
    const Fields forward{2026, 3, 8, 3, 30, 0};
    EXPECT_TRUE(fieldsOf(dateThenTime) == forward);
    EXPECT_TRUE(fieldsOf(timeThenDate) == forward);
    EXPECT_TRUE(fieldsOf(byHour) == forward);
    EXPECT_TRUE(fieldsOf(byDay) == forward);
    EXPECT_TRUE(fieldsOf(text) == forward);
    // Equal fields could still stand for different instants, so the difference in seconds is
    // checked too.
    EXPECT_EQ(dateThenTime - text, 0L);
}

TEST_F(Datetime, SetTimeZoneMovesTheInstantAdjustTimeZoneKeepsIt) {
    const WYDatetime original = local(2024, 7, 1, 10, 0);

    WYDatetime set(original);
    // SetTimeZone keeps the fields and reads them in the new zone, so the instant moves.
    ASSERT_EQ(set.SetTimeZone(WYTIMEZONE_CENTRAL_EUROPE), 0UL);
    EXPECT_EQ(set.GetHour(), 10UL);
    EXPECT_EQ(set.GetTimeZone(), WYTIMEZONE_CENTRAL_EUROPE);
    EXPECT_EQ(original - set, 2L * 3600);  // 10:00 in Central Europe is 08:00 UTC

    WYDatetime adjusted(original);
    // AdjustTimeZone keeps the instant and works out the fields anew: 10:00 UTC is 12:00 in
    // Central European summer time and, further down, 03:00 in US Pacific summer time.
    ASSERT_EQ(adjusted.AdjustTimeZone(WYTIMEZONE_CENTRAL_EUROPE), 0UL);
    EXPECT_EQ(adjusted.GetHour(), 12UL);
    EXPECT_EQ(adjusted.IsDSTInEffect(), 1);
    EXPECT_EQ(adjusted.GetTimeZone(), WYTIMEZONE_CENTRAL_EUROPE);
    EXPECT_TRUE(adjusted == original);
    EXPECT_EQ(EngTimeCompare(adjusted.GetTIMEDATE(), original.GetTIMEDATE()), 0);
    ASSERT_EQ(adjusted.AdjustTimeZone(WYTIMEZONE_US_PACIFIC), 0UL);
    EXPECT_TRUE(fieldsOf(adjusted) == (Fields{2024, 7, 1, 3, 0, 0}));
    EXPECT_TRUE(adjusted == original);

    // The same zone again changes nothing; a zone the engine refuses leaves the value as it was.
    WYDatetime same(original);
    ASSERT_EQ(same.SetTimeZone(WYTIMEZONE_UTC), 0UL);
    EXPECT_TRUE(sameWords(*same.GetTIMEDATE(), *original.GetTIMEDATE()));
    const WYTIMEZONE invalid = static_cast<WYTIMEZONE>(1234);
    // The two methods refuse the same zone with different statuses, and neither may have touched
    // the value when it does.
    EXPECT_EQ(same.SetTimeZone(invalid), 0xC0000019UL);
    EXPECT_EQ(same.AdjustTimeZone(invalid), 0xC0000044UL);
    EXPECT_EQ(std::memcmp(same.GetTIME(), original.GetTIME(), sizeof(TIME)), 0);

    // A calendar day takes the zone and stays that day, without time.
    for (auto change : {&WYDatetime::SetTimeZone, &WYDatetime::AdjustTimeZone}) {
        WYDatetime day = dateOnly(2024, 7, 1);
        ASSERT_EQ((day.*change)(static_cast<WYTIMEZONE>(-1400)), 0UL);
        EXPECT_EQ(describe(day), "date special wild timewild");
        EXPECT_EQ(day.GetDay(), 1UL);
        EXPECT_EQ(day.GetTimeZone(), -1400);
        EXPECT_TRUE(sameWords(*day.GetTIMEDATE(), parts(dayNumber(2024, 7, 1), -1)));
    }
    // A time without a date is refused even for UTC, the zone that an ordinary value above accepts
    // without change.
    EXPECT_EQ(timeOnly(1, 0).SetTimeZone(WYTIMEZONE_UTC), 0xC0000046UL);
    EXPECT_EQ(WYDatetime().AdjustTimeZone(WYTIMEZONE_UTC), 0xC000001EUL);
}

TEST_F(Datetime, LeapYearsAndDaysOfTheYear) {
    // Years up to 1752 follow the Julian rule, by which 1500 and 1700 are leap years. After that
    // 1900 and 2100 are not, while 2000 is.
    struct Case {
        unsigned long year;
        int leap;
    } years[] = {{1600, 1}, {1700, 1}, {1500, 1}, {1752, 1}, {1900, 0}, {1999, 0},
                 {2000, 1}, {2024, 1}, {2100, 0}, {4, 1},    {1753, 0}};
    for (const auto& c : years) EXPECT_EQ(dateOnly(c.year, 3, 1).IsLeapYear(), c.leap) << c.year;

    // In 1752 the day after 2 September is 14 September. The 2nd is day 246, so the 14th is day
    // 247, and the year ends on day 366 - 11 = 355.
    struct Day {
        unsigned long year, month, day, dayOfYear;
    } days[] = {{2024, 1, 1, 1},     {2024, 12, 31, 366}, {2023, 12, 31, 365}, {1900, 3, 1, 60},
                {2000, 3, 1, 61},    {1700, 3, 1, 61},    {1752, 12, 31, 355}, {1752, 9, 14, 247}};
    for (const auto& d : days) {
        EXPECT_EQ(dateOnly(d.year, d.month, d.day).GetDayOfYear(), d.dayOfYear) << d.year << "-" << d.month;
        EXPECT_EQ(local(d.year, d.month, d.day, 18, 0).GetDayOfYear(), d.dayOfYear) << d.year << "-" << d.month;
    }
    // The local day counts, not the UTC one.
    EngTestSetZone(-10100, 0);
    // In UTC this is still 23:30 on 31 December 2023, which would be day 365.
    EXPECT_EQ(local(2024, 1, 1, 0, 30).GetDayOfYear(), 1UL);
    EXPECT_EQ(thrown([] { WYDatetime(WYDATETIMESPECIAL_MINIMUM).IsLeapYear(); }), 0xC0000046UL);
    EXPECT_EQ(thrown([] { WYDatetime().GetDayOfYear(); }), 0xC000001EUL);
}

TEST_F(Datetime, ComparisonsWithSpecialValues) {
    const WYDatetime min(WYDATETIMESPECIAL_MINIMUM), max(WYDATETIMESPECIAL_MAXIMUM),
        wild(WYDATETIMESPECIAL_WILDCARD);
    const WYDatetime a = local(2024, 7, 1, 10, 0), b = local(2024, 7, 1, 11, 0);
    const WYDatetime day = dateOnly(2024, 7, 1), nextDay = dateOnly(2024, 7, 2);
    const WYDatetime ten = timeOnly(10, 0), half = timeOnly(10, 30);
    // A half that one side lacks takes no part: a day equals a moment on that day, and a time of
    // day equals a moment with that time. The full wildcard equals ordinary values but still lies
    // between minimum and maximum.
    struct Case {
        const char* name;
        const WYDatetime &x, &y;
        int expected;
    } cases[] = {
        {"min < ordinary", min, a, -1},     {"ordinary > min", a, min, 1},     {"max > ordinary", max, a, 1},
        {"ordinary < max", a, max, -1},     {"min < max", min, max, -1},       {"min == min", min, min, 0},
        {"max == max", max, max, 0},        {"min < wildcard", min, wild, -1}, {"wildcard > min", wild, min, 1},
        {"wildcard < max", wild, max, -1},  {"wildcard == a", wild, a, 0},     {"a == wildcard", a, wild, 0},
        {"wildcard == day", wild, day, 0},  {"a < b", a, b, -1},               {"b > a", b, a, 1},
        {"day == a", day, a, 0},            {"day < next day", day, nextDay, -1},
        {"ten == a", ten, a, 0},            {"half < b", half, b, -1},         {"b > half", b, half, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The six operators are checked against one expected sign, so they cannot disagree with
        // each other about a pair.
        EXPECT_EQ(c.x == c.y, c.expected == 0);
        EXPECT_EQ(c.x != c.y, c.expected != 0);
        EXPECT_EQ(c.x < c.y, c.expected < 0);
        EXPECT_EQ(c.x <= c.y, c.expected <= 0);
        EXPECT_EQ(c.x > c.y, c.expected > 0);
        EXPECT_EQ(c.x >= c.y, c.expected >= 0);
    }
    const WYDatetime null;
    // A null operand on either side throws, because neither true nor false would be a meaningful
    // answer.
    EXPECT_EQ(thrown([&] { (void)(null == a); }), 0xC000001EUL);
    EXPECT_EQ(thrown([&] { (void)(a < null); }), 0xC000001EUL);
    EXPECT_EQ(thrown([&] { (void)(null - a); }), 0xC000001EUL);
    EXPECT_EQ(thrown([&] { (void)(a - null); }), 0xC000001EUL);

    // Differences are in seconds, positive when the left side is later. Two times of day are
    // subtracted without a date, and a wildcard gives 0, in line with its comparing as equal.
    EXPECT_EQ(b - a, 3600L);
    EXPECT_EQ(a - b, -3600L);
    EXPECT_EQ(half - ten, 1800L);
    EXPECT_EQ(wild - a, 0L);
    // About 68 years either way still fit in a signed 32-bit result; beyond, the difference
    // is refused rather than wrapped round.
    EXPECT_EQ(local(2092, 1, 1, 0, 0) - local(2024, 1, 1, 0, 0), 2145916800L);
    EXPECT_EQ(thrown([&] { (void)(local(2100, 1, 1, 0, 0) - a); }), 0xC000001AUL);
    EXPECT_EQ(thrown([&] { (void)(min - a); }), 0xC000001AUL);
}

TEST_F(Datetime, TextInEachFormat) {
    const WYDatetime dt(instant(2024, 7, 1, 14, 5, 9));
    WYDatetime withHundredths(dt);
    ASSERT_EQ(withHundredths.SetHundredth(25), 0UL);
    WYInternational intl = session_.GetInternational();
    // The last number selects the parts: with the others at 0, a 0 there gives the date and a 1
    // the time. The row with "Today" depends on the clock standing on 1 July 2024.
    struct Case {
        TFMT format;
        const char* expected;
    } cases[] = {
        {{0, 2, 0, 2}, "07/01/2024 02:05:09.25 PM"},
        {{0, 0, 0, 0}, "07/01/2024"},
        {{0, 0, 0, 1}, "02:05:09 PM"},
        {{0, 1, 0, 3}, "Today 02:05 PM"},
        {{1, 1, 0, 2}, "07/01/24 02:05 PM"},
        {{2, 0, 0, 2}, "07/01 02:05:09 PM"},
        {{3, 0, 0, 0}, "07/2024"},
        {{0, 1, 1, 2}, "07/01/2024 02:05 PM UTC"},
    };
    for (const auto& c : cases) {
        WYString out;
        ASSERT_EQ(withHundredths.GetText(WYDatetimeFormat(c.format), intl, &out), 0UL);
        EXPECT_EQ(bytesOf(out), c.expected);
    }
    EXPECT_EQ(bytesOf(static_cast<WYString>(dt)), "07/01/2024 02:05:09 PM");

    // Settings of the caller: day-month-year, 24-hour clock, other separators.
    WYInternational european(intl);
    european.SetDateOrder(WYDATEORDER_DMY);
    european.Set24HourFormat(1);
    ASSERT_EQ(european.SetDateSeparator(WYString(".")), 0UL);
    ASSERT_EQ(european.SetDecimalSeparator(WYString(",")), 0UL);
    WYDatetimeFormat hundredths;
    hundredths.SetTimeFormat(WYTIMEFORMAT_HMSH);
    WYString out;
    ASSERT_EQ(withHundredths.GetText(hundredths, european, &out), 0UL);
    EXPECT_EQ(bytesOf(out), "01.07.2024 14:05:09,25");

    // The machine's zone, and the value's own zone shown with its offset.
    EngTestSetZone(-10100, 0);
    EXPECT_EQ(text(dt), "07/01/2024 04:05:09 PM");  // shown on the machine's wall clock
    WYDatetime cet(dt);
    // The zone's standard offset is one hour, but the text is expected to show UTC+02:00, since
    // summer time applies on that date.
    ASSERT_EQ(cet.AdjustTimeZone(WYTIMEZONE_CENTRAL_EUROPE), 0UL);
    WYDatetimeFormat always;
    always.SetTimeZoneDisplay(WYTIMEZONEDISPLAY_ALWAYS);
    ASSERT_EQ(cet.GetText(always, intl, &out), 0UL);
    EXPECT_EQ(bytesOf(out), "07/01/2024 04:05:09 PM UTC+02:00");
    // Parts a value lacks are left out; a time of day shows the time it was given.
    EXPECT_EQ(text(dateOnly(2024, 7, 1)), "07/01/2024");
    EXPECT_EQ(text(timeOnly(23, 0)), "11:00:00 PM");

    // Errors: returned, thrown only in throw-all mode; the conversion operator always throws.
    EXPECT_EQ(WYDatetime().GetText(&out), 0xC000001EUL);
    EXPECT_EQ(WYDatetime(WYDATETIMESPECIAL_MAXIMUM).GetText(&out), 0xC0000046UL);
    EXPECT_EQ(dt.GetText(nullptr), 0xC0000019UL);
    // Default-constructed settings cannot be used for formatting and give a status of their own;
    // intl works because it came from the session.
    EXPECT_EQ(dt.GetText(WYDatetimeFormat(), WYInternational(), &out), 0xC000001FUL);
    TFMT badCode{9, 0, 0, 2};
    // 9 is not a known date format, and the engine's own status is passed on as it is.
    EXPECT_EQ(dt.GetText(WYDatetimeFormat(badCode), intl, &out), static_cast<unsigned long>(ERR_TIME_FORMAT));
    EXPECT_EQ(bytesOf(out), "07/01/2024 04:05:09 PM UTC+02:00");  // untouched by the failures
    EXPECT_EQ(thrown([] { (void)static_cast<WYString>(WYDatetime(WYDATETIMESPECIAL_MINIMUM)); }), 0xC0000046UL);
    // Stands last because the failures above are expected as return values and would be thrown in
    // this mode.
    WYSetThrowAllErrors(1);
    EXPECT_EQ(thrown([&] { dt.GetText(nullptr); }), 0xC0000019UL);
}

TEST_F(Datetime, ParseFromText) {
    // The shown text is in the default format and in UTC: 12:00 at UTC+02:00 becomes 10:00, and
    // "Tomorrow" becomes 2 July, a date without a time.
    struct Case {
        const char* text;
        const char* state;
        const char* shown;
    } cases[] = {
        {"07/01/2024 02:05 PM", "date time", "07/01/2024 02:05:00 PM"},
        {"7/1/2024 14:05:30", "date time", "07/01/2024 02:05:30 PM"},
        {"07/01/2024", "date special wild timewild", "07/01/2024"},
        {"14:05:09", "time special wild datewild", "02:05:09 PM"},
        {"Tomorrow", "date special wild timewild", "07/02/2024"},
        {"2024-07-01 12:00 UTC+02:00", "date time", "07/01/2024 10:00:00 AM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned long status = 1;
        WYDatetime dt(WYString(c.text), &status);
        EXPECT_EQ(status, 0UL);
        EXPECT_EQ(describe(dt), c.state);
        EXPECT_EQ(text(dt), c.shown);
        WYDatetime assigned;
        // Assignment has no place for a status but must give the same value as the constructor,
        // down to the words of its TIMEDATE.
        assigned = WYString(c.text);
        EXPECT_TRUE(sameWords(*assigned.GetTIMEDATE(), *dt.GetTIMEDATE()));
    }
    // A date alone keeps its day in any zone, with its time part -1.
    for (std::int32_t zone : {-1400, 1200, -10100}) {
        EngTestSetZone(zone, 0);
        WYDatetime day(WYString("07/01/2024"));
        EXPECT_EQ(day.GetDay(), 1UL) << zone;
        EXPECT_TRUE(sameWords(*day.GetTIMEDATE(), parts(dayNumber(2024, 7, 1), -1))) << zone;
        // A date read from text takes the machine's zone, though its stored day does not depend on
        // it.
        EXPECT_EQ(day.GetTimeZone(), zone);
    }

    // Failures: the engine's status, stored or thrown; the value is left null.
    for (const char* bad : {"garbage", "07/01/2024 garbage", "02/30/2024", "25:00"}) {
        SCOPED_TRACE(bad);
        unsigned long status = 0;
        WYDatetime dt(WYString(bad), &status);
        // Only the low 14 bits are compared with the error code; the mask drops the bits above
        // them.
        EXPECT_EQ(status & 0x3FFF, static_cast<unsigned long>(ERR_TIME_TEXT));
        EXPECT_EQ(describe(dt), "null");
        // The braces matter: with parentheses this line would declare a function x with a
        // parameter named bad, and nothing would be parsed or thrown.
        EXPECT_EQ(thrown([&] { WYDatetime x{WYString(bad)}; }) & 0x3FFF, static_cast<unsigned long>(ERR_TIME_TEXT));
        // Begins with a good value to show that a failed assignment clears it, whereas a refused
        // field change keeps the old value.
        WYDatetime was = local(2024, 1, 1, 1, 0);
        EXPECT_NE(thrown([&] { was = WYString(bad); }), 0UL);
        EXPECT_EQ(describe(was), "null");
    }
    // With no status pointer to store into, the error for the empty text is thrown.
    EXPECT_EQ(thrown([] { WYDatetime x(WYString(), nullptr); }), 0xC0000019UL);
    unsigned long status = 0;
    WYSetThrowAllErrors(1);
    // In this mode even a caller that passes a status pointer gets an exception.
    EXPECT_EQ(thrown([&] { WYDatetime x(WYString("garbage"), &status); }) & 0x3FFF,
              static_cast<unsigned long>(ERR_TIME_TEXT));
}

TEST_F(Datetime, WildcardsKeepTheLocalDayAndTime) {
    EngTestSetZone(-10100, 0);
    // 00:30 on 1 January in Central Europe is still 31 December in UTC.
    WYDatetime early = local(2024, 1, 1, 0, 30);
    early.SetTimeToWildCard();
    EXPECT_EQ(describe(early), "date special wild timewild");
    // The day has to come from the local fields. Dropping the time part of the stored instant
    // would leave 31 December.
    EXPECT_TRUE(sameWords(*early.GetTIMEDATE(), parts(dayNumber(2024, 1, 1), -1)));
    EXPECT_EQ(WYDatetime(*early.GetTIMEDATE()).GetDay(), 1UL);

    WYDatetime late = local(2024, 7, 1, 23, 30);
    // 23:30 in summer time is 21:30 UTC, so the time part has to be rewritten as local time for
    // the hour to stay 23 when it is read back.
    late.SetDateToWildCard();
    EXPECT_EQ(describe(late), "time special wild datewild");
    EXPECT_EQ(late.GetHour(), 23UL);
    EXPECT_EQ(WYDatetime(*late.GetTIMEDATE()).GetHour(), 23UL);
    EXPECT_EQ(text(late), "11:30:00 PM");
    // With the date already gone, this leaves neither half, and the value becomes the full
    // wildcard.
    late.SetTimeToWildCard();
    EXPECT_EQ(describe(late), "special wild datewild timewild");
    EXPECT_TRUE(sameWords(*late.GetTIMEDATE(), parts(-1, -1)));

    WYDatetime min(WYDATETIMESPECIAL_MINIMUM);
    // Minimum and null have no other half to keep, so a single call already makes them the full
    // wildcard.
    min.SetDateToWildCard();
    EXPECT_EQ(describe(min), "special wild datewild timewild");
    WYDatetime null;
    null.SetTimeToWildCard();
    EXPECT_EQ(describe(null), "special wild datewild timewild");
}

TEST_F(Datetime, CurrentDatetimeOfTheSession) {
    EngTestSetZone(-10100, 0);
    // Sets the engine's clock to 12:00 UTC on 1 July 2024, with 50 hundredths given separately.
    EngTestSetClock(kClock, 50);
    const WYDatetime now = session_.GetCurrentDatetime();
    EXPECT_EQ(describe(now), "date time");
    EXPECT_TRUE(fieldsOf(now) == (Fields{2024, 7, 1, 14, 0, 0}));
    EXPECT_EQ(now.GetHundredth(), 50UL);
    EXPECT_EQ(now.GetTimeZone(), WYTIMEZONE_CENTRAL_EUROPE);
    EXPECT_EQ(now.IsDSTInEffect(), 1);
    // The fields read 14:00 in summer time while the stored time part stays in UTC: 12 * 360000 +
    // 50 = 4320050.
    EXPECT_EQ(EngTimeGetTimePart(now.GetTIMEDATE()), 12 * 360000 + 50);  // the clock's instant
}
