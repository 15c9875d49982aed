// Items: item bodies (a value in engine memory, its type word and size, and the item of a note
// record it stands for), item handles, the library's item types and the appending of items
// with the summary flag.
#include "wynoteint.h"
#include "wydtime.h"
#include "wynote.h"

#include <cstdlib>
#include <limits>

namespace {

constexpr const char* kModule = "wyitem";
constexpr WORD kValueMemoryType = 0x4000;
constexpr std::uint32_t kRangeHeader = 6;  // type word, list count, range count

// Widening one operand to 64 bits keeps the sum from wrapping where unsigned long has 32 bits:
// offset 0xFFFFFFFF with count 2 stays large and is refused. An offset equal to size passes with
// count 0.
bool inRange(unsigned long offset, unsigned long count, std::uint32_t size) {
    return static_cast<unsigned long long>(offset) + count <= size;
}

// Why count bytes at offset of a body's value (size bytes) cannot be read, 0 when they can: the
// item of the note record is gone or there is no value (0xC0000040), or the bytes lie outside
// the value (0xC0000043).
unsigned long unreadable(const WYItemBody& body, unsigned long offset, unsigned long count, std::uint32_t size) {
    // A body in a note with a zero block ID stands for an item that is gone, so its value is
    // refused even if the body still has a value address. A free-standing body has no item, which
    // is why the note is tested first.
    const BLOCKID item = body.GetItemBlockID();
    if (body.GetNoteBody() && item.pool == 0 && item.block == 0) return WYERR_ITEM_NO_VALUE;
    if (!body.HasValue()) return WYERR_ITEM_NO_VALUE;
    return inRange(offset, count, size) ? 0 : WYERR_ITEM_OFFSET;
}

// The same for writing, which only a free-standing value takes (0xC000003F).
unsigned long unwritable(const WYItemBody& body, unsigned long offset, unsigned long count, std::uint32_t size) {
    // The note is tested before the value and the range, so a body in a note gets the same answer
    // whatever offset and count are asked for.
    if (body.GetNoteBody()) return WYERR_ITEM_IN_NOTE;
    if (!body.HasValue()) return WYERR_ITEM_NO_VALUE;
    return inRange(offset, count, size) ? 0 : WYERR_ITEM_OFFSET;
}

// The class of a body whose value is a list (text, numbers or date/times); asserted.
WYCLASSID requireListClass(const WYItemBody& body) {
    // The class comes from the body's GetClassID, so a body of the plain item class stops here
    // even when its type word is that of a list.
    const WYCLASSID cls = body.GetClassID();
    WY_ASSERT_TEXT(cls == WYCLASSID_WYTEXTBODY || cls == WYCLASSID_WYNUMBERSBODY || cls == WYCLASSID_WYDATETIMESBODY,
                   "classid == WYCLASSID_WYTEXTBODY || classid == WYCLASSID_WYNUMBERSBODY || classid == "
                   "WYCLASSID_WYDATETIMESBODY",
                   kModule);
    return cls;
}

// The types for which appendWithSummary tries the summary flag by itself; a value of another type
// gets it only when the caller passes WYITEMFLAG_SUMMARY.
bool isSummaryType(WORD type) {
    return type == TYPE_NUMBER || type == TYPE_NUMBER_RANGE || type == TYPE_TIME || type == TYPE_TIME_RANGE ||
           type == TYPE_TEXT || type == TYPE_TEXT_LIST;
}

// Reads the first word of a structure at offset 2 of a value, when the value holds the
// structure's stored length (at least minimum bytes of it).
bool readRecordWord(BLOCKID value, DWORD size, WORD code, DWORD minimum, WORD* word) {
    if (value.pool == 0 && value.block == 0) return false;
    // The length asked for is the larger of the stored length and minimum, plus 2 for the type
    // word before the structure. With a minimum of 2, a value shorter than 4 bytes is refused
    // before its memory is locked.
    DWORD need = ODSLength(code);
    if (need < minimum) need = minimum;
    if (size < need + 2u) return false;
    // The lock covers the pool, so the value's own offset in it, value.block, is added before
    // reading. The lock ends with the function, after the word has been copied out.
    const wy::MemLock lock(value.pool);
    if (!lock.get()) return false;
    *word = wy::ReadWord(lock.get() + value.block + 2);
    return true;
}

}  // namespace

// ---- Library item types and value tests -------------------------------------------------------

unsigned long WYItemTypeFromQSFType(unsigned short type, unsigned short, WYCLASSID bodyClass) {
    // A composite says nothing of its use in the type word, so the body's class decides between
    // the special kinds. The listed high codes and 24 pass through unchanged, as do 2 to 22 where
    // no case above takes them; the rest, such as 1 or 23, give 0 for unknown.
    switch (type) {
    case TYPE_COMPOSITE:
        if (bodyClass == WYCLASSID_WYACTIONSBODY) return WYITEMTYPE_ACTIONS;
        if (bodyClass == WYCLASSID_WYFONTTABLEBODY) return WYITEMTYPE_FONTTABLE;
        if (bodyClass == WYCLASSID_WYOLEOBJECTBODY) return WYITEMTYPE_OLEOBJECT;
        return WYITEMTYPE_COMPOSITE;
    case TYPE_NUMBER:
    case TYPE_NUMBER_RANGE:
        return WYITEMTYPE_NUMBERS;
    case TYPE_TIME:
    case TYPE_TIME_RANGE:
        return WYITEMTYPE_DATETIMES;
    case TYPE_TEXT:
    case TYPE_TEXT_LIST:
        return WYITEMTYPE_TEXT;
    case 0x0100:
    case 0x0200:
    case 0x0600:
    case 0x0700:
    case 24:
        return type;
    default:
        return type >= 2 && type <= 22 ? type : 0;
    }
}

int WYIsFileObjectItem(WORD type, BLOCKID value, DWORD size) {
    if (type != TYPE_OBJECT) return 0;
    // The file object begins with the object descriptor {WORD object type, DWORD object ID}.
    WORD objectType = 0;
    if (!readRecordWord(value, size, 58, ODSLength(_OBJECT_DESCRIPTOR), &objectType)) return 0;
    // The two top bits of the type word are masked off before the comparison: 0x8000 counts as
    // object type 0 and matches, 0x0001 does not.
    return (objectType & 0x3FFF) == 0 ? 1 : 0;
}

int WYIsOLEObjectInfoItem(WORD type, BLOCKID value, DWORD size) {
    if (type != TYPE_COMPOSITE) return 0;
    WORD signature = 0;
    if (!readRecordWord(value, size, 379, 2, &signature)) return 0;
    // The whole word has to match here, unlike in WYIsActionBarItem, where the high byte is free.
    return signature == 0xFFC1 ? 1 : 0;
}

int WYIsActionBarItem(WORD type, BLOCKID value, DWORD size) {
    if (type != TYPE_COMPOSITE) return 0;
    WORD signature = 0;
    if (!readRecordWord(value, size, 360, 2, &signature)) return 0;
    // Only the low byte identifies the record, so 0x12BD matches as well as 0x00BD.
    return (signature & 0xFF) == 0xBD ? 1 : 0;
}

