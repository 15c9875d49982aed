// wyform.h - forms, subforms and shared fields: the design note records of classes 0x0004
// (a subform has "U" in its "$Flags") and 0x0400.
#ifndef WYFORM_H
#define WYFORM_H

#include "wydesflags.h"
#include "wyformula.h"
#include "wynote.h"
#include "wyrtfield.h"
#include "wyrtobj.h"
#include "wytext.h"

#include <vector>

class WYActions;
class WYFormField;
class WYGraphic;
class WYFormFieldArray;
class WYRichText;

#define WYERR_FORM_NOT_OPEN 0xC000007BUL  // "Unable to perform operation due to unopened form"

// ---- Form attributes: options and their values ----------------------------------------------
typedef unsigned long WYFORMTYPE;  // 0 document, 1 response, 2 response to response
typedef unsigned long WYINCLUDEINMENUOPTION;  // 0 not, 1 in the create menu, 2 in its dialog
typedef unsigned long WYVERSIONINGOPTION;     // 0, 0x80, 0x4000, 0x8000
typedef unsigned long WYCONTEXTPANEOPTION;    // 0 none, 1 doclink, 2 parent
typedef unsigned long WYINHERITDOCOPTION;     // 0 none, 1, 2, 3
typedef unsigned long WYAUTOLAUNCHOBJECTTYPE;  // 0 nothing launched, 2, 4, 8
typedef unsigned long WYCREATEOBJECTINFIELDOPTION;  // 1, 2, 4 (4: the object goes in a named field)
#define WYERR_FORM_NO_NAME 0xC000007AUL      // "Form must have a valid name before it can be saved"
#define WYERR_FORM_EXISTS 0xC000007DUL       // "A form with the specified name already exists"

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
    // The field of the name in the field list (names compared without accents; no two fields of
    // a form differ in case and accents alone); none: 0xC0000003.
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

    // ---- Attributes held between opening and saving (formattrs.cpp, formaccess.cpp) --------

    // A new form note of the name in the database, open and not saved.
    WYFormBody(WYDatabaseBody* db, const WYString& name, unsigned long* wyerror);
    WYString GetName() override;
    WYString GetAlias() override;
    int IsModified() override;
    // The name may carry aliases after "|"; names of 130 bytes or more: 0xC000007C; the name
    // of another form of the database: 0xC000007D.
    unsigned long SetName(const WYString& name);
    unsigned long SetAlias(const WYString& alias);
    // Reads every attribute from the note's items (after the note is opened).
    unsigned long LoadAttributes();
    // Writes the changed attributes as items (before the note is saved); the first failure
    // ends it, and what was written stays written.
    unsigned long WriteAttributes();
    int IsFormOpen() const { return FormOpen; }

    unsigned long GetHTMLAttributesFormula(WYFormula* formula) const;
    unsigned long SetHTMLAttributesFormula(const WYFormula& formula);
    unsigned long GetWebQueryOpenFormula(WYFormula* formula) const;
    unsigned long SetWebQueryOpenFormula(const WYFormula& formula);
    unsigned long GetWebQuerySaveFormula(WYFormula* formula) const;
    unsigned long SetWebQuerySaveFormula(const WYFormula& formula);
    unsigned long GetWindowTitleFormula(WYFormula* formula) const;
    unsigned long SetWindowTitleFormula(const WYFormula& formula);
    WYINCLUDEINMENUOPTION GetIncludeInMenuOption();
    unsigned long SetIncludeInMenuOption(WYINCLUDEINMENUOPTION option);
    WYFORMTYPE GetFormType();
    unsigned long SetFormType(WYFORMTYPE type);
    int GetIncludeInSearchBuilder();
    void SetIncludeInSearchBuilder(int on);
    int GetIsAnonymousForm();
    void SetIsAnonymousForm(int on);
    int GetMergeReplicationConflicts();
    void SetMergeReplicationConflicts(int on);
    int GetCreateVersionsAutomatically();
    void SetCreateVersionsAutomatically(int on);
    WYVERSIONINGOPTION GetVersioningOption();
    unsigned long SetVersioningOption(WYVERSIONINGOPTION option);
    int GetRefreshFieldsAutomatically();
    void SetRefreshFieldsAutomatically(int on);
    WYCONTEXTPANEOPTION GetContextPaneOption();
    unsigned long SetContextPaneOption(WYCONTEXTPANEOPTION option);
    int GetDisableFieldExchange();
    void SetDisableFieldExchange(int on);
    int GetEditOnOpen();
    void SetEditOnOpen(int on);
    WYINHERITDOCOPTION GetInheritDocumentOption();
    unsigned long SetInheritDocumentOption(WYINHERITDOCOPTION option);
    WYString GetInheritDocumentFieldName();
    // Empty: 0xC0000025; a name that the one-byte record length cannot hold: 0xC000007C.
    unsigned long SetInheritDocumentFieldName(const WYString& name);
    int GetInheritFormulaValues();
    void SetInheritFormulaValues(int on);
    int GetIsDefaultForm();
    void SetIsDefaultForm(int on);
    int GetShowMailSendOnClose();
    void SetShowMailSendOnClose(int on);
    int GetStoreFormInDocument();
    void SetStoreFormInDocument(int on);
    int GetTreatContentsAsHTML();
    void SetTreatContentsAsHTML(int on);
    unsigned short GetBackgroundColor();
    unsigned long SetBackgroundColor(unsigned short color);
    int GetHideBackgroundGraphicIn16ColorMode();
    void SetHideBackgroundGraphicIn16ColorMode(int on);
    int GetUserCanOverrideBackground();
    void SetUserCanOverrideBackground(int on);
    int GetAllowAllAuthors();
    void SetAllowAllAuthors(int on);
    int GetAllowAllReaders();
    void SetAllowAllReaders(int on);
    int GetAllowPublicAccessUsers();
    void SetAllowPublicAccessUsers(int on);
    WYText GetAuthors();
    unsigned long SetAuthors(const WYText& authors);
    WYText GetReaders();
    unsigned long SetReaders(const WYText& readers);
    WYText GetDefaultEncryptionKeys();
    void SetDefaultEncryptionKeys(const WYText& keys);
    int GetDisablePrintingAndCopying();
    void SetDisablePrintingAndCopying(int on);

    // The fixed part of "$Info" in memory form (engine structure 114); the inherit-document
    // field name follows it in the item.
    struct InfoRecord {
        std::uint8_t Signature;
        std::uint8_t Length;
        std::uint16_t MappedColor;
        std::uint16_t Flags1;
        std::uint16_t Unused;
        std::uint16_t Flags2;
        std::uint16_t InheritNameLength;
        std::uint16_t BackgroundColor;
        std::uint16_t Reserved[5];
    };

    // ---- Auto-launch settings ("$AUTOLAUNCH", formlaunch.cpp): each needs the open form

    // (getters and void setters throw 0xC000007B, the others return it) ----------------------
    WYAUTOLAUNCHOBJECTTYPE GetAutoLaunchObjectType();
    // 0, 2, 4 or 8, else 0xC0000019; 0 removes "$AUTOLAUNCH" and the launch bits of "$Info"
    // at the next save.
    unsigned long SetAutoLaunchObjectType(WYAUTOLAUNCHOBJECTTYPE type);
    // Launch in place and present as dialog exclude each other: setting one clears the other.
    int GetLaunchOLEObjectInPlace();
    void SetLaunchOLEObjectInPlace(int on);
    int GetPresentDocumentAsDialog();
    void SetPresentDocumentAsDialog(int on);
    WYCREATEOBJECTINFIELDOPTION GetCreateObjectInFieldOption();
    // 1, 2 or 4, else 0xC0000019.
    unsigned long SetCreateObjectInFieldOption(WYCREATEOBJECTINFIELDOPTION option);
    WYString GetCreateObjectInFieldName();
    // Empty: 0xC0000025; a name the record's length word cannot hold: 0xC0000019.
    unsigned long SetCreateObjectInFieldName(const WYString& name);
    // Bits 0x1 to 0x4 (8 or more: 0xC0000019), and 0x01 to 0x20 (64 or more: 0xC0000019).
    unsigned long GetLaunchObjectWhenFlags();
    unsigned long SetLaunchObjectWhenFlags(unsigned long flags);
    unsigned long GetHideDocumentWhenFlags();
    unsigned long SetHideDocumentWhenFlags(unsigned long flags);

    // The auto-launch record in memory form (engine structure 350, packed); the create-object-
    // in-field name follows it in the item.
