// Attachments of a note record: creating them from disk files, copies and database objects,
// finding them by the file-name part of a name, listing, deleting and writing them back, and
// the note handle's forwarders.
#include "wynoteint.h"
#include "wyattach.h"
#include "wynote.h"
#include "wyoleobj.h"
#include "wyutil.h"

#include <string>
#include <vector>

namespace {

constexpr const char* kModule = "wynoteb";
// Attachments share this one item name, so it cannot tell them apart. Lookups go by the file name
// kept with each attachment instead.
constexpr char kFileItem[] = "$FILE";
// Counts the characters of $FILE without the closing zero, so it has to change together with the
// name.
constexpr WORD kFileItemLength = 5;
constexpr unsigned short kFileItemFlags = 0x0007;

// The key an attachment is known by: the file-name part of the name (else of the path).
WYString keyOf(const WYString& name, const WYString& path) {
    return WYGetFileNameFromPath(name.GetBufLength() ? name : path);
}

}  // namespace

// True for an empty key too, since the loop then never runs. "." and ".." give true; "..a" gives
// false at its third character. The creating methods run this on the bare file name before they
// add anything to the note record.
bool wy::NamesNoFile(const WYString& key) {
    const unsigned long length = key.GetBufLength();
    const char* bytes = key.GetBuf();
    for (unsigned long i = 0; i < length; ++i)
        if (bytes[i] != '.') return false;
    return true;
}

// Walks the bodies in list order and returns the first attachment whose name equals the file-name
// part of the argument, or null. The pointer is to the body in the list itself, and no hold is
// taken on it here.
WYAttachmentBody* WYNoteBody::FindAttachmentBody(const WYString& name) const {
    WY_ASSERT(NoteHandle, kModule);
    // Fetched before AttachmentCount is tested, so that a count which changes while the list is
    // being obtained is still seen.
    const WYObjectList& bodies = Bodies();
    if (AttachmentCount == 0) return nullptr;
    const WYString key = WYGetFileNameFromPath(name);
    if (key.GetBufLength() == 0) return nullptr;
    std::uint32_t seen = 0;
    // Stops once AttachmentCount attachments have been seen: with a count of 2 and the order item,
    // attachment, item, attachment, item, the last body is not visited. The count must therefore
    // stay in step with the list, or later attachments would not be found.
    for (WYPendrelClass* p = bodies.GetFirst(); p && seen < AttachmentCount; p = bodies.GetNext(p)) {
        auto* body = static_cast<WYItemBody*>(p);
        if (body->GetClassID() != WYCLASSID_WYATTACHMENTBODY) continue;
        ++seen;
        auto* attachment = static_cast<WYAttachmentBody*>(body);
        if (WYStringCompare(key, attachment->GetAttachmentName(), 0) == 0) return attachment;
    }
    return nullptr;
}