// Tells whether an item can be opened through a handle of the given class. Handle class and body
// class give the same answer, the general item class takes every item, and a class not listed
// takes none. The tests on the type word alone need no access to the value; attachments, actions
// and OLE objects lock it to look at the first record.
int WYIsItemOfHandleClass(WYCLASSID cls, WORD type, BLOCKID value, DWORD size, const char* name, WORD nameLength) {
    switch (cls) {
    case WYCLASSID_WYACTIONS:
    case WYCLASSID_WYACTIONSBODY:
        return WYIsActionBarItem(type, value, size);
    case WYCLASSID_WYATTACHMENT:
    case WYCLASSID_WYATTACHMENTBODY:
        return WYIsFileObjectItem(type, value, size);
    case WYCLASSID_WYDATETIMES:
    case WYCLASSID_WYDATETIMESBODY:
        return type == TYPE_TIME || type == TYPE_TIME_RANGE;
    case WYCLASSID_WYITEM:
    case WYCLASSID_WYITEMBODY:
        return 1;
    case WYCLASSID_WYFONTTABLE:
    case WYCLASSID_WYFONTTABLEBODY:
        // The name comes with a length and needs no terminator, so the length is compared first;
        // that also keeps memcmp within the name. The comparison is case-sensitive.
        return type == TYPE_COMPOSITE && name && nameLength == 6 && std::memcmp(name, "$Fonts", 6) == 0;
    case WYCLASSID_WYRICHTEXT:
    case WYCLASSID_WYRICHTEXTBODY:
        return type == TYPE_COMPOSITE;
    case WYCLASSID_WYLINKS:
        return type == TYPE_LINK_LIST;
    case WYCLASSID_WYNUMBERS:
    case WYCLASSID_WYNUMBERSBODY:
        return type == TYPE_NUMBER || type == TYPE_NUMBER_RANGE;
    case WYCLASSID_WYOLEOBJECT:
    case WYCLASSID_WYOLEOBJECTBODY:
        return WYIsOLEObjectInfoItem(type, value, size);
    case WYCLASSID_WYTEXT:
    case WYCLASSID_WYTEXTBODY:
        return type == TYPE_TEXT || type == TYPE_TEXT_LIST;
    default:
        return 0;
    }
}

// ---- Appending with the summary flag ----------------------------------------------------------

namespace {

// Runs append(engine flags): first with the engine's summary flag when flag 0x0008 asks for it
// and the value's type takes it, then, unless that append gave anything but 0x231, without.
template <class Append>
STATUS appendWithSummary(WORD flags, WORD type, Append append) {
    // The library's own flag is taken out in every case, as the engine gets only its own flags. A
    // caller that sets both flags gets a single append with the summary flag and no second try.
    const WORD engineFlags = static_cast<WORD>(flags & ~WYITEMFLAG_SUMMARY_IF_POSSIBLE);
    if ((flags & WYITEMFLAG_SUMMARY_IF_POSSIBLE) && !(flags & WYITEMFLAG_SUMMARY) && isSummaryType(type)) {
        const STATUS status = append(static_cast<WORD>(engineFlags | WYITEMFLAG_SUMMARY));
        // The status is masked before the comparison because an engine status can carry further
        // bits beside the error code. Any other failure is final and goes back to the caller; only
        // a full summary leads to the second append.
        if ((status & ERR_MASK) != ERR_SUMMARY_TOO_BIG) return status;
    }
    return append(engineFlags);
}

}  // namespace

STATUS WYAppendItem(NOTEHANDLE note, WORD flags, const char* name, WORD nameLength, WORD type, const void* value,
                    DWORD length) {
    // The callback may run twice with different flags, so it holds its arguments by reference and
    // leaves them unchanged.
    return appendWithSummary(flags, type, [&](WORD engineFlags) {
        return EngItemAppend(note, engineFlags, name, nameLength, type, value, length);
    });
}

STATUS wy::AppendItem(NOTEHANDLE note, WORD flags, const char* name, WORD nameLength, WORD type, const void* value,
                      DWORD length, BLOCKID* item, BLOCKID* valueBlock) {
    return appendWithSummary(flags, type, [&](WORD engineFlags) {
        return EngItemAppendEx(note, engineFlags, name, nameLength, type, value, length, item, valueBlock);
    });
}

STATUS WYAppendItemByBlockID(NOTEHANDLE note, WORD flags, const char* name, WORD nameLength, BLOCKID value,
                             DWORD length, BLOCKID* item) {
    // The caller gives no type, so it is read from the value's first word, and only when the
    // choice of the summary flag depends on it. If the memory cannot be locked or holds fewer than
    // two bytes, type stays 0. The lock ends with this block, before the engine is handed the
    // memory.
    WORD type = 0;
    if ((flags & WYITEMFLAG_SUMMARY_IF_POSSIBLE) && !(flags & WYITEMFLAG_SUMMARY)) {
        const wy::MemLock lock(value.pool);
        if (lock.get() && length >= 2) type = wy::ReadWord(lock.get() + value.block);
    }
    return appendWithSummary(flags, type, [&](WORD engineFlags) {
        return EngItemAppendByBlock(note, engineFlags, name, nameLength, value, length, item);
    });
}

namespace {

// New engine memory of size bytes holding a copy of whole, or the type word and the bytes after
// it (none: zero bytes); status.
unsigned long newEngineValue(unsigned short type, const void* whole, const void* afterType, unsigned long size,
                             MEMHANDLE* handle) {
    *handle = NULLHANDLE;
    // On success the caller owns the block and has to free it or hand it to AdoptValue. On failure
    // the handle is null and nothing is left allocated.
    const STATUS status = EngMemAlloc(kValueMemoryType, static_cast<DWORD>(size), handle);
    if (status != NOERROR) return status;
    const wy::MemLock lock(*handle);
    if (!lock.get()) {
        wy::Unreported(EngMemFree(*handle));
        *handle = NULLHANDLE;
        return WYERR_ITEM_NO_VALUE;
    }
    if (whole) {
        // Here whole already begins with its type word, so the type argument is not used. In the
        // other branch size counts the type word too: a size of 10 takes 8 bytes from afterType.
        std::memcpy(lock.get(), whole, size);
    } else {
        wy::WriteWord(lock.get(), type);
        if (afterType && size > 2) std::memcpy(lock.get() + 2, afterType, size - 2);
    }
    return 0;
}

}  // namespace

// ---- WYItemBody: construction and state -------------------------------------------------------

WYItemBody::WYItemBody() {
    Name[0] = 0;
    wy::RequireStarted();
}

// The body refers to the caller's block without kOwnsValue, so Close leaves that memory alone. A
// size below 2 cannot hold the type word and is refused.
WYItemBody::WYItemBody(BLOCKID value, unsigned short type, unsigned long size) {
    Name[0] = 0;
    wy::RequireStarted();
    if (size < 2) wy::Throw(WYERR_INVALID_PARAMETER);
    Value = value;
    ItemType = type;
    ValueSize = static_cast<std::uint32_t>(size);
}