#pragma pack(push, 1)
    struct AutoLaunchRecord {
        std::uint16_t Signature;
        std::uint16_t Length;
        std::uint32_t ObjectType;
        std::uint32_t HideWhenFlags;
        std::uint32_t LaunchWhenFlags;
        std::uint32_t OLEFlags;
        std::uint32_t FieldOption;
        std::uint32_t Reserved1;
        std::uint32_t Reserved2;
        std::uint16_t FieldNameLength;
        std::uint32_t Reserved3;
        std::uint16_t Reserved4;
        std::uint16_t Reserved5;
        std::uint8_t Reserved6[8];
    };
#pragma pack(pop)

    // ---- Background graphic ("$Background", written at once; formbackground.cpp) -----------

    // A copy of the picture; none: 0xD00000FA; a null output: 0xC0000017.
    unsigned long GetBackgroundGraphic(WYGraphic* graphic);
    // A graphic without body: 0xC0000019.
    unsigned long SetBackgroundGraphic(const WYGraphic& graphic);
    // None: 0xD00000FA.
    unsigned long RemoveBackgroundGraphic();

    // Writes what is held in memory into the note without saving it (the field list when it
    // was loaded, then the changed attributes), so that a copy of the note has it all.
    unsigned long WritePending();

private:
    // Changed flags of the attributes written as items of their own.
    enum : unsigned {
        kHTMLChanged = 0x1, kQueryOpenChanged = 0x2, kQuerySaveChanged = 0x4, kWindowTitleChanged = 0x8,
        kTitleChanged = 0x10, kConflictsChanged = 0x20, kAuthorsChanged = 0x40, kReadersChanged = 0x80,
        kPublicChanged = 0x100, kKeysChanged = 0x200, kPrivateChanged = 0x400, kOverrideChanged = 0x800,
        kInfoChanged = 0x1000
    };
    unsigned long RequireOpen() const;
    // Made by the new-form constructor and not stored yet.
    int IsNewForm() const { return NewForm && GetNoteID() == 0; }
    unsigned long ReadInfo();
    unsigned long ReadFormula(const char* name, WYFormula* formula);
    void WriteTitle();
    void WriteFormula(const char* name, const WYFormula& formula);
    void WritePresence(const char* name, int present, unsigned short flags);
    void WriteList(const char* name, WYText& list, int allowAll);
    void WriteInfo();
    unsigned long GetFormula(const WYFormula& held, WYFormula* formula) const;
    unsigned long SetFormula(WYFormula* held, const WYFormula& formula, unsigned changed);
    void SetInfoFlag(std::uint16_t* word, std::uint16_t bits, int on);
    // The auto-launch record and name of a new form; read from "$AUTOLAUNCH" (0xC0000003 for
    // another record); written back, or the item deleted, with the launch bits of "$Info"
    // derived from it.
    void ResetAutoLaunch();
    unsigned long ReadAutoLaunch();
    void WriteAutoLaunch();
    // The launch bits of "$Info" that the record's object type gives.
    void DeriveLaunchBits();
    // 0 when no other form of the database carries the name; its status otherwise.
    unsigned long CheckNameFree(const WYString& name);

    WYString Alias;
    WYString Name;
    WYFormula HTMLAttributes, QueryOpen, QuerySave, WindowTitle;
    WYString InheritName;
    WYText Keys, Authors, Readers;
    InfoRecord Info = {};
    WYDesignFlags DesignFlags;
    int NewForm = 0;
    int FormOpen = 0;
    unsigned Changed = 0;
    int MergeConflicts = 0, AllowAllAuthors = 0, AllowAllReaders = 0, PublicAccess = 0, KeepPrivate = 0;
    int UserCanOverride = 1;
    AutoLaunchRecord Launch = {};
    WYString LaunchFieldName;
    int LaunchChanged = 0;
    // The object type of the stored "$AUTOLAUNCH" (0: none), whose launch bits "$Info" holds.
    std::uint32_t StoredLaunchType = 0;

