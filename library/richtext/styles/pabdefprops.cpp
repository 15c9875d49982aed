// The property operations of the paragraph definition handle: each reads or changes the record
// through the body; a null handle throws 0xC000001E from a value getter, returns it from a
// status getter and gets a new default definition before a change. Paragraph styles reach
// their definition through these.
#include "rtstyles.h"

#include <cstddef>
#include <cstring>

// ---- Properties of the handle --------------------------------------------------------------------------------------------

namespace {

// Copies the whole record out of the body, then lifts the two bytes at the byte offset `field`.
// memcpy is used because the offset comes in as a plain number and the bytes need not be aligned
// for a WORD. The offset must be that of a two-byte member, or the result mixes neighbouring
// fields. Any nonzero status is thrown, warnings included.
WORD wordAt(WYPABDefinitionBody* body, std::size_t field) {
    CDPABDEFINITION d{};
    const unsigned long status = body->ReadDefinition(&d);
    if (status) wy::Throw(status);
    WORD value = 0;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&d) + field, 2);
    return value;
}

// `second` picks the flags word the bit belongs to: false for the first, true for the second. The
// same bit value can mean different things in the two words, so the pair must match.
int flag(WYPABDefinitionBody* body, WORD bit, bool second) {
    int on = 0;
    const unsigned long status = body->GetFlag(bit, second, &on);
    if (status) wy::Throw(status);
    return on;
}

// Used by the setters that return void. Only statuses that WYIsError accepts are thrown, so a
// warning from the body is dropped here, whereas the getters above throw on any nonzero status.
void throwing(unsigned long status) {
    if (WYIsError(status)) wy::Throw(status);
}

// Value getters read the record; a failure is thrown.
template <class T, class Read>
T readValue(WYPABDefinitionBody* body, Read read) {
    // T occurs only in the return type and cannot be deduced, so callers name it. The value starts
    // zeroed and is handed back only when the read returned 0.
    T value{};
    const unsigned long status = read(body, &value);
    if (status) wy::Throw(status);
    return value;
}

}  // namespace

// This getter and those for line spacing and the spacing above and below differ only in the offset
// they give wordAt. A field that is not two bytes wide needs another way of reading.
unsigned short WYPABDefinition::GetAlignment() const {
    return wordAt(RequireDefinition(), offsetof(CDPABDEFINITION, Alignment));
}
// The setters with a return value pass on the body's status as it is, warnings included.
// DefinitionForChange runs before the body sees the value, so a null handle has its new definition
// even when the value is then refused.
unsigned long WYPABDefinition::SetAlignment(unsigned short alignment) {
    return DefinitionForChange()->SetAlignment(alignment);
}
unsigned short WYPABDefinition::GetLineSpacing() const {
    return wordAt(RequireDefinition(), offsetof(CDPABDEFINITION, LineSpacing));
}
unsigned long WYPABDefinition::SetLineSpacing(unsigned short spacing) {
    return DefinitionForChange()->SetLineSpacing(spacing);
}
unsigned short WYPABDefinition::GetSpacingAbove() const {
    return wordAt(RequireDefinition(), offsetof(CDPABDEFINITION, SpacingAbove));
}
unsigned long WYPABDefinition::SetSpacingAbove(unsigned short spacing) {
    return DefinitionForChange()->SetSpacingAbove(spacing);
}
unsigned short WYPABDefinition::GetSpacingBelow() const {
    return wordAt(RequireDefinition(), offsetof(CDPABDEFINITION, SpacingBelow));
}
unsigned long WYPABDefinition::SetSpacingBelow(unsigned short spacing) {
    return DefinitionForChange()->SetSpacingBelow(spacing);
}

// Passes a full word of flags rather than one bit. The false selects the first word; the next
// method passes true for the second.
void WYPABDefinition::SetCDPABDefinitionFlags(unsigned short flags) {
    throwing(DefinitionForChange()->SetFlagsWord(flags, false));
}

void WYPABDefinition::SetCDPABDefinitionFlags2(unsigned short flags) {
    throwing(DefinitionForChange()->SetFlagsWord(flags, true));
}

// The first-line indentation is kept as a kind, read here, and a number, read by
// GetFirstLineIndentationValue. Each has its own setter, so changing both takes two calls.
WYINDENTATION WYPABDefinition::GetFirstLineIndentation() const {
    return readValue<WYINDENTATION>(RequireDefinition(),
                                    [](WYPABDefinitionBody* b, WYINDENTATION* v) { return b->GetFirstLineIndentation(v); });
}

unsigned long WYPABDefinition::SetFirstLineIndentation(WYINDENTATION indentation) {
    return DefinitionForChange()->SetFirstLineIndentation(indentation);
}

double WYPABDefinition::GetFirstLineIndentationValue() const {
    return readValue<double>(RequireDefinition(),
                             [](WYPABDefinitionBody* b, double* v) { return b->GetFirstLineIndentationValue(v); });
}

unsigned long WYPABDefinition::SetFirstLineIndentationValue(double value) {
    return DefinitionForChange()->SetFirstLineIndentationValue(value);
}

double WYPABDefinition::GetFirstLineMargin() const {
    return readValue<double>(RequireDefinition(),
                             [](WYPABDefinitionBody* b, double* v) { return b->GetFirstLineMargin(v); });
}

double WYPABDefinition::GetLeftMargin() const {
    return readValue<double>(RequireDefinition(),
                             [](WYPABDefinitionBody* b, double* v) { return b->GetLeftMargin(v); });
}

unsigned long WYPABDefinition::SetLeftMargin(double margin) {
    return DefinitionForChange()->SetLeftMargin(margin);
}

