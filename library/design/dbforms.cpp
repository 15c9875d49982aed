// The forms of a database: existence, lists, new forms and deletion, and the database
// handle's forwarders. Lookups by name are the note folder's FindFormNote.
#include "wydesignint.h"
#include "wydatabase.h"
#include "wyform.h"
#include "npendrel.h"

namespace {

// 1 when the lookup finds a note of the kind; "not found" and names too long to exist are 0,
// every other failure is thrown (a failing lookup must not pass for a free name).
int exists(WYDatabaseBody* db, const WYString& name, int kind) {
    if (!db->IsOpen()) wy::Throw(WYERR_DATABASE_NOT_OPEN);
    // Null and empty names are refused before the lookup, so they throw instead of being answered
    // with "does not exist".
    if (name.IsNull() || name.GetBufLength() == 0) wy::Throw(WYERR_NULL_STRING);
    WYNote found;
    unsigned long status = 0;
    // The lookup can report a failure by returning or by throwing; both end up in status, so the
    // tests below cover either way.
    try {
        status = db->FindFormNote(name, kind, &found);
    } catch (unsigned long thrown) {
        status = thrown;
    }
    if (status == 0) return 1;
    if (status == WYERR_NO_MATCH || status == WYERR_FORM_NAME_TOO_LONG || status == WYERR_SUBFORM_NAME_TOO_LONG)
        return 0;
    wy::Throw(status);
    return 0;
}

}  // namespace

int WYDatabaseBody::FormExists(const WYString& name) { return exists(this, name, 0); }

int WYDatabaseBody::SubformExists(const WYString& name) { return exists(this, name, 1); }

// Collects the notes of one kind, 0 for forms and 1 for subforms, by opening each note of the form
// class and asking IsSubform. The matching ids go into a second table, which is then handed out as
// the caller's array.
unsigned long WYDatabaseBody::GetFormList(int kind, WYNoteArray* array) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (!array) return WYCheckStatus(WYERR_NULL_POINTER);
    DHANDLE result = NULLHANDLE;
    STATUS status = EngIdTableCreate(4, &result);
    if (status != NOERROR) return WYCheckStatus(status & ERR_MASK);
    TIMEDATE until = {};
    DHANDLE table = NULLHANDLE;
    status = EngDbGetModifiedNoteIds(DatabaseHandle, NOTE_CLASS_FORM, TIMEDATE{}, &until, &table);
    unsigned long count = 0;
    if (status == NOERROR && table != NULLHANDLE) {
        DWORD id = 0;
        // The first scan call starts at the beginning and the later ones continue from there. An
        // error inside the loop also ends it.
        for (BOOL more = EngIdTableScan(table, TRUE, &id); more && status == NOERROR;
             more = EngIdTableScan(table, FALSE, &id)) {
            if (id & NOTEID_DELETED_MASK) continue;
            NOTEHANDLE note = NULLHANDLE;
            status = EngNoteOpen(DatabaseHandle, id, 5, &note) & ERR_MASK;
            // Nothing was opened, so the loop is left before the close below.
            if (status != NOERROR) break;
            int noteKind = 0;
            try {
                noteKind = WYNote::IsSubform(note);
            } catch (unsigned long thrown) {
                // The exception is turned into a status so that the note is still closed and both
                // tables are still released.
                status = static_cast<STATUS>(thrown);
            }
            const STATUS closed = EngNoteClose(note) & ERR_MASK;
            // An earlier error takes precedence over one from closing.
            if (status == NOERROR) status = closed;
            if (status == NOERROR && noteKind == kind) {
                BOOL inserted = FALSE;
                status = EngIdTableInsert(result, id, &inserted) & ERR_MASK;
                if (status == NOERROR && inserted) ++count;
            }
        }
    } else if ((status & ERR_MASK) == ERR_NO_MODIFIED_NOTES) {
        // No notes of the class is a valid outcome and leads to the empty array below, not to a
        // failure.
        status = NOERROR;
    }
    if (table != NULLHANDLE) wy::Unreported(EngIdTableDestroy(table));
    // The result table is destroyed here unless there is something to hand out; the last line of
    // the method passes it on instead.
    if (status != NOERROR || count == 0) {
        wy::Unreported(EngIdTableDestroy(result));
        if (status != NOERROR) return WYCheckStatus(status & ERR_MASK);
        // None of the kind: an empty array, never the caller's old contents.
        const unsigned long empty = HandOutEmpty(array, NOTE_CLASS_FORM);
        // A failure to empty the array outranks the warning that nothing was found.
        return empty ? WYCheckStatus(empty) : WYWARN_NOT_FOUND;
    }
    return WYCheckStatus(HandOutIDTable(result, array, NOTE_CLASS_FORM));
}

