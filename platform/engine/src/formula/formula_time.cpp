// Dates of the formula language on the engine's time module: one calendar (Julian up to 1752,
// Gregorian after), the machine's zone for @Now, @Today and @Date, the month-end rules of
// EngTimeAdjust and the text of ConvertTIMEDATEToText.
#include "formula.h"
#include "timecalc.h"

#include <cstdio>

namespace eng {
namespace ftime {

namespace tc = timecalc;

namespace {

// The bound is worked out on the first call and kept in a local static, so later calls cost only a
// read and no start-up order between source files matters.
int64_t firstDay() {
    static const int64_t day = [] {
        int64_t d = 0;
        tc::civilToDay(tc::kMinYear, 1, 1, &d);
        return d;
    }();
    return day;
}

// The last day of kMaxYear itself still counts as valid, because validLiteral refuses only days
// beyond it.
int64_t lastDay() {
    static const int64_t day = [] {
        int64_t d = 0;
        tc::civilToDay(tc::kMaxYear, 12, 31, &d);
        return d;
    }();
    return day;
}

// Range failures of the time module are the formula's overflow.
STATUS overflowed(STATUS st) { return st == ERR_TIME_RANGE ? ERR_FORMULA_OVERFLOW : st; }

// Adding the epoch's day number, scaled to hundredths, puts the clock on the day scale used here:
// dividing by tc::kDay then gives a day number, as today() does.
int64_t nowUtc() { return nowHundredths() + kUnixEpochJulianDay * tc::kDay; }

}  // namespace

bool dayOf(int64_t year, int64_t month, int64_t day, int64_t* dayNumber) {
    if (year < tc::kMinYear || year > tc::kMaxYear) return false;
    return tc::civilToDay(year, month, day, dayNumber);
}

// Either half may be kWild to leave it out. Nothing is range-checked here; the mask only keeps the
// day to 24 bits, so the top byte that validLiteral wants clear is zero.
TIMEDATE literal(int64_t dayNumber, int64_t hundredths) {
    TIMEDATE t;
    t.Innards[0] = hundredths == kWild ? kWild : static_cast<DWORD>(hundredths);
    t.Innards[1] = dayNumber == kWild ? kWild : static_cast<DWORD>(dayNumber & 0xFFFFFF);
    return t;
}

// A literal needs at least one half. A date must have a clear top byte and lie between firstDay()
// and lastDay(); a time must be below one full day, so 24:00:00 is refused.
bool validLiteral(const TIMEDATE& t) {
    bool wd = wildDate(t), wt = wildTime(t);
    if (wd && wt) return false;
    if (!wd && ((t.Innards[1] & 0xFF000000u) != 0 || tc::dayPart(t) < firstDay() || tc::dayPart(t) > lastDay()))
        return false;
    if (!wt && t.Innards[0] >= static_cast<DWORD>(tc::kDay)) return false;
    return true;
}

// Prints the stored halves as they are, with no zone applied. For example, 4529607 hundredths
// gives 12 hours, 34 minutes and 56 seconds, and ".07" follows when hundredths are asked for.
std::string literalText(const TIMEDATE& t, bool hundredths) {
    char buf[64];
    std::string s;
    if (!wildDate(t)) {
        int64_t y;
        int m, d;
        tc::dayToCivil(tc::dayPart(t), &y, &m, &d);
        std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d", static_cast<long long>(y), m, d);
        s = buf;
    }
    if (!wildTime(t)) {
        int64_t h = t.Innards[0];
        if (!s.empty()) s += ' ';
        std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(h / tc::kHour),
                      static_cast<long long>(h / tc::kMinute % 60), static_cast<long long>(h / 100 % 60));
        s += buf;
        if (hundredths && h % 100 != 0) {
            std::snprintf(buf, sizeof buf, ".%02lld", static_cast<long long>(h % 100));
            s += buf;
        }
    }
    return s;
}

int compare(const TIMEDATE& a, const TIMEDATE& b) { return tc::compare(a, b); }

int64_t differenceHundredths(const TIMEDATE& a, const TIMEDATE& b) { return tc::differenceHundredths(a, b); }

// Works on a copy, so *out is written only on success. A value with neither half comes back
// unchanged.
STATUS shift(const TIMEDATE& t, int64_t hundredths, TIMEDATE* out) {
    TIMEDATE r = t;
    STATUS st = NOERROR;
    if (wildDate(t) && wildTime(t)) {
        // nothing to move
    } else if (wildTime(t)) {
        // A date alone moves by whole days, rounded down: 8639999 hundredths move it by 0 days,
        // but -1 hundredth moves it back a full day.
        int64_t days = tc::floorDiv(hundredths, tc::kDay);
        st = tc::adjust(&r, 0, 0, 0, days, 0, 0);
    } else {
        st = tc::addTicks(&r, hundredths);
    }
    if (st != NOERROR) return overflowed(st);
    *out = r;
    return NOERROR;
}

STATUS adjust(const TIMEDATE& t, int64_t years, int64_t months, int64_t days, int64_t hours, int64_t minutes,
              int64_t seconds, TIMEDATE* out) {
    TIMEDATE r = t;
    // Amounts for a half the value lacks are dropped rather than refused, so adding a day to a
    // time alone changes nothing.
    if (wildDate(t)) years = months = days = 0;
    if (wildTime(t)) hours = minutes = seconds = 0;
    STATUS st = tc::adjust(&r, seconds, minutes, hours, days, months, years);
    if (st != NOERROR) return overflowed(st);
    *out = r;
    return NOERROR;
}

TIMEDATE now() {
    TIMEDATE t;
    if (!tc::makeTimedate(nowUtc(), tc::machineZone(), &t)) t = nowTimedate();
    return t;
}

// The zone's offset is added before dividing, so the day changes at local midnight and not at
// midnight UTC.
TIMEDATE today() {
    int64_t utc = nowUtc();
    tc::Zone zone = tc::machineZone();
    return literal(tc::floorDiv(utc + tc::offsetAt(zone, utc), tc::kDay), kWild);
}

STATUS dateOf(const TIMEDATE& t, TIMEDATE* out) {
    if (wildDate(t) || !tc::validTimedate(t)) return ERR_FORMULA_BAD_ARG;
    *out = literal(tc::wallDay(t), kWild);
    return NOERROR;
}

// Only the date is checked. Hour, minute and second are simply added up, so hour 25 becomes 01:00
// on the next day. A bad date is a bad argument; a sum that makes no TIMEDATE is an overflow.
STATUS dateTime(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second,
                TIMEDATE* out) {
    int64_t dayNumber;
    if (!dayOf(year, month, day, &dayNumber)) return ERR_FORMULA_BAD_ARG;
    tc::Zone zone = tc::machineZone();
    int64_t local = dayNumber * tc::kDay + hour * tc::kHour + minute * tc::kMinute + second * 100;
    if (!tc::makeTimedate(tc::localToUtc(local, zone, 0), zone, out)) return ERR_FORMULA_OVERFLOW;
    return NOERROR;
}

STATUS text(const TIMEDATE& t, std::string* out) { return tc::timedateText(nullptr, nullptr, t, out); }

}  // namespace ftime
}  // namespace eng
