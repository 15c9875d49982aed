// Memory blocks: a value's bytes inline (up to 24 bytes), in engine memory the block owns, or
// in a run of an outside engine block it refers to; bounded copies and structure conversions
// under one lock at a time; and the readers of stored words and rich-text record headers.
#include "wycoreint.h"
#include "wymblock.h"
#include "npendrel.h"

#include <cstring>

namespace {

constexpr const char* kModule = "wymblock";

// A status of an engine call, in the library's form.
unsigned long engineStatus(STATUS status) { return static_cast<unsigned long>(status); }

}  // namespace

WYMemoryBlock::WYMemoryBlock() = default;

// Clear is called with its class name, so the call binds to this class's version. Clear resets
// every field before it hands the status to WYCheckStatus, so an exception from there finds
// nothing left to release.
WYMemoryBlock::~WYMemoryBlock() {
    try {
        WYMemoryBlock::Clear();
    } catch (...) {
        // A destructor cannot report it; the block is empty either way.
    }
}

int WYMemoryBlock::IsInline() const {
    // A zero Handle is the whole test, so an empty block counts as inline too. The ownership flag
    // without a handle would be a contradiction, since there would be nothing to free.
    if (Handle == 0) WY_ASSERT_TEXT(!AllocatedByThisClass, "!AllocatedByThisClass", kModule);
    return Handle == 0 ? 1 : 0;
}

unsigned long WYMemoryBlock::Clear() {
    unsigned long status = 0;
    // The lock goes before the memory does. For an inline block the flag is simply dropped,
    // because no engine lock stands behind it.
    if (Locked) {
        Locked = 0;
        if (Handle) status = engineStatus(EngMemUnlock(Handle));
    }
    // Memory of an outside block is unlocked above but not freed here; the block just forgets its
    // handle. The free is tried even when the unlock failed.
    if (AllocatedByThisClass && Handle) status = wy::FirstFailure(status, engineStatus(EngMemFree(Handle)));
    Handle = 0;
    Offset = 0;
    Size = 0;
    AllocatedByThisClass = 0;
    std::memset(InlineBytes, 0, sizeof InlineBytes);
    // The block is empty either way; a release the engine refused is reported.
    return WYCheckStatus(status);
}

unsigned long WYMemoryBlock::Allocate(unsigned long size, int force) {
    // Owned memory must be released first: setting a new Handle over the old one would lose the
    // only means of freeing it.
    if (AllocatedByThisClass) return WYCheckStatus(WYERR_ALREADY_ALLOCATED);
    WY_ASSERT_TEXT(IsEmpty(), "IsEmpty()", kModule);
    WY_ASSERT_TEXT(!IsLocked(), "!IsLocked()", kModule);
    WY_ASSERT_TEXT(size > 0, "size > 0", kModule);
    // A size of 24 stays inline and 25 goes to the engine. With force even a single byte gets
    // engine memory, for callers that need a handle, as GetBlockID does.
    if (!force && size <= kInlineSize) {
        std::memset(InlineBytes, 0, sizeof InlineBytes);
        Size = static_cast<std::uint32_t>(size);
        return 0;
    }
    // Where unsigned long has 64 bits, the cast to DWORD below would drop the upper half:
    // 0x100000001 would become a request for 1 byte while the caller counts on far more.
    if (size > 0xFFFFFFFFul) return WYCheckStatus(WYERR_NO_MEMORY);
    MEMHANDLE handle = 0;
    const STATUS status = EngMemAlloc(0, static_cast<DWORD>(size), &handle);
    if (status != NOERROR) return WYCheckStatus(engineStatus(status));
    // A zero handle cannot be stored as a success: Handle 0 means inline, and Size could then
    // exceed the 24 inline bytes.
    if (handle == 0) wy::Throw(WYERR_NO_MEMORY);
    // The fields change only after the engine has delivered, so a refused allocation leaves the
    // block empty.
    Handle = handle;
    Offset = 0;
    Size = static_cast<std::uint32_t>(size);
    AllocatedByThisClass = 1;
    return 0;
}

