// Engine dates and times: the TIMEDATE encoding, fields in zones and across daylight-saving
// changes, adjustment, comparison, text in each format, ranges, and the machine's zone.
#include "npendrel.h"
#include "npendrel_test.h"
#include "wytest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A zone is a signed decimal number: negative is east of UTC, the last two digits are minutes, the
// two before them hours, and the ten-thousands digit names the daylight-saving rule. So -31000
// reads as rule 3, 10:00 east, and -545 as no rule, 5:45 east.
constexpr int32_t kUtc = 0;
constexpr int32_t kCentralEurope = -10100;  // 1 hour east, European rule
constexpr int32_t kUsEastern = 20500;       // 5 hours west, US rule
constexpr int32_t kAuEastern = -31000;      // 10 hours east, Australian rule
constexpr int32_t kIndia = -530;
constexpr int32_t kNepal = -545;
// Days are counted on the scale where 1970-01-01 is 2440588. The clock constant below is the same
// midnight: 1719792000 / 86400 = 19905 days, and 2440588 + 19905 = 2460493. Change one and the
// other has to follow.
constexpr int32_t kDay20240701 = 2460493;
constexpr int64_t kUnix20240701 = 1719792000;  // 2024-07-01 00:00 UTC

// Clearing the record first leaves the members not set here, such as weekday and timedate, at zero
// instead of stack contents. The date is not checked, so tests can build impossible dates with it
// too.
TIME fields(int y, int mo, int d, int h, int mi, int s, int hh, int32_t zone, int32_t dst = 0) {
    TIME t;
    std::memset(&t, 0, sizeof t);
    t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s, t.hundredth = hh;
    t.zone = zone, t.dst = dst;
    return t;
}

// Builds a value from a day number and hundredths of a second since midnight, UTC. Passing -1 for
// either leaves that part out, which is how the tests make date-only, time-only and wildcard
// values.
TIMEDATE parts(int32_t date, int32_t time) {
    TIMEDATE td;
    EXPECT_EQ(EngTimeSetParts(date, time, &td), 0);
    return td;
}

// Takes wall-clock fields in the zone and returns the instant. The flag may stay 0 in summer,
// since the zone's rule decides: 14:30 on 1 July in Central Europe still becomes 12:30 UTC. It
// matters where a local time occurs twice.
TIMEDATE at(int y, int mo, int d, int h, int mi, int32_t zone, int32_t dst = 0) {
    TIME t = fields(y, mo, d, h, mi, 0, 0, zone, dst);
    EXPECT_EQ(EngTimeFieldsToTimedate(&t), 0) << y << "-" << mo << "-" << d;
    return t.timedate;
}

// Shows the value in the zone passed in, whatever the machine's zone and whatever zone the value
// was made in. The returned dst and weekday are worked out by the engine.
TIME inZone(const TIMEDATE& td, int32_t zone) {
    TIME t;
    std::memset(&t, 0, sizeof t);
    t.timedate = td;
    t.zone = zone;
    EXPECT_EQ(EngTimeTimedateToFieldsInZone(&t), 0);
    return t;
}

// A refusal comes back as "status N" instead of failing here, so a test can expect a refusal with
// the same comparison it uses for text. Null format and settings select the engine's defaults.
std::string text(const TIMEDATE& td, const TFMT* format = nullptr, const INTLFORMAT* intl = nullptr) {
    char buf[80];
    WORD len = 0;
    STATUS s = ConvertTIMEDATEToText(intl, format, &td, buf, sizeof buf, &len);
    if (s != 0) return "status " + std::to_string(s);
    EXPECT_EQ(std::strlen(buf), len);
    return std::string(buf, len);
}

// The length of 80 is an upper limit beyond the strings used; reading ends at their terminator.
// The cursor is dropped here, so tests that check how far reading got call the engine directly.
STATUS parse(const char* input, TIMEDATE* td, const INTLFORMAT* intl = nullptr) {
    const char* p = input;
    return EngTimeFromText(intl, nullptr, &p, 80, td);
}

// Returns a copy of the current settings, which tests then alter and pass to the text calls. The
// engine's own settings are not touched by that.
INTLFORMAT settings() {
    INTLFORMAT s;
    EXPECT_EQ(EngIntlGetSettings(&s, sizeof s), 0);
    return s;
}

}  // namespace

// Each test starts in UTC at 2024-07-01 00:00 (tests also run one per process).
class EngineTime : public ::testing::Test {
protected:
    // Pinning the clock fixes the answers that depend on the current day: words such as "Today",
    // dates written without a year, and whether daylight saving is in force now.
    void SetUp() override {
        EngTestUseDefaultZone();
        EngTestSetClock(kUnix20240701, 0);
    }
};

// ---- Encoding ---------------------------------------------------------------------------

TEST_F(EngineTime, SpecialValuesPartsAndWildcardWords) {
    TIMEDATE td;
    ASSERT_EQ(EngTimeSetSpecial(TIMEDATE_MINIMUM, &td), 0);
    EXPECT_EQ(td.Innards[0], 0u);
    EXPECT_EQ(td.Innards[1], 0u);
    ASSERT_EQ(EngTimeSetSpecial(TIMEDATE_MAXIMUM, &td), 0);
    EXPECT_EQ(td.Innards[0], 0u);
    // The low 24 bits of the second word hold the day and the top byte the zone mark, so the
    // maximum is the largest day number under mark 0. It has a date part and a time part of 0,
    // unlike the wildcard, whose words are all ones.
    EXPECT_EQ(td.Innards[1], 0x00FFFFFFu);
    EXPECT_EQ(EngTimeGetDatePart(&td), 0xFFFFFF);
    EXPECT_EQ(EngTimeGetTimePart(&td), 0);
    ASSERT_EQ(EngTimeSetSpecial(TIMEDATE_WILDCARD, &td), 0);
    EXPECT_EQ(td.Innards[0], 0xFFFFFFFFu);
    EXPECT_EQ(td.Innards[1], 0xFFFFFFFFu);
    EXPECT_EQ(EngTimeSetSpecial(3, &td), ERR_BAD_PARAM);

    td = parts(-1, -1);
    EXPECT_EQ(td.Innards[0], 0xFFFFFFFFu);
    EXPECT_EQ(td.Innards[1], 0xFFFFFFFFu);
    td = parts(kDay20240701, -1);
    EXPECT_EQ(EngTimeGetDatePart(&td), kDay20240701);
    EXPECT_EQ(EngTimeGetTimePart(&td), -1);
    td = parts(-1, 4320000);
    EXPECT_EQ(EngTimeGetDatePart(&td), -1);
    EXPECT_EQ(EngTimeGetTimePart(&td), 4320000);

    TIMEDATE before = td;
    // Each pair breaks one limit: a day that needs a 25th bit, a value below the -1 that means
    // "none", and 8640000, which is 24 * 3600 * 100 and so one past the last hundredth of a day.
    // The earlier value in td must survive each refusal.
    for (auto bad : {std::pair<int32_t, int32_t>{0x1000000, 0}, {-2, 0}, {0, 8640000}, {0, -5}}) {
        EXPECT_EQ(EngTimeSetParts(bad.first, bad.second, &td), ERR_TIME_INVALID);
        EXPECT_EQ(std::memcmp(&td, &before, sizeof td), 0);
    }
}

