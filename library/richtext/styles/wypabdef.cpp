// Paragraph definitions: the record 0xFF82 (CDPABDEFINITION) with alignment, spacing, margins,
// first-line indentation, list style and hide options, read and written whole; the units
// margins are exchanged in; the unlinking of the preview hide options before a write; and the
// internal handle of the record.
#include "rtstyles.h"
#include "rthandledefs.h"
#include "wyinter.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kModule = "wypabdef";
constexpr WORD kSignature = SIG_CD_PABDEFINITION;
// Largest margin accepted, 45 inches. It fits an unsigned 16-bit WORD, so a value checked against
// it can be narrowed without loss of high bits.
constexpr long kMaxTwips = 64800;

WYINDENTATION kindOf(const CDPABDEFINITION& d) {
    if (d.FirstLineMargin == d.LeftMargin) return WYINDENTATION_NONE;
    return d.FirstLineMargin < d.LeftMargin ? WYINDENTATION_OUTDENT : WYINDENTATION_INDENT;
}

// The indentation amount a record holds: the distance between its first-line margin and its
// left margin, 360 twips when they are equal.
WORD indentationOf(const CDPABDEFINITION& d) {
    // The direction is dropped here and comes from kindOf: first-line margins of 1080 and 1800
    // beside a left margin of 1440 both give 360.
    const long difference = std::labs(static_cast<long>(d.FirstLineMargin) - static_cast<long>(d.LeftMargin));
    return difference ? static_cast<WORD>(difference) : 360;
}

// An outdent wider than the left margin stops at 0: left 200 with amount 360 gives 0, where a
// plain WORD subtraction would wrap. Only SetLeftMargin can reach that case, since the two
// indentation setters refuse such an outdent beforehand.
WORD firstLineFor(WORD left, WYINDENTATION kind, WORD amount) {
    switch (kind) {
    case WYINDENTATION_INDENT:
        return static_cast<WORD>(left + amount);
    case WYINDENTATION_OUTDENT:
        return amount > left ? 0 : static_cast<WORD>(left - amount);
    default:
        return left;
    }
}

void defaultRecord(CDPABDEFINITION* d, WORD pabID) {
    *d = CDPABDEFINITION{};
    d->Signature = kSignature;
    d->Length = ODSLength(_CDPABDEFINITION);
    d->PABID = pabID;
    // Equal margins of one inch mean no first-line indentation.
    d->LeftMargin = 1440;
    d->FirstLineMargin = 1440;
    // TabCount stays 0, so this position does not count as a stop; the first AddTab writes over
    // it.
    d->TabPositions[0] = 720;
    // With this bit set from the start, Unlink leaves a default record alone and the preview
    // options are independent of the plain ones.
    d->Flags = PABFLAG_HIDE_UNLINK;
}

}  // namespace

// ---- Units ---------------------------------------------------------------------------------------------

WYUNITS WYPABDefinitionBody::ResolveUnits(WYUNITS units) {
    // Callers store the resolved value, so an existing body keeps its units if the measurement
    // setting changes later.
    if (units != WYUNITS_DEFAULT) return units;
    const WYInternational international;
    return international.GetUseMetricMeasurements() ? WYUNITS_CENTIMETERS : WYUNITS_INCHES;
}

// Any value other than inches or twips is treated as centimetres, here and in ToTwipsExact. 1440
// twips give 1.0 inch or 2.54 centimetres.
double WYPABDefinitionBody::ToUnits(long twips, WYUNITS units) {
    switch (units) {
    case WYUNITS_INCHES:
        return static_cast<double>(twips) / 1440.0;
    case WYUNITS_TWIPS:
        return static_cast<double>(twips);
    default:
        return static_cast<double>(twips) * 2.54 / 1440.0;
    }
}

// Returns the unrounded value so that callers can check the range before they narrow it. They then
// truncate: 1 centimetre is 566.93 twips, is kept as 566 and reads back as about 0.998.
double WYPABDefinitionBody::ToTwipsExact(double value, WYUNITS units) {
    switch (units) {
    case WYUNITS_INCHES:
        return value * 1440.0;
    case WYUNITS_TWIPS:
        return value;
    default:
        return value * 1440.0 / 2.54;
    }
}

