// A form's attribute accessors: the body's getters and setters over the held attributes, the
// info record bits and the design flags, and the handle's forwarders.
#include "wydesignint.h"
#include "wyform.h"
#include "npendrel.h"

namespace {

// Design flag letters that options of a form stand for (second word of the record).
constexpr unsigned short kFlagC = 0x2, kFlagD = 0x4, kFlagH = 0x8;

// For setters that return nothing: a status other than 0 can leave them only as an exception.
void check(unsigned long status) {
    if (status) throw status;
}

}  // namespace

// The word must be one of Info's, since the change is always booked as kInfoChanged, even when the
// bits already had that value. Several bits may be given at once; they are all set or all cleared.
void WYFormBody::SetInfoFlag(std::uint16_t* word, std::uint16_t bits, int on) {
    *word = static_cast<std::uint16_t>(on ? (*word | bits) : (*word & ~bits));
    Changed |= kInfoChanged;
}

// The caller's formula is overwritten even when none is held: it then receives the null formula
// along with the warning WYWARN_NOT_FOUND, so a nonzero status here is not always an error.
unsigned long WYFormBody::GetFormula(const WYFormula& held, WYFormula* formula) const {
    if (RequireOpen()) return WYCheckStatus(WYERR_FORM_NOT_OPEN);
    if (!formula) return WYCheckStatus(WYERR_NULL_POINTER);
    *formula = held;
    return held.IsNull() ? WYWARN_NOT_FOUND : 0;
}

// The caller passes the bit that belongs to the held formula, so that Changed tells which of them
// was set. A null formula is accepted and booked like any other.
unsigned long WYFormBody::SetFormula(WYFormula* held, const WYFormula& formula, unsigned changed) {
    if (RequireOpen()) return WYCheckStatus(WYERR_FORM_NOT_OPEN);
    *held = formula;
    Changed |= changed;
    return 0;
}

// Each setter below must pair its member with that member's own bit; a wrong bit would book the
// change for another formula.
unsigned long WYFormBody::GetHTMLAttributesFormula(WYFormula* f) const { return GetFormula(HTMLAttributes, f); }
unsigned long WYFormBody::SetHTMLAttributesFormula(const WYFormula& f) { return SetFormula(&HTMLAttributes, f, kHTMLChanged); }
unsigned long WYFormBody::GetWebQueryOpenFormula(WYFormula* f) const { return GetFormula(QueryOpen, f); }
unsigned long WYFormBody::SetWebQueryOpenFormula(const WYFormula& f) { return SetFormula(&QueryOpen, f, kQueryOpenChanged); }
unsigned long WYFormBody::GetWebQuerySaveFormula(WYFormula* f) const { return GetFormula(QuerySave, f); }
unsigned long WYFormBody::SetWebQuerySaveFormula(const WYFormula& f) { return SetFormula(&QuerySave, f, kQuerySaveChanged); }
unsigned long WYFormBody::GetWindowTitleFormula(WYFormula* f) const { return GetFormula(WindowTitle, f); }
unsigned long WYFormBody::SetWindowTitleFormula(const WYFormula& f) { return SetFormula(&WindowTitle, f, kWindowTitleChanged); }

// Two flag letters encode three values, with C tested first: if both were present, the answer
// would be 2.
WYINCLUDEINMENUOPTION WYFormBody::GetIncludeInMenuOption() {
    WY_FORM_OPEN_OR_THROW();
    if (DesignFlags.SecondWord & kFlagC) return 2;
    return (DesignFlags.SecondWord & kFlagH) ? 1 : 0;
}

unsigned long WYFormBody::SetIncludeInMenuOption(WYINCLUDEINMENUOPTION option) {
    WY_FORM_OPEN_OR_RETURN();
    // Tested before either letter is touched, so a refused value leaves the flags as they were.
    if (option > 2) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // Both letters are written each time, which keeps them from being set together. Option 0
    // clears both.
    DesignFlags.SetSecondWordFlag(kFlagC, option == 2);
    DesignFlags.SetSecondWordFlag(kFlagH, option == 1);
    return 0;
}

