// Item handles and the part of item bodies that free-standing values use: a value in engine
// memory that the body owns, its type word and size, and nested locking.
#include "wyinternal.h"
#include "wyitem.h"
#include "npendrel.h"

#include <cstring>

namespace {
constexpr unsigned long kItemNoValue = 0xC0000040UL;  // "Item is uninitialized, possibly because ..."
constexpr WORD kValueMemoryType = 0x4000;
}  // namespace

// ---- WYItemBody ------------------------------------------------------------------------------

WYItemBody::WYItemBody() { wy::RequireStarted(); }

WYItemBody::~WYItemBody() { WYItemBody::Close(); }

WYCLASSID WYItemBody::GetClassID() const { return WYCLASSID_WYITEMBODY; }

void WYItemBody::Reset() {
    Count = -1;
    State = 0;
    ItemPool = 0;
    ItemOffset = 0;
    Note = nullptr;
    ItemFlags = 0;
    ItemType = 0;
    ValuePool = 0;
    ValueOffset = 0;
    LockedValue = nullptr;
    LockCount = 0;
    ValueSize = 0;
    NameLength = 0;
    Name[0] = 0;
}

unsigned long WYItemBody::Close() {
    if (!(State & kOpen)) return WYWARN_NOT_OPEN;
    UnlockValue(1);
    if ((State & kOwnsValue) && ValuePool) EngMemFree(ValuePool);
    Reset();
    return 0;
}

unsigned long WYItemBody::GetCount() {
    if (Count < 0) {
        wy::RequireStarted();
        Count = !HasValue() || ValueSize <= 2 ? 0 : 1;
    }
    return static_cast<unsigned long>(Count);
}

void* WYItemBody::LockValue() {
    if (!LockedValue) {
        if (!HasValue()) wy::Throw(kItemNoValue);
        void* address = EngMemLock(ValuePool);
        if (!address) wy::Throw(kItemNoValue);  // the engine no longer knows the memory
        LockedValue = static_cast<char*>(address) + ValueOffset;
        LockCount = 0;
    }
    ++LockCount;
    return LockedValue;
}

void WYItemBody::UnlockValue(int force) {
    if (!LockedValue) return;
    if (force)
        LockCount = 0;
    else if (LockCount > 0)
        --LockCount;
    if (LockCount == 0) {
        EngMemUnlock(ValuePool);
        LockedValue = nullptr;
    }
}

void WYItemBody::SetDirty(int dirty) {
    if (dirty)
        State |= kDirty;
    else
        State &= static_cast<std::uint16_t>(~kDirty);
}

void WYItemBody::AllocValue(unsigned short type, unsigned long size) {
    MEMHANDLE handle = NULLHANDLE;
    const STATUS status = EngMemAlloc(kValueMemoryType, static_cast<DWORD>(size), &handle);
    if (status != NOERROR) wy::Throw(status);
    UnlockValue(1);
    if ((State & kOwnsValue) && ValuePool) EngMemFree(ValuePool);
    ValuePool = handle;
    ValueOffset = 0;
    ValueSize = static_cast<std::uint32_t>(size);
    ItemType = type;
    State |= kOwnsValue;
    void* address = EngMemLock(handle);
    std::memcpy(address, &type, sizeof type);
    EngMemUnlock(handle);
}

// A free-standing value grows and shrinks in its own engine memory.
unsigned long WYItemBody::SetValueSize(unsigned long size) {
    if (size < 2 || size > MAXWORD) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (!HasValue()) {
        AllocValue(ItemType, size);
        return 0;
    }
    const STATUS status = EngMemRealloc(ValuePool, static_cast<DWORD>(size + ValueOffset));
    if (status != NOERROR) return WYCheckStatus(status);
    ValueSize = static_cast<std::uint32_t>(size);
    return 0;
}

unsigned long WYItemBody::ToPlainType() { return 0; }

unsigned long WYItemBody::ToRangeType() { return 0; }

// ---- WYItem ------------------------------------------------------------------------------------

WYItem::WYItem() = default;

WYItem::WYItem(const WYItem& other) : WYSmartPtr(other) {}

WYItem::WYItem(WYNoteBody*, WYItemBody* body) : WYSmartPtr(body) {}

WYItem::~WYItem() = default;

WYItem& WYItem::operator=(const WYItem& other) {
    if (&other != this) WYSmartPtr::operator=(other);
    return *this;
}

WYItem& WYItem::operator=(WYItemBody* body) {
    WYSmartPtr::operator=(body);
    return *this;
}

void WYItem::Assign(WYNoteBody*, WYItemBody* body) { WYSmartPtr::operator=(body); }

WYCLASSID WYItem::GetClassID() const { return WYCLASSID_WYITEM; }
