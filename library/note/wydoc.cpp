// Document handles: the class rules and full-text score, opening with the database, and the
// document operations (responses, parent, form, computing with the form, sending).
#include "wynoteint.h"
#include "wydocument.h"
#include "wyidtable.h"
#include "wymail.h"
#include "wytext.h"

#include <algorithm>
#include <cstring>
#include <vector>

// ---- Construction and assignment ------------------------------------------------------------------

WYDocument::WYDocument() = default;

// If the class check in the body throws, the base part is already built, so C++ unwinding destroys
// it and no half-made handle survives.
WYDocument::WYDocument(const WYDocument& other)
    : WYNote(other), CloseDatabase(other.CloseDatabase), FTScore(other.FTScore) {
    ValidateNoteType(static_cast<const WYNote&>(other));
}

WYDocument::WYDocument(const WYNote& note, unsigned long score) : WYNote(note), FTScore(static_cast<std::uint32_t>(score)) {
    ValidateNoteType(note);
}

// The note type is looked up and checked only when a database is given. With a null db the handle
// is built unchecked, keeping just the score, cut to 32 bits.
WYDocument::WYDocument(WYDatabaseBody* db, unsigned long noteID, unsigned long score)
    : WYNote(db, noteID), FTScore(static_cast<std::uint32_t>(score)) {
    if (db) ValidateNoteType(static_cast<unsigned short>(GetNoteType()));
}

WYDocument::~WYDocument() = default;

WYDocument& WYDocument::operator=(const WYDocument& other) {
    if (&other == this) return *this;
    WYNote::operator=(other);
    CloseDatabase = other.CloseDatabase;
    FTScore = other.FTScore;
    return *this;
}

// A plain note brings no close setting or score, so both are reset. This also holds when the
// argument is really a WYDocument seen through a WYNote reference: its two fields are not carried
// over.
WYDocument& WYDocument::operator=(const WYNote& note) {
    WYNote::operator=(note);
    CloseDatabase = 0;
    FTScore = 0;
    return *this;
}

// Points the handle at another body, or at none when body is null. The class check comes before
// any field changes, so a body of the wrong class is refused with the handle still as it was.
WYDocument& WYDocument::operator=(WYDocumentBody* body) {
    if (!body) {
        CloseDatabase = 0;
        FTScore = 0;
        // The cast picks the overload that takes a body pointer.
        WYNote::operator=(static_cast<WYNoteBody*>(nullptr));
        return *this;
    }
    if (body->GetClassID() != WYCLASSID_WYDOCUMENTBODY) wy::Throw(WYERR_NOTE_TYPE);
    CloseDatabase = body->CloseDatabase;
    FTScore = body->FTScore;
    WYNote::operator=(static_cast<WYNoteBody*>(body));
    return *this;
}

WYCLASSID WYDocument::GetClassID() const { return WYCLASSID_WYDOCUMENT; }

void WYDocument::ValidateNoteType(unsigned short noteClass) { wy::RequireNoteClass(noteClass, 0x103); }

void WYDocument::ValidateNoteType(const WYNoteBody* body) { wy::RequireBodyClass(body, WYCLASSID_WYDOCUMENTBODY); }

void WYDocument::ValidateNoteType(const WYNote& note) {
    wy::RequireSourceClass(note, {WYCLASSID_WYDOCUMENT, WYCLASSID_WYNOTE, WYCLASSID_WYMAILMESSAGE, WYCLASSID_WYCALENDARENTRY},
                           WYCLASSID_WYDOCUMENTBODY);
}

// Any nonzero value is stored as 1. The body gets a copy because a handle later assigned from that
// body reads the setting there; without a body, Open hands the value over once one exists. Other
// handles already on the same body keep their own field.
void WYDocument::SetCloseDatabase(int on) {
    CloseDatabase = on ? 1 : 0;
    if (GetBody()) GetDocumentBody()->CloseDatabase = CloseDatabase;
}

