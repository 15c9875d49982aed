// Forms, subforms and shared fields from a database made elsewhere: design notes of any items
// (field records in "$Body", keyword and names options, "$Info", "$AUTOLAUNCH", "$Flags",
// "$Fields", "$SubForms") opened through the library's form, subform, shared-field and note
// handles. Every note opens or is refused with a status; each handle binds only a body of its
// own kind; what opens answers every getter with a value or a status; a form that opens and is
// saved opens again; nothing is left open behind, and no engine handle stays.
//
// Input: the notes (design.h), nothing after them.
#include "design.h"

#include "wyrtfield.h"

namespace {

using fuzz::design::call;
using fuzz::design::read;

void readField(const WYFormField& held) {
    WYFormField field = held;
    read([&] { (void)field.GetName(); });
    read([&] { (void)field.GetDataType(); });
    read([&] { (void)field.IsShared(); });
    read([&] { (void)field.GetAllowMultiValues(); });
    read([&] { (void)field.GetComputeAfterValidation(); });
    read([&] { (void)field.GetComputeOption(); });
    read([&] { (void)field.GetGiveDefaultFocus(); });
    read([&] { (void)field.GetDisplayValueSeparator(); });
    read([&] { (void)field.GetInputValueSeparators(); });
    read([&] { (void)field.GetNumberFormat(); });
    read([&] { (void)field.GetDatetimeFormat(); });
    read([&] { (void)field.GetSecurityFlags(); });
    read([&] { (void)field.GetValueFormula().GetText(); });
    read([&] { (void)field.GetInputTranslationFormula().GetText(); });
    read([&] { (void)field.GetInputValidationFormula().GetText(); });
    read([&] { (void)field.GetHTMLAttributesFormula(); });
    read([&] { (void)field.GetHelpDescription(); });
    read([&] { (void)field.GetFontStyle(); });
    (void)call([&] { return field.Validate(); });
    const WYRTTYPE type = field.GetType();
    if (WYRTTypeIsA(type, WYRTTYPE_KEYWORDS_FIELD)) {
        WYKeywordsField keywords(field);
        read([&] { (void)keywords.GetChoicesOption(); });
        read([&] {
            const WYText list = keywords.GetChoicesList();
            for (unsigned long i = 0; i < list.GetCount() && i < 8; ++i) (void)WYString(list[i]);
        });
        read([&] { (void)keywords.GetChoicesFormula().GetText(); });
        read([&] { (void)keywords.GetChoicesViewDatabase(); });
        read([&] { (void)keywords.GetChoicesView(); });
        read([&] { (void)keywords.GetChoicesViewColumnNumber(); });
        read([&] { (void)keywords.GetLookUpNames(); });
        read([&] { (void)keywords.GetAllowValuesNotInList(); });
        read([&] { (void)keywords.GetDontDisplayHelperButton(); });
        read([&] { (void)keywords.GetInterfaceOption(); });
        read([&] { (void)keywords.GetInterfaceFrameOption(); });
        read([&] { (void)keywords.GetInterfaceColumnCount(); });
        read([&] { (void)keywords.GetRefreshChoicesOnDocRefresh(); });
        read([&] { (void)keywords.GetRefreshFieldsOnChange(); });
    } else if (WYRTTypeIsA(type, WYRTTYPE_NAMES_FIELD)) {
        WYNamesField names(field);
        read([&] { (void)names.GetChoicesOption(); });
        read([&] { (void)names.GetChoicesViewDatabase(); });
        read([&] { (void)names.GetChoicesView(); });
        read([&] { (void)names.GetChoicesViewColumnNumber(); });
        read([&] { (void)names.GetLookUpNames(); });
        read([&] { (void)names.GetAllowValuesNotInList(); });
        read([&] { (void)names.GetDontDisplayHelperButton(); });
    }
}

void readForm(WYForm& form) {
    WYFormula formula;
    read([&] { (void)form.GetName(); });
    read([&] { (void)form.GetAlias(); });
    (void)call([&] { return form.GetHTMLAttributesFormula(&formula); });
    (void)call([&] { return form.GetWebQueryOpenFormula(&formula); });
    (void)call([&] { return form.GetWebQuerySaveFormula(&formula); });
    (void)call([&] { return form.GetWindowTitleFormula(&formula); });
    read([&] { (void)form.GetIncludeInMenuOption(); });
    read([&] { (void)form.GetFormType(); });
    read([&] { (void)form.GetVersioningOption(); });
    read([&] { (void)form.GetContextPaneOption(); });
    read([&] { (void)form.GetInheritDocumentOption(); });
    read([&] { (void)form.GetInheritDocumentFieldName(); });
    read([&] { (void)form.GetBackgroundColor(); });
    read([&] { (void)form.GetAuthors(); });
    read([&] { (void)form.GetReaders(); });
    read([&] { (void)form.GetDefaultEncryptionKeys(); });
    read([&] { (void)form.GetAutoLaunchObjectType(); });
    read([&] { (void)form.GetLaunchOLEObjectInPlace(); });
    read([&] { (void)form.GetPresentDocumentAsDialog(); });
    read([&] { (void)form.GetCreateObjectInFieldOption(); });
    read([&] { (void)form.GetCreateObjectInFieldName(); });
    read([&] { (void)form.GetLaunchObjectWhenFlags(); });
    read([&] { (void)form.GetHideDocumentWhenFlags(); });
    read([&] { (void)form.GetStoreFormInDocument(); });
    read([&] { (void)form.GetIsDefaultForm(); });
    WYGraphic graphic;
    (void)call([&] { return form.GetBackgroundGraphic(&graphic); });
    WYFormFieldArray fields;
    if (call([&] { return form.GetFormFields(&fields, WYRTTYPE_FORM_FIELD); }) == 0) {
        const unsigned long count = fields.GetCount();
        for (unsigned long i = 0; i < count && i < 32; ++i) readField(fields[i]);
    }
    WYFormField named;
    (void)call([&] { return form.GetFormField(WYString("Subject"), &named); });
}

void readSubform(WYSubform& subform) {
    read([&] { (void)subform.GetName(); });
    read([&] { (void)subform.GetAlias(); });
    read([&] { (void)subform.GetIncludeInSubformDialog(); });
    read([&] { (void)subform.GetHideFromR3Users(); });
    WYFormField field;
    (void)call([&] { return subform.GetSubformField(WYString("City"), &field); });
    if (!field.IsNull()) readField(field);
}

void readItemCount(WYNote& note) { read([&] { (void)note.GetItemCount(); }); }

// Opens the note through the handle and reads what opens; the status of the open (of the
// binding, when the handle refuses the note's class; *bound tells which).
template <class Handle, class Read>
unsigned long through(WYDatabase& db, NOTEID id, Read readOpen, bool* bound = nullptr) {
    Handle handle;
    const unsigned long binding = call([&] { return db.GetNote(static_cast<unsigned long>(id), &handle); });
    if (bound) *bound = binding == 0;
    if (binding) return binding;
    const unsigned long opened = call([&] { return handle.Open(0); });
    FUZZ_CHECK(opened == 0 || !handle.IsOpen(), "a note that does not open stays closed");
    if (opened == 0) readOpen(handle);
    read([&] { (void)handle.Close(); });
    return opened;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::design::warmUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::design::session();
    fuzz::Input in(data, size);
    const std::vector<fuzz::design::Note> notes = fuzz::design::decode(in, 6);
    const std::vector<NOTEID> ids = fuzz::design::storeNotes(notes);
    {
        fuzz::NoLeaks noLeaks;
        WYDatabase db = fuzz::design::openDatabase();
        for (NOTEID id : ids) {
            // A note that a design handle binds opens through it with the same body a plain note
            // handle would make; the plain handle opens the others.
            bool subform = false, sharedField = false, form = false;
            through<WYSubform>(
                db, id, [](WYSubform& handle) { readSubform(handle), readItemCount(handle); }, &subform);
            through<WYSharedField>(
                db, id,
                [](WYSharedField& handle) {
                    WYFormField field;
                    if (call([&] { return handle.GetField(&field); }) == 0) readField(field);
                    readItemCount(handle);
                },
                &sharedField);
            bool saved = false;
            through<WYForm>(
                db, id,
                [&](WYForm& handle) {
                    readForm(handle);
                    readItemCount(handle);
                    saved = call([&] { return handle.Save(0); }) == 0;
                },
                &form);
            if (!subform && !sharedField && !form) through<WYNote>(db, id, [](WYNote& note) { readItemCount(note); });
            // What the library saved it opens again.
            if (saved) {
                const unsigned long again = through<WYForm>(db, id, [](WYForm& form) { readForm(form); });
                FUZZ_CHECK(again == 0, "a saved form opens again: status " + std::to_string(again));
            }
        }
        // The database's lookups and lists over the same notes.
        WYFormArray forms;
        (void)call([&] { return db.GetForms(&forms); });
        WYSubformArray subforms;
        (void)call([&] { return db.GetSubforms(&subforms); });
        WYSharedFieldArray shared;
        (void)call([&] { return db.GetSharedFields(&shared); });
        WYForm byName;
        if (call([&] { return db.GetForm(WYString("Order"), &byName); }) == 0) (void)call([&] { return byName.Open(0); });
        read([&] { (void)byName.Close(); });
        (void)call([&] { return db.Close(); });
    }
    fuzz::design::undoInput();
    return 0;
}
