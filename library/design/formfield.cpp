// The attributes of a form field as its handle gives them: value type, compute option,
// separators, formats, formulas, help text, security flags, name and font, read from and
// written to the field record and its extension; a reference to a shared field reads and
// changes the shared field's own record.
#include "fieldrecord.h"
#include "rthandles.h"
#include "wydesignint.h"
#include "wyform.h"

namespace {

using wy::FieldExtension;
using wy::FieldRecord;

// Translates between the values a field handle offers and the bits and byte strings of the field's
// record and extension. Getters go through readBody or readRecord, which follow a reference to its
// shared field. Setters go through statusSetter, which changes one body, or voidSetter, which
// changes the shared field and the reference as well. The change itself is a lambda that edits the
// record it is given and returns a status. Font and sharing calls use the handle's own body, while
// SetName keeps reference, shared field and note under one name.
constexpr WORD kSharedFlag = 0x0800;
// Together 0x3400, which does not touch kSharedFlag, so replacing the security bits leaves the
// shared mark in place.
constexpr WORD kSecurityFlags = 0x0400 | 0x1000 | 0x2000;
// This bit and the next belong to the extension's options, not to the flags of the field record.
constexpr DWORD kComputeAfterValidation = 0x00080000;
constexpr DWORD kGiveDefaultFocus = 0x00100000;

// Null and empty formulas both become an empty string, which stands for no formula in the record.
// The length is passed because compiled code may contain zero bytes.
std::string codeOf(const WYFormula& formula) {
    if (formula.IsNull() || formula.GetCodeLength() == 0) return std::string();
    return std::string(formula.GetCode(), formula.GetCodeLength());
}

// The reverse of codeOf: empty code gives a formula as constructed, without calling SetCode.
// Failures are thrown, because the getters return the formula itself and have no status.
WYFormula formulaOf(const std::string& code) {
    WYFormula formula;
    if (!code.empty()) {
        const unsigned long status = formula.SetCode(code.data(), static_cast<unsigned long>(code.size()), FALSE);
        if (status) wy::Throw(status);
    }
    return formula;
}

// The common way of storing formulas, help text and name. The value is moved into the record, so
// the change can be applied once and not repeated.
unsigned long setMember(WYFormFieldBody* body, FieldRecord::Member member, std::string value) {
    return wy::ChangeFieldRecord(body, [&](FieldRecord& record) {
        record.SetMember(member, std::move(value));
        return 0UL;
    });
}

// The separator values 1, 2, 4, 8, 16 and their codes 1 to 5.
WORD separatorOfCode(WORD code) { return code >= 1 && code <= 5 ? static_cast<WORD>(1u << (code - 1)) : 0; }

// Searches for the code whose separator equals the value: 4 gives 3. Zero, or a combination such
// as 3, matches none and gives 0.
WORD codeOfSeparator(WORD value) {
    for (WORD code = 1; code <= 5; ++code)
        if (separatorOfCode(code) == value) return code;
    return 0;
}

// These are the types 0x300, 0x400 and 0x500 with their lowest bit set; SetAllowMultiValues
// switches between the two forms by that bit.
bool isListType(WORD type) { return type == 0x301 || type == 0x401 || type == 0x501; }

// Brings a shared-field note's names in step with its renamed field (the note is open: its
// field was reached through it).
unsigned long syncSharedFieldNote(WYNoteBody* note) {
    // The class is checked first because static_cast does no check at run time.
    if (!note || note->GetClassID() != WYCLASSID_WYSHAREDFIELDBODY) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return static_cast<WYSharedFieldBody*>(note)->SyncName();
}

}  // namespace

// ---- Shared fields ------------------------------------------------------------------------------

WYFormFieldBody* wy::SharedFieldBody(WYFormFieldBody* field) {
    // Throws instead of returning null, so callers can use the result directly. They do have to
    // allow for a definition that is the field itself, as the comparisons with own further down
    // show.
    WYFormFieldBody* definition = nullptr;
    const unsigned long status = field->ResolveSharedField(&definition);
    if (status) wy::Throw(status);
    return definition;
}

bool wy::IsSharedReference(WYFormFieldBody* field) { return (wy::FieldRecordOf(field).flags & kSharedFlag) != 0; }

