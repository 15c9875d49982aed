// Note records and documents of a database: creating documents and note records, copying
// (and encrypting) note records into the database, deleting them, listing them as note arrays,
// and the choice of body class for a note record the database opened itself.
#include "wynoteint.h"
#include "wydatabase.h"
#include "wydocument.h"
#include "wyidtable.h"
#include "wynote.h"
#include "wytext.h"
#include "npendrel.h"

#include <cstring>

namespace {

// Creates, copies, encrypts, deletes and lists the note records of a database, with handle methods
// that forward to the database body. Copies run from CopyNote or CopyEncrypted into FinishCopy,
// which gives the duplicate a new identity and either stores it in the file or wraps it in a body
// for the caller's handle. Ownership of an engine note moves along these steps, and a step that
// fails closes what it was given. The inner copy and delete methods return plain statuses, which
// the public ones pass through WYCheckStatus, so an inner method can call another without
// reporting twice.
constexpr const char* kModule = "wydbbody";
// Shared by the handle check and the choice of body, so that a record a document handle accepts is
// also one that gets a document body.
constexpr unsigned short kDocumentClasses = NOTE_CLASS_DOCUMENT | NOTE_CLASS_ABOUT | NOTE_CLASS_USING;
constexpr const char* kSecretKeysItem = "SecretEncryptionKeys";

// GiveNoteBody relies on this answer before it casts a handle to WYDocument, so a class added here
// must really derive from it.
bool isDocumentHandle(WYCLASSID cls) {
    return cls == WYCLASSID_WYDOCUMENT || cls == WYCLASSID_WYMAILMESSAGE || cls == WYCLASSID_WYCALENDARENTRY;
}

// Closes a note handle without reporting: used to put a source back the way it was.
void closeQuietly(WYNote& note) {
    try {
        note.Close();
    } catch (unsigned long) {
        // The handle is closed on the library side either way.
    }
}

// Closes a source note record when the operation had to open it.
class OpenedSource {
public:
    explicit OpenedSource(WYNote& note) : note_(note) {}
    ~OpenedSource() { closeNow(); }
    OpenedSource(const OpenedSource&) = delete;
    OpenedSource& operator=(const OpenedSource&) = delete;
    // To be called only after Open has returned 0. A source the caller already had open is never
    // marked and so stays open.
    void markOpened() { opened_ = true; }
    bool opened() const { return opened_; }
    // May run before the end of the scope. Clearing the flag keeps the destructor from closing the
    // note a second time.
    void closeNow() {
        if (opened_) closeQuietly(note_);
        opened_ = false;
    }

private:
    WYNote& note_;
    bool opened_ = false;
};

// An engine note that is closed unless handed on: close() closes it and gives the engine's
// answer; one still held when the object goes (a failure is being reported) is closed then.
class EngineNote {
public:
    explicit EngineNote(NOTEHANDLE note) : note_(note) {}
    ~EngineNote() {
        if (note_ != NULLHANDLE) wy::Unreported(EngNoteClose(note_));
    }
    // The handle is given up before the engine call, so even a failed close is not tried again by
    // the destructor.
    STATUS close() { return EngNoteClose(release()); }
    EngineNote(const EngineNote&) = delete;
    EngineNote& operator=(const EngineNote&) = delete;
    NOTEHANDLE get() const { return note_; }
    NOTEHANDLE release() {
        const NOTEHANDLE note = note_;
        note_ = NULLHANDLE;
        return note;
    }

private:
    NOTEHANDLE note_;
};

}  // namespace

// ---- Handle classes and body classes ----------------------------------------------------------

