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

class WYAPI WYDatetime : public WYPendrelClass {
public:
    WYDatetime();
    WYDatetime(const WYDatetime& other);
    // The special value; 0xC000000B when the library is not started, 0xC0000019 for a selector
    // other than 0, 1, 2 (thrown).
    WYDatetime(WYDATETIMESPECIAL special);
    // Throws a failed conversion.
    WYDatetime(const TIMEDATE& td);
    // Parses the text. With status given and throw-all off, a failure is stored there instead
    // of thrown (the value is then null); on success *status is 0.
    WYDatetime(const WYString& text, unsigned long* status = nullptr);
    ~WYDatetime() override;

    WYDatetime& operator=(const WYDatetime& other);
    WYDatetime& operator=(WYDATETIMESPECIAL special);
    WYDatetime& operator=(const TIMEDATE& td);
    // Parses the text (engine defaults); every failure is thrown.
    WYDatetime& operator=(const WYString& text);

    WYCLASSID GetClassID() const override;

    // Pointers into the object; a null value throws 0xC000001E.
    TIMEDATE* GetTIMEDATE() const;
    TIME* GetTIME() const;

    // Status words; they need the date (or the time): 0xC000001E for a null value, 0xC0000046
    // for another value without that part.
    unsigned long GetDate(unsigned long* month, unsigned long* day, unsigned long* year) const;
    unsigned long GetTime(unsigned long* hour, unsigned long* minute, unsigned long* second,
                          unsigned long* hundredth) const;

    // Value getters; they throw the same errors.
    unsigned long GetYear() const;
    unsigned long GetMonth() const;
    unsigned long GetDay() const;
    WYDAYOFWEEK GetDayOfWeek() const;
    WYTIMEZONE GetTimeZone() const;
    int IsDSTInEffect() const;
    // Julian calendar up to 1752, Gregorian after.
    int IsLeapYear() const;
    // 1 for 1 January.
    unsigned long GetDayOfYear() const;
    unsigned long GetHour() const;
    unsigned long GetMinute() const;
    unsigned long GetSecond() const;
    unsigned long GetHundredth() const;

    // Predicates (never fail).
    int IsNull() const { return Kind == kOrdinary && !DateDefined ? 1 : 0; }
    int IsDefined() const { return DateDefined || TimeDefined ? 1 : 0; }
    int IsDateDefined() const { return DateDefined ? 1 : 0; }
    int IsTimeDefined() const { return TimeDefined ? 1 : 0; }
    int IsSpecialCase() const { return Kind != kOrdinary ? 1 : 0; }
    int IsWildCard() const { return Kind == kWildcard ? 1 : 0; }
    int IsDateWildCard() const { return Kind == kWildcard && !DateDefined ? 1 : 0; }
    int IsTimeWildCard() const { return Kind == kWildcard && !TimeDefined ? 1 : 0; }
    int IsMinimum() const { return Kind == kMinimum ? 1 : 0; }
    int IsMaximum() const { return Kind == kMaximum ? 1 : 0; }

    // Field changes (status words; the value is unchanged on failure). A year of 0 in SetDate
    // stands for the current year. A value without date takes the machine's zone.
    unsigned long SetDate(unsigned long month, unsigned long day, unsigned long year);
    unsigned long SetTime(unsigned long hour, unsigned long minute, unsigned long second, unsigned long hundredth);
    unsigned long SetDay(unsigned long day);
    unsigned long SetMonth(unsigned long month);
    unsigned long SetYear(unsigned long year);
    unsigned long SetHour(unsigned long hour);
    unsigned long SetMinute(unsigned long minute);
    unsigned long SetSecond(unsigned long second);
    unsigned long SetHundredth(unsigned long hundredth);
    // Keeps the local fields and moves the instant.
    unsigned long SetTimeZone(WYTIMEZONE zone);
    // Keeps the instant and moves the local fields.
    unsigned long AdjustTimeZone(WYTIMEZONE zone);
    unsigned long AdjustDate(long months, long days, long years);
    // A time-only value wraps round within the day.
    unsigned long AdjustTime(long hours, long minutes, long seconds, long hundredths);
    unsigned long AdjustMonth(long n) { return AdjustDate(n, 0, 0); }
    unsigned long AdjustDay(long n) { return AdjustDate(0, n, 0); }
    unsigned long AdjustYear(long n) { return AdjustDate(0, 0, n); }
    unsigned long AdjustHour(long n) { return AdjustTime(n, 0, 0, 0); }
    unsigned long AdjustMinute(long n) { return AdjustTime(0, n, 0, 0); }
    unsigned long AdjustSecond(long n) { return AdjustTime(0, 0, n, 0); }
    unsigned long AdjustHundredth(long n) { return AdjustTime(0, 0, 0, n); }
    // Drop the date or the time (a value left with neither becomes the all-wildcard value).
    void SetDateToWildCard();
    void SetTimeToWildCard();

