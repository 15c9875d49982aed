// The body of a view or folder: construction over an opened design note (registered with the
// note folder's choice of body), opening the design and the collection, reloading the note,
// closing (with the deletion of a folder marked for it), saving (with the engine's folder
// rename), the navigators made for callers, full-text searches, the summary mapping of the
// columns, and the contents of folders.
#include "wyviewint.h"
#include "wyftsearch.h"

#include <cstring>

namespace {

constexpr const char* kModule = "viewbody";

// The bits Open() takes: 0x30007 is bits 0, 1, 2, 16 and 17. A flag such as 0x8 lies outside the
// mask and makes it return WYERR_INVALID_PARAMETER.
constexpr unsigned long kAcceptedOpenFlags = 0x30007;

WYNoteBody* makeViewFolderBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* status, unsigned long viewFlags) {
    return new WYViewFolderBody(db, note, status, WYVFTYPE_UNKNOWN, viewFlags);
}

// A column that a handle holds refers to its view without a count: while one is held, the view
// stays open.
bool columnsHeld(const WYNoteBody* body) { return static_cast<const WYViewFolderBody*>(body)->ColumnsAreHeld(); }

const wy::DesignBodyRegistration g_viewFolderBody(wy::DesignBody::ViewFolder, makeViewFolderBody, columnsHeld);

}  // namespace

// ---- Construction ---------------------------------------------------------------------------------

WYViewFolderBody::WYViewFolderBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror, int kind,
                                   unsigned long viewFlags)
    : WYNoteBody(note, db, wyerror), Columns(this) {
    // Runs before the error test: a body whose base part failed is still destroyed later, and its
    // destructor's Close() reads State and Kind.
    Initialize(kind, db);
    if (*wyerror) return;
    if (!(WYNoteBody::GetNoteType() & NOTE_CLASS_VIEW)) {
        *wyerror = WYERR_NOTE_TYPE;
        return;
    }
    State |= kViewClass;
    // A typed-only body stops here without a design: kOpened stays clear and OpenStatus stays
    // WYERR_VIEW_NOT_OPEN, which Save() and the searches then return.
    if (viewFlags & wy::kOpenTypedOnly) return;
    if (NoteID == 0) State |= kNew;
    // The body is referred to while it opens (navigators take handles on it).
    ++RefCount;
    unsigned long status;
    // A status thrown out of the constructor would skip the destructor and leave the caller's
    // error argument unset, so it is turned into a value and stored below.
    try {
        status = Open(viewFlags, db);
    } catch (unsigned long thrown) {
        status = thrown;
    }
    --RefCount;
    if (status && status != WYWARN_ALREADY_OPEN) {
        SetOpenError(status);
        *wyerror = status;
    }
}

void WYViewFolderBody::Initialize(int kind, WYDatabaseBody* entryDatabase) {
    State = 0;
    ViewOpenFlags = 0;
    SetOpenError(WYERR_VIEW_NOT_OPEN);
    WYAssert(kind == WYVFTYPE_VIEW || kind == WYVFTYPE_FOLDER || kind == WYVFTYPE_UNKNOWN ? 1 : 0,
             "type == WYVFTYPE_VIEW || type == WYVFTYPE_FOLDER || type == WYVFTYPE_UNKNOWN", kModule, __LINE__);
    Kind = static_cast<std::uint32_t>(kind);
    wy::SetDatabase(&EntryDatabase, entryDatabase);
}

WYViewFolderBody::~WYViewFolderBody() {
    // The navigators let go of their handles on this body while it closes.
    ++RefCount;
    try {
        Close();
    } catch (...) {
        // A destructor cannot report a failed close.
    }
    // The handle is emptied while the count is still raised; left to the member's own destructor
    // it would let go after the decrement below.
    Navigator = WYVFNavigator();
    --RefCount;
}

WYCLASSID WYViewFolderBody::GetClassID() const { return WYCLASSID_WYVIEWFOLDERBODY; }

// Keeps one status in two places, OpenStatus for the methods that test kOpened and the empty
// navigator for calls made through it, and returns it so that a caller can set and return in one
// statement.
unsigned long WYViewFolderBody::SetOpenError(unsigned long status) {
    OpenStatus = static_cast<std::uint32_t>(status);
    Navigator.SetNullBodyError(status);
    return status;
}