TEST_F(EngineTime, FieldsEncodeUtcInstantAndZoneMark) {
    // 2024-07-01 14:30 in Central Europe (summer time) is 12:30 UTC.
    TIMEDATE td = at(2024, 7, 1, 14, 30, kCentralEurope, 1);
    // Two hours come off in summer, one for the zone and one for daylight saving, so 14:30 is
    // stored as 12:30 UTC, or 4500000 hundredths. The date part is returned without the zone mark
    // that shares its word.
    EXPECT_EQ(EngTimeGetDatePart(&td), kDay20240701);
    EXPECT_EQ(EngTimeGetTimePart(&td), (12 * 3600 + 30 * 60) * 100);
    // The mark has to differ from 0, which stands for UTC, and from 0xFF, which is the top byte of
    // the wildcard.
    EXPECT_NE(td.Innards[1] >> 24, 0u);
    EXPECT_NE(td.Innards[1] >> 24, 0xFFu);
    // UTC without daylight saving has mark 0; the same instant compares equal.
    TIMEDATE utc = at(2024, 7, 1, 12, 30, kUtc);
    EXPECT_EQ(utc.Innards[1], static_cast<DWORD>(kDay20240701));
    // Comparison goes by the instant and not by the bytes: the two values carry different marks
    // and are still equal. A memcmp would tell them apart.
    EXPECT_EQ(EngTimeCompare(&td, &utc), 0);
    EXPECT_EQ(EngTimeDifference(&td, &utc), 0);
}

TEST_F(EngineTime, NowFollowsTheTestClockAndTheMachineZone) {
    EngTestSetClock(kUnix20240701 + 3600, 25);
    EngTestSetZone(kCentralEurope, 0);
    TIMEDATE now;
    EngTimeNow(&now);
    EXPECT_EQ(EngTimeGetDatePart(&now), kDay20240701);
    // One hour after midnight is 360000 hundredths, and the clock's second argument adds 25.
    EXPECT_EQ(EngTimeGetTimePart(&now), 360025);
    // The mark names the zone and not the season: a July value and a January value in Central
    // Europe carry the same one. Whether daylight saving applies is worked out from the date each
    // time.
    EXPECT_EQ(now.Innards[1] >> 24, at(2024, 1, 1, 0, 0, kCentralEurope).Innards[1] >> 24);
    int32_t zone = 0, dst = 0;
    EngTimeCurrentZone(&zone, &dst);
    EXPECT_EQ(zone, kCentralEurope);
    EXPECT_EQ(dst, 1);
    // 180 days back from 1 July 2024 is 3 January, so the same zone now reports no daylight
    // saving.
    EngTestSetClock(kUnix20240701 - 180 * 86400, 0);  // early January
    EngTimeCurrentZone(&zone, &dst);
    EXPECT_EQ(dst, 0);
}

// ---- Fields and zones -----------------------------------------------------------------------

TEST_F(EngineTime, FieldsRoundTripInZonesAndSeasons) {
    struct Case {
        int32_t zone;
        int y, mo, d, h, mi;
        int32_t utcDate;  // expected UTC day and minutes
        int utcMinutes;
        int dst, weekday;
    };
    // In the second row 00:30 on 15 January, one hour east of UTC, is 23:30 on the day before,
    // 2460324. Weekdays count from Sunday as 1, so Monday 1 July 2024 is 2.
    const Case cases[] = {
        {kUtc, 2024, 7, 1, 14, 30, kDay20240701, 14 * 60 + 30, 0, 2},
        {kCentralEurope, 2024, 1, 15, 0, 30, 2460324, 23 * 60 + 30, 0, 2},   // previous UTC day
        {kCentralEurope, 2024, 7, 1, 14, 30, kDay20240701, 12 * 60 + 30, 1, 2},
        {kUsEastern, 2024, 1, 15, 20, 0, 2460326, 1 * 60, 0, 2},             // next UTC day
        {kUsEastern, 2024, 7, 1, 8, 0, kDay20240701, 12 * 60, 1, 2},
        {kAuEastern, 2024, 1, 15, 10, 0, 2460324, 23 * 60, 1, 2},            // southern summer
        {kAuEastern, 2024, 7, 1, 10, 0, kDay20240701, 0, 0, 2},
        {kIndia, 2024, 7, 1, 5, 30, kDay20240701, 0, 0, 2},
        {kNepal, 2024, 7, 1, 5, 45, kDay20240701, 0, 0, 2},
        {1000, 2024, 7, 1, 14, 0, 2460494, 0, 0, 2},                          // 10 hours west, no rule
        {kUtc, 1752, 9, 2, 12, 0, 2361221, 12 * 60, 0, 4},                    // last Julian day
        {kUtc, 1752, 9, 14, 12, 0, 2361222, 12 * 60, 0, 5},                   // first Gregorian day
        {kUtc, 1, 1, 1, 0, 0, 1721424, 0, 0, 7},
        {kUtc, 9999, 12, 31, 23, 59, 5373484, 23 * 60 + 59, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.zone) + " " + std::to_string(c.y) + "-" + std::to_string(c.mo));
        // The daylight-saving flag is left at 0 in all rows, so the dst expected further down has
        // to come from the zone's rule. The 7 seconds and 42 hundredths are the 742 added to the
        // expected time part.
        TIME t = fields(c.y, c.mo, c.d, c.h, c.mi, 7, 42, c.zone);
        ASSERT_EQ(EngTimeFieldsToTimedate(&t), 0);
        EXPECT_EQ(EngTimeGetDatePart(&t.timedate), c.utcDate);
        EXPECT_EQ(EngTimeGetTimePart(&t.timedate), c.utcMinutes * 6000 + 742);
        TIME back = inZone(t.timedate, c.zone);
        EXPECT_EQ(back.year, c.y);
        EXPECT_EQ(back.month, c.mo);
        EXPECT_EQ(back.day, c.d);
        EXPECT_EQ(back.hour, c.h);
        EXPECT_EQ(back.minute, c.mi);
        EXPECT_EQ(back.second, 7);
        EXPECT_EQ(back.hundredth, 42);
        EXPECT_EQ(back.dst, c.dst);
        EXPECT_EQ(back.weekday, c.weekday);
        EXPECT_EQ(back.zone, c.zone);
    }
}

