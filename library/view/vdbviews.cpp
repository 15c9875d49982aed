// The views and folders of a database: finding, listing, creating, copying, moving and deleting
// them through the engine's design calls; and note arrays filled from a view's or navigator's
// documents.
#include "wyviewint.h"

#include <cstring>

namespace {

// The most bytes of "$Flags" that are read. The buffer in readViewLetters is declared one byte
// larger, so the two sizes have to change together.
constexpr WORD kFlagsSize = 32;
// Counted as GetBufLength reports it: a length of 63 passes and 64 is refused.
constexpr unsigned long kMaxNameBytes = 63;

// 0, 0xC0000025 for an empty name or 0xC0000026 for one longer than a view name may be.
unsigned long checkName(const WYString& name) {
    // Only the length is tested, so a null string is refused here if it reports length zero.
    // Callers pass the code through WYCheckStatus themselves.
    if (name.GetBufLength() == 0) return WYERR_NULL_STRING;
    if (name.GetBufLength() > kMaxNameBytes) return WYERR_STRING_TOO_LONG;
    return 0;
}

// Whether the note's "$Flags" (at most 32 bytes) make it a folder, and whether they leave it
// out of the listings.
void readViewLetters(NOTEHANDLE note, bool* folder, bool* hidden) {
    char flags[kFlagsSize + 1] = {};
    // Only the returned length is searched. A note with no flags text gives length 0, which leaves
    // both answers false, so it is listed as a visible view. A 'G' counts only without an 'F':
    // "FG" is a folder that is not hidden.
    const WORD length = EngItemGetText(note, "$Flags", flags, kFlagsSize);
    *folder = length && std::memchr(flags, 'F', length) != nullptr;
    *hidden = !*folder && length && std::memchr(flags, 'G', length) != nullptr;
}

}  // namespace

// ---- Finding ------------------------------------------------------------------------------------

int WYDatabaseBody::ViewFolderExists(const WYString& name) {
    // The int result has no room for a status, so a closed database or a null name throws, unlike
    // in GetViewFolder, which returns the same codes.
    if (!IsOpen()) wy::Throw(WYERR_DATABASE_NOT_OPEN);
    if (name.IsNull()) wy::Throw(WYERR_NULL_STRING);
    NOTEID id = 0;
    // Shared designs are asked first and private ones only when that fails, in the same order as
    // GetViewFolder. The ID is needed by the calls but not used.
    if (EngDesignFindShared(DatabaseHandle, name.GetBuf(), NOTE_CLASS_VIEW, &id) == NOERROR) return 1;
    return EngDesignFindPrivate(DatabaseHandle, name.GetBuf(), NOTE_CLASS_VIEW, &id) == NOERROR ? 1 : 0;
}

unsigned long WYDatabaseBody::GetViewFolder(const WYString& name, WYNote* view) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (name.IsNull()) return WYCheckStatus(WYERR_NULL_STRING);
    if (!view) return WYCheckStatus(WYERR_NULL_POINTER);
    NOTEID id = 0;
    // A shared design wins over a private one of the same name. When both lookups fail, the caller
    // gets the status of the private one.
    if (EngDesignFindShared(DatabaseHandle, name.GetBuf(), NOTE_CLASS_VIEW, &id) != NOERROR) {
        const STATUS s = EngDesignFindPrivate(DatabaseHandle, name.GetBuf(), NOTE_CLASS_VIEW, &id);
        if (s != NOERROR) return WYCheckStatus(s);
    }
    // The handle is only pointed at the note here and nothing is opened. StatusOrThrown turns a
    // failure thrown by Assign into the returned status.
    return WYCheckStatus(wy::StatusOrThrown([&] {
        view->Assign(this, id);
        return 0UL;
    }));
}