// ---- Construction ------------------------------------------------------------------------------------------

WYPABDefinitionBody::WYPABDefinitionBody() : WYRTObjectBody(kSignature) {
    SetType(WYRTTYPE_PAB_DEFINITION);
    const unsigned long status = SetDefaults(TRUE);
    // A failure to write the defaults is thrown only when the library is set to throw all errors;
    // the other constructors here throw regardless of that setting.
    if (WYIsError(status) && WYGetThrowAllErrors()) wy::Throw(status);
}

// The indentation amount is taken from the record (the distance between the first-line margin
// and the left margin, 360 twips when they are equal), so that changing the left margin keeps
// the paragraph's first-line indentation.
WYPABDefinitionBody::WYPABDefinitionBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length)
    : WYRTObjectBody(signature, memory, offset, length) {
    SetType(WYRTTYPE_PAB_DEFINITION);
    // A record shorter than the structure is refused before anything is read from it.
    if (length < ODSLength(_CDPABDEFINITION)) wy::Throw(WYERR_CORRUPT);
    // The record has no field for units, so a definition read from memory starts with the default
    // ones.
    Units = static_cast<std::uint8_t>(ResolveUnits(WYUNITS_DEFAULT));
    TabUnits = Units;
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    if (status) wy::Throw(status);
    // Mirrors the id in the record; SetPABID asserts that the two agree before it changes both.
    StoredPABID = d.PABID;
    IndentationValue = indentationOf(d);
}

WYPABDefinitionBody::WYPABDefinitionBody(WORD pabID, WYUNITS units, WORD flags) : WYRTObjectBody(kSignature) {
    SetType(WYRTTYPE_PAB_DEFINITION);
    StoredPABID = pabID;
    unsigned long status = SetDefaults(TRUE);
    if (WYIsError(status)) wy::Throw(status);
    // Has to follow SetDefaults, which resets both units to the default.
    Units = static_cast<std::uint8_t>(ResolveUnits(units));
    TabUnits = Units;
    CDPABDEFINITION d{};
    status = ReadDefinition(&d);
    if (status) wy::Throw(status);
    if (flags) WY_ASSERT_TEXT(flags & PABFLAG_HIDE_UNLINK, "flags & PABFLAG_HIDE_UNLINK", kModule);
    d.PABID = pabID;
    // Replaces the default flags completely, so passing 0 also removes PABFLAG_HIDE_UNLINK and
    // leaves the preview options following the plain ones. The write below skips Unlink so that
    // the word is stored as given.
    d.Flags = flags;
    status = WriteDefinition(&d, false);
    if (status) wy::Throw(status);
}

WYPABDefinitionBody::WYPABDefinitionBody(const CDPABDEFINITION& definition, WYUNITS units)
    : WYRTObjectBody(kSignature) {
    SetType(WYRTTYPE_PAB_DEFINITION);
    StoredPABID = definition.PABID;
    IndentationValue = indentationOf(definition);
    Units = static_cast<std::uint8_t>(ResolveUnits(units));
    TabUnits = Units;
    // Writes the caller's record as it is, without Unlink and with the caller's Length, so that
    // field must be filled in beforehand.
    const unsigned long status = WriteODS(_CDPABDEFINITION, &definition, 0, definition.Length);
    if (status) wy::Throw(status);
}

WYPABDefinitionBody::~WYPABDefinitionBody() = default;

WYCLASSID WYPABDefinitionBody::GetClassID() const { return WYCLASSID_WYPABDEFINITIONBODY; }

unsigned long WYPABDefinitionBody::Close() { return WYRTObjectBody::Close(); }