// The stricter counterpart of Clear: the block must hold something and must not be locked. A block
// that merely refers to outside memory drops the reference and reports 0. The fields are reset
// before the status is checked, so a freed handle cannot be used again even when WYCheckStatus
// throws.
unsigned long WYMemoryBlock::Free() {
    WY_ASSERT_TEXT(!IsEmpty(), "!IsEmpty()", kModule);
    WY_ASSERT_TEXT(!IsLocked(), "!IsLocked()", kModule);
    const unsigned long status = Handle && AllocatedByThisClass ? engineStatus(EngMemFree(Handle)) : 0;
    AllocatedByThisClass = 0;
    Handle = 0;
    Offset = 0;
    Size = 0;
    return WYCheckStatus(status);
}

// Callable on a const block, since Read-like methods and the source of CopyFrom need it. The flag
// is set after the engine lock succeeds, so a throw does not leave a block marked as locked. It is
// a flag and not a counter, which is why callers assert that the block is unlocked first.
void WYMemoryBlock::LockRaw() const {
    if (Handle && !EngMemLock(Handle)) wy::Throw(WYERR_CORRUPT);
    Locked = 1;
}

void WYMemoryBlock::UnlockRaw() const {
    Locked = 0;
    // Unlocking a block this object locked; nothing is left to undo when the engine refuses.
    if (Handle) wy::Unreported(EngMemUnlock(Handle));
}

// Call this between LockRaw and UnlockRaw. The lock and unlock here only fetch the address; the
// caller's own lock is what keeps the returned pointer usable. With Offset 16 and offset 4 the
// result is base + 20.
unsigned char* WYMemoryBlock::AddressOf(unsigned long offset) const {
    if (!Handle) return const_cast<unsigned char*>(InlineBytes) + offset;
    // The engine keeps a locked block in place, so a second lock gives the same address.
    auto* base = static_cast<unsigned char*>(EngMemLock(Handle));
    if (!base) wy::Throw(WYERR_CORRUPT);
    const STATUS unlocked = EngMemUnlock(Handle);
    if (unlocked != NOERROR) wy::Throw(engineStatus(unlocked));
    return base + Offset + offset;
}

// Gives a pointer that holds until Unlock. The offset counts from the start of this block's run,
// not of the engine block, and is not compared with Size here; Move, for one, checks its whole run
// before it calls.
void* WYMemoryBlock::Lock(unsigned long offset) {
    WY_ASSERT_TEXT(!IsLocked(), "!IsLocked()", kModule);
    if (!Handle) {
        Locked = 1;
        return InlineBytes + offset;
    }
    auto* base = static_cast<unsigned char*>(EngMemLock(Handle));
    if (!base) wy::Throw(WYERR_CORRUPT);
    Locked = 1;
    return base + Offset + offset;
}

void WYMemoryBlock::Unlock() {
    WY_ASSERT_TEXT(IsLocked(), "IsLocked()", kModule);
    UnlockRaw();
}

unsigned long WYMemoryBlock::GetBlockID(BLOCKID* blockid) const {
    WY_ASSERT_TEXT(blockid != nullptr, "blockid", kModule);
    // Inline bytes have no place in engine memory that a BLOCKID could name. An empty block passes
    // and yields pool 0 and block 0.
    if (!Handle && Size > 0) return WYCheckStatus(WYERR_UNEXPECTED_CALL);
    // The block member is a WORD, so 0xFFFF is the last offset it can hold; 0x10000 would be
    // stored as 0 and name another place.
    if (Offset >= 0x10000) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    blockid->pool = Handle;
    blockid->block = static_cast<WORD>(Offset);
    return 0;
}

unsigned long WYMemoryBlock::Read(unsigned long count, void* buffer, unsigned long offset) const {
    if (count == 0 || !buffer) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // The offset is tested first so that Size - offset cannot wrap around. With Size 10 and offset
    // 4, a count of 6 passes and 7 is refused.
    if (offset > Size || count > Size - offset) return WYCheckStatus(WYERR_RT_INVALID);
    WY_ASSERT_TEXT(!IsLocked(), "!IsLocked()", kModule);
    if (!Handle) {
        std::memcpy(buffer, InlineBytes + offset, count);
        return 0;
    }
    const auto* base = static_cast<const unsigned char*>(EngMemLock(Handle));
    if (!base) return WYCheckStatus(WYERR_CORRUPT);
    std::memcpy(buffer, base + Offset + offset, count);
    // The bytes are already in the buffer at this point, so a failed unlock is reported although
    // the copy was made.
    return WYCheckStatus(engineStatus(EngMemUnlock(Handle)));
}

