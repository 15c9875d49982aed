// wydtime.h - date and time values and date/time ranges.
//
// A WYDatetime keeps the engine's TIMEDATE together with the local fields of the engine's TIME
// record, and knows whether its date and its time are present and whether it is one of the
// engine's special values (minimum, maximum, wildcard). Every calculation is the engine's.
//
// States: null (default; kind ordinary, no date, no time), ordinary (date and time), date only
// (time part -1), time only (date part -1), all wildcard, minimum, maximum. A date-only value
// is a calendar day and a time-only value a time of day, both in no zone: their TIMEDATE holds
// the local day or the local time of day that the fields show.
#ifndef WYDTIME_H
#define WYDTIME_H

#include "wycommon.h"
#include "wyinter.h"
#include "wystring.h"
#include "npendrel_time.h"

// Selectors of the special values.
enum WYDATETIMESPECIAL : int {
    WYDATETIMESPECIAL_MINIMUM = 0,
    WYDATETIMESPECIAL_MAXIMUM = 1,
    WYDATETIMESPECIAL_WILDCARD = 2
};

// The weekday field as the engine fills it.
enum WYDAYOFWEEK : int {
    WYDAYOFWEEK_SUNDAY = 1,
    WYDAYOFWEEK_MONDAY = 2,
    WYDAYOFWEEK_TUESDAY = 3,
    WYDAYOFWEEK_WEDNESDAY = 4,
    WYDAYOFWEEK_THURSDAY = 5,
    WYDAYOFWEEK_FRIDAY = 6,
    WYDAYOFWEEK_SATURDAY = 7
};

// A date and time, a date alone, a time alone or one of the engine's special values (see the
// header's comment). A plain value: copies are independent.
class WYAPI WYDatetime : public WYPendrelClass {
public:
    // A null value: no date, no time.
    WYDatetime();
    // A copy of the other's value.
    WYDatetime(const WYDatetime& other);
    // The special value; 0xC000000B when the library is not started, 0xC0000019 for a selector
    // other than 0, 1, 2 (thrown).
    WYDatetime(WYDATETIMESPECIAL special);
    // Throws a failed conversion.
    WYDatetime(const TIMEDATE& td);
    // Parses the text. With status given and throw-all off, a failure is stored there instead
    // of thrown (the value is then null); on success *status is 0.
    WYDatetime(const WYString& text, unsigned long* status = nullptr);
    // Frees nothing of its own.
    ~WYDatetime() override;

    // Takes the other's value.
    WYDatetime& operator=(const WYDatetime& other);
    // Becomes the special value; throws as the constructor from one.
    WYDatetime& operator=(WYDATETIMESPECIAL special);
    // Becomes the engine's value; a failed conversion is thrown.
    WYDatetime& operator=(const TIMEDATE& td);
    // Parses the text (engine defaults); every failure is thrown.
    WYDatetime& operator=(const WYString& text);

    // WYCLASSID_WYDATETIME.
    WYCLASSID GetClassID() const override;

    // Pointers into the object; a null value throws 0xC000001E.
    TIMEDATE* GetTIMEDATE() const;
    // The engine's broken-down time record inside the object; a null value throws
    // WYERR_OBJECT_NOT_INITIALIZED.
    TIME* GetTIME() const;

    // Status words; they need the date (or the time): 0xC000001E for a null value, 0xC0000046
    // for another value without that part.
    unsigned long GetDate(unsigned long* month, unsigned long* day, unsigned long* year) const;
    // The hour (0 to 23), minute, second and hundredth into the four (each may be null):
    // WYERR_OBJECT_NOT_INITIALIZED for a null value, WYERR_SPECIAL_DATETIME for a value without
    // time.
    unsigned long GetTime(unsigned long* hour, unsigned long* minute, unsigned long* second,
                          unsigned long* hundredth) const;