// Bit 0x0008 is tested first and means type 1, bit 0x0004 means type 2, and neither means 0. The
// order of the bits is the reverse of the numbers.
WYFORMTYPE WYFormBody::GetFormType() {
    WY_FORM_OPEN_OR_THROW();
    if (Info.Flags1 & 0x0008) return 1;
    return (Info.Flags1 & 0x0004) ? 2 : 0;
}

unsigned long WYFormBody::SetFormType(WYFORMTYPE type) {
    WY_FORM_OPEN_OR_RETURN();
    if (type > 2) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // The two calls also clear the bit of the type being left. Going from 1 to 2 clears 0x0008 and
    // then sets 0x0004; without the first call the getter would still answer 1.
    SetInfoFlag(&Info.Flags1, 0x0008, type == 1);
    SetInfoFlag(&Info.Flags1, 0x0004, type == 2);
    return 0;
}

// The letter is stored in the negative: D present means the form is left out, so both getter and
// setter turn the value round.
int WYFormBody::GetIncludeInSearchBuilder() {
    WY_FORM_OPEN_OR_THROW();
    return (DesignFlags.SecondWord & kFlagD) ? 0 : 1;
}
void WYFormBody::SetIncludeInSearchBuilder(int on) { DesignFlags.SetSecondWordFlag(kFlagD, !on); }

// Makes a getter and setter pair for a bit that is stored the same way round as the option. The
// second argument picks the word of Info, and the getter turns the bit into 1 or 0 so that callers
// never see the mask.
#define WY_INFO_FLAG(Name, word, bit)                                  \
    int WYFormBody::Get##Name() {                                      \
        WY_FORM_OPEN_OR_THROW();                                       \
        return (Info.word & (bit)) ? 1 : 0;                            \
    }                                                                  \
    void WYFormBody::Set##Name(int on) { SetInfoFlag(&Info.word, bit, on); }

// The word matters as much as the bit. Flags2 with 0x0108 reads as both IsAnonymousForm and
// EditOnOpen, while the same bits in Flags1 are not used by either.
WY_INFO_FLAG(IsAnonymousForm, Flags2, 0x0100)
WY_INFO_FLAG(RefreshFieldsAutomatically, Flags1, 0x0010)
WY_INFO_FLAG(DisableFieldExchange, Flags2, 0x0800)
WY_INFO_FLAG(EditOnOpen, Flags2, 0x0008)
WY_INFO_FLAG(InheritFormulaValues, Flags1, 0x0001)
WY_INFO_FLAG(ShowMailSendOnClose, Flags1, 0x0002)
WY_INFO_FLAG(StoreFormInDocument, Flags1, 0x0020)

int WYFormBody::GetCreateVersionsAutomatically() {
    WY_FORM_OPEN_OR_THROW();
    // Bit 0x0040 set means no automatic versions, so this pair cannot come from WY_INFO_FLAG,
    // which does not invert.
    return (Info.Flags2 & 0x0040) ? 0 : 1;
}
void WYFormBody::SetCreateVersionsAutomatically(int on) { SetInfoFlag(&Info.Flags2, 0x0040, !on); }

// Reads like a WY_INFO_FLAG pair, but here the setter runs the open check as well.
int WYFormBody::GetHideBackgroundGraphicIn16ColorMode() {
    WY_FORM_OPEN_OR_THROW();
    return (Info.Flags1 & 0x2000) ? 1 : 0;
}
void WYFormBody::SetHideBackgroundGraphicIn16ColorMode(int on) {
    WY_FORM_OPEN_OR_THROW();
    SetInfoFlag(&Info.Flags1, 0x2000, on);
}

// For options held in members of their own instead of a bit in Info, each with its own bit in
// Changed. Any value other than 0 is stored as 1. The last argument decides whether the setter
// makes the open check too; that check stands under an if without braces, so its macro has to
// remain a single statement.
#define WY_HELD_FLAG(Name, member, changed, openCheck) \
    int WYFormBody::Get##Name() {                       \
        WY_FORM_OPEN_OR_THROW();                        \
        return member ? 1 : 0;                          \
    }                                                   \
    void WYFormBody::Set##Name(int on) {                \
        if (openCheck) WY_FORM_OPEN_OR_THROW();         \
        member = on ? 1 : 0;                            \
        Changed |= changed;                             \
    }

