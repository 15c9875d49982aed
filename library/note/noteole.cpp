// OLE objects of a note record: creating them from disk files through the engine, finding them
// by their whole storage name, listing and deleting them, and the note handle's forwarders.
#include "wynoteint.h"
#include "wyattach.h"
#include "wyoleobj.h"
#include "wynote.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

// Keeps two views of a note's OLE objects in step: the items the engine stores in the note record
// and the list of item bodies that WYNoteBody holds. Lookup by name walks the body list. Creation
// hands a disk file to the engine, resyncs the list and then picks out the new body by its block.
// A copy is a detach into a temporary file followed by a creation from it. Creating, fetching and
// deleting report failure as a status, while the two Has methods throw, since their int result is
// the answer itself.
constexpr const char* kModule = "wynoteb";
constexpr char kInfoItem[] = "$OLEOBJINFO";
// Counts the characters of kInfoItem without its terminating zero, 11 where sizeof would give 12.
// The two constants must change together.
constexpr WORD kInfoItemLength = 11;

// A file in a new folder of the temporary directory, readable by this process alone; both go
// when the object does.
class StorageFile {
public:
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string.
    // With TMPDIR set to /var/tmp it starts as /var/tmp/wyole.XXXXXX; an unset or empty TMPDIR
    // falls back to /tmp. On failure both members stay empty, which Ready() reports. The storage
    // file itself is not created here, only its path is formed.
    StorageFile() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/wyole.XXXXXX";
        if (mkdtemp(&pattern[0])) {
            folder_ = pattern;
            path_ = WYString((folder_ + "/storage").c_str());
        }
    }
    ~StorageFile() {
        if (folder_.empty()) return;
        // The file goes before the folder because rmdir removes only an empty directory. If
        // nothing was ever written to the path, remove merely fails and the folder still goes.
        std::remove((folder_ + "/storage").c_str());
        rmdir(folder_.c_str());
    }
    // One object owns the folder: a copy's destructor would delete the storage while the other
    // object still pointed at it.
    StorageFile(const StorageFile&) = delete;
    StorageFile& operator=(const StorageFile&) = delete;
    bool Ready() const { return !folder_.empty(); }
    const WYString& Path() const { return path_; }

private:
    std::string folder_;
    WYString path_;
};

}  // namespace

// Returns the first body in list order whose whole name matches, or null for an empty name, no OLE
// objects or no match. The pointer belongs to the note's body list, so the caller must not delete
// it.
WYOLEObjectBody* WYNoteBody::FindOLEObjectBody(const WYString& name) const {
    WY_ASSERT(NoteHandle, kModule);
    // Fetched ahead of the OLEObjectCount test on purpose; HasOLEObjects likewise calls Bodies()
    // before it reads the count.
    const WYObjectList& bodies = Bodies();
    if (OLEObjectCount == 0 || name.GetBufLength() == 0) return nullptr;
    std::uint32_t seen = 0;
    // The count ends the walk early: with two OLE objects at positions 3 and 7 of 40 bodies,
    // nothing after the seventh is visited.
    for (WYPendrelClass* p = bodies.GetFirst(); p && seen < OLEObjectCount; p = bodies.GetNext(p)) {
        auto* body = static_cast<WYItemBody*>(p);
        if (body->GetClassID() != WYCLASSID_WYOLEOBJECTBODY) continue;
        // Counted before the name is read, so an object with unreadable strings still uses up its
        // place in the count.
        ++seen;
        auto* object = static_cast<WYOLEObjectBody*>(body);
        // An object whose strings do not fit its value bears no name.
        WYString stored;
        try {
            stored = object->GetAttachmentName();
        } catch (unsigned long) {
            continue;
        }
        if (WYStringCompare(name, stored, 0) == 0) return object;
    }
    return nullptr;
}

// Shorthand that passes storage format 1, no flags and format version 0 to the full overload.
unsigned long WYNoteBody::CreateOLEObject(const WYString& path, const WYOLEGUID& classID, WYOLECLIPBOARDFORMAT format,
                                          const WYString& fieldName, const WYString& userType,
                                          const WYString& storageName, WYItem* result) {
    return CreateOLEObject(path, classID, format, fieldName, userType, storageName, 1, 0, 0, result);
}