unsigned long WYDatabaseBody::GetForms(WYFormArray* forms) { return GetFormList(0, forms); }

unsigned long WYDatabaseBody::GetSubforms(WYSubformArray* subforms) { return GetFormList(1, subforms); }

// Refuses a name already in use, then builds the form's body and gives it to the caller's handle.
// Exceptions from these steps are returned as status codes.
unsigned long WYDatabaseBody::CreateForm(const WYString& name, WYForm* form) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (name.IsNull() || !form) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    unsigned long status = 0;
    WYFormBody* body = nullptr;
    status = wy::StatusOrThrown([&]() -> unsigned long {
        // FormExists throws when its lookup fails, so a failed lookup stops the creation instead
        // of passing for a free name.
        if (FormExists(name)) return WYERR_NOTE_EXISTS;
        // The constructor reports through the outer status, which the next line returns. If it
        // throws instead, body stays null and the delete below does nothing.
        body = new WYFormBody(this, name, &status);
        return status;
    });
    if (status) {
        delete body;  // the unsaved note goes with it
        return WYCheckStatus(status);
    }
    return WYCheckStatus(wy::StatusOrThrown([&]() -> unsigned long {
        *form = body;
        return 0;
    }));
}

unsigned long WYDatabaseBody::DeleteForm(const WYString& name) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (name.IsNull()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    WYNote found;
    // Kind 0 restricts the lookup to forms, so a subform's name does not lead to its deletion.
    const unsigned long status = FindFormNote(name, 0, &found);
    if (status) return WYCheckStatus(status);
    return DeleteNote(&found);
}

unsigned long WYDatabaseBody::DeleteForm(WYForm* form) { return DeleteNote(form); }

unsigned long WYDatabaseBody::GetDefaultForm(WYNote* form) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (!form) return WYCheckStatus(WYERR_NULL_POINTER);
    const WYCLASSID id = form->GetClassID();
    // Only a form handle or a plain note handle may receive the result; other note classes are
    // refused before the database is asked.
    if (id != WYCLASSID_WYFORM && id != WYCLASSID_WYNOTE) return WYCheckStatus(WYERR_NOTE_TYPE);
    NOTEID noteID = 0;
    const STATUS status = EngDbGetSpecialNoteId(DatabaseHandle, 0x8004, &noteID);
    // This status is the ordinary case of a database without a default form, so it becomes a
    // warning and the caller's handle is left alone.
    if ((status & ERR_MASK) == 578) return WYWARN_NOT_FOUND;
    if (status != NOERROR) return WYCheckStatus(status & ERR_MASK);
    return WYCheckStatus(wy::StatusOrThrown([&]() -> unsigned long {
        form->Assign(this, static_cast<unsigned long>(noteID));
        return 0;
    }));
}

// ---- The handle's forwarders --------------------------------------------------------------------

#define WY_DB_FORM(call)                                                 \
    do {                                                                 \
        if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);   \
        return GetDatabaseBody()->call;                                  \
    } while (0)

// The return value is the answer itself and has no room for an error code, so a handle without a
// body throws here, while the forwarders below return a status.
int WYDatabase::FormExists(const WYString& name) {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return GetDatabaseBody()->FormExists(name);
}
int WYDatabase::SubformExists(const WYString& name) {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return GetDatabaseBody()->SubformExists(name);
}
unsigned long WYDatabase::GetForm(const WYString& name, WYForm* form) { WY_DB_FORM(GetForm(name, form)); }
unsigned long WYDatabase::GetForms(WYFormArray* forms) { WY_DB_FORM(GetForms(forms)); }
unsigned long WYDatabase::GetSubforms(WYSubformArray* subforms) { WY_DB_FORM(GetSubforms(subforms)); }
unsigned long WYDatabase::GetDefaultForm(WYForm* form) { WY_DB_FORM(GetDefaultForm(form)); }
unsigned long WYDatabase::CreateForm(const WYString& name, WYForm* form) { WY_DB_FORM(CreateForm(name, form)); }
unsigned long WYDatabase::DeleteForm(const WYString& name) { WY_DB_FORM(DeleteForm(name)); }
unsigned long WYDatabase::DeleteForm(WYForm* form) { WY_DB_FORM(DeleteForm(form)); }
