// The note body: construction over a new or an opened engine note, opening again, closing,
// saving (with the signature renewed and every value settled in its stored form), the
// modified test, handing the engine note to a caller, and the header and title queries.
#include "wynoteint.h"
#include "wydatabase.h"
#include "wynote.h"
#include "wytext.h"

namespace {

constexpr const char* kModule = "wynoteb";
constexpr unsigned short kAcceptedClasses = 0x1F9F;

}  // namespace

// ---- Construction ---------------------------------------------------------------------------

void WYNoteBody::Setup(WYDatabaseBody* db) {
    if (db) SetSession(db->GetSession());
    wy::SetDatabase(&Database, db);
}

STATUS wy::ReadNoteIdentity(NOTEHANDLE note, NoteIdentity* identity) {
    NoteIdentity read;
    const STATUS status = EngNoteReadIdentity(note, &read.id, &read.oid, &read.modified, &read.noteClass);
    if (status == NOERROR) *identity = read;
    return status;
}

unsigned long WYNoteBody::ReadIdentity(int withClass) {
    wy::NoteIdentity identity;
    const STATUS status = wy::ReadNoteIdentity(NoteHandle, &identity);
    if (status != NOERROR) return status;
    NoteID = identity.id;
    OID = identity.oid;
    LastModified = identity.modified;
    if (withClass) Class = identity.noteClass;
    return 0;
}

unsigned long WYNoteBody::AbandonOpen(unsigned long status) {
    try {
        ReleaseItemBodies();
    } catch (unsigned long) {
        // The list is let go as far as it goes; the open's own failure is reported.
    }
    const NOTEHANDLE note = NoteHandle;
    NoteHandle = NULLHANDLE;
    wy::Unreported(EngNoteClose(note));
    OpenFlags = 0;
    Signed = 0;
    Modified = 0;
    return status;
}

WYNoteBody::WYNoteBody(WYDatabaseBody* db, unsigned short noteClass, unsigned long* wyerror) {
    WY_ASSERT(wyerror, kModule);
    *wyerror = 0;
    try {
        Setup(db);
        if (!(noteClass & 0x7FFF & kAcceptedClasses)) {
            *wyerror = WYERR_INVALID_PARAMETER;
            return;
        }
        WY_ASSERT(db, kModule);
        NOTEHANDLE note = NULLHANDLE;
        const STATUS status = EngNoteCreate(db->GetDatabaseHandle(), &note);
        if (status != NOERROR) {
            *wyerror = status;
            return;
        }
        NoteHandle = note;
        Class = noteClass;
        const STATUS written = EngNoteWriteHeader(NoteHandle, NOTE_MEMBER_CLASS, &Class);
        if (written != NOERROR) {
            *wyerror = written;
            return;
        }
        *wyerror = ReadIdentity(0);
        if (*wyerror) return;
        *wyerror = db->AddChildObject(this);
    } catch (unsigned long thrown) {
        *wyerror = thrown;
    }
}

WYNoteBody::WYNoteBody(NOTEHANDLE hnote, WYDatabaseBody* db, unsigned long* wyerror) {
    WY_ASSERT(wyerror, kModule);
    *wyerror = 0;
    try {
        Setup(db);
        WY_ASSERT(hnote, kModule);
        NoteHandle = hnote;
        *wyerror = ReadIdentity(1);
        if (*wyerror) return;
        // The item bodies take references on this body while it is made.
        ++RefCount;
        unsigned long status;
        try {
            status = LoadItemBodies();
        } catch (unsigned long thrown) {
            status = thrown;
        }
        WY_ASSERT_TEXT(RefCount > 0, "RefCount > 0", "wycommon");
        --RefCount;
        if (status) {
            *wyerror = status;
            return;
        }
        WY_ASSERT(db, kModule);
        *wyerror = db->AddChildObject(this);
    } catch (unsigned long thrown) {
        *wyerror = thrown;
    }
}

WYNoteBody::~WYNoteBody() {
    // The item bodies let go of their references to this body while it closes.
    ++RefCount;
    try {
        Close();
    } catch (...) {
        // A destructor cannot report a failed close; the library side is closed either way.
    }
    --RefCount;
    // Out of the database's child objects, so that they do not keep a node for every note
    // record ever opened.
    if (WYDatabaseBody* db = GetDatabaseBody()) db->RemoveChildObject(this);
}

WYCLASSID WYNoteBody::GetClassID() const { return WYCLASSID_WYNOTEBODY; }

namespace {
// Set while a body is let go: the handles that the snapshots dropped then hold let go too, and
// must not start another check of the same bodies.
thread_local bool t_lettingGo = false;
}  // namespace