// The option name and the member name may differ: DisablePrintingAndCopying is held in
// KeepPrivate, and AllowPublicAccessUsers in PublicAccess.
WY_HELD_FLAG(MergeReplicationConflicts, MergeConflicts, kConflictsChanged, false)
WY_HELD_FLAG(AllowAllAuthors, AllowAllAuthors, kAuthorsChanged, false)
WY_HELD_FLAG(AllowAllReaders, AllowAllReaders, kReadersChanged, false)
WY_HELD_FLAG(AllowPublicAccessUsers, PublicAccess, kPublicChanged, false)
WY_HELD_FLAG(DisablePrintingAndCopying, KeepPrivate, kPrivateChanged, false)
WY_HELD_FLAG(UserCanOverrideBackground, UserCanOverride, kOverrideChanged, true)

WYVERSIONINGOPTION WYFormBody::GetVersioningOption() {
    WY_FORM_OPEN_OR_THROW();
    if (Info.Flags1 & 0x4000) return 0x4000;
    if (Info.Flags1 & 0x8000) return 0x8000;
    return Info.Flags2 & 0x0080;
}

unsigned long WYFormBody::SetVersioningOption(WYVERSIONINGOPTION option) {
    WY_FORM_OPEN_OR_RETURN();
    // The option is used as a bit mask below, so only the exact values pass. A combination such as
    // 0xC000 is refused here.
    if (option != 0 && option != 0x80 && option != 0x4000 && option != 0x8000)
        return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // Clears both Flags1 bits before one is set, because setting a bit does not remove the other.
    // Changing from 0x4000 to 0x8000 would otherwise leave both, and the getter would still give
    // 0x4000.
    SetInfoFlag(&Info.Flags1, 0xC000, 0);
    if (option == 0x4000 || option == 0x8000) {
        SetInfoFlag(&Info.Flags1, static_cast<std::uint16_t>(option), 1);
        SetInfoFlag(&Info.Flags2, 0x0080, 0);
    } else {
        // Reached for 0 and 0x80 only, so option 0 ends with all three bits clear.
        SetInfoFlag(&Info.Flags2, 0x0080, option == 0x80);
    }
    return 0;
}

WYCONTEXTPANEOPTION WYFormBody::GetContextPaneOption() {
    WY_FORM_OPEN_OR_THROW();
    // Bit 0x0010 switches the option on, and 0x0020 has a say only then.
    if (!(Info.Flags2 & 0x0010)) return 0;
    return (Info.Flags2 & 0x0020) ? 2 : 1;
}

unsigned long WYFormBody::SetContextPaneOption(WYCONTEXTPANEOPTION option) {
    WY_FORM_OPEN_OR_RETURN();
    if (option > 2) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    SetInfoFlag(&Info.Flags2, 0x0010, option != 0);
    // With option 0 the 0x0020 bit stays as it was. The getter does not look at it while 0x0010 is
    // clear, so the answer is still 0.
    if (option) SetInfoFlag(&Info.Flags2, 0x0020, option == 2);
    return 0;
}

WYINHERITDOCOPTION WYFormBody::GetInheritDocumentOption() {
    WY_FORM_OPEN_OR_THROW();
    if (!(Info.Flags2 & 0x0001)) return 0;
    // Option 3 is told by 0x0002 being clear, so this test must come before 0x0004, which is set
    // for option 3 as well as for option 2.
    if (!(Info.Flags2 & 0x0002)) return 3;
    return (Info.Flags2 & 0x0004) ? 2 : 1;
}

unsigned long WYFormBody::SetInheritDocumentOption(WYINHERITDOCOPTION option) {
    WY_FORM_OPEN_OR_RETURN();
    if (option > 3) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // Only the on bit is cleared. The other two keep their values, which the getter ignores until
    // the option is set again.
    if (option == 0) {
        SetInfoFlag(&Info.Flags2, 0x0001, 0);
        return 0;
    }
    // Indexed by option: 1 gives 0x0003, 2 gives 0x0007 and 3 gives 0x0005, the patterns that the
    // getter reads back. Entry 0 is a filler, since option 0 has already returned.
    static const std::uint16_t bits[] = {0, 0x0003, 0x0007, 0x0005};
    // The old pattern has to go first. Going from option 2 to 1 without this would leave 0x0004
    // from 0x0007, and the form would still read as 2.
    SetInfoFlag(&Info.Flags2, 0x0007, 0);
    SetInfoFlag(&Info.Flags2, bits[option], 1);
    return 0;
}

