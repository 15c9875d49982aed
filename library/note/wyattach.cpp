// Attachments: the body of a "$FILE" item (its file object record and name, read when the body
// is built), renaming in place, access to the database object holding the file, writing the
// file back to disk, and the attachment handle and array.
#include "wynoteint.h"
#include "wyattach.h"
#include "wydtime.h"
#include "wynote.h"

namespace {

// Presents a file item as an attachment. Its value is a 2-byte type word, the file object record
// in stored form, the name, and possibly further bytes. The body copies record and name into
// FileObject and AttachmentName, and the getters answer from these copies once the item is known
// to be attached. Renaming rewrites the value first and the copies last, while file contents are
// reached through the object ID in the record. The handle classes admit only items whose body is
// null or an attachment body, and their casts depend on that.
constexpr const char* kModule = "wyattach";

// The stored length of the record, which need not equal sizeof(FILEOBJECT); offsets into the value
// must use this one.
WORD fileObjectLength() { return ODSLength(_FILEOBJECT); }

}  // namespace

// ---- The body --------------------------------------------------------------------------------

int WYAttachmentBody::IsFileValue(WORD type, BLOCKID value, DWORD size) {
    // The size test comes first, so the record can be read and the subtraction below cannot wrap.
    // If the stored record took 40 bytes, a value of 50 would leave 50 - 2 - 40 = 8 bytes for the
    // name, and a recorded name length of 9 would be refused.
    if (!WYIsFileObjectItem(type, value, size) || size < fileObjectLength() + 2u) return 0;
    const wy::MemLock lock(value.pool);
    if (!lock.get()) return 0;
    FILEOBJECT record;
    void* cursor = lock.get() + value.block + 2;
    EngOdsRead(&cursor, _FILEOBJECT, &record, 1);
    // The name must lie inside the value.
    return record.FileNameLength <= size - 2u - fileObjectLength() ? 1 : 0;
}

WYAttachmentBody::WYAttachmentBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size)
    : WYItemBody(note, item, type, flags, value, size) {
    WY_ASSERT_TEXT(type == TYPE_OBJECT && size >= static_cast<DWORD>(fileObjectLength() + 2),
                   "itemtype == TYPE_OBJECT && valuesize >= (WYINT) (ODSLength(_FILEOBJECT) + 2)", kModule);
    // Can throw, so construction fails for a value whose name does not fit.
    ReadRecord();
}

void WYAttachmentBody::ReadRecord() {
    const wy::ValueLock lock(this);
    void* cursor = lock.get() + 2;
    FILEOBJECT record;
    EngOdsRead(&cursor, _FILEOBJECT, &record, 1);
    if (ValueSize < 2u + fileObjectLength() || record.FileNameLength > ValueSize - 2u - fileObjectLength())
        wy::Throw(WYERR_CORRUPT);
    WY_ASSERT_TEXT((record.ObjectType & OBJECT_TYPE_MASK) == OBJECT_FILE,
                   "(FileObject.Header.ObjectType & OBJECT_TYPE_MASK) == OBJECT_FILE", kModule);
    // The members are assigned only after the checks, so a value found corrupt leaves the former
    // record and name in place.
    FileObject = record;
    // Reading the record has moved the cursor past it, to the first byte of the name. The name is
    // taken by its recorded length, not by a terminator.
    AttachmentName =
        record.FileNameLength ? wy::EngineString(static_cast<const char*>(cursor), record.FileNameLength) : WYString();
}

void WYAttachmentBody::Reattach(BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size) {
    // The base must take over the new value first, because ReadRecord reads through this body's
    // current value.
    WYItemBody::Reattach(item, type, flags, value, size);
    // A value that is not a file value leaves the former record and name unchanged.
    if (IsFileValue(type, value, size)) ReadRecord();
}

WYAttachmentBody::~WYAttachmentBody() = default;

unsigned long WYAttachmentBody::Close() {
    AttachmentName = WYString();
    Filepath = WYString();
    return WYItemBody::Close();
}

WYCLASSID WYAttachmentBody::GetClassID() const { return WYCLASSID_WYATTACHMENTBODY; }

