// OLE objects: the body of a "$OLEOBJINFO" item (its information record, read when the body is
// built, and the four strings behind it), writing the storage back to disk, handing the storage
// out as a byte array or a compound file, and the OLE-object handle and array.
#include "wynoteint.h"
#include "wyextfile.h"
#include "wyoleobj.h"
#include "wynote.h"

#include <cstdlib>

namespace {

// Keeps a decoded copy of the item's record, Info, beside the raw value and turns string and flag
// calls into reads and rewrites of that value. String setters pass through ReplaceString, which
// reads the four strings and hands them to WriteStrings; flag and class ID setters rewrite just
// the record. Writers refresh Info only after the value is written, because ReadStrings takes its
// lengths from Info. Extraction and storage access need a body in an open note, while string
// changes need one outside a note. WYOLEObject forwards to the body after checking that a generic
// item really holds one.
constexpr const char* kModule = "wyoleobj";
constexpr char kInfoItem[] = "$OLEOBJINFO";

// Size of the record in its stored form, which need not equal sizeof(WYOLEObjectInfo). Offsets
// into the value must use this length.
DWORD recordLength() { return ODSLength(_CDOLEOBJ_INFO); }

// The record's four string lengths in order.
void stringLengths(const WYOLEObjectInfo& info, WORD lengths[4]) {
    // This order is also the order of the strings in the value and of the index that ReadString
    // and ReplaceString take: 0 attachment name, 1 user type, 2 field name, 3 text index name.
    // Changing it here alone would make the lengths belong to the wrong strings.
    lengths[0] = info.AttachmentNameLength;
    lengths[1] = info.UserTypeLength;
    lengths[2] = info.FieldNameLength;
    lengths[3] = info.TextIndexNameLength;
}

// Composite "$OLEOBJINFO" items whose value carries the record get an OLE-object body; any
// other value stays a plain item body.
WYItemBody* makeOLEObjectBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size) {
    // The test must come before the construction, since the OLE body's constructor asserts a
    // composite value long enough for the type word and the record.
    if (WYOLEObjectBody::IsInfoValue(type, value, size)) return new WYOLEObjectBody(note, item, type, flags, value, size);
    return new WYItemBody(note, item, type, flags, value, size);
}

// A namespace-scope object, so the factory is handed over during static initialization, without a
// call from elsewhere in this code.
const wy::CompositeBodyRegistration registration(kInfoItem, makeOLEObjectBody);

}  // namespace

// ---- The body --------------------------------------------------------------------------------

int WYOLEObjectBody::IsInfoValue(WORD type, BLOCKID value, DWORD size) {
    // The 2 is the type word ahead of the record. The size is tested first, so a value too short
    // for a record is turned down before its content is looked at.
    return size >= recordLength() + 2 && WYIsOLEObjectInfoItem(type, value, size) ? 1 : 0;
}

WYOLEObjectBody::WYOLEObjectBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size)
    : WYItemBody(note, item, type, flags, value, size) {
    WY_ASSERT_TEXT(type == TYPE_COMPOSITE && size >= recordLength() + 2,
                   "(itemtype == TYPE_COMPOSITE) && (valuesize >= (WYINT) (ODSLength(_CDOLEOBJ_INFO) + 2))", kModule);
    // Offset 2 skips the type word. Info then serves as the cached record from which ReadStrings
    // takes the string lengths.
    ReadODS(2, _CDOLEOBJ_INFO, &Info);
}

WYOLEObjectBody::~WYOLEObjectBody() = default;

WYCLASSID WYOLEObjectBody::GetClassID() const { return WYCLASSID_WYOLEOBJECTBODY; }

// Gives a plain status and leaves WYCheckStatus to the caller. Note is tested for null before
// Note->IsOpen() is called, so the order of the conditions matters.
unsigned long WYOLEObjectBody::CheckAttached() const {
    if (!IsOpen() || IsDeleted() || !Note || !Note->IsOpen() || (Item.pool == 0 && Item.block == 0))
        return WYERR_OBJECT_NOT_INITIALIZED;
    return 0;
}

