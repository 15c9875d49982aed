// Forms, subforms and shared fields of a database by name. The engine finds a design note by one of its
// names; since a form and a subform may share a name, a note of the other kind sends the
// lookup through every form note record, whose "$TITLE" holds the name and its aliases.
#include "wynoteint.h"
#include "wydatabase.h"
#include "wyidtable.h"
#include "wynote.h"
#include "wytext.h"
#include "npendrel.h"

namespace {

constexpr WORD kFormOpenFlags = 5;
constexpr std::size_t kNameLimit = 64;

// Opens a form note, reads what the lookup needs and closes it again; a failure of the close
// is the result when everything before it worked.
class FormNote {
public:
    FormNote(DBHANDLE db, NOTEID id) { status_ = EngNoteOpen(db, id, kFormOpenFlags, &note_); }
    ~FormNote() {
        if (note_ != NULLHANDLE) wy::Unreported(EngNoteClose(note_));  // only after a thrown failure
    }
    FormNote(const FormNote&) = delete;
    FormNote& operator=(const FormNote&) = delete;
    unsigned long status() const { return status_; }
    NOTEHANDLE get() const { return note_; }
    unsigned long close(unsigned long status) {
        const STATUS closed = EngNoteClose(note_);
        note_ = NULLHANDLE;
        return status ? status : closed;
    }

private:
    NOTEHANDLE note_ = NULLHANDLE;
    unsigned long status_ = 0;
};

// The names in a "$TITLE" text, split at every "|" and ";".
unsigned long titleNames(NOTEHANDLE note, WYText* names) {
    char title[kNameLimit + 1] = {};
    const WORD length = EngItemGetText(note, "$TITLE", title, sizeof title);
    title[length < sizeof title ? length : kNameLimit] = 0;
    const WYString text(reinterpret_cast<const int*>(title));
    const unsigned long status = text.Parse(WYString("|;"), names, 1);
    return status == WYWARN_NOT_FOUND ? 0 : status;
}

}  // namespace

unsigned long WYDatabaseBody::FindFormNote(const WYString& name, int kind, WYNote* handle) {
    if (!IsOpen()) return WYERR_DATABASE_NOT_OPEN;
    if (name.IsNull() || !handle) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (name.GetBufLength() > kNameLimit)
        return WYCheckStatus(kind ? WYERR_SUBFORM_NAME_TOO_LONG : WYERR_FORM_NAME_TOO_LONG);
    // The kind of an open form note (1 subform, 0 form); 0 or the status of the test.
    const auto kindOf = [](NOTEHANDLE note, int* kind) -> unsigned long {
        try {
            *kind = WYNote::IsSubform(note);
        } catch (unsigned long thrown) {
            return thrown;
        }
        return 0;
    };
    try {
        WYText parts;
        unsigned long status = name.Parse(WYString("|;"), &parts, 3);
        if (status != 0 && status != WYWARN_NOT_FOUND) return WYCheckStatus(status);
        const WYString wanted = parts.GetCount() ? WYString(parts[0]) : WYString();
        if (wanted.IsNull()) return WYCheckStatus(WYERR_INVALID_PARAMETER);

        NOTEID id = 0;
        const STATUS found = EngDesignFindShared(DatabaseHandle, wanted.GetBuf(), NOTE_CLASS_FORM, &id);
        if ((found & ERR_MASK) == ERR_NOT_FOUND) {
            handle->Assign(nullptr, 0UL);
            return WYCheckStatus(WYERR_NO_MATCH);
        }
        if (found != NOERROR) return WYCheckStatus(found);
        int noteKind = 0;
        {
            FormNote note(DatabaseHandle, id);
            if (note.status()) return WYCheckStatus(note.status());
            status = note.close(kindOf(note.get(), &noteKind));
            if (status) return WYCheckStatus(status);
        }
        if (noteKind == kind) {
            handle->Assign(this, id);
            return 0;
        }

        // The engine found the other kind: every form note record, in ascending note ID.
        TIMEDATE until = {};
        DHANDLE table = NULLHANDLE;
        const STATUS listed = EngDbGetModifiedNoteIds(DatabaseHandle, NOTE_CLASS_FORM, TIMEDATE{}, &until, &table);
        if (listed != NOERROR || table == NULLHANDLE) {
            if (table != NULLHANDLE) wy::Unreported(EngIdTableDestroy(table));
            if (listed == NOERROR || (listed & ERR_MASK) == ERR_NO_MODIFIED_NOTES) {
                handle->Assign(nullptr, 0UL);
                return WYCheckStatus(WYERR_NO_MATCH);
            }
            return WYCheckStatus(listed);
        }
        WYIDTable forms(table);
        const unsigned long count = forms.GetCount();
        for (unsigned long i = 0; i < count; ++i) {
            const unsigned long noteID = forms.GetNoteID(i);
            if (noteID & NOTEID_DELETED_MASK) continue;
            FormNote note(DatabaseHandle, static_cast<NOTEID>(noteID));
            if (note.status()) return WYCheckStatus(note.status());
            WYText names;
            status = titleNames(note.get(), &names);
            bool hit = false;
            for (unsigned long n = 0; status == 0 && !hit && n < names.GetCount(); ++n)
                hit = WYStringCompare(WYString(names[n]), wanted, 0) == 0;
            if (status == 0 && hit) status = kindOf(note.get(), &noteKind);
            status = note.close(status);
            if (status) return WYCheckStatus(status);
            if (hit && noteKind == kind) {
                handle->Assign(this, noteID);
                return 0;
            }
        }
        handle->Assign(nullptr, 0UL);
        return WYCheckStatus(WYERR_NO_MATCH);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
}

unsigned long WYDatabaseBody::GetForm(const WYString& name, WYNote* form) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (name.IsNull() || !form) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    return WYCheckStatus(FindFormNote(name, 0, form));
}

unsigned long WYDatabaseBody::FindSharedField(const WYString& name, WYNote* handle) {
    if (!IsOpen()) return WYERR_DATABASE_NOT_OPEN;
    if (name.IsNull() || !handle) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    NOTEID id = 0;
    const STATUS found = EngDesignFindShared(DatabaseHandle, name.GetBuf(), NOTE_CLASS_SHARED_FIELD, &id);
    if ((found & ERR_MASK) == ERR_NOT_FOUND) {
        handle->Assign(nullptr, 0UL);
        return WYWARN_NOT_FOUND;
    }
    if (found != NOERROR) return WYCheckStatus(found);
    handle->Assign(this, id);
    return 0;
}