    // Value getters; they throw the same errors.
    // The year (four digits). Value getters throw WYERR_OBJECT_NOT_INITIALIZED for a null value and
    // WYERR_SPECIAL_DATETIME for a value without the part.
    unsigned long GetYear() const;
    // The month, 1 to 12.
    unsigned long GetMonth() const;
    // The day of the month, 1 to 31.
    unsigned long GetDay() const;
    // The day of the week.
    WYDAYOFWEEK GetDayOfWeek() const;
    // The time zone of the local fields.
    WYTIMEZONE GetTimeZone() const;
    // 1 when daylight saving time is in effect at the value, else 0.
    int IsDSTInEffect() const;
    // Julian calendar up to 1752, Gregorian after.
    int IsLeapYear() const;
    // 1 for 1 January.
    unsigned long GetDayOfYear() const;
    // The hour, 0 to 23.
    unsigned long GetHour() const;
    // The minute, 0 to 59.
    unsigned long GetMinute() const;
    // The second, 0 to 59.
    unsigned long GetSecond() const;
    // The hundredth of a second, 0 to 99.
    unsigned long GetHundredth() const;

    // Predicates (never fail).
    int IsNull() const { return Kind == kOrdinary && !DateDefined ? 1 : 0; }
    // 1 when the value has a date or a time, else 0.
    int IsDefined() const { return DateDefined || TimeDefined ? 1 : 0; }
    // 1 when the value has a date, else 0.
    int IsDateDefined() const { return DateDefined ? 1 : 0; }
    // 1 when the value has a time, else 0.
    int IsTimeDefined() const { return TimeDefined ? 1 : 0; }
    // 1 for the minimum, the maximum and wildcard values, else 0.
    int IsSpecialCase() const { return Kind != kOrdinary ? 1 : 0; }
    // 1 for a value with a wildcard part (or the all-wildcard value), else 0.
    int IsWildCard() const { return Kind == kWildcard ? 1 : 0; }
    // 1 when the date is the wildcard (a time alone, or the all-wildcard value), else 0.
    int IsDateWildCard() const { return Kind == kWildcard && !DateDefined ? 1 : 0; }
    // 1 when the time is the wildcard (a date alone, or the all-wildcard value), else 0.
    int IsTimeWildCard() const { return Kind == kWildcard && !TimeDefined ? 1 : 0; }
    // 1 for the minimum value, else 0.
    int IsMinimum() const { return Kind == kMinimum ? 1 : 0; }
    // 1 for the maximum value, else 0.
    int IsMaximum() const { return Kind == kMaximum ? 1 : 0; }