// Rewrites the whole record, which drops tab stops, list style and flags, and resets the units and
// the remembered indentation amount. The id survives unless newID is set and the parent's
// container supplies a new one.
unsigned long WYPABDefinitionBody::SetDefaults(int newID) {
    Units = static_cast<std::uint8_t>(ResolveUnits(WYUNITS_DEFAULT));
    TabUnits = Units;
    WORD id = StoredPABID;
    if (newID && Parent()) {
        try {
            WYRTObject container;
            const unsigned long status = Parent()->FindContainer(WYRTTYPE_CONTAINER, &container);
            // If no container is found, the present id is kept and this is not treated as an
            // error.
            if (status == 0) id = static_cast<WYRTContainerBody*>(wy::RTAccess::Body(container))->GetNewPABID();
        } catch (unsigned long status) {
            // A status thrown during the container lookup is turned into a returned one. The
            // record has not been touched by then, but the units are already reset.
            return wy::Report(status);
        }
    }
    StoredPABID = id;
    IndentationValue = 360;
    CDPABDEFINITION d{};
    defaultRecord(&d, id);
    return WriteODS(_CDPABDEFINITION, &d, 0, 0);
}

unsigned long WYPABDefinitionBody::CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) {
    // The type check is what makes the cast to WYPABDefinitionBody below valid.
    if (!source || source->GetType() != WYRTTYPE_PAB_DEFINITION) return wy::Report(WYERR_INAPPROPRIATE);
    if (Closed && source->IsClosed()) return wy::Report(WYERR_ALREADY_CLOSED);
    if (source->IsClosed()) return wy::Report(WYERR_ALREADY_CLOSED);
    auto* from = static_cast<WYPABDefinitionBody*>(source);
    // Units, TabUnits and the indentation amount live in the object and not in the record, so they
    // are taken over here, beside the base class copy. The copy has the same PAB id as its source.
    StoredPABID = from->StoredPABID;
    IndentationValue = from->IndentationValue;
    Units = from->Units;
    TabUnits = from->TabUnits;
    return WYRTObjectBody::CopyFrom(source, options);
}

// ---- Reading and writing the record ----------------------------------------------------------------------------

unsigned long WYPABDefinitionBody::ReadDefinition(CDPABDEFINITION* definition) {
    // The getters and setters that go through here get their closed check from this line.
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    WY_ASSERT_TEXT(GetCDSignature() == kSignature, "GetCDSignature() == SIG_CD_PABDEFINITION", kModule);
    return ReadODS(_CDPABDEFINITION, definition, 0);
}

// While PABFLAG_HIDE_UNLINK is clear, the preview options follow the plain ones: PV follows RO and
// PVE follows RW. This copies the values in effect into the preview bits and then sets the flag,
// so what GetHidePreview reports stays the same. A second call does nothing.
void WYPABDefinitionBody::Unlink(CDPABDEFINITION* d) {
    if (d->Flags & PABFLAG_HIDE_UNLINK) return;
    if (d->Flags & PABFLAG_HIDE_RO) d->Flags |= PABFLAG_HIDE_PV;
    if (d->Flags & PABFLAG_HIDE_RW) d->Flags |= PABFLAG_HIDE_PVE;
    d->Flags |= PABFLAG_HIDE_UNLINK;
}

// Edits pass true for unlink; callers that must store the flags untouched pass false. The caller's
// structure is changed by Unlink, and its Length sets the size written, so it should come from
// ReadDefinition.
unsigned long WYPABDefinitionBody::WriteDefinition(CDPABDEFINITION* definition, bool unlink) {
    if (unlink) Unlink(definition);
    return WriteODS(_CDPABDEFINITION, definition, 0, definition->Length);
}

// The field is a byte offset from offsetof and must name a 16-bit member, because exactly two
// bytes are compared and replaced. An unchanged value returns before the write, so it does not
// unlink the preview options either.
unsigned long WYPABDefinitionBody::SetWord(std::size_t field, WORD value) {
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    if (status) return status;
    WORD current = 0;
    std::memcpy(&current, reinterpret_cast<unsigned char*>(&d) + field, 2);
    if (current == value) return 0;
    std::memcpy(reinterpret_cast<unsigned char*>(&d) + field, &value, 2);
    return WriteDefinition(&d, true);
}

unsigned long WYPABDefinitionBody::SetAlignment(WORD value) { return SetWord(offsetof(CDPABDEFINITION, Alignment), value); }
unsigned long WYPABDefinitionBody::SetLineSpacing(WORD value) {
    return SetWord(offsetof(CDPABDEFINITION, LineSpacing), value);
}
unsigned long WYPABDefinitionBody::SetSpacingAbove(WORD value) {
    return SetWord(offsetof(CDPABDEFINITION, SpacingAbove), value);
}
unsigned long WYPABDefinitionBody::SetSpacingBelow(WORD value) {
    return SetWord(offsetof(CDPABDEFINITION, SpacingBelow), value);
}

