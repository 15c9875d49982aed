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

enum WYKWINTERFACEOPTION { WYKWINTERFACEOPTION_STYLE0 = 0, WYKWINTERFACEOPTION_STYLE1 = 1, WYKWINTERFACEOPTION_STYLE2 = 2 };

enum WYKWFRAMEOPTION { WYKWFRAMEOPTION_STYLE0 = 0, WYKWFRAMEOPTION_STYLE1 = 1, WYKWFRAMEOPTION_STYLE2 = 2 };

// A form field. Without a body the status operations report 0xC000001E and the value
// operations throw it.
class WYAPI WYFormField : public WYRTElement {
public:
    WYFormField();
    WYFormField(const WYFormField& other);
    WYFormField(const WYRTObject& other);
    // A new field of a field RT type (else 0xC0000019 thrown) with the defaults of its type; an
    // empty name throws 0xC0000025, a name the field-name rule refuses its status.
    WYFormField(const WYString& name, WYRTTYPE type);
    ~WYFormField() override;
    WYFormField& operator=(const WYRTObject& other);
    WYFormField& operator=(const WYFormField& other);
    WYCLASSID GetClassID() const override;

    // The name in the record; a name length past the record throws 0xC0000024.
    WYString GetName() const;
    // Whether the field refers to a shared field (record flag 0x0800) or defines one.
    int IsShared() const;
    unsigned short GetDataType() const;

    // Attributes. On a reference to a shared field they read the shared field's record; the
    // setters without a result change the shared field's record and then the field's own, the
    // others the shared field's only. Getters and setters without a result throw their
    // failures; the others return them. Without a body: 0xC000001E.
    int GetAllowMultiValues() const;
    void SetAllowMultiValues(int multiple);
    int GetComputeAfterValidation() const;
    void SetComputeAfterValidation(int after);
    WYCOMPUTEOPTION GetComputeOption();
    unsigned long SetComputeOption(WYCOMPUTEOPTION option);
    int GetGiveDefaultFocus() const;
    void SetGiveDefaultFocus(int focus);
    // 0 (none), 1, 2, 4, 8 or 16; another value stores none.
    unsigned short GetDisplayValueSeparator() const;
    unsigned long SetDisplayValueSeparator(unsigned short separator);
    // A set of the values 1, 2, 4, 8 and 16; other bits are ignored.
    unsigned short GetInputValueSeparators() const;
    unsigned long SetInputValueSeparators(unsigned short separators);
    WYNumberFormat GetNumberFormat();
    unsigned long SetNumberFormat(const WYNumberFormat& format);
    WYDatetimeFormat GetDatetimeFormat();
    unsigned long SetDatetimeFormat(const WYDatetimeFormat& format);
    // The flag bits 0x0400, 0x1000 and 0x2000; a nonzero argument holding none: 0xC0000019.
    unsigned short GetSecurityFlags() const;
    unsigned long SetSecurityFlags(unsigned short flags);
    // The formulas; a null formula removes one.
    WYFormula GetValueFormula();
    unsigned long SetValueFormula(const WYFormula& formula);
    WYFormula GetInputTranslationFormula();
    unsigned long SetInputTranslationFormula(const WYFormula& formula);
    WYFormula GetInputValidationFormula();
    unsigned long SetInputValidationFormula(const WYFormula& formula);
    WYFormula GetHTMLAttributesFormula();
    unsigned long SetHTMLAttributesFormula(const WYFormula& formula);
    // At most 255 characters (0xC000001A).
    WYString GetHelpDescription();
    unsigned long SetHelpDescription(const WYString& description);
    // Renames the field (and its shared field); the field-name rule applies, a name another
    // field of the form has gives 0xC000007F, the current name 0.
    unsigned long SetName(const WYString& name);
    WYFontStyle GetFontStyle();
    unsigned long SetFontStyle(const WYFontStyle& style);
    // Shares the field: 0xD000010D when it is already shared. Unshare makes a reference a plain
    // field holding the shared definition: 0xD000010E when it is not shared.
    unsigned long Share();
    unsigned long Unshare();
    // Normalises the record as saving its form does (a computed field without a formula:
    // 0xC0000082; members past 60000 bytes: 0xC0000083).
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

// A keywords field (RT type 44).
class WYAPI WYKeywordsField : public WYFormField {
public:
    WYKeywordsField();
    // A new keywords field of the name.
    explicit WYKeywordsField(const WYString& name);
    WYKeywordsField(const WYKeywordsField& other);
    // Any form field (another kind throws 0xC0000021); the keywords-only operations then give
    // 0xC0000006 for a field of another kind.
    WYKeywordsField(const WYRTObject& other);
    ~WYKeywordsField() override;
    // Only a keywords field (else 0xC0000021).
    WYKeywordsField& operator=(const WYRTObject& other);
    WYKeywordsField& operator=(const WYKeywordsField& other);
    WYCLASSID GetClassID() const override;