WYString WYFormBody::GetInheritDocumentFieldName() {
    WY_FORM_OPEN_OR_THROW();
    return InheritName;
}

unsigned long WYFormBody::SetInheritDocumentFieldName(const WYString& name) {
    WY_FORM_OPEN_OR_RETURN();
    // The length is counted in bytes, not characters. An empty name is refused like a null one, so
    // a name once set cannot be cleared through this method.
    const unsigned long bytes = name.IsNull() ? 0 : name.GetBufLength();
    if (bytes == 0) return WYCheckStatus(WYERR_NULL_STRING);
    // The record's length is one byte: the name must fit beside the fixed part.
    if (bytes > 255UL - ODSLength(_CDDESIGNINFO)) return WYCheckStatus(WYERR_FORM_NAME_TOO_LONG);
    InheritName = name;
    // The name is booked under the same bit as the Info fields, as it is stored beside the
    // record's fixed part.
    Changed |= kInfoChanged;
    return 0;
}

// Being the default form is a matter of the note's class, not of a bit in Info. The setter
// therefore changes the class and books nothing in Changed.
int WYFormBody::GetIsDefaultForm() {
    WY_FORM_OPEN_OR_THROW();
    return GetNoteType() == 0x8004 ? 1 : 0;
}
void WYFormBody::SetIsDefaultForm(int on) { SetNoteClass(on ? 0x8004 : NOTE_CLASS_FORM); }

// Read from the note's $WebFlags item at each call, as no member holds this option. The letter H
// counts wherever it stands among the others.
int WYFormBody::GetTreatContentsAsHTML() {
    WY_FORM_OPEN_OR_THROW();
    const WYString first = wy::agent::JoinedText(this, "$WebFlags");
    const std::string letters(first.GetBuf() ? first.GetBuf() : "", first.GetBufLength());
    return letters.find('H') != std::string::npos ? 1 : 0;
}

// Works on the $WebFlags item directly, in three cases: no item, an item without values, and an
// item with letters. A failure in writing is thrown, as there is no status to return.
void WYFormBody::SetTreatContentsAsHTML(int on) {
    WY_FORM_OPEN_OR_THROW();
    // With no item the option is already off, so only switching it on has anything to write.
    if (!HasItem(WYString("$WebFlags"))) {
        if (on) check(wy::agent::WriteItem(this, "$WebFlags", wy::agent::kTypeText, "H", 5));
        return;
    }
    WYText item;
    check(GetItem(WYString("$WebFlags"), &item));
    // An item without values has no first entry to read, so it is settled before item[0] is used:
    // it receives the letter, or is removed.
    if (item.GetCount() == 0) {
        if (on) check(item.SetValue(WYString("H")));
        else check(wy::agent::DeleteItem(this, "$WebFlags"));
        return;
    }
    const WYString first(item[0]);
    std::string letters(first.GetBuf() ? first.GetBuf() : "", first.GetBufLength());
    const bool had = letters.find('H') != std::string::npos;
    // The letter is already there, so the item is not written again.
    if (on && had) return;
    std::string kept;
    // Other letters are kept in their order, and H goes to the end when switched on. "AB" becomes
    // "ABH", and switching off turns "AHB" into "AB".
    for (char c : letters)
        if (c != 'H') kept += c;
    if (on) kept += 'H';
    check(item.SetValue(WYString(reinterpret_cast<const int*>(kept.data()), static_cast<unsigned long>(kept.size()))));
}

unsigned short WYFormBody::GetBackgroundColor() {
    WY_FORM_OPEN_OR_THROW();
    return Info.BackgroundColor;
}