// Returns the bare status; the callers either pass it through WYCheckStatus or throw it. An item
// ID of all zeros counts as no item.
unsigned long WYAttachmentBody::CheckAttached() const {
    if (!IsOpen() || IsDeleted() || !Note || !Note->IsOpen() || (Item.pool == 0 && Item.block == 0))
        return WYERR_OBJECT_NOT_INITIALIZED;
    return 0;
}

// Returns this, so that a getter can test and read in one expression.
const WYAttachmentBody* WYAttachmentBody::RequireAttached() const {
    if (const unsigned long status = CheckAttached()) wy::Throw(status);
    return this;
}

// Uses Note without a test, so CheckAttached has to come first, as in the object read and write
// below.
DBHANDLE WYAttachmentBody::DatabaseHandle() const { return Note->GetDatabaseBody()->GetDatabaseHandle(); }

WYString WYAttachmentBody::GetAttachmentName() const { return RequireAttached()->AttachmentName; }

WYATTACHMENTTYPE WYAttachmentBody::GetAttachmentType() const {
    // Keeps only bits 8 to 11 of the host type: 0x0203 gives 0x0200.
    return static_cast<WYATTACHMENTTYPE>(RequireAttached()->FileObject.HostType & 0x0F00);
}

WYDatetime WYAttachmentBody::GetFileCreated() const {
    const TIMEDATE td = RequireAttached()->FileObject.FileCreated;
    return WYDatetime(td);
}

WYDatetime WYAttachmentBody::GetFileLastModified() const {
    const TIMEDATE td = RequireAttached()->FileObject.FileModified;
    return WYDatetime(td);
}

WYString WYAttachmentBody::GetFilepath() const { return RequireAttached()->Filepath; }

unsigned long WYAttachmentBody::GetFileSize() const { return RequireAttached()->FileObject.FileSize; }

// Only the low four bits count, and only the value 1 answers yes; 0x11 does, 2 does not.
int WYAttachmentBody::IsCompressed() const { return (RequireAttached()->FileObject.CompressionType & 0xF) == 1; }

int WYAttachmentBody::IsFilePrivate() const { return (RequireAttached()->FileObject.FileAttributes & 0x0002) != 0; }

int WYAttachmentBody::IsFileReadOnly() const { return (RequireAttached()->FileObject.FileAttributes & 0x0001) != 0; }

int WYAttachmentBody::IsInRichText() const { return (RequireAttached()->FileObject.Flags & FILEFLAG_INDOC) != 0; }

int WYAttachmentBody::IsSigned() const { return (RequireAttached()->FileObject.Flags & FILEFLAG_SIGN) != 0; }