private:
    friend class WYFormFieldArrayBody;
    unsigned long WriteFieldList();
    // The field formulas the engine computes a document with, from the field records.
    unsigned long WriteFieldFormulas();

    std::vector<WYRTObject> Fields;
    int FieldsLoaded = 0;
};

#define WYERR_SUBFORM_NO_NAME 0xC0000087UL      // "Subform must have a valid name before it can be saved"
#define WYERR_SUBFORM_COPY_EXISTS 0xC000008CUL  // "Subform with the specified name already exists in the database"

// A subform note: a form note whose "$Flags" holds "U". Name, alias and design flags are held
// in memory and written by Save; "$Info" is written only for a new subform.
class WYAPI WYSubformBody : public WYNoteBody {
public:
    // A new subform note of the name in the database, open and not stored: "$Flags" (A, C, U
    // and 3) and an empty "$Body" are written at once, "$TITLE" and "$Info" by the first Save.
    // A name "a|b" gives the name a and the alias b. An empty name: 0xC0000025.
    WYSubformBody(WYDatabaseBody* db, const WYString& name, unsigned long* wyerror);
    // Over an open note that the note-body factory found to be a subform (a class without
    // bit 4: 0xC000003D).
    WYSubformBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror);
    ~WYSubformBody() override;
    unsigned long Close() override;
    WYCLASSID GetClassID() const override;
    // The held alias and name; a closed note throws 0xC000003B.
    WYString GetAlias() override;
    WYString GetName() override;
    int IsModified() override;
    // Reopens the note and reads name and alias again; 0xD00000FD while open.
    unsigned long Open(unsigned long flags) override;
    // Writes "$TITLE" (the name checked: none 0xC0000087, another subform's 0xC0000088), the
    // design flags and "$Info" when changed, then stores the note. A failing step keeps its
    // mark, so that the next Save tries it again.
    unsigned long Save(unsigned short flags) override;
    // The name; text after "|" or ";" becomes a further alias. Empty: 0xC0000025; name and
    // alias of 130 bytes or more: 0xC000008D; no name before the separator: 0xC0000019;
    // another subform's name: 0xC0000088.
    unsigned long SetName(const WYString& name);
    // The aliases, separated by "|" or ";"; empty clears them.
    unsigned long SetAlias(const WYString& alias);
    // Dialog flags of the design flags, held until Save.
    int GetHideFromR3Users() const;
    int GetIncludeInSubformDialog() const;
    int GetIncludeInNewFormDialog() const;
    void SetHideFromR3Users(int on);
    void SetIncludeInSubformDialog(int on);
    void SetIncludeInNewFormDialog(int on);
    // Lists the field's name in "$Fields" and creates its item; an item of the name already
    // there: 0xC0000041.
    unsigned long AddFieldItem(const WYString& name, unsigned short dataType);
    // "$Body", created empty when the note has none.
    unsigned long GetSubformBody(WYRichText* richText);
    // The field of the name in "$Body" (a null handle and 0xD00000FA when there is none).
    unsigned long GetSubformField(const WYString& name, WYFormField* field);
    // Makes the next Save check the name against the database's subforms (a copy made by the
    // database).
    void MarkNameUnchecked() { TitleModified = 1; }