    // Sets the date: month 1 to 12, day 1 to the month's last day, year with four digits (0: the
    // current year); a null value gets the date and no time, a value with a time keeps it. A date
    // that does not exist: WYERR_INVALID_PARAMETER; WYERR_NOT_INITIALIZED before the library is
    // started. On failure the value is unchanged (so for every setter).
    unsigned long SetDate(unsigned long month, unsigned long day, unsigned long year);
    // Sets the time of day: hour 0 to 23, minute and second 0 to 59, hundredth 0 to 99 (else
    // WYERR_INVALID_PARAMETER); a value with a date keeps it, one without becomes a time alone in
    // the machine's zone.
    unsigned long SetTime(unsigned long hour, unsigned long minute, unsigned long second, unsigned long hundredth);
    // Sets the day of the month; a value without date: WYERR_SPECIAL_DATETIME.
    unsigned long SetDay(unsigned long day);
    // Sets the month; a value without date: WYERR_SPECIAL_DATETIME.
    unsigned long SetMonth(unsigned long month);
    // Sets the year (0: the current year); a value without date: WYERR_SPECIAL_DATETIME.
    unsigned long SetYear(unsigned long year);
    // Sets the hour; a value without time: WYERR_SPECIAL_DATETIME.
    unsigned long SetHour(unsigned long hour);
    // Sets the minute; a value without time: WYERR_SPECIAL_DATETIME.
    unsigned long SetMinute(unsigned long minute);
    // Sets the second; a value without time: WYERR_SPECIAL_DATETIME.
    unsigned long SetSecond(unsigned long second);
    // Sets the hundredth; a value without time: WYERR_SPECIAL_DATETIME.
    unsigned long SetHundredth(unsigned long hundredth);
    // Keeps the local fields and moves the instant.
    unsigned long SetTimeZone(WYTIMEZONE zone);
    // Keeps the instant and moves the local fields.
    unsigned long AdjustTimeZone(WYTIMEZONE zone);
    // Moves the date by months, then days, then years (each may be negative) on the value's own
    // clock; a day past the month's end becomes its last day (31 January + 1 month: 28 or 29
    // February). A value without date: WYERR_SPECIAL_DATETIME; a move the engine cannot make:
    // WYERR_DATETIME_ADJUST.
    unsigned long AdjustDate(long months, long days, long years);
    // A time-only value wraps round within the day.
    unsigned long AdjustTime(long hours, long minutes, long seconds, long hundredths);
    // Moves the date by n months (AdjustDate).
    unsigned long AdjustMonth(long n) { return AdjustDate(n, 0, 0); }
    // Moves the date by n days (AdjustDate).
    unsigned long AdjustDay(long n) { return AdjustDate(0, n, 0); }
    // Moves the date by n years (AdjustDate).
    unsigned long AdjustYear(long n) { return AdjustDate(0, 0, n); }
    // Moves the time by n hours (AdjustTime).
    unsigned long AdjustHour(long n) { return AdjustTime(n, 0, 0, 0); }
    // Moves the time by n minutes (AdjustTime).
    unsigned long AdjustMinute(long n) { return AdjustTime(0, n, 0, 0); }
    // Moves the time by n seconds (AdjustTime).
    unsigned long AdjustSecond(long n) { return AdjustTime(0, 0, n, 0); }
    // Moves the time by n hundredths (AdjustTime).
    unsigned long AdjustHundredth(long n) { return AdjustTime(0, 0, 0, n); }
    // Drop the date or the time (a value left with neither becomes the all-wildcard value).
    void SetDateToWildCard();
    // Drops the time (a value left with neither date nor time becomes the all-wildcard value).
    void SetTimeToWildCard();

    // Comparisons: the minimum is below and the maximum above everything, the all-wildcard
    // value equals everything, a wildcard part matches anything; a null value throws
    // 0xC000001E.
    int operator==(const WYDatetime& other) const { return Compare(other) == 0; }
    // Whether the two differ; comparisons throw WYERR_OBJECT_NOT_INITIALIZED for a null value.
    int operator!=(const WYDatetime& other) const { return Compare(other) != 0; }
    // Whether this value is earlier than the other.
    int operator<(const WYDatetime& other) const { return Compare(other) < 0; }
    // Whether this value is earlier than the other or equal.
    int operator<=(const WYDatetime& other) const { return Compare(other) <= 0; }
    // Whether this value is later than the other.
    int operator>(const WYDatetime& other) const { return Compare(other) > 0; }
    // Whether this value is later than the other or equal.
    int operator>=(const WYDatetime& other) const { return Compare(other) >= 0; }
    // Seconds from other to this, as a signed 32-bit number: a difference beyond it (more
    // than about 68 years) throws 0xC000001A rather than wrap round.
    long operator-(const WYDatetime& other) const;

    // Text through the engine (its defaults, or the given format and settings); status words.
    unsigned long GetText(WYString* text) const { return GetText(text, nullptr, nullptr); }
    // The text of the value in the format and international settings, into text; status.
    unsigned long GetText(const WYDatetimeFormat& format, const WYInternational& intl, WYString* text) const {
        return GetText(text, const_cast<WYDatetimeFormat*>(&format), const_cast<WYInternational*>(&intl));
    }
    // The text with the engine's defaults; a failure is thrown.
    operator WYString() const;

private:
    friend class WYDatetimeRange;

    // Called by the inline operators: negative, 0 or positive.
    int Compare(const WYDatetime& other) const;

    static constexpr std::uint16_t kMinimum = 0;
    static constexpr std::uint16_t kMaximum = 1;
    static constexpr std::uint16_t kWildcard = 2;
    static constexpr std::uint16_t kOrdinary = 3;

    unsigned long SetDatetime(const TIMEDATE* td);
    unsigned long GetText(WYString* text, WYDatetimeFormat* format, WYInternational* intl) const;
    // 0 when the value has the part, else the state error.
    unsigned long NeedDate() const;
    unsigned long NeedTime() const;
    void ParseText(const WYString& text);