// Replaces bytes within the present Size and does not grow the block. The bounds test is the one
// in Read, but a run that does not fit gives WYERR_CORRUPT here instead of WYERR_RT_INVALID.
unsigned long WYMemoryBlock::Write(unsigned long count, const void* buffer, unsigned long offset) {
    if (count == 0 || !buffer) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (offset > Size || count > Size - offset) return WYCheckStatus(WYERR_CORRUPT);
    WY_ASSERT_TEXT(!IsLocked(), "!IsLocked()", kModule);
    if (!Handle) {
        // The source may lie in this very block, so the copy has to allow for overlap.
        std::memmove(InlineBytes + offset, buffer, count);
        return 0;
    }
    auto* base = static_cast<unsigned char*>(EngMemLock(Handle));
    if (!base) return WYCheckStatus(WYERR_CORRUPT);
    std::memmove(base + Offset + offset, buffer, count);
    return WYCheckStatus(engineStatus(EngMemUnlock(Handle)));
}

unsigned long WYMemoryBlock::ReadODS(unsigned short type, void* destination, unsigned long offset) const {
    if (!destination) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // The bounds are checked against the stored length of the structure. The destination must have
    // room for its memory form, which can differ in size.
    const unsigned long length = ODSLength(type);
    if (offset > Size || length > Size - offset) return WYCheckStatus(WYERR_RT_INVALID);
    WY_ASSERT_TEXT(!IsLocked(), "!IsLocked()", kModule);
    LockRaw();
    // The engine call takes the address of the pointer and may advance it, so it works on a local
    // copy.
    void* cursor = AddressOf(offset);
    EngOdsRead(&cursor, type, destination, 1);
    UnlockRaw();
    return 0;
}

// The mirror of ReadODS: the source is the structure in memory form, and its stored length has to
// fit between offset and Size.
unsigned long WYMemoryBlock::WriteODS(unsigned short type, const void* source, unsigned long offset) {
    if (!source) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    const unsigned long length = ODSLength(type);
    if (offset > Size || length > Size - offset) return WYCheckStatus(WYERR_CORRUPT);
    WY_ASSERT_TEXT(!IsLocked(), "!IsLocked()", kModule);
    LockRaw();
    void* cursor = AddressOf(offset);
    EngOdsWrite(&cursor, type, source, 1);
    UnlockRaw();
    return 0;
}

// The path depends on where the bytes live. Inline bytes stay, or move to engine memory under
// force; owned memory moves inline at 24 bytes or less, otherwise it is reallocated; outside
// memory is left alone and only Size drops. An owned block of 40 bytes cut to 24 becomes inline,
// cut to 30 it keeps its handle.
unsigned long WYMemoryBlock::Shrink(unsigned long newSize, int force) {
    WY_ASSERT_TEXT(!IsEmpty(), "!IsEmpty()", kModule);
    WY_ASSERT_TEXT(newSize > 0, "newSize > 0", kModule);
    WY_ASSERT_TEXT(newSize <= Size, "newSize <= Size", kModule);
    if (newSize == Size) return 0;
    // The memory may be freed or moved below, so the lock is given up and not taken again.
    // Pointers obtained from Lock are void after a real change of size.
    if (Locked) UnlockRaw();
    const bool owned = Handle && AllocatedByThisClass;
    // A reference to outside memory is kept out of this branch: copying its bytes inline would cut
    // the tie to the memory it refers to.
    if (!force && newSize <= kInlineSize && (!Handle || owned)) {
        if (owned) {
            // The bytes wait here until the engine memory is gone, so that each error return
            // before that leaves Handle, Size and InlineBytes unchanged.
            unsigned char bytes[kInlineSize];
            const auto* base = static_cast<const unsigned char*>(EngMemLock(Handle));
            if (!base) return WYCheckStatus(WYERR_CORRUPT);
            std::memcpy(bytes, base + Offset, newSize);
            // The block stays as it was when the engine refuses to let go of its memory.
            STATUS status = EngMemUnlock(Handle);
            if (status == NOERROR) status = EngMemFree(Handle);
            if (status != NOERROR) return WYCheckStatus(engineStatus(status));
            std::memset(InlineBytes, 0, sizeof InlineBytes);
            std::memcpy(InlineBytes, bytes, newSize);
            Handle = 0;
            Offset = 0;
            AllocatedByThisClass = 0;
        }
        Size = static_cast<std::uint32_t>(newSize);
        return 0;
    }
    // Only force leads here, because the branch above takes an inline block whenever force is off.
    if (!Handle) {
        // An inline block forced into engine memory.
        MEMHANDLE handle = 0;
        const STATUS status = EngMemAlloc(0, static_cast<DWORD>(newSize), &handle);
        if (status != NOERROR) return WYCheckStatus(engineStatus(status));
        if (handle == 0) wy::Throw(WYERR_NO_MEMORY);
        auto* base = static_cast<unsigned char*>(EngMemLock(handle));
        if (base) std::memcpy(base, InlineBytes, newSize);
        const STATUS unlocked = base ? EngMemUnlock(handle) : NOERROR;
        if (!base || unlocked != NOERROR) {
            wy::Unreported(EngMemFree(handle));  // the block keeps its inline bytes
            return WYCheckStatus(base ? engineStatus(unlocked) : WYERR_CORRUPT);
        }
        Handle = handle;
        Offset = 0;
        AllocatedByThisClass = 1;
        Size = static_cast<std::uint32_t>(newSize);
        return 0;
    }
    if (!AllocatedByThisClass) {
        // The memory belongs to someone else: the block only refers to fewer of its bytes.
        Size = static_cast<std::uint32_t>(newSize);
        return 0;
    }
    // What remains is owned memory that stays in the engine. Size follows only once the engine has
    // agreed, so it keeps describing the real memory after a refusal.
    const STATUS status = EngMemRealloc(Handle, static_cast<DWORD>(newSize));
    if (status != NOERROR) return WYCheckStatus(engineStatus(status));
    Size = static_cast<std::uint32_t>(newSize);
    return 0;
}

