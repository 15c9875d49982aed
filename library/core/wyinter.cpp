// International settings and the date/time text format record.
#include "wycoreint.h"
#include "wyinter.h"
#include "npendrel.h"

#include <cstring>

namespace {

// Holds a session-bound copy of the engine's international settings record, and a separate small
// record that says how dates and times are to be written out. For the settings, text getters cut a
// string out of a fixed-size field, text setters go through one bounded copy, and yes/no options
// are single bits of one flags word. Access to the settings record depends on the object having a
// session: getters throw without one, while setters that return a status report the same error
// through it. The date/time format record has no such condition and simply stores its four choices
// as bytes.
constexpr const char* kModule = "wyinter";

// Mask of the three date order bits that share the flags word with the yes/no options.
// SetDateOrder clears them together so that two orders are not left set at once.
constexpr std::uint16_t kDateOrderBits = INTL_DATE_MDY | INTL_DATE_DMY | INTL_DATE_YMD;

// A text field of the record as a string: its bytes up to the NUL, never past the field.
WYString fieldText(const char* field, std::size_t size) {
    // The search stops at the field's size because a completely filled field may have no NUL. In a
    // 4-byte field, "AM" followed by a NUL gives length 2, while four non-NUL bytes give length 4.
    const void* end = std::memchr(field, 0, size);
    const std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : size;
    // The length is counted in bytes of the field, although the pointer is passed as a pointer to
    // int.
    return WYString(reinterpret_cast<const int*>(field), length);
}

}  // namespace

// ---- WYInternational ----------------------------------------------------------------------

WYInternational::WYInternational() : Record() {}

// The caller's record is copied, so later changes to either one do not reach the other, and the
// caller keeps ownership of its own.
WYInternational::WYInternational(const WYPendrelSession* session, INTLFORMAT* record) : WYPendrelClass(session) {
    WY_ASSERT_TEXT(record != nullptr, "intlformat", kModule);
    std::memcpy(&Record, record, sizeof Record);
}

WYInternational::WYInternational(const WYInternational& other) : WYPendrelClass(other) {
    std::memcpy(&Record, &other.Record, sizeof Record);
}

WYInternational::~WYInternational() = default;

WYInternational& WYInternational::operator=(const WYInternational& other) {
    // Besides saving work, this keeps memcpy from being called with the same source and
    // destination, which the language does not allow.
    if (&other == this) return *this;
    WYPendrelClass::operator=(other);
    std::memcpy(&Record, &other.Record, sizeof Record);
    return *this;
}

WYCLASSID WYInternational::GetClassID() const { return WYCLASSID_WYINTERNATIONAL; }

// Validity means having a session and nothing more; the contents of the record are not examined.
int WYInternational::IsValid() const { return GetSession() != nullptr ? 1 : 0; }