// ---- Margins and indentation ---------------------------------------------------------------------------------

unsigned long WYPABDefinitionBody::GetLeftMargin(double* value) {
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    // The output is left untouched when the read fails; the other margin getters do the same.
    if (!status) *value = ToUnits(d.LeftMargin, GetUnits());
    return status;
}

unsigned long WYPABDefinitionBody::GetRightMargin(double* value) {
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    if (!status) *value = ToUnits(d.RightMargin, GetUnits());
    return status;
}

unsigned long WYPABDefinitionBody::GetFirstLineMargin(double* value) {
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    if (!status) *value = ToUnits(d.FirstLineMargin, GetUnits());
    return status;
}

unsigned long WYPABDefinitionBody::SetLeftMargin(double value) {
    // The negated test also refuses NaN, which would pass a plain check for values below 0.
    if (!(value >= 0)) return wy::Report(WYERR_INVALID_PARAMETER);
    const double exact = ToTwipsExact(value, GetUnits());
    if (exact > kMaxTwips) return wy::Report(WYERR_INVALID_PARAMETER);
    const auto left = static_cast<WORD>(static_cast<long>(exact));
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    if (status) return status;
    if (d.LeftMargin == left) return 0;
    // The kind must be taken before either margin changes, because it is only the comparison of
    // the two.
    const WYINDENTATION kind = kindOf(d);
    d.FirstLineMargin = firstLineFor(left, kind, IndentationValue);
    d.LeftMargin = left;
    return WriteDefinition(&d, true);
}

unsigned long WYPABDefinitionBody::SetRightMargin(double value) {
    if (!(value >= 0)) return wy::Report(WYERR_INVALID_PARAMETER);
    const double exact = ToTwipsExact(value, GetUnits());
    if (exact > kMaxTwips) return wy::Report(WYERR_INVALID_PARAMETER);
    // Fractions of a twip are cut off before the comparison, so a change smaller than that can end
    // as no write.
    const auto right = static_cast<WORD>(static_cast<long>(exact));
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    if (status) return status;
    if (d.RightMargin == right) return 0;
    d.RightMargin = right;
    return WriteDefinition(&d, true);
}

// Takes twips, not the definition's units. The first line is put on the left margin, which removes
// any indentation, while IndentationValue is kept for a later SetFirstLineIndentation.
unsigned long WYPABDefinitionBody::SetMargins(WORD left, WORD right) {
    if (right > kMaxTwips) return wy::Report(WYERR_INVALID_PARAMETER);
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    if (status) return status;
    if (d.LeftMargin == left && d.FirstLineMargin == left && d.RightMargin == right) return 0;
    d.LeftMargin = left;
    d.FirstLineMargin = left;
    d.RightMargin = right;
    return WriteDefinition(&d, true);
}

unsigned long WYPABDefinitionBody::GetFirstLineIndentation(WYINDENTATION* kind) {
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    if (!status) *kind = kindOf(d);
    return status;
}

unsigned long WYPABDefinitionBody::SetFirstLineIndentation(WYINDENTATION kind) {
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    if (status) return status;
    if (kind == kindOf(d)) return 0;
    // Refuses instead of cutting to 0 as SetLeftMargin does: with a left margin of 200 and an
    // amount of 360, the outdent cannot be made in full.
    if (kind == WYINDENTATION_OUTDENT && IndentationValue > d.LeftMargin) return wy::Report(WYERR_RT_MARGIN);
    // The sum is formed as long so that it is compared before it could wrap in a WORD: 64700 plus
    // 360 is 65060 and is refused.
    if (kind == WYINDENTATION_INDENT && static_cast<long>(d.LeftMargin) + IndentationValue > kMaxTwips)
        return wy::Report(WYERR_RT_MARGIN);
    d.FirstLineMargin = firstLineFor(d.LeftMargin, kind, IndentationValue);
    return WriteDefinition(&d, true);
}