unsigned long WYNoteBody::CreateOLEObject(const WYString& path, const WYOLEGUID& classID, WYOLECLIPBOARDFORMAT format,
                                          const WYString& fieldName, const WYString& userType,
                                          const WYString& storageName, WORD storageFormat, DWORD flags,
                                          WORD formatVersion, WYItem* result) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (path.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    try {
        // An empty storage name skips the duplicate test and goes to the engine as it is. The
        // lookup sits inside the try because it can throw a code.
        if (storageName.GetBufLength() && FindOLEObjectBody(storageName)) return WYCheckStatus(WYERR_ITEM_EXISTS);
        BYTE id[16];
        // The engine takes the class ID as 16 raw bytes, so WYOLEGUID must stay a plain structure
        // of at least that size.
        std::memcpy(id, &classID, sizeof id);
        STATUS status = EngObjectOleCreate(NoteHandle, path.GetBuf(), storageName.GetBuf(), storageFormat,
                                           userType.GetBuf(), fieldName.GetBuf(), id, format, flags, formatVersion, 0);
        if (status != NOERROR) return WYCheckStatus(status);
        // Set as soon as the engine succeeds, so the note counts as changed even if the resync or
        // the lookup below returns early.
        Modified = 1;
        // The engine appended the storage's attachments as well as the information item:
        // every new item gets its body.
        const unsigned long resynced = ResyncItemBodies();
        if (resynced) return resynced;
        BLOCKID block = {0, 0};
        // The object just made is taken to be the last information item, as a note with several
        // objects has several items of this name.
        status = static_cast<STATUS>(FindLastItem(kInfoItem, kInfoItemLength, &block, nullptr, nullptr, nullptr));
        if (status != NOERROR) return WYCheckStatus(status);
        WYItemBody* made = nullptr;
        for (WYPendrelClass* p = Bodies().GetFirst(); p && !made; p = Bodies().GetNext(p)) {
            auto* body = static_cast<WYItemBody*>(p);
            // Matched by pool and block, since the name is shared by the information items of all
            // objects. This needs the resync above: without it the new item would have no body to
            // find.
            if (body->IsSameItem(block.pool, block.block)) made = body;
        }
        if (!made || made->GetClassID() != WYCLASSID_WYOLEOBJECTBODY) return WYCheckStatus(WYERR_CORRUPT);
        if (result) result->Assign(this, made);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

unsigned long WYNoteBody::CopyOLEObject(const WYOLEObject& source, const WYString& fieldName,
                                        const WYString& storageName, WYOLEObject* result) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    try {
        if (storageName.GetBufLength() == 0 || FindOLEObjectBody(storageName)) return WYCheckStatus(WYERR_ITEM_EXISTS);
        if (source.IsNull()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
        WYOLEObject from(source);
        WYOLEGUID classID;
        from.GetOLEClassID(&classID);
        const WYOLEObjectInfo& info = from.GetOLEObjectBody()->GetInfo();
        // The storage goes through a file in a folder only this process can read: the source
        // note record may be another one, in another database, or sealed.
        StorageFile storage;
        // Checked before Detach, because without a folder the path is empty.
        if (!storage.Ready()) return WYCheckStatus(WYERR_OLE_COPY);
        unsigned long status = from.Detach(storage.Path());
        if (status) return status;
        WYItem made;
        // The storage object is still in scope here, so the file exists while the engine reads it;
        // every return after this point removes it. Format, flags and version come from the
        // source's info rather than from the defaults of the short overload.
        status = CreateOLEObject(storage.Path(), classID, info.ClipboardFormat, fieldName, from.GetOLEUserType(),
                                 storageName, info.StorageFormat, info.Flags, info.FormatVersion, &made);
        if (status) return status;
        const WYOLEObject copy(made);
        // Assigned only once everything has succeeded, so a failed copy leaves the caller's object
        // untouched.
        if (result) *result = copy;
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

unsigned long WYNoteBody::GetOLEObject(const WYString& name, WYItem* result) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (name.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    if (!result) return WYCheckStatus(WYERR_NULL_POINTER);
    try {
        WYOLEObjectBody* body = FindOLEObjectBody(name);
        if (!body) return WYCheckStatus(WYERR_NO_MATCH);
        result->Assign(this, body);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

unsigned long WYNoteBody::GetOLEObjects(WYItemArray* array) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (!array) return WYCheckStatus(WYERR_NULL_POINTER);
    const unsigned long status = ListItems(array, 0, WYCLASSID_WYOLEOBJECTBODY);
    if (status) return status;
    // A note without OLE objects gives a nonzero warning, so a caller that treats every nonzero
    // status as an error must let this one through.
    return OLEObjectCount ? 0 : WYWARN_NOT_FOUND;
}

// Throws for a closed note or an empty name, so 0 means only that no object matched.
int WYNoteBody::HasOLEObject(const WYString& name) {
    if (!NoteHandle) wy::Throw(WYERR_NOTE_NOT_OPEN);
    if (name.GetBufLength() == 0) wy::Throw(WYERR_NULL_STRING);
    return FindOLEObjectBody(name) ? 1 : 0;
}

int WYNoteBody::HasOLEObjects() {
    if (!NoteHandle) wy::Throw(WYERR_NOTE_NOT_OPEN);
    Bodies();
    return OLEObjectCount ? 1 : 0;
}

// Resolves the name to a handle and leaves the rest to the overload below; an empty or unknown
// name returns GetOLEObject's status with nothing deleted.
unsigned long WYNoteBody::DeleteOLEObject(const WYString& name, int richText) {
    WYOLEObject found;
    const unsigned long status = GetOLEObject(name, &found);
    if (status) return status;
    return DeleteOLEObject(&found, richText);
}

unsigned long WYNoteBody::DeleteOLEObject(WYOLEObject* object, int richText) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (!object) return WYCheckStatus(WYERR_NULL_POINTER);
    if (object->IsNull()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    // The pointer's static type is not relied on: the handle must also report the OLE object class
    // at run time.
    if (object->GetClassID() != WYCLASSID_WYOLEOBJECT) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // The records that show the object in rich text go first.
    if (richText) {
        try {
            if (object->IsInRichText()) {
                // The name is read from the object itself, so this has to run while the item still
                // exists. If it fails, the object stays in the note.
                const unsigned long status = wy::RemoveRichTextReferences(*this, object->GetAttachmentName(), true);
                if (status) return WYCheckStatus(status);
            }
        } catch (unsigned long thrown) {
            return WYCheckStatus(thrown);
        }
    }
    return DeleteItem(object);
}

// ---- The note handle's forwarders -------------------------------------------------------------

unsigned long WYNote::CreateOLEObject(const WYString& path, const WYOLEGUID& classID, WYOLECLIPBOARDFORMAT format,
                                      const WYString& fieldName, const WYString& userType,
                                      const WYString& storageName, WYOLEObject* result) {
    WY_FORWARD_STATUS(CreateOLEObject(path, classID, format, fieldName, userType, storageName, result));
}

unsigned long WYNote::GetOLEObject(const WYString& name, WYOLEObject* result) {
    WY_FORWARD_STATUS(GetOLEObject(name, result));
}

unsigned long WYNote::GetOLEObjects(WYOLEObjectArray* array) { WY_FORWARD_STATUS(GetOLEObjects(array)); }

// Calls the body directly, since an int answer leaves no room for a status; errors reach the
// caller as thrown codes.
int WYNote::HasOLEObject(const WYString& name) { return RequireBody()->HasOLEObject(name); }

int WYNote::HasOLEObjects() { return RequireBody()->HasOLEObjects(); }

unsigned long WYNote::DeleteOLEObject(const WYString& name, int richText) {
    WY_FORWARD_STATUS(DeleteOLEObject(name, richText));
}

unsigned long WYNote::DeleteOLEObject(WYOLEObject* object, int richText) {
    WY_FORWARD_STATUS(DeleteOLEObject(object, richText));
}
