// Forms, subforms and shared fields: the handles' class rules and the bodies over opened
// design notes.
#include "wynoteint.h"
#include "wyform.h"

// ---- Bodies ---------------------------------------------------------------------------------------

WYFormBody::WYFormBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror) : WYNoteBody(note, db, wyerror) {}

WYFormBody::~WYFormBody() = default;

WYCLASSID WYFormBody::GetClassID() const { return WYCLASSID_WYFORMBODY; }

WYSubformBody::WYSubformBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror)
    : WYNoteBody(note, db, wyerror) {}

WYSubformBody::~WYSubformBody() = default;

WYCLASSID WYSubformBody::GetClassID() const { return WYCLASSID_WYSUBFORMBODY; }

WYSharedFieldBody::WYSharedFieldBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror)
    : WYNoteBody(note, db, wyerror) {}

WYSharedFieldBody::~WYSharedFieldBody() = default;

WYCLASSID WYSharedFieldBody::GetClassID() const { return WYCLASSID_WYSHAREDFIELDBODY; }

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

void WYForm::ValidateNoteType(const WYNote& note) {
    wy::RequireSourceClass(note, {WYCLASSID_WYFORM, WYCLASSID_WYNOTE}, WYCLASSID_WYFORMBODY);
}

// ---- WYSubform ------------------------------------------------------------------------------------

WYSubform::WYSubform() = default;

WYSubform::WYSubform(const WYSubform& other) : WYNote(other) {}

WYSubform::~WYSubform() = default;

WYSubform& WYSubform::operator=(const WYSubform& other) {
    WYNote::operator=(other);
    return *this;
}

WYCLASSID WYSubform::GetClassID() const { return WYCLASSID_WYSUBFORM; }

void WYSubform::ValidateNoteType(unsigned short noteClass) { wy::RequireNoteClass(noteClass, NOTE_CLASS_FORM); }

void WYSubform::ValidateNoteType(const WYNoteBody* body) { wy::RequireBodyClass(body, WYCLASSID_WYSUBFORMBODY); }

void WYSubform::ValidateNoteType(const WYNote& note) {
    wy::RequireSourceClass(note, {WYCLASSID_WYSUBFORM, WYCLASSID_WYNOTE}, WYCLASSID_WYSUBFORMBODY);
}

// ---- WYSharedField --------------------------------------------------------------------------------

WYSharedField::WYSharedField() = default;

WYSharedField::WYSharedField(const WYSharedField& other) : WYNote(other) {}

WYSharedField::~WYSharedField() = default;

WYSharedField& WYSharedField::operator=(const WYSharedField& other) {
    WYNote::operator=(other);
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
