// wyrtfield.h - form fields in a form's rich text (RT types 40 to 48): a field record 0xFF8A
// with its data type, flags and name.
#ifndef WYRTFIELD_H
#define WYRTFIELD_H

#include "wycommon.h"
#include "wyrtobj.h"
#include "wystring.h"

#define WYERR_NOT_FORM_NOTE 0xC000007EUL            // "This operation can only be performed on a form note"
#define WYERR_FIELD_EXISTS 0xC000007FUL             // "A form field with this name is already a member of the form"
#define WYERR_FIELD_NAME 0xC0000080UL               // "Illegal characters in the field name"
#define WYERR_SUBFORM_EXISTS 0xC0000088UL           // "A subform with the specified name already exists"
#define WYERR_SUBFORM_IN_SUBFORM 0xC0000089UL       // "Cannot insert an object of this type into a subform"
#define WYERR_SUBFORM_WITHOUT_DATABASE 0xC000008AUL // "The subform must be contained by a database"

class WYFormFieldBody;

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
    // Whether the field refers to a shared field (record flag 0x0800).
    int IsShared() const;
    unsigned short GetDataType() const;

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

#endif