    // Comparisons: the minimum is below and the maximum above everything, the all-wildcard
    // value equals everything, a wildcard part matches anything; a null value throws
    // 0xC000001E.
    int operator==(const WYDatetime& other) const { return Compare(other) == 0; }
    int operator!=(const WYDatetime& other) const { return Compare(other) != 0; }
    int operator<(const WYDatetime& other) const { return Compare(other) < 0; }
    int operator<=(const WYDatetime& other) const { return Compare(other) <= 0; }
    int operator>(const WYDatetime& other) const { return Compare(other) > 0; }
    int operator>=(const WYDatetime& other) const { return Compare(other) >= 0; }
    // Seconds from other to this, as a signed 32-bit number: a difference beyond it (more
    // than about 68 years) throws 0xC000001A rather than wrap round.
    long operator-(const WYDatetime& other) const;

    // Text through the engine (its defaults, or the given format and settings); status words.
    unsigned long GetText(WYString* text) const { return GetText(text, nullptr, nullptr); }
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

class WYAPI WYDatetimeRange : public WYPendrelClass {
public:
    WYDatetimeRange();
    WYDatetimeRange(const TIMEDATE_PAIR& pair);
    WYDatetimeRange(const TIMEDATE& td);
    WYDatetimeRange(const WYDatetimeRange& other);
    // Both ends from a value with a date or a time; from any other value (null, minimum,
    // maximum, all wildcard) a range with neither end defined.
    WYDatetimeRange(const WYDatetime& dt);
    // The element's range: both ends of a range element, the begin alone of a single
    // date/time (include wydatetimes.h).
    WYDatetimeRange(const WYDatetimesElement& element);
    ~WYDatetimeRange() override;

    WYDatetimeRange& operator=(const WYDatetimeRange& other);
    // As the constructor, except that the minimum, maximum and all-wildcard values are kept as
    // both ends (still undefined).
    WYDatetimeRange& operator=(const WYDatetime& dt);
    WYDatetimeRange& operator=(const WYDatetimesElement& element);

    WYCLASSID GetClassID() const override;

    // The ends as values (thrown failures).
    WYDatetime GetBegin() const;
    WYDatetime GetEnd() const;
    // Always 0: a value without date and time makes the end undefined.
    unsigned long SetBegin(const WYDatetime& dt);
    unsigned long SetEnd(const WYDatetime& dt);
    // Parses the text (a failure is thrown and leaves the range as it was).
    unsigned long SetBegin(const WYString& text);
    unsigned long SetEnd(const WYString& text);
    // The pair inside the object; 0xC000001E when neither end is defined.
    TIMEDATE_PAIR* GetTIMEDATEPAIR() const;

    int IsNull() const { return BeginDefined ? 0 : 1; }
    int IsBeginDefined() const { return BeginDefined ? 1 : 0; }
    int IsEndDefined() const { return EndDefined ? 1 : 0; }

    // Text through the engine: "begin - end", or the begin alone without an end; status words.
    unsigned long GetText(WYString* text) const { return GetText(text, nullptr, nullptr); }
    unsigned long GetText(const WYDatetimeFormat& format, const WYInternational& intl, WYString* text) const {
        return GetText(text, const_cast<WYDatetimeFormat*>(&format), const_cast<WYInternational*>(&intl));
    }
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