// Reads the strings whose pointers are given; a null length or text pointer skips that half.
// Returned texts are malloc'd and null-terminated, and the caller must free them. An empty string
// gives length 0 and a null text, not an empty buffer.
unsigned long WYOLEObjectBody::ReadStrings(WORD* length1, char** text1, WORD* length2, char** text2, WORD* length3,
                                           char** text3, WORD* length4, char** text4) {
    WORD* lengths[4] = {length1, length2, length3, length4};
    char** texts[4] = {text1, text2, text3, text4};
    // Outputs are cleared before the first check, so after an early failure the caller finds null
    // texts and can free them without harm.
    for (int i = 0; i < 4; ++i) {
        if (lengths[i]) *lengths[i] = 0;
        if (texts[i]) *texts[i] = nullptr;
    }
    if ((Note && Item.pool == 0 && Item.block == 0) || !HasValue()) return WYERR_ITEM_NO_VALUE;
    if (ValueSize < recordLength() + 2) return WYERR_ITEM_OFFSET;
    WORD stored[4];
    stringLengths(Info, stored);
    const wy::ValueLock lock(this);
    // The lengths come from the record, so their sum is checked against the real value size before
    // a byte is copied. With lengths 4, 0, 3 and 5 the value must hold at least recordLength() +
    // 14 bytes.
    if (ValueSize < DWORD(recordLength()) + 2 + stored[0] + stored[1] + stored[2] + stored[3]) return WYERR_ITEM_OFFSET;
    // The strings lie back to back from here without terminators. With lengths 4, 0, 3 and 5 they
    // start at 0, 4, 4 and 7 from this point.
    const unsigned char* cursor = lock.get() + 2 + recordLength();
    for (int i = 0; i < 4; ++i) {
        if (stored[i] && (lengths[i] || texts[i])) {
            if (texts[i]) {
                // The unsigned 1 leaves room for the terminator; a string of 65535 bytes takes a
                // buffer of 65536.
                char* buffer = static_cast<char*>(std::malloc(stored[i] + 1u));
                if (!buffer) {
                    // Frees the texts already made for lower indexes and nulls them, so a failed
                    // call leaves the caller no buffers to release.
                    for (int j = 0; j < i; ++j)
                        if (texts[j]) {
                            std::free(*texts[j]);
                            *texts[j] = nullptr;
                        }
                    return WYERR_NO_MEMORY;
                }
                std::memcpy(buffer, cursor, stored[i]);
                buffer[stored[i]] = '\0';
                *texts[i] = buffer;
            }
            if (lengths[i]) *lengths[i] = stored[i];
        }
        // Advances even when the caller did not ask for this string; otherwise the next one would
        // be read from the wrong place.
        cursor += stored[i];
    }
    return 0;
}