double WYPABDefinition::GetRightMargin() const {
    return readValue<double>(RequireDefinition(),
                             [](WYPABDefinitionBody* b, double* v) { return b->GetRightMargin(v); });
}

unsigned long WYPABDefinition::SetRightMargin(double margin) {
    return DefinitionForChange()->SetRightMargin(margin);
}

WYLISTSTYLE WYPABDefinition::GetListStyle() const {
    return readValue<WYLISTSTYLE>(RequireDefinition(),
                                  [](WYPABDefinitionBody* b, WYLISTSTYLE* v) { return b->GetListStyle(v); });
}

unsigned long WYPABDefinition::SetListStyle(WYLISTSTYLE style) {
    return DefinitionForChange()->SetListStyle(style);
}

// Generates a getter and a setter for a property that is exactly one flag bit. Properties whose
// setting or reading involves more than that bit are written out by hand below. The getter throws
// on any nonzero status, the setter on errors alone.
#define WY_FLAG_PROPERTY(Get, Set, Bit, Second)                                       \
    int WYPABDefinition::Get() const { return flag(RequireDefinition(), Bit, Second); } \
    void WYPABDefinition::Set(int on) { throwing(DefinitionForChange()->SetFlag(Bit, Second, on)); }

// For example, the browser entry in this list reads PABFLAG2_HIDE_WEB with true, so it looks in
// the second word; the other entries pass false and look in the first.
WY_FLAG_PROPERTY(GetPageBreakBefore, SetPageBreakBefore, PABFLAG_PAGEBREAK, false)
WY_FLAG_PROPERTY(GetKeepLinesTogether, SetKeepLinesTogether, PABFLAG_KEEP_TOGETHER, false)
WY_FLAG_PROPERTY(GetKeepParagraphsTogether, SetKeepParagraphsTogether, PABFLAG_KEEP_WITH_NEXT, false)
WY_FLAG_PROPERTY(GetHideWhenCopying, SetHideWhenCopying, PABFLAG_HIDE_CO, false)
WY_FLAG_PROPERTY(GetHideFromClients, SetHideFromClients, PABFLAG_HIDE_NOTES, false)
WY_FLAG_PROPERTY(GetHideFromBrowsers, SetHideFromBrowsers, PABFLAG2_HIDE_WEB, true)
WY_FLAG_PROPERTY(GetHideIfFormula, SetHideIfFormula, PABFLAG_HIDE_IF, false)

#undef WY_FLAG_PROPERTY

int WYPABDefinition::GetHideWhenReading() const { return flag(RequireDefinition(), PABFLAG_HIDE_RO, false); }
// Goes through SetHidePlain instead of SetFlag because the reading bit has a preview partner:
// GetHideWhenReadingPreview hands the body PABFLAG_HIDE_RO together with PABFLAG_HIDE_PV. The
// editing bit below is treated the same way.
void WYPABDefinition::SetHideWhenReading(int on) {
    throwing(DefinitionForChange()->SetHidePlain(PABFLAG_HIDE_RO, on));
}
int WYPABDefinition::GetHideWhenEditing() const { return flag(RequireDefinition(), PABFLAG_HIDE_RW, false); }
void WYPABDefinition::SetHideWhenEditing(int on) {
    throwing(DefinitionForChange()->SetHidePlain(PABFLAG_HIDE_RW, on));
}

// Asks a dedicated body method instead of testing PABFLAG_HIDE_PR through flag(), although the
// setter changes just that bit. Do not fold this pair into the macro.
int WYPABDefinition::GetHideWhenPrinting() const {
    return readValue<int>(RequireDefinition(),
                          [](WYPABDefinitionBody* b, int* v) { return b->GetHideWhenPrinting(v); });
}
void WYPABDefinition::SetHideWhenPrinting(int on) {
    throwing(DefinitionForChange()->SetFlag(PABFLAG_HIDE_PR, false, on));
}

// The body gets the preview bit and its plain counterpart, as the answer depends on both. The
// setter names the preview bit alone and leaves the rest to SetHidePreview.
int WYPABDefinition::GetHideWhenReadingPreview() const {
    return readValue<int>(RequireDefinition(),
                          [](WYPABDefinitionBody* b, int* v) { return b->GetHidePreview(PABFLAG_HIDE_PV, PABFLAG_HIDE_RO, v); });
}
void WYPABDefinition::SetHideWhenReadingPreview(int on) {
    throwing(DefinitionForChange()->SetHidePreview(PABFLAG_HIDE_PV, on));
}
int WYPABDefinition::GetHideWhenEditingPreview() const {
    return readValue<int>(RequireDefinition(), [](WYPABDefinitionBody* b, int* v) {
        return b->GetHidePreview(PABFLAG_HIDE_PVE, PABFLAG_HIDE_RW, v);
    });
}
void WYPABDefinition::SetHideWhenEditingPreview(int on) {
    throwing(DefinitionForChange()->SetHidePreview(PABFLAG_HIDE_PVE, on));
}

WORD WYPABDefinition::GetPABID() const { return RequireDefinition()->GetPABID(); }

// The exception among the setters: a null handle is reported as an error and stays null, so an id
// can be given only to a definition that already exists.
unsigned long WYPABDefinition::SetPABID(WORD id) {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return Definition()->SetPABID(id);
}

WYUNITS WYPABDefinition::GetUnits() const { return RequireDefinition()->GetUnits(); }

unsigned long WYPABDefinition::SetUnits(WYUNITS units) { return DefinitionForChange()->SetUnits(units); }
