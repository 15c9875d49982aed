// Buttons: a new formula button's records, the kind of action a button holds and its formula,
// the label, width and wrapping kept in the button record, the units of the width, and the
// button handle.
#include "rthandles.h"
#include "rtkinds.h"

#include <cmath>
#include <cstring>

namespace {

using wy::RTAccess;

// Bytes in a button record before the label text. Added to the label's length it gives the
// record's length, which must fit in a WORD.
constexpr unsigned long kButtonFixed = 16;
// Neither 0x80 nor 0x100 is set in this value, so GetActionType reads a begin record with these
// flags as a formula.
constexpr DWORD kFormulaFlags = 0x10010009;
// A bit of the flag word at offset 4 of the button record. It is set when the label must not wrap,
// so a zero word means wrapping.
constexpr WORD kNoWrap = 0x0002;

// The put and get helpers copy bytes because fields may lie at offsets unsuitable for a direct
// WORD or DWORD access. The string must already reach past the field.
void put16(std::string& bytes, std::size_t at, WORD value) { std::memcpy(&bytes[at], &value, 2); }
void put32(std::string& bytes, std::size_t at, DWORD value) { std::memcpy(&bytes[at], &value, 4); }

WORD get16(const std::string& bytes, std::size_t at) {
    WORD value = 0;
    std::memcpy(&value, &bytes[at], 2);
    return value;
}

// A hotspot-begin record of type 3 with its data.
std::string beginRecord(WORD signature, DWORD flags, const std::string& data) {
    // The fixed part is 12 bytes: signature at 0, whole length at 2, type at 4, flags at 6 and
    // data length at 10. With 20 bytes of data the lengths are 32 and 20. Callers must make sure
    // that 12 plus the data fits in a WORD, since the casts would cut it off.
    std::string record(12, '\0');
    put16(record, 0, signature);
    put16(record, 2, static_cast<WORD>(12 + data.size()));
    put16(record, 4, 3);
    put32(record, 6, flags);
    put16(record, 10, static_cast<WORD>(data.size()));
    return record + data;
}

// A new plain object holding the record.
WYRTObject newRecord(WORD signature, WYRTTYPE type, const std::string& bytes) {
    auto* body = new WYRTObjectBody(signature);
    body->SetType(type);
    // The handle is made before the record is filled, so the body is already held if the throw
    // below happens.
    const WYRTObject handle = RTAccess::Handle(body);
    const unsigned long status = wy::ReplaceRecord(body, bytes);
    if (status) wy::Throw(status);
    return handle;
}

}  // namespace

// ---- The button body -------------------------------------------------------------------------------------

WYButtonBody::WYButtonBody(const WYString& label, const WYFormula& formula)
    : WYRTHoldingElementBody(static_cast<WORD>(0xFFA9)) {
    SetType(WYRTTYPE_BUTTON);
    // An empty label is accepted, but a null label and a null or empty formula are not.
    if (label.IsNull() || formula.IsNull() || formula.GetCodeLength() == 0) wy::Throw(WYERR_INVALID_PARAMETER);
    const std::string code(formula.GetCode(), formula.GetCodeLength());
    // Both record lengths are stored as WORDs, which leaves at most 65523 bytes of code and 65519
    // bytes of label.
    if (12 + code.size() > 0xFFFF || kButtonFixed + label.GetBufLength() > 0xFFFF) wy::Throw(WYERR_INVALID_PARAMETER);
    unsigned long status = wy::ReplaceRecord(this, beginRecord(0xFFA9, kFormulaFlags, code));
    if (status) wy::Throw(status);

    // The flag word at offset 4 stays 0, so a new button wraps its label. The 2880 at offset 6 is
    // the width in twips, which is 2 inches.
    std::string button(kButtonFixed, '\0');
    put16(button, 0, 0xFFAB);
    put16(button, 2, static_cast<WORD>(kButtonFixed + label.GetBufLength()));
    put16(button, 6, 2880);
    put16(button, 10, 5);
    put32(button, 12, 0x0A000001);
    button.append(label.GetBuf(), label.GetBufLength());
    const WYRTObject record = newRecord(0xFFAB, WYRTTYPE_BUTTON_RECORD, button);
    // The button record and the hotspot end are held by this body, with the end placed after any
    // children so that it closes the hotspot behind them.
    HeldObjects.add(RTAccess::Body(record), 0);

    const std::string endBytes{char(0xAA), char(ODSLength(_CDHOTSPOTEND))};
    const WYRTObject end = newRecord(0xAA, WYRTTYPE_HOTSPOT_END, endBytes);
    HeldObjects.add(RTAccess::Body(end), wy::HeldRecords::kAfterChildren);
}