unsigned long WYDatabaseBody::GetDefaultViewFolder(WYNote* view) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (!view) return WYCheckStatus(WYERR_NULL_POINTER);
    const WYCLASSID cls = view->GetClassID();
    // Only a plain note handle or a view handle may receive the view. The check comes before the
    // engine call, so a handle of another class is left unchanged.
    if (cls != WYCLASSID_WYVIEWFOLDER && cls != WYCLASSID_WYNOTE) return WYCheckStatus(WYERR_NOTE_TYPE);
    NOTEID id = 0;
    const STATUS s = EngDbGetSpecialNoteId(DatabaseHandle, NOTE_CLASS_DEFAULT | NOTE_CLASS_VIEW, &id);
    // The mask drops the flag bits around the error code before the comparison. A database without
    // a default view is answered with a warning, returned directly rather than through
    // WYCheckStatus, and the handle stays as it was.
    if ((s & ERR_MASK) == ERR_SPECIAL_ID) return WYWARN_NOT_FOUND;
    if (s != NOERROR) return WYCheckStatus(s);
    return WYCheckStatus(wy::StatusOrThrown([&] {
        view->Assign(this, id);
        return 0UL;
    }));
}

unsigned long WYDatabaseBody::GetViewFolders(WYNoteArray* array, unsigned long kind) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (!array) return WYCheckStatus(WYERR_NULL_POINTER);
    // 0 lists views, 1 lists folders and 2 lists both, as GetViews, GetFolders and GetViewFolders
    // of the database handle pass it.
    if (kind > 2) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    TIMEDATE since = {};
    const STATUS minimum = EngTimeSetSpecial(0, &since);
    if (minimum != NOERROR) return WYCheckStatus(minimum);
    // Slot 0 holds the notes found by the view class, slot 1 those found by the private class. A
    // slot left at NULLHANDLE is skipped by the scan and by the cleanup.
    DHANDLE lists[2] = {NULLHANDLE, NULLHANDLE};
    const WORD classes[2] = {NOTE_CLASS_VIEW, NOTE_CLASS_PRIVATE};
    unsigned long status = 0;
    for (int i = 0; i < 2 && status == 0; ++i) {
        TIMEDATE until = {};
        const STATUS s = EngDbGetModifiedNoteIds(DatabaseHandle, classes[i], since, &until, &lists[i]);
        // After a failed call the slot is reset, so that the cleanup does not destroy a handle
        // that was not delivered. Finding no notes of one class is no failure: that slot stays
        // empty and the other class is still asked.
        if (s != NOERROR) {
            lists[i] = NULLHANDLE;
            if ((s & ERR_MASK) != ERR_NO_MODIFIED_NOTES) status = s;
        }
    }
    DHANDLE result = NULLHANDLE;
    if (status == 0) {
        const STATUS s = EngIdTableCreate(4, &result);
        if (s != NOERROR) status = s;
    }
    for (int i = 0; i < 2 && status == 0; ++i) {
        if (!lists[i]) continue;
        DWORD id = 0;
        // The first scan call starts at the beginning of the table and later ones step on. A
        // continue in the body still advances the scan, and a status set in the body ends it at
        // the next test.
        for (BOOL more = EngIdTableScan(lists[i], TRUE, &id); more && status == 0;
             more = EngIdTableScan(lists[i], FALSE, &id)) {
            NOTEHANDLE note = NULLHANDLE;
            const STATUS opened = EngNoteOpen(DatabaseHandle, id, 1, &note);
            // A note that cannot be opened is left out of the listing, while any other open
            // failure stops the whole listing.
            if ((opened & ERR_MASK) == ERR_NOTE_NOT_OPENABLE) continue;
            if (opened != NOERROR) {
                status = opened;
                break;
            }
            bool isView = true;
            // The private class alone does not show that a note is a view or folder, so the
            // header's class is read and tested for the view bit. Notes of slot 0 were already
            // selected by that bit.
            if (i == 1) {
                WORD cls = 0;
                const STATUS read = EngNoteReadHeader(note, NOTE_MEMBER_CLASS, &cls);
                if (read != NOERROR) status = read;
                isView = (cls & NOTE_CLASS_VIEW) != 0;
            }
            bool folder = false;
            bool hidden = false;
            if (isView) readViewLetters(note, &folder, &hidden);
            // The note is closed before any of the filters can continue, so each opened note is
            // released, even after a failed header read. The close status counts only if nothing
            // failed earlier.
            const STATUS closed = EngNoteClose(note);
            if (status == 0 && closed != NOERROR) status = closed;
            if (status || !isView || hidden) continue;
            // With kind 0 a folder is dropped and with kind 1 a view is dropped. Kind 2 matches
            // neither test, so both are kept.
            if ((kind == 0 && folder) || (kind == 1 && !folder)) continue;
            const STATUS inserted = EngIdTableInsert(result, id, nullptr);
            if (inserted != NOERROR) status = inserted;
        }
    }
    // Both source tables are released whether or not the scan succeeded. The first failure stays
    // the answer: a destroy error becomes the status only when there was none before, and
    // otherwise goes to wy::Unreported.
    for (DHANDLE list : lists) {
        if (!list) continue;
        const STATUS destroyed = EngIdTableDestroy(list);
        if (status)
            wy::Unreported(destroyed);
        else
            status = destroyed;
    }
    // IDEntries is evaluated only when status is 0, and then the result table exists. A failure
    // and an empty listing share the cleanup of that table, since neither hands it to the array.
    if (status || IDEntries(result) == 0) {
        if (result) {
            const STATUS destroyed = EngIdTableDestroy(result);
            if (status)
                wy::Unreported(destroyed);
            else
                status = destroyed;
        }
        // After a failure the method returns before touching the array, so the caller's array
        // keeps its contents. The mask reduces the status to its error code.
        if (status) return WYCheckStatus(status & ERR_MASK);
        // An empty listing still binds the array to this database, with no table, so old contents
        // do not remain. The caller then gets the not-found warning instead of 0.
        const unsigned long empty = wy::StatusOrThrown([&] {
            array->Assign(this, nullptr, NOTE_CLASS_VIEW);
            return 0UL;
        });
        return empty ? WYCheckStatus(empty) : WYWARN_NOT_FOUND;
    }
    // The table is not destroyed on this path; it passes to HandOutIDTable, which gives it to the
    // array.
    return WYCheckStatus(HandOutIDTable(result, array, NOTE_CLASS_VIEW));
}