private:
    // 0 when no other subform of the database has the name, else its status.
    unsigned long CheckNameFree(const WYString& name);

    WYString Alias;
    WYString Name;
    WYDesignFlags DesignFlags;
    int TitleModified = 0;
    int InfoModified = 0;
    int AttributesLoaded = 0;
};

// A shared-field note: one form field in "$Body", which a database's forms refer to by name.
// The body holds that field once loaded; the field knows its note, so that renaming the field
// renames the note.
class WYAPI WYSharedFieldBody : public WYNoteBody {
public:
    // A new shared-field note holding a copy of the field, open and not stored: "$TITLE",
    // "$Info", "$Flags", the field's item, "$Fields" and "$Body". A null field or one without
    // body: 0xC000001E.
    WYSharedFieldBody(WYDatabaseBody* db, const WYFormField& field, unsigned long* wyerror);
    // Over an open note of class 0x400 (else 0xC000003D); its field is loaded.
    WYSharedFieldBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror);
    ~WYSharedFieldBody() override;
    unsigned long Close() override;
    WYCLASSID GetClassID() const override;
    // Reopens the note and loads its field; 0xD00000FD (no reload) while open.
    unsigned long Open(unsigned long flags) override;
    // A new note (see MarkNew) whose name a stored shared field has: 0xC0000090, kept new.
    unsigned long Save(unsigned short flags) override;
    // Finds the first form field of "$Body" (none, or no "$Body": 0xC000001E).
    unsigned long LoadField();
    // A handle on the loaded field (the same body); a null output: 0xC0000017.
    unsigned long GetField(WYFormField* field);
    // Gives "$TITLE", "$Fields" and the field's item the field's current name.
    unsigned long SyncName();
    // The item named after the field, typed by its data type (replacing one of the name).
    unsigned long CreateFieldItem(WYFormFieldBody* field);
    // Set by the database on a note it created: the first Save checks the name.
    void MarkNew() { NewNote = 1; }
    int IsNew() const { return NewNote; }