bool WYHandleAcceptsNoteClass(WYCLASSID handleClass, unsigned short noteClass) {
    // The cases below test bits instead of comparing values, so an About record created as
    // NOTE_CLASS_ABOUT | NOTE_CLASS_DEFAULT still suits a document handle.
    const unsigned short cls = noteClass & NOTE_CLASS_ALL;
    switch (handleClass) {
        case WYCLASSID_WYNOTE:
            return true;
        case WYCLASSID_WYDOCUMENT:
        case WYCLASSID_WYMAILMESSAGE:
            return (cls & kDocumentClasses) != 0;
        case WYCLASSID_WYCALENDARENTRY:
            return (cls & NOTE_CLASS_DOCUMENT) != 0;
        case WYCLASSID_WYFORM:
        case WYCLASSID_WYSUBFORM:
            return (cls & NOTE_CLASS_FORM) != 0;
        case WYCLASSID_WYSHAREDFIELD:
            return (cls & NOTE_CLASS_SHARED_FIELD) != 0;
        case WYCLASSID_WYVIEWFOLDER:
            return (cls & NOTE_CLASS_VIEW) != 0;
        case WYCLASSID_WYAGENT:
            return (cls & NOTE_CLASS_AGENT) != 0;
        default:
            // A handle class not listed above accepts nothing; a new one needs its own case before
            // copies can be handed out through it.
            return false;
    }
}

// Takes over the engine note whatever happens: it ends up in the returned body, or it is closed
// before null is returned or an exception leaves. A caller must therefore give up its own hold on
// the note before calling.
WYNoteBody* WYDatabaseBody::CreateNoteBody(unsigned short noteClass, NOTEHANDLE note, unsigned long* status) {
    WY_ASSERT_TEXT(note != NULLHANDLE && status != nullptr, "handle && error", kModule);
    *status = 0;
    const unsigned short cls = noteClass & NOTE_CLASS_ALL;
    int subform = 0;
    // Asked only when the form branch below would be reached, so other records are spared the
    // subform test and its possible failure.
    if (!(cls & (kDocumentClasses | NOTE_CLASS_VIEW | NOTE_CLASS_AGENT)) && (cls & NOTE_CLASS_FORM)) {
        try {
            subform = WYNote::IsSubform(note);
        } catch (unsigned long thrown) {
            wy::Unreported(EngNoteClose(note));  // no body took the note over
            *status = thrown;
            return nullptr;
        }
    }
    WYNoteBody* body = nullptr;
    try {
        // The first matching bit decides. A class with both the view and the form bit gets a view
        // body, and the condition of the subform test above follows the same order; change both
        // together.
        if (cls & kDocumentClasses)
            body = new WYDocumentBody(this, note, status);
        else if (cls & NOTE_CLASS_VIEW)
            body = wy::MakeDesignBody(wy::DesignBody::ViewFolder, this, note, status);
        else if (cls & NOTE_CLASS_AGENT)
            body = wy::MakeDesignBody(wy::DesignBody::Agent, this, note, status);
        else if (cls & NOTE_CLASS_FORM)
            body = wy::MakeDesignBody(subform ? wy::DesignBody::Subform : wy::DesignBody::Form, this, note, status);
        else if (cls & NOTE_CLASS_SHARED_FIELD)
            body = wy::MakeDesignBody(wy::DesignBody::SharedField, this, note, status);
        else
            body = new WYNoteBody(note, this, status);
    } catch (...) {
        wy::Unreported(EngNoteClose(note));  // the allocation failed before a body took the note over
        throw;
    }
    // A constructor can report failure through status and still leave an object behind, so null is
    // returned only after deleting it.
    if (*status != 0) {
        delete body;  // closes the engine note
        return nullptr;
    }
    return body;
}

// Takes over the body: it is stored in the handle or deleted here, and the caller must not touch
// it after a nonzero result. A failure of the constructor can be passed in as status, which skips
// the storing and goes straight to the deletion.
unsigned long WYDatabaseBody::GiveNoteBody(WYNote* handle, WYNoteBody* body, unsigned long status) {
    if (status == 0) {
        try {
            if (isDocumentHandle(handle->GetClassID())) {
                // Must come before the cast below, since a static_cast would not notice a body of
                // another class.
                if (body->GetClassID() != WYCLASSID_WYDOCUMENTBODY) wy::Throw(WYERR_NOTE_TYPE);
                *static_cast<WYDocument*>(handle) = static_cast<WYDocumentBody*>(body);
            } else {
                *handle = body;
            }
        } catch (unsigned long thrown) {
            // A throwing assignment counts as not stored, so the body falls through to the
            // deletion.
            status = thrown;
        }
    }
    if (status != 0) delete body;  // closes the note record: nothing was stored
    return status;
}

// ---- New documents and note records -----------------------------------------------------------

