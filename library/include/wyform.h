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

// The body of a form design note: its field list and attributes, held in memory from opening to
// saving (the library's; programs use WYForm).
class WYAPI WYFormBody : public WYNoteBody {
public:
    // The body over an open form note.
    WYFormBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror);
    // Closes the form and frees what it holds.
    ~WYFormBody() override;
    // WYCLASSID_WYFORMBODY.
    WYCLASSID GetClassID() const override;
    // Opens the note and reads the attributes.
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
    // As WYForm::HasFormField.
    int HasFormField(const WYString& name);
    // The form's fields of the RT type or below it (a type that is not a field type:
    // 0xC0000019), as they are now; none: 0xD00000FA with an empty array.
    unsigned long GetFormFields(WYFormFieldArray* fields, WYRTTYPE type);
    // The form's fields, loaded from "$Body" (outside subforms, then inside named subforms) the
    // first time they are needed; rich-text editing keeps them in step.
    unsigned long AddField(const WYRTObject& field);
    // Takes the field out of the field list (rich-text editing calls it); status.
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
    // The form's name (the title's first part).
    WYString GetName() override;
    // The form's aliases (the title after "|").
    WYString GetAlias() override;
    // 1 when the note or an attribute held in memory changed since it was opened or saved, else 0.
    int IsModified() override;
    // The name may carry aliases after "|"; names of 130 bytes or more: 0xC000007C; the name
    // of another form of the database: 0xC000007D.
    unsigned long SetName(const WYString& name);
    // As WYForm::SetAlias.
    unsigned long SetAlias(const WYString& alias);
    // Reads every attribute from the note's items (after the note is opened).
    unsigned long LoadAttributes();
    // Writes the changed attributes as items (before the note is saved); the first failure
    // ends it, and what was written stays written.
    unsigned long WriteAttributes();
    // 1 while the form is open with its attributes read, else 0.
    int IsFormOpen() const { return FormOpen; }

    // As WYForm::GetHTMLAttributesFormula.
    unsigned long GetHTMLAttributesFormula(WYFormula* formula) const;
    // As WYForm::SetHTMLAttributesFormula.
    unsigned long SetHTMLAttributesFormula(const WYFormula& formula);
    // As WYForm::GetWebQueryOpenFormula.
    unsigned long GetWebQueryOpenFormula(WYFormula* formula) const;
    // As WYForm::SetWebQueryOpenFormula.
    unsigned long SetWebQueryOpenFormula(const WYFormula& formula);
    // As WYForm::GetWebQuerySaveFormula.
    unsigned long GetWebQuerySaveFormula(WYFormula* formula) const;
    // As WYForm::SetWebQuerySaveFormula.
    unsigned long SetWebQuerySaveFormula(const WYFormula& formula);
    // As WYForm::GetWindowTitleFormula.
    unsigned long GetWindowTitleFormula(WYFormula* formula) const;
    // As WYForm::SetWindowTitleFormula.
    unsigned long SetWindowTitleFormula(const WYFormula& formula);
    // As WYForm::GetIncludeInMenuOption.
    WYINCLUDEINMENUOPTION GetIncludeInMenuOption();
    // As WYForm::SetIncludeInMenuOption.
    unsigned long SetIncludeInMenuOption(WYINCLUDEINMENUOPTION option);
    // As WYForm::GetFormType.
    WYFORMTYPE GetFormType();
    // As WYForm::SetFormType.
    unsigned long SetFormType(WYFORMTYPE type);
    // As WYForm::GetIncludeInSearchBuilder.
    int GetIncludeInSearchBuilder();
    // As WYForm::SetIncludeInSearchBuilder.
    void SetIncludeInSearchBuilder(int on);
    // As WYForm::GetIsAnonymousForm.
    int GetIsAnonymousForm();
    // As WYForm::SetIsAnonymousForm.
    void SetIsAnonymousForm(int on);
    // As WYForm::GetMergeReplicationConflicts.
    int GetMergeReplicationConflicts();
    // As WYForm::SetMergeReplicationConflicts.
    void SetMergeReplicationConflicts(int on);
    // As WYForm::GetCreateVersionsAutomatically.
    int GetCreateVersionsAutomatically();
    // As WYForm::SetCreateVersionsAutomatically.
    void SetCreateVersionsAutomatically(int on);
    // As WYForm::GetVersioningOption.
    WYVERSIONINGOPTION GetVersioningOption();
    // As WYForm::SetVersioningOption.
    unsigned long SetVersioningOption(WYVERSIONINGOPTION option);
    // As WYForm::GetRefreshFieldsAutomatically.
    int GetRefreshFieldsAutomatically();
    // As WYForm::SetRefreshFieldsAutomatically.
    void SetRefreshFieldsAutomatically(int on);
    // As WYForm::GetContextPaneOption.
    WYCONTEXTPANEOPTION GetContextPaneOption();
    // As WYForm::SetContextPaneOption.
    unsigned long SetContextPaneOption(WYCONTEXTPANEOPTION option);
    // As WYForm::GetDisableFieldExchange.
    int GetDisableFieldExchange();
    // As WYForm::SetDisableFieldExchange.
    void SetDisableFieldExchange(int on);
    // As WYForm::GetEditOnOpen.
    int GetEditOnOpen();
    // As WYForm::SetEditOnOpen.
    void SetEditOnOpen(int on);
    // As WYForm::GetInheritDocumentOption.
    WYINHERITDOCOPTION GetInheritDocumentOption();
    // As WYForm::SetInheritDocumentOption.
    unsigned long SetInheritDocumentOption(WYINHERITDOCOPTION option);
    // As WYForm::GetInheritDocumentFieldName.
    WYString GetInheritDocumentFieldName();
    // Empty: 0xC0000025; a name that the one-byte record length cannot hold: 0xC000007C.
    unsigned long SetInheritDocumentFieldName(const WYString& name);
    // As WYForm::GetInheritFormulaValues.
    int GetInheritFormulaValues();
    // As WYForm::SetInheritFormulaValues.
    void SetInheritFormulaValues(int on);
    // As WYForm::GetIsDefaultForm.
    int GetIsDefaultForm();
    // As WYForm::SetIsDefaultForm.
    void SetIsDefaultForm(int on);
    // As WYForm::GetShowMailSendOnClose.
    int GetShowMailSendOnClose();
    // As WYForm::SetShowMailSendOnClose.
    void SetShowMailSendOnClose(int on);
    // As WYForm::GetStoreFormInDocument.
    int GetStoreFormInDocument();
    // As WYForm::SetStoreFormInDocument.
    void SetStoreFormInDocument(int on);
    // As WYForm::GetTreatContentsAsHTML.
    int GetTreatContentsAsHTML();
    // As WYForm::SetTreatContentsAsHTML.
    void SetTreatContentsAsHTML(int on);
    // As WYForm::GetBackgroundColor.
    unsigned short GetBackgroundColor();
    // As WYForm::SetBackgroundColor.
    unsigned long SetBackgroundColor(unsigned short color);
    // As WYForm::GetHideBackgroundGraphicIn16ColorMode.
    int GetHideBackgroundGraphicIn16ColorMode();
    // As WYForm::SetHideBackgroundGraphicIn16ColorMode.
    void SetHideBackgroundGraphicIn16ColorMode(int on);
    // As WYForm::GetUserCanOverrideBackground.
    int GetUserCanOverrideBackground();
    // As WYForm::SetUserCanOverrideBackground.
    void SetUserCanOverrideBackground(int on);
    // As WYForm::GetAllowAllAuthors.
    int GetAllowAllAuthors();
    // As WYForm::SetAllowAllAuthors.
    void SetAllowAllAuthors(int on);
    // As WYForm::GetAllowAllReaders.
    int GetAllowAllReaders();
    // As WYForm::SetAllowAllReaders.
    void SetAllowAllReaders(int on);
    // As WYForm::GetAllowPublicAccessUsers.
    int GetAllowPublicAccessUsers();
    // As WYForm::SetAllowPublicAccessUsers.
    void SetAllowPublicAccessUsers(int on);
    // As WYForm::GetAuthors.
    WYText GetAuthors();
    // As WYForm::SetAuthors.
    unsigned long SetAuthors(const WYText& authors);
    // As WYForm::GetReaders.
    WYText GetReaders();
    // As WYForm::SetReaders.
    unsigned long SetReaders(const WYText& readers);
    // As WYForm::GetDefaultEncryptionKeys.
    WYText GetDefaultEncryptionKeys();
    // As WYForm::SetDefaultEncryptionKeys.
    void SetDefaultEncryptionKeys(const WYText& keys);
    // As WYForm::GetDisablePrintingAndCopying.
    int GetDisablePrintingAndCopying();
    // As WYForm::SetDisablePrintingAndCopying.
    void SetDisablePrintingAndCopying(int on);

    // The fixed part of "$Info" in memory form (engine structure 114); the inherit-document
    // field name follows it in the item.
    struct InfoRecord {
        std::uint8_t Signature;  // Record signature.
        std::uint8_t Length;  // Record length.
        std::uint16_t MappedColor;  // The mapped background color.
        std::uint16_t Flags1;  // Flags.
        std::uint16_t Unused;  // Not used.
        std::uint16_t Flags2;  // More flags.
        std::uint16_t InheritNameLength;  // The length of the inherit-document field name after the record.
        std::uint16_t BackgroundColor;  // The background color.
        std::uint16_t Reserved[5];  // Not used (0).
    };

    // ---- Auto-launch settings ("$AUTOLAUNCH", formlaunch.cpp): each needs the open form

    // (getters and void setters throw 0xC000007B, the others return it) ----------------------
    WYAUTOLAUNCHOBJECTTYPE GetAutoLaunchObjectType();
    // 0, 2, 4 or 8, else 0xC0000019; 0 removes "$AUTOLAUNCH" and the launch bits of "$Info"
    // at the next save.
    unsigned long SetAutoLaunchObjectType(WYAUTOLAUNCHOBJECTTYPE type);
    // Launch in place and present as dialog exclude each other: setting one clears the other.
    int GetLaunchOLEObjectInPlace();
    // As WYForm::SetLaunchOLEObjectInPlace.
    void SetLaunchOLEObjectInPlace(int on);
    // As WYForm::GetPresentDocumentAsDialog.
    int GetPresentDocumentAsDialog();
    // As WYForm::SetPresentDocumentAsDialog.
    void SetPresentDocumentAsDialog(int on);
    // As WYForm::GetCreateObjectInFieldOption.
    WYCREATEOBJECTINFIELDOPTION GetCreateObjectInFieldOption();
    // 1, 2 or 4, else 0xC0000019.
    unsigned long SetCreateObjectInFieldOption(WYCREATEOBJECTINFIELDOPTION option);
    // As WYForm::GetCreateObjectInFieldName.
    WYString GetCreateObjectInFieldName();
    // Empty: 0xC0000025; a name the record's length word cannot hold: 0xC0000019.
    unsigned long SetCreateObjectInFieldName(const WYString& name);
    // Bits 0x1 to 0x4 (8 or more: 0xC0000019), and 0x01 to 0x20 (64 or more: 0xC0000019).
    unsigned long GetLaunchObjectWhenFlags();
    // As WYForm::SetLaunchObjectWhenFlags.
    unsigned long SetLaunchObjectWhenFlags(unsigned long flags);
    // As WYForm::GetHideDocumentWhenFlags.
    unsigned long GetHideDocumentWhenFlags();
    // As WYForm::SetHideDocumentWhenFlags.
    unsigned long SetHideDocumentWhenFlags(unsigned long flags);

    // The auto-launch record in memory form (engine structure 350, packed); the create-object-
    // in-field name follows it in the item.