// ---- Creating, copying, moving, deleting ----------------------------------------------------------

unsigned long WYDatabaseBody::CreateFolder(const WYString& name, unsigned long option, const WYNote* format,
                                           WYViewFolder* folder) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (unsigned long s = checkName(name)) return WYCheckStatus(s);
    // Option 1 is what CreateViewFolder passes to make a private folder from a private source, and
    // 0 is the default of the shorter forms.
    if (option > 1) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // A null handle is allowed and means that the folder is created but not opened. A handle of
    // another class is refused before anything is created.
    if (folder && folder->GetClassID() != WYCLASSID_WYVIEWFOLDER) return WYCheckStatus(WYERR_NOTE_TYPE);
    NOTEID formatID = 0;
    DBHANDLE formatDb = NULLHANDLE;
    WYDatabaseBody* formatBody = nullptr;
    bool openedFormatDb = false;
    if (format) {
        // IsNull is asked first so that GetNoteID is not called on a null handle. Both a null
        // format and an ID of 0 are refused, because 0 is what the engine call below receives when
        // there is no format.
        formatID = format->IsNull() ? 0 : format->GetNoteID();
        if (formatID == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
        // An open format note is judged by its own class bits. A closed one is accepted only
        // through a view handle, whose class is the evidence at hand.
        if (format->IsOpen()) {
            if (!(format->GetNoteType() & NOTE_CLASS_VIEW)) return WYCheckStatus(WYERR_NOTE_TYPE);
        } else if (format->GetClassID() != WYCLASSID_WYVIEWFOLDER) {
            return WYCheckStatus(WYERR_NOTE_TYPE);
        }
        formatBody = format->GetDatabase().GetDatabaseBody();
        if (!formatBody) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
        // The format may lie in another database that is closed. It is opened just for the engine
        // call, and openedFormatDb records that so a database the caller had open is not closed.
        if (!formatBody->IsOpen()) {
            const unsigned long opened = wy::StatusOrThrown([&] { return formatBody->Open(WYDBOPEN_SESSION_FLAGS); });
            if (opened) return WYCheckStatus(opened);
            openedFormatDb = true;
        }
        formatDb = formatBody->GetDatabaseHandle();
    }
    NOTEID id = 0;
    const STATUS s = EngDesignCreateFolder(DatabaseHandle, 0, formatID, formatDb, name.GetBuf(),
                                           static_cast<WORD>(name.GetBufLength()), static_cast<WORD>(option), 0, &id);
    // The close comes before the create status is looked at, so a database opened here is closed
    // on success and on failure. A create error takes precedence over a close error.
    const unsigned long closed = openedFormatDb ? wy::CloseFailure([&] { return formatBody->Close(); }) : 0;
    if (s != NOERROR) {
        wy::Unreported(closed);
        return WYCheckStatus(s);
    }
    if (closed) return WYCheckStatus(closed);
    if (!folder) return 0;
    // The engine has made the design note by now. This step only binds and opens the caller's
    // handle on it, and the handle then has to be saved to keep the folder.
    return WYCheckStatus(OpenNewDesign(id, folder));
}