unsigned long WYDatabaseBody::CreateDocument(WYNote* document) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (!document) return WYCheckStatus(WYERR_NULL_POINTER);
    const WYCLASSID cls = document->GetClassID();
    // A plain note handle is allowed here as well; GiveNoteBody then uses the general assignment
    // instead of the document one.
    if (!isDocumentHandle(cls) && cls != WYCLASSID_WYNOTE) return WYCheckStatus(WYERR_NOTE_TYPE);
    unsigned long status = 0;
    auto* body = new WYDocumentBody(this, &status, WYMAILMSGTYPE_DOCUMENT);
    return WYCheckStatus(GiveNoteBody(document, body, status));
}

unsigned long WYDatabaseBody::CreateDocument(WYNote* document, const WYString& form) {
    if (!document) return WYCheckStatus(WYERR_NULL_POINTER);
    if (form.IsNull()) return WYCheckStatus(WYERR_NULL_STRING);
    // Narrower than the overload above, which also takes a plain note handle: the cast at the end
    // needs a real WYDocument.
    if (!isDocumentHandle(document->GetClassID())) return WYCheckStatus(WYERR_NOTE_TYPE);
    const unsigned long status = CreateDocument(document);
    if (status != 0) return status;
    // The new document is already in the handle at this point, so an error from here does not mean
    // that no document was created.
    return static_cast<WYDocument*>(document)->SetFormNote(form);
}

unsigned long WYDatabaseBody::CreateDocument(WYNote& source, WYNote* copy) { return CreateNote(source, copy); }

unsigned long WYDatabaseBody::CreateNote(unsigned short noteClass, WYNote* note) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (!note) return WYCheckStatus(WYERR_NULL_POINTER);
    const WYCLASSID handleClass = note->GetClassID();
    WYNoteBody* body = nullptr;
    unsigned long status = 0;
    // The class decides both which handles are allowed and which body is made. Wrong combinations
    // return before anything is allocated.
    switch (noteClass) {
        case NOTE_CLASS_ABOUT:
        case NOTE_CLASS_USING:
            if (handleClass != WYCLASSID_WYDOCUMENT && handleClass != WYCLASSID_WYMAILMESSAGE &&
                handleClass != WYCLASSID_WYNOTE)
                return WYCheckStatus(WYERR_NOTE_TYPE);
            body = new WYDocumentBody(this, &status, WYMAILMSGTYPE_DOCUMENT);
            if (status == 0) {
                try {
                    // The body starts out as an ordinary document and gets its real class here. A
                    // throw is turned into a status so that GiveNoteBody deletes the body instead
                    // of leaking it.
                    body->SetNoteClass(static_cast<unsigned short>(noteClass | NOTE_CLASS_DEFAULT));
                } catch (unsigned long thrown) {
                    status = thrown;
                }
            }
            break;
        case NOTE_CLASS_ICON:
        case 0x0080:
        case NOTE_CLASS_SHARED_FIELD:
        case 0x0800:
        case NOTE_CLASS_PRIVATE:
            if (handleClass != WYCLASSID_WYNOTE) return WYCheckStatus(WYERR_NOTE_TYPE);
            // The icon record is created with the default bit added, as the About and Using
            // records are above.
            if (noteClass == NOTE_CLASS_ICON) noteClass = NOTE_CLASS_DEFAULT | NOTE_CLASS_ICON;
            body = new WYNoteBody(this, noteClass, &status);
            break;
        default:
            return WYCheckStatus(WYERR_INVALID_PARAMETER);
    }
    return WYCheckStatus(GiveNoteBody(note, body, status));
}

// ---- Copies -----------------------------------------------------------------------------------