#pragma pack(push, 1)
    struct AutoLaunchRecord {
        std::uint16_t Signature;  // Record signature.
        std::uint16_t Length;  // Record length.
        std::uint32_t ObjectType;  // The object type launched.
        std::uint32_t HideWhenFlags;  // When the document is hidden.
        std::uint32_t LaunchWhenFlags;  // When the object is launched.
        std::uint32_t OLEFlags;  // The OLE flags (in place, as dialog).
        std::uint32_t FieldOption;  // Where the object is created.
        std::uint32_t Reserved1;  // Not used (0).
        std::uint32_t Reserved2;  // Not used (0).
        std::uint16_t FieldNameLength;  // The length of the field name after the record.
        std::uint32_t Reserved3;  // Not used (0).
        std::uint16_t Reserved4;  // Not used (0).
        std::uint16_t Reserved5;  // Not used (0).
        std::uint8_t Reserved6[8];  // Not used (0).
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
    // Closes the subform and frees what it holds.
    ~WYSubformBody() override;
    // Closes the note record; the held name and flags stay for a reopening.
    unsigned long Close() override;
    // WYCLASSID_WYSUBFORMBODY.
    WYCLASSID GetClassID() const override;
    // The held alias and name; a closed note throws 0xC000003B.
    WYString GetAlias() override;
    // The held name (a closed note throws WYERR_NOTE_NOT_OPEN).
    WYString GetName() override;
    // 1 when the note or the held name, alias or flags changed since it was opened or saved, else
    // 0.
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
    // As WYSubform::GetIncludeInSubformDialog.
    int GetIncludeInSubformDialog() const;
    // As WYSubform::GetIncludeInNewFormDialog.
    int GetIncludeInNewFormDialog() const;
    // As WYSubform::SetHideFromR3Users.
    void SetHideFromR3Users(int on);
    // As WYSubform::SetIncludeInSubformDialog.
    void SetIncludeInSubformDialog(int on);
    // As WYSubform::SetIncludeInNewFormDialog.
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
    // Lets go of the field and closes the note.
    ~WYSharedFieldBody() override;
    // Lets go of the field and closes the note record.
    unsigned long Close() override;
    // WYCLASSID_WYSHAREDFIELDBODY.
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
    // 1 for a note the database created and the first Save has not stored, else 0.
    int IsNew() const { return NewNote; }

private:
    // Lets the field go and makes it forget this note.
    void ReleaseField();

    int NewNote = 0;
    WYFormField Field;
};