// Binds the handle to the new design note, opens its design only and marks it for deletion
// unless it is saved.
unsigned long WYDatabaseBody::OpenNewDesign(unsigned long id, WYViewFolder* handle) {
    const unsigned long status = wy::StatusOrThrown([&] {
        handle->Bind(this, id);
        return handle->Open(WYVFOPENFLAGS_DESIGN_ONLY);
    });
    // The mark is set only after a successful open, when the handle has a note body to carry it.
    if (status == 0) static_cast<WYNoteBody*>(handle->GetBody())->SetDeleteAtClose(1);
    return status;
}

unsigned long WYDatabaseBody::CreateView(const WYString& name, unsigned long option, const WYNote* format,
                                         WYViewFolder* view) {
    // CreateFolder is given this local handle even when the caller passes none, because the
    // conversion below needs an opened design to work on.
    WYViewFolder made;
    unsigned long status = wy::StatusOrThrown([&] { return CreateFolder(name, option, format, &made); });
    if (status) return WYCheckStatus(status);
    static_cast<WYViewFolderBody*>(made.GetBody())->ConvertToView();
    // With a handle from the caller, the view is returned open and unsaved. The deletion mark from
    // OpenNewDesign is still set, so the caller has to save it or it goes away at close.
    if (view) {
        *view = made;
        return 0;
    }
    // Without a handle nobody else could save the new view, so it is saved here before the close;
    // in the reverse order the deletion mark would remove it. The close is tried even if the save
    // fails, and the save's failure is the one returned.
    status = wy::StatusOrThrown([&] { return made.Save(0); });
    const unsigned long closed = wy::CloseFailure([&] { return made.Close(); });
    if (status) wy::Unreported(closed);
    return WYCheckStatus(status ? status : closed);
}

unsigned long WYDatabaseBody::CreateViewFolder(const WYString& name, WYViewFolder& source, WYViewFolder* view) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (unsigned long s = checkName(name)) return WYCheckStatus(s);
    // A handle that names its view is enough (one just bound by GetViewFolder has no body yet).
    if (source.IsNull()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    // As in CreateFolder, a null handle means that the caller does not want the copy opened.
    if (view && view->GetClassID() != WYCLASSID_WYVIEWFOLDER) return WYCheckStatus(WYERR_NOTE_TYPE);
    unsigned long status = 0;
    int isView = 0;
    // The comma expression stores the answer and returns 0, so a nonzero status can come only from
    // something thrown by IsView and is not confused with its result.
    status = wy::StatusOrThrown([&] { return (isView = source.IsView(), 0UL); });
    if (status) return WYCheckStatus(status);
    // A view is copied as a note and then renamed. A folder takes one of the two ways below,
    // depending on the database it belongs to.
    if (isView) {
        WYViewFolder copy;
        status = wy::StatusOrThrown([&] {
            unsigned long s = CreateNote(source, &copy);
            // The name is set only if the copy was made; the first nonzero status leaves the block
            // and the copy is closed below.
            if (s == 0) s = copy.SetName(name);
            return s;
        });
        if (status) {
            wy::Unreported(wy::CloseFailure([&] { return copy.Close(); }));
            return WYCheckStatus(status);
        }
        // The caller receives the copy without a save having been made. Only the path without a
        // handle saves and closes it here.
        if (view) {
            *view = copy;
            return 0;
        }
        status = wy::StatusOrThrown([&] { return copy.Save(0); });
        const unsigned long closed = wy::CloseFailure([&] { return copy.Close(); });
        if (status) wy::Unreported(closed);
        return WYCheckStatus(status ? status : closed);
    }
    // A folder of another database: the engine's copy takes a note ID of this database, which
    // names another note here. Its design is copied from its own database (as a format), private
    // when it is; its documents are that database's and stay there.
    WYDatabaseBody* from = source.GetDatabase().GetDatabaseBody();
    if (from && from != this) {
        unsigned short sourceClass = 0;
        // GetNoteType may throw, so it is read under StatusOrThrown. Its private bit then picks
        // option 1 or 0 for CreateFolder.
        status = wy::StatusOrThrown([&] { return (sourceClass = source.GetNoteType(), 0UL); });
        if (status) return WYCheckStatus(status);
        return WYCheckStatus(CreateFolder(name, (sourceClass & NOTE_CLASS_PRIVATE) ? 1 : 0, &source, view));
    }
    NOTEID id = 0;
    // Here the source ID is one of this database, so the engine can copy the folder directly. The
    // caller's handle, if any, is opened on the copy's ID, not on the source.
    const STATUS s = EngDesignCopyViewFolder(DatabaseHandle, 0, source.GetNoteID(), name.GetBuf(),
                                             static_cast<WORD>(name.GetBufLength()), 0, &id);
    if (s != NOERROR) return WYCheckStatus(s);
    if (!view) return 0;
    return WYCheckStatus(OpenNewDesign(id, view));
}