// Unlike the constructor above, this one copies the bytes into a block of its own and sets
// kOwnsValue, so Close frees it. The bytes include the type word. The fields are set only after
// the copy has succeeded, so a throw leaves no block behind.
WYItemBody::WYItemBody(const void* bytes, unsigned short type, unsigned long size) {
    Name[0] = 0;
    wy::RequireStarted();
    if (size < 2 || size > ITEM_MAX_VALUE) wy::Throw(WYERR_INVALID_PARAMETER);
    MEMHANDLE handle = NULLHANDLE;
    const unsigned long status = newEngineValue(type, bytes, nullptr, size, &handle);
    if (status) wy::Throw(status);
    Value = BLOCKID{handle, 0};
    ItemType = type;
    ValueSize = static_cast<std::uint32_t>(size);
    State |= kOwnsValue;
}

// Binds the body to an item of a note. The value stays in the note's memory, so kOwnsValue is not
// set, while the counted reference taken by SetNote keeps the note body alive as long as this one
// refers to it.
WYItemBody::WYItemBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size)
    : WYBody(note ? note->GetSession() : nullptr) {
    Name[0] = 0;
    wy::RequireStarted();
    if (size < 2 || size > ITEM_MAX_VALUE) wy::Throw(WYERR_INVALID_PARAMETER);
    WY_ASSERT(note, kModule);
    SetNote(note);
    Item = item;
    ItemType = type;
    ItemFlags = flags;
    Value = value;
    ValueSize = size;
    // The name can only be asked of an open note, so for a closed one the body starts closed and
    // with an empty name.
    if (!note->IsOpen()) {
        State &= static_cast<std::uint16_t>(~kOpen);
        return;
    }
    WORD length = 0;
    // A name the note body already knows saves the engine call. Either way length has to leave
    // room for the terminator written below.
    if (const char* known = note->GetKnownItemName(item, &length)) {
        std::memcpy(Name, known, length);
    } else {
        const STATUS status = EngItemQuery(note->GetNoteHandle(), item, Name, sizeof Name, &length, nullptr, nullptr,
                                           nullptr, nullptr);
        if (status != NOERROR) {
            // The destructor does not run for an object whose constructor throws, so the reference
            // taken on the note has to be given back here.
            Reset();
            wy::Throw(status);
        }
    }
    NameLength = length;
    Name[length] = 0;
}

WYItemBody::~WYItemBody() {
    try {
        // By now the part of a derived class is gone; the qualified call states that this class's
        // Close is the one that runs.
        WYItemBody::Close();
    } catch (...) {
        // A destructor cannot report a failed check; the body goes either way.
    }
}

WYCLASSID WYItemBody::GetClassID() const { return WYCLASSID_WYITEMBODY; }

void WYItemBody::HandleReleased() {
    // The note record may have been kept only through this body's handle; the call may delete
    // this body with it.
    if (Note && IsHeldByItsNoteOnly()) Note->ItemHandleReleased();
}

void WYItemBody::SetNote(WYNoteBody* note) {
    // The new note is counted before the old one is released, so that setting the same note again
    // cannot drop its last reference in between. Note is changed before the release too, because
    // the release may delete the old note body.
    if (note) ++note->RefCount;
    WYNoteBody* old = Note;
    Note = note;
    if (old) {
        wy::ReleaseReference(old);
    }
}

// Puts the fields back to empty and lets go of the note, without unlocking or freeing engine
// memory. A caller that holds a lock or owns a block has to deal with both first, as Close does.
// Only the malloc memory in LocalValue is freed here.
void WYItemBody::Reset() {
    Count = -1;
    State = 0;
    Item = BLOCKID{0, 0};
    ItemFlags = 0;
    ItemType = 0;
    Value = BLOCKID{0, 0};
    LockedValue = nullptr;
    if (LocalValue) {
        std::free(LocalValue);
        LocalValue = nullptr;
    }
    LockCount = 0;
    ValueSize = 0;
    NameLength = 0;
    Name[0] = 0;
    SetNote(nullptr);
}

// Gives up the lock, then an owned engine block, then the note. A failed free does not stop the
// rest: the body ends up closed all the same, and the status is reported last. A second call finds
// kOpen cleared and returns WYWARN_NOT_OPEN.
unsigned long WYItemBody::Close() {
    if (!(State & kOpen)) return WYWARN_NOT_OPEN;
    UnlockValue(1);
    // The block is freed only when the body owns it. A value kept in LocalValue has the owner flag
    // but pool 0; Reset frees that one.
    const STATUS freed = (State & kOwnsValue) && Value.pool ? EngMemFree(Value.pool) : NOERROR;
    // A deleted item keeps its mark for the handles that still refer to the body.
    const std::uint16_t deleted = State & kDeleted;
    Reset();
    State = deleted;
    return freed == NOERROR ? 0 : WYCheckStatus(freed);
}

// Null stands for both a free-standing body and a closed note; callers that need to tell them
// apart look at Note, as ReplaceValue does.
NOTEHANDLE WYItemBody::GetNoteHandle() const { return Note && Note->IsOpen() ? Note->GetNoteHandle() : NULLHANDLE; }

WYNote WYItemBody::GetNote() const {
    WYNote note;
    if (Note) note = Note;
    return note;
}

// Returns the bare code; the callers here pass it through WYCheckStatus themselves.
unsigned long WYItemBody::CheckValue() const {
    if (!WYIsPendrelInitialized()) return WYERR_NOT_INITIALIZED;
    if (!HasValue()) return WYERR_ITEM_NO_VALUE;
    return 0;
}

void WYItemBody::SetDirty(int dirty) {
    if (dirty)
        State |= kDirty;
    else
        State &= static_cast<std::uint16_t>(~kDirty);
}

void WYItemBody::SetExpandOnSave(int on) {
    if (on)
        State |= kExpandOnSave;
    else
        State &= static_cast<std::uint16_t>(~kExpandOnSave);
    // The setting decides which stored form PrepareForSave writes, so a change of it has to make
    // the item count as changed although its value is the same.
    SetDirty(1);
}

void WYItemBody::SetDeleted() { State |= kDeleted; }

void WYItemBody::SetUnmatched(int on) {
    if (on)
        State |= kUnmatched;
    else
        State &= static_cast<std::uint16_t>(~kUnmatched);
}

// A value in the body's own memory has no block ID until it is moved to the engine. The move ends
// existing locks and frees the old memory, so an address from an earlier LockValue no longer holds
// afterwards.
BLOCKID WYItemBody::GetValueBlockID() const {
    if (!HasValue()) wy::Throw(WYERR_ITEM_NO_VALUE);
    if (LocalValue) {
        // The caller gets an engine block: the value moves there (the body itself is not const).
        const unsigned long status = const_cast<WYItemBody*>(this)->MoveValueToEngine();
        if (status) wy::Throw(status);
    }
    return Value;
}

// A free-standing body has no item name and gives an empty string, whereas a body whose note is
// closed throws.
WYString WYItemBody::GetName() const {
    if (!Note) return WYString();
    if (!Note->IsOpen()) wy::Throw(WYERR_NOTE_NOT_OPEN);
    return wy::EngineString(Name, NameLength);
}

