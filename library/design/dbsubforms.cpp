// The subforms and shared fields of a database: lookups, new notes and copies (the new bodies
// carry the mark that makes their first save check the name), deletion, and the database
// handle's forwarders. Lookups by name are the note folder's FindFormNote and FindSharedField.
#include "wydesignint.h"
#include "wydatabase.h"
#include "wyform.h"
#include "npendrel.h"

// Stores a new design body that no handle took, through a handle of its own that lets it go;
// the save's status (else the close's).
#define WY_STORE_AND_RELEASE(Handle, body)                               \
    do {                                                                 \
        Handle stored;                                                   \
        return WYCheckStatus(wy::StatusOrThrown([&]() -> unsigned long { \
            stored = body;                                               \
            const unsigned long saved = stored.Save(0);                  \
            const unsigned long closed = stored.Close();                 \
            return saved ? saved : closed;                               \
        }));                                                             \
    } while (0)

// ---- Subforms -------------------------------------------------------------------------------------

unsigned long WYDatabaseBody::GetSubform(const WYString& name, WYSubform* subform) {
    // The open check comes before the argument checks, so a closed database is reported as such
    // whatever was passed. The lookup uses the same second argument, 1, as DeleteSubform, so both
    // resolve a name to the same note.
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (name.IsNull() || !subform) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    return WYCheckStatus(FindFormNote(name, 1, subform));
}