private:
    // Lets the field go and makes it forget this note.
    void ReleaseField();

    int NewNote = 0;
    WYFormField Field;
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

    // ---- Attributes (forwarded to the body; a handle that names no note gives 0xC000001E,

    // a closed note 0xC000003B; see WYFormBody) -----------------------------------------------
    WYForm(const WYNote& other);
    WYForm& operator=(const WYNote& other);
    WYString GetName();
    WYString GetAlias();
    unsigned long SetName(const WYString& name);
    unsigned long SetAlias(const WYString& alias);
    unsigned long GetHTMLAttributesFormula(WYFormula* formula) const;
    unsigned long SetHTMLAttributesFormula(const WYFormula& formula);
    unsigned long GetWebQueryOpenFormula(WYFormula* formula) const;
    unsigned long SetWebQueryOpenFormula(const WYFormula& formula);
    unsigned long GetWebQuerySaveFormula(WYFormula* formula) const;
    unsigned long SetWebQuerySaveFormula(const WYFormula& formula);
    unsigned long GetWindowTitleFormula(WYFormula* formula) const;
    unsigned long SetWindowTitleFormula(const WYFormula& formula);
    WYINCLUDEINMENUOPTION GetIncludeInMenuOption() const;
    unsigned long SetIncludeInMenuOption(WYINCLUDEINMENUOPTION value);
    WYFORMTYPE GetFormType() const;
    unsigned long SetFormType(WYFORMTYPE value);
    WYVERSIONINGOPTION GetVersioningOption() const;
    unsigned long SetVersioningOption(WYVERSIONINGOPTION value);
    WYCONTEXTPANEOPTION GetContextPaneOption() const;
    unsigned long SetContextPaneOption(WYCONTEXTPANEOPTION value);
    WYINHERITDOCOPTION GetInheritDocumentOption() const;
    unsigned long SetInheritDocumentOption(WYINHERITDOCOPTION value);
    int GetIncludeInSearchBuilder() const;
    void SetIncludeInSearchBuilder(int on);
    int GetIsAnonymousForm() const;
    void SetIsAnonymousForm(int on);
    int GetMergeReplicationConflicts() const;
    void SetMergeReplicationConflicts(int on);
    int GetCreateVersionsAutomatically() const;
    void SetCreateVersionsAutomatically(int on);
    int GetRefreshFieldsAutomatically() const;
    void SetRefreshFieldsAutomatically(int on);
    int GetDisableFieldExchange() const;
    void SetDisableFieldExchange(int on);
    int GetEditOnOpen() const;
    void SetEditOnOpen(int on);
    int GetInheritFormulaValues() const;
    void SetInheritFormulaValues(int on);
    int GetIsDefaultForm() const;
    void SetIsDefaultForm(int on);
    int GetShowMailSendOnClose() const;
    void SetShowMailSendOnClose(int on);
    int GetStoreFormInDocument() const;
    void SetStoreFormInDocument(int on);
    int GetTreatContentsAsHTML() const;
    void SetTreatContentsAsHTML(int on);
    int GetHideBackgroundGraphicIn16ColorMode() const;
    void SetHideBackgroundGraphicIn16ColorMode(int on);
    int GetUserCanOverrideBackground() const;
    void SetUserCanOverrideBackground(int on);
    int GetAllowAllAuthors() const;
    void SetAllowAllAuthors(int on);
    int GetAllowAllReaders() const;
    void SetAllowAllReaders(int on);
    int GetAllowPublicAccessUsers() const;
    void SetAllowPublicAccessUsers(int on);
    int GetDisablePrintingAndCopying() const;
    void SetDisablePrintingAndCopying(int on);
    WYString GetInheritDocumentFieldName() const;
    unsigned long SetInheritDocumentFieldName(const WYString& name);
    unsigned short GetBackgroundColor() const;
    unsigned long SetBackgroundColor(unsigned short color);
    WYText GetAuthors() const;
    unsigned long SetAuthors(const WYText& authors);
    WYText GetReaders() const;
    unsigned long SetReaders(const WYText& readers);
    WYText GetDefaultEncryptionKeys() const;
    void SetDefaultEncryptionKeys(const WYText& keys);
    // Auto-launch settings (kept until Save) and the background graphic (written at once).
    WYAUTOLAUNCHOBJECTTYPE GetAutoLaunchObjectType() const;
    unsigned long SetAutoLaunchObjectType(WYAUTOLAUNCHOBJECTTYPE type);
    int GetLaunchOLEObjectInPlace() const;
    void SetLaunchOLEObjectInPlace(int on);
    int GetPresentDocumentAsDialog() const;
    void SetPresentDocumentAsDialog(int on);
    WYCREATEOBJECTINFIELDOPTION GetCreateObjectInFieldOption() const;
    unsigned long SetCreateObjectInFieldOption(WYCREATEOBJECTINFIELDOPTION option);
    WYString GetCreateObjectInFieldName() const;
    unsigned long SetCreateObjectInFieldName(const WYString& name);
    unsigned long GetLaunchObjectWhenFlags() const;
    unsigned long SetLaunchObjectWhenFlags(unsigned long flags);
    unsigned long GetHideDocumentWhenFlags() const;
    unsigned long SetHideDocumentWhenFlags(unsigned long flags);
    unsigned long GetBackgroundGraphic(WYGraphic* graphic) const;
    unsigned long SetBackgroundGraphic(const WYGraphic& graphic);
    unsigned long RemoveBackgroundGraphic();
    WYFormBody* GetFormBodyObject() const { return static_cast<WYFormBody*>(GetNoteBody()); }