// The engine stores the file, then the new item is looked up again and given a body. The methods
// that attach a disk file differ only in the encoding they pass.
unsigned long WYNoteBody::AttachFile(const WYString& path, const WYString& name, unsigned short encoding,
                                     WYItem* result) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (path.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    try {
        const WYString key = keyOf(name, path);
        if (wy::NamesNoFile(key)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
        // File names are kept unique because a lookup returns the first match; a second attachment
        // of the same name could not be reached by it.
        if (FindAttachmentBody(key)) return WYCheckStatus(WYERR_ITEM_EXISTS);
        STATUS status = EngNoteAttachFile(NoteHandle, kFileItem, kFileItemLength, path.GetBuf(), key.GetBuf(), encoding);
        if (status != NOERROR) return WYCheckStatus(status);
        BLOCKID block = {0, 0}, value = {0, 0};
        WORD type = 0, flags = 0;
        DWORD size = 0;
        // The attach call hands back no block, so the new item is taken to be the last one named
        // $FILE. Nothing may add another such item between the two calls.
        status = static_cast<STATUS>(FindLastItem(kFileItem, kFileItemLength, &block, &type, &value, &size));
        // FindLastItem does not give the item's flags, and the body needs them.
        if (status == NOERROR)
            status = EngItemQuery(NoteHandle, block, nullptr, 0, nullptr, &flags, nullptr, nullptr, nullptr);
        if (status != NOERROR) return WYCheckStatus(status);
        WYItemBody* body = MakeItemBody(block, type, flags, value, size, kFileItem, kFileItemLength);
        // The cast below is valid only for an attachment body, so any other class ends the call
        // here.
        if (body->GetClassID() != WYCLASSID_WYATTACHMENTBODY) return WYCheckStatus(WYERR_CORRUPT);
        static_cast<WYAttachmentBody*>(body)->SetFilepath(path);
        if (result) result->Assign(this, body);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    Modified = 1;
    return 0;
}

unsigned long WYNoteBody::CreateAttachment(const WYString& path, int inRichText, const WYString& name, int compress,
                                           WYAttachment* result) {
    // The two options are independent bits: compress without inRichText gives ATTACH_COMPRESS
    // alone, and neither gives 0.
    const unsigned short encoding =
        static_cast<unsigned short>((compress ? ATTACH_COMPRESS : 0) | (inRichText ? ATTACH_IN_RICH_TEXT : 0));
    return AttachFile(path, name, encoding, result);
}

unsigned long WYNoteBody::CreateRTAttachment(const WYString& path, const WYString& name, WYItem* result) {
    return AttachFile(path, name, 0x0900, result);  // the files of an applet
}

// Works in three steps: attach the new file under an interim name, delete the old attachment,
// rename the new one. An attach that fails thus leaves the old attachment in place.
unsigned long WYNoteBody::ReplaceRTAttachment(const WYString& path, const WYString& name, WYItem* result) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    try {
        const WYString key = keyOf(name, path);
        if (!FindAttachmentBody(key)) return CreateRTAttachment(path, key, result);
        // The new file comes in under a name the note record holds nothing of.
        WYString interim;
        // For the key "a.class" the names tried are "~1.a.class", "~2.a.class" and so on; the loop
        // ends at the first free one and gives up after 999.
        for (unsigned n = 1; interim.IsNull(); ++n) {
            if (n > 999) return WYCheckStatus(WYERR_ITEM_EXISTS);
            const WYString candidate(("~" + std::to_string(n) + "." + std::string(key.GetBuf(), key.GetBufLength())).c_str());
            if (!FindAttachmentBody(candidate)) interim = candidate;
        }
        WYItem made;
        unsigned long status = CreateRTAttachment(path, interim, &made);
        if (status) return status;
        WYAttachment fresh(made);
        // The 1 also takes out the old attachment's hotspots. The old one has to go before the
        // rename, or two attachments would bear the same name.
        status = DeleteAttachment(key, 1);
        if (status) {
            // The old attachment stays, so the new one is taken out again. The outcome of that is
            // dropped so that the caller gets the first failure.
            wy::Unreported(DeleteAttachment(&fresh, 0));
            return status;
        }
        status = fresh.GetAttachmentBody()->SetAttachmentName(key);
        if (status) return status;
        if (result) *result = made;
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

// Copies the attachment together with its object, through CreateItem. A null newName keeps the
// source's file name; otherwise the copy is renamed afterwards.
unsigned long WYNoteBody::CreateAttachment(const WYAttachment& source, const WYString* newName, WYItem* result) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    WYAttachmentBody* from = source.GetAttachmentBody();
    if (!from) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    try {
        WYString key;
        if (newName) {
            key = WYGetFileNameFromPath(*newName);
            if (wy::NamesNoFile(key)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
        } else {
            key = from->GetAttachmentName();
        }
        // This check is needed because WYITEMOPTION_ADD_ANOTHER lets a further item in without
        // comparing file names.
        if (FindAttachmentBody(key)) return WYCheckStatus(WYERR_ITEM_EXISTS);
        WYItem copied;
        // The copy still bears the source's file name at this point. If the source is in this same
        // note record, two attachments share that name until the rename below.
        unsigned long status = CreateItem(source, WYITEMOPTION_ADD_ANOTHER, &copied);
        if (status) return status;
        WYAttachment made(copied);
        if (newName) {
            status = made.GetAttachmentBody()->SetAttachmentName(key);
            if (status) {
                // A copy that cannot be renamed would stay under the source's name, so it is
                // deleted; result has not been touched yet.
                wy::Unreported(DeleteAttachment(&made, 0));
                return status;
            }
        }
        if (result) *result = made;
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

// Adds an item that refers to an object already in the database; no file data is read or written.
// The name is stored as given, so callers pass the bare file name, and they check NoteHandle and
// catch what is thrown.
unsigned long WYNoteBody::AttachObject(const WYString& name, unsigned long objectID, unsigned long size,
                                       unsigned short hostType, int inRichText, int readOnly, int isPrivate,
                                       WYItem* result) {
    if (FindAttachmentBody(name)) return WYCheckStatus(WYERR_ITEM_EXISTS);
    FILEOBJECT record = {};
    record.ObjectType = OBJECT_FILE;
    record.ObjectId = static_cast<DWORD>(objectID);
    record.FileNameLength = static_cast<WORD>(name.GetBufLength());
    record.HostType = hostType;
    // An attachment that is both read-only and private gets 0x0003.
    record.FileAttributes = static_cast<WORD>((readOnly ? 0x0001 : 0) | (isPrivate ? 0x0002 : 0));
    record.Flags = inRichText ? FILEFLAG_INDOC : 0;
    record.FileSize = static_cast<DWORD>(size);
    // The session's current date and time (the engine's clock).
    TIMEDATE now;
    EngTimeNow(&now);
    // No disk file is asked for its times, so both are the moment of this call.
    record.FileCreated = now;
    record.FileModified = record.FileCreated;
    // Record and name, padded to an even length.
    const std::size_t length = (ODSLength(_FILEOBJECT) + name.GetBufLength() + 1) & ~std::size_t{1};
    std::vector<unsigned char> bytes(length, 0);
    void* cursor = bytes.data();
    EngOdsWrite(&cursor, _FILEOBJECT, &record, 1);
    // The name goes at the record's stored length, which need not equal the size of the structure
    // in memory. It has no closing zero; FileNameLength tells where it ends.
    std::memcpy(bytes.data() + ODSLength(_FILEOBJECT), name.GetBuf(), name.GetBufLength());
    // CreateItem also sets Modified, so neither this method nor its callers do.
    return CreateItem(WYString(kFileItem), TYPE_OBJECT, bytes.data(), static_cast<unsigned long>(bytes.size()),
                      kFileItemFlags, WYITEMOPTION_ADD_ANOTHER, result);
}

// Reserves an object of the given size and attaches it. The file at path is never opened: path
// only supplies the file name when name is empty, yet it must not be empty itself.
unsigned long WYNoteBody::AllocateAttachment(const WYString& path, unsigned long size, unsigned short hostType,
                                             WYItem* result, const WYString& name, int inRichText, int readOnly,
                                             int isPrivate, unsigned short objectClass, unsigned short privileges) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (path.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    try {
        const WYString key = keyOf(name, path);
        if (wy::NamesNoFile(key)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
        const DBHANDLE db = GetDatabaseBody()->GetDatabaseHandle();
        DWORD objectID = 0;
        const STATUS allocated = EngObjectAlloc(db, static_cast<DWORD>(size), objectClass, privileges, &objectID);
        if (allocated != NOERROR) return WYCheckStatus(allocated);
        unsigned long status = 0;
        // The inner try turns an exception into a status, so that both kinds of failure reach the
        // code that frees the object. Without it a throw would leave an allocated object that no
        // item refers to.
        try {
            status = AttachObject(key, objectID, size, hostType, inRichText, readOnly, isPrivate, result);
        } catch (unsigned long thrown) {
            status = thrown;
        }
        if (status) {
            wy::Unreported(EngObjectFree(db, objectID));
            return WYCheckStatus(status);
        }
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

// Attaches the object of an existing storage element. Unlike AllocateAttachment, it does not free
// the object on failure, because it did not allocate it.
unsigned long WYNoteBody::CreateAttachment(const WYString& name, const WYStorageElement& element,
                                           unsigned short hostType, int inRichText, int readOnly, int isPrivate,
                                           WYItem* result) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (name.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    try {
        const WYString key = WYGetFileNameFromPath(name);
        if (wy::NamesNoFile(key)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
        WYStorageElement object(element);
        return AttachObject(key, object.GetObjectID(), object.GetSize(), hostType, inRichText, readOnly, isPrivate,
                            result);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
}

// Any folder part of name is ignored, and result is left alone unless a match is found.
unsigned long WYNoteBody::GetAttachment(const WYString& name, WYItem* result) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (name.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    if (!result) return WYCheckStatus(WYERR_NULL_POINTER);
    WYAttachmentBody* body = FindAttachmentBody(name);
    if (!body) return WYCheckStatus(WYERR_NO_MATCH);
    result->Assign(this, body);
    return 0;
}

unsigned long WYNoteBody::GetAttachments(WYItemArray* array) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (!array) return WYCheckStatus(WYERR_NULL_POINTER);
    const unsigned long status = ListItems(array, 0, WYCLASSID_WYATTACHMENTBODY);
    if (status) return status;
    // A note record without attachments gives a warning, not an error, but the status is still not
    // 0.
    return AttachmentCount ? 0 : WYWARN_NOT_FOUND;
}

// The return value has no room for a status, so a closed note record or an empty name is thrown.
int WYNoteBody::HasAttachment(const WYString& name) {
    if (!NoteHandle) wy::Throw(WYERR_NOTE_NOT_OPEN);
    if (name.GetBufLength() == 0) wy::Throw(WYERR_NULL_STRING);
    return FindAttachmentBody(name) ? 1 : 0;
}

int WYNoteBody::HasAttachments() {
    if (!NoteHandle) wy::Throw(WYERR_NOTE_NOT_OPEN);
    return GetAttachmentCount() ? 1 : 0;
}

unsigned long WYNoteBody::DeleteAttachment(const WYString& name, int richText) {
    WYAttachment found;
    const unsigned long status = GetAttachment(name, &found);
    if (status) return status;
    return DeleteAttachment(&found, richText);
}

unsigned long WYNoteBody::DeleteAttachment(WYAttachment* attachment, int richText) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (!attachment) return WYCheckStatus(WYERR_NULL_POINTER);
    if (attachment->IsNull()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    // The handle must be an attachment handle; DeleteItem below would take other items as well.
    if (attachment->GetClassID() != WYCLASSID_WYATTACHMENT) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // The hotspots that show the attachment go first, so that no rich text names a gone file.
    if (richText) {
        try {
            // A hotspot removal that fails ends the call before DeleteItem, so the attachment
            // itself stays.
            if (attachment->IsInRichText()) {
                const unsigned long status = wy::RemoveRichTextReferences(*this, attachment->GetAttachmentName(), false);
                if (status) return WYCheckStatus(status);
            }
        } catch (unsigned long thrown) {
            return WYCheckStatus(thrown);
        }
    }
    return DeleteItem(attachment);
}

// Looks among the attachments first and then among the OLE objects, so an attachment wins when
// both have the name.
unsigned long WYNoteBody::Detach(const WYString& name, const WYString& path) {
    if (path.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    WYAttachment found;
    unsigned long status = GetAttachment(name, &found);
    if (status == 0) return found.Detach(path);
    // Only a missing name leads on to the OLE objects; any other failure is returned as it is.
    if (status != WYERR_NO_MATCH) return status;
    WYOLEObject object;
    status = GetOLEObject(name, &object);
    if (status) return status;
    return object.Detach(path);
}

// ---- The note handle's forwarders -------------------------------------------------------------

unsigned long WYNote::CreateAttachment(const WYString& path, const WYString& name, int compress, WYAttachment* result) {
    // The 0 means that attachments made through the handle are not marked as being in rich text.
    WY_FORWARD_STATUS(CreateAttachment(path, 0, name, compress, result));
}

unsigned long WYNote::CreateAttachment(const WYAttachment& source, WYAttachment* result) {
    WY_FORWARD_STATUS(CreateAttachment(source, nullptr, result));
}

unsigned long WYNote::CreateAttachment(const WYAttachment& source, const WYString& name, WYAttachment* result) {
    // The address is passed even for an empty name, which is then refused as
    // WYERR_INVALID_PARAMETER and not taken as a wish to keep the source's name.
    WY_FORWARD_STATUS(CreateAttachment(source, &name, result));
}

unsigned long WYNote::GetAttachment(const WYString& name, WYAttachment* result) {
    WY_FORWARD_STATUS(GetAttachment(name, result));
}

unsigned long WYNote::GetAttachments(WYAttachmentArray* array) { WY_FORWARD_STATUS(GetAttachments(array)); }

unsigned long WYNote::DeleteAttachment(const WYString& name, int richText) {
    WY_FORWARD_STATUS(DeleteAttachment(name, richText));
}

unsigned long WYNote::DeleteAttachment(WYAttachment* attachment, int richText) {
    WY_FORWARD_STATUS(DeleteAttachment(attachment, richText));
}

unsigned long WYNote::Detach(const WYString& name, const WYString& path) { WY_FORWARD_STATUS(Detach(name, path)); }

// The answer is an int, so failures reach the caller as exceptions and the status macro is not
// used.
int WYNote::HasAttachment(const WYString& name) { return RequireBody()->HasAttachment(name); }

int WYNote::HasAttachments() { return RequireBody()->HasAttachments(); }