// The handle of a form design note (WYDatabase::GetForm, CreateForm). Open it before reading or
// changing it: its attributes are held in memory from Open to Save, which writes them. A handle
// that names no note gives WYERR_OBJECT_NOT_INITIALIZED, a closed form WYERR_FORM_NOT_OPEN or
// WYERR_NOTE_NOT_OPEN (status members return them, value members throw them).
class WYAPI WYForm : public WYNote {
public:
    // A null handle; WYDatabase::GetForm and CreateForm bind one.
    WYForm();
    // A handle to the other's form (the body is shared).
    WYForm(const WYForm& other);
    // Lets go of the body.
    ~WYForm();
    // Refers to the other's form.
    WYForm& operator=(const WYForm& other);
    // WYCLASSID_WYFORM.
    WYCLASSID GetClassID() const override;

    // The form's rich text "$Body" and its fields (outside and inside named subforms); a
    // handle that names no note gives 0xC000001E, a closed note 0xC000003B.
    unsigned long GetFormBody(WYRichText* richText) const;
    // The field of the name (names compared without accents), into field; none: WYERR_NO_MATCH.
    unsigned long GetFormField(const WYString& name, WYFormField* field) const;
    // 1 when the form has a field of the name, else 0; throws the handle's failures.
    int HasFormField(const WYString& name) const;
    // The form's fields of the RT type or below it (a type that is not a field type:
    // WYERR_INVALID_PARAMETER), as they are now; none: 0xD00000FA with an empty array.
    unsigned long GetFormFields(WYFormFieldArray* fields, WYRTTYPE type) const;
    // The form's action bar ("$ACTIONS"; six built-in actions when it has none), and the bar
    // written into the form's note, kept when the form is saved. Both need the open form
    // (0xC000007B); a null output gives 0xC0000017.
    unsigned long GetActions(WYActions* actions) const;
    // Writes the action bar into the form's note ("$ACTIONS"), kept when the form is saved.
    unsigned long SetActions(const WYActions& actions);

