// wyform.h - forms, subforms and shared fields: the design note records of classes 0x0004
// (a subform has "U" in its "$Flags") and 0x0400.
#ifndef WYFORM_H
#define WYFORM_H

#include "wynote.h"
#include "wyrtobj.h"

#include <vector>

class WYActions;
class WYFormField;
class WYFormFieldArray;
class WYRichText;

#define WYERR_FORM_NOT_OPEN 0xC000007BUL  // "Unable to perform operation due to unopened form"

class WYAPI WYFormBody : public WYNoteBody {
public:
    WYFormBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror);
    ~WYFormBody() override;
    WYCLASSID GetClassID() const override;
    unsigned long Open(unsigned long flags) override;
    // Empties the field list, then closes the note record.
    unsigned long Close() override;
    // Writes "$Fields" and an item per field when the field list was loaded, then saves.
    unsigned long Save(unsigned short flags) override;

    // "$Body", created when the form has none.
    unsigned long GetFormBody(WYRichText* richText);
    // The field of the name in the field list (names compared without case); none: 0xC0000003.
    unsigned long GetFormField(const WYString& name, WYFormField* field);
    int HasFormField(const WYString& name);
    // The form's fields of the RT type or below it (a type that is not a field type:
    // 0xC0000019), as they are now; none: 0xD00000FA with an empty array.
    unsigned long GetFormFields(WYFormFieldArray* fields, WYRTTYPE type);
    // The form's fields, loaded from "$Body" (outside subforms, then inside named subforms) the
    // first time they are needed; rich-text editing keeps them in step.
    unsigned long AddField(const WYRTObject& field);
    unsigned long RemoveField(WYRTObjectBody* field);
    // Adds a name to the "$SubForms" list (created when absent); a listed name: 0xC0000041.
    unsigned long AddSubformName(const WYString& name);
    // Removes a name from the "$SubForms" list, deleting the item when it becomes empty; a
    // form that is not open gives 0xC000007B, an empty name 0xC0000025.
    unsigned long RemoveSubformName(const WYString& name);

    // Builds the field list from "$Body" once per opening: the stored "$Fields" and its items
    // are deleted, since the list is kept in memory until the next save.
    unsigned long LoadFieldList();

private:
    friend class WYFormFieldArrayBody;
    unsigned long WriteFieldList();
    // The field formulas the engine computes a document with, from the field records.
    unsigned long WriteFieldFormulas();

    std::vector<WYRTObject> Fields;
    int FieldsLoaded = 0;
};

class WYAPI WYSubformBody : public WYNoteBody {
public:
    WYSubformBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror);
    ~WYSubformBody() override;
    WYCLASSID GetClassID() const override;
    // Lists the field's name in "$Fields" and creates its item; an item of the name already
    // there: 0xC0000041.
    unsigned long AddFieldItem(const WYString& name, unsigned short dataType);
};

class WYAPI WYSharedFieldBody : public WYNoteBody {
public:
    WYSharedFieldBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror);
    ~WYSharedFieldBody() override;
    WYCLASSID GetClassID() const override;
};

class WYAPI WYForm : public WYNote {
public:
    WYForm();
    WYForm(const WYForm& other);
    ~WYForm();
    WYForm& operator=(const WYForm& other);
    WYCLASSID GetClassID() const override;

    // The form's rich text "$Body" and its fields (outside and inside named subforms); a
    // handle that names no note gives 0xC000001E, a closed note 0xC000003B.
    unsigned long GetFormBody(WYRichText* richText) const;
    unsigned long GetFormField(const WYString& name, WYFormField* field) const;
    int HasFormField(const WYString& name) const;
    unsigned long GetFormFields(WYFormFieldArray* fields, WYRTTYPE type) const;
    // The form's action bar ("$ACTIONS"; six built-in actions when it has none), and the bar
    // written into the form's note, kept when the form is saved. Both need the open form
    // (0xC000007B); a null output gives 0xC0000017.
    unsigned long GetActions(WYActions* actions) const;
    unsigned long SetActions(const WYActions& actions);

protected:
    void ValidateNoteType(unsigned short noteClass) override;
    void ValidateNoteType(const WYNoteBody* body) override;
    void ValidateNoteType(const WYNote& note) override;
};

class WYFormFieldArrayBody;

// The fields of a form of one RT type family, as they were when the array was made. The array
// is closed with its form: then GetCount returns 0xC000001E and operator[] throws it.
class WYAPI WYFormFieldArray : public WYSmartPtr {
public:
    WYFormFieldArray();
    WYFormFieldArray(const WYFormFieldArray& other);
    ~WYFormFieldArray();
    WYFormFieldArray& operator=(const WYFormFieldArray& other);
    WYCLASSID GetClassID() const override;
    // The n-th field (from 0); past the end: 0xC000001B thrown.
    WYFormField operator[](unsigned long n) const;
    unsigned long GetCount() const;
    WYForm GetForm() const;

private:
    friend class WYFormBody;
    void Assign(WYFormBody* formBody, WYFormFieldArrayBody* arrayBody);

    WYForm Form;
};

// The body of a field array: a counted reference on each field it holds; it lives in the form
// note's object list, so that it is closed with the note.
class WYAPI WYFormFieldArrayBody : public WYBody {
public:
    WYFormFieldArrayBody(WYFormBody* formBody, WYRTTYPE type);
    ~WYFormFieldArrayBody() override;
    WYCLASSID GetClassID() const override;
    unsigned long Close() override;
    WYFormField operator[](unsigned long n) const;
    unsigned long GetCount() const;
    // Takes the fields of the type from the form's field list again.
    unsigned long Refresh();

private:
    std::vector<WYRTObject> Fields;
    WYRTTYPE Type;
    // Not counted: the form closes the array before it goes (the handle keeps the form).
    WYFormBody* FormBody;  // null: closed
};

class WYAPI WYSubform : public WYNote {
public:
    WYSubform();
    WYSubform(const WYSubform& other);
    ~WYSubform();
    WYSubform& operator=(const WYSubform& other);
    WYCLASSID GetClassID() const override;

protected:
    void ValidateNoteType(unsigned short noteClass) override;
    void ValidateNoteType(const WYNoteBody* body) override;
    void ValidateNoteType(const WYNote& note) override;
};

class WYAPI WYSharedField : public WYNote {
public:
    WYSharedField();
    WYSharedField(const WYSharedField& other);
    ~WYSharedField();
    WYSharedField& operator=(const WYSharedField& other);
    WYCLASSID GetClassID() const override;

protected:
    void ValidateNoteType(unsigned short noteClass) override;
    void ValidateNoteType(const WYNoteBody* body) override;
    void ValidateNoteType(const WYNote& note) override;
};

#endif