protected:
    void ValidateNoteType(unsigned short noteClass) override;
    void ValidateNoteType(const WYNoteBody* body) override;
    void ValidateNoteType(const WYNote& note) override;

private:
    friend class WYDatabaseBody;
    // The handle of that note (not opened); with a database, a note class without the form
    // bit throws 0xC000003D.
    WYForm(WYDatabaseBody* db, unsigned long noteID);
    // Takes a new form body (a body of another class: 0xC000003D thrown).
    WYForm& operator=(WYFormBody* body);
    // The open form body, or the status of the handle check.
    unsigned long Checked(WYFormBody** body) const;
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

// The handle of a subform note. Its members need the note open: a handle that names no note
// gives 0xC000001E, one without body 0xC000003B (thrown by those that give a value or nothing).
class WYAPI WYSubform : public WYNote {
public:
    WYSubform();
    WYSubform(const WYSubform& other);
    WYSubform(const WYNote& other);
    ~WYSubform();
    WYSubform& operator=(const WYSubform& other);
    WYSubform& operator=(const WYNote& other);
    WYCLASSID GetClassID() const override;

    virtual WYString GetAlias();
    virtual WYString GetName();
    int GetHideFromR3Users() const;
    int GetIncludeInSubformDialog() const;
    int GetIncludeInNewFormDialog() const;
    void SetHideFromR3Users(int on);
    void SetIncludeInSubformDialog(int on);
    void SetIncludeInNewFormDialog(int on);
    unsigned long SetName(const WYString& name);
    unsigned long SetAlias(const WYString& alias);
    unsigned long GetSubformBody(WYRichText* richText) const;
    unsigned long GetSubformField(const WYString& name, WYFormField* field) const;
    WYSubformBody* GetSubformBodyObject() const { return static_cast<WYSubformBody*>(GetNoteBody()); }

protected:
    void ValidateNoteType(unsigned short noteClass) override;
    void ValidateNoteType(const WYNoteBody* body) override;
    void ValidateNoteType(const WYNote& note) override;

private:
    friend class WYDatabaseBody;
    WYSubform(WYDatabaseBody* db, unsigned long noteID);
    // Takes a new subform body (a body of another class: 0xC000003D thrown).
    WYSubform& operator=(WYSubformBody* body);
    // The subform body, after the handle checks (thrown).
    WYSubformBody* Checked() const;
};