// Reports the remembered amount without a sign, so 360 twips read as 0.25 inch for both indent and
// outdent; the direction comes from GetFirstLineIndentation. With equal margins the answer is 0
// even though an amount is still remembered.
unsigned long WYPABDefinitionBody::GetFirstLineIndentationValue(double* value) {
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    if (status) return status;
    *value = kindOf(d) == WYINDENTATION_NONE ? 0.0 : ToUnits(IndentationValue, GetUnits());
    return 0;
}

unsigned long WYPABDefinitionBody::SetFirstLineIndentationValue(double value) {
    // The sign is dropped, so 0.25 and -0.25 inch both mean 360 twips; this call does not turn an
    // indent into an outdent.
    const double exact = std::fabs(ToTwipsExact(value, GetUnits()));
    // Phrased so that NaN fails the test as well.
    if (!(exact <= kMaxTwips)) return wy::Report(WYERR_INVALID_PARAMETER);
    const auto amount = static_cast<WORD>(static_cast<long>(exact));
    if (amount == IndentationValue) return 0;
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    if (status) return status;
    const WYINDENTATION kind = kindOf(d);
    if (kind == WYINDENTATION_OUTDENT && d.LeftMargin < amount) return wy::Report(WYERR_RT_MARGIN);
    if (kind == WYINDENTATION_INDENT && static_cast<long>(d.LeftMargin) + amount > kMaxTwips)
        return wy::Report(WYERR_RT_MARGIN);
    // Without indentation firstLineFor returns the left margin, so no margin moves and the amount
    // only waits for the next SetFirstLineIndentation. An amount of 0 makes the margins equal, and
    // the paragraph then reads as not indented.
    d.FirstLineMargin = firstLineFor(d.LeftMargin, kind, amount);
    IndentationValue = amount;
    return WriteDefinition(&d, true);
}

// ---- List style and flags ---------------------------------------------------------------------------------------

unsigned long WYPABDefinitionBody::GetListStyle(WYLISTSTYLE* style) {
    // If a record has both list bits set, the bullet is reported.
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    if (status) return status;
    *style = (d.Flags & PABFLAG_BULLET) ? WYLISTSTYLE_BULLET
             : (d.Flags & PABFLAG_NUMBEREDLIST) ? WYLISTSTYLE_NUMBERED
                                                : WYLISTSTYLE_NONE;
    return 0;
}

unsigned long WYPABDefinitionBody::SetListStyle(WYLISTSTYLE style) {
    WYLISTSTYLE current = WYLISTSTYLE_NONE;
    unsigned long status = GetListStyle(&current);
    if (status) return status;
    if (current == style) return 0;
    CDPABDEFINITION d{};
    status = ReadDefinition(&d);
    if (status) return status;
    // Clearing both bits first keeps the two list styles exclusive; WYLISTSTYLE_NONE needs nothing
    // more.
    d.Flags &= static_cast<WORD>(~(PABFLAG_BULLET | PABFLAG_NUMBEREDLIST));
    if (style == WYLISTSTYLE_BULLET) d.Flags |= PABFLAG_BULLET;
    if (style == WYLISTSTYLE_NUMBERED) d.Flags |= PABFLAG_NUMBEREDLIST;
    return WriteDefinition(&d, true);
}

// The second argument selects Flags2 instead of Flags, here and in the two setters below.
unsigned long WYPABDefinitionBody::GetFlag(WORD bit, bool second, int* on) {
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    if (!status) *on = ((second ? d.Flags2 : d.Flags) & bit) ? TRUE : FALSE;
    return status;
}

unsigned long WYPABDefinitionBody::SetFlag(WORD bit, bool second, int on) {
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    if (status) return status;
    WORD& word = second ? d.Flags2 : d.Flags;
    const bool current = (word & bit) != 0;
    // Clearing a bit that is already clear needs no write.
    if (!on && !current) return 0;
    // Only bit 0x0001 is skipped when it is already on. Setting any other bit again still goes on
    // to the write, which also unlinks the preview options.
    if (bit == 0x0001 && (on != 0) == current) return 0;
    if (on)
        word |= bit;
    else
        word &= static_cast<WORD>(~bit);
    return WriteDefinition(&d, true);
}

