// A form's auto-launch settings: the record of "$AUTOLAUNCH" held between opening and saving,
// its accessors, and writing it back in a state consistent with its object type, with the
// launch bits it implies in "$Info".
#include "wydesignint.h"
#include "wyform.h"
#include "npendrel.h"

#include <algorithm>
#include <cstring>

namespace {

// Keeps the auto-launch record in Launch and LaunchFieldName while a form is open. ReadAutoLaunch
// fills them from the stored item, over the defaults that ResetAutoLaunch sets; the setters change
// them and raise LaunchChanged, without touching the info record. WriteAutoLaunch first has
// DeriveLaunchBits bring the record and the flags in Info.Flags1 into agreement, then stores the
// record or deletes the item. StoredLaunchType carries the last read or written type from one save
// to the next, because it decides who owns the bit shared with the background option.
constexpr std::uint16_t kLaunchSignature = 0xFFBF;
// Launch bits (0x0100 << i) and launch-and-show bits (0x0800 << i) of the info record's first
// flags word, for the three launch conditions i.
constexpr std::uint16_t kLaunchBits = 0x0100 | 0x0200 | 0x0400;
constexpr std::uint16_t kShowBits = 0x0800 | 0x1000 | 0x2000;
// The last launch-and-show bit is also the form's "hide background graphic" option.
constexpr std::uint16_t kSharedShowBit = 0x2000;

std::size_t launchLength() { return ODSLength(_CDAUTOLAUNCH); }

// The values are separate bits but do not combine: 6, for instance, is refused although 2 and 4
// are both known.
bool knownType(std::uint32_t type) { return type == 0 || type == 2 || type == 4 || type == 8; }

// Throws the bare status, which lets WriteAutoLaunch report a failure although it returns void.
void check(unsigned long status) {
    if (status) throw status;
}

}  // namespace

static_assert(sizeof(WYFormBody::AutoLaunchRecord) == 50, "the record's memory form is its stored form");

// Gives the state of a form without a stored record. StoredLaunchType 0 says that no launch record
// has set the shared show bit.
void WYFormBody::ResetAutoLaunch() {
    Launch = AutoLaunchRecord{};
    Launch.Signature = kLaunchSignature;
    Launch.Length = static_cast<std::uint16_t>(launchLength());
    Launch.HideWhenFlags = 4;
    Launch.LaunchWhenFlags = 4;
    Launch.FieldOption = 2;
    LaunchFieldName = WYString("");
    LaunchChanged = 0;
    StoredLaunchType = 0;
}

// Returns 0 both for a record read and for no record at all. In the second case nothing is
// assigned, so the defaults must already be in place through ResetAutoLaunch.
unsigned long WYFormBody::ReadAutoLaunch() {
    std::string record;
    const unsigned long status = wy::form::ReadRecordItem(this, "$AUTOLAUNCH", kLaunchSignature, 2, &record);
    if (status == WYWARN_NOT_FOUND) return 0;
    if (status) return status;
    // A record shorter than its fixed part is not one.
    const std::size_t fixed = launchLength();
    // Must come before EngOdsRead, which takes the whole fixed part from the buffer.
    if (record.size() < fixed) return WYERR_NO_MATCH;
    void* cursor = &record[0];
    EngOdsRead(&cursor, _CDAUTOLAUNCH, &Launch, 1);
    // The name is read only with field option 4; a stored length reaching past the record or
    // the item is cut to what is there.
    std::size_t available = record.size() - fixed;
    // With 10 bytes after the fixed part, a Length of fixed + 6 and a FieldNameLength of 8,
    // available drops from 10 to 6 and 6 bytes are read. A Length below the fixed part is ignored,
    // leaving the record's size as the limit.
    if (Launch.Length >= fixed) available = std::min<std::size_t>(available, Launch.Length - fixed);
    const std::size_t nameLength = std::min<std::size_t>(Launch.FieldNameLength, available);
    if ((Launch.FieldOption & 4) && nameLength)
        LaunchFieldName =
            WYString(reinterpret_cast<const int*>(record.data() + fixed), static_cast<unsigned long>(nameLength));
    // Kept apart from Launch.ObjectType, which a setter may change before the next save needs the
    // old type.
    StoredLaunchType = Launch.ObjectType;
    return 0;
}