// Hands out the body as the handle holds it, without the check that RequireBody stands for in the
// other methods.
WYFormFieldBody* WYFormField::GetFormFieldBody() const { return static_cast<WYFormFieldBody*>(Body); }

WYFormFieldBody* WYFormField::GetSharedFormFieldBody() const {
    return wy::SharedFieldBody(wy::RequireBody<WYFormFieldBody>(*this));
}

namespace {

// The body a getter reads: the shared field's for a reference, else the own one.
WYFormFieldBody* readBody(const WYFormField& field) {
    auto* own = wy::RequireBody<WYFormFieldBody>(field);
    return wy::IsSharedReference(own) ? wy::SharedFieldBody(own) : own;
}

// The field record a getter reads, as readBody chooses it; a field's own record is read once.
FieldRecord readRecord(const WYFormField& field) {
    auto* own = wy::RequireBody<WYFormFieldBody>(field);
    FieldRecord record = wy::FieldRecordOf(own);
    return (record.flags & kSharedFlag) ? wy::FieldRecordOf(wy::SharedFieldBody(own)) : record;
}

// A setter with a status: on the shared field's body for a reference.
template <class Op>
unsigned long statusSetter(const WYFormField& field, Op op) {
    // For a reference just the shared field's body is changed; the reference's own record stays as
    // it is until ValidateField copies the definition into it.
    return wy::WithBody<WYFormFieldBody>(field, [&](WYFormFieldBody* own) -> unsigned long {
        return op(wy::IsSharedReference(own) ? wy::SharedFieldBody(own) : own);
    });
}

// A setter without a result: the shared field's body, then the own one; failures thrown.
template <class Op>
void voidSetter(const WYFormField& field, Op op) {
    // The shared field goes first, so that a failure there leaves the reference unchanged. When
    // both bodies are the same, the operation runs once.
    auto* own = wy::RequireBody<WYFormFieldBody>(field);
    if (wy::IsSharedReference(own)) {
        WYFormFieldBody* shared = wy::SharedFieldBody(own);
        if (shared != own) {
            const unsigned long status = op(shared);
            if (status) wy::Throw(status);
        }
    }
    const unsigned long status = op(own);
    if (status) wy::Throw(status);
}

}  // namespace

// ---- Value type and compute option ----------------------------------------------------------------

int WYFormField::GetAllowMultiValues() const { return isListType(readRecord(*this).dataType) ? TRUE : FALSE; }

// Switches the lowest bit of the three types that have a list form: 0x400 becomes 0x401, and 0x501
// goes back to 0x500. Other types are left alone and still count as success.
void WYFormField::SetAllowMultiValues(int multiple) {
    voidSetter(*this, [&](WYFormFieldBody* body) {
        return wy::ChangeFieldRecord(body, [&](FieldRecord& record) {
            const WORD type = record.dataType;
            if (type == 0x300 || type == 0x400 || type == 0x500 || isListType(type))
                record.dataType = static_cast<WORD>(multiple ? (type | 1) : (type & ~1));
            return 0UL;
        });
    });
}

// The order of the tests decides. The editable bit wins over the rest, and type 1 is settled
// before 0x0100 is looked at, because it knows two options alone. For other types, flags 0x0108
// mean computed, 0x0100 computed when composed, and neither bit computed for display.
WYCOMPUTEOPTION WYFormField::GetComputeOption() {
    const FieldRecord record = readRecord(*this);
    if (record.flags & 0x0002) return WYCOMPUTEOPTION_EDITABLE;
    if (record.dataType == 1) return WYCOMPUTEOPTION_COMPUTED;
    if (record.flags & 0x0100)
        return (record.flags & 0x0008) ? WYCOMPUTEOPTION_COMPUTED : WYCOMPUTEOPTION_COMPUTED_WHEN_COMPOSED;
    return WYCOMPUTEOPTION_COMPUTED_FOR_DISPLAY;
}

