// wynumber.h - the plain number value and the number format record.
#ifndef WYNUMBER_H
#define WYNUMBER_H

#include "wycommon.h"
#include "wyinter.h"
#include "wystring.h"
#include "npendrel_time.h"

// Number styles (the engine's codes).
enum WYNUMBERFORMAT : int {
    WYNUMBERFORMAT_GENERAL = 0,
    WYNUMBERFORMAT_FIXED = 1,
    WYNUMBERFORMAT_SCIENTIFIC = 2,
    WYNUMBERFORMAT_CURRENCY = 3
};

class WYNumberFormat;

// One 8-byte floating-point number, with conversions from and to engine text. It has no base
// class and no virtual operations, and is copied bit for bit.
class WYAPI WYNumber {
public:
    // The number 0.0.
    WYNumber() = default;
    // The number value.
    WYNumber(const double& value) : Value(value) {}
    // A copy of the other number.
    WYNumber(const WYNumber& other) = default;
    // Reads the text as a number (the engine's rules, no international settings). Text that
    // does not read as a number to its end gives status 1029, a null string
    // WYERR_NULL_STRING (0xC0000025), a library not started WYERR_NOT_INITIALIZED; the number
    // is 0.0 then. With status given, the status is stored there and a failure is thrown only
    // in throw-all mode; with status null, a failure is thrown.
    WYNumber(const WYString& text, unsigned long* status);
    // Nothing to free.
    ~WYNumber() {}

    // Takes the value.
    WYNumber& operator=(const double& value) {
        Value = value;
        return *this;
    }
    // Takes the other number's value.
    WYNumber& operator=(const WYNumber& other) {
        if (&other != this) Value = other.Value;
        return *this;
    }
    // Reads the text as the constructor from text does; a failure is always thrown (the
    // number is 0.0 then).
    WYNumber& operator=(const WYString& text);

    // The value.
    // @{
    double GetValue() const { return Value; }
    operator double() const { return Value; }
    // @}

    // The number as text with the engine's default format and international settings, or
    // with the given format and settings. WYERR_NULL_POINTER for a null text,
    // WYERR_UNINITIALIZED_ARGUMENT (0xC000001F) for settings of no session, WYERR_CONVERSION
    // (0xC0000021) when the engine cannot format the number; text is unchanged on a failure.
    // @{
    unsigned long GetText(WYString* text) const { return GetText(text, nullptr, nullptr); }
    unsigned long GetText(const WYNumberFormat& format, const WYInternational& settings, WYString* text) const;
    // @}

private:
    friend class WYNumbersBody;
    unsigned long ConvertString(const WYString& text);
    unsigned long GetText(WYString* text, WYNumberFormat* format, WYInternational* settings) const;

    double Value = 0.0;
};

static_assert(sizeof(WYNumber) == 8, "WYNumber is one double");

// The engine's 4-byte number format record: digits (default 8), style (default general) and
// attributes (punctuated, parentheses, percentage).
class WYAPI WYNumberFormat : public WYPendrelClass {
public:
    // 8 digits, general style, no attributes.
    WYNumberFormat();
    // A copy of the engine's record.
    WYNumberFormat(const NFMT& format);
    // A copy of the record and of the other's session.
    WYNumberFormat(const WYNumberFormat& other);
    // Nothing to free.
    ~WYNumberFormat() override;
    // Copies the record only (the session stays).
    WYNumberFormat& operator=(const WYNumberFormat& other);
    // Copies the engine's record.
    WYNumberFormat& operator=(const NFMT& format);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYNUMBERFORMAT.

    // The record inside the object, for engine calls; valid while the object lives.
    NFMT* GetNFMT() { return &Record; }
    // The number of decimal digits, 0 to 255.
    unsigned long GetDigits() const { return Record.Digits; }
    // Sets the number of decimal digits from the low 8 bits of digits; always 0.
    unsigned long SetDigits(unsigned long digits);
    // The style: general, fixed, scientific or currency.
    WYNUMBERFORMAT GetFormat() const { return static_cast<WYNUMBERFORMAT>(Record.Format); }
    // Sets the style (0 to 3); WYERR_OUT_OF_RANGE (0xC000001A) for another value, returned,
    // never thrown, the style unchanged.
    unsigned long SetFormat(WYNUMBERFORMAT format);
    // 1 when numbers show thousands separators, else 0.
    int GetPunctuated() const { return (Record.Attributes & NATTR_PUNCTUATED) ? 1 : 0; }
    // 1 when negative numbers show in parentheses, else 0.
    int GetParentheses() const { return (Record.Attributes & NATTR_PARENS) ? 1 : 0; }
    // 1 when numbers show as a percentage, else 0.
    int GetPercentage() const { return (Record.Attributes & NATTR_PERCENT) ? 1 : 0; }
    // Thousands separators on (nonzero) or off (0); the other attributes stay.
    void SetPunctuated(int on) { SetAttribute(NATTR_PUNCTUATED, on); }
    // Parentheses for negative numbers on (nonzero) or off (0); the other attributes stay.
    void SetParentheses(int on) { SetAttribute(NATTR_PARENS, on); }
    // Percentage on (nonzero) or off (0); the other attributes stay.
    void SetPercentage(int on) { SetAttribute(NATTR_PERCENT, on); }

private:
    void SetAttribute(std::uint8_t bit, int on);

    NFMT Record;
};

#endif