// Replaces the four strings together, because changing one length moves the strings behind it. The
// new value is built in a separate buffer and then copied over the old one. A null text is stored
// as an empty string, so a caller that wants to keep a string must pass it again, as ReplaceString
// does.
unsigned long WYOLEObjectBody::WriteStrings(WORD length1, const char* text1, WORD length2, const char* text2,
                                            WORD length3, const char* text3, WORD length4, const char* text4) {
    // A body that belongs to a note is refused here, before the value is touched.
    if (Note) return WYCheckStatus(WYERR_ITEM_IN_NOTE);
    if (!HasValue()) return WYCheckStatus(WYERR_ITEM_NO_VALUE);
    const char* texts[4] = {text1, text2, text3, text4};
    const WORD given[4] = {length1, length2, length3, length4};
    WORD fresh[4];
    // A null text forces its length to 0, so a length given without a text can't lead to a read
    // through a null pointer below.
    for (int i = 0; i < 4; ++i) fresh[i] = texts[i] ? given[i] : 0;
    try {
        std::vector<unsigned char> staged;
        WYOLEObjectInfo record;
        {
            const wy::ValueLock lock(this);
            void* cursor = lock.get() + 2;
            // The record is read from the value itself, not from Info, so its other fields, such
            // as the flags and class ID, are carried over as stored.
            EngOdsRead(&cursor, _CDOLEOBJ_INFO, &record, 1);
            WORD old[4];
            stringLengths(record, old);
            const DWORD oldTotal = DWORD(recordLength()) + 2 + old[0] + old[1] + old[2] + old[3];
            // Guards the subtraction that follows: rest is unsigned and would wrap to a huge count
            // if the old lengths claimed more than the value holds.
            if (ValueSize < oldTotal) return WYCheckStatus(WYERR_ITEM_OFFSET);
            const DWORD rest = ValueSize - oldTotal;
            record.AttachmentNameLength = fresh[0];
            record.UserTypeLength = fresh[1];
            record.FieldNameLength = fresh[2];
            record.TextIndexNameLength = fresh[3];
            staged.resize(2 + recordLength());
            // The type word is kept as it was; only the record and what follows it are built anew.
            std::memcpy(staged.data(), lock.get(), 2);
            void* out = staged.data() + 2;
            EngOdsWrite(&out, _CDOLEOBJ_INFO, &record, 1);
            for (int i = 0; i < 4; ++i)
                if (fresh[i]) staged.insert(staged.end(), texts[i], texts[i] + fresh[i]);
            // Bytes behind the old strings are carried over after the new ones. With old strings
            // of 12 bytes in total they begin at recordLength() + 14 in the old value.
            staged.insert(staged.end(), lock.get() + oldTotal, lock.get() + oldTotal + rest);
        }
        // The lock on the old value has ended with its scope, so no pointer from it is in use
        // while the value grows. The staged copy no longer depends on the old memory.
        if (staged.size() > ValueSize) {
            const unsigned long grown = SetValueSize(static_cast<unsigned long>(staged.size()));
            if (grown) return WYCheckStatus(grown);
        }
        {
            // Takes a fresh lock, since a pointer obtained before the resize may no longer be
            // valid.
            const wy::ValueLock lock(this);
            std::memcpy(lock.get(), staged.data(), staged.size());
        }
        // Info changes only once the value has been written. If it kept the old lengths, the next
        // ReadStrings would cut the strings at the wrong places.
        Info = record;
        SetDirty(1);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

// The index must be 0 to 3. Only the chosen pair of pointers is passed, so at most one buffer is
// allocated. A missing value reads as an empty string; other failures are thrown as their status.
WYString WYOLEObjectBody::ReadString(int index) {
    WORD lengths[4] = {};
    char* texts[4] = {};
    const unsigned long status =
        ReadStrings(index == 0 ? &lengths[0] : nullptr, index == 0 ? &texts[0] : nullptr,
                    index == 1 ? &lengths[1] : nullptr, index == 1 ? &texts[1] : nullptr,
                    index == 2 ? &lengths[2] : nullptr, index == 2 ? &texts[2] : nullptr,
                    index == 3 ? &lengths[3] : nullptr, index == 3 ? &texts[3] : nullptr);
    if (status == WYERR_ITEM_NO_VALUE) return WYString();
    if (status) wy::Throw(status);
    WYString result = texts[index] ? wy::EngineString(texts[index], lengths[index]) : WYString();
    // Freed only after the result has been built from it. For an empty string the pointer is null,
    // which free accepts.
    std::free(texts[index]);
    return result;
}

WYString WYOLEObjectBody::GetAttachmentName() { return ReadString(0); }
WYString WYOLEObjectBody::GetOLEUserType() { return ReadString(1); }
WYString WYOLEObjectBody::GetFieldName() { return ReadString(2); }
WYString WYOLEObjectBody::GetTextIndexName() { return ReadString(3); }

void WYOLEObjectBody::GetOLEClassID(WYOLEGUID* id) const {
    static_assert(sizeof(WYOLEGUID) == 16, "class ID is 16 bytes");
    std::memcpy(id, Info.ClassID, 16);
}

// Reads the record afresh, changes the given bit and writes the record back at the same offset.
// The record keeps its length, so the strings behind it don't move. Clearing bit 4 in flags 5, for
// example, leaves 1.
unsigned long WYOLEObjectBody::SetFlag(int value, unsigned long bit) {
    WYOLEObjectInfo record;
    unsigned long status = ReadODS(2, _CDOLEOBJ_INFO, &record);
    if (status) return status;
    if (value)
        record.Flags |= static_cast<DWORD>(bit);
    else
        record.Flags &= ~static_cast<DWORD>(bit);
    status = WriteODS(2, _CDOLEOBJ_INFO, &record);
    // Info follows only a successful write, so after a failure it still shows the earlier record.
    if (status == 0) Info = record;
    return status;
}

unsigned long WYOLEObjectBody::SetOLEClassID(const WYOLEGUID* id) {
    if (!id) return WYCheckStatus(WYERR_NULL_POINTER);
    WYOLEObjectInfo record;
    unsigned long status = ReadODS(2, _CDOLEOBJ_INFO, &record);
    if (status) return status;
    std::memcpy(record.ClassID, id, 16);
    status = WriteODS(2, _CDOLEOBJ_INFO, &record);
    if (status == 0) Info = record;
    return status;
}

// Changes one string by reading the four, swapping the one at index and writing them back.
// WriteStrings needs them together because it would store a missing one as empty.
unsigned long WYOLEObjectBody::ReplaceString(int index, const WYString& text) {
    // The setters write only free-standing values; that answer needs no read of the strings.
    if (Note) return WYCheckStatus(WYERR_ITEM_IN_NOTE);
    // Lengths are stored as WORDs, so 65535 bytes is the limit; 65536 would be cut to 0 by the
    // cast below.
    if (text.GetBufLength() > 0xFFFF) return WYCheckStatus(WYERR_STRING_TOO_LONG);
    WORD lengths[4] = {};
    char* texts[4] = {};
    const unsigned long read =
        ReadStrings(&lengths[0], &texts[0], &lengths[1], &texts[1], &lengths[2], &texts[2], &lengths[3], &texts[3]);
    if (read) return WYCheckStatus(read);
    lengths[index] = static_cast<WORD>(text.GetBufLength());
    // The old text is released and its slot nulled, so the loop at the end doesn't free it a
    // second time.
    std::free(texts[index]);
    texts[index] = nullptr;
    // The write list is kept apart from texts because the new text belongs to the WYString and
    // must not reach free.
    const char* writes[4] = {texts[0], texts[1], texts[2], texts[3]};
    writes[index] = text.GetBuf();
    const unsigned long status = WriteStrings(lengths[0], writes[0], lengths[1], writes[1], lengths[2], writes[2],
                                              lengths[3], writes[3]);
    for (char* t : texts) std::free(t);
    return status;
}

unsigned long WYOLEObjectBody::SetFieldName(const WYString& name) { return ReplaceString(2, name); }
unsigned long WYOLEObjectBody::SetOLEUserType(const WYString& type) { return ReplaceString(1, type); }
unsigned long WYOLEObjectBody::SetTextIndexName(const WYString& name) { return ReplaceString(3, name); }

// Asks the engine to extract the object to path, naming it by its attachment name. A closed note
// gets its own status here, which is why CheckAttached, which folds that case into another, is not
// used.
unsigned long WYOLEObjectBody::Detach(const WYString& path, unsigned short mode) {
    if (!IsOpen() || IsDeleted() || !Note || (Item.pool == 0 && Item.block == 0))
        return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (!Note->IsOpen()) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (path.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    WORD length = 0;
    char* name = nullptr;
    const unsigned long read = ReadStrings(&length, &name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (read) return WYCheckStatus(read);
    // An empty attachment name is passed as null, not as an empty string.
    const STATUS status = EngObjectOleExtract(Note->GetNoteHandle(), length ? name : nullptr, path.GetBuf(),
                                              Note->GetDecryptionKey(), mode, 0);
    std::free(name);
    return WYCheckStatus(status);
}

// Hands out the attachment as an ILockBytes. On success the caller owns one reference and must
// release it; on failure *lockBytes is null.
unsigned long WYOLEObjectBody::GetOLEILockBytes(void** lockBytes) {
    if (!lockBytes) return WYCheckStatus(WYERR_NULL_POINTER);
    *lockBytes = nullptr;
    if (const unsigned long status = CheckAttached()) return WYCheckStatus(status);
    // Declared outside the try so that the handler can delete an adapter already made when a later
    // call throws.
    WYExtendableFileLockBytes* adapter = nullptr;
    try {
        const WYString name = GetAttachmentName();
        WYNote note = GetNote();
        WYAttachment table;
        unsigned long status = note.GetAttachment(name, &table);
        // WYERR_NO_MATCH is not a failure here: it means no attachment of that name exists yet,
        // and the adapter creates one below.
        if (status && status != WYERR_NO_MATCH) return status;
        // The handler catches only unsigned long, so the nothrow form turns a failed allocation
        // into a status instead of an exception that would pass it by.
        adapter = new (std::nothrow) WYExtendableFileLockBytes();
        if (!adapter) return WYCheckStatus(WYERR_NO_MEMORY);
        status = status == WYERR_NO_MATCH ? adapter->CreateNew(note, name) : adapter->OpenExisting(note, name);
        if (status) {
            delete adapter;
            return WYCheckStatus(status);
        }
    } catch (unsigned long thrown) {
        delete adapter;
        return WYCheckStatus(thrown);
    }
    // Taken only on success, for the caller. Earlier exits delete the adapter directly, before a
    // reference has been handed out.
    adapter->AddRef();
    *lockBytes = static_cast<ILockBytes*>(adapter);
    return 0;
}

unsigned long WYOLEObjectBody::GetOLEIStorage(unsigned long mode, void** storage) {
    if (!storage) return WYCheckStatus(WYERR_NULL_POINTER);
    *storage = nullptr;
    void* bytes = nullptr;
    const unsigned long status = GetOLEILockBytes(&bytes);
    if (status) return status;
    // The cast names the same interface that GetOLEILockBytes stored; going from void* to another
    // base or to the adapter class could give a wrong pointer.
    auto* lockBytes = static_cast<ILockBytes*>(bytes);
    IStorage* opened = nullptr;
    const HRESULT hr = StgOpenStorageOnILockBytes(lockBytes, nullptr, static_cast<std::uint32_t>(mode), nullptr, 0,
                                                  &opened);
    // The storage keeps its own reference to the byte array.
    lockBytes->Release();
    // The HRESULT is not passed on; the various open failures are reported as this one status.
    if (FAILED(hr) || !opened) return WYCheckStatus(WYERR_OLE_CANNOT_OPEN);
    *storage = opened;
    return 0;
}

// ---- The handle ------------------------------------------------------------------------------

namespace {

// Accepts a plain WYItem or WYOLEObject handle whose body, if it has one, is an OLE-object body. A
// handle without a body passes, and GetOLEObjectBody throws later when it is used.
void requireOLEObjectItem(const WYItem& item) {
    if (!WYIsPendrelInitialized()) wy::Throw(WYERR_NOT_INITIALIZED);
    const WYCLASSID cls = item.GetClassID();
    if (cls != WYCLASSID_WYOLEOBJECT && cls != WYCLASSID_WYITEM) wy::Throw(WYERR_ITEM_TYPE);
    const WYBody* body = item.GetBody();
    if (body && body->GetClassID() != WYCLASSID_WYOLEOBJECTBODY) wy::Throw(WYERR_ITEM_TYPE);
}

}  // namespace

WYOLEObject::WYOLEObject() = default;

WYOLEObject::WYOLEObject(const WYOLEObject& other) : WYItem(other) {}

WYOLEObject::WYOLEObject(const WYItem& item) : WYItem() {
    // Checked before the item is taken over, so a refused item leaves no handle sharing its body.
    requireOLEObjectItem(item);
    WYItem::operator=(item);
}

WYOLEObject::~WYOLEObject() = default;

WYOLEObject& WYOLEObject::operator=(const WYOLEObject& other) {
    if (&other != this) WYItem::operator=(other);
    return *this;
}

WYOLEObject& WYOLEObject::operator=(const WYItem& item) {
    if (&item == this) return *this;
    // Throws before the assignment, so this handle keeps its former body when the item is refused.
    requireOLEObjectItem(item);
    WYItem::operator=(item);
    return *this;
}

WYCLASSID WYOLEObject::GetClassID() const { return WYCLASSID_WYOLEOBJECT; }

WYOLEObjectBody* WYOLEObject::GetOLEObjectBody() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    // The cast is unchecked at run time; it relies on requireOLEObjectItem having refused bodies
    // of other classes.
    return static_cast<WYOLEObjectBody*>(Body);
}

int WYOLEObject::GetScriptedFlag() const { return (GetOLEObjectBody()->GetOLEFlags() & WYOLEFLAG_SCRIPTED) != 0; }
int WYOLEObject::GetRunReadOnlyFlag() const { return (GetOLEObjectBody()->GetOLEFlags() & WYOLEFLAG_RUN_READONLY) != 0; }
int WYOLEObject::GetIsOLEControlFlag() const { return (GetOLEObjectBody()->GetOLEFlags() & WYOLEFLAG_IS_CONTROL) != 0; }
int WYOLEObject::GetFitToWindowFlag() const { return (GetOLEObjectBody()->GetOLEFlags() & WYOLEFLAG_FIT_TO_WINDOW) != 0; }
int WYOLEObject::GetFitBelowFieldsFlag() const {
    return (GetOLEObjectBody()->GetOLEFlags() & WYOLEFLAG_FIT_BELOW_FIELDS) != 0;
}
int WYOLEObject::GetUpdateFromDocumentFlag() const {
    return (GetOLEObjectBody()->GetOLEFlags() & WYOLEFLAG_UPDATE_FROM_DOCUMENT) != 0;
}
int WYOLEObject::GetIncludeRichTextFlag() const {
    return (GetOLEObjectBody()->GetOLEFlags() & WYOLEFLAG_INCLUDE_RICHTEXT) != 0;
}

unsigned long WYOLEObject::SetScriptedFlag(int on) { return GetOLEObjectBody()->SetFlag(on, WYOLEFLAG_SCRIPTED); }
unsigned long WYOLEObject::SetRunReadOnlyFlag(int on) {
    return GetOLEObjectBody()->SetFlag(on, WYOLEFLAG_RUN_READONLY);
}
unsigned long WYOLEObject::SetIsOLEControlFlag(int on) {
    return GetOLEObjectBody()->SetFlag(on, WYOLEFLAG_IS_CONTROL);
}
unsigned long WYOLEObject::SetFitToWindowFlag(int on) {
    return GetOLEObjectBody()->SetFlag(on, WYOLEFLAG_FIT_TO_WINDOW);
}
unsigned long WYOLEObject::SetFitBelowFieldsFlag(int on) {
    return GetOLEObjectBody()->SetFlag(on, WYOLEFLAG_FIT_BELOW_FIELDS);
}
unsigned long WYOLEObject::SetUpdateFromDocumentFlag(int on) {
    return GetOLEObjectBody()->SetFlag(on, WYOLEFLAG_UPDATE_FROM_DOCUMENT);
}
unsigned long WYOLEObject::SetIncludeRichTextFlag(int on) {
    return GetOLEObjectBody()->SetFlag(on, WYOLEFLAG_INCLUDE_RICHTEXT);
}

WYString WYOLEObject::GetFieldName() const { return GetOLEObjectBody()->GetFieldName(); }
WYString WYOLEObject::GetOLEUserType() const { return GetOLEObjectBody()->GetOLEUserType(); }
WYString WYOLEObject::GetAttachmentName() const { return GetOLEObjectBody()->GetAttachmentName(); }
unsigned long WYOLEObject::SetFieldName(const WYString& name) { return GetOLEObjectBody()->SetFieldName(name); }
unsigned long WYOLEObject::SetOLEUserType(const WYString& type) { return GetOLEObjectBody()->SetOLEUserType(type); }

unsigned long WYOLEObject::GetOLEClassID(WYOLEGUID* id) const {
    // The body copies 16 bytes to id without a null test of its own, so the pointer is checked
    // here.
    WY_ASSERT(id != nullptr, kModule);
    GetOLEObjectBody()->GetOLEClassID(id);
    return 0;
}

unsigned long WYOLEObject::SetOLEClassID(WYOLEGUID* id) { return GetOLEObjectBody()->SetOLEClassID(id); }
WYOLECLIPBOARDFORMAT WYOLEObject::GetOLEClipboardFormat() const { return GetOLEObjectBody()->GetOLEClipboardFormat(); }
int WYOLEObject::IsInRichText() const { return GetOLEObjectBody()->IsInRichText(); }
unsigned long WYOLEObject::Detach(const WYString& path) { return GetOLEObjectBody()->Detach(path, 1); }
unsigned long WYOLEObject::GetOLEILockBytes(void** lockBytes) {
    return GetOLEObjectBody()->GetOLEILockBytes(lockBytes);
}
unsigned long WYOLEObject::GetOLEIStorage(unsigned long mode, void** storage) {
    return GetOLEObjectBody()->GetOLEIStorage(mode, storage);
}

// ---- The array -------------------------------------------------------------------------------

WYOLEObjectArray::WYOLEObjectArray() = default;
WYOLEObjectArray::WYOLEObjectArray(const WYOLEObjectArray& other) : WYItemArray(other) {}
WYOLEObjectArray::~WYOLEObjectArray() = default;

WYOLEObjectArray& WYOLEObjectArray::operator=(const WYOLEObjectArray& other) {
    if (&other != this) WYItemArray::operator=(other);
    return *this;
}

WYCLASSID WYOLEObjectArray::GetClassID() const { return WYCLASSID_WYOLEOBJECTARRAY; }

// The base array's element is converted through the checking constructor, so an element that is
// not an OLE object throws WYERR_ITEM_TYPE.
WYOLEObject WYOLEObjectArray::operator[](unsigned long index) const { return WYOLEObject(WYItemArray::operator[](index)); }