// Rebuilds the launch bits from Launch and also clears fields of Launch that contradict each
// other. It therefore has to run before the record is encoded and before StoredLaunchType takes
// the new type.
void WYFormBody::DeriveLaunchBits() {
    std::uint16_t flags = Info.Flags1;
    // Bits set for an earlier object type go; the shared bit only when this record set it.
    flags &= static_cast<std::uint16_t>(~(kLaunchBits | (kShowBits & ~kSharedShowBit)));
    // Flags of 0x2900 are 0x2000 after the mask above. With a stored type 2 that rest came from
    // the launch record and is cleared; with another stored type it is the background option and
    // stays.
    if (StoredLaunchType == 2) flags &= static_cast<std::uint16_t>(~kSharedShowBit);
    switch (Launch.ObjectType) {
    case 2:
        // In-place launching drops the third condition and all hiding, so the loop below takes its
        // last branch for i = 2.
        if (Launch.OLEFlags & 0x1) {
            Launch.LaunchWhenFlags &= ~0x4u;
            Launch.HideWhenFlags = 0;
        }
        // With LaunchWhenFlags 5, HideWhenFlags 0x29 and in-place off, i = 0 sets 0x0100 and keeps
        // hide bits 1 and 8. Then i = 1 launches nothing, and i = 2 sets 0x0400 and 0x2000 and
        // drops 0x20. The result is 0x2500 in the flags and 0x09 in HideWhenFlags.
        for (unsigned i = 0; i < 3; ++i) {
            const std::uint32_t launch = 1u << i, hide = 1u << i, composed = 8u << i;
            const std::uint16_t a = static_cast<std::uint16_t>(0x0100 << i), b = static_cast<std::uint16_t>(0x0800 << i);
            if (Launch.LaunchWhenFlags & launch) {
                flags |= a;
                if (Launch.HideWhenFlags & hide) {
                    flags &= static_cast<std::uint16_t>(~b);
                } else {
                    flags |= b;
                    // A composed bit counts only beside its hide bit, so it goes when the document
                    // is shown.
                    Launch.HideWhenFlags &= ~composed;
                }
            } else {
                // A condition that launches nothing can hide nothing, so both of its hide bits go
                // with its info bits.
                Launch.HideWhenFlags &= ~(hide | composed);
                flags &= static_cast<std::uint16_t>(~(a | b));
            }
        }
        // All six bits are left only when all three conditions launch and hide; the dialog bit is
        // then dropped.
        if ((Launch.HideWhenFlags & 0x3F) == 0x3F) Launch.OLEFlags &= ~0x2u;
        break;
    case 4:
    case 8:
        // These types take no launch conditions from the caller: the flags and the field option
        // return to the values ResetAutoLaunch gives them.
        Launch.HideWhenFlags = 4;
        Launch.LaunchWhenFlags = 4;
        Launch.OLEFlags = 0;
        Launch.FieldOption = 2;
        Launch.FieldNameLength = 0;
        Launch.Reserved3 = 0;
        Launch.Reserved4 = 0;
        Launch.Reserved5 = 0;
        std::memset(Launch.Reserved6, 0, sizeof Launch.Reserved6);
        // The bit for i = 2 (0x0100 << 2), matching the LaunchWhenFlags of 4 set above.
        flags |= 0x0400;
        break;
    // Type 0 adds nothing, so the launch bits stay cleared by the masks at the top.
    default:
        break;
    }
    Info.Flags1 = flags;
    // Set even when the flags come out unchanged.
    Changed |= kInfoChanged;
}