// Makes the block refer to a run of engine memory without owning it: the ownership flag stays 0,
// so Clear and Free do not free that handle. Its owner must keep the memory alive meanwhile. A
// block that owns engine memory is refused, as its handle would be lost.
unsigned long WYMemoryBlock::Attach(MEMHANDLE handle, unsigned long offset, unsigned long size) {
    if (Size > 0 && !Handle) WY_ASSERT_TEXT(!AllocatedByThisClass, "!AllocatedByThisClass", kModule);
    if (Handle && AllocatedByThisClass) return WYCheckStatus(WYERR_CORRUPT);
    WY_ASSERT_TEXT(!IsLocked(), "!IsLocked()", kModule);
    // With size 0 the checks above still run but nothing changes, which is what Detach relies on.
    if (size > 0) {
        Handle = handle;
        Offset = static_cast<std::uint32_t>(offset);
        Size = static_cast<std::uint32_t>(size);
    }
    return 0;
}

unsigned long WYMemoryBlock::Detach() {
    // Called for its checks alone: a block that owns engine memory or is locked cannot detach.
    const unsigned long status = Attach(0, 0, 0);
    if (status) return status;
    // The block lets go of what it referred to.
    Handle = 0;
    Offset = 0;
    Size = 0;
    return 0;
}

// How the part is taken depends on the other block. Engine memory is shared, so both blocks see
// later changes; inline bytes have no handle to share and are copied, so the two go separate ways.
unsigned long WYMemoryBlock::AttachPart(const WYMemoryBlock& other, unsigned long count, unsigned long offset) {
    if (offset > other.Size || count > other.Size - offset) return WYCheckStatus(WYERR_CORRUPT);
    if (!other.Handle) {
        const unsigned long status = Detach();
        if (status) return status;
        // The other block may be this one. Detach leaves InlineBytes alone, and the bytes are
        // saved here before the array is zeroed.
        unsigned char bytes[kInlineSize];
        std::memcpy(bytes, other.InlineBytes + offset, count);
        std::memset(InlineBytes, 0, sizeof InlineBytes);
        std::memcpy(InlineBytes, bytes, count);
        Size = static_cast<std::uint32_t>(count);
        return 0;
    }
    // Offsets add up, since both count into the same engine block: a part at 8 of a block that
    // starts at 100 starts at 108.
    return Attach(other.Handle, other.Offset + offset, count);
}

