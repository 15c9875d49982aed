// Numbers and number formats: conversions between a double and engine text.
#include "wycoreint.h"
#include "wynumber.h"
#include "wylibrary.h"
#include "npendrel.h"

namespace {

// The status of text that does not read as a number to its end (an engine status).
constexpr unsigned long kNotANumber = ERR_NUMBER_TEXT;

}  // namespace

// ---- WYNumber -----------------------------------------------------------------------------

WYNumber::WYNumber(const WYString& text, unsigned long* status) {
    const unsigned long result = ConvertString(text);
    if (status) *status = result;
    // Without a status pointer a failure has no other way out and is thrown. With one, it is
    // thrown as well only when the library is set to throw errors.
    if (result && (!status || wy::ThrowingErrors())) wy::Throw(result);
}

WYNumber& WYNumber::operator=(const WYString& text) {
    // An assignment has no status to return, so failure throws; Value is then 0, not the former
    // number.
    const unsigned long status = ConvertString(text);
    if (status) wy::Throw(status);
    return *this;
}

// Returns its statuses without WYCheckStatus, leaving it to the constructor and the assignment
// whether to throw.
unsigned long WYNumber::ConvertString(const WYString& text) {
    Value = 0.0;
    if (!WYIsPendrelInitialized()) return WYERR_NOT_INITIALIZED;
    if (text.IsNull()) return WYERR_NULL_STRING;
    const char* start = text.GetBuf();
    const char* cursor = start;
    const unsigned long length = text.GetBufLength();
    double value = 0.0;
    // The cast keeps the low 16 bits of the length. For a text of 65537 bytes the engine is told
    // 1, and the end test below then refuses the text.
    const STATUS status = EngTextToNumber(nullptr, nullptr, &cursor, static_cast<WORD>(length), &value);
    // The whole text must be the number: the engine stops where the number ends.
    if (status != NOERROR || cursor != start + length) return kNotANumber;
    Value = value;
    return 0;
}

unsigned long WYNumber::GetText(const WYNumberFormat& format, const WYInternational& settings, WYString* text) const {
    // The pointer form takes non-const arguments because null is allowed there for either; this
    // form always passes both.
    return GetText(text, const_cast<WYNumberFormat*>(&format), const_cast<WYInternational*>(&settings));
}

unsigned long WYNumber::GetText(WYString* text, WYNumberFormat* format, WYInternational* settings) const {
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    if (!text) return WYCheckStatus(WYERR_NULL_POINTER);
    // Null settings are allowed and reach the engine as a null format, but a settings object
    // without a session is refused.
    if (settings && !settings->GetSession()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    char buffer[40];
    WORD length = 0;
    const STATUS status = EngTextFromNumber(settings ? settings->GetINTLFORMAT() : nullptr,
                                            format ? format->GetNFMT() : nullptr, &Value, buffer,
                                            static_cast<WORD>(sizeof buffer), &length);
    // An empty result counts as a failure too. The caller's string is assigned only after this
    // test.
    if (status != NOERROR || length == 0) return WYCheckStatus(WYERR_CONVERSION);
    *text = WYString(reinterpret_cast<const int*>(buffer), length);
    return 0;
}

// ---- WYNumberFormat -----------------------------------------------------------------------

WYNumberFormat::WYNumberFormat() : Record{8, NFMT_GENERAL, 0, 0} {}

WYNumberFormat::WYNumberFormat(const NFMT& format) : Record(format) {}

WYNumberFormat::WYNumberFormat(const WYNumberFormat& other) : WYPendrelClass(other), Record(other.Record) {}

WYNumberFormat::~WYNumberFormat() = default;

WYNumberFormat& WYNumberFormat::operator=(const WYNumberFormat& other) {
    if (&other != this) Record = other.Record;
    return *this;
}

WYNumberFormat& WYNumberFormat::operator=(const NFMT& format) {
    Record = format;
    return *this;
}

WYCLASSID WYNumberFormat::GetClassID() const { return WYCLASSID_WYNUMBERFORMAT; }

unsigned long WYNumberFormat::SetDigits(unsigned long digits) {
    // Only the low byte is kept, so 258 is stored as 2.
    Record.Digits = static_cast<BYTE>(digits & 0xFFu);
    return 0;
}

unsigned long WYNumberFormat::SetFormat(WYNUMBERFORMAT format) {
    const int style = static_cast<int>(format);
    // Styles run from 0 to 3; a value outside leaves the record unchanged.
    if (style < 0 || style > 3) return WYERR_OUT_OF_RANGE;
    Record.Format = static_cast<BYTE>(style);
    return 0;
}

void WYNumberFormat::SetAttribute(std::uint8_t bit, int on) {
    // The bit argument is a mask, and the other attributes keep their state: 0x05 with mask 0x04
    // switched off becomes 0x01.
    Record.Attributes = static_cast<BYTE>(on ? (Record.Attributes | bit) : (Record.Attributes & ~bit));
}
