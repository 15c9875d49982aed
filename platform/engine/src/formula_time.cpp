// Dates of the formula language: proleptic-Gregorian Julian-day arithmetic on the UTC encoding
// of TIMEDATE. Kept in one file so that it can be switched to the engine's time service.
#include "formula.h"

#include <cstdio>

namespace eng {
namespace fdate {

namespace {

// Rounds towards minus infinity where C++ division truncates towards zero, so that steps back
// across a day or year border land in the earlier one: floorDiv(-1, 12) is -1, not 0.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

bool dayInRange(int64_t day) { return day >= kMinDay && day <= kMaxDay; }

}  // namespace

// Counts years from March, which puts the leap day at the end; January and February belong to the
// year before. 2000-01-01 gives a = 1, y = 6799, m = 10 and day 2451545.
int64_t dayFromYmd(int64_t year, int64_t month, int64_t day) {
    int64_t a = (14 - month) / 12;
    int64_t y = year + 4800 - a;
    int64_t m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

// Inverse of dayFromYmd, taking off centuries, years and March-based months in turn: 2451545 gives
// b = 67, d = 99, m = 10 and so 2000-01-01.
void ymdFromDay(int64_t julianDay, int64_t* year, int64_t* month, int64_t* day) {
    int64_t a = julianDay + 32044;
    int64_t b = (4 * a + 3) / 146097;
    int64_t c = a - 146097 * b / 4;
    int64_t d = (4 * c + 3) / 1461;
    int64_t e = c - 1461 * d / 4;
    int64_t m = (5 * e + 2) / 153;
    *day = e - (153 * m + 2) / 5 + 1;
    *month = m + 3 - 12 * (m / 10);
    *year = 100 * b + d - 4800 + m / 10;
}

int daysInMonth(int64_t year, int64_t month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
    return kDays[month - 1];
}

bool validYmd(int64_t year, int64_t month, int64_t day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(year, month);
}

// A wildcard part counts as zero, so in compare() a date alone equals its own midnight and a time
// alone lies on day 0.
int64_t instant(const TIMEDATE& t) {
    int64_t day = wildDate(t) ? 0 : julianDay(t);
    int64_t time = wildTime(t) ? 0 : static_cast<int64_t>(t.Innards[0]);
    return day * kHundredthsPerDay + time;
}

int compare(const TIMEDATE& a, const TIMEDATE& b) {
    int64_t x = instant(a), y = instant(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

TIMEDATE make(int64_t julianDay, int64_t hundredths) {
    TIMEDATE t;
    t.Innards[0] = hundredths == kWild ? kWild : static_cast<DWORD>(hundredths);
    // The mask keeps the 24-bit day and clears the top byte, so a caller that wants the zone mark
    // has to put it back, as addHundredths does.
    t.Innards[1] = julianDay == kWild ? kWild : static_cast<DWORD>(julianDay & 0xFFFFFF);
    return t;
}

bool addHundredths(const TIMEDATE& t, int64_t hundredths, TIMEDATE* out) {
    *out = t;
    if (wildDate(t) && wildTime(t)) return true;
    if (wildDate(t)) {
        int64_t time = static_cast<int64_t>(t.Innards[0]) + hundredths;
        // A time without a date wraps round the clock: 23:00 plus two hours gives 01:00, and going
        // back before midnight also stays within the day.
        time -= floorDiv(time, kHundredthsPerDay) * kHundredthsPerDay;
        out->Innards[0] = static_cast<DWORD>(time);
        return true;
    }
    int64_t day, time;
    if (wildTime(t)) {
        // A date without a time moves by whole days, rounded down: 36 hours add one day, minus 36
        // hours take off two.
        day = julianDay(t) + floorDiv(hundredths, kHundredthsPerDay);
        time = kWild;
    } else {
        int64_t at = instant(t) + hundredths;
        day = floorDiv(at, kHundredthsPerDay);
        time = at - day * kHundredthsPerDay;
    }
    if (!dayInRange(day)) return false;
    *out = make(day, time);
    out->Innards[1] |= zoneMark(t);
    return true;
}

bool addMonthsDays(const TIMEDATE& t, int64_t months, int64_t days, TIMEDATE* out) {
    *out = t;
    if (wildDate(t)) return true;
    int64_t y, m, d;
    ymdFromDay(julianDay(t), &y, &m, &d);
    // Months counted from zero make the year carry a plain division: January 2024 less one month
    // is 24287, which gives year 2023 and month 12.
    int64_t total = y * 12 + (m - 1) + months;
    int64_t ny = floorDiv(total, 12);
    int64_t nm = total - ny * 12 + 1;
    if (ny < 1 || ny > 9999) return false;
    int dim = daysInMonth(ny, nm);
    // The day is cut to the new month before the days are added: 2024-01-31 plus one month and one
    // day is 02-29, then 03-01.
    if (d > dim) d = dim;
    int64_t day = dayFromYmd(ny, nm, d) + days;
    if (!dayInRange(day)) return false;
    out->Innards[1] = static_cast<DWORD>(day) | zoneMark(t);
    return true;
}

TIMEDATE now() { return nowTimedate(); }

std::string format(const TIMEDATE& t, bool hundredths) {
    char buf[64];
    std::string s;
    if (!wildDate(t)) {
        int64_t y, m, d;
        ymdFromDay(julianDay(t), &y, &m, &d);
        std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", static_cast<long long>(y),
                      static_cast<long long>(m), static_cast<long long>(d));
        s = buf;
    }
    if (!wildTime(t)) {
        int64_t h = t.Innards[0];
        if (!s.empty()) s += ' ';
        std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(h / 360000),
                      static_cast<long long>(h / 6000 % 60), static_cast<long long>(h / 100 % 60));
        s += buf;
        if (hundredths && h % 100 != 0) {
            std::snprintf(buf, sizeof buf, ".%02lld", static_cast<long long>(h % 100));
            s += buf;
        }
    }
    return s;
}

}  // namespace fdate
}  // namespace eng