unsigned long WYDatabaseBody::DeleteViewFolder(WYViewFolder* view) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    if (!view) return WYCheckStatus(WYERR_NULL_POINTER);
    NOTEID id = 0;
    int folder = 0;
    // The ID and the kind are read before the handle is emptied below, since it could not answer
    // them afterwards. A null handle gives ID 0 and is refused.
    const unsigned long asked = wy::StatusOrThrown([&] {
        id = view->IsNull() ? 0 : view->GetNoteID();
        if (id) folder = view->IsFolder();
        return 0UL;
    });
    if (asked) return WYCheckStatus(asked);
    if (id == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // The design goes: whatever its handle's close answers, the handle is emptied.
    wy::Unreported(wy::CloseFailure([&] { return view->Close(); }));
    // After this the handle names no note, so it cannot reach the deleted design. It is emptied
    // even if the deletion that follows fails.
    view->Bind(nullptr, 0UL);
    // Folders go through the engine's folder call, while a view is deleted like any other note by
    // its ID.
    if (folder) return WYCheckStatus(EngDesignDeleteFolder(DatabaseHandle, 0, id, 0));
    return DeleteNote(id);
}

unsigned long WYDatabaseBody::DeleteViewFolder(const WYString& name) {
    WYViewFolder view;
    // The name is resolved by GetViewFolder, so a shared design is deleted in preference to a
    // private one of the same name. Nothing is deleted when the lookup fails.
    const unsigned long found = wy::StatusOrThrown([&] { return GetViewFolder(name, &view); });
    if (found) return WYCheckStatus(found);
    return DeleteViewFolder(&view);
}

