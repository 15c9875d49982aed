// wyinter.h - international settings (separators, clock, currency, date order, zone) and the
// date/time text format record. Both are copies that the text conversions of dates, date
// ranges and numbers hand to the engine.
#ifndef WYINTER_H
#define WYINTER_H

#include "wycommon.h"
#include "wystring.h"
#include "npendrel_time.h"

// The engine's date orders (flag bits of the settings record).
enum WYDATEORDER : int {
    WYDATEORDER_MDY = 0x20,
    WYDATEORDER_DMY = 0x40,
    WYDATEORDER_YMD = 0x80
};

// An engine zone number: sign * (rule * 10000 + hh * 100 + mm), + west of UTC, - east of it,
// rule the daylight-saving rule (docs/engine.md "Zones and daylight saving"). Any engine zone
// number is a value of this type; the enumerators name a few.
enum WYTIMEZONE : std::int32_t {
    WYTIMEZONE_UTC = 0,
    WYTIMEZONE_LONDON = 10000,
    WYTIMEZONE_CENTRAL_EUROPE = -10100,
    WYTIMEZONE_EASTERN_EUROPE = -10200,
    WYTIMEZONE_INDIA = -530,
    WYTIMEZONE_JAPAN = -900,
    WYTIMEZONE_SYDNEY = -31000,
    WYTIMEZONE_US_EASTERN = 20500,
    WYTIMEZONE_US_CENTRAL = 20600,
    WYTIMEZONE_US_MOUNTAIN = 20700,
    WYTIMEZONE_US_PACIFIC = 20800
};

// Date/time text format codes (the engine's; stored without checking).
enum WYDATEFORMAT : int {
    WYDATEFORMAT_FULL = 0,       // month, day, 4-digit year
    WYDATEFORMAT_FULL2 = 1,      // month, day, 2-digit year
    WYDATEFORMAT_MONTHDAY = 2,   // month and day
    WYDATEFORMAT_MONTHYEAR = 3   // month and year
};

// How times are written.
enum WYTIMEFORMAT : int {
    WYTIMEFORMAT_HMS = 0,   // hours, minutes, seconds
    WYTIMEFORMAT_HM = 1,    // hours and minutes
    WYTIMEFORMAT_HMSH = 2   // hours, minutes, seconds, hundredths
};

// When the time zone is written.
enum WYTIMEZONEDISPLAY : int {
    WYTIMEZONEDISPLAY_NEVER = 0,
    WYTIMEZONEDISPLAY_ALWAYS = 1,
    WYTIMEZONEDISPLAY_SOMETIMES = 2
};

// Whether a date, a time or both are written.
enum WYDATETIMEDISPLAY : int {
    WYDATETIMEDISPLAY_DATE = 0,
    WYDATETIMEDISPLAY_TIME = 1,
    WYDATETIMEDISPLAY_DATETIME = 2,
    WYDATETIMEDISPLAY_RELATIVE = 3   // yesterday, today, tomorrow as words
};

// A copy of the engine's international settings. Only WYPendrelSession::GetInternational
// makes a valid one; a default-constructed object has no session and refuses every operation
// but GetUseMetricMeasurements. Changes stay in the copy.
class WYAPI WYInternational : public WYPendrelClass {
public:
    // An object no session made: every operation but GetUseMetricMeasurements refuses it.
    WYInternational();
    // A copy of the other's settings.
    WYInternational(const WYInternational& other);
    // Frees nothing of its own.
    ~WYInternational() override;
    // Takes the other's settings.
    WYInternational& operator=(const WYInternational& other);
    // WYCLASSID_WYINTERNATIONAL.
    WYCLASSID GetClassID() const override;

    // The record inside the object; throws 0xC000001E on an object no session made.
    INTLFORMAT* GetINTLFORMAT();
    // 1 when the engine environment entry "Preferences" has bit 0x4000 (metric units).
    int GetUseMetricMeasurements() const;

    // Getters throw 0xC000001E on an object no session made.
    WYString GetAMString() const;
    // The text after a time in the afternoon.
    WYString GetPMString() const;
    // The currency symbol.
    WYString GetCurrencySymbol() const;
    // The thousands separator.
    WYString GetThousandSeparator() const;
    // The decimal separator.
    WYString GetDecimalSeparator() const;
    // The separator of a date's parts.
    WYString GetDateSeparator() const;
    // The separator of a time's parts.
    WYString GetTimeSeparator() const;
    // The word for yesterday.
    WYString GetYesterdayString() const;
    // The word for today.
    WYString GetTodayString() const;
    // The word for tomorrow.
    WYString GetTomorrowString() const;
    // The digits after the decimal separator in currency.
    unsigned long GetCurrencyDigits() const;
    // 1 when the currency symbol follows the number, else 0.
    int GetCurrencySymbolSuffix() const;
    // 1 when a space separates the currency symbol and the number, else 0.
    int GetCurrencySpace() const;
    // 1 when hours below 10 get a leading zero, else 0.
    int GetLeadingZero() const;
    // 1 for the 24-hour clock, else 0.
    int Get24HourFormat() const;
    // 1 when daylight saving time is observed, else 0.
    int GetDSTObserved() const;
    // The first of the bits 0x20, 0x40, 0x80 that is set; 0x20 when none is.
    WYDATEORDER GetDateOrder() const;
    // The time zone of the settings.
    WYTIMEZONE GetTimeZone() const;