TEST_F(EngineTime, DayNumbersAcrossTheCalendarChange) {
    struct Case {
        int y, mo, d;
        int32_t day;
    };
    // 2 and 14 September 1752 have neighbouring numbers because the days between them do not
    // exist. Those days, and others that are on no calendar, give -1. 29 February 1700 is valid
    // under the Julian rule, while 29 February 1900 is not.
    const Case cases[] = {
        {2024, 7, 1, kDay20240701}, {1970, 1, 1, 2440588},   {2000, 2, 29, 2451604}, {1752, 9, 2, 2361221},
        {1752, 9, 14, 2361222},     {1700, 2, 29, 2342042},  {1700, 3, 1, 2342043},  {1, 1, 1, 1721424},
        {1752, 9, 3, -1},           {1900, 2, 29, -1},       {0, 12, 31, -1},        {2024, 1, 0, -1},
    };
    for (const Case& c : cases) {
        TIME t = fields(c.y, c.mo, c.d, 0, 0, 0, 0, kUtc);
        EXPECT_EQ(EngTimeDayNumber(&t), c.day) << c.y << "-" << c.mo << "-" << c.d;
    }
}

TEST_F(EngineTime, MachineZoneConvertsAndAnotherZoneShowsTheSameInstant) {
    EngTestSetClock(kUnix20240701, 0);
    EngTestSetZone(kUsEastern, 0);
    TIMEDATE td = at(2024, 7, 1, 12, 0, kUtc);
    TIME t;
    std::memset(&t, 0, sizeof t);
    t.timedate = td;
    // This call uses the machine's zone and writes it into the record, where the InZone form takes
    // the zone from the record. 12:00 UTC less five hours, plus one for daylight saving, is 08:00.
    ASSERT_EQ(EngTimeTimedateToFields(&t), 0);
    EXPECT_EQ(t.hour, 8);
    EXPECT_EQ(t.dst, 1);
    EXPECT_EQ(t.zone, kUsEastern);
    // The zone's rule may also come from the test control's rule argument.
    EngTestSetZone(-100, TZRULE_EU);
    int32_t zone;
    EngTimeCurrentZone(&zone, nullptr);
    // The -100 given as the zone and the rule given beside it combine into the single number
    // -10100.
    EXPECT_EQ(zone, kCentralEurope);
    // The record still holds US Eastern from the call before, yet the hour follows the new machine
    // zone: what stands in t.zone on entry is ignored.
    ASSERT_EQ(EngTimeTimedateToFields(&t), 0);
    EXPECT_EQ(t.hour, 14);
}

TEST_F(EngineTime, DaylightSavingChangesRepeatAndSkipLocalTimes) {
    // Europe, 31 March 2024: 02:00 CET jumps to 03:00 CEST (01:00 UTC).
    TIMEDATE before = at(2024, 3, 31, 0, 30, kCentralEurope);
    TIMEDATE after = before;
    // The amounts run from seconds, minutes and hours to days, months and years. Hours are elapsed
    // time: 00:30 CET is 23:30 UTC, two hours later is 01:30 UTC, and that shows as 03:30 in
    // summer time.
    ASSERT_EQ(EngTimeAdjust(&after, 0, 0, 2, 0, 0, 0), 0);
    TIME t = inZone(after, kCentralEurope);
    EXPECT_EQ(t.hour, 3);
    EXPECT_EQ(t.minute, 30);
    EXPECT_EQ(t.dst, 1);
    EXPECT_EQ(EngTimeDifference(&after, &before), 7200);

    // 02:30 does not exist that day: whatever the flag says, it is read as standard time and
    // shows as 03:30 summer time (one rule for a skipped time on every road).
    EXPECT_EQ(inZone(at(2024, 3, 31, 2, 30, kCentralEurope, 0), kCentralEurope).hour, 3);
    EXPECT_EQ(inZone(at(2024, 3, 31, 2, 30, kCentralEurope, 1), kCentralEurope).hour, 3);

    // 27 October 2024: 02:30 happens twice; the flag picks the reading, an hour apart.
    TIMEDATE first = at(2024, 10, 27, 2, 30, kCentralEurope, 1);
    // With the flag set 02:30 is 00:30 UTC, without it 01:30 UTC. The difference is the first
    // argument minus the second, in seconds, hence +3600.
    TIMEDATE second = at(2024, 10, 27, 2, 30, kCentralEurope, 0);
    EXPECT_EQ(EngTimeDifference(&second, &first), 3600);
    EXPECT_EQ(inZone(first, kCentralEurope).dst, 1);
    EXPECT_EQ(inZone(second, kCentralEurope).dst, 0);

    // US: 10 March 2024 02:00 EST and 3 November 2024 02:00 EDT.
    EXPECT_EQ(inZone(at(2024, 3, 10, 1, 59, kUsEastern), kUsEastern).dst, 0);
    EXPECT_EQ(inZone(at(2024, 3, 10, 3, 0, kUsEastern), kUsEastern).dst, 1);
    // The times tested lie on either side of the hour that occurs twice, 01:00 to 02:00 here.
    // Inside it the default flag of 0 would select the standard-time reading, and the check would
    // say nothing about the rule.
    EXPECT_EQ(inZone(at(2024, 11, 3, 0, 59, kUsEastern), kUsEastern).dst, 1);
    EXPECT_EQ(inZone(at(2024, 11, 3, 2, 0, kUsEastern), kUsEastern).dst, 0);
    // Australia: 7 April 2024 03:00 AEDT back to 02:00, 6 October 2024 02:00 on to 03:00.
    EXPECT_EQ(inZone(at(2024, 4, 7, 1, 59, kAuEastern), kAuEastern).dst, 1);
    EXPECT_EQ(inZone(at(2024, 4, 7, 3, 0, kAuEastern), kAuEastern).dst, 0);
    EXPECT_EQ(inZone(at(2024, 10, 6, 1, 59, kAuEastern), kAuEastern).dst, 0);
    EXPECT_EQ(inZone(at(2024, 10, 6, 3, 0, kAuEastern), kAuEastern).dst, 1);
}