    // ---- Attributes (forwarded to the body; a handle that names no note gives 0xC000001E,

    // a closed note 0xC000003B; see WYFormBody) -----------------------------------------------
    WYForm(const WYNote& other);
    // Refers to the note's form; a note that is no form throws WYERR_NOTE_TYPE.
    WYForm& operator=(const WYNote& other);
    // The form's name (the title's first part).
    WYString GetName();
    // The form's aliases (the title after "|"); empty when none.
    WYString GetAlias();
    // Renames the form: "name|alias" gives both; 130 bytes or more: WYERR_FORM_NAME_TOO_LONG; the
    // name of another form of the database: WYERR_FORM_EXISTS; empty: WYERR_NULL_STRING.
    unsigned long SetName(const WYString& name);
    // Sets the aliases; name and aliases of 130 bytes or more: WYERR_FORM_NAME_TOO_LONG.
    unsigned long SetAlias(const WYString& alias);
    // The formula that gives the HTML attributes of the form's documents in a browser, into
    // formula; none: 0xD00000FA.
    unsigned long GetHTMLAttributesFormula(WYFormula* formula) const;
    // Sets the formula that gives the HTML attributes of the form's documents in a browser.
    unsigned long SetHTMLAttributesFormula(const WYFormula& formula);
    // The formula run when a web browser opens a document of the form, into formula; none:
    // 0xD00000FA.
    unsigned long GetWebQueryOpenFormula(WYFormula* formula) const;
    // Sets the formula run when a web browser opens a document of the form.
    unsigned long SetWebQueryOpenFormula(const WYFormula& formula);
    // The formula run when a web browser saves a document of the form, into formula; none:
    // 0xD00000FA.
    unsigned long GetWebQuerySaveFormula(WYFormula* formula) const;
    // Sets the formula run when a web browser saves a document of the form.
    unsigned long SetWebQuerySaveFormula(const WYFormula& formula);
    // The formula of the window title of the form's documents, into formula; none: 0xD00000FA.
    unsigned long GetWindowTitleFormula(WYFormula* formula) const;
    // Sets the formula of the window title of the form's documents.
    unsigned long SetWindowTitleFormula(const WYFormula& formula);
    // Where the form is offered for new documents: 0 not, 1 in the create menu, 2 in its dialog
    // (another value: WYERR_INVALID_PARAMETER).
    WYINCLUDEINMENUOPTION GetIncludeInMenuOption() const;
    // Sets where the form is offered for new documents: 0 not, 1 in the create menu, 2 in its
    // dialog (another value: WYERR_INVALID_PARAMETER).
    unsigned long SetIncludeInMenuOption(WYINCLUDEINMENUOPTION value);
    // The kind of the form's documents: 0 document, 1 response, 2 response to response (another
    // value: WYERR_INVALID_PARAMETER).
    WYFORMTYPE GetFormType() const;
    // Sets the kind of the form's documents: 0 document, 1 response, 2 response to response
    // (another value: WYERR_INVALID_PARAMETER).
    unsigned long SetFormType(WYFORMTYPE value);
    // How versions of documents are kept: 0 none, 0x80, 0x4000 or 0x8000 (another value:
    // WYERR_INVALID_PARAMETER).
    WYVERSIONINGOPTION GetVersioningOption() const;
    // Sets how versions of documents are kept: 0 none, 0x80, 0x4000 or 0x8000 (another value:
    // WYERR_INVALID_PARAMETER).
    unsigned long SetVersioningOption(WYVERSIONINGOPTION value);
    // What the context pane shows: 0 nothing, 1 the doclink, 2 the parent (another value:
    // WYERR_INVALID_PARAMETER).
    WYCONTEXTPANEOPTION GetContextPaneOption() const;
    // Sets what the context pane shows: 0 nothing, 1 the doclink, 2 the parent (another value:
    // WYERR_INVALID_PARAMETER).
    unsigned long SetContextPaneOption(WYCONTEXTPANEOPTION value);
    // How a new document inherits the selected document: 0 not, 1 to 3 (another value:
    // WYERR_INVALID_PARAMETER).
    WYINHERITDOCOPTION GetInheritDocumentOption() const;
    // Sets how a new document inherits the selected document: 0 not, 1 to 3 (another value:
    // WYERR_INVALID_PARAMETER).
    unsigned long SetInheritDocumentOption(WYINHERITDOCOPTION value);
    // 1 when the form is offered in the search builder, else 0.
    int GetIncludeInSearchBuilder() const;
    // Sets whether the form is offered in the search builder: on nonzero yes, 0 no.
    void SetIncludeInSearchBuilder(int on);
    // 1 when documents of the form keep no author, else 0.
    int GetIsAnonymousForm() const;
    // Sets whether documents of the form keep no author: on nonzero yes, 0 no.
    void SetIsAnonymousForm(int on);
    // 1 when replication conflicts of the form's documents are merged, else 0.
    int GetMergeReplicationConflicts() const;
    // Sets whether replication conflicts of the form's documents are merged: on nonzero yes, 0 no.
    void SetMergeReplicationConflicts(int on);
    // 1 when versions of the form's documents are made automatically, else 0.
    int GetCreateVersionsAutomatically() const;
    // Sets whether versions of the form's documents are made automatically: on nonzero yes, 0 no.
    void SetCreateVersionsAutomatically(int on);
    // 1 when fields are refreshed automatically while editing, else 0.
    int GetRefreshFieldsAutomatically() const;
    // Sets whether fields are refreshed automatically while editing: on nonzero yes, 0 no.
    void SetRefreshFieldsAutomatically(int on);
    // 1 when field exchange is disabled, else 0.
    int GetDisableFieldExchange() const;
    // Sets whether field exchange is disabled: on nonzero yes, 0 no.
    void SetDisableFieldExchange(int on);
    // 1 when documents open in edit mode, else 0.
    int GetEditOnOpen() const;
    // Sets whether documents open in edit mode: on nonzero yes, 0 no.
    void SetEditOnOpen(int on);
    // Whether formulas inherit values from the selected document, into formula; none: 0xD00000FA.
    int GetInheritFormulaValues() const;
    // Sets whether formulas inherit values from the selected document: on nonzero yes, 0 no.
    void SetInheritFormulaValues(int on);
    // 1 when the form is the database's default form (note class 0x8004), else 0.
    int GetIsDefaultForm() const;
    // Sets whether the form is the database's default form (note class 0x8004): on nonzero yes, 0
    // no.
    void SetIsDefaultForm(int on);
    // 1 when closing a document offers to mail it, else 0.
    int GetShowMailSendOnClose() const;
    // Sets whether closing a document offers to mail it: on nonzero yes, 0 no.
    void SetShowMailSendOnClose(int on);
    // 1 when the form is stored in each document, else 0.
    int GetStoreFormInDocument() const;
    // Sets whether the form is stored in each document: on nonzero yes, 0 no.
    void SetStoreFormInDocument(int on);
    // 1 when the form's contents are taken as HTML, else 0.
    int GetTreatContentsAsHTML() const;
    // Sets whether the form's contents are taken as HTML: on nonzero yes, 0 no.
    void SetTreatContentsAsHTML(int on);
    // 1 when the background graphic is hidden on 16-color displays, else 0.
    int GetHideBackgroundGraphicIn16ColorMode() const;
    // Sets whether the background graphic is hidden on 16-color displays: on nonzero yes, 0 no.
    void SetHideBackgroundGraphicIn16ColorMode(int on);
    // 1 when users may change the background, else 0.
    int GetUserCanOverrideBackground() const;
    // Sets whether users may change the background: on nonzero yes, 0 no.
    void SetUserCanOverrideBackground(int on);
    // 1 when every user with author access may edit the form's documents (no authors list), else 0.
    int GetAllowAllAuthors() const;
    // Sets whether every user with author access may edit the form's documents (no authors list):
    // on nonzero yes, 0 no.
    void SetAllowAllAuthors(int on);
    // 1 when every user may read the form's documents (no readers list), else 0.
    int GetAllowAllReaders() const;
    // Sets whether every user may read the form's documents (no readers list): on nonzero yes, 0
    // no.
    void SetAllowAllReaders(int on);
    // 1 when public-access users may use the form, else 0.
    int GetAllowPublicAccessUsers() const;
    // Sets whether public-access users may use the form: on nonzero yes, 0 no.
    void SetAllowPublicAccessUsers(int on);
    // 1 when printing, forwarding and copying the form's documents is disabled, else 0.
    int GetDisablePrintingAndCopying() const;
    // Sets whether printing, forwarding and copying the form's documents is disabled: on nonzero
    // yes, 0 no.
    void SetDisablePrintingAndCopying(int on);
    // The name of the rich-text field that takes the inherited document.
    WYString GetInheritDocumentFieldName() const;
    // Sets the name of the rich-text field that takes the inherited document.
    unsigned long SetInheritDocumentFieldName(const WYString& name);
    // The background color (a color index 0 to 239; more: WYERR_INVALID_PARAMETER).
    unsigned short GetBackgroundColor() const;
    // Sets the background color (a color index 0 to 239; more: WYERR_INVALID_PARAMETER).
    unsigned long SetBackgroundColor(unsigned short color);
    // The names that may edit documents made with the form.
    WYText GetAuthors() const;
    // Sets the names that may edit documents made with the form.
    unsigned long SetAuthors(const WYText& authors);
    // The names that may read documents made with the form.
    WYText GetReaders() const;
    // Sets the names that may read documents made with the form.
    unsigned long SetReaders(const WYText& readers);
    // The secret keys documents of the form are encrypted for.
    WYText GetDefaultEncryptionKeys() const;
    // Sets the secret keys documents of the form are encrypted for.
    void SetDefaultEncryptionKeys(const WYText& keys);
    // Auto-launch settings (kept until Save) and the background graphic (written at once).
    WYAUTOLAUNCHOBJECTTYPE GetAutoLaunchObjectType() const;
    // Sets what a document of the form launches when it opens: 0 nothing, 2, 4 or 8 (another value:
    // WYERR_INVALID_PARAMETER; 0 removes the auto-launch settings at the next Save).
    unsigned long SetAutoLaunchObjectType(WYAUTOLAUNCHOBJECTTYPE type);
    // 1 when the launched OLE object opens in place (clears present-as-dialog), else 0.
    int GetLaunchOLEObjectInPlace() const;
    // Sets whether the launched OLE object opens in place (clears present-as-dialog): on nonzero
    // yes, 0 no.
    void SetLaunchOLEObjectInPlace(int on);
    // 1 when the document is presented as a dialog (clears launch-in-place), else 0.
    int GetPresentDocumentAsDialog() const;
    // Sets whether the document is presented as a dialog (clears launch-in-place): on nonzero yes,
    // 0 no.
    void SetPresentDocumentAsDialog(int on);
    // Where a launched object is created: 1, 2 or 4 (4: in the named field; another value:
    // WYERR_INVALID_PARAMETER).
    WYCREATEOBJECTINFIELDOPTION GetCreateObjectInFieldOption() const;
    // Sets where a launched object is created: 1, 2 or 4 (4: in the named field; another value:
    // WYERR_INVALID_PARAMETER).
    unsigned long SetCreateObjectInFieldOption(WYCREATEOBJECTINFIELDOPTION option);
    // The field a launched object is created in (empty: WYERR_NULL_STRING).
    WYString GetCreateObjectInFieldName() const;
    // Sets the field a launched object is created in (empty: WYERR_NULL_STRING).
    unsigned long SetCreateObjectInFieldName(const WYString& name);
    // When the object is launched: bits 0x1 to 0x4 (8 or more: WYERR_INVALID_PARAMETER).
    unsigned long GetLaunchObjectWhenFlags() const;
    // Sets when the object is launched: bits 0x1 to 0x4 (8 or more: WYERR_INVALID_PARAMETER).
    unsigned long SetLaunchObjectWhenFlags(unsigned long flags);
    // When the document is hidden behind the object: bits 0x01 to 0x20 (64 or more:
    // WYERR_INVALID_PARAMETER).
    unsigned long GetHideDocumentWhenFlags() const;
    // Sets when the document is hidden behind the object: bits 0x01 to 0x20 (64 or more:
    // WYERR_INVALID_PARAMETER).
    unsigned long SetHideDocumentWhenFlags(unsigned long flags);
    // A copy of the background picture ("$Background"), into graphic; none: 0xD00000FA, a null
    // output WYERR_NULL_POINTER.
    unsigned long GetBackgroundGraphic(WYGraphic* graphic) const;
    // Sets the background picture, written into the note at once; a graphic without body:
    // WYERR_INVALID_PARAMETER.
    unsigned long SetBackgroundGraphic(const WYGraphic& graphic);
    // Removes the background picture; none: 0xD00000FA.
    unsigned long RemoveBackgroundGraphic();
    // The form's body, for the library's own families; null without one.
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
    // A null array; WYForm::GetFormFields fills one.
    WYFormFieldArray();
    // A handle to the other's array (shared).
    WYFormFieldArray(const WYFormFieldArray& other);
    // Lets go of the array.
    ~WYFormFieldArray();
    // Refers to the other's array.
    WYFormFieldArray& operator=(const WYFormFieldArray& other);
    // WYCLASSID_WYFORMFIELDARRAY.
    WYCLASSID GetClassID() const override;
    // The n-th field (from 0); past the end: 0xC000001B thrown.
    WYFormField operator[](unsigned long n) const;
    // The number of fields; WYERR_OBJECT_NOT_INITIALIZED once the form is closed.
    unsigned long GetCount() const;
    // The form the array belongs to.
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
    // The fields of the form of the RT type or below it.
    WYFormFieldArrayBody(WYFormBody* formBody, WYRTTYPE type);
    // Lets go of the fields.
    ~WYFormFieldArrayBody() override;
    // WYCLASSID_WYFORMFIELDARRAYBODY.
    WYCLASSID GetClassID() const override;
    // Lets go of the fields; the array is closed. 0.
    unsigned long Close() override;
    // As WYFormFieldArray::operator[].
    WYFormField operator[](unsigned long n) const;
    // As WYFormFieldArray::GetCount.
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
    // A null handle; WYDatabase::GetSubform and CreateSubform bind one.
    WYSubform();
    // A handle to the other's subform (the body is shared).
    WYSubform(const WYSubform& other);
    // A handle to the note's subform; a note that is no subform throws WYERR_NOTE_TYPE.
    WYSubform(const WYNote& other);
    // Lets go of the body.
    ~WYSubform();
    // Refers to the other's subform.
    WYSubform& operator=(const WYSubform& other);
    // Refers to the note's subform; a note that is no subform throws WYERR_NOTE_TYPE.
    WYSubform& operator=(const WYNote& other);
    // WYCLASSID_WYSUBFORM.
    WYCLASSID GetClassID() const override;

