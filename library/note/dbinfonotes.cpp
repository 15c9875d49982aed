// The special note records of a database, found by class: the about document, the icon note and
// the using document; made new, copied from another database, or looked up.
#include "wynoteint.h"
#include "wydocument.h"

namespace {

// The engine's special-note lookup: the note ID, or its status (ERR_SPECIAL_ID: none).
STATUS lookUp(DBHANDLE db, unsigned short noteClass, NOTEID* id) {
    // Callers pass the bare class; the default bit is added only here, so each lookup in these
    // functions asks for the special note of that class.
    return EngDbGetSpecialNoteId(db, static_cast<WORD>(NOTE_CLASS_DEFAULT | noteClass), id);
}

}  // namespace

// Makes the note only once the engine has answered that none exists. The open test comes first, so
// a closed database with a null note reports WYERR_DATABASE_NOT_OPEN. nullStatus lets callers keep
// different codes for a null note: WYERR_NULL_POINTER for the about document,
// WYERR_INVALID_PARAMETER for the icon.
unsigned long WYDatabaseBody::CreateSpecial(unsigned short noteClass, WYNote* note, unsigned long nullStatus) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (!note) return WYCheckStatus(nullStatus);
    NOTEID id = 0;
    const STATUS engine = lookUp(DatabaseHandle, noteClass, &id);
    // Success of the lookup is the failure case here: a note of this class is already there.
    if (engine == NOERROR) return WYCheckStatus(WYERR_NOTE_EXISTS);
    // Any other engine error leaves it unknown whether the note exists, so nothing is created and
    // the engine's status goes back.
    if (ERR(engine) != ERR_SPECIAL_ID) return WYCheckStatus(engine);
    return CreateNote(noteClass, note);
}

// The lookUp argument decides whether an existing note blocks the copy: true for the about
// document and the icon, false for the using document.
unsigned long WYDatabaseBody::CopySpecial(unsigned short noteClass, WYNote& source, WYNote* note, bool lookUp) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    // The source must be a note record of another database (an open one: its handle is asked).
    const unsigned long status = wy::StatusOrThrown([&]() -> unsigned long {
        // Asking the source can end in a thrown status, so it runs inside StatusOrThrown and comes
        // back as an ordinary one. The lambda names its return type because the plain 0 would
        // otherwise deduce int.
        WYDatabaseBody* from = source.GetDatabaseBody();
        if (!from || from->GetDatabaseHandle() == DatabaseHandle) return WYERR_INVALID_PARAMETER;
        return 0;
    });
    if (status) return WYCheckStatus(status);
    if (lookUp) {
        NOTEID id = 0;
        // The leading :: is needed: the bool parameter of the same name hides the function.
        const STATUS engine = ::lookUp(DatabaseHandle, noteClass, &id);
        if (engine == NOERROR) return WYCheckStatus(WYERR_NOTE_EXISTS);
        if (ERR(engine) != ERR_SPECIAL_ID) return WYCheckStatus(engine);
    }
    return CreateNote(source, note);
}

// Unlike CreateSpecial, a missing note is a normal outcome here, and success of the lookup is what
// leads on to the note.
unsigned long WYDatabaseBody::GetSpecial(unsigned short noteClass, WYNote* note, unsigned long nullStatus) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (!note) return WYCheckStatus(nullStatus);
    NOTEID id = 0;
    const STATUS engine = lookUp(DatabaseHandle, noteClass, &id);
    // Returned without WYCheckStatus, unlike the other non-zero results: absence is a warning,
    // which callers must tell apart from 0, since note is left untouched.
    if (ERR(engine) == ERR_SPECIAL_ID) return WYWARN_NOT_FOUND;
    if (engine != NOERROR) return WYCheckStatus(engine);
    return WYCheckStatus(wy::StatusOrThrown([&] {
        // Binds the caller's note to this database and the ID found. A status thrown by Assign
        // becomes the return value.
        note->Assign(this, id);
        return 0UL;
    }));
}

unsigned long WYDatabaseBody::CreateAboutDatabaseDocument(WYDocument* document) {
    return CreateSpecial(NOTE_CLASS_ABOUT, document, WYERR_NULL_POINTER);
}

unsigned long WYDatabaseBody::CreateAboutDatabaseDocument(WYDocument& source, WYDocument* document) {
    return CopySpecial(NOTE_CLASS_ABOUT, source, document, true);
}

unsigned long WYDatabaseBody::CreateIcon(WYNote* note) {
    return CreateSpecial(NOTE_CLASS_ICON, note, WYERR_INVALID_PARAMETER);
}

unsigned long WYDatabaseBody::CreateIcon(WYNote& source, WYNote* note) {
    return CopySpecial(NOTE_CLASS_ICON, source, note, true);
}

// A database may hold more than one using document: no lookup is made before creating one.
unsigned long WYDatabaseBody::CreateUsingDatabaseDocument(WYDocument* document) {
    // Goes straight to CreateNote, so the open and null tests of CreateSpecial do not run on this
    // path.
    return CreateNote(NOTE_CLASS_USING, document);
}

unsigned long WYDatabaseBody::CreateUsingDatabaseDocument(WYDocument& source, WYDocument* document) {
    return CopySpecial(NOTE_CLASS_USING, source, document, false);
}

unsigned long WYDatabaseBody::GetAboutDatabaseDocument(WYDocument* document) {
    return GetSpecial(NOTE_CLASS_ABOUT, document, WYERR_NULL_POINTER);
}

unsigned long WYDatabaseBody::GetIcon(WYNote* note) {
    return GetSpecial(NOTE_CLASS_ICON, note, WYERR_INVALID_PARAMETER);
}

// Where several using documents exist, this gives the one that the engine's lookup names.
unsigned long WYDatabaseBody::GetUsingDatabaseDocument(WYDocument* document) {
    return GetSpecial(NOTE_CLASS_USING, document, WYERR_NULL_POINTER);
}

// ---- The handle's forwarders ------------------------------------------------------------------

unsigned long WYDatabase::CreateAboutDatabaseDocument(WYDocument* document) {
    WY_DB_FORWARD(CreateAboutDatabaseDocument(document));
}
unsigned long WYDatabase::CreateAboutDatabaseDocument(WYDocument& source, WYDocument* document) {
    WY_DB_FORWARD(CreateAboutDatabaseDocument(source, document));
}
unsigned long WYDatabase::CreateIcon(WYNote* note) { WY_DB_FORWARD(CreateIcon(note)); }
unsigned long WYDatabase::CreateIcon(WYNote& source, WYNote* note) { WY_DB_FORWARD(CreateIcon(source, note)); }
unsigned long WYDatabase::CreateUsingDatabaseDocument(WYDocument* document) {
    WY_DB_FORWARD(CreateUsingDatabaseDocument(document));
}
unsigned long WYDatabase::CreateUsingDatabaseDocument(WYDocument& source, WYDocument* document) {
    WY_DB_FORWARD(CreateUsingDatabaseDocument(source, document));
}
unsigned long WYDatabase::GetAboutDatabaseDocument(WYDocument* document) {
    WY_DB_FORWARD(GetAboutDatabaseDocument(document));
}
unsigned long WYDatabase::GetIcon(WYNote* note) { WY_DB_FORWARD(GetIcon(note)); }
unsigned long WYDatabase::GetUsingDatabaseDocument(WYDocument* document) {
    WY_DB_FORWARD(GetUsingDatabaseDocument(document));
}