unsigned long WYFormField::SetComputeOption(WYCOMPUTEOPTION option) {
    return statusSetter(*this, [&](WYFormFieldBody* body) {
        return wy::ChangeFieldRecord(body, [&](FieldRecord& record) -> unsigned long {
            WORD& flags = record.flags;
            // Type 1 has just editable and computed, told apart by the single bit 0x0002 that the
            // getter reads. The other options are refused before the record is changed.
            if (record.dataType == 1) {
                if (option == WYCOMPUTEOPTION_EDITABLE)
                    flags |= 0x0002;
                else if (option == WYCOMPUTEOPTION_COMPUTED)
                    flags &= static_cast<WORD>(~0x0002);
                else
                    return WYERR_INVALID_PARAMETER;
                return 0;
            }
            // Indexed by the option's number, so the entries must stay in the order of the
            // enumerators. By the getter's rules they read as editable, computed, computed when
            // composed and computed for display.
            static const WORD kBits[] = {0x000A, 0x0108, 0x0100, 0x0000};
            const int value = static_cast<int>(option);
            if (value < 0 || value > 3) return WYERR_INVALID_PARAMETER;
            // The mask 0x010A covers the bits used in the table, so nothing of the old option
            // remains; a leftover 0x0002 would still read as editable. Example: 0x080A with 0x0100
            // gives 0x0900, and the shared mark survives.
            flags = static_cast<WORD>((flags & ~0x010A) | kBits[value]);
            return 0;
        });
    });
}

// ---- Extension options ------------------------------------------------------------------------------

int WYFormField::GetComputeAfterValidation() const {
    return (wy::FieldExtensionOf(readBody(*this)).options & kComputeAfterValidation) ? TRUE : FALSE;
}

void WYFormField::SetComputeAfterValidation(int after) {
    voidSetter(*this, [&](WYFormFieldBody* body) { return wy::SetExtensionOption(body, kComputeAfterValidation, after); });
}

int WYFormField::GetGiveDefaultFocus() const {
    return (wy::FieldExtensionOf(readBody(*this)).options & kGiveDefaultFocus) ? TRUE : FALSE;
}

void WYFormField::SetGiveDefaultFocus(int focus) {
    voidSetter(*this, [&](WYFormFieldBody* body) { return wy::SetExtensionOption(body, kGiveDefaultFocus, focus); });
}

// Sets or clears the given bit and keeps the others: 0x00100000 with kComputeAfterValidation
// switched on becomes 0x00180000.
unsigned long wy::SetExtensionOption(WYFormFieldBody* body, DWORD bit, int on) {
    return wy::ChangeFieldExtension(body, [&](FieldExtension& extension) {
        extension.options = on ? (extension.options | bit) : (extension.options & ~bit);
        return 0UL;
    });
}

// ---- Separators ----------------------------------------------------------------------------------------

unsigned short WYFormField::GetDisplayValueSeparator() const {
    // The top four bits hold the display separator as a code, the low five the input separators as
    // a set. A stored 0x3005 has code 3 on top, which gives the value 4.
    return separatorOfCode(static_cast<WORD>(readRecord(*this).separators >> 12));
}

unsigned long WYFormField::SetDisplayValueSeparator(unsigned short separator) {
    return statusSetter(*this, [&](WYFormFieldBody* body) {
        return wy::ChangeFieldRecord(body, [&](FieldRecord& record) {
            // Keeps the low twelve bits with the input separators. The value 8 has code 4 and is
            // stored as 0x4000; a value outside the five is stored as code 0 and reads back as 0.
            record.separators = static_cast<WORD>((record.separators & 0x0FFF) | (codeOfSeparator(separator) << 12));
            return 0UL;
        });
    });
}

// Several bits can be set at once, so no code is involved: 5 means the separators 1 and 4
// together.
unsigned short WYFormField::GetInputValueSeparators() const { return readRecord(*this).separators & 0x1F; }

unsigned long WYFormField::SetInputValueSeparators(unsigned short separators) {
    return statusSetter(*this, [&](WYFormFieldBody* body) {
        return wy::ChangeFieldRecord(body, [&](FieldRecord& record) {
            // Keeps the display code in the top four bits and drops input bits above 0x1F.
            // Example: 0x3005 set to 0x12 becomes 0x3012.
            record.separators = static_cast<WORD>((record.separators & 0xF000) | (separators & 0x1F));
            return 0UL;
        });
    });
}

// ---- Formats ---------------------------------------------------------------------------------------------