// The result has no room for an error code, so a null handle throws. The value is this handle's
// own copy, not the body's.
unsigned long WYDocument::GetFTSearchScore() const {
    if (IsNull()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return FTScore;
}

// Returns the bare code without reporting it, so that each caller can choose: methods with a
// status result pass it to WYCheckStatus, those returning a value throw it. CheckBody must come
// first, since the next line dereferences the body.
unsigned long WYDocument::CheckOpenBody() const {
    const unsigned long checked = CheckBody();
    if (checked) return checked;
    return GetNoteBody()->IsOpen() ? 0 : WYERR_NOTE_NOT_OPEN;
}

// ---- Opening --------------------------------------------------------------------------------------

unsigned long WYDocument::Open(unsigned long openFlags) {
    // With a body already attached only the note is opened, and the settings below are not copied
    // again.
    if (GetBody()) return GetNoteBody()->Open(openFlags);
    const unsigned long status = CreateNoteBody(openFlags);
    if (status) return status;
    WYDocumentBody* body = GetDocumentBody();
    // The new body knows nothing of what was set on the handle before opening, so the close
    // setting and score are copied over here.
    body->CloseDatabase = CloseDatabase;
    body->FTScore = FTScore;
    return 0;
}

// ---- Form ---------------------------------------------------------------------------------------

unsigned long WYDocument::SetFormNote(const WYString& form) {
    // Checks run from handle to argument: no body, note not open, empty name. The single name then
    // becomes a one-value text list, so both overloads write the item through the same code.
    if (!GetBody()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (!GetNoteBody()->IsOpen()) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (form.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    WYText value;
    const unsigned long status = value.SetValue(form);
    if (status) return status;
    return SetFormNote(value);
}

unsigned long WYDocument::SetFormNote(const WYText& forms) {
    if (!GetBody()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (!GetNoteBody()->IsOpen()) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (forms.GetCount() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    // Replacing the existing item keeps the note from gathering a second Form item when the form
    // is set again.
    return GetNoteBody()->CreateItem(WYString("Form"), forms, WYITEMFLAG_SUMMARY, WYITEMOPTION_REPLACE_EXISTING,
                                     nullptr);
}

unsigned long WYDocument::SetForm(const WYString& name) {
    const unsigned long checked = CheckOpenBody();
    if (checked) return WYCheckStatus(checked);
    return SetFormNote(name);
}

unsigned long WYDocument::SetForm(const WYText& names) {
    const unsigned long checked = CheckOpenBody();
    if (checked) return WYCheckStatus(checked);
    return SetFormNote(names);
}

// Relies on the handle having a body, which GetForm checks before calling. A missing Form item
// gives an empty name and a warning, while an item present without values gives an empty name and
// 0. Of several values only the first is returned.
unsigned long WYDocument::GetFormNote(WYString* name) {
    if (!name) return WYCheckStatus(WYERR_NULL_POINTER);
    WYNoteBody* body = GetNoteBody();
    try {
        if (!body->HasItem(WYString("Form"))) {
            *name = WYString("");
            // The warning is returned directly, not passed through WYCheckStatus, so a note
            // without a form is not reported as a failure.
            return WYWARN_NOT_FOUND;
        }
        WYText forms;
        const unsigned long status = body->GetItem(WYString("Form"), &forms);
        if (status) return status;
        *name = forms.GetCount() ? WYString(forms[0]) : WYString("");
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

unsigned long WYDocument::GetForm(WYString* name) {
    const unsigned long checked = CheckOpenBody();
    if (checked) return WYCheckStatus(checked);
    return GetFormNote(name);
}

// Returns the list by value, so failures are thrown. A note without the item yields an empty list,
// not an error.
WYText WYDocument::GetCategories() {
    const unsigned long checked = CheckOpenBody();
    if (checked) wy::Throw(checked);
    WYNoteBody* body = GetNoteBody();
    WYText categories;
    if (body->HasItem(WYString("Categories"))) {
        // The status of GetItem is not examined below, so a failed read depends on this scope to
        // surface. The block keeps its effect to that one call.
        wy::ThrowAllScope throwing;
        body->GetItem(WYString("Categories"), &categories);
    }
    return categories;
}

unsigned long WYDocument::ComputeWithForm(int continueOnError) {
    const unsigned long checked = CheckOpenBody();
    if (checked) return WYCheckStatus(checked);
    WYDocumentBody* body = GetDocumentBody();
    // The engine works on the note behind the handle, so pending changes in item bodies must reach
    // it first. If that fails, the form is not computed at all.
    const unsigned long flushed = body->FlushItemBodies();
    if (flushed) return flushed;
    const STATUS engine =
        EngNoteComputeWithForm(body->GetNoteHandle(), NULLHANDLE, continueOnError ? TRUE : FALSE, nullptr, nullptr);
    if (engine == NOERROR) body->MarkModified();
    // Runs even after an engine error, because the computation may have changed some items before
    // it stopped, and the item bodies must match the note again. The engine's error still takes
    // precedence over the result of this step.
    const unsigned long resynced = body->ResyncItemBodies();
    if (engine != NOERROR) return WYCheckStatus(engine);
    return resynced;
}

// ---- Responses --------------------------------------------------------------------------------------

unsigned long WYDocument::GetResponses(WYDocumentArray* responses) {
    const unsigned long checked = CheckBody();
    if (checked) return WYCheckStatus(checked);
    WY_ASSERT_TEXT(responses != nullptr, "responses", "wydocb");
    try {
        return WYCheckStatus(GetDocumentBody()->ReadResponses(responses, NULLHANDLE));
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
}

// Gathers the responses into an engine ID table, wraps it in a WYIDTable, makes that a child of
// the database and binds the array to it. Ownership moves at each step, so each failure path frees
// whatever holds the table at that moment. On an error the array is left untouched; when nothing
// is found it is emptied.
unsigned long WYDocument::GetAllResponses(WYDocumentArray* responses) {
    const unsigned long checked = CheckBody();
    if (checked) return WYCheckStatus(checked);
    WYDatabaseBody* db = GetDatabaseBody();
    if (!db || !db->IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (!GetNoteBody()->IsOpen()) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (!responses) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    DHANDLE collected = NULLHANDLE;
    STATUS engine = EngIdTableCreate(4, &collected);
    if (engine != NOERROR) return WYCheckStatus(engine);
    unsigned long status;
    try {
        status = GetDocumentBody()->CollectResponses(collected);
    } catch (unsigned long thrown) {
        status = thrown;
    }
    // An empty result becomes a warning here so that it shares the cleanup below. The entry count
    // is read only after a successful collection.
    if (status == 0 && IDEntries(collected) == 0) {
        responses->Assign(nullptr, nullptr, 0);
        status = WYWARN_NOT_FOUND;
    }
    if (status) {
        wy::Unreported(EngIdTableDestroy(collected));
        return WYCheckStatus(status);
    }
    WYIDTable* table = nullptr;
    try {
        table = new WYIDTable(collected);
    } catch (unsigned long thrown) {
        // The wrapper was not built, so the raw handle still belongs to this function and has to
        // be destroyed here.
        wy::Unreported(EngIdTableDestroy(collected));
        return WYCheckStatus(thrown);
    }
    try {
        status = db->AddChildObject(table);
    } catch (unsigned long thrown) {
        status = thrown;
    }
    if (status) {
        // The table object now stands for the engine handle, so only the object is deleted;
        // destroying the handle as well would free it twice.
        delete table;
        return WYCheckStatus(status);
    }
    responses->Assign(db, table, NOTE_CLASS_DOCUMENT);
    return 0;
}

// A count cannot carry a status: failures are thrown.
unsigned long WYDocument::GetResponseCount() {
    const unsigned long checked = CheckBody();
    if (checked) wy::Throw(checked);
    WYDatabaseBody* db = GetDatabaseBody();
    if (!db || !db->IsOpen()) wy::Throw(WYERR_DATABASE_NOT_OPEN);
    WYDocumentBody* body = GetDocumentBody();
    // A note ID of 0 is refused like a closed note, before the response information is opened.
    if (!body->IsOpen() || body->GetNoteID() == 0) wy::Throw(WYERR_NOTE_NOT_OPEN);
    NOTEHANDLE second = NULLHANDLE;
    const unsigned long opened = body->OpenResponseInfo(&second);
    if (opened) wy::Throw(opened);
    DWORD count = 0;
    STATUS read = EngNoteReadHeader(second, NOTE_MEMBER_RESPONSE_COUNT, &count);
    // The second handle is closed before either status is looked at, so a failed read cannot leak
    // it. If both calls fail, the read error is the one thrown.
    const STATUS closed = EngNoteClose(second);
    if (read == NOERROR) read = closed;
    if (read != NOERROR) wy::Throw(read);
    return count;
}

unsigned long WYDocument::GetParentDocument(WYDocument* parent) {
    const unsigned long checked = CheckBody();
    if (checked) return WYCheckStatus(checked);
    WYDatabaseBody* db = GetDatabaseBody();
    if (!db || !db->IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    WYDocumentBody* body = GetDocumentBody();
    if (!body->IsOpen()) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (!parent) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (body->GetNoteID() == 0) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    NOTEHANDLE second = NULLHANDLE;
    const unsigned long opened = body->OpenResponseInfo(&second);
    if (opened) return WYCheckStatus(opened);
    NOTEID parentID = 0;
    STATUS read = EngNoteReadHeader(second, NOTE_MEMBER_PARENT, &parentID);
    const STATUS closed = EngNoteClose(second);
    if (read == NOERROR) read = closed;
    if (read != NOERROR) return WYCheckStatus(read);
    // A parent ID of 0 means the note has no parent. That is a warning, and the caller's parent
    // handle is left unchanged.
    if (parentID == 0) return WYWARN_NOT_FOUND;
    try {
        WYNoteBody::BindNote(parent, db, parentID);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

// Judges by the presence of the $REF item, the one MakeResponse writes, whereas GetParentDocument
// reads the parent from the note header through a second handle.
int WYDocument::IsResponse() {
    const unsigned long checked = CheckBody();
    if (checked) wy::Throw(checked);
    WYDatabaseBody* db = GetDatabaseBody();
    if (!db || !db->IsOpen()) wy::Throw(WYERR_DATABASE_NOT_OPEN);
    return GetNoteBody()->HasItem(WYString("$REF"));
}

int WYDocument::IsAbstracted() {
    const unsigned long checked = CheckOpenBody();
    if (checked) wy::Throw(checked);
    WORD flags = 0;
    const STATUS read = EngNoteReadHeader(GetNoteBody()->GetNoteHandle(), NOTE_MEMBER_FLAGS, &flags);
    if (read != NOERROR) wy::Throw(read);
    // Reduces the masked bit to 0 or 1, so callers never see the raw value 2.
    return (flags & 0x0002) ? 1 : 0;
}

namespace {

// Whether target is parent itself or one of parent's ancestors (the parents the engine keeps
// for stored notes, walked up once each), so that making it parent's response closes a loop.
unsigned long closesLoop(WYDatabaseBody* db, const WYNote& target, const WYNote& parent, bool* loops) {
    *loops = std::memcmp(target.GetUniversalID(), parent.GetUniversalID(), sizeof(UNIVERSALNOTEID)) == 0;
    const NOTEID self = target.GetNoteID();
    // A target with ID 0 cannot turn up among the stored parents, so the comparison of universal
    // IDs above has already settled the matter.
    if (*loops || self == 0 || !db) return 0;
    std::vector<NOTEID> seen;
    // Example: the target has ID 10, the parent is 30, its parent is 20, and the parent of 20 is
    // 10. The walk visits 30 and 20, then meets 10 and reports a loop. Reaching a parent ID of 0
    // ends it without one.
    for (NOTEID at = parent.GetNoteID(); at != 0;) {
        if (at == self) {
            *loops = true;
            return 0;
        }
        // Stored notes might already form a ring that does not include the target; without this
        // check the walk would never end.
        if (std::find(seen.begin(), seen.end(), at) != seen.end()) return 0;
        seen.push_back(at);
        NOTEHANDLE note = NULLHANDLE;
        STATUS st = EngNoteOpen(db->GetDatabaseHandle(), at, 0x1001 /* response information */, &note);
        // An ancestor that no longer exists simply ends the chain, so a missing note does not
        // block the new reference. Other open errors stop the check.
        if (st != NOERROR) return (st & 0xFFFFu) == ERR_NOTE_NOT_FOUND ? 0 : st & 0xFFFFu;
        at = 0;
        st = EngNoteReadHeader(note, NOTE_MEMBER_PARENT, &at);
        const STATUS closed = EngNoteClose(note);
        if (st == NOERROR) st = closed;
        if (st != NOERROR) return st;
    }
    return 0;
}

}  // namespace

unsigned long WYDocument::MakeResponse(const WYDocument& parent) {
    const unsigned long checked = CheckOpenBody();
    if (checked) return WYCheckStatus(checked);
    if (parent.IsNull()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    // The reference written holds only the parent's universal ID and names no database, and the
    // loop check follows note IDs within this one database, so both documents must share it.
    if (parent.GetDatabaseBody() != GetDatabaseBody()) return WYCheckStatus(WYERR_PARENT_DATABASE);
    // A document never answers itself nor one of its own responses (its save would be refused).
    bool loops = false;
    try {
        if (const unsigned long st = closesLoop(GetDatabaseBody(), *this, parent, &loops)) return WYCheckStatus(st);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    // Refused before anything is written, so an earlier $REF item stays as it was.
    if (loops) return WYCheckStatus(ERR_RESPONSE_LOOP);
    return wy::WriteResponseReference(*this, parent);
}


// The value is built byte by byte, a leading word of 1 and then one universal ID, so no structure
// padding can slip in. Replacing the existing item means that answering a new parent drops the old
// reference.
unsigned long wy::WriteResponseReference(WYNote& target, const WYNote& parent) {
    unsigned char value[2 + sizeof(UNIVERSALNOTEID)];
    try {
        WriteWord(value, 1);
        std::memcpy(value + 2, parent.GetUniversalID(), sizeof(UNIVERSALNOTEID));
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return target.CreateItem(WYString("$REF"), TYPE_NOTE_REFS, value, sizeof value, WYITEMFLAG_SUMMARY,
                             WYITEMOPTION_REPLACE_EXISTING, nullptr);
}

// ---- Sending --------------------------------------------------------------------------------------

unsigned long WYDocument::Send(int storeForm) {
    const unsigned long checked = CheckBody();
    if (checked) return WYCheckStatus(checked);
    return GetDocumentBody()->Send(storeForm);
}

// The string is split into an address list that lives on this stack frame, so SendWith may use the
// pointer only during the call. The list overload passes the caller's own object in the same way.
unsigned long WYDocument::SendTo(const WYString& recipients, int storeForm) {
    const unsigned long checked = CheckOpenBody();
    if (checked) return WYCheckStatus(checked);
    if (recipients.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    WYText list;
    const unsigned long status = WYMailMessage::SplitAddresses(recipients, &list);
    if (status) return WYCheckStatus(status);
    return GetDocumentBody()->SendWith(storeForm, &list);
}

unsigned long WYDocument::SendTo(const WYText& recipients, int storeForm) {
    const unsigned long checked = CheckOpenBody();
    if (checked) return WYCheckStatus(checked);
    // An empty list is reported as WYERR_NULL_POINTER, while the string overload reports an empty
    // string as WYERR_NULL_STRING; callers that compare codes must allow for both.
    if (recipients.GetCount() == 0) return WYCheckStatus(WYERR_NULL_POINTER);
    return GetDocumentBody()->SendWith(storeForm, &recipients);
}