// ---- Opening --------------------------------------------------------------------------------------

unsigned long WYViewFolderBody::Open(unsigned long flags) { return Open(flags, GetDatabaseBody()); }

// Serves a first open and a later upgrade. A view opened for its design alone can be opened again
// with other flags: the collection is added and the loaded design stays. Any other second open
// that passes the argument tests returns WYWARN_ALREADY_OPEN and changes nothing.
unsigned long WYViewFolderBody::Open(unsigned long flags, WYDatabaseBody* entryDatabase) {
    if ((flags & ~kAcceptedOpenFlags) || ((flags & WYVFOPENFLAGS_DESIGN_ONLY) && flags != WYVFOPENFLAGS_DESIGN_ONLY))
        return wy::Status(WYERR_INVALID_PARAMETER);
    if (!entryDatabase) return wy::Status(WYERR_UNINITIALIZED_ARGUMENT);
    const bool addCollection = (State & kOpened) != 0;
    if (addCollection) {
        if (ViewOpenFlags != WYVFOPENFLAGS_DESIGN_ONLY || flags == WYVFOPENFLAGS_DESIGN_ONLY) return WYWARN_ALREADY_OPEN;
    } else {
        wy::SetDatabase(&EntryDatabase, entryDatabase);
        if (NoteID == 0) State |= kNew;
    }
    ViewOpenFlags = static_cast<std::uint32_t>(flags);
    if (State & kNew) {
        // A view never saved has no collection until its first save.
        Navigator.SetNullBodyError(WYERR_VIEW_NOT_SAVED);
    } else if (flags == WYVFOPENFLAGS_DESIGN_ONLY) {
        Navigator.SetNullBodyError(WYERR_DESIGN_ONLY);
    } else {
        const unsigned long status = OpenCollection(flags);
        if (status) return wy::Status(status);
    }
    if (addCollection) return 0;
    // Remembers whether this call opened the note: if the design then fails to load, a note that
    // was open before stays open.
    bool opened = false;
    if (!IsOpen()) {
        const unsigned long status = wy::Guarded([&] { return WYNoteBody::Open(0); });
        if (status) {
            wy::Unreported(wy::CloseFailure([&] { return Navigator.Close(); }));
            Navigator = WYVFNavigator();
            return wy::Status(SetOpenError(status));
        }
        opened = true;
    }
    State &= ~kViewClass;
    const unsigned long loaded = LoadDesign();
    if (loaded == 0) {
        State |= kOpened | kViewClass;
        return 0;
    }
    State |= kViewClass;
    // Without its design the view keeps no collection either; the failure of the load is what
    // the caller gets.
    wy::Unreported(wy::CloseFailure([&] { return Navigator.Close(); }));
    Navigator = WYVFNavigator();
    // kOpenedEntryDb says that this body opened the entry database itself; one that was already
    // open is left open.
    if (State & kOpenedEntryDb) {
        wy::Unreported(wy::CloseFailure([&] { return EntryDatabase.Close(); }));
        State &= ~kOpenedEntryDb;
    }
    if (opened) wy::Unreported(wy::CloseFailure([&] { return WYNoteBody::Close(); }));
    return wy::Status(SetOpenError(loaded));
}

unsigned long WYViewFolderBody::Open(unsigned long flags, const WYString& path, const WYString& server) {
    WYAssert(GetSession() ? 1 : 0, "session", kModule, __LINE__);
    unsigned long status = 0;
    auto* db = new WYDatabaseBody(GetSession(), path, server, &status);
    if (status) {
        delete db;
        return wy::Status(status);
    }
    // The handle below holds the new body for the time of the open; the view keeps its own
    // reference only when the open succeeds.
    WYDatabase hold;
    wy::SetDatabase(&hold, db);
    auto forget = [&] {
        // Points the view back at its own database after a failure, so that the new one is not
        // kept once the local handle lets go. The comparison matters because Open() can refuse its
        // arguments before it has taken db as entry database.
        if (GetEntryDatabaseBody() == db) wy::SetDatabase(&EntryDatabase, GetDatabaseBody());
    };
    try {
        status = Open(flags, db);
    } catch (unsigned long) {
        forget();
        throw;
    }
    if (WYIsError(status)) forget();
    return status;
}