WYNumberFormat WYFormField::GetNumberFormat() {
    const FieldRecord record = readRecord(*this);
    // The stored byte is tested before a format is made from it; SetNumberFormat keeps to the same
    // limit of 3.
    if (record.numberFormat[1] > 3) wy::Throw(WYERR_OUT_OF_RANGE);
    NFMT stored;
    stored.Digits = record.numberFormat[0];
    stored.Format = record.numberFormat[1];
    stored.Attributes = record.numberFormat[2];
    stored.Unused = record.numberFormat[3];
    return WYNumberFormat(stored);
}

unsigned long WYFormField::SetNumberFormat(const WYNumberFormat& format) {
    return statusSetter(*this, [&](WYFormFieldBody* body) {
        // Tested before the values are cut to bytes; otherwise 256 digits would be stored as 0.
        if (format.GetDigits() > 15 || format.GetFormat() > 3) return wy::Report(WYERR_OUT_OF_RANGE);
        return wy::ChangeFieldRecord(body, [&](FieldRecord& record) {
            record.numberFormat[0] = static_cast<BYTE>(format.GetDigits());
            record.numberFormat[1] = static_cast<BYTE>(format.GetFormat());
            // Just the low three bits are rebuilt from the format, other attribute bits are kept.
            // Example: 0x09 with percentage alone becomes 0x0C. The fourth byte of the stored
            // format is not touched either.
            BYTE attributes = record.numberFormat[2] & static_cast<BYTE>(~0x07);
            if (format.GetPunctuated()) attributes |= 0x01;
            if (format.GetParentheses()) attributes |= 0x02;
            if (format.GetPercentage()) attributes |= 0x04;
            record.numberFormat[2] = attributes;
            return 0UL;
        });
    });
}

namespace {
// The highest accepted values for date, time, time zone and combined display, in the order of the
// bytes in datetimeFormat. Getter and setter share the table, so an index must mean the same in
// both.
constexpr BYTE kDatetimeLimits[4] = {3, 2, 2, 3};
}

WYDatetimeFormat WYFormField::GetDatetimeFormat() {
    const FieldRecord record = readRecord(*this);
    for (int i = 0; i < 4; ++i)
        if (record.datetimeFormat[i] > kDatetimeLimits[i]) wy::Throw(WYERR_OUT_OF_RANGE);
    TFMT stored;
    stored.DateFormat = record.datetimeFormat[0];
    stored.TimeFormat = record.datetimeFormat[1];
    stored.TimeZoneDisplay = record.datetimeFormat[2];
    stored.DatetimeDisplay = record.datetimeFormat[3];
    return WYDatetimeFormat(stored);
}

unsigned long WYFormField::SetDatetimeFormat(const WYDatetimeFormat& format) {
    return statusSetter(*this, [&](WYFormFieldBody* body) {
        const BYTE values[4] = {static_cast<BYTE>(format.GetDateFormat()), static_cast<BYTE>(format.GetTimeFormat()),
                                static_cast<BYTE>(format.GetTimeZoneDisplay()),
                                static_cast<BYTE>(format.GetDatetimeDisplay())};
        // The four values are checked before the record is opened for change, so a bad one cannot
        // leave a format half replaced.
        for (int i = 0; i < 4; ++i)
            if (values[i] > kDatetimeLimits[i]) return wy::Report(WYERR_OUT_OF_RANGE);
        return wy::ChangeFieldRecord(body, [&](FieldRecord& record) {
            for (int i = 0; i < 4; ++i) record.datetimeFormat[i] = values[i];
            return 0UL;
        });
    });
}

// ---- Security flags -------------------------------------------------------------------------------------

unsigned short WYFormField::GetSecurityFlags() const { return readRecord(*this).flags & kSecurityFlags; }

unsigned long WYFormField::SetSecurityFlags(unsigned short flags) {
    return statusSetter(*this, [&](WYFormFieldBody* body) {
        // Zero is accepted and clears the security bits. A value that holds none of them is
        // refused, while extra bits beside a valid one are dropped below: 0x0401 is stored as
        // 0x0400.
        if (flags != 0 && !(flags & kSecurityFlags)) return wy::Report(WYERR_INVALID_PARAMETER);
        return wy::ChangeFieldRecord(body, [&](FieldRecord& record) {
            record.flags = static_cast<WORD>((record.flags & ~kSecurityFlags) | (flags & kSecurityFlags));
            return 0UL;
        });
    });
}