// Works from the flags of the begin record. Another signature or a failed read leaves them 0, and
// the answer is then a formula. The simple-actions bit is tested first, so flags of 0x180 give
// simple actions and not a script.
WYACTIONTYPE WYButtonBody::GetActionType() {
    const WORD signature = GetCDSignature();
    wy::HotspotBegin begin{};
    if ((signature == 0xFFAD || signature == 0xFFA9) && ReadODS(_CDHOTSPOTBEGIN, &begin, 0) != 0) begin.flags = 0;
    if (begin.flags & 0x80) return WYACTIONTYPE_SIMPLE_ACTIONS;
    if (begin.flags & 0x100) return WYACTIONTYPE_SCRIPT;
    return WYACTIONTYPE_FORMULA;
}

unsigned long WYButtonBody::GetFormula(WYFormula* formula) {
    if (!formula) return wy::Report(WYERR_NULL_POINTER);
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (GetActionType() != WYACTIONTYPE_FORMULA) return wy::Report(WYERR_WRONG_TYPE);
    // A formula type is also the answer when no flag bit is set, so the signature is checked as
    // well: only a 0xFFA9 record is read for code here.
    if (GetCDSignature() != 0xFFA9) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    wy::HotspotBegin begin{};
    std::string code;
    const unsigned long status = wy::ReadHotspotData(this, &begin, &code);
    if (status) return status;
    return formula->SetCode(code.data(), static_cast<unsigned long>(code.size()), 0);
}

unsigned long WYButtonBody::SetFormula(const WYFormula& formula) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (formula.IsNull() || formula.GetCodeLength() == 0) return wy::Report(WYERR_NULL_POINTER);
    const std::string code(formula.GetCode(), formula.GetCodeLength());
    // The code follows 12 fixed bytes, and their sum must fit in the record's WORD length.
    if (12 + code.size() > 0xFFFF) return wy::Report(WYERR_INVALID_PARAMETER);
    // The first record changes before the records of the other kinds go: a failure changes
    // nothing.
    unsigned long status = wy::ReplaceRecord(this, beginRecord(0xFFA9, kFormulaFlags, code));
    if (status) return status;
    while (WYRTObjectBody* action = HeldObjects.find(WYRTTYPE_ACTION_RECORD, true)) HeldObjects.remove(action);
    while (WYRTObjectBody* second = HeldObjects.find(WYRTTYPE_BUTTON_HOTSPOT, true)) HeldObjects.remove(second);
    // A new 0xFFA9 begin record is ended by 0xAA.
    if (WYRTObjectBody* end = HeldObjects.find(WYRTTYPE_HOTSPOT_END, true)) {
        // The button may have had a begin record of another kind before, so its end record is
        // rewritten to match the new one. If there is no end record, nothing is added.
        const BYTE record[2] = {0xAA, static_cast<BYTE>(ODSLength(_CDHOTSPOTEND))};
        status = end->WriteODS(_CDHOTSPOTEND, record, 0, 0);
        if (status) return status;
        end->SetDirty(TRUE);
    }
    return SetDirty(TRUE);
}

// The readers and setters of label, width and wrapping all start here. On success the string has
// at least 16 bytes and ends where the label ends, so the fixed fields can be read without further
// checks.
unsigned long WYButtonBody::ReadButtonRecord(std::string* record) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    WYRTObjectBody* body = ButtonRecord();
    if (!body) return wy::Report(WYERR_CORRUPT);
    const unsigned long size = body->RecordSize();
    if (size < kButtonFixed) return wy::Report(WYERR_CORRUPT);
    record->assign(size, '\0');
    const unsigned long status = body->Read(size, &(*record)[0], 0);
    if (status) return status;
    // The label ends where the record's length says, inside the record.
    const WORD length = get16(*record, 2);
    // A stored record of 40 bytes with a length field of 38 gives a 22-byte label, and the last 2
    // bytes are dropped. A length below 16 or beyond the stored size is reported as corrupt.
    if (length < kButtonFixed || length > size) return wy::Report(WYERR_CORRUPT);
    record->resize(length);
    return 0;
}