// Changes only the copy held by the body; the item in the note is not renamed here. NameLength is
// kept beside the terminator because ReplaceValue passes it on to the engine.
void WYItemBody::SetName(const WYString& name) {
    // The engine's names are at most 255 bytes; a longer one is cut (renaming refuses it first).
    std::size_t length = name.GetBufLength();
    if (length > ITEM_NAME_SIZE - 1) length = ITEM_NAME_SIZE - 1;
    std::memcpy(Name, name.GetBuf(), length);
    Name[length] = 0;
    NameLength = static_cast<std::uint16_t>(length);
}

WYDatetime WYItemBody::GetLastModified() const {
    // The engine keeps the time with the item in the note, so a free-standing value has none to
    // give.
    if (!Note) wy::Throw(WYERR_ITEM_NOT_IN_NOTE);
    if (!HasValue()) wy::Throw(WYERR_ITEM_NO_VALUE);
    TIMEDATE modified = {};
    const STATUS status = EngItemGetModifiedTime(GetNoteHandle(), Item, 0, &modified);
    if (status != NOERROR) wy::Throw(status);
    return WYDatetime(modified);
}

// ---- Locking and byte access -------------------------------------------------------------------

void* WYItemBody::LockValue() {
    if (!LockedValue && LocalValue && ItemType == TYPE_TEXT_LIST) {
        // A value that became a text list is read by the engine's list calls, in its memory.
        const unsigned long status = MoveValueToEngine();
        if (status) wy::Throw(status);
    }
    if (!LockedValue && LocalValue) {
        LockedValue = LocalValue;
        LockCount = 0;
    } else if (!LockedValue) {
        if (!HasValue()) wy::Throw(WYERR_ITEM_NO_VALUE);
        void* address = EngMemLock(Value.pool);
        if (!address) wy::Throw(WYERR_ITEM_NO_VALUE);  // the engine no longer knows the memory
        // The lock gives the start of the pool, and the value begins Value.block bytes into it.
        LockedValue = static_cast<char*>(address) + Value.block;
        LockCount = 0;
    }
    ++LockCount;
    return LockedValue;
}

// Gives the value's address without taking a lock, so there is nothing to unlock afterwards. It
// uses a lock that already exists or what the note body can show of its memory. Null means only
// that the address cannot be had this way, not that there is no value.
const unsigned char* WYItemBody::PeekValue() {
    if (LockedValue) return static_cast<const unsigned char*>(LockedValue);
    if (LocalValue || !Note || !Value.pool) return nullptr;
    const unsigned char* base = Note->PeekEngineMemory(Value.pool);
    return base ? base + Value.block : nullptr;
}

// With force all nested locks end at once, which is needed before the memory is freed, moved or
// resized.
void WYItemBody::UnlockValue(int force) {
    if (!LockedValue) return;
    if (force)
        LockCount = 0;
    else if (LockCount > 0)
        --LockCount;
    if (LockCount == 0) {
        // The address is given up either way; a handle the engine no longer knows is
        // reported by the next lock.
        if (LockedValue != LocalValue) wy::Unreported(EngMemUnlock(Value.pool));
        LockedValue = nullptr;
    }
}

// Offsets count from the type word, so the data begins at 2. In a value of 10 bytes, offset 2 with
// count 8 ends at 10 and is read; offset 3 with count 8 ends at 11 and gives WYERR_ITEM_OFFSET.
// The range is checked before the zero count, so an offset beyond the end fails even when nothing
// is asked for.
unsigned long WYItemBody::Read(unsigned long offset, unsigned long count, void* buffer) {
    const unsigned long status = unreadable(*this, offset, count, ValueSize);
    if (status) return WYCheckStatus(status);
    if (count == 0) return 0;
    if (!buffer) return WYCheckStatus(WYERR_NULL_POINTER);
    const wy::ValueLock lock(this);
    std::memcpy(buffer, lock.get() + offset, count);
    return 0;
}

// Converts a structure from its stored form into the caller's memory. The range is checked with
// the stored length, which can differ from the size of the structure in memory.
unsigned long WYItemBody::ReadODS(unsigned long offset, unsigned short code, void* structure) {
    const WORD length = ODSLength(code);
    if (length == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);  // a structure the engine does not know
    const unsigned long status = unreadable(*this, offset, length, ValueSize);
    if (status) return WYCheckStatus(status);
    if (!structure) return WYCheckStatus(WYERR_NULL_POINTER);
    const wy::ValueLock lock(this);
    // The engine moves the pointer it is given past what it has read, so it gets a copy.
    void* cursor = lock.get() + offset;
    EngOdsRead(&cursor, code, structure, 1);
    return 0;
}

// Overwrites bytes within the present size; growing takes Expand or SetValueSize. A count of 0
// needs no buffer but still marks the body dirty.
unsigned long WYItemBody::Write(unsigned long offset, unsigned long count, const void* buffer) {
    const unsigned long status = unwritable(*this, offset, count, ValueSize);
    if (status) return WYCheckStatus(status);
    if (count) {
        if (!buffer) return WYCheckStatus(WYERR_NULL_POINTER);
        const wy::ValueLock lock(this);
        std::memcpy(lock.get() + offset, buffer, count);
        // An offset of 0 or 1 touches the type word, so ItemType is read again to agree with the
        // stored value.
        if (offset < 2) ItemType = wy::ReadWord(lock.get());
    }
    SetDirty(1);
    return 0;
}

// The counterpart of ReadODS, with the rules of Write: free-standing values only, and the whole
// stored length has to fit into the present size.
unsigned long WYItemBody::WriteODS(unsigned long offset, unsigned short code, const void* structure) {
    const WORD length = ODSLength(code);
    if (length == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);  // a structure the engine does not know
    const unsigned long status = unwritable(*this, offset, length, ValueSize);
    if (status) return WYCheckStatus(status);
    if (!structure) return WYCheckStatus(WYERR_NULL_POINTER);
    {
        const wy::ValueLock lock(this);
        void* cursor = lock.get() + offset;
        EngOdsWrite(&cursor, code, structure, 1);
        if (offset < 2 && length) ItemType = wy::ReadWord(lock.get());
    }
    SetDirty(1);
    return 0;
}