unsigned long WYFormBody::SetBackgroundColor(unsigned short color) {
    WY_FORM_OPEN_OR_RETURN();
    // Color numbers run from 0 to 239; anything higher is refused before Info is changed.
    if (color > 239) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    Info.BackgroundColor = color;
    // The mapped color is derived from the color just stored, so the two must be set together;
    // changing only one would leave the record with a pair that does not belong together.
    Info.MappedColor = EngMiscMapColor(color);
    Changed |= kInfoChanged;
    return 0;
}

WYText WYFormBody::GetAuthors() {
    WY_FORM_OPEN_OR_THROW();
    return Authors;
}
unsigned long WYFormBody::SetAuthors(const WYText& authors) {
    WY_FORM_OPEN_OR_RETURN();
    // Setting the list can fail, and the change is booked only after it has succeeded.
    const unsigned long status = Authors.SetValue(authors);
    if (status) return WYCheckStatus(status);
    Changed |= kAuthorsChanged;
    return 0;
}
WYText WYFormBody::GetReaders() {
    WY_FORM_OPEN_OR_THROW();
    return Readers;
}
// Same order as SetAuthors, but with its own bit in Changed, so the two lists are booked apart.
unsigned long WYFormBody::SetReaders(const WYText& readers) {
    WY_FORM_OPEN_OR_RETURN();
    const unsigned long status = Readers.SetValue(readers);
    if (status) return WYCheckStatus(status);
    Changed |= kReadersChanged;
    return 0;
}
WYText WYFormBody::GetDefaultEncryptionKeys() {
    WY_FORM_OPEN_OR_THROW();
    return Keys;
}
// Plain assignment, with no status to pass on, unlike the setters for authors and readers.
void WYFormBody::SetDefaultEncryptionKeys(const WYText& keys) {
    Keys = keys;
    Changed |= kKeysChanged;
}

// ---- The handle ---------------------------------------------------------------------------------

WYForm::WYForm(const WYNote& other) : WYNote(other) { ValidateNoteType(other); }

// Without a database the type check is skipped. Otherwise it runs on the note that the base
// constructor has just set up.
WYForm::WYForm(WYDatabaseBody* db, unsigned long noteID) : WYNote(db, noteID) {
    if (db) ValidateNoteType(GetNoteType());
}

WYForm& WYForm::operator=(const WYNote& other) {
    WYNote::operator=(other);
    return *this;
}

// The check comes before the assignment, so if it throws, the handle still refers to its earlier
// note. The casts select the overloads of the base class that take a note body.
WYForm& WYForm::operator=(WYFormBody* body) {
    ValidateNoteType(static_cast<const WYNoteBody*>(body));
    WYNote::operator=(static_cast<WYNoteBody*>(body));
    return *this;
}

// The caller's pointer is set only on success; after any other status it must not be used.
unsigned long WYForm::Checked(WYFormBody** body) const {
    const unsigned long checked = CheckBody();
    if (checked) return checked;
    *body = GetFormBodyObject();
    return 0;
}

