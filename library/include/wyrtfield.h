// wyrtfield.h - form fields in a form's rich text (RT types 40 to 48): a field record 0xFF8A
// with its attributes, keywords fields (44) and names fields (46 to 48) with their choices.
#ifndef WYRTFIELD_H
#define WYRTFIELD_H

#include "wycommon.h"
#include "wyrtobj.h"
#include "wyformula.h"
#include "wyinter.h"
#include "wynumber.h"
#include "wyrtstyl.h"
#include "wystring.h"
#include "wytext.h"

#define WYERR_NOT_FORM_NOTE 0xC000007EUL            // "This operation can only be performed on a form note"
#define WYERR_FIELD_EXISTS 0xC000007FUL             // "A form field with this name is already a member of the form"
#define WYERR_FIELD_NAME 0xC0000080UL               // "Illegal characters in the field name"
#define WYERR_SUBFORM_EXISTS 0xC0000088UL           // "A subform with the specified name already exists"
#define WYERR_SUBFORM_IN_SUBFORM 0xC0000089UL       // "Cannot insert an object of this type into a subform"
#define WYERR_SUBFORM_WITHOUT_DATABASE 0xC000008AUL // "The subform must be contained by a database"

#define WYERR_FIELD_FORMAT_OLD 0xC0000081UL       // "Object, created with Pendrel 4.6 and above, was edited with Pendrel 4.5, or lower"
#define WYERR_NO_COMPUTED_FORMULA 0xC0000082UL      // "No formula specified for computed field"
#define WYERR_FIELD_TOO_LARGE 0xC0000083UL          // "Field is too large"
#define WYERR_NO_CHOICES_FORMULA 0xC0000084UL       // "Field does not contain a formula for choices"
#define WYERR_NO_CHOICES_LIST 0xC0000085UL          // "Field does not contain a list for choices"
#define WYERR_SHARED_FIELD_EXISTS 0xC0000090UL      // "Shared field with this name already exists in database"
#define WYWARN_FIELD_SHARED 0xD000010DUL            // "The field is already shared"
#define WYWARN_FIELD_NOT_SHARED 0xD000010EUL        // "The field is not shared"

class WYFormFieldBody;
class WYSharedField;

// How a field's value comes about: editable, computed, computed when composed, computed for
// display (a rich-text field knows only the first two).
enum WYCOMPUTEOPTION {
    WYCOMPUTEOPTION_EDITABLE = 0,
    WYCOMPUTEOPTION_COMPUTED = 1,
    WYCOMPUTEOPTION_COMPUTED_WHEN_COMPOSED = 2,
    WYCOMPUTEOPTION_COMPUTED_FOR_DISPLAY = 3
};

// Where a keywords field takes its choices from.
enum WYKWCHOICES {
    WYKWCHOICES_LIST = 0,
    WYKWCHOICES_FORMULA = 1,
    WYKWCHOICES_KIND1 = 2,
    WYKWCHOICES_KIND2 = 3,
    WYKWCHOICES_KIND3 = 4
};

// Where a names field takes its choices from.
enum WYNAMESCHOICES { WYNAMESCHOICES_NONE = 0, WYNAMESCHOICES_KIND1 = 1, WYNAMESCHOICES_KIND2 = 2, WYNAMESCHOICES_KIND3 = 3 };

// How a keywords field shows its choices: style 0, 1 (field Flags bit 0x4000) or 2 (0x8000).
enum WYKWINTERFACEOPTION { WYKWINTERFACEOPTION_STYLE0 = 0, WYKWINTERFACEOPTION_STYLE1 = 1, WYKWINTERFACEOPTION_STYLE2 = 2 };

// The frame around a keywords field's choices: style 0, 1 (the default) or 2.
enum WYKWFRAMEOPTION { WYKWFRAMEOPTION_STYLE0 = 0, WYKWFRAMEOPTION_STYLE1 = 1, WYKWFRAMEOPTION_STYLE2 = 2 };