unsigned long WYDatabaseBody::CreateSubform(const WYString& name, WYSubform* subform) {
    // The caller's handle is emptied before any check. After a failing return it therefore doesn't
    // still refer to the subform it held before the call.
    if (subform) *subform = WYSubform();
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (name.IsNull() || name.GetBufLength() == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    unsigned long status = 0;
    // The constructor reports failure through status, not by its result, so there is a body to
    // delete even when it fails. Until a handle takes it, this function owns it.
    auto* body = new WYSubformBody(this, name, &status);
    if (status) {
        delete body;  // the unsaved note goes with it
        return WYCheckStatus(status);
    }
    // With no handle to hand the note out in, it is saved and closed at once. The macro contains
    // the return, so the code below runs only when the caller gave a handle, and there the note is
    // handed out without a save.
    if (!subform) WY_STORE_AND_RELEASE(WYSubform, body);
    return WYCheckStatus(wy::StatusOrThrown([&]() -> unsigned long {
        *subform = body;
        return 0;
    }));
}

// Copies a subform, with the name check at one of two moments. Without a copy handle the name is
// looked up here, before the copy is made. With one, the new body is marked so that its first save
// does the check, which gives the caller time to rename it.
unsigned long WYDatabaseBody::CreateSubform(WYSubform& source, WYSubform* copy) {
    // This happens before source is looked at, so source and copy must be two different handles.
    // Given the same one twice, the source would be emptied here.
    if (copy) *copy = WYSubform();
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (source.IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    const unsigned long status = wy::StatusOrThrown([&]() -> unsigned long {
        // The source is read open, and stays open.
        if (!source.IsOpen()) {
            const unsigned long opened = source.Open(0);
            if (opened) return opened;
        }
        // Without a copy handle there is no body left to mark afterwards, so a taken name has to
        // be refused before CreateNote runs.
        if (!copy && SubformExists(source.GetName())) return WYERR_SUBFORM_COPY_EXISTS;
        const unsigned long copied = CreateNote(source, copy);
        if (copied || !copy) return copied;
        // A zero status alone doesn't prove that the handle has a body, and the next line
        // dereferences it.
        if (!copy->GetBody()) return WYERR_OBJECT_NOT_INITIALIZED;
        copy->GetSubformBodyObject()->MarkNameUnchecked();
        return 0;
    });
    return WYCheckStatus(status);
}

unsigned long WYDatabaseBody::DeleteSubform(const WYString& name) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (name.IsNull()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // A plain note handle is enough here, because the note is only looked up to be deleted.
    WYNote found;
    const unsigned long status = FindFormNote(name, 1, &found);
    if (status) return WYCheckStatus(status);
    return DeleteNote(&found);
}

unsigned long WYDatabaseBody::DeleteSubform(WYSubform* subform) { return DeleteNote(subform); }

// ---- Shared fields --------------------------------------------------------------------------------

int WYDatabaseBody::SharedFieldExists(const WYString& name) {
    if (!IsOpen()) wy::Throw(WYERR_DATABASE_NOT_OPEN);
    if (name.IsNull() || name.GetBufLength() == 0) wy::Throw(WYERR_INVALID_PARAMETER);
    WYNote found;
    const unsigned long status = wy::StatusOrThrown([&] { return FindSharedField(name, &found); });
    if (status == 0) return 1;
    if (status == WYWARN_NOT_FOUND) return 0;
    // A failing lookup must not pass for a free name.
    wy::Throw(status);
    return 0;
}

unsigned long WYDatabaseBody::GetSharedField(const WYString& name, WYSharedField* sharedField) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (name.IsNull() || !sharedField) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // Only "not found" is translated. Any other status goes back just as FindSharedField gave it.
    const unsigned long status = FindSharedField(name, sharedField);
    // None of the name: the engine's own status, as callers of this member expect.
    return status == WYWARN_NOT_FOUND ? WYCheckStatus(ERR_NOT_FOUND) : status;
}

unsigned long WYDatabaseBody::GetSharedFields(WYSharedFieldArray* sharedFields) {
    return HandOutModifiedNotes(sharedFields, NOTE_CLASS_SHARED_FIELD, NOTE_CLASS_SHARED_FIELD, nullptr);
}

unsigned long WYDatabaseBody::CreateSharedField(const WYFormField& field, WYSharedField* sharedField) {
    if (sharedField) *sharedField = WYSharedField();
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (field.IsNull()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    unsigned long status = 0;
    auto* body = new WYSharedFieldBody(this, field, &status);
    if (status) {
        // No handle has taken the body yet, so nothing else would free it.
        delete body;  // the unsaved note goes with it
        return WYCheckStatus(status);
    }
    // The mark has to be set before the next line, since the macro's Save is already the first
    // save and the name check depends on the mark.
    body->MarkNew();
    if (!sharedField) WY_STORE_AND_RELEASE(WYSharedField, body);
    return WYCheckStatus(wy::StatusOrThrown([&]() -> unsigned long {
        *sharedField = body;
        return 0;
    }));
}

// Builds a temporary field of the given name and type and passes it to the overload above. A
// missing or empty name gives WYERR_NULL_STRING here, not the WYERR_INVALID_PARAMETER of
// CreateSubform, and it is reported before the database is checked for being open, which the other
// overload does.
unsigned long WYDatabaseBody::CreateSharedField(const WYString& name, WYRTTYPE type, WYSharedField* sharedField) {
    if (sharedField) *sharedField = WYSharedField();
    if (name.IsNull() || name.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    // A type that is not a kind of form field is thrown, while the other failures of this member
    // come back as a status.
    if (!WYRTTypeIsA(type, WYRTTYPE_FORM_FIELD)) wy::Throw(WYERR_INVALID_PARAMETER);
    return WYCheckStatus(wy::StatusOrThrown([&]() -> unsigned long {
        const WYFormField field(name, type);
        return CreateSharedField(field, sharedField);
    }));
}

// Works like the copying CreateSubform: the name is checked here when there is no copy handle, and
// otherwise at the first save through MarkNew. As there, source and copy must be different
// handles.
unsigned long WYDatabaseBody::CreateSharedField(WYSharedField& source, WYSharedField* copy) {
    if (copy) *copy = WYSharedField();
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (source.IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    const unsigned long status = wy::StatusOrThrown([&]() -> unsigned long {
        if (!copy) {
            // The name is read from the open note; a source opened for it is closed again.
            const bool opened = !source.IsOpen();
            if (opened) {
                const unsigned long open = source.Open(0);
                if (open) return open;
            }
            // The name is kept in a local string because the source may be closed before the name
            // is looked up.
            const WYString name = source.GetName();
            if (opened) {
                const unsigned long closed = source.Close();
                if (closed) return closed;
            }
            // SharedFieldExists throws on an empty name or a failing lookup. The surrounding
            // StatusOrThrown turns that into the returned status, so no copy is made in those
            // cases.
            if (SharedFieldExists(name)) return WYERR_SHARED_FIELD_EXISTS;
        }
        const unsigned long copied = CreateNote(source, copy);
        if (copied || !copy) return copied;
        if (!copy->GetBody()) return WYERR_OBJECT_NOT_INITIALIZED;
        static_cast<WYSharedFieldBody*>(copy->GetBody())->MarkNew();
        return 0;
    });
    return WYCheckStatus(status);
}

unsigned long WYDatabaseBody::DeleteSharedField(const WYString& name) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (name.IsNull()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    WYSharedField found;
    // GetSharedField has already translated and checked its status, so it is returned unchanged.
    // Deleting an unknown name thus gives ERR_NOT_FOUND.
    const unsigned long status = GetSharedField(name, &found);
    if (status) return status;
    return DeleteNote(&found);
}

unsigned long WYDatabaseBody::DeleteSharedField(WYSharedField* sharedField) { return DeleteNote(sharedField); }

// ---- The handle's forwarders --------------------------------------------------------------------

#define WY_DB_DESIGN(call)                                               \
    do {                                                                 \
        if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);   \
        return GetDatabaseBody()->call;                                  \
    } while (0)

// The forwarders have no return of their own because the macro holds it. It tests Body first, so a
// handle without a database gives WYERR_OBJECT_NOT_INITIALIZED instead of a call through a null
// body.
unsigned long WYDatabase::GetSubform(const WYString& name, WYSubform* subform) { WY_DB_DESIGN(GetSubform(name, subform)); }
unsigned long WYDatabase::CreateSubform(const WYString& name, WYSubform* subform) {
    WY_DB_DESIGN(CreateSubform(name, subform));
}
unsigned long WYDatabase::CreateSubform(WYSubform& source, WYSubform* copy) { WY_DB_DESIGN(CreateSubform(source, copy)); }
unsigned long WYDatabase::DeleteSubform(const WYString& name) { WY_DB_DESIGN(DeleteSubform(name)); }
unsigned long WYDatabase::DeleteSubform(WYSubform* subform) { WY_DB_DESIGN(DeleteSubform(subform)); }
// Written out without the macro, which would return the error status as the answer, and a caller
// would read that nonzero value as "exists".
int WYDatabase::SharedFieldExists(const WYString& name) {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return GetDatabaseBody()->SharedFieldExists(name);
}
unsigned long WYDatabase::GetSharedField(const WYString& name, WYSharedField* sharedField) {
    WY_DB_DESIGN(GetSharedField(name, sharedField));
}
unsigned long WYDatabase::GetSharedFields(WYSharedFieldArray* sharedFields) { WY_DB_DESIGN(GetSharedFields(sharedFields)); }
unsigned long WYDatabase::CreateSharedField(const WYFormField& field, WYSharedField* sharedField) {
    WY_DB_DESIGN(CreateSharedField(field, sharedField));
}
unsigned long WYDatabase::CreateSharedField(const WYString& name, WYRTTYPE type, WYSharedField* sharedField) {
    WY_DB_DESIGN(CreateSharedField(name, type, sharedField));
}
unsigned long WYDatabase::CreateSharedField(WYSharedField& source, WYSharedField* copy) {
    WY_DB_DESIGN(CreateSharedField(source, copy));
}
unsigned long WYDatabase::DeleteSharedField(const WYString& name) { WY_DB_DESIGN(DeleteSharedField(name)); }
unsigned long WYDatabase::DeleteSharedField(WYSharedField* sharedField) { WY_DB_DESIGN(DeleteSharedField(sharedField)); }