// Opens a gap of count bytes at offset. With 10 bytes, offset 2 and count 4, bytes 2 to 9 move to
// 6 to 13, bytes 2 to 5 become zero and the size is 14. An offset equal to the size appends at the
// end.
unsigned long WYItemBody::Expand(unsigned long offset, unsigned long count) {
    if (Note) return WYCheckStatus(WYERR_ITEM_IN_NOTE);
    if (!HasValue()) return WYCheckStatus(WYERR_ITEM_NO_VALUE);
    if (offset > ValueSize) return WYCheckStatus(WYERR_ITEM_OFFSET);
    if (count == 0) return 0;
    if (static_cast<unsigned long long>(ValueSize) + count > ITEM_MAX_VALUE) return WYCheckStatus(ERR_TOO_BIG);
    const std::uint32_t newSize = ValueSize + static_cast<std::uint32_t>(count);
    // LocalValue was allocated at exactly the value's size, so the value goes to an engine block,
    // which can be resized.
    if (LocalValue) {
        const unsigned long moved = MoveValueToEngine();
        if (moved) return WYCheckStatus(moved);
    }
    DWORD allocated = 0;
    STATUS status = EngMemGetSize(Value.pool, &allocated);
    if (status != NOERROR) return WYCheckStatus(status);
    // Shorten leaves the block at its old size, so there may be room already. The engine is asked
    // for more only when the value's offset in the block plus the new size exceeds what is
    // allocated.
    if (allocated < Value.block + newSize) {
        // Resizing may move the block, so the locked address has to be given up first.
        UnlockValue(1);
        status = EngMemRealloc(Value.pool, Value.block + newSize);
        if (status != NOERROR) return WYCheckStatus(status);
    }
    {
        const wy::ValueLock lock(this);
        unsigned char* v = lock.get();
        // The two areas overlap whenever the tail is longer than the gap, so memmove is needed.
        // ValueSize is still the old size here and gives the length of the tail.
        std::memmove(v + offset + count, v + offset, ValueSize - offset);
        // The gap holds zero bytes until the caller writes it.
        std::memset(v + offset, 0, count);
    }
    ValueSize = newSize;
    SetDirty(1);
    return 0;
}

// Takes count bytes out at offset by moving the tail down. With 14 bytes, offset 2 and count 4,
// the 8 bytes from 6 on move to 2 and the size is 10. The block itself is not made smaller.
unsigned long WYItemBody::Shorten(unsigned long offset, unsigned long count) {
    if (Note) return WYCheckStatus(WYERR_ITEM_IN_NOTE);
    if (!HasValue()) return WYCheckStatus(WYERR_ITEM_NO_VALUE);
    if (!inRange(offset, count, ValueSize)) return WYCheckStatus(WYERR_ITEM_OFFSET);
    if (count == 0) return 0;
    {
        const wy::ValueLock lock(this);
        unsigned char* v = lock.get();
        // The range check above ensures that offset plus count is at most ValueSize, so this
        // length cannot wrap below zero.
        std::memmove(v + offset, v + offset + count, ValueSize - offset - count);
    }
    ValueSize -= static_cast<std::uint32_t>(count);
    SetDirty(1);
    return 0;
}

// Sets the size of a value in a note as well as of a free-standing one, keeping the bytes up to
// the smaller of both sizes. The type word is left alone, so callers that change the form write it
// afterwards. Every lock on the value ends when the size changes; callers take theirs after this
// call.
unsigned long WYItemBody::SetValueSize(unsigned long size) {
    if (!HasValue()) return WYCheckStatus(WYERR_ITEM_NO_VALUE);
    if (size < 2) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (size > ITEM_MAX_VALUE) return WYCheckStatus(ERR_TOO_BIG);
    if (size == ValueSize) {
        SetDirty(1);
        return 0;
    }
    if (LocalValue) {
        const unsigned long moved = MoveValueToEngine();
        if (moved) return WYCheckStatus(moved);
    }
    UnlockValue(1);
    const std::uint32_t old = ValueSize;
    STATUS status;
    if (Note) {
        // The engine may move the item's value and reports its place through the argument. A copy
        // is passed so that Value changes only on success.
        BLOCKID value = Value;
        status = EngItemReallocValue(Item, &value, static_cast<DWORD>(size));
        if (status == NOERROR) Value = value;
    } else {
        status = EngMemRealloc(Value.pool, static_cast<DWORD>(Value.block + size));
    }
    if (status != NOERROR) return WYCheckStatus(status);
    ValueSize = static_cast<std::uint32_t>(size);
    if (size > old) {
        // Bytes added to a value read as zero until written.
        const wy::ValueLock lock(this);
        std::memset(lock.get() + old, 0, size - old);
    }
    SetDirty(1);
    return 0;
}

// Changes are made directly in the value, so this class has nothing to write back and only clears
// the mark.
unsigned long WYItemBody::Flush(const WYString*) {
    SetDirty(0);
    return 0;
}

// Points the body at an item after the item's place or value has changed. The value belongs to the
// note from here on, so the owner flag goes and Close will not free it. Count is set to -1 because
// the elements may differ.
void WYItemBody::Reattach(BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size) {
    UnlockValue(1);
    // The body takes the item's value whatever becomes of its own former block.
    if ((State & kOwnsValue) && Value.pool) wy::Unreported(EngMemFree(Value.pool));
    State &= static_cast<std::uint16_t>(~kOwnsValue);
    Item = item;
    ItemType = type;
    ItemFlags = flags;
    Value = value;
    ValueSize = size;
    Count = -1;
}

// ---- Free-standing values ---------------------------------------------------------------------

void WYItemBody::MakeOwnedValue(unsigned short type, const void* bytesAfterType, unsigned long size) {
    WY_ASSERT_TEXT(size >= 2 && size <= ITEM_MAX_VALUE, "size >= 2 && size <= MAXWORD", kModule);
    // Kept in the body's own memory until an engine block is asked for (MoveValueToEngine); a
    // text list goes to the engine at once, as the engine's list calls read it there.
    if (type == TYPE_TEXT_LIST) {
        MEMHANDLE handle = NULLHANDLE;
        const unsigned long status = newEngineValue(type, nullptr, bytesAfterType, size, &handle);
        if (status) wy::Throw(status);
        AdoptValue(handle, type, size);
        return;
    }
    auto* bytes = static_cast<unsigned char*>(std::malloc(size));
    if (!bytes) wy::Throw(WYERR_NO_MEMORY);
    wy::WriteWord(bytes, type);
    if (bytesAfterType && size > 2) std::memcpy(bytes + 2, bytesAfterType, size - 2);
    UnlockValue(1);
    if ((State & kOwnsValue) && Value.pool) wy::Unreported(EngMemFree(Value.pool));
    std::free(LocalValue);
    LocalValue = bytes;
    Value = BLOCKID{0, 0};
    ItemType = type;
    ValueSize = static_cast<std::uint32_t>(size);
    State |= kOwnsValue;
}

// Copies LocalValue into an engine block and lets AdoptValue switch over. When the copy fails, the
// body keeps its own memory and stays usable. A value already in the engine is left alone.
unsigned long WYItemBody::MoveValueToEngine() {
    if (!LocalValue) return 0;
    MEMHANDLE handle = NULLHANDLE;
    const unsigned long status = newEngineValue(ItemType, LocalValue, nullptr, ValueSize, &handle);
    if (status) return status;
    AdoptValue(handle, ItemType, ValueSize);
    return 0;
}

// Takes ownership of a filled block whose value starts at its first byte. The lock ends first,
// while the former memory is still there to be unlocked.
void WYItemBody::AdoptValue(MEMHANDLE handle, unsigned short type, unsigned long size) {
    UnlockValue(1);
    // The body takes the new block whatever becomes of its former one.
    if ((State & kOwnsValue) && Value.pool && Value.pool != handle) wy::Unreported(EngMemFree(Value.pool));
    std::free(LocalValue);
    LocalValue = nullptr;
    Value = BLOCKID{handle, 0};
    ItemType = type;
    ValueSize = static_cast<std::uint32_t>(size);
    State |= kOwnsValue;
}