TEST_F(EngineTime, RefusedFieldsLeaveTheRecordAlone) {
    struct Case {
        TIME t;
        STATUS status;
    };
    // The date rows go one step past a limit or name a day the calendar lacks. Among the zones,
    // -1460 fails because its last two digits, the minutes, are 60.
    const Case cases[] = {
        {fields(2024, 13, 1, 0, 0, 0, 0, kUtc), ERR_TIME_INVALID},
        {fields(2024, 0, 1, 0, 0, 0, 0, kUtc), ERR_TIME_INVALID},
        {fields(2024, 4, 31, 0, 0, 0, 0, kUtc), ERR_TIME_INVALID},
        {fields(2023, 2, 29, 0, 0, 0, 0, kUtc), ERR_TIME_INVALID},
        {fields(1900, 2, 29, 0, 0, 0, 0, kUtc), ERR_TIME_INVALID},
        {fields(1752, 9, 5, 0, 0, 0, 0, kUtc), ERR_TIME_INVALID},  // dropped in the calendar change
        {fields(2024, 1, 1, 24, 0, 0, 0, kUtc), ERR_TIME_INVALID},
        {fields(2024, 1, 1, 0, 60, 0, 0, kUtc), ERR_TIME_INVALID},
        {fields(2024, 1, 1, 0, 0, 60, 0, kUtc), ERR_TIME_INVALID},
        {fields(2024, 1, 1, 0, 0, 0, 100, kUtc), ERR_TIME_INVALID},
        {fields(0, 1, 1, 0, 0, 0, 0, kUtc), ERR_TIME_INVALID},
        {fields(10000, 1, 1, 0, 0, 0, 0, kUtc), ERR_TIME_INVALID},
        {fields(2024, 1, 1, 0, 0, 0, 0, 115), ERR_TIME_ZONE},     // quarter hour west
        {fields(2024, 1, 1, 0, 0, 0, 0, 1300), ERR_TIME_ZONE},    // 13 hours west
        {fields(2024, 1, 1, 0, 0, 0, 0, 40500), ERR_TIME_ZONE},   // rule 4
        {fields(2024, 1, 1, 0, 0, 0, 0, -1460), ERR_TIME_ZONE},
    };
    for (const Case& c : cases) {
        TIME t = c.t;
        // A recognisable pattern stands in for an earlier value, so that a refused call that wrote
        // even part of the result would show up in the comparison below.
        t.timedate.Innards[0] = 0x12345678;
        t.timedate.Innards[1] = 0x9ABCDEF0;
        TIME copy = t;
        EXPECT_EQ(EngTimeFieldsToTimedate(&t), c.status) << t.year << "-" << t.month << "-" << t.day << " zone " << t.zone;
        EXPECT_EQ(std::memcmp(&t, &copy, sizeof t), 0);
    }
    // Leap days of the Julian calendar exist up to 1752.
    TIME t = fields(1700, 2, 29, 0, 0, 0, 0, kUtc);
    EXPECT_EQ(EngTimeFieldsToTimedate(&t), 0);
}

TEST_F(EngineTime, FieldsOfDateOnlyTimeOnlyAndWildcardValues) {
    EngTestSetZone(kUsEastern, 0);  // never applied to a value without date or time
    TIME t;
    std::memset(&t, 0, sizeof t);
    t.timedate = parts(kDay20240701, -1);
    ASSERT_EQ(EngTimeTimedateToFields(&t), 0);
    EXPECT_EQ(t.year, 2024);
    EXPECT_EQ(t.month, 7);
    EXPECT_EQ(t.day, 1);
    EXPECT_EQ(t.weekday, 2);
    // A missing part gives zero fields, so a date-only value looks like midnight in the record.
    // The value itself, not the fields, tells the two apart.
    EXPECT_EQ(t.hour, 0);

    t.timedate = parts(-1, (23 * 3600 + 15 * 60 + 1) * 100 + 9);
    ASSERT_EQ(EngTimeTimedateToFields(&t), 0);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 15);
    EXPECT_EQ(t.second, 1);
    EXPECT_EQ(t.hundredth, 9);
    // The record still held 2024 from the date-only call, so this shows that the date fields are
    // cleared when the value has no date.
    EXPECT_EQ(t.year, 0);

    t.timedate = parts(-1, -1);
    EXPECT_EQ(EngTimeTimedateToFields(&t), ERR_TIME_NO_PART);
    // The minimum is a valid encoding, but its day 0 lies far before day 1721424, the first day of
    // year 1, so it has no calendar fields.
    EngTimeSetSpecial(TIMEDATE_MINIMUM, &t.timedate);
    EXPECT_EQ(EngTimeTimedateToFields(&t), ERR_TIME_RANGE);
    // The record still holds the minimum, which would be out of range, but the answer is the zone
    // error: the zone is checked first. 77 fails because its minutes are above 59.
    t.zone = 77;
    EXPECT_EQ(EngTimeTimedateToFieldsInZone(&t), ERR_TIME_ZONE);
}

// ---- Adjustment, difference, comparison -------------------------------------------------

TEST_F(EngineTime, AdjustFollowsMonthEndsAndLeapYears) {
    struct Case {
        int y, mo, d;
        long days, months, years;
        int ey, emo, ed;
    };
    // A day the target month lacks becomes that month's last day, so 31 January plus one month is
    // 29 February in 2024 and 28 February in 2023. Months carry into years both ways: May 2024
    // less 17 months is December 2022.
    const Case cases[] = {
        {2024, 1, 31, 0, 1, 0, 2024, 2, 29},
        {2023, 1, 31, 0, 1, 0, 2023, 2, 28},
        {2024, 3, 31, 0, -1, 0, 2024, 2, 29},
        {2024, 2, 29, 0, 0, 1, 2025, 2, 28},
        {2024, 2, 29, 0, 0, 4, 2028, 2, 29},
        {2024, 2, 29, 0, 0, -100, 1924, 2, 29},
        {2100, 2, 28, 1, 0, 0, 2100, 3, 1},    // 2100 is not a leap year
        {2024, 12, 31, 1, 0, 0, 2025, 1, 1},
        {2024, 11, 30, 0, 14, 0, 2026, 1, 30},
        {2024, 5, 15, 0, -17, 0, 2022, 12, 15},
        {2024, 1, 31, 1, 1, 0, 2024, 3, 1},    // months first, then days
        {1752, 9, 2, 1, 0, 0, 1752, 9, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.mo) + "-" + std::to_string(c.d));
        // Days, months and years move the wall clock of the value's own zone; the machine is in
        // UTC here. From 31 March back to 29 February, 09:15 stays 09:15 although the instant goes
        // from 07:15 UTC to 08:15 UTC.
        TIMEDATE td = at(c.y, c.mo, c.d, 9, 15, kCentralEurope);
        ASSERT_EQ(EngTimeAdjust(&td, 0, 0, 0, c.days, c.months, c.years), 0);
        TIME t = inZone(td, kCentralEurope);
        EXPECT_EQ(t.year, c.ey);
        EXPECT_EQ(t.month, c.emo);
        EXPECT_EQ(t.day, c.ed);
        EXPECT_EQ(t.hour, 9);  // the wall clock stays, also across a change of season
        EXPECT_EQ(t.minute, 15);

        // The same steps on a value without a time must reach the same calendar day and must not
        // give it a time. The day number is taken from UTC fields, so no zone can shift it.
        TIME plain = fields(c.y, c.mo, c.d, 0, 0, 0, 0, kUtc);
        TIMEDATE dateOnly = parts(EngTimeDayNumber(&plain), -1);
        ASSERT_EQ(EngTimeAdjust(&dateOnly, 0, 0, 0, c.days, c.months, c.years), 0);
        TIME expected = fields(c.ey, c.emo, c.ed, 0, 0, 0, 0, kUtc);
        EXPECT_EQ(EngTimeGetDatePart(&dateOnly), EngTimeDayNumber(&expected));
        EXPECT_EQ(EngTimeGetTimePart(&dateOnly), -1);
    }
}