    TIME Time;
    std::uint16_t DateDefined = 0;
    std::uint16_t TimeDefined = 0;
    std::uint16_t Kind = kOrdinary;
};

// A begin and an end TIMEDATE, each defined or not; an undefined one is normally the
// all-wildcard value. The range is null while its begin is not defined.
class WYDatetimesElement;

// A range of date/times: a begin and an end, each defined or not; null while the begin is not
// defined. A plain value.
class WYAPI WYDatetimeRange : public WYPendrelClass {
public:
    // A null range: neither end defined.
    WYDatetimeRange();
    // The range of the engine's pair; both ends defined.
    WYDatetimeRange(const TIMEDATE_PAIR& pair);
    // A range from the one engine value to itself.
    WYDatetimeRange(const TIMEDATE& td);
    // A copy of the other's range.
    WYDatetimeRange(const WYDatetimeRange& other);
    // Both ends from a value with a date or a time; from any other value (null, minimum,
    // maximum, all wildcard) a range with neither end defined.
    WYDatetimeRange(const WYDatetime& dt);
    // The element's range: both ends of a range element, the begin alone of a single
    // date/time (include wydatetimes.h).
    WYDatetimeRange(const WYDatetimesElement& element);
    // Frees nothing of its own.
    ~WYDatetimeRange() override;

    // Takes the other's range.
    WYDatetimeRange& operator=(const WYDatetimeRange& other);
    // As the constructor, except that the minimum, maximum and all-wildcard values are kept as
    // both ends (still undefined).
    WYDatetimeRange& operator=(const WYDatetime& dt);
    // Takes the element's range (include wydatetimes.h).
    WYDatetimeRange& operator=(const WYDatetimesElement& element);

    // WYCLASSID_WYDATETIMERANGE.
    WYCLASSID GetClassID() const override;

    // The ends as values (thrown failures).
    WYDatetime GetBegin() const;
    // The end as a value (the all-wildcard value when it is undefined).
    WYDatetime GetEnd() const;
    // Always 0: a value without date and time makes the end undefined.
    unsigned long SetBegin(const WYDatetime& dt);
    // Sets the end (a value without date and time makes it undefined); 0.
    unsigned long SetEnd(const WYDatetime& dt);
    // Parses the text (a failure is thrown and leaves the range as it was).
    unsigned long SetBegin(const WYString& text);
    // Sets the end from a date/time text; a failure is thrown and leaves the range as it was.
    unsigned long SetEnd(const WYString& text);
    // The pair inside the object; 0xC000001E when neither end is defined.
    TIMEDATE_PAIR* GetTIMEDATEPAIR() const;

    // 1 while the begin is not defined, else 0.
    int IsNull() const { return BeginDefined ? 0 : 1; }
    // 1 when the begin is defined, else 0.
    int IsBeginDefined() const { return BeginDefined ? 1 : 0; }
    // 1 when the end is defined, else 0.
    int IsEndDefined() const { return EndDefined ? 1 : 0; }

    // Text through the engine: "begin - end", or the begin alone without an end; status words.
    unsigned long GetText(WYString* text) const { return GetText(text, nullptr, nullptr); }
    // The text "begin - end" (the begin alone without an end) in the format and settings; status.
    unsigned long GetText(const WYDatetimeFormat& format, const WYInternational& intl, WYString* text) const {
        return GetText(text, const_cast<WYDatetimeFormat*>(&format), const_cast<WYInternational*>(&intl));
    }
    // The text with the engine's defaults; a failure is thrown.
    operator WYString() const;

private:
    friend class WYDatetimesBody;
    unsigned long GetText(WYString* text, WYDatetimeFormat* format, WYInternational* intl) const;
    static void AssignEnd(const WYDatetime& dt, TIMEDATE* td, std::int32_t* defined);

    TIMEDATE_PAIR Pair;
    std::int32_t BeginDefined = 0;
    std::int32_t EndDefined = 0;
};

#endif