// Replaces a free-standing value, with bytes as the complete new value including its type word. A
// size of 0 removes the value altogether and is valid only without bytes.
unsigned long WYItemBody::AllocValue(const void* bytes, unsigned short type, unsigned long size) {
    if (Note) return WYCheckStatus(WYERR_ITEM_IN_NOTE);
    if (size > ITEM_MAX_VALUE) return WYCheckStatus(ERR_TOO_BIG);
    if (size == 0) {
        if (bytes) return WYCheckStatus(WYERR_INVALID_PARAMETER);
        UnlockValue(1);
        std::free(LocalValue);
        LocalValue = nullptr;
        if ((State & kOwnsValue) && Value.pool) {
            const STATUS freed = EngMemFree(Value.pool);
            if (freed != NOERROR) return WYCheckStatus(freed);
        }
        Value = BLOCKID{0, 0};
        State &= static_cast<std::uint16_t>(~kOwnsValue);
    } else {
        // A new block is needed when the body owns none, which includes a value still in
        // LocalValue, where the pool is 0. An owned block is used again and grown only when the
        // new size exceeds the old: going from 10 to 6 bytes allocates nothing.
        if (!(State & kOwnsValue) || !Value.pool) {
            MEMHANDLE handle = NULLHANDLE;
            const STATUS status = EngMemAlloc(kValueMemoryType, static_cast<DWORD>(size), &handle);
            if (status != NOERROR) return WYCheckStatus(status);
            Value = BLOCKID{handle, 0};
            State |= kOwnsValue;
        } else if (ValueSize < size) {
            UnlockValue(1);
            const STATUS status = EngMemRealloc(Value.pool, static_cast<DWORD>(Value.block + size));
            if (status != NOERROR) return WYCheckStatus(status);
        }
        const wy::MemLock lock(Value.pool);
        if (!lock.get()) return WYCheckStatus(WYERR_ITEM_NO_VALUE);
        // Without bytes only the type word is written, provided the size has room for it; the
        // caller fills in the rest.
        if (bytes)
            std::memcpy(lock.get() + Value.block, bytes, size);
        else if (size >= 2)
            wy::WriteWord(lock.get() + Value.block, type);
        // A value held in the body's own memory gives way to the new block.
        UnlockValue(1);
        std::free(LocalValue);
        LocalValue = nullptr;
    }
    ValueSize = static_cast<std::uint32_t>(size);
    ItemType = type;
    ItemFlags = 0;
    // The number of elements is unknown again and is worked out at the next CountRangeValue.
    Count = -1;
    SetDirty(1);
    return 0;
}

// Makes a separate copy that belongs to the caller. In contrast to GetValueBlockID, a value in
// LocalValue stays where it is and existing locks go on. The block is set only on success, and the
// status is returned bare.
unsigned long WYItemBody::CopyValueToBlock(BLOCKID* block) const {
    WY_ASSERT_TEXT(block != nullptr, "new_value_blockid", kModule);
    if (!HasValue()) return WYERR_ITEM_NO_VALUE;
    MEMHANDLE handle = NULLHANDLE;
    const STATUS status = EngMemAlloc(kValueMemoryType, ValueSize, &handle);
    if (status != NOERROR) return status;
    if (LocalValue) {
        const wy::MemLock target(handle);
        if (!target.get()) {
            wy::Unreported(EngMemFree(handle));
            return WYERR_ITEM_NO_VALUE;
        }
        std::memcpy(target.get(), LocalValue, ValueSize);
    } else {
        const wy::MemLock target(handle);
        const wy::MemLock source(Value.pool);
        if (!target.get() || !source.get()) {
            wy::Unreported(EngMemFree(handle));
            return WYERR_ITEM_NO_VALUE;
        }
        std::memcpy(target.get(), source.get() + Value.block, ValueSize);
    }
    *block = BLOCKID{handle, 0};
    return 0;
}

// The new item is the one the append made (found by its block, not by its name, so that an
// earlier unbound item of the same name is never taken for it). When the old item cannot be
// deleted, the new one goes again and the body stays as it was.
unsigned long WYItemBody::ReplaceValue(BLOCKID value, DWORD size) {
    const NOTEHANDLE note = GetNoteHandle();
    if (!note) {
        wy::Unreported(EngMemFree(value.pool));
        return WYCheckStatus(Note ? WYERR_NOTE_NOT_OPEN : WYERR_ITEM_NOT_IN_NOTE);
    }
    BLOCKID item = {0, 0};
    STATUS status = WYAppendItemByBlockID(note, ItemFlags, Name, NameLength, value, size, &item);
    if (status != NOERROR) {
        wy::Unreported(EngMemFree(value.pool));  // not taken over by the engine
        return WYCheckStatus(status);
    }
    // The lock is on memory of the old item, so it has to end before that item is deleted.
    UnlockValue(1);
    status = EngItemDeleteByBlock(note, Item);
    if (status != NOERROR) {
        wy::Unreported(EngItemDeleteByBlock(note, item));  // the new item goes again
        return WYCheckStatus(status);
    }
    WORD type = 0;
    BLOCKID newValue = {0, 0};
    DWORD newSize = 0;
    // The append returned only the item's block ID; the place and size of the value inside the
    // note are asked for here, since the body has to refer to those.
    status = EngItemQuery(note, item, nullptr, 0, nullptr, nullptr, &type, &newValue, &newSize);
    if (status != NOERROR) return WYCheckStatus(status);
    Item = item;
    ItemType = type;
    Value = newValue;
    ValueSize = newSize;
    SetDirty(1);
    return 0;
}

// ---- Elements of number and date/time values --------------------------------------------------

unsigned long WYItemBody::ReadRangeImage(wy::RangeImage* image) {
    image->singles.clear();
    image->ranges.clear();
    if (!HasValue()) return WYERR_ITEM_NO_VALUE;
    if (ValueSize <= 2) return 0;
    const wy::ValueLock lock(this);
    const unsigned char* v = lock.get();
    if (ItemType == TYPE_NUMBER || ItemType == TYPE_TIME) {
        // A plain value is the type word and one element of 8 bytes, 10 in all.
        if (ValueSize < 10) return WYERR_CORRUPT;
        image->singles.resize(1);
        std::memcpy(image->singles[0].data(), v + 2, 8);
        return 0;
    }
    if (ItemType != TYPE_NUMBER_RANGE && ItemType != TYPE_TIME_RANGE) return WYERR_INVALID_PARAMETER;
    if (ValueSize < kRangeHeader) return WYERR_CORRUPT;
    WORD ranges = 0;
    const WORD singles = ReadRangeHeader(v + 2, &ranges);
    // The stored counts are checked against the value before anything is read.
    if (kRangeHeader + 8ul * singles + 16ul * ranges > ValueSize) return WYERR_CORRUPT;
    image->singles.resize(singles);
    image->ranges.resize(ranges);
    const unsigned char* p = v + kRangeHeader;
    for (auto& s : image->singles) {
        std::memcpy(s.data(), p, 8);
        p += 8;
    }
    for (auto& r : image->ranges) {
        std::memcpy(r.data(), p, 16);
        p += 16;
    }
    return 0;
}