unsigned long WYViewFolderBody::OpenCollection(unsigned long flags) {
    WYDatabaseBody* db = GetEntryDatabaseBody();
    WYAssert(db ? 1 : 0, "db", kModule, __LINE__);
    if (!db->IsOpen()) {
        const unsigned long opened = wy::Guarded([&] { return db->Open(WYDBOPEN_SESSION_FLAGS); });
        if (opened) return opened;
        State |= kOpenedEntryDb;
    }
    unsigned long engineFlags = flags;
    TIMEDATE before = {};
    bool readTime = false;
    if (IsOpen()) {
        // With unsaved changes the time is not read, so the reload at the end cannot happen; it
        // would close the note and lose them.
        if (IsModified())
            engineFlags |= WYVFOPENFLAGS_NO_CREATE;
        else
            readTime = EngNoteReadHeader(NoteHandle, NOTE_MEMBER_MODIFIED, &before) == NOERROR;
    }
    unsigned long status = 0;
    WYVFNavigatorBody* body = nullptr;
    try {
        body = new WYVFNavigatorBody(this, &status, db->GetDatabaseHandle(), nullptr, 0, engineFlags);
    } catch (unsigned long thrown) {
        status = thrown;
    }
    if (status) {
        delete body;
        if (State & kOpenedEntryDb) {
            wy::Unreported(wy::CloseFailure([&] { return EntryDatabase.Close(); }));
            State &= ~kOpenedEntryDb;
        }
        // Only a status with a zero upper half is masked and compared with the engine's code; a
        // value like 0xC000006D has upper bits set and passes unchanged. An unbuilt collection
        // gives WYERR_NO_CREATE if the caller asked not to create it, and WYERR_VIEW_NOT_SAVED
        // otherwise, as when the bit was added above for a modified note.
        if ((status & 0xFFFF0000UL) == 0 && (status & ERR_MASK) == ERR_COLLECTION_NOT_BUILT)
            status = (flags & WYVFOPENFLAGS_NO_CREATE) ? WYERR_NO_CREATE : WYERR_VIEW_NOT_SAVED;
        Navigator.SetNullBodyError(status);
        return status;
    }
    Navigator = body;
    if (readTime) {
        TIMEDATE now = {};
        // Asked of the database by note ID, so it is the stored time and not that of the copy in
        // memory, which still has the value read before.
        const STATUS read =
            EngNoteGetInfoById(GetDatabaseBody()->GetDatabaseHandle(), NoteID, nullptr, &now, nullptr);
        if (read != NOERROR) return read;
        // Opening a collection can rewrite the view note.
        if (std::memcmp(&before, &now, sizeof now) != 0) return Reload(1);
    }
    return 0;
}

unsigned long WYViewFolderBody::Reload(int force) {
    // Without force, a closed or modified note is left alone and 0 is returned. With force the
    // test for changes is skipped, and what was changed in memory and not saved is gone after the
    // reopen.
    if (!force && (!IsOpen() || IsModified())) return 0;
    if (!IsOpen()) return 0;
    const unsigned long flags = WYNoteBody::GetOpenFlags();
    const std::int32_t pendingDelete = DeleteAtClose;
    // Taken down so that this passing close is not treated as the one that deletes a folder.
    DeleteAtClose = 0;
    // The qualified calls go to the base class, past this class's Close() and Open(): the note
    // alone is closed and reopened, while the collection, the loaded design and State stay.
    const unsigned long closed = wy::CloseFailure([&] { return WYNoteBody::Close(); });
    if (closed) {
        DeleteAtClose = pendingDelete;
        return closed;
    }
    const unsigned long status = wy::Guarded([&] { return WYNoteBody::Open(flags); });
    if (status) return status;
    DeleteAtClose = pendingDelete;
    return 0;
}

// ---- Closing and saving -------------------------------------------------------------------------

void WYViewFolderBody::ResetDesign() {
    Navigators.DeleteAllObjects();
    ClearDesign();
    // Clears every bit, kOpened and kOpenedEntryDb among them, so Close() has to act on those
    // before it calls this.
    State = 0;
}

