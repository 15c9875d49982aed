// The blocks of a deep copy's records: engine blocks filled front to back while the copy runs,
// each starting with the count of the bodies that read from it (the filler holds one more
// until it moves on), freed when the count reaches zero. A copy of thousands of records then
// costs a few blocks, where a private value block for each record cost an engine block, a
// block object and an entry in the value-block table, each made, looked up and freed again.
#include "wyrtint.h"

#include <algorithm>
#include <cstring>

namespace {

// The count at the start of a block, padded so that the records after it stay aligned.
constexpr std::uint32_t kHeader = 8;
// A copy's first block, and the most a block grows to (its offsets stay below 64 KiB, as the
// block ids of records must); a record larger than that gets a block of its own size.
constexpr std::uint32_t kFirstCapacity = 1024;
constexpr std::uint32_t kLargestCapacity = 32 * 1024;
// Copies of containers with at least this many children take their bodies from an arena.
constexpr unsigned long kManyChildren = 32;

thread_local wy::CopyBlocks* t_copyBlocks = nullptr;

std::uint32_t* countOf(unsigned char* base) { return reinterpret_cast<std::uint32_t*>(base); }

}  // namespace

namespace wy {

CopyBlocks::CopyBlocks(bool oneRecord) : Growth(oneRecord ? 0 : kFirstCapacity) {}

CopyBlocks::~CopyBlocks() {
    Seal();
    for (const auto& source : Sources) Unreported(EngMemUnlock(source.first));
}

const unsigned char* CopyBlocks::SourceAddress(MEMHANDLE handle) {
    // The records of a subtree mostly lie in one block: the last one used is asked first. An
    // edited rich text holds a block for each record it changed, so the others are indexed.
    if (handle == LastSource && LastAddress) return LastAddress;
    const auto known = Sources.find(handle);
    if (known != Sources.end()) {
        LastSource = handle;
        LastAddress = known->second;
        return LastAddress;
    }
    const auto* address = static_cast<const unsigned char*>(EngMemLock(handle));
    if (!address) return nullptr;
    try {
        Sources.emplace(handle, address);
    } catch (const std::bad_alloc&) {
        Unreported(EngMemUnlock(handle));
        Throw(WYERR_NO_MEMORY);
    }
    LastSource = handle;
    LastAddress = address;
    return address;
}

void CopyBlocks::Seal() {
    if (!Current) return;
    const MEMHANDLE handle = Current;
    Current = 0;
    Base = nullptr;
    Used = Capacity = 0;
    Unreported(EngMemUnlock(handle));
    ReleaseCopyBlock(handle, 1);
}

void CopyBlocks::Place(const unsigned char* record, std::uint32_t size, MEMHANDLE* handle, std::uint32_t* offset) {
    if (!Current || Capacity - Used < size) {
        Seal();
        const std::uint32_t capacity = kHeader + std::max(size, Growth);
        Growth = std::max(kFirstCapacity, std::min(Growth * 2, kLargestCapacity));
        MEMHANDLE fresh = NULLHANDLE;
        const STATUS allocated = EngMemAlloc(0, capacity, &fresh);
        if (allocated != NOERROR) Throw(allocated);
        if (!fresh) Throw(WYERR_NO_MEMORY);
        auto* base = static_cast<unsigned char*>(EngMemLock(fresh));
        if (!base) {
            Unreported(EngMemFree(fresh));
            Throw(WYERR_CORRUPT);
        }
        *countOf(base) = 1;  // the filler's own count
        Current = fresh;
        Base = base;
        Used = kHeader;
        Capacity = capacity;
    }
    std::memcpy(Base + Used, record, size);
    __atomic_add_fetch(countOf(Base), 1, __ATOMIC_RELAXED);
    *handle = Current;
    *offset = Used;
    Used += size;
}

void ReleaseCopyBlock(MEMHANDLE handle, std::uint32_t count) {
    auto* base = static_cast<unsigned char*>(EngMemLock(handle));
    if (!base) return;
    const std::uint32_t left = __atomic_sub_fetch(countOf(base), count, __ATOMIC_ACQ_REL);
    Unreported(EngMemUnlock(handle));
    if (left == 0) Unreported(EngMemFree(handle));
}

CopyBlocks* CurrentCopyBlocks() { return t_copyBlocks; }

CopyScope::CopyScope(const WYRTObjectBody* source) {
    if (!source || t_copyBlocks) return;
    try {
        const unsigned long children = source->IsType(WYRTTYPE_BASE_CONTAINER)
                                           ? static_cast<const WYRTBaseContainerBody*>(source)->GetChildCount()
                                           : 0;
        if (children >= kManyChildren) {
            Arena = std::make_unique<BodyArena>();
            InArena = std::make_unique<ArenaScope>(Arena.get());
        }
        Blocks = std::make_unique<CopyBlocks>(children == 0);
        t_copyBlocks = Blocks.get();
    } catch (const std::bad_alloc&) {
        // Without them the copy takes the library allocator and value blocks, as any copy may.
    }
}

CopyScope::~CopyScope() {
    if (Blocks) t_copyBlocks = nullptr;
}

}  // namespace wy