// Replaces the whole value by the image in list form, even for one element or none; ToPlainType
// turns a single element back into the short form.
unsigned long WYItemBody::WriteRangeImage(WORD listType, const wy::RangeImage& image) {
    const unsigned long size = kRangeHeader + 8ul * image.singles.size() + 16ul * image.ranges.size();
    // Each count is stored in one word, so both have to fit into it, apart from the limit on the
    // total size.
    if (image.singles.size() > MAXWORD || image.ranges.size() > MAXWORD || size > ITEM_MAX_VALUE) return ERR_TOO_BIG;
    // The size is set before locking, because a change of size ends all locks and may move the
    // value.
    const unsigned long status = SetValueSize(size);
    if (status) return status;
    const wy::ValueLock lock(this);
    unsigned char* v = lock.get();
    wy::WriteWord(v, listType);
    WriteRangeHeader(v + 2, image.singles.size(), image.ranges.size());
    unsigned char* p = v + kRangeHeader;
    for (const auto& s : image.singles) {
        std::memcpy(p, s.data(), 8);
        p += 8;
    }
    for (const auto& r : image.ranges) {
        std::memcpy(p, r.data(), 16);
        p += 16;
    }
    ItemType = listType;
    Count = static_cast<std::int32_t>(image.count());
    SetDirty(1);
    return 0;
}

// The address is that of the list count, directly after the type word, so callers pass the value
// plus 2. The count of singles is returned and the count of ranges, in the next word, goes to
// rangeCount, which may be null.
WORD WYItemBody::ReadRangeHeader(const void* address, WORD* rangeCount) {
    WY_ASSERT_TEXT(address != nullptr, "prange", kModule);
    const auto* p = static_cast<const unsigned char*>(address);
    if (rangeCount) *rangeCount = wy::ReadWord(p + 2);
    return wy::ReadWord(p);
}

void WYItemBody::WriteRangeHeader(void* address, unsigned long listCount, unsigned long rangeCount) {
    WY_ASSERT_TEXT(address != nullptr && listCount <= MAXWORD && rangeCount <= MAXWORD,
                   "prange && list_count <= MAXWORD && range_count <= MAXWORD", kModule);
    auto* p = static_cast<unsigned char*>(address);
    wy::WriteWord(p, static_cast<WORD>(listCount));
    wy::WriteWord(p + 2, static_cast<WORD>(rangeCount));
}

// Count holds the result until the value changes; a negative number means not counted yet. A
// damaged value throws and leaves Count negative, so the next call checks it anew.
unsigned long WYItemBody::CountRangeValue() {
    if (Count < 0) {
        wy::RequireStarted();
        wy::RangeImage image;
        const unsigned long status = ReadRangeImage(&image);
        if (status == WYERR_INVALID_PARAMETER)
            Count = HasValue() && ValueSize > 2 ? 1 : 0;  // another type: one value
        else if (status)
            wy::Throw(status);
        else
            Count = static_cast<std::int32_t>(image.count());
    }
    return static_cast<unsigned long>(Count);
}

unsigned long WYItemBody::GetCount() {
    const WYCLASSID cls = GetClassID();
    WY_ASSERT_TEXT(cls == WYCLASSID_WYNUMBERSBODY || cls == WYCLASSID_WYDATETIMESBODY,
                   "GetClassID() == WYCLASSID_WYNUMBERSBODY || GetClassID() == WYCLASSID_WYDATETIMESBODY", kModule);
    return CountRangeValue();
}

// Turns a list of exactly one single element into the plain form: 6 + 8 = 14 bytes become 2 + 8 =
// 10. An empty list, several elements or any range stay as they are, since the plain form cannot
// hold them.
unsigned long WYItemBody::ToPlainType() {
    if (ItemType != TYPE_NUMBER_RANGE && ItemType != TYPE_TIME_RANGE) return 0;
    wy::RangeImage image;
    // A value whose counts do not fit is left as it is stored.
    if (ReadRangeImage(&image) || image.singles.size() != 1 || !image.ranges.empty()) return 0;
    const WORD plain = ItemType == TYPE_NUMBER_RANGE ? TYPE_NUMBER : TYPE_TIME;
    {
        const wy::ValueLock lock(this);
        unsigned char* v = lock.get();
        // The element moves from offset 6 to 2 while the value still has its full size; source and
        // target overlap by 4 bytes. The shortening follows after the lock has ended.
        std::memmove(v + 2, v + kRangeHeader, 8);
        wy::WriteWord(v, plain);
    }
    ItemType = plain;
    Count = 1;
    return SetValueSize(10);
}

// The reverse of ToPlainType: a plain value of 10 bytes becomes a list of 14. An empty one of 2
// bytes becomes a list of 6 with both counts 0.
unsigned long WYItemBody::ToRangeType() {
    if (ItemType != TYPE_NUMBER && ItemType != TYPE_TIME) return 0;
    wy::RangeImage image;
    const unsigned long status = ReadRangeImage(&image);
    if (status) return WYCheckStatus(status);
    return WYCheckStatus(WriteRangeImage(ItemType == TYPE_NUMBER ? TYPE_NUMBER_RANGE : TYPE_TIME_RANGE, image));
}

// Brings number and date/time values into the form they are saved in; other types pass through
// both conversions untouched. Exceptions from locking are turned into a status. The conversions
// mark the body dirty themselves, so the mark is cleared last and only on success.
unsigned long WYItemBody::PrepareForSave() {
    unsigned long status;
    try {
        // A plain type with no element after its type word is saved as an empty list, whatever the
        // expand setting says.
        const bool emptyPlain = (ItemType == TYPE_NUMBER || ItemType == TYPE_TIME) && ValueSize == 2;
        status = (State & kExpandOnSave) || emptyPlain ? ToRangeType() : ToPlainType();
    } catch (unsigned long thrown) {
        status = thrown;
    }
    if (status) return status;
    SetDirty(0);
    return 0;
}

// Empties a list down to its type word and the plain type. A number list of 38 bytes ends as 2
// bytes of TYPE_NUMBER with Count 0. A list that is already empty is left in its present form.
unsigned long WYItemBody::DeleteAll() {
    requireListClass(*this);
    const unsigned long check = CheckValue();
    if (check) return WYCheckStatus(check);
    try {
        if (GetCount() == 0) return 0;
    } catch (unsigned long thrown) {
        // A value whose counts do not fit is emptied like any other.
        if (thrown != WYERR_CORRUPT) return WYCheckStatus(thrown);
    }
    const unsigned long status = SetValueSize(2);
    if (status) return status;
    if (ItemType == TYPE_NUMBER_RANGE || ItemType == TYPE_TIME_RANGE || ItemType == TYPE_TEXT_LIST) {
        // This relies on the number of each list type being one above that of its plain type. The
        // stored type word is rewritten to match ItemType.
        ItemType = static_cast<std::uint16_t>(ItemType - 1);
        const wy::ValueLock lock(this);
        wy::WriteWord(lock.get(), ItemType);
    }
    Count = 0;
    return 0;
}