// Throws the status of a failed delete or write; StoredLaunchType changes only after the item
// operation has succeeded.
void WYFormBody::WriteAutoLaunch() {
    // A type only a stored record can hold launches nothing, like type 0.
    if (Launch.ObjectType != 2 && Launch.ObjectType != 4 && Launch.ObjectType != 8) Launch.ObjectType = 0;
    DeriveLaunchBits();
    if (Launch.ObjectType == 0) {
        // Type 0 is stored as the absence of the item, which ReadAutoLaunch accepts as success.
        check(wy::agent::DeleteItem(this, "$AUTOLAUNCH"));
        // From here on the shared bit belongs to the background option, and the next
        // DeriveLaunchBits leaves it alone for type 0.
        StoredLaunchType = 0;
        return;
    }
    const unsigned long nameLength = LaunchFieldName.IsNull() ? 0 : LaunchFieldName.GetBufLength();
    const std::size_t fixed = launchLength();
    Launch.FieldNameLength = static_cast<std::uint16_t>(nameLength);
    // For a fixed part of 50 bytes and a name of 6, Length becomes 56. SetCreateObjectInFieldName
    // refuses a name that would take this sum past 0xFFFF.
    Launch.Length = static_cast<std::uint16_t>(fixed + nameLength);
    // Sized to the fixed part before EngOdsWrite fills it through the cursor; the name is appended
    // afterwards, directly behind it.
    std::string record(fixed, '\0');
    void* cursor = &record[0];
    EngOdsWrite(&cursor, _CDAUTOLAUNCH, &Launch, 1);
    if (nameLength) record.append(LaunchFieldName.GetBuf(), nameLength);
    check(wy::agent::WriteItem(this, "$AUTOLAUNCH", TYPE_COMPOSITE, record, 1));
    StoredLaunchType = Launch.ObjectType;
}

// ---- Accessors ----------------------------------------------------------------------------------

WYAUTOLAUNCHOBJECTTYPE WYFormBody::GetAutoLaunchObjectType() {
    WY_FORM_OPEN_OR_THROW();
    // A type read from a stored record is returned as it stands, even one the setter would refuse,
    // until WriteAutoLaunch turns it into 0.
    return Launch.ObjectType;
}

unsigned long WYFormBody::SetAutoLaunchObjectType(WYAUTOLAUNCHOBJECTTYPE type) {
    WY_FORM_OPEN_OR_RETURN();
    // The range is tested before the cast, so that a wider value cannot be cut down to a known
    // type.
    if (type > 8 || !knownType(static_cast<std::uint32_t>(type))) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    Launch.ObjectType = static_cast<std::uint32_t>(type);
    LaunchChanged = 1;
    return 0;
}

int WYFormBody::GetLaunchOLEObjectInPlace() {
    WY_FORM_OPEN_OR_THROW();
    return (Launch.OLEFlags & 0x1) ? 1 : 0;
}

void WYFormBody::SetLaunchOLEObjectInPlace(int on) {
    WY_FORM_OPEN_OR_THROW();
    // In-place and dialog exclude each other: turning this on changes OLEFlags 2 to 1. Turning it
    // off clears only its own bit and does not bring the dialog bit back.
    Launch.OLEFlags = on ? ((Launch.OLEFlags | 0x1u) & ~0x2u) : (Launch.OLEFlags & ~0x1u);
    LaunchChanged = 1;
}

int WYFormBody::GetPresentDocumentAsDialog() {
    WY_FORM_OPEN_OR_THROW();
    return (Launch.OLEFlags & 0x2) ? 1 : 0;
}

void WYFormBody::SetPresentDocumentAsDialog(int on) {
    WY_FORM_OPEN_OR_THROW();
    // The mirror of SetLaunchOLEObjectInPlace: 1 becomes 2 when this is turned on.
    Launch.OLEFlags = on ? ((Launch.OLEFlags | 0x2u) & ~0x1u) : (Launch.OLEFlags & ~0x2u);
    LaunchChanged = 1;
}

WYCREATEOBJECTINFIELDOPTION WYFormBody::GetCreateObjectInFieldOption() {
    WY_FORM_OPEN_OR_THROW();
    return Launch.FieldOption;
}

unsigned long WYFormBody::SetCreateObjectInFieldOption(WYCREATEOBJECTINFIELDOPTION option) {
    WY_FORM_OPEN_OR_RETURN();
    // Exactly one option is accepted, so a combination such as 3 is refused.
    if (option != 1 && option != 2 && option != 4) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    Launch.FieldOption = static_cast<std::uint32_t>(option);
    LaunchChanged = 1;
    return 0;
}

WYString WYFormBody::GetCreateObjectInFieldName() {
    WY_FORM_OPEN_OR_THROW();
    return LaunchFieldName;
}