    // Text setters: the text (in engine bytes) must be shorter than its field: at most 4
    // bytes for the separators, AM, PM and currency texts, at most 31 for the day words;
    // 0xC000001A otherwise, 0xC0000017 for a null string. Status words.
    unsigned long SetAMString(const WYString& text);
    // Sets the text after a time in the afternoon.
    unsigned long SetPMString(const WYString& text);
    // Sets the currency symbol.
    unsigned long SetCurrencySymbol(const WYString& text);
    // Sets the thousands separator.
    unsigned long SetThousandSeparator(const WYString& text);
    // Sets the decimal separator.
    unsigned long SetDecimalSeparator(const WYString& text);
    // Sets the separator of a date's parts.
    unsigned long SetDateSeparator(const WYString& text);
    // Sets the separator of a time's parts.
    unsigned long SetTimeSeparator(const WYString& text);
    // Sets the word for yesterday.
    unsigned long SetYesterdayString(const WYString& text);
    // Sets the word for today.
    unsigned long SetTodayString(const WYString& text);
    // Sets the word for tomorrow.
    unsigned long SetTomorrowString(const WYString& text);
    // 0 to 15; 0xC000001A otherwise.
    unsigned long SetCurrencyDigits(unsigned long digits);
    // Clears the three date-order bits and sets the given ones.
    unsigned long SetDateOrder(WYDATEORDER order);
    // Sets the time zone (any engine zone number); 0.
    unsigned long SetTimeZone(WYTIMEZONE zone);
    // Flag setters: nonzero sets, 0 clears; they throw 0xC000001E on an object no session made.
    void SetCurrencySymbolSuffix(int on);
    // Puts a space between the currency symbol and the number (on nonzero) or not.
    void SetCurrencySpace(int on);
    // Gives hours below 10 a leading zero (on nonzero) or not.
    void SetLeadingZero(int on);
    // Uses the 24-hour clock (on nonzero) or the 12-hour clock.
    void Set24HourFormat(int on);
    // Observes daylight saving time (on nonzero) or not.
    void SetDSTObserved(int on);

private:
    friend class WYPendrelSession;
    WYInternational(const WYPendrelSession* session, INTLFORMAT* record);
    int IsValid() const;
    void RequireValid() const;
    void SetFlag(std::uint16_t bit, int on);
    unsigned long SetText(char* field, std::size_t size, const WYString& text);

    INTLFORMAT Record;
};

// The engine's 4-byte date/time text format record.
class WYAPI WYDatetimeFormat : public WYPendrelClass {
public:
    // Date format 0, time format 0, zone display 0, date/time display 2.
    WYDatetimeFormat();
    // The format of the engine's record.
    WYDatetimeFormat(const TFMT& format);
    // A copy of the other's format.
    WYDatetimeFormat(const WYDatetimeFormat& other);
    // Frees nothing of its own.
    ~WYDatetimeFormat() override;
    // Takes the other's format.
    WYDatetimeFormat& operator=(const WYDatetimeFormat& other);
    // Takes the engine's record.
    WYDatetimeFormat& operator=(const TFMT& format);
    // WYCLASSID_WYDATETIMEFORMAT.
    WYCLASSID GetClassID() const override;

    // How dates are written.
    WYDATEFORMAT GetDateFormat() const;
    // How times are written.
    WYTIMEFORMAT GetTimeFormat() const;
    // When the zone is written.
    WYTIMEZONEDISPLAY GetTimeZoneDisplay() const;
    // Whether a date, a time or both are written.
    WYDATETIMEDISPLAY GetDatetimeDisplay() const;
    // Each stores the low byte of the value and returns 0.
    unsigned long SetDateFormat(WYDATEFORMAT format);
    // Sets how times are written (the low byte stored); 0.
    unsigned long SetTimeFormat(WYTIMEFORMAT format);
    // Sets when the zone is written; 0.
    unsigned long SetTimeZoneDisplay(WYTIMEZONEDISPLAY display);
    // Sets whether a date, a time or both are written; 0.
    unsigned long SetDatetimeDisplay(WYDATETIMEDISPLAY display);
    // The record inside the object.
    TFMT* GetTFMT() { return &Record; }

private:
    TFMT Record;
};

#endif
