// Subforms in rich text: a new computed subform with the empty runs around it, the name of a
// named subform and the formula of a computed one (bytes after the code kept), and the two
// subform handles.
#include "rthandles.h"
#include "rtkinds.h"
#include "wyrtsubf.h"

namespace {

using wy::RTAccess;

// Builds, reads and rewrites the record that places a subform in rich text: a fixed header
// followed by data, which is either a name with its zero byte or formula code. Both constructors
// write the header, append the data and finish in AddEndAndRuns. Bit 0x10 of the header flags
// tells the two kinds apart later, so GetName, GetFormula and SetFormula test it after reading the
// record. A named subform can also be resolved to its form note, which SubformNote keeps until
// Close. The handle classes at the end forward to this body.
constexpr DWORD kComputed = 0x10;

// A new held run outside the child list.
WYRTObject emptyRun() { return WYStylizedText(WYString("")); }

}  // namespace

// A null or empty formula throws before a record is written.
WYRTSubformBody::WYRTSubformBody(const WYFormula& formula) : WYRTHoldingElementBody(static_cast<WORD>(0xFFAD)) {
    if (formula.IsNull()) wy::Throw(WYERR_NULL_POINTER);
    if (formula.GetCodeLength() == 0) wy::Throw(WYERR_INVALID_PARAMETER);
    SetType(WYRTTYPE_COMPUTED_SUBFORM);
    // Flags 0x19 contain the kComputed bit (0x19 & 0x10 = 0x10); the named constructor's 0x09 does
    // not. The data length starts at 0 because the data is written next.
    wy::HotspotBegin begin{0xFFAD, static_cast<WORD>(ODSLength(_CDHOTSPOTBEGIN)), 14, 0x19, 0};
    unsigned long status = WriteODS(_CDHOTSPOTBEGIN, &begin, 0, 0);
    // The explicit length keeps zero bytes inside the code, which a plain C string would cut off.
    if (!status) status = wy::WriteHotspotData(this, std::string(formula.GetCode(), formula.GetCodeLength()), 0);
    if (status) wy::Throw(status);
    AddEndAndRuns();
}

// Only a null name is refused. An empty one is stored as a single zero byte; GetName then gives ""
// and FindSubformNote answers WYWARN_NOT_FOUND.
WYRTSubformBody::WYRTSubformBody(const WYString& name) : WYRTHoldingElementBody(static_cast<WORD>(0xFFAD)) {
    SetType(WYRTTYPE_SUBFORM);
    if (name.IsNull()) wy::Throw(WYERR_INVALID_PARAMETER);
    wy::HotspotBegin begin{0xFFAD, static_cast<WORD>(ODSLength(_CDHOTSPOTBEGIN)), 14, 0x09, 0};
    unsigned long status = WriteODS(_CDHOTSPOTBEGIN, &begin, 0, 0);
    // The name with its zero byte; a record past 16 bits is refused by the data write.
    if (!status) status = wy::WriteHotspotData(this, std::string(name.GetBuf(), name.GetBufLength()) + '\0', 0);
    if (status) wy::Throw(status);
    AddEndAndRuns();
}

// The end record 0xAE and the empty runs before and after a new subform.
void WYRTSubformBody::AddEndAndRuns() {
    WYStylizedText leading = emptyRun();
    WYStylizedText trailing = emptyRun();
    auto* end = new WYRTObjectBody(static_cast<WORD>(0xAE));
    end->SetType(WYRTTYPE_HOTSPOT_END);
    const WYRTObject endHandle = RTAccess::Handle(end);
    // Code and length take one byte each here, whereas the begin record stores both as WORDs.
    const std::string endRecord{char(0xAE), char(ODSLength(_CDHOTSPOTEND))};
    unsigned long status = wy::ReplaceRecord(end, endRecord);
    // Each step runs only if the one before succeeded. The first failure is thrown out of the
    // constructor, so the caller never gets a half-built subform.
    if (!status) status = SetLeadingText(&leading);
    if (!status) status = SetHotspotEnd(endHandle);
    if (!status) status = SetTrailingText(&trailing);
    if (status) wy::Throw(status);
}