void WYNoteBody::CloseIfLastHandle(std::uint32_t handlesLeaving) {
    // Design notes (views and folders, forms, subforms, shared fields, agents) close when no
    // handle reaches them any more, so that a program that opens and lets go of them by the
    // thousand holds no engine note or collection for each until the database closes. A
    // document closes by its own rule (HandleReleased).
    wy::DesignBody kind;
    switch (GetClassID()) {
    case WYCLASSID_WYVIEWFOLDERBODY: kind = wy::DesignBody::ViewFolder; break;
    case WYCLASSID_WYFORMBODY: kind = wy::DesignBody::Form; break;
    case WYCLASSID_WYSUBFORMBODY: kind = wy::DesignBody::Subform; break;
    case WYCLASSID_WYSHAREDFIELDBODY: kind = wy::DesignBody::SharedField; break;
    case WYCLASSID_WYAGENTBODY: kind = wy::DesignBody::Agent; break;
    default: return;
    }
    if (t_lettingGo || !NoteHandle || IsKeptOnClose() || RefCount < 1) return;
    // Cheap refusals first: a handle's release runs this each time.
    const std::uint32_t parts = ReferencesOfOwnParts();
    if (ArrayBodies.GetCount() == 0 && RefCount > ListedBodies.GetCount() + parts + handlesLeaving) return;
    if (wy::DesignPartsAreHeld(kind, this)) return;
    t_lettingGo = true;
    // A body whose last handle has already let go is held here while it closes: the close lets
    // go of the references its parts hold.
    ++RefCount;
    try {
        // Array snapshots that no handle holds can no longer be reached: they go, with the
        // references they hold on this body and its items.
        if (RefCount > 1 + handlesLeaving) {
            for (WYPendrelClass* p = ArrayBodies.GetFirst(); p;) {
                WYPendrelClass* next = ArrayBodies.GetNext(p);
                if (static_cast<WYBody*>(p)->RefCount == 0) ArrayBodies.DeleteObject(p);
                p = next;
            }
        }
        // Every other reference must come from an item body that the body alone holds, or from
        // a part of its own.
        std::uint32_t own = 0;
        bool held = false;
        for (WYPendrelClass* p = ListedBodies.GetFirst(); p && !held; p = ListedBodies.GetNext(p)) {
            const auto* item = static_cast<WYItemBody*>(p);
            if (item->GetNoteBody() == this) ++own;
            held = item->RefCount > 1 && !item->IsUnreferenced();
        }
        if (!held && RefCount == own + ReferencesOfOwnParts() + handlesLeaving + 1) wy::Unreported(Close());
    } catch (...) {
        // The body stays open, held by its database as before.
    }
    t_lettingGo = false;
    wy::ReleaseReference(this);
}

bool WYNoteBody::HeldOnlyByItsItems() const {
    // Each listed item body of the note record holds one reference; any more is someone else's.
    if (!NoteHandle || RefCount > ListedBodies.GetCount() || ArrayBodies.GetCount()) return false;
    std::uint32_t fromItems = 0;
    for (WYPendrelClass* p = ListedBodies.GetFirst(); p; p = ListedBodies.GetNext(p)) {
        const auto* item = static_cast<const WYItemBody*>(p);
        if (item->GetNoteBody() != this) continue;
        if (!item->IsHeldByItsNoteOnly()) return false;
        ++fromItems;
    }
    return fromItems == RefCount;
}

void WYNoteBody::HandleReleased() {
    // Its own handles all gone, the note record may still be reached through an item's handle:
    // the release of the last of those closes it (ItemHandleReleased).
    LetGo = true;
    if (ClosesWhenUnreached())
        CloseWhenUnreached();
    else
        CloseIfLastHandle(0);  // a design note whose last handle was another's (an array's, a navigator's)
}

void WYNoteBody::ItemHandleReleased() {
    // A body being made takes and drops handles of its items before any handle of its own
    // holds it: only a note record that its own handles let go is closed here.
    if (LetGo) CloseWhenUnreached();
}

void WYNoteBody::CloseWhenUnreached() {
    if (!ClosesWhenUnreached() || !HeldOnlyByItsItems()) return;
    // Unsaved changes go, as they would at the database's close: no handle can save them.
    ++RefCount;
    try {
        CloseUnreached();
    } catch (...) {
        // Closed on the library's side either way.
    }
    wy::ReleaseReference(this);
}

// ---- Open, close, save ------------------------------------------------------------------------