TEST_F(EngineTime, AdjustTimeUnitsTicksAndRefusals) {
    TIMEDATE td = at(2024, 7, 1, 23, 0, kUtc);
    ASSERT_EQ(EngTimeAdjust(&td, 59, 59, 1, 0, 0, 0), 0);
    TIME t = inZone(td, kUtc);
    EXPECT_EQ(t.day, 2);
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 59);
    // Ticks are hundredths of a second. From 00:59:59.00 on 2 July, going back 1:00:58.99 crosses
    // midnight and lands on 23:59:00.01 on 1 July.
    ASSERT_EQ(EngTimeAddTicks(&td, -(360000 + 5899)), 0);  // back 1:00:58.99
    t = inZone(td, kUtc);
    EXPECT_EQ(t.day, 1);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 0);
    EXPECT_EQ(t.hundredth, 1);

    // A time of day wraps round the day.
    TIMEDATE timeOnly = parts(-1, 23 * 360000);
    // 23:00 plus two hours is 01:00, and taking two hours off again gives 23:00. The value has no
    // date to carry into, so the overflow is dropped.
    ASSERT_EQ(EngTimeAdjust(&timeOnly, 0, 0, 2, 0, 0, 0), 0);
    EXPECT_EQ(EngTimeGetTimePart(&timeOnly), 1 * 360000);
    ASSERT_EQ(EngTimeAddTicks(&timeOnly, -2 * 360000), 0);
    EXPECT_EQ(EngTimeGetTimePart(&timeOnly), 23 * 360000);
    EXPECT_EQ(EngTimeGetDatePart(&timeOnly), -1);

    struct Refusal {
        TIMEDATE td;
        long seconds, hours, days, years;
        STATUS status;
    };
    TIMEDATE wildcard = parts(-1, -1), last = at(9999, 12, 31, 12, 0, kUtc), first = at(1, 1, 1, 12, 0, kUtc);
    // An amount needs the part it changes: hours need a time, days need a date, and the wildcard
    // has neither. The other rows leave the years 1 to 9999, for instance noon on 31 December 9999
    // plus 12 hours. The huge day count must be reported as out of range, not wrap round.
    const Refusal refusals[] = {
        {parts(kDay20240701, -1), 0, 1, 0, 0, ERR_TIME_NO_PART},
        {parts(-1, 0), 0, 0, 1, 0, ERR_TIME_NO_PART},
        {wildcard, 1, 0, 0, 0, ERR_TIME_NO_PART},
        {last, 0, 0, 1, 0, ERR_TIME_RANGE},
        {last, 0, 12, 0, 0, ERR_TIME_RANGE},
        {first, 0, 0, 0, -1, ERR_TIME_RANGE},
        {first, 0, 0, 1L << 50, 0, ERR_TIME_RANGE},
    };
    for (const Refusal& r : refusals) {
        TIMEDATE copy = r.td;
        EXPECT_EQ(EngTimeAdjust(&copy, r.seconds, 0, r.hours, r.days, 0, r.years), r.status);
        EXPECT_EQ(std::memcmp(&copy, &r.td, sizeof copy), 0);
    }
    // 100 * 86400 ticks are exactly one day, which takes the last noon past the end of year 9999.
    EXPECT_EQ(EngTimeAddTicks(&last, 100L * 86400), ERR_TIME_RANGE);
    EXPECT_EQ(EngTimeAdjust(&wildcard, 0, 0, 0, 0, 0, 0), 0);  // nothing to do
    // 9000000 is above the largest hundredth of a day, 8639999. The value is built by hand because
    // EngTimeSetParts would refuse it.
    TIMEDATE bad = {{9000000, kDay20240701}};
    EXPECT_EQ(EngTimeAdjust(&bad, 1, 0, 0, 0, 0, 0), ERR_TIME_INVALID);
}

TEST_F(EngineTime, CompareAndDifferenceRules) {
    TIMEDATE minimum, maximum, wildcard;
    EngTimeSetSpecial(TIMEDATE_MINIMUM, &minimum);
    EngTimeSetSpecial(TIMEDATE_MAXIMUM, &maximum);
    EngTimeSetSpecial(TIMEDATE_WILDCARD, &wildcard);
    TIMEDATE noon = at(2024, 7, 1, 12, 0, kUtc);
    TIMEDATE noonParis = at(2024, 7, 1, 14, 0, kCentralEurope);  // same instant, other zone
    TIMEDATE evening = at(2024, 7, 1, 20, 0, kUtc);
    TIMEDATE nextDay = at(2024, 7, 2, 1, 0, kUtc);
    TIMEDATE farFuture = at(9000, 1, 1, 0, 0, kUtc);
    TIMEDATE day = parts(kDay20240701, -1);
    TIMEDATE morning = parts(-1, 9 * 360000);
    TIMEDATE thirteen = parts(-1, 13 * 360000);
    // One end is midnight and the other noon, so half a day comes off the 2547750 whole days. The
    // result, 220125556800 seconds, does not fit in 32 bits.
    const long farAway = (5008243L - kDay20240701) * 86400 - 12 * 3600;  // 9000-01-01 is day 5008243
    struct Case {
        const char* name;
        TIMEDATE a, b;
        int compare;
        long difference;
    };
    // Two values are compared by the parts they share, and with none in common they count as
    // equal. A time alone is set against the other value's wall clock: 13:00 against 14:00 in
    // Central Europe is -3600. Equality therefore does not carry over: the minimum equals the
    // wildcard and the wildcard equals noon, yet the minimum is below noon. Do not sort mixed
    // values by it.
    const Case cases[] = {
        {"later instant", evening, noon, 1, 8 * 3600},
        {"earlier instant", noon, nextDay, -1, -13 * 3600},
        {"same instant in two zones", noonParis, noon, 0, 0},
        {"far apart: exact beyond 32 bits", farFuture, noon, 1, farAway},
        {"minimum below", minimum, noon, -1, 0},
        {"maximum above", maximum, farFuture, 1, 0},
        {"wildcard matches", wildcard, noon, 0, 0},
        {"wildcard matches minimum", minimum, wildcard, 0, 0},
        {"day against a time on that day", day, evening, 0, 0},
        {"day against the next day", day, nextDay, -1, -86400},
        {"time against a dated value", morning, noon, -1, -3 * 3600},
        {"time against the wall clock of a zone", thirteen, noonParis, -1, -3600},
        {"time against a day", morning, day, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EngTimeCompare(&c.a, &c.b), c.compare);
        EXPECT_EQ(EngTimeCompare(&c.b, &c.a), -c.compare);
        // Rows are picked out by the start of their name, so renaming one changes what is checked.
        // The 0 given as the difference in the minimum and maximum rows is a filler that is not
        // compared.
        if (std::strncmp(c.name, "minimum", 7) != 0 && std::strncmp(c.name, "maximum", 7) != 0) {
            EXPECT_EQ(EngTimeDifference(&c.a, &c.b), c.difference);
            EXPECT_EQ(EngTimeDifference(&c.b, &c.a), -c.difference);
        }
    }
}

