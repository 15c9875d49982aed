// Dates and times: parts, special values, fields, the clock, adjustment and comparison.
#include "timecalc.h"

using namespace eng::timecalc;

namespace {

bool yearInRange(int64_t year) { return year >= kMinYear && year <= kMaxYear; }

// Fills the record's fields from its TIMEDATE shown in the given zone.
STATUS fieldsFromTimedate(TIME* t, const Zone& zone) {
    // The record's fields are written only after every check has passed, so a failed call leaves
    // them as they were.
    const TIMEDATE td = t->timedate;
    if (!validTimedate(td)) return ERR_TIME_INVALID;
    if (!hasDate(td) && !hasTime(td)) return ERR_TIME_NO_PART;
    Civil c;
    if (hasDate(td) && hasTime(td)) {
        c = civilAt(instantOf(td), zone);
        // Tested after the shift into the zone, because the shift can carry a moment near New Year
        // into another year.
        if (!yearInRange(c.year)) return ERR_TIME_RANGE;
    } else if (hasDate(td)) {
        // A day without time: the calendar day itself, in no zone.
        dayToCivil(dayPart(td), &c.year, &c.month, &c.day);
        if (!yearInRange(c.year)) return ERR_TIME_RANGE;
        c.weekday = weekdayOf(dayPart(td));
    } else {
        // A time of day without date, in no zone.
        int64_t h = td.Innards[0];
        // The value counts hundredths of a second from midnight: 4953025 gives hour 13, minute 825
        // % 60 = 45, second 49530 % 60 = 30 and hundredth 25. The date fields keep the defaults of
        // Civil.
        c.hour = static_cast<int>(h / kHour);
        c.minute = static_cast<int>(h / kMinute % 60);
        c.second = static_cast<int>(h / 100 % 60);
        c.hundredth = static_cast<int>(h % 100);
    }
    t->year = static_cast<int32_t>(c.year);
    t->month = c.month;
    t->day = c.day;
    t->weekday = c.weekday;
    t->hour = c.hour;
    t->minute = c.minute;
    t->second = c.second;
    t->hundredth = c.hundredth;
    t->dst = c.dst ? 1 : 0;
    // Reports the zone used for display, which may differ from the zone mark stored in the
    // TIMEDATE.
    t->zone = zoneNumber(zone);
    return NOERROR;
}

// Years and months, then days, on a day number: a day past the end of the new month becomes
// its last day.
bool moveDay(int64_t day, int64_t days, int64_t months, int64_t years, int64_t* result) {
    if (months != 0 || years != 0) {
        int64_t y;
        int m, d;
        dayToCivil(day, &y, &m, &d);
        // Counts months from year 0 with January as 0. For 31 January 2023 plus one month the
        // total is 24277, which splits into year 2023 and month 2, and day 31 is then cut to 28.
        int64_t total = y * 12 + (m - 1) + months + years * 12;
        y = floorDiv(total, 12);
        m = static_cast<int>(total - y * 12) + 1;
        if (!yearInRange(y)) return false;
        if (d > monthLength(y, m)) d = monthLength(y, m);
        // Month, day and year are already in range here, so civilToDay can fail only for 3 to 13
        // September 1752. Such a date becomes the 14th, the first day after the gap.
        if (!civilToDay(y, m, d, &day)) civilToDay(1752, 9, 14, &day);  // a day dropped in 1752
    }
    // Days are added after the cut to the month's end, so 31 January 2023 plus one month and one
    // day is 1 March. The year must then be checked again, because the days may have left the
    // range.
    day += days;
    int64_t y;
    int m, d;
    dayToCivil(day, &y, &m, &d);
    if (!yearInRange(y)) return false;
    *result = day;
    return true;
}

constexpr int64_t kLongLimit = int64_t(1) << 40;  // beyond any adjustment within the years 1 to 9999

bool tooLarge(int64_t v) { return v > kLongLimit || v < -kLongLimit; }

}  // namespace