    WYKWCHOICES GetChoicesOption() const;
    unsigned long SetChoicesOption(WYKWCHOICES option);
    // The stored choices (an empty list when none); a choices formula throws 0xC0000085.
    WYText GetChoicesList() const;
    // Entries holding a zero byte are refused (0xC0000019); a list too large for the record
    // 0xC0000083; nothing changes then.
    unsigned long SetChoicesList(WYText choices);
    // The stored choices formula (null when none); a list throws 0xC0000084.
    WYFormula GetChoicesFormula() const;
    unsigned long SetChoicesFormula(const WYFormula& formula);
    WYString GetChoicesViewDatabase() const;
    unsigned long SetChoicesViewDatabase(const WYString& database);
    WYString GetChoicesView() const;
    unsigned long SetChoicesView(const WYString& view);
    unsigned long GetChoicesViewColumnNumber() const;
    unsigned long SetChoicesViewColumnNumber(unsigned long column);
    int GetLookUpNames() const;
    void SetLookUpNames(int lookUp);
    int GetAllowValuesNotInList() const;
    void SetAllowValuesNotInList(int allow);
    int GetDontDisplayHelperButton() const;
    void SetDontDisplayHelperButton(int dont);
    WYKWINTERFACEOPTION GetInterfaceOption() const;
    unsigned long SetInterfaceOption(WYKWINTERFACEOPTION option);
    WYKWFRAMEOPTION GetInterfaceFrameOption() const;
    unsigned long SetInterfaceFrameOption(WYKWFRAMEOPTION option);
    // 1 to 8.
    unsigned long GetInterfaceColumnCount() const;
    unsigned long SetInterfaceColumnCount(unsigned long count);
    int GetRefreshChoicesOnDocRefresh() const;
    void SetRefreshChoicesOnDocRefresh(int refresh);
    int GetRefreshFieldsOnChange() const;
    void SetRefreshFieldsOnChange(int refresh);

protected:
    WYKeywordsField(WYFormFieldBody* body);
    WYKeywordsField& operator=(WYFormFieldBody* body);
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A names field (RT type 46, or 47 and 48).
class WYAPI WYNamesField : public WYFormField {
public:
    WYNamesField();
    // A new names field of the name and type (a type outside 46 to 48 throws 0xC0000021).
    WYNamesField(const WYString& name, WYRTTYPE type);
    WYNamesField(const WYNamesField& other);
    WYNamesField(const WYRTObject& other);
    ~WYNamesField() override;
    WYNamesField& operator=(const WYRTObject& other);
    WYNamesField& operator=(const WYNamesField& other);
    WYCLASSID GetClassID() const override;

    WYNAMESCHOICES GetChoicesOption() const;
    unsigned long SetChoicesOption(WYNAMESCHOICES option);
    WYString GetChoicesViewDatabase() const;
    unsigned long SetChoicesViewDatabase(const WYString& database);
    WYString GetChoicesView() const;
    unsigned long SetChoicesView(const WYString& view);
    unsigned long GetChoicesViewColumnNumber() const;
    unsigned long SetChoicesViewColumnNumber(unsigned long column);
    int GetLookUpNames() const;
    void SetLookUpNames(int lookUp);
    int GetAllowValuesNotInList() const;
    void SetAllowValuesNotInList(int allow);
    int GetDontDisplayHelperButton() const;
    void SetDontDisplayHelperButton(int dont);

protected:
    WYNamesField(WYFormFieldBody* body);
    WYNamesField& operator=(WYFormFieldBody* body);
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

#endif