unsigned long WYNoteBody::Open(unsigned long flags) {
    if (NoteHandle) return WYWARN_ALREADY_OPEN;
    WYDatabaseBody* db = GetDatabaseBody();
    if (!db || !db->IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (flags > 0xFFFF) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    NOTEHANDLE note = NULLHANDLE;
    const STATUS status = EngNoteOpen(db->GetDatabaseHandle(), NoteID, static_cast<WORD>(flags), &note);
    if (status != NOERROR) return WYCheckStatus(status & 0xFFFFu);
    // From here a failure closes the engine note again and lets every item body go: a
    // failed open leaves the body closed, as it was.
    NoteHandle = note;
    OpenFlags = static_cast<std::uint32_t>(flags);
    unsigned long opened = ReadIdentity(1);
    try {
        if (opened == 0) opened = LoadItemBodies();
        if (opened == 0) Signed = IsSigned();
    } catch (unsigned long thrown) {
        opened = thrown;
    }
    if (opened) return WYCheckStatus(AbandonOpen(opened));
    return 0;
}

unsigned long WYNoteBody::Close() {
    if (!NoteHandle) return WYWARN_NOT_OPEN;
    const NOTEHANDLE note = NoteHandle;
    NoteHandle = NULLHANDLE;
    ReleaseItemBodies();
    RemovedFromRichText.clear();
    AttachmentCount = 0;
    OLEObjectCount = 0;
    Signed = 0;
    Decrypted = 0;
    DecryptionKey = DECRYPTION_KEY{};
    Modified = 0;
    FontTable = nullptr;
    OpenFlags = 0;
    if (HandedOver) return 0;
    const STATUS status = EngNoteClose(note);
    if (status != NOERROR) {
        DeleteAtClose = 0;
        return WYCheckStatus(status & 0xFFFFu);
    }
    if (DeleteAtClose) {
        DeleteAtClose = 0;
        WYDatabaseBody* db = GetDatabaseBody();
        if (db && db->IsOpen()) {
            const STATUS deleted = EngNoteDelete(db->GetDatabaseHandle(), NoteID, 0);
            if (deleted != NOERROR) return WYCheckStatus(deleted);
        }
    }
    return 0;
}

unsigned long WYNoteBody::Save(unsigned short flags) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    unsigned long status;
    try {
        WYDatabaseBody* db = GetDatabaseBody();
        WORD engineFlags = flags;
        if (db && db->IsOpen() && db->GetUpdateOptionFlag()) engineFlags |= UPDATE_OPTION;
        if (!Signed) Signed = IsSigned();
        const int asData = Signed ? SignsAsData() : 0;
        status = RemoveDataNoLongerShown();
        if (status) return WYCheckStatus(status);
        status = Signed && asData ? Sign() : FlushItemBodies();
        if (status) return WYCheckStatus(status);
        for (WYPendrelClass* p = Bodies().GetFirst(); p; p = Bodies().GetNext(p)) {
            status = static_cast<WYItemBody*>(p)->PrepareForSave();
            if (status) return WYCheckStatus(status);
        }
        if (Signed && !asData) {
            status = Sign();
            if (status) return WYCheckStatus(status);
        }
        const STATUS updated = EngNoteUpdate(NoteHandle, engineFlags);
        if (updated != NOERROR) return WYCheckStatus(updated & 0xFFFFu);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    DeleteAtClose = 0;
    Modified = 0;
    // The note record is stored; a header that cannot be read back is still reported.
    return WYCheckStatus(ReadIdentity(0));
}

int WYNoteBody::IsModified() {
    if (Modified) return 1;
    // A body not made yet holds no change.
    for (WYPendrelClass* p = ListedBodies.GetFirst(); p; p = ListedBodies.GetNext(p)) {
        if (static_cast<WYItemBody*>(p)->IsDirty()) {
            Modified = 1;
            return 1;
        }
    }
    return 0;
}

void WYNoteBody::HandOverNoteHandle() {
    const unsigned long status = FlushItemBodies();
    if (status) wy::Throw(status);
    HandedOver = 1;
    Close();
    if (WYDatabaseBody* db = GetDatabaseBody()) db->RemoveChildObject(this);
    wy::SetDatabase(&Database, nullptr);
    AttachmentCount = 0;
    OLEObjectCount = 0;
    DeleteAtClose = 0;
    Modified = 0;
    HandedOver = 0;
    Decrypted = 0;
    Signed = 0;
    NoteHandle = NULLHANDLE;
    NoteID = 0;
    Class = 0;
    OpenFlags = 0;
}

// ---- Header and state -------------------------------------------------------------------------

NOTEHANDLE WYNoteBody::GetNoteHandle() const {
    if (!NoteHandle) wy::Throw(WYERR_NOTE_NOT_OPEN);
    return NoteHandle;
}

unsigned long WYNoteBody::GetOpenFlags() const {
    if (!NoteHandle) wy::Throw(WYERR_NOTE_NOT_OPEN);
    return OpenFlags;
}

unsigned short WYNoteBody::GetNoteType() const {
    if (Class == 0x8008 || Class == 0x8004) return Class;
    return static_cast<unsigned short>(Class & 0x7FFF);
}

void WYNoteBody::SetNoteClass(unsigned short noteClass) {
    WY_ASSERT_TEXT(NoteHandle != NULLHANDLE, "NoteHandle", kModule);
    const STATUS status = EngNoteWriteHeader(NoteHandle, NOTE_MEMBER_CLASS, &noteClass);
    if (status != NOERROR) wy::Throw(status);
    Class = noteClass;
}

int WYNoteBody::IsDeleted() {
    WYDatabaseBody* db = GetDatabaseBody();
    if (!db || !db->IsOpen()) wy::Throw(WYERR_DATABASE_NOT_OPEN);
    WORD cls = 0;
    const STATUS status = EngNoteGetInfoById(db->GetDatabaseHandle(), NoteID, nullptr, nullptr, &cls);
    if ((status & ERR_MASK) == ERR_NOTE_DELETED) return 1;
    if (status != NOERROR) wy::Throw(status);
    return 0;
}

// ---- Signatures ----------------------------------------------------------------------------------

int WYNoteBody::IsSigned() {
    if (!NoteHandle) wy::Throw(WYERR_NOTE_NOT_OPEN);
    BOOL isSigned = FALSE;
    const STATUS status = EngNoteQuerySecurity(NoteHandle, &isSigned, nullptr);
    if (status != NOERROR) wy::Throw(status);
    return isSigned ? 1 : 0;
}

int WYNoteBody::SignsAsData() {
    if (Class & 0x503) return 1;
    if (!(Class & NOTE_CLASS_FORM)) return 0;
    const STATUS status = EngItemFind(NoteHandle, "$ECLObject", 10, nullptr, nullptr, nullptr, nullptr);
    if ((status & ERR_MASK) == ERR_ITEM_NOT_FOUND) return 1;
    if (status != NOERROR) wy::Throw(status);
    return 0;
}

unsigned long WYNoteBody::Sign() {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    unsigned long status = FlushItemBodies();
    if (status) return WYCheckStatus(status);
    int asData = 0;
    try {
        asData = SignsAsData();
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    if (asData) {
        // Signed single values are stored as lists, the form the signature covers; they keep
        // that form when the save settles the values after signing.
        for (WYPendrelClass* p = Bodies().GetFirst(); p; p = Bodies().GetNext(p)) {
            auto* body = static_cast<WYItemBody*>(p);
            const WORD type = body->GetTypeWord();
            if (!(body->GetFlags() & ITEM_SIGN)) continue;
            if (type == TYPE_TEXT || type == TYPE_NUMBER || type == TYPE_TIME) {
                status = body->ToRangeType();
                if (status) return WYCheckStatus(status);
            }
            const WORD now = body->GetTypeWord();
            if (now == TYPE_TEXT_LIST || now == TYPE_NUMBER_RANGE || now == TYPE_TIME_RANGE) body->SetExpandOnSave(1);
        }
    }
    const STATUS signedStatus = EngNoteAddSignature(NoteHandle);
    if (signedStatus != NOERROR) return WYCheckStatus(signedStatus);
    Signed = 1;
    Modified = 1;
    return ResyncItemBodies();
}

// ---- Title ---------------------------------------------------------------------------------------

unsigned long WYNoteBody::GetTitleNameAndAlias(WYString* name, WYString* alias) {
    if (!name && !alias) return WYCheckStatus(WYERR_NULL_POINTER);
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    WYString first("");
    WYString rest("");
    if (GetClassID() != WYCLASSID_WYDOCUMENTBODY && GetItemType(WYString("$TITLE")) == WYITEMTYPE_TEXT) {
        WYText title;
        unsigned long status = GetItem(WYString("$TITLE"), &title);
        if (status) return status;
        // A plain text is a title of one element: a save stores a one-element list that way.
        if (title.GetCount() > 0) {
            WYText parts;
            status = WYString(title[0]).Parse(WYString("|"), &parts, 3);
            if (status && status != WYWARN_NOT_FOUND) return WYCheckStatus(status);
            first = parts[0];
            if (parts.GetCount() > 1) rest = parts[1];
            for (unsigned long i = 1; i < title.GetCount(); ++i) {
                if (rest.GetBufLength()) rest << WYString("|");
                rest << WYString(title[i]);
            }
        }
    }
    if (name) *name = first;
    if (alias) *alias = rest;
    return 0;
}

WYString WYNoteBody::GetName() {
    WYString name;
    wy::ThrowAllScope throwing;
    GetTitleNameAndAlias(&name, nullptr);
    return name;
}

WYString WYNoteBody::GetAlias() {
    WYString alias;
    wy::ThrowAllScope throwing;
    GetTitleNameAndAlias(nullptr, &alias);
    return alias;
}
