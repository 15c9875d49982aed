// The handle of a shared-field note: its class rules, opening with the field loaded, the field,
// and renaming through the field.
#include "wydesignint.h"
#include "wyform.h"

// Gives callers a typed handle on a shared-field note and leaves the work to WYSharedFieldBody.
// The ValidateNoteType overloads hold the class rules for a note class, a body and another handle.
// Opening goes through the existing body or creates one, and in both cases the field is loaded,
// which GetField, SyncName and SetName depend on.
WYSharedField::WYSharedField() = default;

WYSharedField::WYSharedField(const WYSharedField& other) : WYNote(other) {
    ValidateNoteType(static_cast<const WYNote&>(other));
}

WYSharedField::WYSharedField(WYDatabaseBody* db, unsigned long noteID) { Assign(db, noteID); }

WYSharedField::~WYSharedField() = default;

WYSharedField& WYSharedField::operator=(const WYSharedField& other) {
    WYNote::operator=(other);
    return *this;
}

WYSharedField& WYSharedField::operator=(WYSharedFieldBody* body) {
    // Checked before the base class takes the body, since the members below cast the handle's body
    // to WYSharedFieldBody without a further test.
    ValidateNoteType(static_cast<const WYNoteBody*>(body));
    WYNote::operator=(static_cast<WYNoteBody*>(body));
    return *this;
}

WYCLASSID WYSharedField::GetClassID() const { return WYCLASSID_WYSHAREDFIELD; }

void WYSharedField::ValidateNoteType(unsigned short noteClass) {
    wy::RequireNoteClass(noteClass, NOTE_CLASS_SHARED_FIELD);
}

void WYSharedField::ValidateNoteType(const WYNoteBody* body) {
    wy::RequireBodyClass(body, WYCLASSID_WYSHAREDFIELDBODY);
}

void WYSharedField::ValidateNoteType(const WYNote& note) {
    wy::RequireSourceClass(note, {WYCLASSID_WYSHAREDFIELD}, WYCLASSID_WYSHAREDFIELDBODY);
}

unsigned long WYSharedField::Open(unsigned long flags) {
    // An existing body is opened again in place; only a handle without one has to create it.
    if (GetBody()) return GetNoteBody()->Open(flags);
    return CreateSharedFieldNoteBody(flags);
}

unsigned long WYSharedField::CreateSharedFieldNoteBody(unsigned long flags) {
    const unsigned long status = WYNote::CreateNoteBody(flags, 0, 0);
    if (status) return status;
    // A zero status alone does not prove that there is a body to load the field into.
    if (!GetBody()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return static_cast<WYSharedFieldBody*>(GetNoteBody())->LoadField();
}

unsigned long WYSharedField::GetField(WYFormField* field) const {
    const unsigned long checked = CheckBody();
    if (checked) return WYCheckStatus(checked);
    return static_cast<WYSharedFieldBody*>(GetNoteBody())->GetField(field);
}

unsigned long WYSharedField::SyncName() {
    const unsigned long checked = CheckBody();
    if (checked) return WYCheckStatus(checked);
    return static_cast<WYSharedFieldBody*>(GetNoteBody())->SyncName();
}

unsigned long WYSharedField::SetName(const WYString& name) {
    if (!IsOpen()) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    WYFormField field;
    const unsigned long status = GetField(&field);
    if (status) return status;
    // Only the field is named here; the title and items of the note are brought into line by
    // WYSharedFieldBody::SyncName.
    return field.SetName(name);
}