    // The subform's aliases; empty when none.
    virtual WYString GetAlias();
    // The subform's name.
    virtual WYString GetName();
    // 1 when the subform is hidden from clients of the third release, else 0.
    int GetHideFromR3Users() const;
    // 1 when the subform is offered in the insert-subform dialog, else 0.
    int GetIncludeInSubformDialog() const;
    // 1 when the subform is offered in the new-form dialog, else 0.
    int GetIncludeInNewFormDialog() const;
    // Hides the subform from clients of the third release (on nonzero) or not; held until Save.
    void SetHideFromR3Users(int on);
    // Offers the subform in the insert-subform dialog (on nonzero) or not; held until Save.
    void SetIncludeInSubformDialog(int on);
    // Offers the subform in the new-form dialog (on nonzero) or not; held until Save.
    void SetIncludeInNewFormDialog(int on);
    // Renames the subform: text after "|" or ";" becomes an alias. Empty: WYERR_NULL_STRING; name
    // and alias of 130 bytes or more: WYERR_SUBFORM_NAME_TOO_LONG; another subform's name:
    // 0xC0000088.
    unsigned long SetName(const WYString& name);
    // Sets the aliases, separated by "|" or ";"; empty clears them.
    unsigned long SetAlias(const WYString& alias);
    // The subform's rich text "$Body" (created empty when it has none), into richText.
    unsigned long GetSubformBody(WYRichText* richText) const;
    // The field of the name in "$Body" (a null handle and 0xD00000FA when there is none).
    unsigned long GetSubformField(const WYString& name, WYFormField* field) const;
    // The subform's body, for the library's own families; null without one.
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
    // A null handle; WYDatabase::GetSharedField and CreateSharedField bind one.
    WYSharedField();
    // A handle to the other's shared field (the body is shared).
    WYSharedField(const WYSharedField& other);
    // Lets go of the body.
    ~WYSharedField();
    // Refers to the other's shared field.
    WYSharedField& operator=(const WYSharedField& other);
    // WYCLASSID_WYSHAREDFIELD.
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