unsigned long WYPABDefinitionBody::SetFlagsWord(WORD flags, bool second) {
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    if (status) return status;
    WORD& word = second ? d.Flags2 : d.Flags;
    if (word == flags) return 0;
    word = flags;
    // The caller supplies the complete word, so Unlink must not add bits to it.
    return WriteDefinition(&d, false);
}

unsigned long WYPABDefinitionBody::GetHideWhenPrinting(int* on) {
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    // Either of the two bits is enough for TRUE.
    if (!status) *on = (d.Flags & (PABFLAG_HIDE_PR | PABFLAG_HIDE_RO)) ? TRUE : FALSE;
    return status;
}

unsigned long WYPABDefinitionBody::GetHidePreview(WORD bit, WORD plainBit, int* on) {
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    // Once unlinked, the option's own bit decides; before that the plain bit stands in for it.
    // With only RO set and the options still linked, asking for PV with RO as plainBit gives TRUE.
    if (!status) *on = (d.Flags & ((d.Flags & PABFLAG_HIDE_UNLINK) ? bit : plainBit)) ? TRUE : FALSE;
    return status;
}

// The preview options keep the value they showed before the plain option changes.
unsigned long WYPABDefinitionBody::SetHidePlain(WORD bit, int on) {
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    if (status) return status;
    if (!on && !(d.Flags & bit)) return 0;
    // Must come before the bit changes. If RO is set and still linked, clearing it first would
    // leave Unlink nothing to copy and the preview would lose its hide option; the call inside
    // WriteDefinition would be too late.
    Unlink(&d);
    if (on)
        d.Flags |= bit;
    else
        d.Flags &= static_cast<WORD>(~bit);
    return WriteDefinition(&d, true);
}

unsigned long WYPABDefinitionBody::SetHidePreview(WORD bit, int on) {
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    if (status) return status;
    // Comes before the test below because it can set the very bit being cleared. With RO set and
    // linked, turning PV off first gets PV from RO and then clears it. If the test returns, the
    // unlinked copy is dropped and the record stays linked.
    Unlink(&d);
    if (!on && !(d.Flags & bit)) return 0;
    if (on)
        d.Flags |= bit;
    else
        d.Flags &= static_cast<WORD>(~bit);
    return WriteDefinition(&d, true);
}

// ---- PAB id, units, equality --------------------------------------------------------------------------------------

unsigned long WYPABDefinitionBody::SetPABID(WORD id) {
    if (id == StoredPABID) return 0;
    CDPABDEFINITION d{};
    const unsigned long status = ReadDefinition(&d);
    if (status) return status;
    WY_ASSERT_TEXT(d.PABID == StoredPABID, "pabdef.PABID == StoredPABID", kModule);
    d.PABID = id;
    StoredPABID = id;
    // An id change skips Unlink, so the hide options stay exactly as they were.
    return WriteDefinition(&d, false);
}

// Changes only how margins are exchanged; the twips in the record stay, so a margin of 1440 reads
// 1.0 in inches and 2.54 in centimetres. The default is resolved before the comparison.
unsigned long WYPABDefinitionBody::SetUnits(WYUNITS units) {
    const WYUNITS resolved = ResolveUnits(units);
    if (resolved == Units) return 0;
    Units = static_cast<std::uint8_t>(resolved);
    return SetDirty(TRUE);
}

// Tab units are separate from the margin units, and neither setter changes the other.
unsigned long WYPABDefinitionBody::SetTabUnits(WYUNITS units) {
    const WYUNITS resolved = ResolveUnits(units);
    if (resolved == TabUnits) return 0;
    TabUnits = static_cast<std::uint8_t>(resolved);
    return SetDirty(TRUE);
}