unsigned long WYDatabaseBody::FinishCopy(NOTEHANDLE copy, WYNote* handle, int moveToThis) {
    // Holds the copy from the first statement on, so every early return below closes it.
    EngineNote note(copy);
    // The copy gets an originator ID of its own; with the one it was duplicated with, it would
    // still carry the identity of its source.
    ORIGINATORID oid = {};
    STATUS engine = EngDbNewOriginatorId(DatabaseHandle, &oid);
    if (engine != NOERROR) return engine;
    // A null note ID makes the copy a new note record; the copy belongs to this database.
    engine = EngNoteWriteHeader(copy, NOTE_MEMBER_OID, &oid);
    if (engine == NOERROR) engine = EngNoteWriteHeader(copy, NOTE_MEMBER_ID, nullptr);
    // CopyNote passes 1, because its duplicate may come from another database. CopyEncrypted
    // passes 0, because it encrypts a record of this database or a temporary copy that CopyNote
    // has already moved here.
    if (engine == NOERROR && moveToThis) engine = EngNoteWriteHeader(copy, NOTE_MEMBER_DB, &DatabaseHandle);
    if (engine != NOERROR) return engine;
    WORD cls = 0;
    engine = EngNoteReadHeader(copy, NOTE_MEMBER_CLASS, &cls);
    if (engine != NOERROR) return engine;
    const WORD update = (StateFlags & kUpdateOption) ? UPDATE_OPTION : 0;
    // An agent's copy is stored through its body, which gives it run information of its own.
    if (!handle && !(cls & NOTE_CLASS_AGENT)) {
        // The short way: without a handle to fill, a copy that is no agent is stored and closed as
        // a bare engine note. Copying a document with a null handle ends here.
        engine = EngNoteUpdate(copy, update);
        if (engine != NOERROR) return engine;  // the copy closes with `note`
        return note.close();
    }
    unsigned long status = 0;
    // Released first because CreateNoteBody closes the note itself on failure; keeping hold of it
    // would close it twice.
    WYNoteBody* body = CreateNoteBody(cls, note.release(), &status);
    if (!body) return status;
    // The argument tells the body whether the copy is stored right here (1) or handed to the
    // caller (0).
    status = wy::StatusOrThrown([&] { return body->MarkAsCopy(handle ? 0 : 1); });
    if (status == 0 && !handle) {
        // The item bodies are flushed before the update, so that what they still hold is in the
        // engine note when it is stored.
        status = wy::StatusOrThrown([&] { return body->FlushItemBodies(); });
        if (status == 0) status = EngNoteUpdate(body->GetNoteHandle(), update);
        // Closed even after a failed update. The first failure is the one returned, and a close
        // error counts only when everything before it worked.
        const unsigned long closed = wy::StatusOrThrown([&] { return body->Close(); });
        if (status == 0) status = closed;
        delete body;
        return status;
    }
    if (status != 0) {
        delete body;  // closes the copy: nothing was stored
        return status;
    }
    // No update has been made on this way: the caller receives the copy open in its handle, and
    // storing it is left to the caller.
    return GiveNoteBody(handle, body, 0);
}

unsigned long WYDatabaseBody::CopyNote(WYNote& source, WYNote* copy) {
    WYDatabaseBody* sourceDb = source.GetDatabaseBody();
    if (!sourceDb) return WYERR_UNINITIALIZED_ARGUMENT;
    if (!IsOpen() || !sourceDb->IsOpen()) return WYERR_DATABASE_NOT_OPEN;
    // Declared outside the try block, so a source opened here is closed again on every return,
    // including the one in the catch.
    OpenedSource opened(source);
    try {
        unsigned long status;
        if (!source.IsOpen()) {
            status = source.Open(0);
            if (status != 0) return status;
            opened.markOpened();
        } else {
            // An open source may carry changes that its engine note does not have yet. They are
            // written to it first, since the duplicate is made from the engine note; a source
            // opened just above has none.
            status = source.GetNoteBody()->WriteForCopy();
            if (status != 0) return status;
        }
        // Checked before the duplicate exists, so a mismatch has only the source to put back.
        if (copy && !WYHandleAcceptsNoteClass(copy->GetClassID(), source.GetNoteType())) return WYERR_NOTE_TYPE;
        NOTEHANDLE duplicate = NULLHANDLE;
        const STATUS engine = EngNoteDuplicate(source.GetNoteBody()->GetNoteHandle(), &duplicate);
        // The source is no longer needed once the duplicate is made, so it is closed before the
        // engine's answer is looked at.
        opened.closeNow();
        if (engine != NOERROR) return engine;
        return FinishCopy(duplicate, copy, 1);
    } catch (unsigned long thrown) {
        return thrown;
    }
}