// Drops the kept note before the base closes.
unsigned long WYRTSubformBody::Close() {
    SubformNote = WYNote();
    return WYRTHoldingElementBody::Close();
}

// The base copies first, and on failure SubformNote stays as it was. The class ID test is what
// makes the downcast of the source valid.
unsigned long WYRTSubformBody::CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) {
    const unsigned long status = WYRTHoldingElementBody::CopyFrom(source, options);
    if (status) return status;
    // A copy knows the same subform note.
    if (source->GetClassID() == WYCLASSID_WYRTSUBFORMBODY) SubformNote = static_cast<WYRTSubformBody*>(source)->SubformNote;
    return 0;
}

// The type is ignored and nothing is ever found; a non-null out is reset to an empty handle.
unsigned long WYRTSubformBody::FindFirst(WYRTTYPE, WYRTObject* out) {
    if (out) *out = WYRTObject();
    return WYWARN_NOT_FOUND;
}

unsigned long WYRTSubformBody::FindLast(WYRTTYPE, WYRTObject* out) {
    if (out) *out = WYRTObject();
    return WYWARN_NOT_FOUND;
}

// A named subform leaves the form's lists before the base removes it. If that fails, the element
// stays and the status is returned; a status thrown on the way is turned into a return value too.
unsigned long WYRTSubformBody::RemoveAndClose() {
    if (!Closed && !IsComputed()) {
        try {
            const unsigned long status = wy::LeaveFormLists(this, wy::FormNoteOf(this));
            if (status) return status;
        } catch (unsigned long status) {
            return status;
        }
    }
    return WYRTHoldingElementBody::RemoveAndClose();
}

unsigned long WYRTSubformBody::FindSubformNote(WYDatabaseBody* database, WYNote* note) {
    *note = WYNote();
    if (IsComputed()) return WYWARN_NOT_FOUND;
    if (!SubformNote.IsNull()) {
        *note = SubformNote;
        return 0;
    }
    // Without a database from the caller, the one holding this rich text is used.
    const bool own = database == nullptr;
    if (own) {
        WYRichText richText;
        const unsigned long status = GetRichText(&richText);
        // Not being inside a rich text is no error here: richText stays null, so database does
        // too, and the answer is WYWARN_NOT_FOUND.
        if (status && status != WYWARN_NOT_FOUND) return status;
        WYNoteBody* holder = richText.IsNull() ? nullptr : richText.GetRichTextBody()->GetNoteBody();
        database = holder ? holder->GetDatabaseBody() : nullptr;
    }
    if (!database) return WYWARN_NOT_FOUND;
    WYString name;
    unsigned long status = GetName(&name);
    if (status) return status;
    if (name.GetBufLength() == 0) return WYWARN_NOT_FOUND;
    status = database->FindFormNote(name, 1, note);
    if (status == WYERR_NO_MATCH) return WYWARN_NOT_FOUND;
    if (status) return status;
    // Only a note from the subform's own database is kept; one found in a caller's database must
    // not answer later calls.
    if (own) SubformNote = *note;
    return 0;
}

// For a computed subform this succeeds with an empty name, not with a warning.
unsigned long WYRTSubformBody::GetName(WYString* name) {
    wy::HotspotBegin begin{};
    std::string data;
    const unsigned long status = wy::ReadHotspotData(this, &begin, &data);
    if (status) return status;
    *name = WYString("");
    if (begin.flags & kComputed) return 0;
    // The name ends at its zero byte, which must lie inside the data.
    const std::size_t end = data.find('\0');
    if (end == std::string::npos) return wy::Report(WYERR_CORRUPT);
    // Data of "Main" plus its zero byte gives end = 4, so four characters are taken. With end = 0
    // the empty string set above stands.
    if (end) *name = WYString(reinterpret_cast<const int*>(data.data()), static_cast<unsigned long>(end));
    return 0;
}