unsigned long WYViewFolderBody::Close() {
    // The collection and the entry database go first; their failures are reported unless the
    // note's own close fails.
    unsigned long released = 0;
    if (State & kOpened) {
        if (ViewOpenFlags != WYVFOPENFLAGS_DESIGN_ONLY) {
            released = wy::CloseFailure([&] { return Navigator.Close(); });
            Navigator.SetNullBodyError(WYERR_VIEW_NOT_OPEN);
            if (State & kOpenedEntryDb)
                released = wy::FirstFailure(released, wy::CloseFailure([&] { return EntryDatabase.Close(); }));
        }
    }
    // The type is settled before ResetDesign() discards the design. If GetType() throws, the kind
    // stays unknown and no folder is deleted.
    WYVFTYPE kind = static_cast<WYVFTYPE>(Kind);
    if (kind == WYVFTYPE_UNKNOWN) {
        try {
            kind = GetType();
        } catch (unsigned long) {
            kind = WYVFTYPE_UNKNOWN;
        }
    }
    ResetDesign();
    if (kind == WYVFTYPE_FOLDER && DeleteAtClose) {
        DeleteAtClose = 0;
        // The note is closed before the engine deletes the folder by NoteID; a failure here is
        // kept in released and returned only if the deletion succeeds.
        released = wy::FirstFailure(released, wy::CloseFailure([&] { return WYNoteBody::Close(); }));
        WYDatabaseBody* db = GetDatabaseBody();
        if (!db || !db->IsOpen()) return wy::Status(WYERR_DATABASE_NOT_OPEN);
        // The engine's answer is the result: a folder left behind is reported.
        const STATUS deleted = EngDesignDeleteFolder(db->GetDatabaseHandle(), 0, NoteID, 0);
        return wy::Status(deleted ? deleted : released);
    }
    const unsigned long closed = wy::Guarded([&] { return WYNoteBody::Close(); });
    // An error of the note's close wins. If it gives 0 or a warning, an earlier failure of the
    // collection or entry database is returned instead: closed 0 and released 5 give 5.
    return wy::Status(WYIsError(closed) || !released ? closed : released);
}

unsigned long WYViewFolderBody::Save(unsigned short flags) {
    if (!(State & kOpened)) return wy::Status(OpenStatus);
    // The order matters: the design goes into the note, the note is saved, and the engine's rename
    // then works on the stored folder. A failure in one of these returns at once, leaving the
    // later steps undone.
    unsigned long status = SaveDesign();
    if (status) return wy::Status(status);
    status = wy::Guarded([&] { return WYNoteBody::Save(flags); });
    if (status) return wy::Status(status);
    if (State & kRenamed) {
        const bool folder = wy::Guarded([&] { return static_cast<unsigned long>(GetType()); }) == WYVFTYPE_FOLDER;
        if (folder) {
            const STATUS renamed = EngDesignRenameFolder(GetDatabaseBody()->GetDatabaseHandle(), 0, NoteID, Name.GetBuf(),
                                                         static_cast<WORD>(Name.GetBufLength()), 0);
            if (renamed != NOERROR) return wy::Status(renamed);
            // The rename went through the engine and not the open note, so the note is read again
            // before the title items are set on it.
            status = Reload(1);
            if (status) return wy::Status(status);
            // Name and alias are joined as one title: Sales with alias Sold gives Sales|Sold, and
            // without an alias no bar is added.
            WYString title(Name);
            if (Alias.GetBufLength()) {
                title << WYString("|");
                title << Alias;
            }
            WYText value;
            value << title;
            status = CreateItem(WYString("$TITLE"), value, 5, WYITEMOPTION_REPLACE_EXISTING, nullptr);
            if (status == 0) status = CreateItem(WYString("$Name"), value, 5, WYITEMOPTION_REPLACE_EXISTING, nullptr);
            if (status == 0) status = wy::Guarded([&] { return WYNoteBody::Save(flags); });
            if (status) return wy::Status(status);
        }
        // Cleared after the rename and its items have gone through; an earlier return keeps the
        // bit, and the next Save() can try the rename again.
        State &= ~kRenamed;
    }
    // A view's first save is what makes a collection possible, so it is opened here with the flags
    // kept since Open(). A design-only view gets none.
    if (State & kNew) {
        State &= ~kNew;
        Navigator.SetNullBodyError(WYERR_VIEW_NOT_OPEN);
        if (ViewOpenFlags != WYVFOPENFLAGS_DESIGN_ONLY) {
            status = OpenCollection(ViewOpenFlags);
            if (status) return wy::Status(status);
        } else {
            Navigator.SetNullBodyError(WYERR_DESIGN_ONLY);
        }
    }
    return 0;
}

