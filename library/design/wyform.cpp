// Forms, subforms and shared fields: the handles' class rules, the bodies over opened design
// notes (registered with the note folder's choice of body), arrays of them, and the form a
// document names.
#include "wydesignint.h"
#include "wydocument.h"
#include "wyform.h"

namespace {

// The body comes back even when its constructor failed, so a non-null pointer is no sign of
// success: the outcome is in status alone.
WYNoteBody* makeFormBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* status, unsigned long) {
    return new WYFormBody(db, note, status);
}

WYNoteBody* makeSubformBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* status, unsigned long) {
    return new WYSubformBody(db, note, status);
}

WYNoteBody* makeSharedFieldBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* status, unsigned long) {
    return new WYSharedFieldBody(db, note, status);
}

// These three objects matter only for their constructors, which run during static initialization
// and tie each design kind to its factory above.
const wy::DesignBodyRegistration g_formBody(wy::DesignBody::Form, makeFormBody);
const wy::DesignBodyRegistration g_subformBody(wy::DesignBody::Subform, makeSubformBody);
const wy::DesignBodyRegistration g_sharedFieldBody(wy::DesignBody::SharedField, makeSharedFieldBody);

}  // namespace

// ---- Bodies ---------------------------------------------------------------------------------------

WYFormBody::WYFormBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror) : WYNoteBody(note, db, wyerror) {
    // Cleared before the first return, so a body whose construction fails still has empty design
    // flags.
    DesignFlags.Clear();
    if (*wyerror) return;
    // A bit test, not a comparison: a class word that carries other bits beside NOTE_CLASS_FORM
    // still passes.
    if (!(GetNoteType() & NOTE_CLASS_FORM)) {
        *wyerror = WYERR_NOTE_TYPE;
        return;
    }
    *wyerror = LoadAttributes();
}

WYFormBody::~WYFormBody() = default;

WYCLASSID WYFormBody::GetClassID() const { return WYCLASSID_WYFORMBODY; }

// The wy:: is needed: unqualified, the name would find this member, which hides the namespace
// function.
unsigned long WYFormBody::RemoveSubformName(const WYString& name) { return wy::RemoveSubformName(this, name); }

// ---- WYForm ---------------------------------------------------------------------------------------

WYForm::WYForm() = default;

WYForm::WYForm(const WYForm& other) : WYNote(other) {}

WYForm::~WYForm() = default;

WYForm& WYForm::operator=(const WYForm& other) {
    WYNote::operator=(other);
    return *this;
}

WYCLASSID WYForm::GetClassID() const { return WYCLASSID_WYFORM; }

void WYForm::ValidateNoteType(unsigned short noteClass) { wy::RequireNoteClass(noteClass, NOTE_CLASS_FORM); }

void WYForm::ValidateNoteType(const WYNoteBody* body) { wy::RequireBodyClass(body, WYCLASSID_WYFORMBODY); }

// Names two handle classes, so that a general WYNote can be a source as well as a WYForm; the body
// class is passed along for the check.
void WYForm::ValidateNoteType(const WYNote& note) {
    wy::RequireSourceClass(note, {WYCLASSID_WYFORM, WYCLASSID_WYNOTE}, WYCLASSID_WYFORMBODY);
}

// ---- Arrays of forms, subforms and shared fields ---------------------------------------------------

WYCLASSID WYFormArray::GetClassID() const { return WYCLASSID_WYFORMARRAY; }

// The handle is returned by value, so assigning to the result does not replace the array's
// element.
WYForm WYFormArray::operator[](unsigned long index) const {
    WYForm form;
    GetNote(index, &form);
    return form;
}

WYCLASSID WYSharedFieldArray::GetClassID() const { return WYCLASSID_WYSHAREDFIELDARRAY; }

WYSharedField WYSharedFieldArray::operator[](unsigned long index) const {
    WYSharedField field;
    GetNote(index, &field);
    return field;
}

WYCLASSID WYSubformArray::GetClassID() const { return WYCLASSID_WYSUBFORMARRAY; }

WYSubform WYSubformArray::operator[](unsigned long index) const {
    WYSubform subform;
    GetNote(index, &subform);
    return subform;
}

// ---- The form a document names --------------------------------------------------------------------

unsigned long WYDocument::GetFormNote(WYForm* form) {
    if (!form) return WYCheckStatus(WYERR_NULL_POINTER);
    WYString name;
    // The WYString argument selects the overload that gives the form's name, so this is no
    // recursion.
    unsigned long status = GetFormNote(&name);
    // Tested before the general failure below, because here the caller's handle is reset to a null
    // form; after other failures of the name lookup it keeps what it held. The warning is returned
    // without passing through WYCheckStatus.
    if (status == WYWARN_NOT_FOUND) {
        *form = WYForm();
        return WYWARN_NOT_FOUND;
    }
    if (status) return status;
    WYDatabaseBody* db = GetDatabaseBody();
    if (!db) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    return db->GetForm(name, form);
}

// The document is checked before the pointer: with a closed document and a null form, the
// document's status is the one reported.
unsigned long WYDocument::GetForm(WYForm* form) {
    const unsigned long checked = CheckOpenBody();
    if (checked) return WYCheckStatus(checked);
    return GetFormNote(form);
}
