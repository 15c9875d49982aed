// Calendar arithmetic, zone numbers, daylight-saving rules and the zone mark of a TIMEDATE.
#include "timecalc.h"

#include <cstdlib>
#include <cstring>

namespace eng {
namespace timecalc {

// Rounds down where C++ division rounds towards zero: floorDiv(-1, 7) is -1, not 0. The calendar
// and zone code needs this for values before day 0.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// ---- Calendar -------------------------------------------------------------------------

bool isLeapYear(int64_t year) {
    if (floorDiv(year, 4) * 4 != year) return false;
    // Up to 1752 the Julian rule holds, in which every fourth year is a leap year: 1700 is one,
    // 1800 is not.
    if (year <= 1752) return true;
    return year % 100 != 0 || year % 400 == 0;
}

// September 1752 still counts 30 days here; civilToDay rejects the eleven that were dropped.
int monthLength(int64_t year, int month) {
    static const int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    if (month == 2 && isLeapYear(year)) return 29;
    return kLengths[month - 1];
}

bool civilToDay(int64_t year, int64_t month, int64_t day, int64_t* dayNumber) {
    if (month < 1 || month > 12 || day < 1 || day > monthLength(year, static_cast<int>(month))) return false;
    // Years before 4800 BC are beyond day number 0 and are not needed.
    if (year < -4800 || year > 1000000) return false;
    // 2 September 1752 is the last Julian day and 14 September the first Gregorian one.
    bool gregorian = year > 1752 || (year == 1752 && (month > 9 || (month == 9 && day >= 14)));
    if (year == 1752 && month == 9 && day > 2 && day < 14) return false;
    // The year is counted from March, so that the leap day comes last. January and February (a =
    // 1) belong to the year before, as months 10 and 11.
    int64_t a = (14 - month) / 12;
    int64_t y = year + 4800 - a;
    int64_t m = month + 12 * a - 3;
    // (153 * m + 2) / 5 is the number of days before month m: for April, m = 1 gives 31.
    int64_t n = day + (153 * m + 2) / 5 + 365 * y + y / 4;
    // The two constants make the calendars join without a gap: 2 September 1752 gives 2361221 and
    // 14 September gives 2361222.
    n += gregorian ? -y / 100 + y / 400 - 32045 : -32083;
    *dayNumber = n;
    return true;
}

// The inverse of civilToDay, using the same March-based year. b counts centuries, taken from the
// 146097 days in 400 Gregorian years, and d the years left over, taken from 1461 days in four
// years. The Julian branch has no century step, so b stays 0.
void dayToCivil(int64_t n, int64_t* year, int* month, int* day) {
    int64_t b = 0, c;
    if (n >= kFirstGregorianDay) {
        int64_t a = n + 32044;
        b = floorDiv(4 * a + 3, 146097);
        c = a - floorDiv(146097 * b, 4);
    } else {
        c = n + 32082;
    }
    int64_t d = floorDiv(4 * c + 3, 1461);
    int64_t e = c - floorDiv(1461 * d, 4);
    int64_t m = floorDiv(5 * e + 2, 153);
    *day = static_cast<int>(e - floorDiv(153 * m + 2, 5) + 1);
    *month = static_cast<int>(m + 3 - 12 * floorDiv(m, 10));
    *year = 100 * b + d - 4800 + floorDiv(m, 10);
}

// Sunday is 1 and Saturday 7. Day 2440588, 1 January 1970, leaves remainder 4 and gives 5, a
// Thursday.
int weekdayOf(int64_t n) { return static_cast<int>(n + 1 - floorDiv(n + 1, 7) * 7) + 1; }

// ---- Zones ----------------------------------------------------------------------------

bool decodeZone(int32_t number, Zone* zone) {
    // The decimal digits are the rule, then two for hours and two for minutes, and a positive
    // number lies west: 10500 is rule 1, five hours west, so eastMinutes is -300. Widening comes
    // before llabs because the smallest int32_t has no positive counterpart.
    int64_t a = std::llabs(static_cast<int64_t>(number));
    int64_t rule = a / 10000;
    int64_t hh = (a % 10000) / 100;
    int64_t mm = a % 100;
    if (rule > TZRULE_AU) return false;
    if (mm != 0 && mm != 30 && mm != 45) return false;
    int64_t minutes = hh * 60 + mm;
    // Quarter-hour zones exist only to the east, at 5:45, 8:45 and 12:45. These are the three
    // offsets that have marks of their own in zoneMark.
    if (mm == 45 && !(number < 0 && (hh == 5 || hh == 8 || hh == 12))) return false;
    if (number > 0 && minutes > 12 * 60) return false;
    if (number < 0 && minutes > 14 * 60) return false;
    zone->eastMinutes = static_cast<int32_t>(number < 0 ? minutes : -minutes);
    zone->rule = static_cast<int>(rule);
    return true;
}

// The inverse of decodeZone: 345 minutes east without a rule gives -545. Offset 0 comes out
// without a minus sign, so -10000 and 10000 both end up as 10000.
int32_t zoneNumber(const Zone& zone) {
    int32_t west = -zone.eastMinutes;
    int32_t a = std::abs(west);
    int32_t n = zone.rule * 10000 + (a / 60) * 100 + a % 60;
    return west < 0 ? -n : n;
}

// Packs a zone into one byte, with the rule in the top two bits and the offset index in the low
// six. Half-hour steps west get even indexes and steps east odd ones: five hours west is 20, one
// hour east is 3. Fourteen hours east is 55, which leaves 56 to 58 for the quarter-hour zones.
uint8_t zoneMark(const Zone& zone) {
    int index;
    switch (zone.eastMinutes) {
    case 345: index = 56; break;
    case 525: index = 57; break;
    case 765: index = 58; break;
    default: {
        int halfHoursWest = -zone.eastMinutes / 30;
        index = halfHoursWest >= 0 ? 2 * halfHoursWest : -2 * halfHoursWest - 1;
    }
    }
    return static_cast<uint8_t>(index | (zone.rule << 6));
}

// On false the zone may be partly filled, because the rule is stored before the index is checked.
bool zoneFromMark(uint8_t mark, Zone* zone) {
    int index = mark & 0x3F;
    zone->rule = mark >> 6;
    if (index <= 55) {
        if (index % 2 == 0 && index > 48) return false;  // no zone lies more than 12 hours west
        int halfHoursWest = index % 2 == 0 ? index / 2 : -(index + 1) / 2;
        zone->eastMinutes = -halfHoursWest * 30;
        return true;
    }
    static const int32_t kQuarterZones[3] = {345, 525, 765};
    if (index > 58) return false;
    zone->eastMinutes = kQuarterZones[index - 56];
    return true;
}

namespace {

// Gives 0 for a date that does not exist, so callers must pass a real one.
int64_t dayOf(int64_t year, int month, int day) {
    int64_t n = 0;
    civilToDay(year, month, day, &n);
    return n;
}

int sunday0(int64_t n) { return weekdayOf(n) - 1; }  // 0 = Sunday

int64_t firstSunday(int64_t year, int month) {
    int64_t n = dayOf(year, month, 1);
    // The outer remainder turns 7 into 0 when the 1st is itself a Sunday; for a Wednesday (3) it
    // adds 4 days.
    return n + (7 - sunday0(n)) % 7;
}

int64_t lastSunday(int64_t year, int month) {
    int64_t n = dayOf(year, month, monthLength(year, month));
    return n - sunday0(n);
}

}  // namespace

// Takes a UTC instant and applies the same rule to every year. The start of each period belongs to
// it, the end does not.
bool dstInEffect(const Zone& zone, int64_t utc) {
    if (zone.rule == TZRULE_NONE) return false;
    int64_t standard = zone.eastMinutes * kMinute;
    int64_t year;
    int month, day;
    dayToCivil(floorDiv(utc + standard, kDay), &year, &month, &day);
    switch (zone.rule) {
    case TZRULE_EU: {
        // Under this rule all zones change at the same instant, 01:00 UTC, so the zone's offset is
        // not used.
        int64_t start = lastSunday(year, 3) * kDay + kHour;
        int64_t end = lastSunday(year, 10) * kDay + kHour;
        return utc >= start && utc < end;
    }
    case TZRULE_US: {
        // The change is at 02:00 local standard time on the second Sunday, and subtracting the
        // offset turns that into UTC. The end is 02:00 daylight time, which is 01:00 standard
        // time, hence the single kHour.
        int64_t start = (firstSunday(year, 3) + 7) * kDay + 2 * kHour - standard;
        int64_t end = firstSunday(year, 11) * kDay + kHour - standard;
        return utc >= start && utc < end;
    }
    case TZRULE_AU: {
        int64_t start = firstSunday(year, 10) * kDay + 2 * kHour - standard;
        int64_t end = firstSunday(year, 4) * kDay + 2 * kHour - standard;
        // This period runs over New Year, so within one calendar year it is the part after the
        // start or before the end. Joining the tests with && would give no time at all.
        return utc >= start || utc < end;
    }
    default: return false;
    }
}

int64_t offsetAt(const Zone& zone, int64_t utc) {
    return zone.eastMinutes * kMinute + (dstInEffect(zone, utc) ? kHour : 0);
}

// Tries the local time as standard and as daylight time and keeps the reading that the zone's rule
// confirms. Both fit in the repeated autumn hour: five hours west under the US rule, 01:30 is
// either 05:30 or 06:30 UTC, with the change at 06:00. Only then does dstHint decide.
int64_t localToUtc(int64_t local, const Zone& zone, int dstHint) {
    int64_t standard = local - zone.eastMinutes * kMinute;
    if (zone.rule == TZRULE_NONE) return standard;
    int64_t daylight = standard - kHour;
    bool standardFits = !dstInEffect(zone, standard);
    bool daylightFits = dstInEffect(zone, daylight);
    if (standardFits && daylightFits) return dstHint == 0 ? standard : daylight;
    if (standardFits) return standard;
    if (daylightFits) return daylight;
    // A time the clocks skip is read as standard time on every road (fields, text, formulas,
    // adjustments): it moves forward by the change (02:30 on a spring day becomes 03:30).
    return standard;
}

int32_t machineZoneNumber() {
    int32_t number = 0;
    if (testZoneSet()) {
        number = testZone();
        int32_t rule = testDstRule();
        if (rule != 0) {
            Zone z;
            // The separate rule replaces the one in the number, so the number must decode first.
            if (rule < 0 || rule > TZRULE_AU || !decodeZone(number, &z)) return 0;
            z.rule = rule;
            number = zoneNumber(z);
        }
    } else if (started()) {
        std::string value;
        if (envGet("TimeZone", &value)) {
            char* end = nullptr;
            long n = std::strtol(value.c_str(), &end, 10);
            while (end && (*end == ' ' || *end == '\t')) ++end;
            // Anything but blanks after the digits makes the whole setting invalid, and zone 0 is
            // used.
            if (!end || *end != 0 || n < INT32_MIN || n > INT32_MAX) return 0;
            number = static_cast<int32_t>(n);
        }
    }
    Zone z;
    return decodeZone(number, &z) ? zoneNumber(z) : 0;
}

Zone machineZone() {
    Zone z;
    // The result needs no check, because machineZoneNumber returns either 0 or a number that has
    // already been decoded.
    decodeZone(machineZoneNumber(), &z);
    return z;
}

// ---- TIMEDATE ---------------------------------------------------------------------------

bool validTimedate(const TIMEDATE& td) {
    if (hasTime(td) && td.Innards[0] >= kDay) return false;
    Zone z;
    if (hasDate(td) && !zoneFromMark(static_cast<uint8_t>(td.Innards[1] >> 24), &z)) return false;
    return true;
}

Zone zoneOf(const TIMEDATE& td) {
    Zone z;
    if (!hasDate(td) || !zoneFromMark(static_cast<uint8_t>(td.Innards[1] >> 24), &z)) return Zone{};
    return z;
}

bool makeTimedate(int64_t utc, const Zone& zone, TIMEDATE* td) {
    int64_t day = floorDiv(utc, kDay);
    // The day has to fit below the zone mark in the same word. On false *td is not written.
    if (day < 0 || day > kMaxDayNumber) return false;
    td->Innards[0] = static_cast<DWORD>(utc - day * kDay);
    td->Innards[1] = static_cast<DWORD>(day) | (static_cast<DWORD>(zoneMark(zone)) << 24);
    return true;
}

// Whether daylight time applies is decided from the UTC instant. The local day is taken after the
// shift, so date and weekday are those of the zone.
Civil civilAt(int64_t utc, const Zone& zone) {
    Civil c;
    c.dst = dstInEffect(zone, utc);
    int64_t local = utc + zone.eastMinutes * kMinute + (c.dst ? kHour : 0);
    int64_t day = floorDiv(local, kDay);
    int64_t inDay = local - day * kDay;
    dayToCivil(day, &c.year, &c.month, &c.day);
    c.weekday = weekdayOf(day);
    c.hour = static_cast<int>(inDay / kHour);
    c.minute = static_cast<int>(inDay / kMinute % 60);
    c.second = static_cast<int>(inDay / 100 % 60);
    c.hundredth = static_cast<int>(inDay % 100);
    return c;
}

int64_t wallDay(const TIMEDATE& td) {
    // Without a time there is no instant to shift, so the stored day is already the local day.
    if (!hasTime(td)) return dayPart(td);
    int64_t utc = instantOf(td);
    return floorDiv(utc + offsetAt(zoneOf(td), utc), kDay);
}

int64_t wallTime(const TIMEDATE& td) {
    if (!hasDate(td)) return td.Innards[0];
    int64_t utc = instantOf(td);
    int64_t local = utc + offsetAt(zoneOf(td), utc);
    // Subtracting the floored day keeps the result between 0 and kDay - 1.
    return local - floorDiv(local, kDay) * kDay;
}

STATUS deliverText(const std::string& text, char* buffer, WORD size, WORD* length) {
    if (!buffer || size == 0) return ERR_BAD_PARAM;
    // The extra byte is for the closing zero. A text that does not fit is refused whole and the
    // buffer stays unchanged; *length, if wanted, does not count the zero.
    if (text.size() + 1 > size) return ERR_RESULT_TOO_LONG;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = 0;
    if (length) *length = static_cast<WORD>(text.size());
    return NOERROR;
}

}  // namespace timecalc
}  // namespace eng