unsigned long WYDatabaseBody::CreateNote(WYNote& source, WYNote* copy) { return WYCheckStatus(CopyNote(source, copy)); }

unsigned long WYDatabaseBody::CopyEncrypted(WYNote& source, WYENCRYPTOPTION option, WYNote* copy) {
    WYDatabaseBody* sourceDb = source.GetDatabaseBody();
    if (!sourceDb) return WYERR_UNINITIALIZED_ARGUMENT;
    // Only the values 0 and 1 go on to the engine.
    if (option > 1) return WYERR_INVALID_PARAMETER;
    if (!IsOpen() || !sourceDb->IsOpen()) return WYERR_DATABASE_NOT_OPEN;
    OpenedSource opened(source);
    WYNote temporary;  // a copy of a source of another database; never stored
    try {
        unsigned long status;
        WYNoteBody* body;
        // A source of this database is encrypted directly. One of another database is first copied
        // into this one, and that temporary copy is encrypted instead, so the result belongs here
        // either way.
        if (sourceDb == this) {
            if (!source.IsOpen()) {
                status = source.Open(0);
                if (status != 0) return status;
                opened.markOpened();
            } else {
                status = source.GetNoteBody()->WriteForCopy();
                if (status != 0) return status;
            }
            body = source.GetNoteBody();
        } else {
            status = CopyNote(source, &temporary);
            if (status != 0) return status;
            body = temporary.GetNoteBody();
        }
        // The type is taken from the record actually being encrypted, before the engine is asked
        // for a copy that the handle could not hold.
        if (copy && !WYHandleAcceptsNoteClass(copy->GetClassID(), body->GetNoteType())) {
            closeQuietly(temporary);
            return WYERR_NOTE_TYPE;
        }
        NOTEHANDLE encrypted = NULLHANDLE;
        const STATUS engine = EngNoteCopyEncrypted(body->GetNoteHandle(), static_cast<WORD>(option), &encrypted);
        opened.closeNow();
        // For a source of this database the temporary handle was never filled. Whatever its Close
        // then answers or throws is dropped by closeQuietly.
        closeQuietly(temporary);
        if (engine != NOERROR) return engine;
        return FinishCopy(encrypted, copy, 0);
    } catch (unsigned long thrown) {
        closeQuietly(temporary);
        return thrown;
    }
}

unsigned long WYDatabaseBody::CreateEncryptedNote(WYNote& source, WYENCRYPTOPTION option, WYNote* copy) {
    return WYCheckStatus(CopyEncrypted(source, option, copy));
}

unsigned long WYDatabaseBody::CreateEncryptedNote(WYNote& source, const WYString& key, WYNote* copy) {
    if (key.IsNull()) return WYCheckStatus(WYERR_NULL_STRING);
    WYText keys;
    const unsigned long status = keys.SetValue(key);
    if (status != 0) return status;
    return CreateEncryptedNote(source, keys, copy);
}

unsigned long WYDatabaseBody::CreateEncryptedNote(WYNote& source, const WYText& keys, WYNote* copy) {
    return WYCheckStatus(CopyEncryptedForKeys(source, keys, copy));
}

