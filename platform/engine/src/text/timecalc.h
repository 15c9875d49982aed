// Calendar, time zones and TIMEDATE helpers shared by the engine's time and text modules.
#pragma once

#include "engine.h"

namespace eng {
namespace timecalc {

constexpr int64_t kDay = kHundredthsPerDay;
constexpr int64_t kHour = 360000;
constexpr int64_t kMinute = 6000;
constexpr DWORD kWildcard = 0xFFFFFFFFu;
constexpr int64_t kMaxDayNumber = 0xFFFFFF;
constexpr int64_t kFirstGregorianDay = 2361222;  // 14 September 1752
constexpr int64_t kMinYear = 1;
constexpr int64_t kMaxYear = 9999;

int64_t floorDiv(int64_t a, int64_t b);

// ---- Calendar: Julian up to 2 September 1752, Gregorian from 14 September 1752 -------------
bool isLeapYear(int64_t year);
int monthLength(int64_t year, int month);
// Day number of a civil date; false when the date does not exist (bad month or day, or one of
// the eleven days dropped in September 1752).
bool civilToDay(int64_t year, int64_t month, int64_t day, int64_t* dayNumber);
void dayToCivil(int64_t dayNumber, int64_t* year, int* month, int* day);
int weekdayOf(int64_t dayNumber);  // 1 = Sunday ... 7 = Saturday

// ---- Zones ----------------------------------------------------------------------------
struct Zone {
    int32_t eastMinutes = 0;  // standard offset, positive east of UTC
    int rule = TZRULE_NONE;
};

bool decodeZone(int32_t number, Zone* zone);
int32_t zoneNumber(const Zone& zone);
// The top byte of a dated TIMEDATE: bits 0-5 the offset, bits 6-7 the rule; 0 = UTC.
uint8_t zoneMark(const Zone& zone);
bool zoneFromMark(uint8_t mark, Zone* zone);

// Instants are hundredths since midnight UTC at the start of day number 0.
bool dstInEffect(const Zone& zone, int64_t utc);
int64_t offsetAt(const Zone& zone, int64_t utc);  // hundredths east of UTC, daylight saving included
// The instant of a local wall-clock time. dstHint picks the reading of a time that the clocks
// repeat (0 standard, otherwise daylight); a time they skip is read as standard time, so it
// moves forward by the change.
int64_t localToUtc(int64_t local, const Zone& zone, int dstHint);

// The machine's zone: the test control, else the "TimeZone" entry, else UTC.
int32_t machineZoneNumber();
Zone machineZone();

// ---- TIMEDATE --------------------------------------------------------------------------
inline bool hasDate(const TIMEDATE& td) { return td.Innards[1] != kWildcard; }
inline bool hasTime(const TIMEDATE& td) { return td.Innards[0] != kWildcard; }
inline int64_t dayPart(const TIMEDATE& td) { return td.Innards[1] & 0xFFFFFF; }
// Parts in range and a valid zone mark.
bool validTimedate(const TIMEDATE& td);
// The zone a dated value carries (UTC when its mark is not valid).
Zone zoneOf(const TIMEDATE& td);
inline int64_t instantOf(const TIMEDATE& td) { return dayPart(td) * kDay + td.Innards[0]; }
// A dated and timed value for an instant; false when its day number is out of range.
bool makeTimedate(int64_t utc, const Zone& zone, TIMEDATE* td);

// Local fields of an instant in a zone.
struct Civil {
    int64_t year = 0;
    int month = 0, day = 0, weekday = 0;
    int hour = 0, minute = 0, second = 0, hundredth = 0;
    bool dst = false;
};
Civil civilAt(int64_t utc, const Zone& zone);
// Day number and time of day as the value's own wall clock shows them (for values without a
// date or time the part they have, as it is).
int64_t wallDay(const TIMEDATE& td);
int64_t wallTime(const TIMEDATE& td);

// ---- International settings -------------------------------------------------------------
// The engine's settings (EngIntlGetSettings), used wherever a caller passes none.
INTLFORMAT defaultSettings();
// A text field of the settings, up to its NUL or the end of the field.
template <size_t N>
std::string settingText(const char (&field)[N]) {
    size_t n = 0;
    while (n < N && field[n] != 0) ++n;
    return std::string(field, n);
}

// ---- Operations shared by the exported time calls and the formula language ----------------
// EngTimeAdjust and EngTimeAddTicks (the value is unchanged on failure).
STATUS adjust(TIMEDATE* td, int64_t seconds, int64_t minutes, int64_t hours, int64_t days, int64_t months,
              int64_t years);
STATUS addTicks(TIMEDATE* td, int64_t hundredths);
// EngTimeCompare: -1, 0 or 1; a missing part matches anything.
int compare(const TIMEDATE& a, const TIMEDATE& b);
// EngTimeDifference in hundredths (a - b), by the same rules as compare.
int64_t differenceHundredths(const TIMEDATE& a, const TIMEDATE& b);
// ConvertTIMEDATEToText without the caller's buffer; intl and format may be null.
STATUS timedateText(const INTLFORMAT* intl, const TFMT* format, const TIMEDATE& td, std::string* out);

// Copies a text result with its terminator into a caller's buffer of size bytes and stores its
// length: ERR_RESULT_TOO_LONG when it does not fit.
STATUS deliverText(const std::string& text, char* buffer, WORD size, WORD* length);

}  // namespace timecalc
}  // namespace eng
