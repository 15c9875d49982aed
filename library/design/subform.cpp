// The handle of a subform note: its class rules, and its members forwarded to the subform body
// after the handle checks.
#include "wydesignint.h"
#include "wyform.h"

// Puts a typed handle over a form-class note whose body is a subform body. Copying from another
// handle and assigning a body both go through a class check, and later calls rely on it when they
// cast the body down. Getters and flag setters reach the body through Checked, while calls with a
// status run CheckBody first. Changed names and flags stay in the body until the note is saved.
WYSubform::WYSubform() = default;

WYSubform::WYSubform(const WYSubform& other) : WYNote(other) { ValidateNoteType(static_cast<const WYNote&>(other)); }

WYSubform::WYSubform(const WYNote& other) : WYNote(other) { ValidateNoteType(other); }

WYSubform::WYSubform(WYDatabaseBody* db, unsigned long noteID) { Assign(db, noteID); }

WYSubform::~WYSubform() = default;

WYSubform& WYSubform::operator=(const WYSubform& other) {
    WYNote::operator=(other);
    return *this;
}

WYSubform& WYSubform::operator=(const WYNote& other) {
    WYNote::operator=(other);
    return *this;
}

// The class check comes first, so a body of the wrong class is refused while the handle still
// holds its old one.
WYSubform& WYSubform::operator=(WYSubformBody* body) {
    ValidateNoteType(static_cast<const WYNoteBody*>(body));
    WYNote::operator=(static_cast<WYNoteBody*>(body));
    return *this;
}

WYCLASSID WYSubform::GetClassID() const { return WYCLASSID_WYSUBFORM; }

void WYSubform::ValidateNoteType(unsigned short noteClass) { wy::RequireNoteClass(noteClass, NOTE_CLASS_FORM); }

void WYSubform::ValidateNoteType(const WYNoteBody* body) { wy::RequireBodyClass(body, WYCLASSID_WYSUBFORMBODY); }

// A plain note handle can hold other kinds of note, so the body class is passed along with the
// accepted handle classes.
void WYSubform::ValidateNoteType(const WYNote& note) {
    wy::RequireSourceClass(note, {WYCLASSID_WYSUBFORM, WYCLASSID_WYNOTE}, WYCLASSID_WYSUBFORMBODY);
}

// The cast itself checks nothing; it relies on the class checks made when the handle was filled.
WYSubformBody* WYSubform::Checked() const { return static_cast<WYSubformBody*>(RequireBody()); }

// Members that give a status return the handle checks' failures; the others throw them.
#define WY_SUBFORM_STATUS(call)                                    \
    const unsigned long checked = CheckBody();                     \
    if (checked) return WYCheckStatus(checked);                    \
    return GetSubformBodyObject()->call

WYString WYSubform::GetAlias() { return Checked()->GetAlias(); }
WYString WYSubform::GetName() { return Checked()->GetName(); }
int WYSubform::GetHideFromR3Users() const { return Checked()->GetHideFromR3Users(); }
int WYSubform::GetIncludeInSubformDialog() const { return Checked()->GetIncludeInSubformDialog(); }
int WYSubform::GetIncludeInNewFormDialog() const { return Checked()->GetIncludeInNewFormDialog(); }
void WYSubform::SetHideFromR3Users(int on) { Checked()->SetHideFromR3Users(on); }
void WYSubform::SetIncludeInSubformDialog(int on) { Checked()->SetIncludeInSubformDialog(on); }
void WYSubform::SetIncludeInNewFormDialog(int on) { Checked()->SetIncludeInNewFormDialog(on); }
// Name and alias bytes together must stay below 130: a 100-byte name fits beside a 29-byte alias,
// but not beside a 30-byte one.
unsigned long WYSubform::SetName(const WYString& name) { WY_SUBFORM_STATUS(SetName(name)); }
unsigned long WYSubform::SetAlias(const WYString& alias) { WY_SUBFORM_STATUS(SetAlias(alias)); }
// Although const, this can change the note: the body creates "$Body" when the note has none.
unsigned long WYSubform::GetSubformBody(WYRichText* richText) const { WY_SUBFORM_STATUS(GetSubformBody(richText)); }
unsigned long WYSubform::GetSubformField(const WYString& name, WYFormField* field) const {
    WY_SUBFORM_STATUS(GetSubformField(name, field));
}