// A form field in the rich text of a form, subform or shared-field note. Handles come from a
// container or cursor (WYRTContainer::GetFormField), a form's field array or a shared field,
// or a new field is made from a name and a type and placed with WYRTContainer::Insert (or
// made in place by WYRTContainer::CreateFormField). Changes reach the database when the form
// is saved. Without a body the status operations report WYERR_OBJECT_NOT_INITIALIZED
// (0xC000001E) and the value operations throw it.
class WYAPI WYFormField : public WYRTElement {
public:
    // A null handle.
    WYFormField();
    // A handle to the same field.
    WYFormField(const WYFormField& other);
    // A handle to the object, which must be a form field of any kind (else WYERR_CONVERSION,
    // 0xC0000021, thrown).
    WYFormField(const WYRTObject& other);
    // A new field of a field RT type (else WYERR_INVALID_PARAMETER, 0xC0000019, thrown) with
    // the defaults of its type; an empty name throws WYERR_NULL_STRING (0xC0000025), a name the
    // field-name rule refuses (more than 32 bytes, a leading digit, a '-' or a blank)
    // WYERR_FIELD_NAME (0xC0000080).
    WYFormField(const WYString& name, WYRTTYPE type);
    // Lets go of the field.
    ~WYFormField() override;
    // Refers to the object, as the constructor from an object does.
    WYFormField& operator=(const WYRTObject& other);
    // Refers to the other's field.
    WYFormField& operator=(const WYFormField& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYFORMFIELD.

    // The name in the record (always the field's own, also for a shared reference); a name
    // length past the record throws WYERR_CORRUPT (0xC0000024).
    WYString GetName() const;
    // Whether the field refers to a shared field (record flag 0x0800) or defines one.
    int IsShared() const;
    // The engine item type of the field's value: 0x500 text, 0x501 text list, 0x300 number,
    // 0x301 number list, 0x400 date/time, 0x401 date/time list, 1 rich text.
    unsigned short GetDataType() const;

    // Attributes. On a reference to a shared field they read the shared field's record; the
    // setters without a result change the shared field's record and then the field's own, the
    // others the shared field's only. Getters and setters without a result throw their
    // failures; the others return them. Without a body: 0xC000001E.

    // TRUE when the field holds a list of values (its data type is a list type).
    int GetAllowMultiValues() const;
    // Makes a text, number or date/time field hold a list (nonzero) or one value (0); other
    // fields are left as they are.
    void SetAllowMultiValues(int multiple);
    // TRUE when the value is computed after the input validation.
    int GetComputeAfterValidation() const;
    // Computes the value after the input validation (nonzero) or before it (0).
    void SetComputeAfterValidation(int after);
    // How the value comes about.
    WYCOMPUTEOPTION GetComputeOption();
    // Sets how the value comes about; WYERR_INVALID_PARAMETER for a value outside the
    // enumeration, or outside editable and computed for a rich-text field.
    unsigned long SetComputeOption(WYCOMPUTEOPTION option);
    // TRUE when the field takes the focus when a document of the form opens.
    int GetGiveDefaultFocus() const;
    // Gives the field the focus when a document opens (nonzero), or not (0).
    void SetGiveDefaultFocus(int focus);
    // The separator shown between the values of a list: 0 (none), 1, 2, 4, 8 or 16; another
    // value given to the setter stores none.
    // @{
    unsigned short GetDisplayValueSeparator() const;
    unsigned long SetDisplayValueSeparator(unsigned short separator);
    // @}
    // The separators a user may type between values: a set of the values 1, 2, 4, 8 and 16;
    // other bits are ignored.
    // @{
    unsigned short GetInputValueSeparators() const;
    unsigned long SetInputValueSeparators(unsigned short separators);
    // @}
    // The format numbers of the field show in; a stored style above 3 throws
    // WYERR_OUT_OF_RANGE (0xC000001A).
    WYNumberFormat GetNumberFormat();
    // Sets the number format; WYERR_OUT_OF_RANGE for more than 15 digits (nothing changes).
    unsigned long SetNumberFormat(const WYNumberFormat& format);
    // The format dates and times of the field show in; a stored value out of range throws
    // WYERR_OUT_OF_RANGE.
    WYDatetimeFormat GetDatetimeFormat();
    // Sets the date/time format; a value out of range throws WYERR_OUT_OF_RANGE.
    unsigned long SetDatetimeFormat(const WYDatetimeFormat& format);
    // The field's security settings: the record's flag bits 0x0400, 0x1000 and 0x2000, other
    // bits ignored; a nonzero argument holding none of them: WYERR_INVALID_PARAMETER, nothing
    // written. 0 clears all three.
    // @{
    unsigned short GetSecurityFlags() const;
    unsigned long SetSecurityFlags(unsigned short flags);
    // @}
    // The formulas: the default value, the input translation, the input validation and the
    // HTML attributes; a getter gives a copy (a formula without code when there is none), a
    // setter stores a copy of the compiled code and a null formula removes one.
    // @{
    WYFormula GetValueFormula();
    unsigned long SetValueFormula(const WYFormula& formula);
    WYFormula GetInputTranslationFormula();
    unsigned long SetInputTranslationFormula(const WYFormula& formula);
    WYFormula GetInputValidationFormula();
    unsigned long SetInputValidationFormula(const WYFormula& formula);
    WYFormula GetHTMLAttributesFormula();
    unsigned long SetHTMLAttributesFormula(const WYFormula& formula);
    // @}
    // The help text a user sees for the field: at most 255 characters (WYERR_OUT_OF_RANGE).
    // @{
    WYString GetHelpDescription();
    unsigned long SetHelpDescription(const WYString& description);
    // @}
    // Renames the field (and its shared field); the field-name rule applies, a name another
    // field of the form has gives WYERR_FIELD_EXISTS (0xC000007F), a name another shared field
    // of the database has WYERR_SHARED_FIELD_EXISTS (0xC0000090), the current name 0.
    // WYERR_NULL_STRING for an empty name.
    unsigned long SetName(const WYString& name);
    // A copy of the font the field's value shows in (changing it changes nothing).
    WYFontStyle GetFontStyle();
    // Gives the field's value the font (a copy); throws WYERR_OBJECT_NOT_INITIALIZED without a
    // body.
    unsigned long SetFontStyle(const WYFontStyle& style);
    // Shares the field: a shared field of its definition is made in the database of its rich
    // text's note, and the field refers to it. WYWARN_FIELD_SHARED (0xD000010D) when it is
    // already shared, WYERR_UNEXPECTED_CALL (0xC0000007) for a field that lies nowhere.
    // Unshare makes a reference a plain field holding the shared definition:
    // WYWARN_FIELD_NOT_SHARED (0xD000010E) when it is not shared. The warnings are not thrown.
    // @{
    unsigned long Share();
    unsigned long Unshare();
    // @}
    // Normalises the record as saving its form does (a computed field without a formula:
    // WYERR_NO_COMPUTED_FORMULA, 0xC0000082; members past 60000 bytes: WYERR_FIELD_TOO_LARGE,
    // 0xC0000083); a reference first takes the shared definition.
    unsigned long Validate();

protected:
    // Take the body (another kind of body throws 0xC0000021).
    WYFormField(WYFormFieldBody* body);
    WYFormField& operator=(WYFormFieldBody* body);
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
    unsigned long SetSharedField(const WYSharedField& sharedField);
    // The body of the shared field a reference names (its note opened and kept open); throws.
    WYFormFieldBody* GetSharedFormFieldBody() const;
    WYFormFieldBody* GetFormFieldBody() const;
};

// A keywords field (RT type 44): a field whose value is picked from choices, a stored list, a
// formula or a look-up view. Its own operations throw WYERR_OBJECT_NOT_INITIALIZED without a
// body, also those that return a status; on a reference to a shared field they work on the
// shared field's record (the setters without a result on both). The getters throw their
// failures.
class WYAPI WYKeywordsField : public WYFormField {
public:
    // A null handle.
    WYKeywordsField();
    // A new keywords field of the name (failures thrown, as WYFormField's constructor).
    explicit WYKeywordsField(const WYString& name);
    // A handle to the same field.
    WYKeywordsField(const WYKeywordsField& other);
    // Any form field (another kind throws WYERR_CONVERSION, 0xC0000021); the keywords-only
    // operations then give WYERR_INAPPROPRIATE (0xC0000006) for a field of another kind.
    WYKeywordsField(const WYRTObject& other);
    // Lets go of the field.
    ~WYKeywordsField() override;
    // Only a keywords field (else WYERR_CONVERSION).
    WYKeywordsField& operator=(const WYRTObject& other);
    // Refers to the other's field.
    WYKeywordsField& operator=(const WYKeywordsField& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYKEYWORDSFIELD.

    // Where the choices come from: the stored list (0), the stored formula (1), or a source
    // of the choices kind (2 to 4).
    WYKWCHOICES GetChoicesOption() const;
    // Sets the choices kind (2 to 4; 0 and 1 clear it: the list or formula stored decides);
    // WYERR_INVALID_PARAMETER outside 0 to 4.
    unsigned long SetChoicesOption(WYKWCHOICES option);
    // The stored choices (an empty list when none); a choices formula throws
    // WYERR_NO_CHOICES_LIST (0xC0000085).
    WYText GetChoicesList() const;
    // Stores the choices (a null or empty list removes them). Entries holding a zero byte are
    // refused (WYERR_INVALID_PARAMETER); a list too large for the record
    // WYERR_FIELD_TOO_LARGE (0xC0000083); nothing changes then.
    unsigned long SetChoicesList(WYText choices);
    // The stored choices formula (null when none); a list throws WYERR_NO_CHOICES_FORMULA
    // (0xC0000084).
    WYFormula GetChoicesFormula() const;
    // Stores a copy of the compiled formula as the choices (a null formula removes them);
    // WYERR_OUT_OF_RANGE for code too long.
    unsigned long SetChoicesFormula(const WYFormula& formula);
    // The database of the look-up view (empty: none).
    WYString GetChoicesViewDatabase() const;
    // Sets the look-up view's database, at most 256 bytes (else WYERR_OUT_OF_RANGE).
    unsigned long SetChoicesViewDatabase(const WYString& database);
    // The look-up view (empty: none).
    WYString GetChoicesView() const;
    // Sets the look-up view, at most 130 bytes (else WYERR_OUT_OF_RANGE).
    unsigned long SetChoicesView(const WYString& view);
    // The column of the look-up view the choices come from.
    unsigned long GetChoicesViewColumnNumber() const;
    // Sets the look-up column, 0 to 65,535 (else WYERR_OUT_OF_RANGE).
    unsigned long SetChoicesViewColumnNumber(unsigned long column);
    // TRUE when typed values are looked up as names.
    int GetLookUpNames() const;
    // Looks typed values up as names (nonzero), or not (0).
    void SetLookUpNames(int lookUp);
    // TRUE when values outside the choices are allowed.
    int GetAllowValuesNotInList() const;
    // Allows values outside the choices (nonzero), or not (0, which also resets the interface
    // option to style 0).
    void SetAllowValuesNotInList(int allow);
    // TRUE when the button that opens the choices is hidden.
    int GetDontDisplayHelperButton() const;
    // Hides (nonzero) or shows (0) the button that opens the choices.
    void SetDontDisplayHelperButton(int dont);
    // How the choices show (a field allowing values outside the choices reads style 1).
    WYKWINTERFACEOPTION GetInterfaceOption() const;
    // Sets how the choices show; WYERR_INVALID_PARAMETER outside 0 to 2. Style 0 also turns
    // values outside the choices off.
    unsigned long SetInterfaceOption(WYKWINTERFACEOPTION option);
    // The frame around the choices; a stored value of no style throws WYERR_INVALID_PARAMETER.
    WYKWFRAMEOPTION GetInterfaceFrameOption() const;
    // Sets the frame around the choices; WYERR_INVALID_PARAMETER outside 0 to 2.
    unsigned long SetInterfaceFrameOption(WYKWFRAMEOPTION option);
    // The number of columns the choices show in, 1 to 8; the setter gives WYERR_OUT_OF_RANGE
    // for another count.
    // @{
    unsigned long GetInterfaceColumnCount() const;
    unsigned long SetInterfaceColumnCount(unsigned long count);
    // @}
    // TRUE when the choices are computed again when the document is refreshed.
    int GetRefreshChoicesOnDocRefresh() const;
    // Computes the choices again on refresh (nonzero), or not (0).
    void SetRefreshChoicesOnDocRefresh(int refresh);
    // TRUE when the other fields are refreshed when the value changes.
    int GetRefreshFieldsOnChange() const;
    // Refreshes the other fields when the value changes (nonzero), or not (0).
    void SetRefreshFieldsOnChange(int refresh);

protected:
    WYKeywordsField(WYFormFieldBody* body);
    WYKeywordsField& operator=(WYFormFieldBody* body);
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A names field (RT type 46, or 47 and 48: authors and readers): a field of user, group or
// server names with a look-up source. Its own operations behave as WYKeywordsField's.
class WYAPI WYNamesField : public WYFormField {
public:
    // A null handle.
    WYNamesField();
    // A new names field of the name and type (a type outside 46 to 48 throws
    // WYERR_CONVERSION, 0xC0000021; other failures as WYFormField's constructor).
    WYNamesField(const WYString& name, WYRTTYPE type);
    // A handle to the same field.
    WYNamesField(const WYNamesField& other);
    // Any form field (another kind throws WYERR_CONVERSION); the names-only operations then
    // give WYERR_INAPPROPRIATE (0xC0000006) for a field of another kind.
    WYNamesField(const WYRTObject& other);
    // Lets go of the field.
    ~WYNamesField() override;
    // Only a names field (else WYERR_CONVERSION).
    WYNamesField& operator=(const WYRTObject& other);
    // Refers to the other's field.
    WYNamesField& operator=(const WYNamesField& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYNAMESFIELD.

    // Where the names to pick from come from (none, or a source of the choices kind).
    WYNAMESCHOICES GetChoicesOption() const;
    // Sets the source of the names; WYERR_INVALID_PARAMETER outside 0 to 3.
    unsigned long SetChoicesOption(WYNAMESCHOICES option);
    // The look-up view's database, view and column, as WYKeywordsField's.
    // @{
    WYString GetChoicesViewDatabase() const;
    unsigned long SetChoicesViewDatabase(const WYString& database);
    WYString GetChoicesView() const;
    unsigned long SetChoicesView(const WYString& view);
    unsigned long GetChoicesViewColumnNumber() const;
    unsigned long SetChoicesViewColumnNumber(unsigned long column);
    // @}
    // The switches of name look-up, values outside the choices and the helper button, as
    // WYKeywordsField's.
    // @{
    int GetLookUpNames() const;
    void SetLookUpNames(int lookUp);
    int GetAllowValuesNotInList() const;
    void SetAllowValuesNotInList(int allow);
    int GetDontDisplayHelperButton() const;
    void SetDontDisplayHelperButton(int dont);
    // @}

protected:
    WYNamesField(WYFormFieldBody* body);
    WYNamesField& operator=(WYFormFieldBody* body);
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

#endif
