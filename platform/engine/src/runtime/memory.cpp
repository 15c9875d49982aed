// Engine memory: movable blocks behind handles, with nested locks.
#include "engine.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace eng {

namespace {

// Blocks up to this size keep their bytes behind them, in one allocation.
constexpr DWORD kInlineBytes = 4096;
// Where such bytes start: aligned as the allocator aligns a block of its own.
constexpr size_t kInlineOffset = (sizeof(MemBlock) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);

// Start address of the bytes of every live block that was ever locked (only such a block's
// address is known outside the engine), so that a block can be found from an address into it
// without scanning the handle table.
std::map<uintptr_t, MemBlock*>& addressIndex() {
    static auto* index = new std::map<uintptr_t, MemBlock*>();  // never destroyed, as the handle table
    return *index;
}

// Blocks locked since the last lookup by address, not yet in the index: a lock only notes the
// block here, and a lookup files them all first, so that a block that is locked and freed
// without ever being looked up by address costs the index nothing.
std::vector<MemBlock*>& pendingBlocks() {
    static auto* pending = new std::vector<MemBlock*>();
    return *pending;
}

void indexPending() {
    auto& pending = pendingBlocks();
    auto& index = addressIndex();
    while (!pending.empty()) {
        MemBlock* block = pending.back();
        index[reinterpret_cast<uintptr_t>(block->data)] = block;
        block->indexed = true;
        block->pendingSlot = UINT32_MAX;
        pending.pop_back();
    }
}

// Changed under the engine lock whenever a block moves or is freed, read without it
// (EngMemGetMoveVersion).
std::atomic<uint64_t> g_moves{1};

void blockMoved() { g_moves.fetch_add(1, std::memory_order_release); }

}  // namespace

MemBlock::~MemBlock() {
    blockMoved();
    if (indexed) {
        addressIndex().erase(reinterpret_cast<uintptr_t>(data));
    } else if (pendingSlot != UINT32_MAX) {
        auto& pending = pendingBlocks();
        pending[pendingSlot] = pending.back();
        pending[pendingSlot]->pendingSlot = pendingSlot;
        pending.pop_back();
    }
    if (!inlineData) std::free(data);
}

MemBlock* findMemContaining(const void* address, size_t* available) {
    // A block that holds the address wins over one that merely ends there: blocks never
    // overlap, so only the block starting at or below the address and the one before it
    // (which may end exactly there, for an empty tail) can qualify.
    indexPending();
    auto p = reinterpret_cast<uintptr_t>(address);
    auto& index = addressIndex();
    auto it = index.upper_bound(p);
    MemBlock* atEnd = nullptr;
    for (int step = 0; step < 2 && it != index.begin(); ++step) {
        --it;
        MemBlock* block = it->second;
        uintptr_t start = it->first;
        if (p - start < block->size) {
            if (!block->extents.empty()) {
                // A block of several values: the address must lie in one, which bounds it.
                const auto offset = static_cast<DWORD>(p - start);
                auto e = std::upper_bound(block->extents.begin(), block->extents.end(), offset,
                                          [](DWORD o, const std::pair<DWORD, DWORD>& x) { return o < x.first; });
                if (e == block->extents.begin() || offset > (--e)->second) return nullptr;
                *available = e->second - offset;
                return block;
            }
            *available = static_cast<size_t>(block->size - (p - start));
            return block;
        }
        if (p - start == block->size && !atEnd) atEnd = block;
    }
    if (atEnd) *available = 0;
    return atEnd;
}

MemBlock* findMem(MEMHANDLE handle) { return find<MemBlock>(handle, Kind::Memory); }

STATUS newMem(WORD type, const void* bytes, DWORD size, MEMHANDLE* handle) {
    if (!handle) return ERR_BAD_PARAM;
    MemBlock* block = nullptr;
    if (STATUS st = newMemBlock(type, size, handle, &block)) return st;
    if (bytes && size)
        std::memcpy(block->data, bytes, size);
    else
        std::memset(block->data, 0, size ? size : 1);
    return NOERROR;
}

namespace {

// Gives a made block its type, serial and handle.
STATUS addBlock(std::unique_ptr<MemBlock> block, WORD type, DWORD size, size_t capacity, MEMHANDLE* handle,
                MemBlock** made) {
    block->size = size;
    block->capacity = capacity;
    block->type = type;
    static uint64_t serials = 0;
    block->serial = ++serials;
    MemBlock* raw = block.get();
    DHANDLE h = addHandle(Kind::Memory, std::move(block));
    if (h == NULLHANDLE) return ERR_MEMORY;
    *handle = h;
    if (made) *made = raw;
    return NOERROR;
}

}  // namespace