// Copies the value of another body of the same class, or empties this one when other is null. The
// body's item, name and flags stay.
unsigned long WYItemBody::SetValue(WYItemBody* other) {
    const WYCLASSID cls = requireListClass(*this);
    const unsigned long check = CheckValue();
    if (check) return WYCheckStatus(check);
    // Source and target would be the same memory, which memcpy does not allow.
    if (other == this) return 0;
    if (other) {
        WY_ASSERT_TEXT(other->GetClassID() == cls, "other_body->GetClassID() == classid", kModule);
        if (!other->HasValue()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
        const unsigned long status = SetValueSize(other->ValueSize);
        if (status) return status;
        // Both locks come after the resize, which would have ended them.
        const wy::ValueLock target(this);
        const wy::ValueLock source(other);
        std::memcpy(target.get(), source.get(), ValueSize);
        // The copied type word decides the new type, so a plain value can become a list and the
        // reverse. Count is taken over as it is, including -1 for not counted.
        ItemType = wy::ReadWord(target.get());
        Count = other->Count;
        return 0;
    }
    // An emptied value takes the plain type of the body's class, not the type it had before.
    const WORD plain = cls == WYCLASSID_WYDATETIMESBODY ? TYPE_TIME : cls == WYCLASSID_WYNUMBERSBODY ? TYPE_NUMBER : TYPE_TEXT;
    const unsigned long status = SetValueSize(2);
    if (status) return status;
    {
        const wy::ValueLock lock(this);
        wy::WriteWord(lock.get(), plain);
    }
    ItemType = plain;
    Count = 0;
    return 0;
}

// ---- WYItem -------------------------------------------------------------------------------------

WYItem::WYItem() = default;

WYItem::WYItem(const WYItem& other) : WYSmartPtr(other) {}

// The note argument is not used: the body already knows its note.
WYItem::WYItem(WYNoteBody*, WYItemBody* body) : WYSmartPtr(body) {}

WYItem::~WYItem() {
    try {
        CloseIfUnreferenced();
    } catch (...) {
        // A destructor cannot report a failed close.
    }
}

// Has to run while the handle still refers to the body, so the destructor and the assignments call
// it before the base class lets go. An empty handle does nothing.
void WYItem::CloseIfUnreferenced() {
    WYItemBody* body = GetItemBody();
    if (body && body->IsUnreferenced()) body->Close();
}

WYItem& WYItem::operator=(const WYItem& other) {
    if (&other == this) return *this;
    // The comparison keeps a body from being closed when the handle is given the one it already
    // has.
    if (Body != other.Body) CloseIfUnreferenced();
    WYSmartPtr::operator=(other);
    return *this;
}

WYItem& WYItem::operator=(WYItemBody* body) {
    if (Body != body) CloseIfUnreferenced();
    WYSmartPtr::operator=(body);
    return *this;
}

void WYItem::Assign(WYNoteBody*, WYItemBody* body) {
    if (Body != body) CloseIfUnreferenced();
    WYSmartPtr::operator=(body);
}

WYCLASSID WYItem::GetClassID() const { return WYCLASSID_WYITEM; }

// Methods that return a value throw through this on an empty handle; those that return a status
// report WYERR_OBJECT_NOT_INITIALIZED instead.
WYItemBody* WYItem::RequireBody() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return GetItemBody();
}

WYString WYItem::GetName() const { return RequireBody()->GetName(); }

// The body's class is passed along because the type word alone cannot tell the kinds of composite
// items apart.
unsigned long WYItem::GetType() const {
    const WYItemBody* body = RequireBody();
    return WYItemTypeFromQSFType(body->GetTypeWord(), body->GetFlags(), body->GetClassID());
}

int WYItem::IsType(unsigned long type) const {
    const unsigned long mine = GetType();
    // All ones matches every type. The cast to 32 bits lets -1 work also where unsigned long has
    // 64 bits. The type is fetched first, so an empty handle throws even then.
    return static_cast<std::uint32_t>(type) == 0xFFFFFFFFu || type == mine ? 1 : 0;
}

unsigned short WYItem::GetFlags() const { return RequireBody()->GetFlags(); }

unsigned long WYItem::GetValueSize() const { return RequireBody()->GetValueSize(); }

// An empty handle gives an empty note here and does not throw.
WYNote WYItem::GetNote() const {
    if (!Body) return WYNote();
    return GetItemBody()->GetNote();
}

int WYItem::IsNoteItem() const { return Body && GetItemBody()->GetNoteBody() ? 1 : 0; }

int WYItem::IsDeleted() const { return RequireBody()->IsDeleted(); }

int WYItem::IsDirty() const { return RequireBody()->IsDirty(); }

int WYItem::IsModified() const { return RequireBody()->IsDirty(); }

int WYItem::GetExpandOnSave() const { return RequireBody()->GetExpandOnSave(); }

void WYItem::SetExpandOnSave(int on) { RequireBody()->SetExpandOnSave(on); }

WYDatetime WYItem::GetLastModified() const { return RequireBody()->GetLastModified(); }

unsigned long WYItem::Read(unsigned long offset, unsigned long count, void* buffer) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetItemBody()->Read(offset, count, buffer);
}

unsigned long WYItem::ReadODS(unsigned long offset, unsigned short code, void* structure) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetItemBody()->ReadODS(offset, code, structure);
}

unsigned long WYItem::Write(unsigned long offset, unsigned long count, void* buffer) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetItemBody()->Write(offset, count, buffer);
}

unsigned long WYItem::WriteODS(unsigned long offset, unsigned short code, void* structure) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetItemBody()->WriteODS(offset, code, structure);
}

// On an empty handle this creates a free-standing body first, so it is a way to build a value from
// nothing. The type is the engine's type word, cut to 16 bits, not the library type that GetType
// returns. A body in a note is refused by AllocValue.
unsigned long WYItem::Alloc(unsigned long size, unsigned long type) {
    if (!Body) {
        try {
            Assign(nullptr, new WYItemBody());
        } catch (unsigned long thrown) {
            return WYCheckStatus(thrown);
        }
    }
    return GetItemBody()->AllocValue(nullptr, static_cast<unsigned short>(type), size);
}

unsigned long WYItem::Expand(unsigned long offset, unsigned long count) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetItemBody()->Expand(offset, count);
}

unsigned long WYItem::Shorten(unsigned long offset, unsigned long count) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetItemBody()->Shorten(offset, count);
}

// ---- Shared text helpers --------------------------------------------------------------------------

namespace wy {

// Gives text the form it has in a stored value, where a zero byte marks a line break. The length
// stays the same, so a break in the middle of 5 bytes leaves 5 bytes. The result has to be used
// with its length, not as a terminated string.
std::string StoredText(const WYString& text) {
    std::string bytes(text.GetBuf(), text.GetBufLength());
    for (char& c : bytes)
        if (c == '\n') c = 0;
    return bytes;
}

WYString JoinTexts(const std::vector<WYString>& texts, const WYString& separator) {
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The separator goes before every text but the first, also around empty ones: "a", "" and
        // "b" with ";" give "a;;b". One text gets no separator, and an empty list gives an empty
        // string.
        if (i) joined.append(separator.GetBuf(), separator.GetBufLength());
        joined.append(texts[i].GetBuf(), texts[i].GetBufLength());
    }
    return EngineString(joined.data(), joined.size());
}

}  // namespace wy
