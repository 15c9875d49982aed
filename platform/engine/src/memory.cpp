// Engine memory: movable blocks behind handles, with nested locks.
#include "engine.h"

#include <cstdlib>
#include <cstring>

namespace eng {

// Keeps each block's bytes on the C heap, owned by a MemBlock that callers reach only through its
// handle. Every call looks the handle up anew, and removing the handle is how a block is given up.
// The address from EngMemLock is meant to hold while the lock count is above 0, so growing is
// refused until each lock has been undone.
MemBlock::~MemBlock() { std::free(data); }

MemBlock* findMem(MEMHANDLE handle) { return find<MemBlock>(handle, Kind::Memory); }

STATUS newMem(WORD type, const void* bytes, DWORD size, MEMHANDLE* handle) {
    if (!handle) return ERR_BAD_PARAM;
    *handle = NULLHANDLE;
    auto block = std::make_unique<MemBlock>();
    // Never a null data pointer, so a lock of an empty block still gives an address.
    block->data = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (!block->data) return ERR_MEMORY;
    // Without source bytes the block starts zeroed.
    if (bytes && size)
        std::memcpy(block->data, bytes, size);
    else
        std::memset(block->data, 0, size ? size : 1);
    block->size = size;
    block->capacity = size ? size : 1;
    block->type = type;
    static uint64_t serials = 0;
    // Counts up from 1 for each block made, so a new block's serial differs from those of earlier
    // ones.
    block->serial = ++serials;
    DHANDLE h = addHandle(Kind::Memory, std::move(block));
    if (h == NULLHANDLE) return ERR_MEMORY;
    *handle = h;
    return NOERROR;
}

STATUS reallocMem(MemBlock* block, DWORD size) {
    if (size <= block->size) {
        block->size = size;  // shrinks in place; the address stays
        return NOERROR;
    }
    // Refused even when the capacity would be enough, so whether a locked block can grow does not
    // depend on its past sizes.
    if (block->locks) return ERR_LOCKED;
    if (size > block->capacity) {
        // Grows by half to make repeated small steps cheap: from capacity 100, a size of 101 gives
        // 150 and a size of 400 gives 400.
        size_t want = block->capacity + block->capacity / 2;
        if (want < size) want = size;
        auto* grown = static_cast<uint8_t*>(std::realloc(block->data, want));
        // A failed realloc leaves the old bytes in place, so the block stays usable at its old
        // size.
        if (!grown) return ERR_MEMORY;
        block->data = grown;
        block->capacity = want;
    }
    // Clears the added range, which may still hold bytes from before an earlier shrink.
    std::memset(block->data + block->size, 0, size - block->size);
    block->size = size;
    return NOERROR;
}

}  // namespace eng

extern "C" {

STATUS EngMemAlloc(WORD type, DWORD size, MEMHANDLE* handle) {
    ENG_ENTRY("EngMemAlloc");
    return eng::newMem(type, nullptr, size, handle);
}

void* EngMemLock(MEMHANDLE handle) {
    ENG_ENTRY_NOFAIL("EngMemLock");
    eng::MemBlock* block = eng::findMem(handle);
    if (!block) return nullptr;
    ++block->locks;
    return block->data;
}

STATUS EngMemUnlock(MEMHANDLE handle) {
    ENG_ENTRY("EngMemUnlock");
    eng::MemBlock* block = eng::findMem(handle);
    if (!block) return ERR_BAD_HANDLE;
    // An unlock without a matching lock is refused, which keeps the count from wrapping below 0.
    if (block->locks == 0) return ERR_BAD_PARAM;
    --block->locks;
    return NOERROR;
}

STATUS EngMemFree(MEMHANDLE handle) {
    ENG_ENTRY("EngMemFree");
    if (!eng::findMem(handle)) return ERR_BAD_HANDLE;
    eng::removeHandle(handle);
    return NOERROR;
}

STATUS EngMemRealloc(MEMHANDLE handle, DWORD size) {
    ENG_ENTRY("EngMemRealloc");
    eng::MemBlock* block = eng::findMem(handle);
    if (!block) return ERR_BAD_HANDLE;
    return eng::reallocMem(block, size);
}

STATUS EngMemGetSize(MEMHANDLE handle, DWORD* size) {
    ENG_ENTRY("EngMemGetSize");
    eng::MemBlock* block = eng::findMem(handle);
    if (!block) return ERR_BAD_HANDLE;
    if (!size) return ERR_BAD_PARAM;
    *size = block->size;
    return NOERROR;
}

}  // extern "C"