namespace eng {
namespace timecalc {

// Calendar units move the local date and keep the time of day, while clock units are elapsed time
// added afterwards in UTC. Across a daylight-saving change one day and 24 hours therefore give
// different results. *td is changed only on success.
STATUS adjust(TIMEDATE* td, int64_t seconds, int64_t minutes, int64_t hours, int64_t days, int64_t months,
              int64_t years) {
    if (!validTimedate(*td)) return ERR_TIME_INVALID;
    bool dateUnits = days != 0 || months != 0 || years != 0;
    bool timeUnits = seconds != 0 || minutes != 0 || hours != 0;
    // With nothing to add, the call succeeds whichever parts the value has.
    if (!dateUnits && !timeUnits) return NOERROR;
    if ((dateUnits && !hasDate(*td)) || (timeUnits && !hasTime(*td))) return ERR_TIME_NO_PART;
    if (tooLarge(seconds) || tooLarge(minutes) || tooLarge(hours) || tooLarge(days) || tooLarge(months) ||
        tooLarge(years))
        return ERR_TIME_RANGE;
    int64_t elapsed = (hours * 3600 + minutes * 60 + seconds) * 100;
    if (!hasDate(*td)) {
        if (hasTime(*td)) {
            // A time without a date wraps round midnight: 23:00 plus 2 hours is 9000000 % 8640000
            // = 360000, or 01:00. The remainder of a negative sum is negative, so one day is added
            // back.
            int64_t h = (td->Innards[0] + elapsed) % kDay;
            td->Innards[0] = static_cast<DWORD>(h < 0 ? h + kDay : h);
        }
        return NOERROR;
    }
    if (!hasTime(*td)) {
        int64_t day;
        if (!moveDay(dayPart(*td), days, months, years, &day)) return ERR_TIME_RANGE;
        // The day fills the low 24 bits. The zone mark in the top byte must be carried over.
        td->Innards[1] = static_cast<DWORD>(day) | (td->Innards[1] & 0xFF000000u);
        return NOERROR;
    }
    Zone zone = zoneOf(*td);
    int64_t utc = instantOf(*td);
    if (dateUnits) {
        // Remembered before the move so that, if the new local time occurs twice in autumn, the
        // reading that matches the old value is chosen.
        bool dst = dstInEffect(zone, utc);
        int64_t local = utc + offsetAt(zone, utc);
        int64_t day = floorDiv(local, kDay);
        if (!moveDay(day, days, months, years, &day)) return ERR_TIME_RANGE;
        // Joins the moved day to the unchanged local time of day, so 09:00 stays 09:00 when the
        // move crosses a clock change.
        utc = localToUtc(day * kDay + (local - floorDiv(local, kDay) * kDay), zone, dst ? 1 : 0);
    }
    utc += elapsed;
    if (!yearInRange(civilAt(utc, zone).year)) return ERR_TIME_RANGE;
    TIMEDATE result;
    if (!makeTimedate(utc, zone, &result)) return ERR_TIME_RANGE;
    *td = result;
    return NOERROR;
}

// Follows the rules of adjust for clock units: a lone time wraps within the day, a full value
// moves in UTC, and *td stays as it was on failure.
STATUS addTicks(TIMEDATE* td, int64_t hundredths) {
    if (!validTimedate(*td)) return ERR_TIME_INVALID;
    if (hundredths == 0) return NOERROR;
    if (!hasTime(*td)) return ERR_TIME_NO_PART;
    if (tooLarge(hundredths)) return ERR_TIME_RANGE;
    if (!hasDate(*td)) {
        int64_t h = (td->Innards[0] + hundredths) % kDay;
        td->Innards[0] = static_cast<DWORD>(h < 0 ? h + kDay : h);
        return NOERROR;
    }
    Zone zone = zoneOf(*td);
    int64_t utc = instantOf(*td) + hundredths;
    if (!yearInRange(civilAt(utc, zone).year)) return ERR_TIME_RANGE;
    TIMEDATE result;
    if (!makeTimedate(utc, zone, &result)) return ERR_TIME_RANGE;
    *td = result;
    return NOERROR;
}

// Uses only the parts both values have. Two full values are compared as instants, so their zones
// make no difference. If one lacks a date or a time, the local time or local day of the other is
// used.
int64_t differenceHundredths(const TIMEDATE& a, const TIMEDATE& b) {
    bool dates = hasDate(a) && hasDate(b);
    bool times = hasTime(a) && hasTime(b);
    if (dates && times) return instantOf(a) - instantOf(b);
    if (times) return wallTime(a) - wallTime(b);
    if (dates) return (wallDay(a) - wallDay(b)) * kDay;
    // A lone date and a lone time share nothing, so the difference is 0.
    return 0;
}

// 0 can also mean that the values have no part in common, so it does not prove that they are
// identical.
int compare(const TIMEDATE& a, const TIMEDATE& b) {
    int64_t d = differenceHundredths(a, b);
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

}  // namespace timecalc
}  // namespace eng

extern "C" {

// In a full value the stored day is the UTC day, not the local one: 20:00 five hours west of UTC
// is stored as 01:00 on the following day.
int32_t EngTimeGetDatePart(const TIMEDATE* td) try {
    ENG_ENTRY_NOFAIL("EngTimeGetDatePart");
    if (!td || !hasDate(*td)) return -1;
    return static_cast<int32_t>(dayPart(*td));
} ENG_CATCH_RETURN(-1)

int32_t EngTimeGetTimePart(const TIMEDATE* td) try {
    ENG_ENTRY_NOFAIL("EngTimeGetTimePart");
    if (!td || !hasTime(*td)) return -1;
    return static_cast<int32_t>(td->Innards[0]);
} ENG_CATCH_RETURN(-1)

STATUS EngTimeSetParts(int32_t date, int32_t time, TIMEDATE* td) try {
    ENG_ENTRY("EngTimeSetParts");
    if (!td) return ERR_BAD_PARAM;
    // -1 stands for a missing part. The cast below turns it into a word with all bits set.
    if ((date != -1 && (date < 0 || date > kMaxDayNumber)) || (time != -1 && (time < 0 || time >= kDay)))
        return ERR_TIME_INVALID;
    td->Innards[0] = static_cast<DWORD>(time);
    // A date in range leaves the top byte 0, which zoneFromMark reads as offset 0 without a
    // daylight rule.
    td->Innards[1] = static_cast<DWORD>(date);
    return NOERROR;
} ENG_CATCH

STATUS EngTimeSetSpecial(WORD selector, TIMEDATE* td) try {
    ENG_ENTRY("EngTimeSetSpecial");
    if (!td) return ERR_BAD_PARAM;
    switch (selector) {
    case TIMEDATE_MINIMUM: td->Innards[0] = 0; td->Innards[1] = 0; return NOERROR;
    case TIMEDATE_MAXIMUM: td->Innards[0] = 0; td->Innards[1] = 0x00FFFFFF; return NOERROR;
    case TIMEDATE_WILDCARD: td->Innards[0] = kWildcard; td->Innards[1] = kWildcard; return NOERROR;
    default: return ERR_BAD_PARAM;
    }
} ENG_CATCH

void EngTimeNow(TIMEDATE* td) try {
    ENG_ENTRY_NOFAIL("EngTimeNow");
    if (!td) return;
    // The clock counts from 1970, TIMEDATE days from the start of the Julian day count, so the
    // epoch's day number is added. By civilToDay, 1 January 1970 is day 2440588.
    int64_t utc = eng::nowHundredths() + eng::kUnixEpochJulianDay * kDay;
    if (!makeTimedate(utc, machineZone(), td)) *td = eng::nowTimedate();
} ENG_CATCH_VOID

void EngTimeCurrentZone(int32_t* zone, int32_t* dst) try {
    ENG_ENTRY_NOFAIL("EngTimeCurrentZone");
    Zone z = machineZone();
    if (zone) *zone = zoneNumber(z);
    // Tells whether daylight time applies at this moment, not whether the zone has a daylight
    // rule. Either pointer may be null if that answer is not wanted.
    if (dst) *dst = dstInEffect(z, eng::nowHundredths() + eng::kUnixEpochJulianDay * kDay) ? 1 : 0;
} ENG_CATCH_VOID

STATUS EngTimeFieldsToTimedate(TIME* t) try {
    ENG_ENTRY("EngTimeFieldsToTimedate");
    if (!t) return ERR_BAD_PARAM;
    Zone zone;
    if (!decodeZone(t->zone, &zone)) return ERR_TIME_ZONE;
    int64_t day;
    // civilToDay also refuses days that do not exist, such as 30 February or 5 September 1752.
    if (!yearInRange(t->year) || !civilToDay(t->year, t->month, t->day, &day)) return ERR_TIME_INVALID;
    if (t->hour < 0 || t->hour > 23 || t->minute < 0 || t->minute > 59 || t->second < 0 || t->second > 59 ||
        t->hundredth < 0 || t->hundredth > 99)
        return ERR_TIME_INVALID;
    int64_t local = day * kDay + t->hour * kHour + t->minute * kMinute + t->second * 100 + t->hundredth;
    TIMEDATE td;
    // The dst field matters only when the local time occurs twice; otherwise the zone's rule
    // decides. The weekday field is not read.
    if (!makeTimedate(localToUtc(local, zone, t->dst != 0 ? 1 : 0), zone, &td)) return ERR_TIME_RANGE;
    t->timedate = td;
    return NOERROR;
} ENG_CATCH

STATUS EngTimeTimedateToFields(TIME* t) try {
    ENG_ENTRY("EngTimeTimedateToFields");
    if (!t) return ERR_BAD_PARAM;
    // The zone field is output here: whatever it held is replaced by the machine's zone number.
    return fieldsFromTimedate(t, machineZone());
} ENG_CATCH

STATUS EngTimeTimedateToFieldsInZone(TIME* t) try {
    ENG_ENTRY("EngTimeTimedateToFieldsInZone");
    if (!t) return ERR_BAD_PARAM;
    Zone zone;
    if (!decodeZone(t->zone, &zone)) return ERR_TIME_ZONE;
    // Here the zone field is input. It is written back in the form zoneNumber gives it.
    return fieldsFromTimedate(t, zone);
} ENG_CATCH

int32_t EngTimeDayNumber(const TIME* t) try {
    ENG_ENTRY_NOFAIL("EngTimeDayNumber");
    int64_t day;
    // Only year, month and day are read; time and zone play no part.
    if (!t || !yearInRange(t->year) || !civilToDay(t->year, t->month, t->day, &day)) return -1;
    return static_cast<int32_t>(day);
} ENG_CATCH_RETURN(-1)

STATUS EngTimeAdjust(TIMEDATE* td, long seconds, long minutes, long hours, long days, long months, long years) try {
    ENG_ENTRY("EngTimeAdjust");
    if (!td) return ERR_BAD_PARAM;
    return adjust(td, seconds, minutes, hours, days, months, years);
} ENG_CATCH

STATUS EngTimeAddTicks(TIMEDATE* td, long hundredths) try {
    ENG_ENTRY("EngTimeAddTicks");
    if (!td) return ERR_BAD_PARAM;
    return addTicks(td, hundredths);
} ENG_CATCH

long EngTimeDifference(const TIMEDATE* a, const TIMEDATE* b) try {
    ENG_ENTRY_NOFAIL("EngTimeDifference");
    if (!a || !b) return 0;
    // Division drops the fraction towards zero, so both 199 and -199 hundredths become a single
    // second. Values less than a second apart give 0 here although EngTimeCompare still orders
    // them.
    return static_cast<long>(differenceHundredths(*a, *b) / 100);
} ENG_CATCH_RETURN(0)

int EngTimeCompare(const TIMEDATE* a, const TIMEDATE* b) try {
    ENG_ENTRY_NOFAIL("EngTimeCompare");
    if (!a || !b) return 0;
    return compare(*a, *b);
} ENG_CATCH_RETURN(0)

}  // extern "C"