// Encrypts for named keys by way of the source itself: the keys are written into its key item for
// a moment, an encrypted copy is made with option 0, and the item is put back. The source must
// therefore not be used elsewhere while this runs, and the steps after the copy must run on
// failure too.
unsigned long WYDatabaseBody::CopyEncryptedForKeys(WYNote& source, const WYText& keys, WYNote* copy) {
    try {
        if (source.IsNull() || keys.GetCount() == 0) return WYERR_UNINITIALIZED_ARGUMENT;
        if (WYString(keys[0]).IsNull()) return WYERR_NULL_STRING;
    } catch (unsigned long thrown) {
        return thrown;
    }
    WYDatabaseBody* sourceDb = source.GetDatabaseBody();
    if (!IsOpen() || !sourceDb || !sourceDb->IsOpen()) return WYERR_DATABASE_NOT_OPEN;
    OpenedSource opened(source);
    if (!source.IsOpen()) {
        unsigned long status;
        try {
            status = source.Open(0);
        } catch (unsigned long thrown) {
            status = thrown;
        }
        if (status != 0) return status;
        opened.markOpened();
    }
    WYNoteBody* body = source.GetNoteBody();
    const WYString itemName(kSecretKeysItem);
    unsigned long result = 0;
    int wasModified = 0;
    WYText former;
    bool hadFormer = false;
    bool written = false;
    {
        // Every failure of these steps arrives as an exception on this thread only.
        wy::ThrowAllScope throwing;
        try {
            // Taken before the item is touched, because the end of the method sets the flag back
            // to this value.
            wasModified = body->IsModified();
            // The old keys have to be read before CreateItem replaces them; without an item,
            // restoring means deleting the new one.
            if (body->HasItem(itemName)) {
                WYText current;
                body->GetItem(itemName, &current);
                former.SetValue(current);
                hadFormer = true;
            }
            body->CreateItem(itemName, keys, WYITEMFLAG_SUMMARY, WYITEMOPTION_REPLACE_EXISTING, nullptr);
            // Set only once the item exists. If CreateItem throws and there was no former item,
            // the restoring step has nothing to delete.
            written = true;
            // The source is open by now, so the nested call writes its pending items, the keys
            // among them, and leaves it open for the restoring below.
            result = CreateEncryptedNote(source, 0UL, copy);
        } catch (unsigned long thrown) {
            result = thrown;
        }
    }
    if (opened.opened()) return result;  // closing drops the temporary item with the note
    // Put the item back. A failure to do so is reported, and the note stays marked modified so
    // that the changed item is not mistaken for the stored one.
    unsigned long restored = 0;
    try {
        if (hadFormer)
            restored = body->CreateItem(itemName, former, WYITEMFLAG_SUMMARY, WYITEMOPTION_REPLACE_EXISTING, nullptr);
        else if (written)
            restored = body->DeleteItem(itemName);
        // A source without changes of its own must end with nothing pending, because its modified
        // flag is cleared below. One that was already modified keeps its changes waiting for the
        // caller's own save.
        if (restored == 0 && !wasModified) restored = body->FlushItemBodies();
    } catch (unsigned long thrown) {
        restored = thrown;
    }
    if (restored != 0) {
        body->MarkModified();
        // The copy's own failure is the more useful answer; a failed restoring is returned only
        // when the copy worked.
        return result != 0 ? result : restored;
    }
    // Writing and restoring the item can alter the flag, so the earlier state is set explicitly.
    body->Modified = wasModified ? 1 : 0;
    return result;
}

// ---- Deletion ---------------------------------------------------------------------------------

unsigned long WYDatabaseBody::DeleteDocument(WYNote* document) { return DeleteNote(document); }

unsigned long WYDatabaseBody::RemoveNote(WYNote* note) {
    if (!IsOpen()) return WYERR_DATABASE_NOT_OPEN;
    if (!note) return WYERR_NULL_POINTER;
    NOTEID id = 0;
    try {
        // The ID is read first, as the handle is closed and emptied before the method ends.
        id = note->GetNoteID();
    } catch (unsigned long thrown) {
        return thrown;
    }
    if (id == 0) return WYERR_INVALID_PARAMETER;
    if (note->GetDatabaseBody() != this) {
        // A note record of another database body is deleted here only when this database
        // holds that very note record under the ID (the same file opened twice), never another
        // note record that happens to have the same ID.
        ORIGINATORID here = {};
        // The deletion bit is masked off for the lookup. ERR_NOTE_DELETED is let through, since
        // the ID is known here and the comparison below still decides.
        const STATUS engine = EngNoteGetInfoById(DatabaseHandle, id & ~NOTEID_DELETED_MASK, &here, nullptr, nullptr);
        if (engine != NOERROR && (engine & ERR_MASK) != ERR_NOTE_DELETED) {
            if ((engine & ERR_MASK) == ERR_NOTE_NOT_FOUND) return WYERR_DIFFERENT_DATABASE;
            return engine;
        }
        const ORIGINATORID* theirs = nullptr;
        try {
            theirs = note->GetOriginatorID();
        } catch (unsigned long thrown) {
            return thrown;
        }
        // Only the leading part, of the size of a universal note ID, is compared. The rest of the
        // originator ID may differ, so another revision of the same record still matches.
        if (std::memcmp(&here, theirs, sizeof(UNIVERSALNOTEID)) != 0) return WYERR_DIFFERENT_DATABASE;
    }
    // Closed before the delete, so that this handle does not keep the record open while the engine
    // removes it.
    closeQuietly(*note);
    const STATUS engine = EngNoteDelete(DatabaseHandle, id, (StateFlags & kUpdateOption) ? UPDATE_OPTION : 0);
    try {
        // The handle is emptied even when the engine refused the delete. An exception from
        // emptying it is reported only after a successful delete, so that it cannot hide the
        // engine's error.
        note->Assign(static_cast<WYDatabaseBody*>(nullptr), 0UL);
    } catch (unsigned long thrown) {
        if (engine == NOERROR) return thrown;
    }
    return engine;
}