STATUS newMemBlock(WORD type, DWORD size, MEMHANDLE* handle, MemBlock** made) {
    *handle = NULLHANDLE;
    *made = nullptr;
    // Never a null data pointer, so a lock of an empty block still gives an address.
    std::unique_ptr<MemBlock> block;
    if (size <= kInlineBytes) {
        block.reset(new (MemBlock::Trailing{kInlineOffset - sizeof(MemBlock) + (size ? size : 1)}) MemBlock());
        block->data = reinterpret_cast<uint8_t*>(block.get()) + kInlineOffset;
        block->inlineData = true;
    } else {
        block = std::make_unique<MemBlock>();
        block->data = static_cast<uint8_t*>(std::malloc(size));
        if (!block->data) return ERR_MEMORY;
    }
    return addBlock(std::move(block), type, size, size ? size : 1, handle, made);
}

STATUS adoptMem(WORD type, uint8_t* data, DWORD size, size_t capacity, MEMHANDLE* handle) {
    std::unique_ptr<uint8_t, void (*)(void*)> taken(data, std::free);
    if (!handle) return ERR_BAD_PARAM;
    *handle = NULLHANDLE;
    if (!data || capacity < size || capacity == 0) return ERR_BAD_PARAM;
    auto block = std::make_unique<MemBlock>();
    block->data = taken.release();
    return addBlock(std::move(block), type, size, capacity, handle, nullptr);
}

uint8_t* lockMem(MemBlock* block) {
    if (!block->indexed && block->pendingSlot == UINT32_MAX) {
        auto& pending = pendingBlocks();
        pending.push_back(block);
        block->pendingSlot = static_cast<uint32_t>(pending.size() - 1);
    }
    ++block->locks;
    ++block->handedOut;
    return block->data;
}

STATUS reallocMem(MemBlock* block, DWORD size) {
    if (size <= block->size) {
        block->size = size;  // shrinks in place; the address stays
        return NOERROR;
    }
    if (block->locks) return ERR_LOCKED;
    if (size > block->capacity) {
        size_t want = block->capacity + block->capacity / 2;
        if (want < size) want = size;
        uint8_t* grown;
        if (block->inlineData) {
            // The bytes move out of the block's own allocation.
            grown = static_cast<uint8_t*>(std::malloc(want));
            if (!grown) return ERR_MEMORY;
            std::memcpy(grown, block->data, block->size);
        } else {
            grown = static_cast<uint8_t*>(std::realloc(block->data, want));
            if (!grown) return ERR_MEMORY;
        }
        if (block->indexed) {
            // The index entry moves to the new address (its node is reused: nothing to allocate).
            auto node = addressIndex().extract(reinterpret_cast<uintptr_t>(block->data));
            node.key() = reinterpret_cast<uintptr_t>(grown);
            addressIndex().insert(std::move(node));
        }
        block->data = grown;
        block->inlineData = false;
        block->capacity = want;
        blockMoved();
    }
    std::memset(block->data + block->size, 0, size - block->size);
    block->size = size;
    return NOERROR;
}

}  // namespace eng

extern "C" {

STATUS EngMemAlloc(WORD type, DWORD size, MEMHANDLE* handle) try {
    ENG_ENTRY("EngMemAlloc");
    return eng::newMem(type, nullptr, size, handle);
} ENG_CATCH

void* EngMemLock(MEMHANDLE handle) try {
    ENG_ENTRY_NOFAIL("EngMemLock");
    eng::MemBlock* block = eng::findMem(handle);
    if (!block) return nullptr;
    return eng::lockMem(block);
} ENG_CATCH_RETURN(nullptr)

STATUS EngMemUnlock(MEMHANDLE handle) try {
    ENG_ENTRY("EngMemUnlock");
    eng::MemBlock* block = eng::findMem(handle);
    if (!block) return ERR_BAD_HANDLE;
    if (block->locks == 0) return ERR_BAD_PARAM;
    --block->locks;
    return NOERROR;
} ENG_CATCH

STATUS EngMemFree(MEMHANDLE handle) try {
    ENG_ENTRY("EngMemFree");
    eng::MemBlock* block = eng::findMem(handle);
    if (!block) return ERR_BAD_HANDLE;
    if (block->owned) return ERR_MEM_OWNED;
    eng::removeHandle(handle);
    return NOERROR;
} ENG_CATCH

STATUS EngMemRealloc(MEMHANDLE handle, DWORD size) try {
    ENG_ENTRY("EngMemRealloc");
    eng::MemBlock* block = eng::findMem(handle);
    if (!block) return ERR_BAD_HANDLE;
    if (block->owned) return ERR_MEM_OWNED;
    ++block->handedOut;
    return eng::reallocMem(block, size);
} ENG_CATCH

// Without the engine lock: see g_moves.
void EngMemGetMoveVersion(DWORD version[2]) try {
    if (!version) return;
    const uint64_t now = eng::g_moves.load(std::memory_order_acquire);
    version[0] = static_cast<DWORD>(now);
    version[1] = static_cast<DWORD>(now >> 32);
} ENG_CATCH_VOID

STATUS EngMemGetSize(MEMHANDLE handle, DWORD* size) try {
    ENG_ENTRY("EngMemGetSize");
    eng::MemBlock* block = eng::findMem(handle);
    if (!block) return ERR_BAD_HANDLE;
    if (!size) return ERR_BAD_PARAM;
    *size = block->size;
    return NOERROR;
} ENG_CATCH

}  // extern "C"