// ---- Text ---------------------------------------------------------------------------------

TEST_F(EngineTime, TextInEachFormatAndBack) {
    EngTestSetClock(kUnix20240701 + 10 * 3600, 0);  // 2024-07-01 10:00 UTC
    INTLFORMAT us = settings();
    INTLFORMAT eu = us;
    // The flags are replaced as a whole, so the leading-zero and month-first defaults do not carry
    // over. The strings not changed here still come from the US settings.
    eu.Flags = INTL_24_HOUR | INTL_DATE_DMY;
    std::strcpy(eu.DateString, ".");
    std::strcpy(eu.DecimalString, ",");
    INTLFORMAT iso = us;
    iso.Flags = INTL_24_HOUR | INTL_DATE_YMD;
    std::strcpy(iso.DateString, "-");
    TIMEDATE value = at(2024, 7, 1, 14, 5, kUtc);
    ASSERT_EQ(EngTimeAddTicks(&value, 925), 0);  // 14:05:09.25

    struct Case {
        TFMT format;
        const INTLFORMAT* intl;
        const char* expected;
    };
    const Case cases[] = {
        {{TDFMT_FULL, TTFMT_HMS, TZFMT_NEVER, TSFMT_DATETIME}, &us, "07/01/2024 02:05:09 PM"},
        {{TDFMT_FULL2, TTFMT_HM, TZFMT_NEVER, TSFMT_DATETIME}, &us, "07/01/24 02:05 PM"},
        {{TDFMT_MONTHDAY, TTFMT_HMS, TZFMT_NEVER, TSFMT_DATE}, &us, "07/01"},
        {{TDFMT_MONTHYEAR, TTFMT_HMS, TZFMT_NEVER, TSFMT_DATE}, &us, "07/2024"},
        {{TDFMT_FULL, TTFMT_HMSH, TZFMT_NEVER, TSFMT_TIME}, &us, "02:05:09.25 PM"},
        {{TDFMT_FULL, TTFMT_HMSH, TZFMT_NEVER, TSFMT_DATETIME}, &eu, "01.07.2024 14:05:09,25"},
        {{TDFMT_FULL2, TTFMT_HM, TZFMT_NEVER, TSFMT_DATETIME}, &eu, "01.07.24 14:05"},
        {{TDFMT_MONTHDAY, TTFMT_HM, TZFMT_NEVER, TSFMT_DATE}, &eu, "01.07"},
        {{TDFMT_MONTHYEAR, TTFMT_HM, TZFMT_NEVER, TSFMT_DATE}, &eu, "07.2024"},
        {{TDFMT_FULL, TTFMT_HM, TZFMT_NEVER, TSFMT_DATETIME}, &iso, "2024-07-01 14:05"},
        {{TDFMT_MONTHYEAR, TTFMT_HM, TZFMT_NEVER, TSFMT_DATE}, &iso, "2024-07"},
        {{TDFMT_FULL, TTFMT_HM, TZFMT_ALWAYS, TSFMT_DATETIME}, &iso, "2024-07-01 14:05 UTC"},
        {{TDFMT_FULL, TTFMT_HM, TZFMT_NEVER, TSFMT_RELATIVE}, &us, "Today 02:05 PM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::string shown = text(value, &c.format, c.intl);
        EXPECT_EQ(shown, c.expected);
        TIMEDATE back;
        // The round trip compares texts and not instants, because most formats drop something:
        // "07/01/24 02:05 PM" has lost its seconds. "07/01" gets its year from the pinned clock,
        // and "07/2024" reads back as the first of the month.
        ASSERT_EQ(parse(shown.c_str(), &back, c.intl), 0);
        EXPECT_EQ(text(back, &c.format, c.intl), shown);
    }
    // Texts with a full date and time read back as the same instant.
    TIMEDATE back;
    ASSERT_EQ(parse("01.07.2024 14:05:09,25", &back, &eu), 0);
    // Bytes can be compared here because the machine zone is UTC, so the value read carries mark 0
    // just as the original does.
    EXPECT_EQ(std::memcmp(&back, &value, sizeof back), 0);

    // The words for the neighbouring days.
    TFMT relative = {TDFMT_FULL, TTFMT_HM, TZFMT_NEVER, TSFMT_RELATIVE};
    EXPECT_EQ(text(at(2024, 6, 30, 8, 0, kUtc), &relative), "Yesterday 08:00 AM");
    EXPECT_EQ(text(at(2024, 7, 2, 0, 0, kUtc), &relative), "Tomorrow 12:00 AM");
    EXPECT_EQ(text(at(2024, 7, 3, 0, 0, kUtc), &relative), "07/03/2024 12:00 AM");
    relative.DatetimeDisplay = TSFMT_RELATIVE;
    // A date-only value gets the word alone, with no time after it, though the format asks for
    // hours and minutes.
    EXPECT_EQ(text(parts(kDay20240701 + 1, -1), &relative), "Tomorrow");
    ASSERT_EQ(parse("tomorrow 8:00 am", &back), 0);
    EXPECT_EQ(text(back), "07/02/2024 08:00:00 AM");
}

TEST_F(EngineTime, TextOfDateOnlyTimeOnlyAndZones) {
    EngTestSetClock(kUnix20240701, 0);
    EXPECT_EQ(text(parts(kDay20240701, -1)), "07/01/2024");
    EXPECT_EQ(text(parts(-1, 0)), "12:00:00 AM");
    EXPECT_EQ(text(parts(-1, 12 * 360000 + 5 * 6000)), "12:05:00 PM");
    TFMT dateOnly = {TDFMT_FULL, TTFMT_HMS, TZFMT_NEVER, TSFMT_DATE};
    EXPECT_EQ(text(parts(-1, 0), &dateOnly), "");  // the part asked for is not there
    EXPECT_EQ(text(parts(-1, -1)), "");

    // Zone display: never shows the machine's wall clock, always and sometimes the value's own.
    EngTestSetZone(kUsEastern, 0);
    TIMEDATE paris = at(2024, 7, 1, 14, 0, kCentralEurope);
    TFMT never = {TDFMT_FULL, TTFMT_HM, TZFMT_NEVER, TSFMT_DATETIME};
    TFMT always = {TDFMT_FULL, TTFMT_HM, TZFMT_ALWAYS, TSFMT_DATETIME};
    TFMT sometimes = {TDFMT_FULL, TTFMT_HM, TZFMT_SOMETIMES, TSFMT_DATETIME};
    // 14:00 in Central European summer time is 12:00 UTC, which a clock in US Eastern summer time
    // shows as 08:00. No zone is written, so the reader has to take it as local time.
    EXPECT_EQ(text(paris, &never), "07/01/2024 08:00 AM");
    EXPECT_EQ(text(paris, &always), "07/01/2024 02:00 PM UTC+02:00");
    EXPECT_EQ(text(paris, &sometimes), "07/01/2024 02:00 PM UTC+02:00");
    TIMEDATE newYork = at(2024, 7, 1, 8, 0, kUsEastern);
    // "Sometimes" writes the zone when it differs from the machine's. This value is in the
    // machine's own zone, so the zone is left out; the value made in Central Europe above kept it.
    EXPECT_EQ(text(newYork, &sometimes), "07/01/2024 08:00 AM");
    EXPECT_EQ(text(newYork, &always), "07/01/2024 08:00 AM UTC-04:00");
    EXPECT_EQ(text(at(2024, 7, 1, 8, 0, kNepal), &always), "07/01/2024 08:00 AM UTC+05:45");

    // A zone in the text gives the instant in that zone.
    TIMEDATE back;
    ASSERT_EQ(parse("07/01/2024 02:00 PM UTC+02:00", &back), 0);
    EXPECT_EQ(EngTimeCompare(&back, &paris), 0);
    EXPECT_EQ(text(back, &always), "07/01/2024 02:00 PM UTC+02:00");
    // The zone may also be written with GMT and without a colon, and a year-first date is read
    // although the settings put the month first.
    ASSERT_EQ(parse("2024-07-01 08:00 GMT-0400", &back), 0);
    EXPECT_EQ(EngTimeCompare(&back, &newYork), 0);
    // Without a zone the text is read in the machine's zone.
    ASSERT_EQ(parse("07/01/2024 08:00", &back), 0);
    EXPECT_EQ(EngTimeCompare(&back, &newYork), 0);

    // A zone 14 hours east with daylight saving time writes an offset no zone has as its standard
    // one; it reads back as the same instant, in a zone an hour behind it with daylight saving.
    TIMEDATE kiritimati = at(2024, 7, 1, 14, 0, -11400);
    EXPECT_EQ(text(kiritimati, &always), "07/01/2024 02:00 PM UTC+15:00");
    ASSERT_EQ(parse("07/01/2024 02:00 PM UTC+15:00", &back), 0);
    EXPECT_EQ(EngTimeCompare(&back, &kiritimati), 0);
    EXPECT_EQ(text(back, &always), "07/01/2024 02:00 PM UTC+15:00");

    // A zone mark no zone has (13 hours west) is refused rather than written.
    TIMEDATE unknown = kiritimati;
    // The mask keeps the day in the low 24 bits and replaces just the mark, so the refusal can
    // come from nothing but the zone.
    unknown.Innards[1] = (unknown.Innards[1] & 0x00FFFFFFu) | (52u << 24);
    EXPECT_EQ(text(unknown, &always), "status " + std::to_string(ERR_TIME_INVALID));
}

TEST_F(EngineTime, ReadingTextGivesDateOnlyTimeOnlyAndRefusesTheRest) {
    EngTestSetClock(kUnix20240701, 0);
    struct Case {
        const char* input;
        int32_t date;  // -1 for none
        int32_t time;  // hundredths, -1 for none
    };
    // "7/1", "TODAY" and "yesterday" depend on the clock pinned above. An hour alone is enough
    // when AM or PM follows, as in "12 AM", which is midnight; a bare "14" is among the refused
    // texts.
    const Case good[] = {
        {"07/01/2024", kDay20240701, -1},
        {"  2024-07-01  ", kDay20240701, -1},
        {"7/1/24", kDay20240701, -1},
        {"7/1/75", 2442595, -1},                // two-digit years from 50 are 19xx
        {"7/1", kDay20240701, -1},              // the current year
        {"07/2024", kDay20240701, -1},          // the first of the month
        {"14:30", -1, (14 * 60 + 30) * 6000},
        {"2:30 pm", -1, (14 * 60 + 30) * 6000},
        {"12 AM", -1, 0},
        {"12:00:01.5 PM", -1, 12 * 360000 + 150},
        {"07/01/2024 00:00:00", kDay20240701, 0},
        {"TODAY", kDay20240701, -1},
        {"yesterday", kDay20240701 - 1, -1},
    };
    for (const Case& c : good) {
        SCOPED_TRACE(c.input);
        TIMEDATE td;
        const char* p = c.input;
        ASSERT_EQ(EngTimeFromText(nullptr, nullptr, &p, 80, &td), 0);
        // On success the cursor ends behind the trailing blanks too, as the second row shows.
        EXPECT_EQ(p, c.input + std::strlen(c.input));
        EXPECT_EQ(EngTimeGetDatePart(&td), c.date);
        EXPECT_EQ(EngTimeGetTimePart(&td), c.time);
    }
    // A zone is accepted with a date and a time together, not with one of them alone. Minutes need
    // two digits, AM and PM need an hour from 1 to 12, a day word must end where the word ends,
    // and text left over behind a valid date refuses the whole input.
    const char* bad[] = {"",           "   ",         "tomorrowish",      "07/01/2024 junk", "02/30/2024",
                         "13/01/2024", "25:00",       "13:00 PM",         "0:00 AM",         "14:60",
                         "14:5",       "14",          "14:00 UTC",        "07/01/2024 UTC",  "10000-01-01",
                         "07-01-2024 14:00 UTC+15:30", "07/01/2024 14:00 UTC+01:15", "1752-09-10"};
    for (const char* input : bad) {
        SCOPED_TRACE(input);
        // Parts of 5 and 5 mark the value as untouched: a refused text must leave both the value
        // and the cursor as they were.
        TIMEDATE td = parts(5, 5);
        const char* p = input;
        EXPECT_EQ(EngTimeFromText(nullptr, nullptr, &p, 80, &td), ERR_TIME_TEXT);
        EXPECT_EQ(p, input);
        EXPECT_EQ(EngTimeGetDatePart(&td), 5);
    }
    // Reading stops at the length given.
    const char* longer = "07/01/2024 and more";
    const char* p = longer;
    TIMEDATE td;
    // The limit of 10 ends right behind the date, so the words after it are not seen. With a
    // longer limit they would make the text invalid, like the "junk" entry above.
    ASSERT_EQ(EngTimeFromText(nullptr, nullptr, &p, 10, &td), 0);
    EXPECT_EQ(p, longer + 10);
}

TEST_F(EngineTime, RangesAndBuffers) {
    EngTestSetClock(kUnix20240701, 0);
    TIMEDATE_PAIR range = {at(2024, 7, 1, 9, 0, kUtc), at(2024, 7, 1, 17, 30, kUtc)};
    char buf[164];
    WORD len = 0;
    ASSERT_EQ(EngTimeRangeToText(nullptr, nullptr, &range, buf, 163, &len), 0);
    EXPECT_STREQ(buf, "07/01/2024 09:00:00 AM - 07/01/2024 05:30:00 PM");
    EXPECT_EQ(len, std::strlen(buf));
    std::swap(range.Lower, range.Upper);  // kept in the order given
    ASSERT_EQ(EngTimeRangeToText(nullptr, nullptr, &range, buf, 163, &len), 0);
    EXPECT_STREQ(buf, "07/01/2024 05:30:00 PM - 07/01/2024 09:00:00 AM");
    TFMT dates = {TDFMT_FULL, TTFMT_HM, TZFMT_NEVER, TSFMT_DATE};
    range.Upper = parts(kDay20240701 + 6, -1);
    ASSERT_EQ(EngTimeRangeToText(nullptr, &dates, &range, buf, 163, &len), 0);
    EXPECT_STREQ(buf, "07/01/2024 - 07/07/2024");
    range.Upper = parts(-1, -1);
    ASSERT_EQ(EngTimeRangeToText(nullptr, &dates, &range, buf, 163, &len), 0);
    // An end with neither date nor time produces no text, and the separator goes with it.
    EXPECT_STREQ(buf, "07/01/2024");

    TIMEDATE td = at(2024, 7, 1, 9, 0, kUtc);
    // The text is 22 characters long and the size has to cover the terminator as well, so 22 is
    // one too small and 23 is just enough. The next call also shows that the length pointer may be
    // null.
    EXPECT_EQ(ConvertTIMEDATEToText(nullptr, nullptr, &td, buf, 22, &len), ERR_RESULT_TOO_LONG);
    ASSERT_EQ(ConvertTIMEDATEToText(nullptr, nullptr, &td, buf, 23, nullptr), 0);  // text and terminator
    EXPECT_STREQ(buf, "07/01/2024 09:00:00 AM");
    // Each format has a single member out of range, so each of the four is shown to be checked by
    // itself.
    for (TFMT badFormat : {TFMT{4, 0, 0, 2}, TFMT{0, 3, 0, 2}, TFMT{0, 0, 3, 2}, TFMT{0, 0, 0, 4}})
        EXPECT_EQ(ConvertTIMEDATEToText(nullptr, &badFormat, &td, buf, 80, &len), ERR_TIME_FORMAT);
    EngTimeSetSpecial(TIMEDATE_MAXIMUM, &td);
    // The maximum can be stored and compared, but its day lies beyond year 9999 and has no
    // calendar date to write. The value after it has a good day under a mark that belongs to no
    // zone, and gets a different error.
    EXPECT_EQ(ConvertTIMEDATEToText(nullptr, nullptr, &td, buf, 80, &len), ERR_TIME_RANGE);
    TIMEDATE badMark = {{0, 0xFF000000u | kDay20240701}};
    EXPECT_EQ(ConvertTIMEDATEToText(nullptr, nullptr, &badMark, buf, 80, &len), ERR_TIME_INVALID);
}

// ---- Machine zone and international settings ------------------------------------------

TEST_F(EngineTime, SettingsDefaultsAndTheConfiguredZone) {
    wytest::TestEnv env({{"TimeZone", "20500"}});
    INTLFORMAT s = settings();  // engine not started: UTC
    EXPECT_EQ(s.Flags, INTL_LEADING_ZERO | INTL_DATE_MDY);
    EXPECT_EQ(s.CurrencyDigits, 2);
    EXPECT_EQ(s.TimeZone, 0);
    EXPECT_STREQ(s.AMString, "AM");
    EXPECT_STREQ(s.PMString, "PM");
    EXPECT_STREQ(s.CurrencyString, "$");
    EXPECT_STREQ(s.ThousandString, ",");
    EXPECT_STREQ(s.DecimalString, ".");
    EXPECT_STREQ(s.DateString, "/");
    EXPECT_STREQ(s.TimeString, ":");
    EXPECT_STREQ(s.YesterdayString, "Yesterday");
    EXPECT_STREQ(s.TodayString, "Today");
    EXPECT_STREQ(s.TomorrowString, "Tomorrow");
    EXPECT_EQ(EngIntlGetSettings(&s, 138), ERR_BAD_PARAM);

    // The TimeZone entry takes effect from here on; before the start the same environment still
    // gave UTC.
    ASSERT_EQ(EngInitStartFromConfig(env.iniPath().c_str()), 0);
    s = settings();
    EXPECT_EQ(s.TimeZone, kUsEastern);
    EXPECT_EQ(s.Flags & INTL_DST, INTL_DST);
    EngTestSetZone(kIndia, 0);  // the test control wins over the entry
    s = settings();
    EXPECT_EQ(s.TimeZone, kIndia);
    EXPECT_EQ(s.Flags & INTL_DST, 0);
    EngTestUseDefaultZone();
    int32_t zone = 0;
    EngTimeCurrentZone(&zone, nullptr);
    EXPECT_EQ(zone, kUsEastern);
    // An entry that is no number, no valid zone or too large is stored without an error, and the
    // zone then falls back to UTC. The change shows at the next query, with no restart.
    for (const char* entry : {"banana", "115", "99999999999"}) {
        ASSERT_EQ(EngEnvSetString("TimeZone", entry), 0);
        EngTimeCurrentZone(&zone, nullptr);
        EXPECT_EQ(zone, kUtc) << entry;
    }
    // Stopping the engine puts the default zone back to UTC, which the fixture's set-up counts on
    // for the tests that follow in the same process.
    EngInitStop();
}

TEST_F(EngineTime, InjectedFailuresReachTheCaller) {
    EngTestResetCounts();
    // The failure is set for the first call, so the same fields are refused once and accepted the
    // next time. The injected failure is counted as a call too, hence the count of 2.
    EngTestFailCall("EngTimeFieldsToTimedate", 1, ERR_MEMORY);
    TIME t = fields(2024, 7, 1, 0, 0, 0, 0, kUtc);
    EXPECT_EQ(EngTimeFieldsToTimedate(&t), ERR_MEMORY);
    EXPECT_EQ(EngTimeFieldsToTimedate(&t), 0);
    EXPECT_EQ(EngTestCallCount("EngTimeFieldsToTimedate"), 2u);
}