unsigned long WYDatabaseBody::DeleteNote(WYNote* note) { return WYCheckStatus(RemoveNote(note)); }

// Works from the ID alone: unlike the handle overload, it closes and empties no handle, so one
// that refers to this record keeps doing so.
unsigned long WYDatabaseBody::DeleteNote(unsigned long noteID) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    return WYCheckStatus(EngNoteDelete(DatabaseHandle, static_cast<NOTEID>(noteID),
                                       (StateFlags & kUpdateOption) ? UPDATE_OPTION : 0));
}

unsigned long WYDatabaseBody::DeletePendrel(const WYNoteArray& array) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (!array.GetBody()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    DHANDLE table = NULLHANDLE;
    try {
        if (array.GetCount() == 0) return WYCheckStatus(WYERR_EMPTY_COLLECTION);
        // Stricter than RemoveNote: the array must come from this very database body, and a second
        // opening of the same file is refused.
        if (array.GetDatabaseBody() != this) return WYCheckStatus(WYERR_DIFFERENT_DATABASE);
        table = array.GetIDTable();
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return WYCheckStatus(EngDbDeleteByIdTable(DatabaseHandle, table, 0));
}

// ---- Note arrays --------------------------------------------------------------------------------

unsigned long WYDatabaseBody::HandOutModifiedNotes(WYNoteArray* array, unsigned short classMask,
                                                   unsigned short arrayClass, const TIMEDATE* since) {
    // Lists records by asking the engine for those modified since a given time. Without a time the
    // earliest possible one is used, which turns the question into a listing of all records of the
    // class.
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (!array) return WYCheckStatus(WYERR_NULL_POINTER);
    TIMEDATE start = {};
    if (since) {
        start = *since;
    } else {
        const STATUS minimum = EngTimeSetSpecial(TIMEDATE_MINIMUM, &start);
        if (minimum != NOERROR) return WYCheckStatus(minimum);
    }
    TIMEDATE until = {};
    DHANDLE table = NULLHANDLE;
    const STATUS engine = EngDbGetModifiedNoteIds(DatabaseHandle, classMask, start, &until, &table);
    if ((engine & ERR_MASK) == ERR_NO_MODIFIED_NOTES) {
        // Nothing of the class: an empty array of this database, and a warning that is never
        // thrown.
        const unsigned long status = HandOutEmpty(array, arrayClass);
        return status ? WYCheckStatus(status) : WYWARN_NOT_FOUND;
    }
    if (engine != NOERROR) return WYCheckStatus(engine);
    // The ID table is passed on to HandOutIDTable and is not freed here.
    return WYCheckStatus(HandOutIDTable(table, array, arrayClass));
}

unsigned long WYDatabaseBody::GetDocuments(WYNoteArray* array) {
    return HandOutModifiedNotes(array, NOTE_CLASS_DOCUMENT, 1, nullptr);
}

unsigned long WYDatabaseBody::GetPendrel(WYNoteArray* array) {
    return HandOutModifiedNotes(array, NOTE_CLASS_ALL, 0, nullptr);
}

// ---- The handle's forwarders --------------------------------------------------------------------

unsigned long WYDatabase::CreateDocument(WYDocument* document) { WY_DB_FORWARD(CreateDocument(document)); }

unsigned long WYDatabase::CreateDocument(WYDocument* document, const WYString& form) {
    WY_DB_FORWARD(CreateDocument(document, form));
}

unsigned long WYDatabase::CreateDocument(WYDocument& source, WYDocument* copy) {
    WY_DB_FORWARD(CreateDocument(source, copy));
}

unsigned long WYDatabase::DeleteDocument(WYDocument* document) { WY_DB_FORWARD(DeleteDocument(document)); }

unsigned long WYDatabase::GetDocuments(WYDocumentArray* array) { WY_DB_FORWARD(GetDocuments(array)); }

unsigned long WYDatabase::CreateNote(unsigned short noteClass, WYNote* note) { WY_DB_FORWARD(CreateNote(noteClass, note)); }

unsigned long WYDatabase::CreateNote(WYNote& source, WYNote* copy) { WY_DB_FORWARD(CreateNote(source, copy)); }

unsigned long WYDatabase::CreateEncryptedNote(WYNote& source, WYENCRYPTOPTION option, WYNote* copy) {
    WY_DB_FORWARD(CreateEncryptedNote(source, option, copy));
}

unsigned long WYDatabase::CreateEncryptedNote(WYNote& source, const WYString& key, WYNote* copy) {
    WY_DB_FORWARD(CreateEncryptedNote(source, key, copy));
}

unsigned long WYDatabase::CreateEncryptedNote(WYNote& source, const WYText& keys, WYNote* copy) {
    WY_DB_FORWARD(CreateEncryptedNote(source, keys, copy));
}

// The same operation with the last two arguments exchanged.
unsigned long WYDatabase::CreateEncryptedNote(WYNote& source, WYNote* copy, WYENCRYPTOPTION option) {
    return CreateEncryptedNote(source, option, copy);
}

// Without an option the value 1 is used, while the overloads that take keys end up with 0.
unsigned long WYDatabase::CreateEncryptedNote(WYNote& source, WYNote* copy) { return CreateEncryptedNote(source, 1UL, copy); }

unsigned long WYDatabase::DeleteNote(WYNote* note) { WY_DB_FORWARD(DeleteNote(note)); }

unsigned long WYDatabase::DeleteNote(unsigned long noteID) { WY_DB_FORWARD(DeleteNote(noteID)); }

unsigned long WYDatabase::DeletePendrel(const WYNoteArray& array) { WY_DB_FORWARD(DeletePendrel(array)); }

unsigned long WYDatabase::GetPendrel(WYNoteArray* array) { WY_DB_FORWARD(GetPendrel(array)); }

unsigned long WYDatabase::GetNote(unsigned long noteID, WYNote* note) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (!note) return WYCheckStatus(WYERR_NULL_POINTER);
    // A result of 0 says only that the assignment went through. An exception from Assign is not
    // caught here and reaches the caller.
    note->Assign(GetDatabaseBody(), noteID);
    return 0;
}

