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
    WYNumber() = default;
    WYNumber(const double& value) : Value(value) {}
    WYNumber(const WYNumber& other) = default;
    // Converts the text. With status given, the conversion's status is stored there and a
    // failure (0.0) is thrown only in throw-all mode; without it, a failure is thrown. Text
    // that does not read as a number to its end is status 1029.
    WYNumber(const WYString& text, unsigned long* status);
    ~WYNumber() {}

    WYNumber& operator=(const double& value) {
        Value = value;
        return *this;
    }
    WYNumber& operator=(const WYNumber& other) {
        if (&other != this) Value = other.Value;
        return *this;
    }
    // Converts the text; a failure is always thrown.
    WYNumber& operator=(const WYString& text);

    double GetValue() const { return Value; }
    operator double() const { return Value; }

    // Text with the engine's default format and settings, or with the given ones; status
    // words (0xC0000021 when the engine cannot format the number).
    unsigned long GetText(WYString* text) const { return GetText(text, nullptr, nullptr); }
    unsigned long GetText(const WYNumberFormat& format, const WYInternational& settings, WYString* text) const;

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
    WYNumberFormat();
    WYNumberFormat(const NFMT& format);
    WYNumberFormat(const WYNumberFormat& other);
    ~WYNumberFormat() override;
    // Copies the record only (the session stays).
    WYNumberFormat& operator=(const WYNumberFormat& other);
    WYNumberFormat& operator=(const NFMT& format);
    WYCLASSID GetClassID() const override;

    NFMT* GetNFMT() { return &Record; }
    unsigned long GetDigits() const { return Record.Digits; }
    // Keeps the low 8 bits; always 0.
    unsigned long SetDigits(unsigned long digits);
    WYNUMBERFORMAT GetFormat() const { return static_cast<WYNUMBERFORMAT>(Record.Format); }
    // 0 to 3; 0xC000001A otherwise (returned, never thrown), the style unchanged.
    unsigned long SetFormat(WYNUMBERFORMAT format);
    int GetPunctuated() const { return (Record.Attributes & NATTR_PUNCTUATED) ? 1 : 0; }
    int GetParentheses() const { return (Record.Attributes & NATTR_PARENS) ? 1 : 0; }
    int GetPercentage() const { return (Record.Attributes & NATTR_PERCENT) ? 1 : 0; }
    void SetPunctuated(int on) { SetAttribute(NATTR_PUNCTUATED, on); }
    void SetParentheses(int on) { SetAttribute(NATTR_PARENS, on); }
    void SetPercentage(int on) { SetAttribute(NATTR_PERCENT, on); }

private:
    void SetAttribute(std::uint8_t bit, int on);

    NFMT Record;
};

#endif