unsigned long WYMemoryBlock::Move(unsigned long bufsize, long distance, unsigned long thisoffset) {
    if (bufsize == 0 || distance == 0) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    // Neither end of the run may leave the block (a destination in front of it included).
    if (thisoffset > Size || bufsize > Size - thisoffset) return WYCheckStatus(WYERR_CORRUPT);
    if (distance < 0) {
        // With thisoffset 4 the run can move back by at most 4 bytes.
        if (static_cast<unsigned long>(-distance) > thisoffset) return WYCheckStatus(WYERR_CORRUPT);
    } else if (static_cast<unsigned long>(distance) > Size - thisoffset - bufsize) {
        return WYCheckStatus(WYERR_CORRUPT);
    }
    auto* p = static_cast<unsigned char*>(Lock(thisoffset));
    // The old and new places overlap when the distance is shorter than the run, so memcpy would
    // not do.
    std::memmove(p + distance, p, bufsize);
    Unlock();
    return 0;
}

// The offset is a position in this block; the source is read from its first byte. A count of 0
// stands for the whole source. This block must already be large enough.
unsigned long WYMemoryBlock::CopyFrom(const WYMemoryBlock& other, unsigned long offset, unsigned long count) {
    if (count > other.Size) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (count == 0) count = other.Size;
    if (offset > Size || count > Size - offset) return WYCheckStatus(WYERR_CORRUPT);
    if (count == 0) return 0;
    WY_ASSERT_TEXT(!IsLocked() && !other.IsLocked(), "!IsLocked()", kModule);
    // Both blocks are locked before either address is taken, as AddressOf requires.
    LockRaw();
    other.LockRaw();
    // Both blocks may refer to overlapping runs of one engine block, hence memmove.
    std::memmove(AddressOf(offset), other.AddressOf(0), count);
    other.UnlockRaw();
    UnlockRaw();
    return 0;
}

// Ownership and lock state travel with the handle they belong to, so after the swap each handle is
// still released by exactly the block that holds it. The inline arrays are exchanged whole,
// whichever of the blocks is inline.
unsigned long WYMemoryBlock::Swap(WYMemoryBlock& other) {
    if (&other == this) return 0;
    std::swap(Handle, other.Handle);
    std::swap(Offset, other.Offset);
    unsigned char bytes[kInlineSize];
    std::memcpy(bytes, InlineBytes, kInlineSize);
    std::memcpy(InlineBytes, other.InlineBytes, kInlineSize);
    std::memcpy(other.InlineBytes, bytes, kInlineSize);
    std::swap(Size, other.Size);
    std::swap(Locked, other.Locked);
    std::swap(AllocatedByThisClass, other.AllocatedByThisClass);
    return 0;
}

// ---- Stored words and record headers ---------------------------------------------------------

// The stored form of a word is little-endian (what EngOdsRead gives for _WORD and _DWORD); it
// is assembled here without the engine call, since every record header is read this way.
unsigned long WYReadODSDword(const void* p) {
    // Reading single unsigned bytes works at any alignment and byte order of the host. Bytes 78 56
    // 34 12 give 0x12345678. The casts come before the shifts because a byte of 0x80 or more
    // shifted by 24 would overflow an int.
    const auto* b = static_cast<const unsigned char*>(p);
    return static_cast<DWORD>(b[0]) | static_cast<DWORD>(b[1]) << 8 | static_cast<DWORD>(b[2]) << 16 |
           static_cast<DWORD>(b[3]) << 24;
}

unsigned short WYReadODSWord(const void* p) {
    const auto* b = static_cast<const unsigned char*>(p);
    // Bytes 34 12 give 0x1234; both parts fit an int, so no cast is needed before the shift.
    return static_cast<WORD>(b[0] | b[1] << 8);
}

// The header size is worked out from the leading bytes and passed on to the decoder, so the record
// must be readable for its whole header. The length pointer may be null when just the signature is
// wanted.
unsigned short WYReadCDRecordHeader(const void* record, unsigned long* length) {
    // Set before the null test, so a null record yields length 0 along with signature 0.
    if (length) *length = 0;
    if (!record) return 0;
    const auto* bytes = static_cast<const unsigned char*>(record);
    unsigned long stored = 0;
    const unsigned short signature = wy::DecodeRecordHeader(bytes, wy::RecordHeaderSize(bytes), &stored);
    if (length) *length = stored;
    return signature;
}