// ---- Formulas and help text ------------------------------------------------------------------------------

WYFormula WYFormField::GetValueFormula() { return formulaOf(readRecord(*this).members[FieldRecord::Default]); }

// A null or empty formula clears the stored one, because codeOf turns it into an empty string. The
// setters for translation and validation work the same way on their own members.
unsigned long WYFormField::SetValueFormula(const WYFormula& formula) {
    return statusSetter(*this, [&](WYFormFieldBody* body) { return setMember(body, FieldRecord::Default, codeOf(formula)); });
}

WYFormula WYFormField::GetInputTranslationFormula() {
    return formulaOf(readRecord(*this).members[FieldRecord::Translation]);
}

unsigned long WYFormField::SetInputTranslationFormula(const WYFormula& formula) {
    return statusSetter(*this,
                        [&](WYFormFieldBody* body) { return setMember(body, FieldRecord::Translation, codeOf(formula)); });
}

WYFormula WYFormField::GetInputValidationFormula() {
    return formulaOf(readRecord(*this).members[FieldRecord::Validation]);
}

unsigned long WYFormField::SetInputValidationFormula(const WYFormula& formula) {
    return statusSetter(*this,
                        [&](WYFormFieldBody* body) { return setMember(body, FieldRecord::Validation, codeOf(formula)); });
}

WYFormula WYFormField::GetHTMLAttributesFormula() {
    const FieldExtension extension = wy::FieldExtensionOf(readBody(*this));
    // The bit says whether attributes are present at all. It is tested first, so that htmlBroken
    // leads to an error just for a field that claims to have them.
    if (!(extension.options2 & 0x2)) return WYFormula();
    if (extension.htmlBroken) wy::Throw(WYERR_FIELD_FORMAT_OLD);
    return formulaOf(extension.html);
}

unsigned long WYFormField::SetHTMLAttributesFormula(const WYFormula& formula) {
    return statusSetter(*this, [&](WYFormFieldBody* body) {
        return wy::ChangeFieldExtension(body, [&](FieldExtension& extension) -> unsigned long {
            // Attributes that are present but marked broken are not overwritten; the same status
            // comes back that the getter throws.
            if ((extension.options2 & 0x2) && extension.htmlBroken) return WYERR_FIELD_FORMAT_OLD;
            extension.html = codeOf(formula);
            extension.htmlWord = 0;
            // The bit must follow the content, because the getter looks at the bit alone to decide
            // whether there is a formula.
            if (extension.html.empty())
                extension.options2 &= ~DWORD(0x2);
            else
                extension.options2 |= 0x2;
            return 0;
        });
    });
}

WYString WYFormField::GetHelpDescription() {
    return wy::EngineText(readRecord(*this).members[FieldRecord::Description]);
}

unsigned long WYFormField::SetHelpDescription(const WYString& description) {
    return statusSetter(*this, [&](WYFormFieldBody* body) {
        // 255 is still accepted, 256 is not. A null description skips the test and goes on to
        // EngineBytes.
        if (!description.IsNull() && description.GetLength() > 255) return wy::Report(WYERR_OUT_OF_RANGE);
        return setMember(body, FieldRecord::Description, wy::EngineBytes(description));
    });
}

// ---- Name ---------------------------------------------------------------------------------------------------

unsigned long wy::RenameField(WYFormFieldBody* body, const WYString& name) {
    // Renames this one body; keeping a reference and its shared field together is left to SetName.
    // The name must pass CheckFieldName and must not be in use within the same outermost
    // container.
    unsigned long status = wy::CheckFieldName(name);
    if (status) return wy::Report(status);
    WYRTObject top;
    status = body->GetTopContainer(&top, FALSE);
    // Without a container there are no neighbours to clash with, so a missing one is no obstacle.
    if (status == 0 && !top.IsNull()) {
        auto* container = static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(top));
        // The body is passed along so that the search can tell the field itself from the others.
        // Success means another field has the name, and the not-found warning is the good outcome.
        status = wy::FindFieldNamedLike(container, name, body);
        if (status == 0) return wy::Report(WYERR_FIELD_EXISTS);
        if (status != WYWARN_NOT_FOUND) return status;
    } else if (status && status != WYWARN_NOT_FOUND) {
        return status;
    }
    return setMember(body, FieldRecord::Name, wy::EngineBytes(name));
}