unsigned long WYFormBody::SetCreateObjectInFieldName(const WYString& name) {
    WY_FORM_OPEN_OR_RETURN();
    const unsigned long bytes = name.IsNull() ? 0 : name.GetBufLength();
    // Null and empty names are refused alike, so this setter cannot clear a name already held.
    if (bytes == 0) return WYCheckStatus(WYERR_NULL_STRING);
    // The record's length word counts the fixed part and the name.
    if (bytes > 0xFFFFUL - launchLength()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // FieldOption is left as it is; ReadAutoLaunch takes the name back only if option 4 was stored
    // with it.
    LaunchFieldName = name;
    LaunchChanged = 1;
    return 0;
}

unsigned long WYFormBody::GetLaunchObjectWhenFlags() {
    WY_FORM_OPEN_OR_THROW();
    return Launch.LaunchWhenFlags;
}

unsigned long WYFormBody::SetLaunchObjectWhenFlags(unsigned long flags) {
    WY_FORM_OPEN_OR_RETURN();
    // Three bits, one for each launch condition.
    if (flags >= 8) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    Launch.LaunchWhenFlags = static_cast<std::uint32_t>(flags);
    LaunchChanged = 1;
    return 0;
}

unsigned long WYFormBody::GetHideDocumentWhenFlags() {
    WY_FORM_OPEN_OR_THROW();
    return Launch.HideWhenFlags;
}

unsigned long WYFormBody::SetHideDocumentWhenFlags(unsigned long flags) {
    WY_FORM_OPEN_OR_RETURN();
    // Bits 0 to 2 hide, bits 3 to 5 are their composed partners. A partner without its hide bit,
    // such as 0x08 alone, is accepted here and cleared by DeriveLaunchBits for type 2.
    if (flags >= 64) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    Launch.HideWhenFlags = static_cast<std::uint32_t>(flags);
    LaunchChanged = 1;
    return 0;
}

// ---- The handle ---------------------------------------------------------------------------------

WYAUTOLAUNCHOBJECTTYPE WYForm::GetAutoLaunchObjectType() const { WY_FORM_VALUE(GetAutoLaunchObjectType()); }
unsigned long WYForm::SetAutoLaunchObjectType(WYAUTOLAUNCHOBJECTTYPE t) { WY_FORM_STATUS(SetAutoLaunchObjectType(t)); }
int WYForm::GetLaunchOLEObjectInPlace() const { WY_FORM_VALUE(GetLaunchOLEObjectInPlace()); }
// The void setters use the same macro as the getters, having no status to return.
void WYForm::SetLaunchOLEObjectInPlace(int on) { WY_FORM_VALUE(SetLaunchOLEObjectInPlace(on)); }
int WYForm::GetPresentDocumentAsDialog() const { WY_FORM_VALUE(GetPresentDocumentAsDialog()); }
void WYForm::SetPresentDocumentAsDialog(int on) { WY_FORM_VALUE(SetPresentDocumentAsDialog(on)); }
WYCREATEOBJECTINFIELDOPTION WYForm::GetCreateObjectInFieldOption() const { WY_FORM_VALUE(GetCreateObjectInFieldOption()); }
unsigned long WYForm::SetCreateObjectInFieldOption(WYCREATEOBJECTINFIELDOPTION o) {
    WY_FORM_STATUS(SetCreateObjectInFieldOption(o));
}
WYString WYForm::GetCreateObjectInFieldName() const { WY_FORM_VALUE(GetCreateObjectInFieldName()); }
unsigned long WYForm::SetCreateObjectInFieldName(const WYString& n) { WY_FORM_STATUS(SetCreateObjectInFieldName(n)); }
unsigned long WYForm::GetLaunchObjectWhenFlags() const { WY_FORM_VALUE(GetLaunchObjectWhenFlags()); }
unsigned long WYForm::SetLaunchObjectWhenFlags(unsigned long f) { WY_FORM_STATUS(SetLaunchObjectWhenFlags(f)); }
unsigned long WYForm::GetHideDocumentWhenFlags() const { WY_FORM_VALUE(GetHideDocumentWhenFlags()); }
unsigned long WYForm::SetHideDocumentWhenFlags(unsigned long f) { WY_FORM_STATUS(SetHideDocumentWhenFlags(f)); }