// The result has no room for a status, so a failed read is thrown. Units count as content: the
// same record exchanged in inches and in centimetres compares as unequal.
int WYPABDefinitionBody::IsEqual(WYPABDefinitionBody* other) {
    if (other == this) return TRUE;
    if (!other) return FALSE;
    if (Units != other->Units || TabUnits != other->TabUnits || StoredPABID != other->StoredPABID) return FALSE;
    CDPABDEFINITION a{};
    CDPABDEFINITION b{};
    unsigned long status = ReadDefinition(&a);
    if (status) wy::Throw(status);
    status = other->ReadDefinition(&b);
    if (status) wy::Throw(status);
    if (a.PABID != b.PABID || a.Alignment != b.Alignment || a.LineSpacing != b.LineSpacing ||
        a.SpacingAbove != b.SpacingAbove || a.SpacingBelow != b.SpacingBelow || a.LeftMargin != b.LeftMargin ||
        a.RightMargin != b.RightMargin || a.FirstLineMargin != b.FirstLineMargin || a.TabCount != b.TabCount ||
        a.Flags != b.Flags || a.Flags2 != b.Flags2)
        return FALSE;
    // The remembered amount matters only while an indentation is in effect. The margins are known
    // to agree here, so testing one record is enough.
    if (a.FirstLineMargin != a.LeftMargin && IndentationValue != other->IndentationValue) return FALSE;
    // The counts are already known to match. Slots beyond them are not compared, so leftover
    // positions there do not make two definitions differ.
    const unsigned count = a.TabCount < 20 ? a.TabCount : 20;
    for (unsigned i = 0; i < count; ++i) {
        if (a.TabPositions[i] != b.TabPositions[i]) return FALSE;
        if (i < 16 && ((a.TabTypes >> (2 * i)) & 3) != ((b.TabTypes >> (2 * i)) & 3)) return FALSE;
    }
    return TRUE;
}

// ---- The internal handle ----------------------------------------------------------------------------------------

WY_RT_HANDLE_PARTS(WYPABDefinition, WYRTObject, WYRTTYPE_PAB_DEFINITION, false, WYCLASSID_WYPABDEFINITION)

// The converting constructor copies the base handle: it checks that the library is started,
// not the type of the object.
WYPABDefinition::WYPABDefinition(const WYRTObject& other) : WYRTObject(other) {}

WYPABDefinition::WYPABDefinition(const CDPABDEFINITION& definition, WYUNITS units) {
    // Checked before the body is created.
    wy::RequireStarted();
    BindBody(new WYPABDefinitionBody(definition, units));
}

int WYPABDefinition::operator==(const WYRTObject& other) const {
    // Two empty handles are equal, and an empty one never equals a bound one.
    if (other.IsNull()) return IsNull();
    // The type must be settled before the cast in the last line.
    if (other.GetType() != WYRTTYPE_PAB_DEFINITION) return FALSE;
    if (GetBody() == other.GetBody()) return TRUE;
    if (IsNull()) return FALSE;
    return Definition()->IsEqual(static_cast<WYPABDefinitionBody*>(wy::RTAccess::Body(other)));
}

// The cast is unchecked, so the handle has to hold a paragraph definition body.
WYPABDefinitionBody* WYPABDefinition::Definition() const { return static_cast<WYPABDefinitionBody*>(GetRTObjectBody()); }

// For callers about to change the definition: an empty handle first gets a body with default
// values, where RequireDefinition would throw.
WYPABDefinitionBody* WYPABDefinition::DefinitionForChange() {
    if (IsNull()) BindBody(new WYPABDefinitionBody());
    return Definition();
}

WYPABDefinitionBody* WYPABDefinition::RequireDefinition() const {
    if (IsNull()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return Definition();
}

unsigned long WYPABDefinition::GetTabs(WYTabs* tabs) const {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    if (!tabs) return wy::Report(WYERR_INVALID_PARAMETER);
    // Passes this definition's own body, so tab calls on the handle read and write this same
    // record and use its tab units.
    wy::RTAccess::SetTabsBody(*tabs, Definition());
    return 0;
}

unsigned long WYPABDefinition::SetDefaults() {
    if (IsNull()) {
        // The new body has filled in its defaults in its constructor, so no further call is
        // needed.
        BindBody(new WYPABDefinitionBody());
        return 0;
    }
    // FALSE keeps the present PAB id.
    return Definition()->SetDefaults(FALSE);
}

// Gives out the record itself, with margins and tab positions in twips whatever units are set.
unsigned long WYPABDefinition::GetCDPABDefinition(CDPABDEFINITION* definition) const {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    if (!definition) return wy::Report(WYERR_INVALID_PARAMETER);
    return Definition()->ReadDefinition(definition);
}