unsigned long WYViewFolderBody::WriteForCopy() {
    if (State & kOpened) {
        // The copy takes the design as the title names it now; the source's own save still
        // writes the design again, with a pending folder rename.
        const std::uint32_t kept = State & (kDesignChanged | kColumnsChanged | kRenamed);
        State &= ~kRenamed;
        const unsigned long status = SaveDesign();
        // The kept bits are put back before the status is tested, so the source's own changes stay
        // marked whether or not SaveDesign() succeeded.
        State |= kept;
        if (status) return status;
    }
    return WYNoteBody::WriteForCopy();
}

int WYViewFolderBody::IsModified() {
    // Edits held in the design records are tested here, before the base class is asked about the
    // note itself; they count only while the view is open.
    if ((State & kOpened) &&
        ((State & kDesignChanged) || (DesignFlags.FourthWord & WYDESFLAGS_MODIFIED)))
        return 1;
    return WYNoteBody::IsModified();
}

// ---- Navigators ---------------------------------------------------------------------------------

std::uint32_t WYViewFolderBody::ReferencesOfOwnParts() const {
    const WYVFNavigatorBody* own = Navigator.GetVFNavigatorBody();
    // Gives 1 when the view's own navigator is open, held by this one handle and refers back to
    // this view: that reference comes from the view's own part, not from an outside holder. With a
    // second handle on the navigator, its RefCount is 2 and the result 0.
    return own && own->IsOpen() && own->RefCount == 1 && own->GetViewBody() == this ? 1 : 0;
}

bool WYViewFolderBody::ColumnsAreHeld() const {
    for (unsigned long i = 0; i < Columns.GetCount(); ++i)
        if (Columns[i]->RefCount > 1) return true;
    return false;
}

void WYViewFolderBody::ForgetNavigator(WYVFNavigatorBody* navigator) {
    // Compared by pointer, and the loop ends right after the removal, as p can no longer be used
    // to step on. For a navigator that is not in the list, such as the view's own from
    // OpenCollection(), nothing changes.
    for (WYPendrelClass* p = Navigators.GetFirst(); p; p = Navigators.GetNext(p)) {
        if (p != navigator) continue;
        wy::Unreported(Navigators.RemoveObject(p));
        return;
    }
}

unsigned long WYViewFolderBody::CreateNavigatorBody(WYVFNavigatorBody** out, WYVFPosition* start, unsigned long levels,
                                                    unsigned long flags) {
    WYDatabaseBody* db = GetEntryDatabaseBody();
    if (!db || !db->IsOpen()) return WYERR_DATABASE_NOT_OPEN;
    unsigned long status = 0;
    WYVFNavigatorBody* body = nullptr;
    try {
        body = new WYVFNavigatorBody(this, &status, db->GetDatabaseHandle(), start, levels, flags);
        // Success leaves the body in Navigators, which ResetDesign() empties at close. If it
        // cannot be added, it is deleted below and *out stays as it was.
        if (status == 0) status = Navigators.AddObject(body);
    } catch (unsigned long thrown) {
        status = thrown;
    }
    if (status) {
        delete body;
        return status;
    }
    *out = body;
    return 0;
}

unsigned long WYViewFolderBody::GetDescendants(WYVFNavigator* result, WYVFPosition* start, unsigned long levels) {
    if (!(State & kOpened)) return wy::Status(OpenStatus);
    if (State & kNew) return wy::Status(WYERR_VIEW_NOT_SAVED);
    if (ViewOpenFlags == WYVFOPENFLAGS_DESIGN_ONLY) return wy::Status(WYERR_DESIGN_ONLY);
    if (!result) return wy::Status(WYERR_NULL_POINTER);
    WYVFNavigatorBody* body = nullptr;
    const unsigned long status = CreateNavigatorBody(&body, start, levels, ViewOpenFlags);
    if (status) return wy::Status(status);
    *result = body;
    return 0;
}