unsigned long WYDatabase::GetNote(const UNIVERSALNOTEID* unid, WYNote* note) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (!note || !unid) return WYCheckStatus(WYERR_NULL_POINTER);
    // A copy: the ID may be the handle's own, which the assignment clears first.
    const UNIVERSALNOTEID id = *unid;
    note->Assign(GetDatabaseBody(), &id);
    return 0;
}

unsigned long WYDatabase::GetDocument(unsigned long noteID, WYDocument* document) { return GetNote(noteID, document); }

unsigned long WYDatabase::GetDocument(const UNIVERSALNOTEID* unid, WYDocument* document) {
    return GetNote(unid, document);
}

unsigned long WYDatabase::GetNoteByHandle(NOTEHANDLE handle, WYNote* note) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (handle == NULLHANDLE) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (!note) return WYCheckStatus(WYERR_NULL_POINTER);
    note->AssignNoteHandle(GetDatabaseBody(), handle);
    return 0;
}

unsigned long WYDatabase::GetNote(void* noteHandle, WYNote* note) {
    // A null pointer is not tested here; GetNoteByHandle refuses a handle that comes out as
    // NULLHANDLE.
    return GetNoteByHandle(wy::HandleFromPointer(noteHandle), note);
}

unsigned long WYDatabase::GetDocument(void* noteHandle, WYDocument* document) { return GetNote(noteHandle, document); }