// From here on each method passes its arguments to the body's method of the same name. The macro
// follows the return type: WY_FORM_STATUS where the method returns a status, WY_FORM_VALUE where
// it returns a value or nothing.
WYString WYForm::GetName() { WY_FORM_VALUE(GetName()); }
WYString WYForm::GetAlias() { WY_FORM_VALUE(GetAlias()); }
unsigned long WYForm::SetName(const WYString& name) { WY_FORM_STATUS(SetName(name)); }
unsigned long WYForm::SetAlias(const WYString& alias) { WY_FORM_STATUS(SetAlias(alias)); }
unsigned long WYForm::GetHTMLAttributesFormula(WYFormula* f) const { WY_FORM_STATUS(GetHTMLAttributesFormula(f)); }
unsigned long WYForm::SetHTMLAttributesFormula(const WYFormula& f) { WY_FORM_STATUS(SetHTMLAttributesFormula(f)); }
unsigned long WYForm::GetWebQueryOpenFormula(WYFormula* f) const { WY_FORM_STATUS(GetWebQueryOpenFormula(f)); }
unsigned long WYForm::SetWebQueryOpenFormula(const WYFormula& f) { WY_FORM_STATUS(SetWebQueryOpenFormula(f)); }
unsigned long WYForm::GetWebQuerySaveFormula(WYFormula* f) const { WY_FORM_STATUS(GetWebQuerySaveFormula(f)); }
unsigned long WYForm::SetWebQuerySaveFormula(const WYFormula& f) { WY_FORM_STATUS(SetWebQuerySaveFormula(f)); }
unsigned long WYForm::GetWindowTitleFormula(WYFormula* f) const { WY_FORM_STATUS(GetWindowTitleFormula(f)); }
unsigned long WYForm::SetWindowTitleFormula(const WYFormula& f) { WY_FORM_STATUS(SetWindowTitleFormula(f)); }
// The getters are const on the handle although the body's own are not: the handle only points to
// the body, so its constness does not extend to it.
WYINCLUDEINMENUOPTION WYForm::GetIncludeInMenuOption() const { WY_FORM_VALUE(GetIncludeInMenuOption()); }
unsigned long WYForm::SetIncludeInMenuOption(WYINCLUDEINMENUOPTION v) { WY_FORM_STATUS(SetIncludeInMenuOption(v)); }
WYFORMTYPE WYForm::GetFormType() const { WY_FORM_VALUE(GetFormType()); }
unsigned long WYForm::SetFormType(WYFORMTYPE v) { WY_FORM_STATUS(SetFormType(v)); }
WYVERSIONINGOPTION WYForm::GetVersioningOption() const { WY_FORM_VALUE(GetVersioningOption()); }
unsigned long WYForm::SetVersioningOption(WYVERSIONINGOPTION v) { WY_FORM_STATUS(SetVersioningOption(v)); }
WYCONTEXTPANEOPTION WYForm::GetContextPaneOption() const { WY_FORM_VALUE(GetContextPaneOption()); }
unsigned long WYForm::SetContextPaneOption(WYCONTEXTPANEOPTION v) { WY_FORM_STATUS(SetContextPaneOption(v)); }
WYINHERITDOCOPTION WYForm::GetInheritDocumentOption() const { WY_FORM_VALUE(GetInheritDocumentOption()); }
unsigned long WYForm::SetInheritDocumentOption(WYINHERITDOCOPTION v) { WY_FORM_STATUS(SetInheritDocumentOption(v)); }
int WYForm::GetIncludeInSearchBuilder() const { WY_FORM_VALUE(GetIncludeInSearchBuilder()); }
// A setter without a return value goes through WY_FORM_VALUE as well. The caller gets no status
// from it, so a failure can show only as an exception.
void WYForm::SetIncludeInSearchBuilder(int on) { WY_FORM_VALUE(SetIncludeInSearchBuilder(on)); }
int WYForm::GetIsAnonymousForm() const { WY_FORM_VALUE(GetIsAnonymousForm()); }
void WYForm::SetIsAnonymousForm(int on) { WY_FORM_VALUE(SetIsAnonymousForm(on)); }
int WYForm::GetMergeReplicationConflicts() const { WY_FORM_VALUE(GetMergeReplicationConflicts()); }
void WYForm::SetMergeReplicationConflicts(int on) { WY_FORM_VALUE(SetMergeReplicationConflicts(on)); }
int WYForm::GetCreateVersionsAutomatically() const { WY_FORM_VALUE(GetCreateVersionsAutomatically()); }
void WYForm::SetCreateVersionsAutomatically(int on) { WY_FORM_VALUE(SetCreateVersionsAutomatically(on)); }
int WYForm::GetRefreshFieldsAutomatically() const { WY_FORM_VALUE(GetRefreshFieldsAutomatically()); }
void WYForm::SetRefreshFieldsAutomatically(int on) { WY_FORM_VALUE(SetRefreshFieldsAutomatically(on)); }
int WYForm::GetDisableFieldExchange() const { WY_FORM_VALUE(GetDisableFieldExchange()); }
void WYForm::SetDisableFieldExchange(int on) { WY_FORM_VALUE(SetDisableFieldExchange(on)); }
int WYForm::GetEditOnOpen() const { WY_FORM_VALUE(GetEditOnOpen()); }
void WYForm::SetEditOnOpen(int on) { WY_FORM_VALUE(SetEditOnOpen(on)); }
int WYForm::GetInheritFormulaValues() const { WY_FORM_VALUE(GetInheritFormulaValues()); }
void WYForm::SetInheritFormulaValues(int on) { WY_FORM_VALUE(SetInheritFormulaValues(on)); }
int WYForm::GetIsDefaultForm() const { WY_FORM_VALUE(GetIsDefaultForm()); }
void WYForm::SetIsDefaultForm(int on) { WY_FORM_VALUE(SetIsDefaultForm(on)); }
int WYForm::GetShowMailSendOnClose() const { WY_FORM_VALUE(GetShowMailSendOnClose()); }
void WYForm::SetShowMailSendOnClose(int on) { WY_FORM_VALUE(SetShowMailSendOnClose(on)); }
int WYForm::GetStoreFormInDocument() const { WY_FORM_VALUE(GetStoreFormInDocument()); }
void WYForm::SetStoreFormInDocument(int on) { WY_FORM_VALUE(SetStoreFormInDocument(on)); }
int WYForm::GetTreatContentsAsHTML() const { WY_FORM_VALUE(GetTreatContentsAsHTML()); }
void WYForm::SetTreatContentsAsHTML(int on) { WY_FORM_VALUE(SetTreatContentsAsHTML(on)); }
int WYForm::GetHideBackgroundGraphicIn16ColorMode() const { WY_FORM_VALUE(GetHideBackgroundGraphicIn16ColorMode()); }
void WYForm::SetHideBackgroundGraphicIn16ColorMode(int on) { WY_FORM_VALUE(SetHideBackgroundGraphicIn16ColorMode(on)); }
int WYForm::GetUserCanOverrideBackground() const { WY_FORM_VALUE(GetUserCanOverrideBackground()); }
void WYForm::SetUserCanOverrideBackground(int on) { WY_FORM_VALUE(SetUserCanOverrideBackground(on)); }
int WYForm::GetAllowAllAuthors() const { WY_FORM_VALUE(GetAllowAllAuthors()); }
void WYForm::SetAllowAllAuthors(int on) { WY_FORM_VALUE(SetAllowAllAuthors(on)); }
int WYForm::GetAllowAllReaders() const { WY_FORM_VALUE(GetAllowAllReaders()); }
void WYForm::SetAllowAllReaders(int on) { WY_FORM_VALUE(SetAllowAllReaders(on)); }
int WYForm::GetAllowPublicAccessUsers() const { WY_FORM_VALUE(GetAllowPublicAccessUsers()); }
void WYForm::SetAllowPublicAccessUsers(int on) { WY_FORM_VALUE(SetAllowPublicAccessUsers(on)); }
int WYForm::GetDisablePrintingAndCopying() const { WY_FORM_VALUE(GetDisablePrintingAndCopying()); }
void WYForm::SetDisablePrintingAndCopying(int on) { WY_FORM_VALUE(SetDisablePrintingAndCopying(on)); }
WYString WYForm::GetInheritDocumentFieldName() const { WY_FORM_VALUE(GetInheritDocumentFieldName()); }
// This setter returns a status, so a name that is empty or too long is reported to the caller
// through the return value.
unsigned long WYForm::SetInheritDocumentFieldName(const WYString& n) { WY_FORM_STATUS(SetInheritDocumentFieldName(n)); }
unsigned short WYForm::GetBackgroundColor() const { WY_FORM_VALUE(GetBackgroundColor()); }
unsigned long WYForm::SetBackgroundColor(unsigned short c) { WY_FORM_STATUS(SetBackgroundColor(c)); }
WYText WYForm::GetAuthors() const { WY_FORM_VALUE(GetAuthors()); }
unsigned long WYForm::SetAuthors(const WYText& t) { WY_FORM_STATUS(SetAuthors(t)); }
WYText WYForm::GetReaders() const { WY_FORM_VALUE(GetReaders()); }
unsigned long WYForm::SetReaders(const WYText& t) { WY_FORM_STATUS(SetReaders(t)); }
WYText WYForm::GetDefaultEncryptionKeys() const { WY_FORM_VALUE(GetDefaultEncryptionKeys()); }
// Takes WY_FORM_VALUE, unlike the setters for authors and readers, because the body's method
// returns nothing.
void WYForm::SetDefaultEncryptionKeys(const WYText& t) { WY_FORM_VALUE(SetDefaultEncryptionKeys(t)); }