unsigned long WYViewFolderBody::FTSearch(const WYString* query, WYVFNavigator* result, const WYFTSearchOptions* options,
                                         const WYVFNavigator* within) {
    if (!(State & kOpened)) return wy::Status(OpenStatus);
    if (State & kNew) return wy::Status(WYERR_VIEW_NOT_SAVED);
    if (ViewOpenFlags == WYVFOPENFLAGS_DESIGN_ONLY) return wy::Status(WYERR_DESIGN_ONLY);
    WYAssert(query ? 1 : 0, "query", kModule, __LINE__);
    if (query->GetBufLength() == 0) return wy::Status(WYERR_NULL_STRING);
    if (!result) return wy::Status(WYERR_NULL_POINTER);
    WYVFNavigator keep;
    WYVFNavigatorBody* searched = nullptr;
    if (within) {
        searched = within->GetVFNavigatorBody();
        if (!searched) return wy::Status(WYERR_UNINITIALIZED_ARGUMENT);
        if (!searched->IsOpen()) return wy::Status(WYERR_MUST_BE_OPEN);
        // The searched body outlives the result handle's reassignment.
        keep = *within;
    }
    unsigned long status = GetEntries(result);
    if (status) return status;
    WYVFNavigatorBody* body = result->GetVFNavigatorBody();
    status = wy::Guarded([&] { return body->FTSearch(query, options, searched); });
    return wy::Status(status);
}

WYVFEntry WYViewFolderBody::GetEntryByIndex(unsigned long index) { return Navigator[index]; }

void WYViewFolderBody::MapSummaryColumns(const void* summary, int mark) {
    WYAssert(summary ? 1 : 0, "summarybuf", kModule, __LINE__);
    const auto* base = static_cast<const unsigned char*>(summary);
    // The buffer starts with two words, its length and the item count, then one pair of words per
    // item with name and value length, then the names and values themselves. With 2 items the data
    // starts at 4 + 8 = 12, and the pair of item 1 at byte 8.
    const WORD length = wy::ReadWord(base);
    const WORD items = wy::ReadWord(base + 2);
    if (4UL + 4UL * items > length) return;
    DWORD offset = 4UL + 4UL * items;
    WORD k = 0;
    for (unsigned long i = 0; i < Columns.GetCount(); ++i) {
        WYVFColumnBody* column = Columns[i];
        WYAssert(column ? 1 : 0, "col", kModule, __LINE__);
        column->SetSummaryIndex(0xFFFF);
        if (k >= items) continue;
        const WORD nameLength = wy::ReadWord(base + 4 + 4 * k);
        const WORD valueLength = wy::ReadWord(base + 6 + 4 * k);
        if (offset + nameLength + valueLength > length) continue;
        const WYString& name = column->GetInternalNameRef();
        // Columns and items are walked side by side, and k advances only on a match. Columns A, B,
        // C against items A, C give 0, 0xFFFF and 1. The items must therefore come in column
        // order; one that matches no column keeps all later items unmapped.
        if (name.GetBufLength() == nameLength && std::memcmp(base + offset, name.GetBuf(), nameLength) == 0) {
            column->SetSummaryIndex(k);
            ++k;
            offset += nameLength + valueLength;
        }
    }
    if (mark) State |= kColumnsMapped;
}

// ---- Folders ------------------------------------------------------------------------------------

unsigned long WYViewFolderBody::CheckFolder() {
    // A folder gives 0 and a view gives the fixed error. Any other number is returned as it is,
    // which also carries a status that GetType() threw.
    const unsigned long kind = wy::Guarded([&] { return static_cast<unsigned long>(GetType()); });
    if (kind == WYVFTYPE_FOLDER) return 0;
    return kind == WYVFTYPE_VIEW ? 0xC000006DUL : kind;
}