// Replaces the whole button record and then marks the button itself as changed, not only the
// record it holds.
unsigned long WYButtonBody::WriteButtonRecord(const std::string& record) {
    WYRTObjectBody* body = ButtonRecord();
    if (!body) return wy::Report(WYERR_CORRUPT);
    const unsigned long status = wy::ReplaceRecord(body, record);
    if (status) return status;
    return SetDirty(TRUE);
}

unsigned long WYButtonBody::GetLabel(WYString* label) {
    std::string record;
    const unsigned long status = ReadButtonRecord(&record);
    if (status) return status;
    // Everything after the fixed part is label. It may be empty, which is handled apart because
    // there are then no bytes to convert.
    const std::string bytes = record.substr(kButtonFixed);
    *label = bytes.empty() ? WYString("")
                           : WYString(reinterpret_cast<const int*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    return 0;
}

unsigned long WYButtonBody::SetLabel(const WYString& label) {
    if (label.IsNull()) return wy::Report(WYERR_NULL_POINTER);
    if (kButtonFixed + label.GetBufLength() > 0xFFFF) return wy::Report(WYERR_INVALID_PARAMETER);
    std::string record;
    const unsigned long status = ReadButtonRecord(&record);
    if (status) return status;
    // Cuts off the old label but keeps the fixed part, so width and wrapping survive. The length
    // is then written anew, because ReadButtonRecord finds the label's end by it: a 5-byte label
    // gives 21.
    record.resize(kButtonFixed);
    record.append(label.GetBuf(), label.GetBufLength());
    put16(record, 2, static_cast<WORD>(record.size()));
    return WriteButtonRecord(record);
}

unsigned long WYButtonBody::GetWidthTwips(DWORD* twips) {
    std::string record;
    const unsigned long status = ReadButtonRecord(&record);
    // The output is written only on success; after an error the caller's value is unchanged.
    if (!status) *twips = get16(record, 6);
    return status;
}

unsigned long WYButtonBody::SetWidthTwips(DWORD twips) {
    // The width is a WORD of the record.
    if (twips > 0xFFFF) return wy::Report(WYERR_INVALID_PARAMETER);
    std::string record;
    const unsigned long status = ReadButtonRecord(&record);
    if (status) return status;
    put16(record, 6, static_cast<WORD>(twips));
    return WriteButtonRecord(record);
}

unsigned long WYButtonBody::GetWrapText(int* wrap) {
    std::string record;
    const unsigned long status = ReadButtonRecord(&record);
    // The stored bit means no wrapping, so the answer is its opposite.
    if (!status) *wrap = (get16(record, 4) & kNoWrap) ? FALSE : TRUE;
    return status;
}

unsigned long WYButtonBody::SetWrapText(int wrap) {
    std::string record;
    const unsigned long status = ReadButtonRecord(&record);
    if (status) return status;
    const WORD flags = get16(record, 4);
    // Only the value 1 turns wrapping on; any other value, such as 2, turns it off. The other
    // flags are kept: 0x0006 becomes 0x0004 with 1 and stays 0x0006 with 0.
    put16(record, 4, static_cast<WORD>(wrap == 1 ? (flags & ~kNoWrap) : (flags | kNoWrap)));
    return WriteButtonRecord(record);
}

// The default is resolved on the first request and the result is kept. This does not mark the
// button as changed.
WYUNITS WYButtonBody::GetUnits() {
    if (Units == WYUNITS_DEFAULT) Units = static_cast<std::uint8_t>(WYPABDefinitionBody::ResolveUnits(WYUNITS_DEFAULT));
    return static_cast<WYUNITS>(Units);
}

// Changes only how the width is expressed, not the stored twips: 1440 is 1 in inches and 2.54 in
// centimetres. The default is resolved before the comparison, so choosing the units already in use
// does not mark the button as changed.
void WYButtonBody::SetUnits(WYUNITS units) {
    const WYUNITS resolved = units == WYUNITS_DEFAULT ? WYPABDefinitionBody::ResolveUnits(units) : units;
    if (resolved != GetUnits()) {
        Units = static_cast<std::uint8_t>(resolved);
        SetDirty(TRUE);
    }
}

// ---- The handle ------------------------------------------------------------------------------------------

namespace {

// Used by the methods that return a status. Those that return a value go through GetButtonBody and
// throw instead.
template <class Op>
unsigned long withButton(const WYRTObject& handle, Op op) {
    return wy::WithBody<WYButtonBody>(handle, op);
}

}  // namespace

WY_RT_HANDLE(WYButton, WYRTElement, WYRTTYPE_BUTTON, true, WYCLASSID_WYBUTTON)

WYButton::WYButton(const WYString& label, const WYFormula& formula) {
    wy::RequireStarted();
    BindBody(new WYButtonBody(label, formula));
}

WYButtonBody* WYButton::GetButtonBody() const {
    auto* body = static_cast<WYButtonBody*>(GetRTObjectBody());
    if (!body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return body;
}

WYACTIONTYPE WYButton::GetActionType() const { return GetButtonBody()->GetActionType(); }

unsigned long WYButton::GetFormula(WYFormula* formula) const {
    return withButton(*this, [&](WYButtonBody* body) { return body->GetFormula(formula); });
}

unsigned long WYButton::SetFormula(const WYFormula& formula) {
    return withButton(*this, [&](WYButtonBody* body) { return body->SetFormula(formula); });
}

WYString WYButton::GetLabel() const {
    WYString label;
    const unsigned long status = GetButtonBody()->GetLabel(&label);
    if (status) wy::Throw(status);
    return label;
}

unsigned long WYButton::SetLabel(const WYString& label) {
    return withButton(*this, [&](WYButtonBody* body) { return body->SetLabel(label); });
}

WYUNITS WYButton::GetUnits() const { return GetButtonBody()->GetUnits(); }

unsigned long WYButton::SetUnits(WYUNITS units) {
    // Relies on the enumeration running from inches to default. The test comes before the body
    // narrows the value to 8 bits.
    if (units < WYUNITS_INCHES || units > WYUNITS_DEFAULT) return wy::Report(WYERR_INVALID_PARAMETER);
    return withButton(*this, [&](WYButtonBody* body) -> unsigned long {
        body->SetUnits(units);
        return 0;
    });
}

double WYButton::GetWidth() const {
    WYButtonBody* body = GetButtonBody();
    DWORD twips = 0;
    const unsigned long status = body->GetWidthTwips(&twips);
    if (status) wy::Throw(status);
    // The record holds twips, 1440 to the inch. A width of 2880 is returned as 2880, as 2 in
    // inches, or as 5.08 in centimetres, which is the remaining case.
    switch (body->GetUnits()) {
    case WYUNITS_TWIPS:
        return twips;
    case WYUNITS_INCHES:
        return twips / 1440.0;
    default:
        return twips * 2.54 / 1440.0;
    }
}

unsigned long WYButton::SetWidth(double width) {
    return withButton(*this, [&](WYButtonBody* body) -> unsigned long {
        double twips = width;
        if (body->GetUnits() == WYUNITS_INCHES)
            twips = width * 1440;
        else if (body->GetUnits() != WYUNITS_TWIPS)
            twips = width * 1440 / 2.54;
        // Fractions of a twip are dropped: 1.5 inches is 2160 exactly, but 1 centimetre is 566.9
        // and is stored as 566, so it reads back slightly smaller.
        twips = std::trunc(twips);
        // Written as a negated test so that a NaN is refused too. The range has to be checked
        // before the cast, because converting a double that does not fit in a DWORD is undefined.
        if (!(twips >= 0) || twips > 0xFFFF) return wy::Report(WYERR_INVALID_PARAMETER);
        return body->SetWidthTwips(static_cast<DWORD>(twips));
    });
}

int WYButton::GetWrapText() const {
    int wrap = FALSE;
    const unsigned long status = GetButtonBody()->GetWrapText(&wrap);
    if (status) wy::Throw(status);
    return wrap;
}

unsigned long WYButton::SetWrapText(int wrap) {
    return withButton(*this, [&](WYButtonBody* body) { return body->SetWrapText(wrap); });
}
