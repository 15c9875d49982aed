// The storage of the bodies a record parse makes: chunks of 64 KiB from the heap, each filled
// front to back by one parse and given back once the parse is over and every body in it has
// gone. A parsed record then costs its body's bytes alone: no allocator header, no entry in the
// allocator's registry and no heap block of its own. Bodies made outside a parse come from the
// library allocator as before. Up to 8 MiB of given-back chunks are kept for the next parse,
// so that parsing item after item does not fault fresh pages in each time.
#include "wyrtint.h"

#if defined(__SANITIZE_ADDRESS__)
#define WY_ARENA_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WY_ARENA_POISON 1
#endif
#endif
#ifdef WY_ARENA_POISON
#include <sanitizer/asan_interface.h>
#endif

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <set>
#include <vector>

namespace {

constexpr std::size_t kChunkSize = 64 * 1024;
// Given-back chunks kept for reuse at most.
constexpr std::size_t kKeptChunks = 128;
// Added to a chunk's count while its parse may still put bodies into it.
constexpr std::int64_t kFilling = std::int64_t{1} << 40;

}  // namespace

namespace wy {

// The header at the start of a chunk; the bodies follow it.
struct BodyArena::Chunk {
    // Bodies alive in the chunk, plus kFilling until the parse lets go of it.
    std::atomic<std::int64_t> pending{kFilling};
};

namespace {

constexpr std::size_t kHeaderSize = (sizeof(BodyArena::Chunk) + 15) & ~std::size_t{15};

// The start addresses of the live chunks, in order: how a body is known to live in one; and
// the chunks given back, kept for the next parse.
struct ChunkSet {
    std::mutex lock;
    std::set<std::uintptr_t> starts;
    std::vector<void*> kept;
};

ChunkSet& chunks() {
    static auto* set = new ChunkSet();  // never destroyed: bodies may go after static teardown
    return *set;
}

thread_local BodyArena* t_current = nullptr;

// Moves on (under the set's lock) whenever a chunk stops being live. A thread remembers the
// last chunk it found a body in with the count it saw: while the count has not moved, that
// chunk is still live, so a body in its range is one of its bodies, found without the lock.
std::atomic<std::uint64_t> g_chunkGeneration{0};
struct FoundChunk {
    std::uintptr_t start = 0;
    std::uint64_t generation = 0;
};
thread_local FoundChunk t_found;

// Under AddressSanitizer a deleted body and a kept chunk are poisoned, so that a use after
// delete is still found although the memory is not given back to the heap.
void poison(const void* p, std::size_t size) {
#ifdef WY_ARENA_POISON
    ASAN_POISON_MEMORY_REGION(p, size);
#else
    (void)p;
    (void)size;
#endif
}

void unpoison(const void* p, std::size_t size) {
#ifdef WY_ARENA_POISON
    ASAN_UNPOISON_MEMORY_REGION(p, size);
#else
    (void)p;
    (void)size;
#endif
}

void freeChunk(BodyArena::Chunk* chunk) {
    chunk->~Chunk();
    ChunkSet& set = chunks();
    {
        const std::lock_guard<std::mutex> guard(set.lock);
        g_chunkGeneration.fetch_add(1, std::memory_order_release);
        set.starts.erase(reinterpret_cast<std::uintptr_t>(chunk));
        if (set.kept.size() < kKeptChunks) {
            try {
                set.kept.push_back(chunk);
                poison(chunk, kChunkSize);
                return;
            } catch (const std::bad_alloc&) {
                // Not kept: freed below.
            }
        }
    }
    unpoison(chunk, kChunkSize);
    std::free(chunk);
}

// A chunk for a parse: a kept one, else a new one (null when there is no memory).
void* takeChunk() {
    ChunkSet& set = chunks();
    const std::lock_guard<std::mutex> guard(set.lock);
    void* raw = nullptr;
    if (!set.kept.empty()) {
        raw = set.kept.back();
        set.kept.pop_back();
        unpoison(raw, kChunkSize);
    } else {
        raw = std::malloc(kChunkSize);
        if (!raw) return nullptr;
    }
    try {
        set.starts.insert(reinterpret_cast<std::uintptr_t>(raw));
    } catch (const std::bad_alloc&) {
        std::free(raw);
        return nullptr;
    }
    return raw;
}

}  // namespace

BodyArena::~BodyArena() { Seal(); }

void BodyArena::Seal() {
    Chunk* chunk = Current;
    Current = nullptr;
    Cursor = Limit = nullptr;
    if (!chunk) return;
    const std::int64_t change = static_cast<std::int64_t>(Allocated) - kFilling;
    Allocated = 0;
    if (chunk->pending.fetch_add(change, std::memory_order_acq_rel) + change == 0) freeChunk(chunk);
}

void* BodyArena::AllocateInNewChunk(std::size_t size) {
    Seal();
    void* raw = takeChunk();
    if (!raw) return nullptr;
    Current = new (raw) Chunk();
    Cursor = static_cast<char*>(raw) + kHeaderSize;
    Limit = static_cast<char*>(raw) + kChunkSize;
    void* body = Cursor;
    Cursor += size;
    ++Allocated;
    return body;
}

ArenaScope::ArenaScope(BodyArena* arena) : Previous(t_current) { t_current = arena; }

ArenaScope::~ArenaScope() { t_current = Previous; }

void* AllocateParsedBody(std::size_t size) { return t_current ? t_current->Allocate(size) : nullptr; }

bool FreeParsedBody(void* p, std::size_t size) {
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    std::uintptr_t start = 0;
    if (t_found.start && address - t_found.start < kChunkSize &&
        g_chunkGeneration.load(std::memory_order_acquire) == t_found.generation) {
        start = t_found.start;
    } else {
        ChunkSet& set = chunks();
        const std::lock_guard<std::mutex> guard(set.lock);
        auto after = set.starts.upper_bound(address);
        if (after == set.starts.begin()) return false;
        start = *--after;
        if (address - start >= kChunkSize) return false;
        t_found = FoundChunk{start, g_chunkGeneration.load(std::memory_order_relaxed)};
    }
    poison(p, size);
    auto* chunk = reinterpret_cast<BodyArena::Chunk*>(start);
    if (chunk->pending.fetch_sub(1, std::memory_order_acq_rel) == 1) freeChunk(chunk);
    return true;
}

std::size_t KeptArenaBytes() {
    ChunkSet& set = chunks();
    const std::lock_guard<std::mutex> guard(set.lock);
    return set.kept.size() * kChunkSize;
}

void ReleaseKeptArenaChunks() {
    std::vector<void*> kept;
    {
        ChunkSet& set = chunks();
        const std::lock_guard<std::mutex> guard(set.lock);
        kept.swap(set.kept);
    }
    for (void* chunk : kept) {
        unpoison(chunk, kChunkSize);
        std::free(chunk);
    }
}

}  // namespace wy

void* WYRTObjectBody::operator new(std::size_t size) {
    if (void* p = wy::AllocateParsedBody(size)) return p;
    return WYPendrelClass::operator new(size);
}

void WYRTObjectBody::operator delete(void* p, wy::BodyArena&) {
    // Only a constructor that threw comes here; the body's size is not known, and an arena
    // body needs none to be given back.
    if (!p || wy::FreeParsedBody(p, 0)) return;
    WYPendrelClass::operator delete(p);
}

void WYRTObjectBody::operator delete(void* p, std::size_t size) {
    if (!p || wy::FreeParsedBody(p, size)) return;
    WYPendrelClass::operator delete(p);
}