unsigned long WYViewFolderBody::FolderChange(int add, DHANDLE idTable) {
    WYDatabaseBody* db = GetDatabaseBody();
    if (!db || !db->IsOpen()) return WYERR_DATABASE_NOT_OPEN;
    const STATUS s = add ? EngCollectionFolderAdd(db->GetDatabaseHandle(), 0, NoteID, idTable, 0)
                         : EngCollectionFolderRemove(db->GetDatabaseHandle(), 0, NoteID, idTable, 0);
    if (s != NOERROR) return s;
    // The engine changed the folder outside the open note, so the note is read again, unless it
    // has unsaved changes, which Reload(0) leaves alone.
    return Reload(0);
}

unsigned long WYViewFolderBody::SourceTable(const WYViewFolder* view, const WYVFNavigator* navigator,
                                            bool checkDatabase, DHANDLE* table) {
    // Exactly one source is used: view if it is given, else navigator, which then must not be
    // null.
    if (view ? view->IsNull() != 0 : !navigator->GetBody()) return WYERR_UNINITIALIZED_ARGUMENT;
    return wy::Guarded([&]() -> unsigned long {
        WYVFNavigator source = view ? const_cast<WYViewFolder*>(view)->RequireViewBody()->GetNavigator() : *navigator;
        if (source.GetEntryCount() == 0) return WYERR_EMPTY_COLLECTION;
        // Note IDs have meaning within one database. The bodies are compared by pointer, so the
        // same database opened through another body counts as different.
        if (checkDatabase && source.GetVFNavigatorBody()->GetEntryDatabaseBody() != GetDatabaseBody())
            return WYERR_DIFFERENT_DATABASE;
        return source.GetIDTable(table);
    });
}

unsigned long WYViewFolderBody::FolderAddDocument(const WYNote& note) {
    if (unsigned long s = CheckFolder()) return wy::Status(s);
    if (note.IsNull()) return wy::Status(WYERR_UNINITIALIZED_ARGUMENT);
    const unsigned long id = wy::Guarded([&] { return static_cast<unsigned long>(note.GetNoteID()); });
    // An ID of 0 marks a note never saved: it cannot be added, while FolderRemoveDocument()
    // returns 0 for it, as it cannot be in the folder.
    if (id == 0) return wy::Status(WYERR_NOTE_NOT_SAVED);
    if (note.GetDatabase().GetDatabaseBody() != GetDatabaseBody()) return wy::Status(WYERR_DIFFERENT_DATABASE);
    return FolderAddDocument(id);
}

unsigned long WYViewFolderBody::FolderRemoveDocument(const WYNote& note) {
    if (unsigned long s = CheckFolder()) return wy::Status(s);
    if (note.IsNull()) return wy::Status(WYERR_UNINITIALIZED_ARGUMENT);
    const unsigned long id = wy::Guarded([&] { return static_cast<unsigned long>(note.GetNoteID()); });
    if (id == 0) return 0;
    if (note.GetDatabase().GetDatabaseBody() != GetDatabaseBody()) return wy::Status(WYERR_DIFFERENT_DATABASE);
    return FolderRemoveDocument(id);
}

namespace {

// A folder change by one note ID through a one-entry ID table.
template <class Change>
unsigned long changeOne(unsigned long noteID, Change change) {
    if (noteID == 0) return WYERR_INVALID_PARAMETER;
    DHANDLE table = NULLHANDLE;
    STATUS s = EngIdTableCreate(4, &table);
    if (s != NOERROR) return s;
    s = EngIdTableInsert(table, static_cast<DWORD>(noteID), nullptr);
    // The change runs only if the insert succeeded, and the table is destroyed either way. The
    // first failure is returned; the status of the destroy counts only when everything before it
    // gave 0.
    const unsigned long status = s != NOERROR ? s : change(table);
    const STATUS destroyed = EngIdTableDestroy(table);
    if (status) wy::Unreported(destroyed);
    return status ? status : destroyed;
}

}  // namespace

unsigned long WYViewFolderBody::FolderAddDocument(unsigned long noteID) {
    if (unsigned long s = CheckFolder()) return wy::Status(s);
    // No database is compared here: a bare ID carries none, so it has to be one of this folder's
    // database.
    return wy::Status(changeOne(noteID, [this](DHANDLE table) { return FolderChange(1, table); }));
}

unsigned long WYViewFolderBody::FolderRemoveDocument(unsigned long noteID) {
    if (unsigned long s = CheckFolder()) return wy::Status(s);
    return wy::Status(changeOne(noteID, [this](DHANDLE table) { return FolderChange(0, table); }));
}