unsigned long WYAttachmentBody::Detach(const WYString& path) {
    if (const unsigned long status = CheckAttached()) return WYCheckStatus(status);
    if (path.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    // The note's decryption key goes along with the extraction, which is why Decrypt stores it and
    // Encrypt clears it.
    return WYCheckStatus(EngNoteExtractFile(Note->GetNoteHandle(), Item, path.GetBuf(), Note->GetDecryptionKey()));
}

unsigned long WYAttachmentBody::SetAttachmentName(const WYString& name) {
    if (const unsigned long status = CheckAttached()) return WYCheckStatus(status);
    const DWORD newLength = name.GetBufLength();
    const DWORD oldLength = FileObject.FileNameLength;
    // ReadRecord made sure that the old name lies inside the value, so the subtraction for the
    // trailing bytes does not wrap.
    const DWORD record = fileObjectLength();
    // What follows the old name in the value (the writer's padding, for one).
    const DWORD after = ValueSize - 2 - record - oldLength;
    // With a 40-byte record, a 5-byte name and 1 trailing byte, the value has 2 + 40 + 5 + 1 = 48
    // bytes; a 10-byte name makes it 53.
    const DWORD newSize = 2 + record + newLength + after;
    // The length has to fit the record's WORD field and the whole value the item limit. Both are
    // tested before anything is changed.
    if (newLength > 0xFFFF || newSize > ITEM_MAX_VALUE) return WYCheckStatus(WYERR_STRING_TOO_LONG);
    try {
        // The new value is staged apart and then written over the resized value, so that a
        // shorter name never reads past the shrunk value and the bytes after the name stay.
        std::vector<unsigned char> staged(newSize);
        {
            // This lock ends before the resize, which may move the value; the write below locks it
            // afresh.
            const wy::ValueLock source(this);
            // The new length goes into a copy, so FileObject still describes the old value if a
            // later step fails.
            FILEOBJECT updated = FileObject;
            updated.FileNameLength = static_cast<WORD>(newLength);
            // The type word is carried over unchanged.
            std::memcpy(staged.data(), source.get(), 2);
            void* cursor = staged.data() + 2;
            EngOdsWrite(&cursor, _FILEOBJECT, &updated, 1);
            std::memcpy(staged.data() + 2 + record, name.GetBuf(), newLength);
            // The source offset uses the old name length and the target offset the new one, so the
            // trailing bytes move with the end of the name.
            std::memcpy(staged.data() + 2 + record + newLength, source.get() + 2 + record + oldLength, after);
        }
        // A name of the same length needs no resize and is simply written over.
        if (newSize != ValueSize) {
            const unsigned long resized = SetValueSize(newSize);
            if (resized) return WYCheckStatus(resized);
        }
        {
            const wy::ValueLock target(this);
            std::memcpy(target.get(), staged.data(), newSize);
        }
        // The members follow only once the value is written, so a refused resize or a thrown
        // status leaves the old name in them.
        FileObject.FileNameLength = static_cast<WORD>(newLength);
        AttachmentName = name;
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

unsigned long WYAttachmentBody::ReadObjectData(unsigned long offset, unsigned long length, MEMHANDLE* data) {
    // Cleared before any check, so a call refused below leaves a null handle instead of an old
    // one.
    if (data) *data = NULLHANDLE;
    if (const unsigned long status = CheckAttached()) return WYCheckStatus(status);
    if (!data) return WYCheckStatus(WYERR_NULL_POINTER);
    try {
        // On success the block belongs to the caller, who has to free it as ReadObjectBytes does.
        return WYCheckStatus(EngObjectRead(DatabaseHandle(), FileObject.ObjectId, offset, length, data));
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
}

unsigned long WYAttachmentBody::WriteObjectData(unsigned long offset, unsigned long length, MEMHANDLE data) {
    if (const unsigned long status = CheckAttached()) return WYCheckStatus(status);
    try {
        // The engine takes the memory handle before offset and length, unlike this method. The
        // block is not freed here and stays with the caller.
        return WYCheckStatus(EngObjectWrite(DatabaseHandle(), FileObject.ObjectId, data, offset, length));
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
}

unsigned long WYAttachmentBody::WriteObjectBytes(unsigned long offset, unsigned long length, const void* bytes) {
    if (const unsigned long status = CheckAttached()) return WYCheckStatus(status);
    // Null bytes are accepted only with a length of 0.
    if (length && !bytes) return WYCheckStatus(WYERR_NULL_POINTER);
    MEMHANDLE block = NULLHANDLE;
    // The engine writes from a memory handle, so the bytes are first copied into a block of its
    // own.
    const STATUS allocated = EngMemAlloc(0, length, &block);
    if (allocated != NOERROR) return WYCheckStatus(allocated);
    {
        const wy::MemLock lock(block);
        if (length) std::memcpy(lock.get(), bytes, length);
    }
    // WriteObjectData turns a thrown status into a returned one, so the free below is reached in
    // that case too.
    const unsigned long written = WriteObjectData(offset, length, block);
    // The result of the free is set aside, so that the caller learns how the write went.
    wy::Unreported(EngMemFree(block));
    return written;
}

// The buffer must have room for length bytes.
unsigned long WYAttachmentBody::ReadObjectBytes(unsigned long offset, unsigned long length, void* buffer) {
    if (length && !buffer) return WYCheckStatus(WYERR_NULL_POINTER);
    MEMHANDLE block = NULLHANDLE;
    const unsigned long read = ReadObjectData(offset, length, &block);
    // The status has already been through WYCheckStatus in ReadObjectData, so it is returned as it
    // is.
    if (read) return read;
    {
        const wy::MemLock lock(block);
        if (length) std::memcpy(buffer, lock.get(), length);
    }
    wy::Unreported(EngMemFree(block));
    return 0;
}

// Only Note is asserted here; the attached test of the other methods is not made.
WYStorageElement WYAttachmentBody::GetStorageElement() {
    WY_ASSERT(Note != nullptr, kModule);
    return WYStorageElement(Note->GetDatabaseBody(), FileObject.ObjectId);
}

// ---- The handle ------------------------------------------------------------------------------

namespace {

// An item handle may become an attachment handle when it is a plain or attachment handle
// whose body is null or an attachment body.
void requireAttachmentItem(const WYItem& item) {
    if (!WYIsPendrelInitialized()) wy::Throw(WYERR_NOT_INITIALIZED);
    const WYCLASSID cls = item.GetClassID();
    if (cls != WYCLASSID_WYATTACHMENT && cls != WYCLASSID_WYITEM) wy::Throw(WYERR_ITEM_TYPE);
    // The handle's class alone is not enough, since a plain item handle can hold a body of another
    // type. A null body passes and gives an attachment handle without a body.
    const WYBody* body = item.GetBody();
    if (body && body->GetClassID() != WYCLASSID_WYATTACHMENTBODY) wy::Throw(WYERR_ITEM_TYPE);
}

}  // namespace

WYAttachment::WYAttachment() = default;

WYAttachment::WYAttachment(const WYAttachment& other) : WYItem(other) {}

// The base starts empty and takes the item only after the check, so a refused item is never bound.
WYAttachment::WYAttachment(const WYItem& item) : WYItem() {
    requireAttachmentItem(item);
    WYItem::operator=(item);
}

WYAttachment::~WYAttachment() = default;

WYAttachment& WYAttachment::operator=(const WYAttachment& other) {
    if (&other != this) WYItem::operator=(other);
    return *this;
}

WYAttachment& WYAttachment::operator=(const WYItem& item) {
    if (&item == this) return *this;
    // Checked before the assignment, so a refused item leaves this handle with the body it had.
    requireAttachmentItem(item);
    WYItem::operator=(item);
    return *this;
}

WYCLASSID WYAttachment::GetClassID() const { return WYCLASSID_WYATTACHMENT; }

// The cast is unchecked and relies on the test made when a plain item was taken in. A null Body
// gives a null result.
WYAttachmentBody* WYAttachment::GetAttachmentBody() const { return static_cast<WYAttachmentBody*>(Body); }

// Tests only that there is a body; whether that body is still attached to an open note is tested
// in its own getters.
const WYAttachmentBody* WYAttachment::Require() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return GetAttachmentBody();
}

WYString WYAttachment::GetAttachmentName() const { return Require()->GetAttachmentName(); }
WYATTACHMENTTYPE WYAttachment::GetAttachmentType() const { return Require()->GetAttachmentType(); }
WYDatetime WYAttachment::GetFileLastModified() const { return Require()->GetFileLastModified(); }
WYString WYAttachment::GetFilepath() const { return Require()->GetFilepath(); }
unsigned long WYAttachment::GetFileSize() const { return Require()->GetFileSize(); }
int WYAttachment::IsCompressed() const { return Require()->IsCompressed(); }
int WYAttachment::IsFilePrivate() const { return Require()->IsFilePrivate(); }
int WYAttachment::IsFileReadOnly() const { return Require()->IsFileReadOnly(); }
int WYAttachment::IsInRichText() const { return Require()->IsInRichText(); }
int WYAttachment::IsSigned() const { return Require()->IsSigned(); }

// Reports a missing body as a status instead of throwing, because it has a status to return.
unsigned long WYAttachment::Detach(const WYString& path) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetAttachmentBody()->Detach(path);
}

// ---- The array -------------------------------------------------------------------------------

WYAttachmentArray::WYAttachmentArray() = default;
WYAttachmentArray::WYAttachmentArray(const WYAttachmentArray& other) : WYItemArray(other) {}
WYAttachmentArray::~WYAttachmentArray() = default;

WYAttachmentArray& WYAttachmentArray::operator=(const WYAttachmentArray& other) {
    if (&other != this) WYItemArray::operator=(other);
    return *this;
}

WYCLASSID WYAttachmentArray::GetClassID() const { return WYCLASSID_WYATTACHMENTARRAY; }

// The element comes from the base as a plain item and passes the checking constructor, so one with
// a body of another type throws WYERR_ITEM_TYPE.
WYAttachment WYAttachmentArray::operator[](unsigned long index) const { return WYAttachment(WYItemArray::operator[](index)); }