// Guard for methods that have no status to return, so the failure has to travel as an exception.
// Setters with a status result test IsValid themselves instead.
void WYInternational::RequireValid() const {
    if (!IsValid()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
}

// Hands out the object's own record, not a copy. Writes through the pointer show up in the getters
// at once and skip the setters' length and range checks, and the pointer must not outlive the
// object.
INTLFORMAT* WYInternational::GetINTLFORMAT() {
    RequireValid();
    return &Record;
}

// The answer comes from the engine's environment setting, read anew on each call, not from the
// record. It therefore needs no session, and no setter here changes it.
int WYInternational::GetUseMetricMeasurements() const {
    return (static_cast<std::uint32_t>(EngEnvGetInt("Preferences")) & 0x4000u) != 0 ? 1 : 0;
}

WYString WYInternational::GetAMString() const {
    RequireValid();
    return fieldText(Record.AMString, sizeof Record.AMString);
}

WYString WYInternational::GetPMString() const {
    RequireValid();
    return fieldText(Record.PMString, sizeof Record.PMString);
}

WYString WYInternational::GetCurrencySymbol() const {
    RequireValid();
    return fieldText(Record.CurrencyString, sizeof Record.CurrencyString);
}

WYString WYInternational::GetThousandSeparator() const {
    RequireValid();
    return fieldText(Record.ThousandString, sizeof Record.ThousandString);
}

WYString WYInternational::GetDecimalSeparator() const {
    RequireValid();
    return fieldText(Record.DecimalString, sizeof Record.DecimalString);
}

WYString WYInternational::GetDateSeparator() const {
    RequireValid();
    return fieldText(Record.DateString, sizeof Record.DateString);
}

WYString WYInternational::GetTimeSeparator() const {
    RequireValid();
    return fieldText(Record.TimeString, sizeof Record.TimeString);
}

WYString WYInternational::GetYesterdayString() const {
    RequireValid();
    return fieldText(Record.YesterdayString, sizeof Record.YesterdayString);
}

WYString WYInternational::GetTodayString() const {
    RequireValid();
    return fieldText(Record.TodayString, sizeof Record.TodayString);
}

WYString WYInternational::GetTomorrowString() const {
    RequireValid();
    return fieldText(Record.TomorrowString, sizeof Record.TomorrowString);
}

unsigned long WYInternational::GetCurrencyDigits() const {
    RequireValid();
    return Record.CurrencyDigits;
}

// The flag getters reduce the tested bit to exactly 1 or 0, so callers never see the bit's own
// value.
int WYInternational::GetCurrencySymbolSuffix() const {
    RequireValid();
    return (Record.Flags & INTL_CURRENCY_SUFFIX) ? 1 : 0;
}

int WYInternational::GetCurrencySpace() const {
    RequireValid();
    return (Record.Flags & INTL_CURRENCY_SPACE) ? 1 : 0;
}

int WYInternational::GetLeadingZero() const {
    RequireValid();
    return (Record.Flags & INTL_LEADING_ZERO) ? 1 : 0;
}

int WYInternational::Get24HourFormat() const {
    RequireValid();
    return (Record.Flags & INTL_24_HOUR) ? 1 : 0;
}

int WYInternational::GetDSTObserved() const {
    RequireValid();
    return (Record.Flags & INTL_DST) ? 1 : 0;
}

// The bits are tested in a fixed order, so MDY wins if several are set. A record with none of them
// set also reads as MDY.
WYDATEORDER WYInternational::GetDateOrder() const {
    RequireValid();
    if (Record.Flags & INTL_DATE_MDY) return WYDATEORDER_MDY;
    if (Record.Flags & INTL_DATE_DMY) return WYDATEORDER_DMY;
    if (Record.Flags & INTL_DATE_YMD) return WYDATEORDER_YMD;
    return WYDATEORDER_MDY;
}

WYTIMEZONE WYInternational::GetTimeZone() const {
    RequireValid();
    return static_cast<WYTIMEZONE>(Record.TimeZone);
}

// Shared by all the text setters. The session, null and length checks all come before the first
// write, so a refused call leaves the record untouched.
unsigned long WYInternational::SetText(char* field, std::size_t size, const WYString& text) {
    if (!IsValid()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (text.IsNull()) return WYCheckStatus(WYERR_NULL_POINTER);
    const unsigned long length = text.GetBufLength();
    // The field keeps its terminator; a text that does not fit leaves it as it was.
    if (length >= size) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    // The whole field is cleared first, which supplies the terminator and removes the old tail.
    // Without it, storing "x" over "abc" would read back as "xbc".
    std::memset(field, 0, size);
    std::memcpy(field, text.GetBuf(), length);
    return 0;
}

unsigned long WYInternational::SetAMString(const WYString& text) {
    return SetText(Record.AMString, sizeof Record.AMString, text);
}

unsigned long WYInternational::SetPMString(const WYString& text) {
    return SetText(Record.PMString, sizeof Record.PMString, text);
}

unsigned long WYInternational::SetCurrencySymbol(const WYString& text) {
    return SetText(Record.CurrencyString, sizeof Record.CurrencyString, text);
}

unsigned long WYInternational::SetThousandSeparator(const WYString& text) {
    return SetText(Record.ThousandString, sizeof Record.ThousandString, text);
}

unsigned long WYInternational::SetDecimalSeparator(const WYString& text) {
    return SetText(Record.DecimalString, sizeof Record.DecimalString, text);
}

unsigned long WYInternational::SetDateSeparator(const WYString& text) {
    return SetText(Record.DateString, sizeof Record.DateString, text);
}

unsigned long WYInternational::SetTimeSeparator(const WYString& text) {
    return SetText(Record.TimeString, sizeof Record.TimeString, text);
}

unsigned long WYInternational::SetYesterdayString(const WYString& text) {
    return SetText(Record.YesterdayString, sizeof Record.YesterdayString, text);
}

unsigned long WYInternational::SetTodayString(const WYString& text) {
    return SetText(Record.TodayString, sizeof Record.TodayString, text);
}

unsigned long WYInternational::SetTomorrowString(const WYString& text) {
    return SetText(Record.TomorrowString, sizeof Record.TomorrowString, text);
}

unsigned long WYInternational::SetCurrencyDigits(unsigned long digits) {
    if (!IsValid()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    // Accepts 0 to 15, which also fits the byte it is stored in; 16 is refused and the old value
    // stays.
    if (digits >= 16) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    Record.CurrencyDigits = static_cast<BYTE>(digits);
    return 0;
}

unsigned long WYInternational::SetDateOrder(WYDATEORDER order) {
    if (!IsValid()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    const std::uint16_t bits = static_cast<std::uint16_t>(static_cast<std::uint32_t>(order));
    // The old order has to be cleared before the new one is added: going from MDY to DMY, a
    // leftover MDY bit would still win in GetDateOrder. The enumerator's value goes in as flag
    // bits without translation, so the two sets of constants must agree.
    Record.Flags = static_cast<WORD>((Record.Flags & ~kDateOrderBits) | bits);
    return 0;
}

unsigned long WYInternational::SetTimeZone(WYTIMEZONE zone) {
    if (!IsValid()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    Record.TimeZone = static_cast<std::int32_t>(zone);
    return 0;
}

// The callers return nothing, so a missing session is thrown here. Any nonzero value turns the bit
// on, and the other bits are kept: flags 0x0005 with bit 0x0004 switched off become 0x0001.
void WYInternational::SetFlag(std::uint16_t bit, int on) {
    RequireValid();
    Record.Flags = static_cast<WORD>(on ? (Record.Flags | bit) : (Record.Flags & ~bit));
}

void WYInternational::SetCurrencySymbolSuffix(int on) { SetFlag(INTL_CURRENCY_SUFFIX, on); }
void WYInternational::SetCurrencySpace(int on) { SetFlag(INTL_CURRENCY_SPACE, on); }
void WYInternational::SetLeadingZero(int on) { SetFlag(INTL_LEADING_ZERO, on); }
void WYInternational::Set24HourFormat(int on) { SetFlag(INTL_24_HOUR, on); }
void WYInternational::SetDSTObserved(int on) { SetFlag(INTL_DST, on); }

// ---- WYDatetimeFormat ---------------------------------------------------------------------

WYDatetimeFormat::WYDatetimeFormat() : Record{TDFMT_FULL, TTFMT_HMS, TZFMT_NEVER, TSFMT_DATETIME} {}

// Takes a copy of the engine's record as it stands, without checking its four values.
WYDatetimeFormat::WYDatetimeFormat(const TFMT& format) : Record(format) {}

WYDatetimeFormat::WYDatetimeFormat(const WYDatetimeFormat& other) : WYPendrelClass(other), Record(other.Record) {}

WYDatetimeFormat::~WYDatetimeFormat() = default;

WYDatetimeFormat& WYDatetimeFormat::operator=(const WYDatetimeFormat& other) {
    if (&other != this) Record = other.Record;
    return *this;
}

WYDatetimeFormat& WYDatetimeFormat::operator=(const TFMT& format) {
    Record = format;
    return *this;
}

WYCLASSID WYDatetimeFormat::GetClassID() const { return WYCLASSID_WYDATETIMEFORMAT; }

// The stored byte is cast back unchecked, so a value taken over from an engine record comes out
// even if it matches no enumerator.
WYDATEFORMAT WYDatetimeFormat::GetDateFormat() const { return static_cast<WYDATEFORMAT>(Record.DateFormat); }
WYTIMEFORMAT WYDatetimeFormat::GetTimeFormat() const { return static_cast<WYTIMEFORMAT>(Record.TimeFormat); }
WYTIMEZONEDISPLAY WYDatetimeFormat::GetTimeZoneDisplay() const {
    return static_cast<WYTIMEZONEDISPLAY>(Record.TimeZoneDisplay);
}
WYDATETIMEDISPLAY WYDatetimeFormat::GetDatetimeDisplay() const {
    return static_cast<WYDATETIMEDISPLAY>(Record.DatetimeDisplay);
}

// Like the three setters after it, this needs no session, keeps only the low byte of the value and
// always returns 0.
unsigned long WYDatetimeFormat::SetDateFormat(WYDATEFORMAT format) {
    Record.DateFormat = static_cast<BYTE>(format);
    return 0;
}

unsigned long WYDatetimeFormat::SetTimeFormat(WYTIMEFORMAT format) {
    Record.TimeFormat = static_cast<BYTE>(format);
    return 0;
}

unsigned long WYDatetimeFormat::SetTimeZoneDisplay(WYTIMEZONEDISPLAY display) {
    Record.TimeZoneDisplay = static_cast<BYTE>(display);
    return 0;
}

unsigned long WYDatetimeFormat::SetDatetimeDisplay(WYDATETIMEDISPLAY display) {
    Record.DatetimeDisplay = static_cast<BYTE>(display);
    return 0;
}