unsigned long WYViewFolderBody::FolderAddDocuments(const WYNoteArray& notes) {
    if (unsigned long s = CheckFolder()) return wy::Status(s);
    if (notes.IsNull()) return wy::Status(WYERR_UNINITIALIZED_ARGUMENT);
    if (notes.GetCount() == 0) return wy::Status(WYERR_EMPTY_COLLECTION);
    if (notes.GetDatabaseBody() != GetDatabaseBody()) return wy::Status(WYERR_DIFFERENT_DATABASE);
    return wy::Status(wy::Guarded([&] { return FolderChange(1, notes.GetIDTable()); }));
}

unsigned long WYViewFolderBody::FolderRemoveDocuments(const WYNoteArray& notes) {
    if (unsigned long s = CheckFolder()) return wy::Status(s);
    if (notes.IsNull()) return wy::Status(WYERR_UNINITIALIZED_ARGUMENT);
    if (notes.GetCount() == 0) return wy::Status(WYERR_EMPTY_COLLECTION);
    if (notes.GetDatabaseBody() != GetDatabaseBody()) return wy::Status(WYERR_DIFFERENT_DATABASE);
    return wy::Status(wy::Guarded([&] { return FolderChange(0, notes.GetIDTable()); }));
}

unsigned long WYViewFolderBody::FolderAddDocuments(const WYViewFolder& view) {
    if (unsigned long s = CheckFolder()) return wy::Status(s);
    DHANDLE table = NULLHANDLE;
    const unsigned long status = SourceTable(&view, nullptr, true, &table);
    if (status) return wy::Status(status);
    return wy::Status(FolderChange(1, table));
}

unsigned long WYViewFolderBody::FolderRemoveDocuments(const WYViewFolder& view) {
    if (unsigned long s = CheckFolder()) return wy::Status(s);
    DHANDLE table = NULLHANDLE;
    const unsigned long status = SourceTable(&view, nullptr, true, &table);
    if (status) return wy::Status(status);
    return wy::Status(FolderChange(0, table));
}

unsigned long WYViewFolderBody::FolderAddDocuments(const WYVFNavigator& navigator) {
    if (unsigned long s = CheckFolder()) return wy::Status(s);
    DHANDLE table = NULLHANDLE;
    const unsigned long status = SourceTable(nullptr, &navigator, true, &table);
    if (status) return wy::Status(status);
    return wy::Status(FolderChange(1, table));
}

unsigned long WYViewFolderBody::FolderRemoveDocuments(const WYVFNavigator& navigator) {
    if (unsigned long s = CheckFolder()) return wy::Status(s);
    DHANDLE table = NULLHANDLE;
    const unsigned long status = SourceTable(nullptr, &navigator, true, &table);
    if (status) return wy::Status(status);
    return wy::Status(FolderChange(0, table));
}

unsigned long WYViewFolderBody::FolderAddDocuments(DHANDLE idTable) {
    if (unsigned long s = CheckFolder()) return wy::Status(s);
    // A table handed in directly is tested for null alone; its IDs have to belong to this folder's
    // database.
    if (!idTable) return wy::Status(WYERR_INVALID_PARAMETER);
    return wy::Status(FolderChange(1, idTable));
}

unsigned long WYViewFolderBody::FolderRemoveDocuments(DHANDLE idTable) {
    if (unsigned long s = CheckFolder()) return wy::Status(s);
    if (!idTable) return wy::Status(WYERR_INVALID_PARAMETER);
    return wy::Status(FolderChange(0, idTable));
}

unsigned long WYViewFolderBody::FolderRemoveAllDocuments() {
    if (unsigned long s = CheckFolder()) return wy::Status(s);
    WYDatabaseBody* db = GetDatabaseBody();
    if (!db || !db->IsOpen()) return wy::Status(WYERR_DATABASE_NOT_OPEN);
    // The engine empties the folder by its NoteID, so no ID table is built; the reload then
    // follows the same rule as in FolderChange().
    const STATUS s = EngCollectionFolderRemoveAll(db->GetDatabaseHandle(), 0, NoteID, 0);
    if (s != NOERROR) return wy::Status(s);
    return wy::Status(Reload(0));
}
