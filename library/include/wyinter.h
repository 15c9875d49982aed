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

enum WYTIMEFORMAT : int {
    WYTIMEFORMAT_HMS = 0,   // hours, minutes, seconds
    WYTIMEFORMAT_HM = 1,    // hours and minutes
    WYTIMEFORMAT_HMSH = 2   // hours, minutes, seconds, hundredths
};

enum WYTIMEZONEDISPLAY : int {
    WYTIMEZONEDISPLAY_NEVER = 0,
    WYTIMEZONEDISPLAY_ALWAYS = 1,
    WYTIMEZONEDISPLAY_SOMETIMES = 2
};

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
    WYInternational();
    WYInternational(const WYInternational& other);
    ~WYInternational() override;
    WYInternational& operator=(const WYInternational& other);
    WYCLASSID GetClassID() const override;

    // The record inside the object; throws 0xC000001E on an object no session made.
    INTLFORMAT* GetINTLFORMAT();
    // 1 when the engine environment entry "Preferences" has bit 0x4000 (metric units).
    int GetUseMetricMeasurements() const;

    // Getters throw 0xC000001E on an object no session made.
    WYString GetAMString() const;
    WYString GetPMString() const;
    WYString GetCurrencySymbol() const;
    WYString GetThousandSeparator() const;
    WYString GetDecimalSeparator() const;
    WYString GetDateSeparator() const;
    WYString GetTimeSeparator() const;
    WYString GetYesterdayString() const;
    WYString GetTodayString() const;
    WYString GetTomorrowString() const;
    unsigned long GetCurrencyDigits() const;
    int GetCurrencySymbolSuffix() const;
    int GetCurrencySpace() const;
    int GetLeadingZero() const;
    int Get24HourFormat() const;
    int GetDSTObserved() const;
    // The first of the bits 0x20, 0x40, 0x80 that is set; 0x20 when none is.
    WYDATEORDER GetDateOrder() const;
    WYTIMEZONE GetTimeZone() const;

    // Text setters: the text (in engine bytes) must be shorter than its field: at most 4
    // bytes for the separators, AM, PM and currency texts, at most 31 for the day words;
    // 0xC000001A otherwise, 0xC0000017 for a null string. Status words.
    unsigned long SetAMString(const WYString& text);
    unsigned long SetPMString(const WYString& text);
    unsigned long SetCurrencySymbol(const WYString& text);
    unsigned long SetThousandSeparator(const WYString& text);
    unsigned long SetDecimalSeparator(const WYString& text);
    unsigned long SetDateSeparator(const WYString& text);
    unsigned long SetTimeSeparator(const WYString& text);
    unsigned long SetYesterdayString(const WYString& text);
    unsigned long SetTodayString(const WYString& text);
    unsigned long SetTomorrowString(const WYString& text);
    // 0 to 15; 0xC000001A otherwise.
    unsigned long SetCurrencyDigits(unsigned long digits);
    // Clears the three date-order bits and sets the given ones.
    unsigned long SetDateOrder(WYDATEORDER order);
    unsigned long SetTimeZone(WYTIMEZONE zone);
    // Flag setters: nonzero sets, 0 clears; they throw 0xC000001E on an object no session made.
    void SetCurrencySymbolSuffix(int on);
    void SetCurrencySpace(int on);
    void SetLeadingZero(int on);
    void Set24HourFormat(int on);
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
    WYDatetimeFormat(const TFMT& format);
    WYDatetimeFormat(const WYDatetimeFormat& other);
    ~WYDatetimeFormat() override;
    WYDatetimeFormat& operator=(const WYDatetimeFormat& other);
    WYDatetimeFormat& operator=(const TFMT& format);
    WYCLASSID GetClassID() const override;

    WYDATEFORMAT GetDateFormat() const;
    WYTIMEFORMAT GetTimeFormat() const;
    WYTIMEZONEDISPLAY GetTimeZoneDisplay() const;
    WYDATETIMEDISPLAY GetDatetimeDisplay() const;
    // Each stores the low byte of the value and returns 0.
    unsigned long SetDateFormat(WYDATEFORMAT format);
    unsigned long SetTimeFormat(WYTIMEFORMAT format);
    unsigned long SetTimeZoneDisplay(WYTIMEZONEDISPLAY display);
    unsigned long SetDatetimeDisplay(WYDATETIMEDISPLAY display);
    TFMT* GetTFMT() { return &Record; }

private:
    TFMT Record;
};

#endif