// A named subform yields a null formula and WYWARN_NOT_FOUND.
unsigned long WYRTSubformBody::GetFormula(WYFormula* formula) {
    if (!formula) return wy::Report(WYERR_INVALID_PARAMETER);
    wy::HotspotBegin begin{};
    std::string code;
    const unsigned long status = wy::ReadHotspotData(this, &begin, &code);
    if (status) return status;
    if (!(begin.flags & kComputed)) {
        *formula = WYFormula();
        return WYWARN_NOT_FOUND;
    }
    return formula->SetCode(code.data(), static_cast<unsigned long>(code.size()), 0);
}

// The old record is replaced in one call at the end, after all tests, so a refused formula leaves
// it untouched.
unsigned long WYRTSubformBody::SetFormula(const WYFormula& formula) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (formula.IsNull()) return wy::Report(WYERR_NULL_POINTER);
    wy::HotspotBegin begin{};
    std::string code;
    unsigned long status = wy::ReadHotspotData(this, &begin, &code);
    if (status) return status;
    if (!(begin.flags & kComputed)) return wy::Report(WYERR_WRONG_TYPE);
    if (formula.GetCodeLength() == 0) return wy::Report(WYERR_NULL_POINTER);
    // Bytes after the old code (up to the record's length) stay after the new one.
    const unsigned long fixed = ODSLength(_CDHOTSPOTBEGIN);
    // Takes the smaller of the stated and the real length, so the Read below stays inside the
    // record.
    const unsigned long length = std::min<unsigned long>(begin.length, RecordSize());
    std::string rest;
    const unsigned long restStart = fixed + begin.dataLength;
    if (length > restStart) {
        rest.assign(length - restStart, '\0');
        status = Read(static_cast<unsigned long>(rest.size()), &rest[0], restStart);
        if (status) return status;
    }
    const std::string newCode(formula.GetCode(), formula.GetCodeLength());
    // Both length fields are WORDs; a total of 0x10000 would be stored as 0.
    if (fixed + newCode.size() + rest.size() > 0xFFFF) return wy::Report(WYERR_INVALID_PARAMETER);
    // The length covers header, code and kept bytes, dataLength the code alone. With 20 code bytes
    // and 2 kept ones they are fixed + 22 and 20, so the next SetFormula finds the same 2 bytes
    // again.
    begin.length = static_cast<WORD>(fixed + newCode.size() + rest.size());
    begin.dataLength = static_cast<WORD>(newCode.size());
    const std::string record(reinterpret_cast<const char*>(&begin), sizeof begin);
    return wy::ReplaceRecord(this, record + newCode + rest);
}

// ---- Handles ----------------------------------------------------------------------------------------

WY_RT_HANDLE(WYRTSubform, WYRTElement, WYRTTYPE_SUBFORM, true, WYCLASSID_WYRTSUBFORM)
WY_RT_HANDLE(WYRTComputedSubform, WYRTElement, WYRTTYPE_COMPUTED_SUBFORM, true, WYCLASSID_WYRTCOMPUTEDSUBFORM)

WYString WYRTSubform::GetName() const {
    // The name is returned by value, so a failing status can only be thrown.
    WYRTSubformBody* body = wy::RequireBody<WYRTSubformBody>(*this);
    WYString name;
    const unsigned long status = body->GetName(&name);
    if (status) wy::Throw(status);
    return name;
}

WYRTComputedSubform::WYRTComputedSubform(const WYFormula& formula) {
    // Must pass before a body is created.
    wy::RequireStarted();
    BindBody(new WYRTSubformBody(formula));
}

unsigned long WYRTComputedSubform::GetFormula(WYFormula* formula) const {
    return wy::WithBody<WYRTSubformBody>(*this, [&](WYRTSubformBody* body) { return body->GetFormula(formula); });
}

unsigned long WYRTComputedSubform::SetFormula(const WYFormula& formula) {
    return wy::WithBody<WYRTSubformBody>(*this, [&](WYRTSubformBody* body) { return body->SetFormula(formula); });
}