// Treats three cases: the field that defines a shared-field note, a plain field, and a reference.
// The lookups for a taken name come before the first rename.
unsigned long WYFormField::SetName(const WYString& name) {
    if (name.IsNull() || name.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    return wy::WithBody<WYFormFieldBody>(*this, [&](WYFormFieldBody* own) -> unsigned long {
        WYString current;
        unsigned long status = own->GetName(&current);
        if (status) return status;
        // An unchanged name ends here, because the lookups below could find the field's own shared
        // definition and report the name as taken.
        if (WYStringCompare(current, name, 0) == 0) return 0;
        if (WYNoteBody* defining = own->GetDefiningNote()) {
            // The field of a shared-field note: the note takes the new name with the field.
            WYDatabaseBody* database = defining->GetDatabaseBody();
            if (!database) return wy::Report(WYERR_DATABASE_NOT_OPEN);
            if (database->SharedFieldExists(name)) return wy::Report(WYERR_SHARED_FIELD_EXISTS);
            status = wy::RenameField(own, name);
            if (status) return status;
            // The field is renamed before the note is synchronised, since SyncName brings the note
            // in line with its field.
            return syncSharedFieldNote(defining);
        }
        if (!wy::IsSharedReference(own)) return wy::RenameField(own, name);
        // A reference: its shared field (opened and kept by the reference) is renamed first,
        // then the reference, then the shared field's note; a failure puts back what was
        // renamed, so that both keep one name.
        WYFormFieldBody* shared = wy::SharedFieldBody(own);
        // Looked up now, while the reference still has its old name.
        WYNote note;
        status = own->FindSharedField(&note);
        // Not found, and found without a body, are both reported as an uninitialised object; other
        // failures keep their status.
        if (status || !note.GetBody())
            return wy::Report(status && status != WYWARN_NOT_FOUND ? status : WYERR_OBJECT_NOT_INITIALIZED);
        auto* sharedNote = static_cast<WYNoteBody*>(note.GetBody());
        WYRichText richText;
        status = own->GetRichText(&richText);
        if (status && status != WYWARN_NOT_FOUND) return status;
        // The database is reached through the rich text and its note. A reference that is in no
        // note therefore ends with the database error below.
        WYNoteBody* holder = richText.IsNull() ? nullptr : richText.GetRichTextBody()->GetNoteBody();
        WYDatabaseBody* database = holder ? holder->GetDatabaseBody() : nullptr;
        if (!database) return wy::Report(WYERR_DATABASE_NOT_OPEN);
        WYNote taken;
        status = database->FindSharedField(name, &taken);
        if (status == 0) return wy::Report(WYERR_SHARED_FIELD_EXISTS);
        if (status != WYWARN_NOT_FOUND) return status;
        // When reference and definition are one body, the rename below covers both. A failure here
        // can return at once, as nothing has been renamed yet.
        if (shared != own) {
            status = wy::RenameField(shared, name);
            if (status) return status;
        }
        status = wy::RenameField(own, name);
        if (!status) status = syncSharedFieldNote(sharedNote);
        if (status) {
            // Both fields get their old name back before the note is synchronised with them.
            // Failures while undoing are dropped, whether returned or thrown, so that the caller
            // receives the status that stopped the rename.
            wy::Unreported(wy::StatusOrThrown([&] { return wy::RenameField(own, current); }));
            if (shared != own) wy::Unreported(wy::StatusOrThrown([&] { return wy::RenameField(shared, current); }));
            wy::Unreported(wy::StatusOrThrown([&] { return syncSharedFieldNote(sharedNote); }));
        }
        return status;
    });
}

// ---- Font -----------------------------------------------------------------------------------------------------

WYFontStyle WYFormField::GetFontStyle() { return wy::RequireBody<WYFormFieldBody>(*this)->GetFontStyle(); }

// The style goes to the handle's own body even for a reference, so a reference can look different
// from its shared field.
unsigned long WYFormField::SetFontStyle(const WYFontStyle& style) {
    return wy::RequireBody<WYFormFieldBody>(*this)->SetFontStyle(style);
}

// ---- Sharing and validation ---------------------------------------------------------------------------------

unsigned long WYFormField::Share() {
    return wy::WithBody<WYFormFieldBody>(*this, [&](WYFormFieldBody* own) -> unsigned long {
        if (own->IsUnreferenced()) return wy::Report(WYERR_UNEXPECTED_CALL);
        // A reference or a defining field is shared already; the warning says so and nothing is
        // changed.
        if (wy::IsSharedReference(own) || own->GetDefiningNote()) return WYWARN_FIELD_SHARED;
        // In a note's rich text the field's definition becomes a shared-field note of that
        // database, kept open by the field and saved with it; a field in no rich text is only
        // marked, and finds its shared field by name later.
        WYRichText richText;
        unsigned long status = own->GetRichText(&richText);
        if (status && status != WYWARN_NOT_FOUND) return status;
        WYNoteBody* note = richText.IsNull() ? nullptr : richText.GetRichTextBody()->GetNoteBody();
        if (note) {
            WYDatabaseBody* database = note->GetDatabaseBody();
            if (!database || !database->IsOpen()) return wy::Report(WYERR_DATABASE_NOT_OPEN);
            WYString name;
            status = own->GetName(&name);
            if (status) return status;
            // Checked before anything is created, because the new shared field takes the field's
            // present name.
            if (database->SharedFieldExists(name)) return wy::Report(WYERR_SHARED_FIELD_EXISTS);
            WYSharedField shared;
            // CreateSharedField takes a handle, so one is made around this body. The field is
            // linked to the result afterwards, and a failure here leaves it as it was.
            status = database->CreateSharedField(WYFormField(wy::RTAccess::Handle(own)), &shared);
            if (status) return status;
            return own->SetSharedField(shared);
        }
        // The mark alone makes the field a reference for the getters and setters above.
        return wy::ChangeFieldRecord(own, [&](FieldRecord& record) {
            record.flags |= kSharedFlag;
            return 0UL;
        });
    });
}

unsigned long WYFormField::Unshare() {
    return wy::WithBody<WYFormFieldBody>(*this, [&](WYFormFieldBody* own) { return own->Unshare(); });
}

unsigned long WYFormField::SetSharedField(const WYSharedField& sharedField) {
    return wy::WithBody<WYFormFieldBody>(*this, [&](WYFormFieldBody* own) { return own->SetSharedField(sharedField); });
}

unsigned long wy::ValidateField(WYFormFieldBody* field) {
    // Refreshes a reference from its definition, then normalises the field itself. When the shared
    // note is missing or not open, the reference keeps the record it has and is normalised with
    // that.
    if (wy::IsSharedReference(field)) {
        WYNote note;
        const unsigned long found = field->FindSharedField(&note);
        if (found == 0 && !note.IsNull() && note.IsOpen()) {
            // The reference takes the shared definition as it is now, still marked shared.
            WYFormFieldBody* shared = wy::SharedFieldBody(field);
            if (shared != field) {
                // The definition is normalised before it is read, so that the reference receives
                // the corrected values and not the earlier ones.
                unsigned long status = wy::NormalizeField(shared);
                if (status) return status;
                FieldRecord definition;
                status = wy::ReadField(shared, &definition);
                if (status) return status;
                FieldExtension extension;
                status = wy::ReadExtension(shared, &extension);
                if (status) return status;
                // The definition's record replaces the reference's whole record, flags included.
                // Without this bit the field could stop being a reference.
                definition.flags |= kSharedFlag;
                status = wy::WriteField(field, definition);
                if (!status) status = wy::WriteExtension(field, extension);
                if (status) return status;
            }
        }
    }
    return wy::NormalizeField(field);
}

// For a reference the shared field is normalised in place of the own body. Unlike
// wy::ValidateField, nothing is copied back into the reference.
unsigned long WYFormField::Validate() {
    return wy::WithBody<WYFormFieldBody>(*this, [&](WYFormFieldBody* own) {
        return wy::NormalizeField(wy::IsSharedReference(own) ? wy::SharedFieldBody(own) : own);
    });
}