// The handle of a shared-field note.
class WYAPI WYSharedField : public WYNote {
public:
    WYSharedField();
    WYSharedField(const WYSharedField& other);
    ~WYSharedField();
    WYSharedField& operator=(const WYSharedField& other);
    WYCLASSID GetClassID() const override;
    // Opens the note and loads its field.
    unsigned long Open(unsigned long flags) override;
    // A handle on the note's field; a handle that names no note gives 0xC000001E, one without
    // body 0xC000003B, a null output 0xC0000017.
    unsigned long GetField(WYFormField* field) const;
    // Renames the field and with it the note; the name of another shared field: 0xC0000090.
    unsigned long SetName(const WYString& name);

protected:
    void ValidateNoteType(unsigned short noteClass) override;
    void ValidateNoteType(const WYNoteBody* body) override;
    void ValidateNoteType(const WYNote& note) override;

private:
    friend class WYDatabaseBody;
    friend class WYSharedFieldBody;
    WYSharedField(WYDatabaseBody* db, unsigned long noteID);
    // Takes a shared-field body (a body of another class: 0xC000003D thrown).
    WYSharedField& operator=(WYSharedFieldBody* body);
    unsigned long SyncName();
    // Opens the note through the note-body factory and loads its field.
    unsigned long CreateSharedFieldNoteBody(unsigned long flags);
};

#endif