unsigned long WYDatabaseBody::MoveFolder(const WYViewFolder& folder, const WYViewFolder& parent) {
    if (!IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    // A handle that names its folder is enough: the engine moves the design note by its ID.
    if (folder.IsNull() || parent.IsNull()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    // Both IDs are looked up through this database's handle, so folder and parent both have to
    // belong to this database.
    const STATUS s = EngDesignMoveFolder(DatabaseHandle, 0, folder.GetNoteID(), 0, parent.GetNoteID(), 0);
    return WYCheckStatus(s);
}

unsigned long WYDatabaseBody::MoveFolder(const WYString& folder, const WYString& parent) {
    WYViewFolder moved;
    WYViewFolder target;
    const unsigned long found = wy::StatusOrThrown([&] {
        unsigned long s = GetViewFolder(folder, &moved);
        // The parent is looked up only if the folder was found, so the returned status belongs to
        // the first name that failed. Nothing moves unless both are found.
        if (s == 0) s = GetViewFolder(parent, &target);
        return s;
    });
    if (found) return WYCheckStatus(found);
    return MoveFolder(moved, target);
}

// ---- The handle's forms -------------------------------------------------------------------------

#define WY_DB_VIEWS(call)                                                     \
    do {                                                                      \
        if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);        \
        return GetDatabaseBody()->call;                                       \
    } while (0)

// The shorter forms fill in option 0 and a null format, and the reference form passes the format's
// address, so all of them meet in the one body method with its checks.
unsigned long WYDatabase::CreateFolder(const WYString& name, WYViewFolder* folder) {
    WY_DB_VIEWS(CreateFolder(name, 0, nullptr, folder));
}
unsigned long WYDatabase::CreateFolder(const WYString& name, unsigned long option, WYViewFolder* folder) {
    WY_DB_VIEWS(CreateFolder(name, option, nullptr, folder));
}
unsigned long WYDatabase::CreateFolder(const WYString& name, unsigned long option, const WYNote& format,
                                       WYViewFolder* folder) {
    WY_DB_VIEWS(CreateFolder(name, option, &format, folder));
}
unsigned long WYDatabase::CreateView(const WYString& name, WYViewFolder* view) {
    WY_DB_VIEWS(CreateView(name, 0, nullptr, view));
}
unsigned long WYDatabase::CreateView(const WYString& name, unsigned long option, WYViewFolder* view) {
    WY_DB_VIEWS(CreateView(name, option, nullptr, view));
}
unsigned long WYDatabase::CreateView(const WYString& name, unsigned long option, const WYNote& format,
                                     WYViewFolder* view) {
    WY_DB_VIEWS(CreateView(name, option, &format, view));
}
unsigned long WYDatabase::CreateViewFolder(const WYString& name, WYViewFolder& source, WYViewFolder* view) {
    WY_DB_VIEWS(CreateViewFolder(name, source, view));
}
unsigned long WYDatabase::DeleteViewFolder(const WYString& name) { WY_DB_VIEWS(DeleteViewFolder(name)); }
unsigned long WYDatabase::DeleteViewFolder(WYViewFolder* view) { WY_DB_VIEWS(DeleteViewFolder(view)); }
unsigned long WYDatabase::GetDefaultViewFolder(WYNote* view) { WY_DB_VIEWS(GetDefaultViewFolder(view)); }
unsigned long WYDatabase::GetViewFolder(const WYString& name, WYViewFolder* view) { WY_DB_VIEWS(GetViewFolder(name, view)); }
unsigned long WYDatabase::GetViewFolder(const char* name, WYViewFolder* view) {
    WY_DB_VIEWS(GetViewFolder(WYString(name), view));
}
// The forms that take an ID, a universal ID or an open note handle skip the name lookup and use
// the general note access with a view handle.
unsigned long WYDatabase::GetViewFolder(unsigned long noteID, WYViewFolder* view) { return GetNote(noteID, view); }
unsigned long WYDatabase::GetViewFolder(const UNIVERSALNOTEID* unid, WYViewFolder* view) { return GetNote(unid, view); }
unsigned long WYDatabase::GetViewFolder(void* noteHandle, WYViewFolder* view) { return GetNote(noteHandle, view); }
unsigned long WYDatabase::GetViews(WYViewFolderArray* array) { WY_DB_VIEWS(GetViewFolders(array, 0)); }
unsigned long WYDatabase::GetFolders(WYViewFolderArray* array) { WY_DB_VIEWS(GetViewFolders(array, 1)); }
unsigned long WYDatabase::GetViewFolders(WYViewFolderArray* array) { WY_DB_VIEWS(GetViewFolders(array, 2)); }
unsigned long WYDatabase::MoveFolder(const WYString& folder, const WYString& parent) {
    WY_DB_VIEWS(MoveFolder(folder, parent));
}
unsigned long WYDatabase::MoveFolder(const WYViewFolder& folder, const WYViewFolder& parent) {
    WY_DB_VIEWS(MoveFolder(folder, parent));
}
// This form answers an int and cannot carry a status, so an empty database handle throws through
// RequireBody instead of using the macro.
int WYDatabase::ViewFolderExists(const WYString& name) { return RequireBody()->ViewFolderExists(name); }

#undef WY_DB_VIEWS

// ---- Note arrays of a view's or navigator's documents ---------------------------------------------

WYVFNavigator WYNoteArray::ViewNavigator(const WYViewFolder& view) {
    // The cast lets a const view hand out its navigator through RequireViewBody. A view without a
    // body fails there, so callers run this where a throw is expected.
    return const_cast<WYViewFolder&>(view).RequireViewBody()->GetNavigator();
}

// The ID table of a view's or navigator's documents for a change of this array, after the
// checks of a null array and a null view or navigator. A navigator without a body (the one of
// a view opened for its design only) answers its own status; the documents of another
// database are refused like those of another array's database: their note IDs would name
// other documents here.
unsigned long WYNoteArray::SourceTable(const WYViewFolder* view, const WYVFNavigator* navigator, DHANDLE* table) const {
    // The codes are returned bare, and Add and Remove pass them through WYCheckStatus. The table
    // is set only on the way through GetIDTable.
    if (!Body) return WYERR_OBJECT_NOT_INITIALIZED;
    // Callers give exactly one of the two pointers. A non-null view decides, and the navigator is
    // read only when the view pointer is null.
    if (view ? view->IsNull() != 0 : navigator->IsNull() != 0) return WYERR_UNINITIALIZED_ARGUMENT;
    return wy::Guarded([&]() -> unsigned long {
        WYVFNavigator source = view ? ViewNavigator(*view) : *navigator;
        // The database bodies are compared by address, so another body counts as a different
        // database even if it was opened on the same file.
        if (source.RequireBody()->GetEntryDatabaseBody() != GetDatabaseBody()) return WYERR_DIFFERENT_DATABASE;
        return source.GetIDTable(table);
    });
}

// A view that is not null but has no collection throws its navigator's status.
WYNoteArray::WYNoteArray(const WYViewFolder& view) {
    // A null view leaves an array without documents instead of throwing, as a null navigator does
    // in the next constructor.
    if (view.IsNull()) return;
    const WYVFNavigator navigator = ViewNavigator(view);
    navigator.RequireBody();
    *this = WYNoteArray(navigator);
}

WYNoteArray::WYNoteArray(const WYVFNavigator& navigator) {
    if (navigator.IsNull()) return;
    WYVFNavigator source(navigator);
    DHANDLE table = NULLHANDLE;
    // A constructor has no status to return, so a failure here or in the copy is thrown. Neither
    // the database nor the table has been set by then.
    const unsigned long status = source.GetIDTable(&table);
    if (status) wy::Throw(status);
    DHANDLE copy = NULLHANDLE;
    // The array is given its own copy of the table, so later additions and removals do not change
    // the one the navigator answered.
    const STATUS copied = EngIdTableCopy(table, &copy);
    if (copied != NOERROR) wy::Throw(copied);
    wy::SetDatabase(&Database, source.GetVFNavigatorBody()->GetEntryDatabaseBody());
    NoteClass = 1;
    CreateWYIDTable(copy);
}

// SourceTable does the checks and finds the documents, and AddIDTable changes the array. When a
// check fails, the array is not touched.
unsigned long WYNoteArray::Add(const WYViewFolder& view) {
    DHANDLE table = NULLHANDLE;
    const unsigned long status = SourceTable(&view, nullptr, &table);
    return status ? WYCheckStatus(status) : AddIDTable(table);
}

unsigned long WYNoteArray::Add(const WYVFNavigator& navigator) {
    DHANDLE table = NULLHANDLE;
    const unsigned long status = SourceTable(nullptr, &navigator, &table);
    return status ? WYCheckStatus(status) : AddIDTable(table);
}

// The counterpart of Add with the same checks. The view's documents are taken out of this array
// only; the view itself is not changed.
unsigned long WYNoteArray::Remove(const WYViewFolder& view) {
    DHANDLE table = NULLHANDLE;
    const unsigned long status = SourceTable(&view, nullptr, &table);
    return status ? WYCheckStatus(status) : RemoveIDTable(table);
}

unsigned long WYNoteArray::Remove(const WYVFNavigator& navigator) {
    DHANDLE table = NULLHANDLE;
    const unsigned long status = SourceTable(nullptr, &navigator, &table);
    return status ? WYCheckStatus(status) : RemoveIDTable(table);
}
