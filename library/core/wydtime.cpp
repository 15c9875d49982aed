// Date and time values and date/time ranges.
//
// The engine does every calculation; this module decides which fields to fill before a
// conversion and which parts are wildcards afterwards. A date-only value keeps the local day
// and a time-only value the local time of day in its TIMEDATE (the parts carry no zone), so
// that the TIMEDATE, the fields and the text always agree whatever the machine's zone.
#include "wycoreint.h"
#include "wydtime.h"
#include "wylibrary.h"
#include "npendrel.h"

#include <climits>
#include <cstring>

namespace {

constexpr const char* kModule = "wydtime";

// Noon in hundredths of a second: the time a date-only value is converted at.
constexpr std::int32_t kNoon = 4320000;
// The day a time-only value is put on for conversions.
constexpr std::int32_t kCarrierYear = 1997;

// A field value from an argument; false for one no field can hold (the engine refuses far
// smaller values anyway).
bool fieldValue(unsigned long value, std::int32_t* field) {
    // Tested before the cast, so that a large value cannot turn negative: 2147483647 passes,
    // 2147483648 is refused and the field is left as it was.
    if (value > static_cast<unsigned long>(INT32_MAX)) return false;
    *field = static_cast<std::int32_t>(value);
    return true;
}

// The step through 32 bits keeps a negative field from being sign-extended: -1 becomes 4294967295,
// which fieldValue refuses if it is passed back.
unsigned long fromField(std::int32_t field) { return static_cast<std::uint32_t>(field); }

// The local time of day the fields show, in hundredths.
std::int32_t timeOfDay(const TIME& t) { return ((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredth; }

// The TIMEDATE of a date-only value: the local day of the fields, no time.
STATUS makeDateOnly(TIME* t) {
    const std::int32_t day = EngTimeDayNumber(t);
    // A negative day must stop here: EngTimeSetParts takes -1 as "no date", and the result would
    // be a wildcard instead of an error.
    if (day < 0) return ERR_TIME_INVALID;  // fields that name no day
    return EngTimeSetParts(day, -1, &t->timedate);
}

// The TIMEDATE of a time-only value: the local time of day of the fields, no date.
STATUS makeTimeOnly(TIME* t) { return EngTimeSetParts(-1, timeOfDay(*t), &t->timedate); }

// Sets the date fields only. The time of day and the zone stay as the caller has them, and callers
// choose the zone themselves.
void putOnCarrierDay(TIME* t) {
    t->year = kCarrierYear;
    t->month = 1;
    t->day = 1;
}

// The all-wildcard TIMEDATE: both words 0xFFFFFFFF, as the engine's header fixes them (no
// engine call, so that constructors have no failure to lose).
void setWildcard(TIMEDATE* td) {
    td->Innards[0] = 0xFFFFFFFFu;
    td->Innards[1] = 0xFFFFFFFFu;
}

// Value operations throw what status operations return.
void throwIf(unsigned long status) {
    // Throws whatever the throw-all switch says, unlike WYCheckStatus. It serves methods that
    // return a value and so have no other way to report a failure.
    if (status) wy::Throw(status);
}

// The buffer holds characters; the int pointer only carries the address to the string's
// constructor.
WYString textOf(const char* buffer, WORD length) { return WYString(reinterpret_cast<const int*>(buffer), length); }

}  // namespace

// ---- Construction and assignment ----------------------------------------------------------

WYDatetime::WYDatetime() : Time() {}

WYDatetime::WYDatetime(const WYDatetime& other)
    : WYPendrelClass(other),
      Time(other.Time),
      DateDefined(other.DateDefined),
      TimeDefined(other.TimeDefined),
      Kind(other.Kind) {}

WYDatetime::WYDatetime(WYDATETIMESPECIAL special) : Time() { *this = special; }

// SetDatetime reports by status, and a constructor has none to return, so a failure is thrown.
WYDatetime::WYDatetime(const TIMEDATE& td) : Time() {
    const unsigned long status = SetDatetime(&td);
    if (status) wy::Throw(status);
}

// With a status pointer a failure is stored there and the object still comes into being. Without
// one, or while errors are thrown on this thread, the failure leaves as an exception.
WYDatetime::WYDatetime(const WYString& text, unsigned long* status) : Time() {
    try {
        ParseText(text);
        if (status) *status = 0;
    } catch (unsigned long failure) {
        if (!status || wy::ThrowingErrors()) throw;
        *status = failure;
    }
}

WYDatetime::~WYDatetime() = default;

WYDatetime& WYDatetime::operator=(const WYDatetime& other) {
    if (&other == this) return *this;
    WYPendrelClass::operator=(other);
    Time = other.Time;
    DateDefined = other.DateDefined;
    TimeDefined = other.TimeDefined;
    Kind = other.Kind;
    return *this;
}

// Makes one of the special values. The selector is stored as Kind and also given to the engine, so
// its numbers 0 to 2 must mean the same to both. Neither part is defined afterwards, so the field
// getters refuse the value and whatever the old fields hold is not read.
WYDatetime& WYDatetime::operator=(WYDATETIMESPECIAL special) {
    wy::RequireStarted();
    const int selector = static_cast<int>(special);
    if (selector < 0 || selector > 2) wy::Throw(WYERR_INVALID_PARAMETER);
    Kind = static_cast<std::uint16_t>(selector);
    DateDefined = 0;
    TimeDefined = 0;
    const STATUS status = EngTimeSetSpecial(static_cast<WORD>(selector), &Time.timedate);
    if (status != NOERROR) wy::Throw(status);
    return *this;
}

WYDatetime& WYDatetime::operator=(const TIMEDATE& td) {
    const unsigned long status = SetDatetime(&td);
    if (status) wy::Throw(status);
    return *this;
}

WYDatetime& WYDatetime::operator=(const WYString& text) {
    ParseText(text);
    return *this;
}

WYCLASSID WYDatetime::GetClassID() const { return WYCLASSID_WYDATETIME; }

// Takes over a TIMEDATE and derives the fields, the two flags and Kind from it; a part of -1 is a
// wildcard. Failures come back as a plain status, not through WYCheckStatus, and the callers here
// throw them. After a failed conversion the new TIMEDATE is in place but neither part is defined.
unsigned long WYDatetime::SetDatetime(const TIMEDATE* td) {
    WY_ASSERT_TEXT(td != nullptr, "timedate", kModule);
    if (!WYIsPendrelInitialized()) return WYERR_NOT_INITIALIZED;
    Time.timedate = *td;
    DateDefined = 0;
    TimeDefined = 0;
    Kind = kOrdinary;
    const std::int32_t t = EngTimeGetTimePart(td);
    const std::int32_t d = EngTimeGetDatePart(td);
    // Day 0 with time 0 is the minimum, and day 0xFFFFFF with time 0 the maximum. Both return
    // before any conversion, with no part defined.
    if (t == 0 && d == 0) {
        Kind = kMinimum;
        return 0;
    }
    if (t == 0 && d == 0xFFFFFF) {
        Kind = kMaximum;
        return 0;
    }
    // The conversions run on a copy, so a failure midway does not leave half-converted fields in
    // Time.
    TIME work = Time;
    if (t == -1 && d != -1) {
        // A calendar day: its date fields come from the day itself (read at noon UTC in UTC),
        // then the fields are made those of local noon on that day in the machine's zone. Noon
        // UTC read in the machine's zone would fall on the next day east of UTC+12.
        work.zone = 0;
        work.dst = 0;
        if (EngTimeSetParts(d, kNoon, &work.timedate) != NOERROR || EngTimeTimedateToFieldsInZone(&work) != NOERROR)
            return WYERR_INVALID_PARAMETER;
        // From here on the fields name the right day; the zone and the hour are now replaced by
        // the machine's zone and local noon.
        EngTimeCurrentZone(&work.zone, &work.dst);
        work.hour = 12;
        work.minute = work.second = work.hundredth = 0;
        // Turns local noon back into a TIMEDATE, so that the shared conversion below reads the
        // same day in the same zone.
        if (EngTimeFieldsToTimedate(&work) != NOERROR) return WYERR_INVALID_PARAMETER;
    } else if (t == -1) {
        // The all-wildcard value: converted at noon, its fields are not used.
        if (EngTimeSetParts(d, kNoon, &work.timedate) != NOERROR) return WYERR_INVALID_PARAMETER;
        EngTimeCurrentZone(&work.zone, &work.dst);
    } else {
        // A value with a time, dated or not, is shown in the machine's current zone.
        EngTimeCurrentZone(&work.zone, &work.dst);
    }
    if (EngTimeTimedateToFieldsInZone(&work) != NOERROR) return WYERR_INVALID_PARAMETER;
    Time = work;
    // The date-only and wildcard branches put noon into the copy's TIMEDATE. The caller's own
    // value goes back in, with its wildcard parts intact.
    Time.timedate = *td;
    // One missing part is enough for kWildcard: a date-only value ends with Kind kWildcard,
    // DateDefined 1 and TimeDefined 0.
    if (t == -1 || d == -1) Kind = kWildcard;
    if (t != -1) TimeDefined = 1;
    if (d != -1) DateDefined = 1;
    return 0;
}

// Fills the value from text and throws on failure. The flags are cleared before parsing, so text
// the engine refuses leaves a value with no part defined.
void WYDatetime::ParseText(const WYString& text) {
    wy::RequireStarted();
    if (text.IsNull()) wy::Throw(WYERR_INVALID_PARAMETER);
    DateDefined = 0;
    TimeDefined = 0;
    Kind = kOrdinary;
    const char* cursor = text.GetBuf();
    const STATUS parsed = EngTimeFromText(nullptr, nullptr, &cursor, 80, &Time.timedate);
    if (parsed != NOERROR) wy::Throw(parsed);
    if (EngTimeTimedateToFields(&Time) != NOERROR) wy::Throw(WYERR_DATETIME_CONVERSION);
    const std::int32_t t = EngTimeGetTimePart(&Time.timedate);
    const std::int32_t d = EngTimeGetDatePart(&Time.timedate);
    if (t == -1 || d == -1) Kind = kWildcard;
    if (d != -1) DateDefined = 1;
    if (t != -1) {
        TimeDefined = 1;
        // With a time present the fields from the conversion above stand, whether there is a date
        // or not.
        return;
    }
    // A date without time: the fields become those of local noon on that day.
    EngTimeCurrentZone(&Time.zone, &Time.dst);
    Time.hour = 12;
    Time.minute = Time.second = Time.hundredth = 0;
    // Three steps in a fixed order: noon makes a complete TIMEDATE, reading it back refreshes the
    // fields, and only then is the time taken off again. The day is the d read from the parsed
    // value, not one computed from noon.
    bool converted = EngTimeFieldsToTimedate(&Time) == NOERROR;
    if (converted) converted = EngTimeTimedateToFields(&Time) == NOERROR;
    if (converted) converted = EngTimeSetParts(d, -1, &Time.timedate) == NOERROR;
    if (!converted) wy::Throw(WYERR_DATETIME_CONVERSION);
}

// ---- Access -------------------------------------------------------------------------------

unsigned long WYDatetime::NeedDate() const {
    if (DateDefined) return 0;
    // Tells a value that was never set from one that is set but has no date, such as a special
    // value or a time of day.
    return IsNull() ? WYERR_OBJECT_NOT_INITIALIZED : WYERR_SPECIAL_DATETIME;
}

unsigned long WYDatetime::NeedTime() const {
    if (TimeDefined) return 0;
    return IsNull() ? WYERR_OBJECT_NOT_INITIALIZED : WYERR_SPECIAL_DATETIME;
}

// The pointer leads into this object and lives no longer than it. Writing through it changes the
// TIMEDATE alone: the fields, flags and Kind do not follow.
TIMEDATE* WYDatetime::GetTIMEDATE() const {
    if (IsNull()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return const_cast<TIMEDATE*>(&Time.timedate);
}

// Gives the fields themselves, under the same rule: writing to them updates neither the flags nor
// the TIMEDATE. The flags tell which fields carry meaning; a date-only value shows noon here.
TIME* WYDatetime::GetTIME() const {
    if (IsNull()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return const_cast<TIME*>(&Time);
}

// Each pointer may be null when that field is not wanted. Without a date nothing is written.
unsigned long WYDatetime::GetDate(unsigned long* month, unsigned long* day, unsigned long* year) const {
    const unsigned long status = NeedDate();
    if (status) return WYCheckStatus(status);
    if (month) *month = fromField(Time.month);
    if (day) *day = fromField(Time.day);
    if (year) *year = fromField(Time.year);
    return 0;
}

// Works as GetDate does, for the time: a date-only value is refused here, although its hour field
// holds 12.
unsigned long WYDatetime::GetTime(unsigned long* hour, unsigned long* minute, unsigned long* second,
                                  unsigned long* hundredth) const {
    const unsigned long status = NeedTime();
    if (status) return WYCheckStatus(status);
    if (hour) *hour = fromField(Time.hour);
    if (minute) *minute = fromField(Time.minute);
    if (second) *second = fromField(Time.second);
    if (hundredth) *hundredth = fromField(Time.hundredth);
    return 0;
}

unsigned long WYDatetime::GetYear() const {
    throwIf(NeedDate());
    return fromField(Time.year);
}

unsigned long WYDatetime::GetMonth() const {
    throwIf(NeedDate());
    return fromField(Time.month);
}

unsigned long WYDatetime::GetDay() const {
    throwIf(NeedDate());
    return fromField(Time.day);
}

// The engine's weekday number is cast as it is, so WYDAYOFWEEK must be numbered as the engine
// numbers days.
WYDAYOFWEEK WYDatetime::GetDayOfWeek() const {
    throwIf(NeedDate());
    return static_cast<WYDAYOFWEEK>(Time.weekday);
}

// Asks for the date, not the time: a time-only value is refused even though its zone field is
// filled.
WYTIMEZONE WYDatetime::GetTimeZone() const {
    throwIf(NeedDate());
    return static_cast<WYTIMEZONE>(Time.zone);
}

int WYDatetime::IsDSTInEffect() const {
    throwIf(NeedDate());
    return Time.dst != 0 ? 1 : 0;
}

// Up to 1752 every fourth year is a leap year, so 1700 is one.
int WYDatetime::IsLeapYear() const {
    throwIf(NeedDate());
    const std::int32_t year = Time.year;
    if (year % 4 != 0) return 0;
    if (year <= 1752) return 1;  // the Julian calendar
    // After 1752 full centuries count only when divisible by 400: 2000 is a leap year, 1800 and
    // 1900 are not.
    return (year % 400 == 0 || year % 100 != 0) ? 1 : 0;
}

// Counts from 1: a copy is set to January 1 of the same year and the day numbers are subtracted.
// For February 1 the difference is 31 and the answer 32.
unsigned long WYDatetime::GetDayOfYear() const {
    throwIf(NeedDate());
    WYDatetime first(*this);
    throwIf(first.SetDate(1, 1, fromField(Time.year)));
    const std::int32_t day = EngTimeDayNumber(&Time);
    const std::int32_t start = EngTimeDayNumber(&first.Time);
    // A negative day number means that the fields name no day; subtracting it would give a false
    // count.
    if (day < 0 || start < 0) wy::Throw(WYERR_DATETIME_CONVERSION);
    return static_cast<std::uint32_t>(day - start + 1);
}

unsigned long WYDatetime::GetHour() const {
    throwIf(NeedTime());
    return fromField(Time.hour);
}

unsigned long WYDatetime::GetMinute() const {
    throwIf(NeedTime());
    return fromField(Time.minute);
}

unsigned long WYDatetime::GetSecond() const {
    throwIf(NeedTime());
    return fromField(Time.second);
}

unsigned long WYDatetime::GetHundredth() const {
    throwIf(NeedTime());
    return fromField(Time.hundredth);
}

// ---- Changing fields ----------------------------------------------------------------------

unsigned long WYDatetime::SetDate(unsigned long month, unsigned long day, unsigned long year) {
    // All work is done on a copy that replaces Time only at the end, so a refused date leaves the
    // value, its flags and its Kind as they were.
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    TIME t = Time;
    std::int32_t currentYear = 0;
    if (year == 0 || !DateDefined) {
        TIME now = TIME();
        EngTimeNow(&now.timedate);
        if (EngTimeTimedateToFields(&now) != NOERROR) return WYCheckStatus(WYERR_DATETIME_CONVERSION);
        currentYear = now.year;
    }
    if (!fieldValue(month, &t.month) || !fieldValue(day, &t.day) || !fieldValue(year, &t.year))
        return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // Year 0 stands for the current year, read from the clock above.
    if (year == 0) t.year = currentYear;
    std::int32_t zone = 0;
    std::int32_t dst = 0;
    EngTimeCurrentZone(&zone, &dst);
    // A value without a date takes the machine's zone and daylight setting. A dated one keeps its
    // zone, and its daylight setting is renewed only when that zone is the machine's own.
    if (!DateDefined) {
        t.zone = zone;
        t.dst = dst;
    } else if (t.zone == zone) {
        t.dst = dst;
    }
    // Without a time the conversion runs at noon, as elsewhere for date-only values; makeDateOnly
    // below takes the time off again.
    if (!TimeDefined) {
        t.hour = 12;
        t.minute = t.second = t.hundredth = 0;
    }
    // The first conversion lets the engine check the date. The second reads the result back in the
    // value's own zone, which brings derived fields such as the weekday into line with the new
    // day.
    if (EngTimeFieldsToTimedate(&t) != NOERROR) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (EngTimeTimedateToFieldsInZone(&t) != NOERROR) return WYCheckStatus(WYERR_DATETIME_CONVERSION);
    if (!TimeDefined && makeDateOnly(&t) != NOERROR) return WYCheckStatus(WYERR_DATETIME_CONVERSION);
    Time = t;
    DateDefined = 1;
    // The date is now present, so Kind depends on the time alone: with one the value is ordinary,
    // without one it still has a wildcard part.
    Kind = TimeDefined ? kOrdinary : kWildcard;
    return 0;
}

unsigned long WYDatetime::SetTime(unsigned long hour, unsigned long minute, unsigned long second,
                                  unsigned long hundredth) {
    // The counterpart of SetDate: it also works on a copy and stores it only when every step has
    // succeeded.
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    TIME t = Time;
    if (!fieldValue(hour, &t.hour) || !fieldValue(minute, &t.minute) || !fieldValue(second, &t.second) ||
        !fieldValue(hundredth, &t.hundredth))
        return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // A time without a date needs some day to be converted on, so it gets the carrier day and the
    // machine's zone.
    if (!DateDefined) {
        putOnCarrierDay(&t);
        EngTimeCurrentZone(&t.zone, &t.dst);
    }
    if (EngTimeFieldsToTimedate(&t) != NOERROR) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (EngTimeTimedateToFieldsInZone(&t) != NOERROR) return WYCheckStatus(WYERR_DATETIME_CONVERSION);
    // Stores the time of day from the fields and drops the carrier day, which must not appear as a
    // date.
    if (!DateDefined && makeTimeOnly(&t) != NOERROR) return WYCheckStatus(WYERR_DATETIME_CONVERSION);
    Time = t;
    TimeDefined = 1;
    Kind = DateDefined ? kOrdinary : kWildcard;
    return 0;
}

// Passes through SetDate with the other two fields unchanged, so the engine judges the date as a
// whole. Going from January 31 to February 15 by SetMonth first would ask for February 31; SetDay
// first avoids that.
unsigned long WYDatetime::SetDay(unsigned long day) {
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    if (const unsigned long status = NeedDate()) return WYCheckStatus(status);
    return SetDate(fromField(Time.month), day, fromField(Time.year));
}

unsigned long WYDatetime::SetMonth(unsigned long month) {
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    if (const unsigned long status = NeedDate()) return WYCheckStatus(status);
    return SetDate(month, fromField(Time.day), fromField(Time.year));
}

// A year of 0 means the current year here too, because SetDate receives it.
unsigned long WYDatetime::SetYear(unsigned long year) {
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    if (const unsigned long status = NeedDate()) return WYCheckStatus(status);
    return SetDate(fromField(Time.month), fromField(Time.day), year);
}

// Needs a time already present: on a date-only value this fails, and SetTime must be used to give
// all four fields. The same holds for the minute, second and hundredth setters below.
unsigned long WYDatetime::SetHour(unsigned long hour) {
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    if (const unsigned long status = NeedTime()) return WYCheckStatus(status);
    return SetTime(hour, fromField(Time.minute), fromField(Time.second), fromField(Time.hundredth));
}

unsigned long WYDatetime::SetMinute(unsigned long minute) {
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    if (const unsigned long status = NeedTime()) return WYCheckStatus(status);
    return SetTime(fromField(Time.hour), minute, fromField(Time.second), fromField(Time.hundredth));
}

unsigned long WYDatetime::SetSecond(unsigned long second) {
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    if (const unsigned long status = NeedTime()) return WYCheckStatus(status);
    return SetTime(fromField(Time.hour), fromField(Time.minute), second, fromField(Time.hundredth));
}

unsigned long WYDatetime::SetHundredth(unsigned long hundredth) {
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    if (const unsigned long status = NeedTime()) return WYCheckStatus(status);
    return SetTime(fromField(Time.hour), fromField(Time.minute), fromField(Time.second), hundredth);
}

// Keeps the clock reading and changes the zone, so a value with a time moves to another instant:
// 12:00 stays 12:00 but is now noon in the new zone. AdjustTimeZone does the reverse.
unsigned long WYDatetime::SetTimeZone(WYTIMEZONE zone) {
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    if (const unsigned long status = NeedDate()) return WYCheckStatus(status);
    if (static_cast<std::int32_t>(zone) == Time.zone) return 0;
    TIME t = Time;
    t.zone = static_cast<std::int32_t>(zone);
    if (EngTimeFieldsToTimedate(&t) != NOERROR) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // A calendar day has no instant to move: it keeps its day and takes the zone.
    if (!TimeDefined && makeDateOnly(&t) != NOERROR) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    Time = t;
    return 0;
}

// Keeps the instant and changes the clock reading: 15:00 becomes 12:00 in a zone three hours
// further west.
unsigned long WYDatetime::AdjustTimeZone(WYTIMEZONE zone) {
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    if (const unsigned long status = NeedDate()) return WYCheckStatus(status);
    TIME t = Time;
    t.zone = static_cast<std::int32_t>(zone);
    // The order matters: the TIMEDATE is first read in the new zone, and then rebuilt from those
    // fields.
    if (EngTimeTimedateToFieldsInZone(&t) != NOERROR || EngTimeFieldsToTimedate(&t) != NOERROR)
        return WYCheckStatus(WYERR_DATETIME_CONVERSION);
    if (!TimeDefined && makeDateOnly(&t) != NOERROR) return WYCheckStatus(WYERR_DATETIME_CONVERSION);
    Time = t;
    return 0;
}

// Moves the date by signed amounts; negative ones go back. The engine takes days before months,
// unlike this method's own parameters. The fields are then read again in the value's own zone.
unsigned long WYDatetime::AdjustDate(long months, long days, long years) {
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    if (const unsigned long status = NeedDate()) return WYCheckStatus(status);
    if (EngTimeAdjust(&Time.timedate, 0, 0, 0, days, months, years) != NOERROR)
        return WYCheckStatus(WYERR_DATETIME_ADJUST);
    if (EngTimeTimedateToFieldsInZone(&Time) != NOERROR) return WYCheckStatus(WYERR_DATETIME_CONVERSION);
    return 0;
}

// Moves the time by signed amounts. A dated value moves on to the next day when it passes
// midnight, while a time-only value wraps: 23:30 plus one hour gives 0:30.
unsigned long WYDatetime::AdjustTime(long hours, long minutes, long seconds, long hundredths) {
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    if (const unsigned long status = NeedTime()) return WYCheckStatus(status);
    TIME t = Time;
    if (!DateDefined) {
        // A time of day is moved on a carrier day in UTC, where no change of clocks can shift
        // it; only its time of day is kept.
        putOnCarrierDay(&t);
        t.zone = 0;
        t.dst = 0;
        if (EngTimeFieldsToTimedate(&t) != NOERROR) return WYCheckStatus(WYERR_DATETIME_ADJUST);
    }
    // Hundredths go in by a separate call, as the adjustment below starts at seconds.
    if (hundredths != 0 && EngTimeAddTicks(&t.timedate, hundredths) != NOERROR)
        return WYCheckStatus(WYERR_DATETIME_ADJUST);
    if (EngTimeAdjust(&t.timedate, seconds, minutes, hours, 0, 0, 0) != NOERROR)
        return WYCheckStatus(WYERR_DATETIME_ADJUST);
    // Read in the zone held in the copy: the value's own for a dated value, UTC for a time-only
    // one, so its clock reading comes out unshifted.
    if (EngTimeTimedateToFieldsInZone(&t) != NOERROR) return WYCheckStatus(WYERR_DATETIME_ADJUST);
    if (!DateDefined) {
        if (makeTimeOnly(&t) != NOERROR) return WYCheckStatus(WYERR_DATETIME_ADJUST);
        // The move may have crossed midnight, so the date fields return to the carrier day, and
        // the zone set to UTC for the calculation becomes the machine's again.
        putOnCarrierDay(&t);
        EngTimeCurrentZone(&t.zone, &t.dst);
    }
    Time = t;
    return 0;
}

// Drops the date and keeps the time. A value that has no time either becomes the all-wildcard
// value, since -1 is then given for both parts.
void WYDatetime::SetDateToWildCard() {
    wy::RequireStarted();
    // The time of day the fields show, so that a dated value keeps its local time.
    const std::int32_t time = TimeDefined ? timeOfDay(Time) : -1;
    const STATUS status = EngTimeSetParts(-1, time, &Time.timedate);
    if (status != NOERROR) wy::Throw(status);
    // The flags change only after the engine has accepted the new parts. The old date fields stay
    // in Time but are refused by the getters.
    Kind = kWildcard;
    DateDefined = 0;
}

void WYDatetime::SetTimeToWildCard() {
    wy::RequireStarted();
    // The day the fields show, so that a dated value keeps its local day.
    const std::int32_t day = DateDefined ? EngTimeDayNumber(&Time) : -1;
    // For a dated value a negative day is an error and must not reach the engine, where -1 would
    // quietly wipe the date as well.
    if (DateDefined && day < 0) wy::Throw(WYERR_DATETIME_CONVERSION);
    const STATUS status = EngTimeSetParts(day, -1, &Time.timedate);
    if (status != NOERROR) wy::Throw(status);
    Kind = kWildcard;
    TimeDefined = 0;
}

// ---- Comparison and arithmetic ------------------------------------------------------------

int WYDatetime::Compare(const WYDatetime& other) const {
    wy::RequireStarted();
    if (IsNull() || other.IsNull()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    // Equal values are settled first; otherwise the minimum compared with itself would give -1 in
    // the next line.
    if (std::memcmp(&Time.timedate, &other.Time.timedate, sizeof(TIMEDATE)) == 0) return 0;
    // The ends of the scale are ordered by Kind before the wildcard test, because they have no
    // defined part and would otherwise match anything.
    if (IsMinimum() || other.IsMaximum()) return -1;
    if (IsMaximum() || other.IsMinimum()) return 1;
    if (!IsDefined() || !other.IsDefined()) return 0;  // the all-wildcard value matches anything
    return EngTimeCompare(&Time.timedate, &other.Time.timedate);
}

long WYDatetime::operator-(const WYDatetime& other) const {
    wy::RequireStarted();
    if (IsNull() || other.IsNull()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    const long seconds = EngTimeDifference(&Time.timedate, &other.Time.timedate);
    // The result must fit 32 bits, about 68 years either way: a distance of 70 years throws.
    if (seconds < INT32_MIN || seconds > INT32_MAX) wy::Throw(WYERR_OUT_OF_RANGE);
    return static_cast<std::int32_t>(seconds);
}

// ---- Text ---------------------------------------------------------------------------------

unsigned long WYDatetime::GetText(WYString* text, WYDatetimeFormat* format, WYInternational* intl) const {
    wy::RequireStarted();
    // One defined part is enough for a text; only values with neither are refused.
    if (!DateDefined && !TimeDefined)
        return WYCheckStatus(IsNull() ? WYERR_OBJECT_NOT_INITIALIZED : WYERR_SPECIAL_DATETIME);
    if (!text) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (intl && !intl->GetSession()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    TIMEDATE td = Time.timedate;
    // A time-only value is rebuilt from its fields as a UTC time on the carrier day, so no zone
    // offset or daylight setting gets into the time part. Only that part goes into td; the day is
    // dropped.
    if (!DateDefined) {
        TIME t = Time;
        putOnCarrierDay(&t);
        t.dst = 0;
        t.zone = 0;
        if (EngTimeFieldsToTimedate(&t) != NOERROR) return WYCheckStatus(WYERR_DATETIME_CONVERSION);
        if (EngTimeSetParts(-1, EngTimeGetTimePart(&t.timedate), &td) != NOERROR)
            return WYCheckStatus(WYERR_DATETIME_CONVERSION);
    }
    // One byte more than the limit of 80 given to the conversion below.
    char buffer[81];
    WORD length = 0;
    // Without a format or international settings the conversion gets null pointers for them.
    const STATUS status = ConvertTIMEDATEToText(intl ? intl->GetINTLFORMAT() : nullptr,
                                                format ? format->GetTFMT() : nullptr, &td, buffer, 80, &length);
    if (status != NOERROR) return WYCheckStatus(status);
    *text = textOf(buffer, length);
    return 0;
}

WYDatetime::operator WYString() const {
    WYString text;
    const unsigned long status = GetText(&text);
    if (status) wy::Throw(status);
    return text;
}

// ---- WYDatetimeRange ----------------------------------------------------------------------

WYDatetimeRange::WYDatetimeRange() {
    setWildcard(&Pair.Lower);
    setWildcard(&Pair.Upper);
}

// The pair is taken as it is: both ends count as defined, even when one of them holds wildcards.
WYDatetimeRange::WYDatetimeRange(const TIMEDATE_PAIR& pair) : Pair(pair), BeginDefined(1), EndDefined(1) {}

// Only the begin is defined, so GetText writes this range as a single date and time.
WYDatetimeRange::WYDatetimeRange(const TIMEDATE& td) : BeginDefined(1) {
    Pair.Lower = td;
    setWildcard(&Pair.Upper);
}

WYDatetimeRange::WYDatetimeRange(const WYDatetimeRange& other)
    : WYPendrelClass(other), Pair(other.Pair), BeginDefined(other.BeginDefined), EndDefined(other.EndDefined) {}

// Both ends take the same value. A value with no defined part leaves both as wildcards, whereas
// assigning one keeps the minimum or maximum.
WYDatetimeRange::WYDatetimeRange(const WYDatetime& dt) {
    AssignEnd(dt, &Pair.Lower, &BeginDefined);
    AssignEnd(dt, &Pair.Upper, &EndDefined);
}

WYDatetimeRange::~WYDatetimeRange() = default;

WYDatetimeRange& WYDatetimeRange::operator=(const WYDatetimeRange& other) {
    if (&other == this) return *this;
    WYPendrelClass::operator=(other);
    Pair = other.Pair;
    BeginDefined = other.BeginDefined;
    EndDefined = other.EndDefined;
    return *this;
}

// After a special value the ends are undefined but still hold it, so GetBegin and GetEnd return it
// as the same minimum or maximum, while GetText refuses the range.
WYDatetimeRange& WYDatetimeRange::operator=(const WYDatetime& dt) {
    if (dt.IsDefined() || dt.IsNull()) {
        AssignEnd(dt, &Pair.Lower, &BeginDefined);
        AssignEnd(dt, &Pair.Upper, &EndDefined);
    } else {
        // The minimum, the maximum and the all-wildcard value are kept, undefined.
        Pair.Lower = dt.Time.timedate;
        Pair.Upper = dt.Time.timedate;
        BeginDefined = 0;
        EndDefined = 0;
    }
    return *this;
}

WYCLASSID WYDatetimeRange::GetClassID() const { return WYCLASSID_WYDATETIMERANGE; }

// Sets one end and its flag together; both pointers must belong to the same end. An undefined
// value leaves wildcards, not the end's former TIMEDATE.
void WYDatetimeRange::AssignEnd(const WYDatetime& dt, TIMEDATE* td, std::int32_t* defined) {
    if (dt.IsDefined()) {
        *td = dt.Time.timedate;
        *defined = 1;
    } else {
        setWildcard(td);
        *defined = 0;
    }
}

// Builds a new value from the stored TIMEDATE by way of SetDatetime. Its fields therefore show the
// machine's current zone, not the zone of the value once assigned, and it throws when the library
// is not started.
WYDatetime WYDatetimeRange::GetBegin() const { return WYDatetime(Pair.Lower); }

WYDatetime WYDatetimeRange::GetEnd() const { return WYDatetime(Pair.Upper); }

// Does not compare the new begin with the end: keeping them in order is up to the caller. An
// undefined value clears this end and also returns 0.
unsigned long WYDatetimeRange::SetBegin(const WYDatetime& dt) {
    AssignEnd(dt, &Pair.Lower, &BeginDefined);
    return 0;
}

unsigned long WYDatetimeRange::SetEnd(const WYDatetime& dt) {
    AssignEnd(dt, &Pair.Upper, &EndDefined);
    return 0;
}

unsigned long WYDatetimeRange::SetBegin(const WYString& text) { return SetBegin(WYDatetime(text)); }

unsigned long WYDatetimeRange::SetEnd(const WYString& text) { return SetEnd(WYDatetime(text)); }

// One defined end is enough; the other may then hold wildcards. The pointer leads into this
// object, and writing through it does not update the flags.
TIMEDATE_PAIR* WYDatetimeRange::GetTIMEDATEPAIR() const {
    if (!BeginDefined && !EndDefined) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return const_cast<TIMEDATE_PAIR*>(&Pair);
}

unsigned long WYDatetimeRange::GetText(WYString* text, WYDatetimeFormat* format, WYInternational* intl) const {
    wy::RequireStarted();
    // The begin is required: a range with only its end set has no text.
    if (!BeginDefined) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (!text) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (intl && !intl->GetSession()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    const INTLFORMAT* settings = intl ? intl->GetINTLFORMAT() : nullptr;
    const TFMT* tfmt = format ? format->GetTFMT() : nullptr;
    char buffer[164];
    WORD length = 0;
    // With both ends the engine writes the range, in up to 163 of the 164 bytes. With the begin
    // alone, that end is written like a single value, with the limit of 80 used there.
    const STATUS status = EndDefined ? EngTimeRangeToText(settings, tfmt, &Pair, buffer, 163, &length)
                                     : ConvertTIMEDATEToText(settings, tfmt, &Pair.Lower, buffer, 80, &length);
    if (status != NOERROR) return WYCheckStatus(status);
    *text = textOf(buffer, length);
    return 0;
}

// An operator has no status to return, so a range without a begin throws here even when the
// throw-all switch is off.
WYDatetimeRange::operator WYString() const {
    WYString text;
    const unsigned long status = GetText(&text);
    if (status) wy::Throw(status);
    return text;
}
