// The library allocator: every block has a header in front of it and sits in one process-wide
// doubly linked list, newest first, so that the last library stop can find every object the
// program forgot. A registry of live blocks lets the allocator tell its own blocks from
// foreign memory without reading memory in front of a pointer it does not own. Freed small
// blocks wait in a pool per size class for the next object of their size (item bodies, list
// nodes, handles' bodies come and go with every note opened); a pooled block is in neither the
// list nor the registry, so it counts as freed for every check.
#include "wycoreint.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define WY_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WY_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

constexpr std::uint32_t kMagic = 9457;

// 32 bytes, so that the object behind it keeps the heap's 16-byte alignment; the magic is the
// 32-bit word right in front of the object.
struct BlockHeader {
    BlockHeader* Next;      // the block allocated after this one, still in the list; in a pool, the next pooled block
    BlockHeader* Previous;  // the block allocated before this one, still in the list
    std::uint32_t SizeClass;  // the pool the block goes back to (0: none, freed at once)
    std::uint32_t Reserved[2];
    std::uint32_t Magic;
};
static_assert(sizeof(BlockHeader) == 32, "block header is 32 bytes");

// Size classes of 16 bytes up to 512 bytes of object; each pool keeps at most 64 KiB of blocks.
// Under AddressSanitizer every freed block goes back to the heap at once, where a use after
// free or a leak is still caught.
constexpr std::uint32_t kClassBytes = 16;
constexpr std::uint32_t kPooledMax = 512;
constexpr std::uint32_t kClasses = kPooledMax / kClassBytes;
constexpr std::size_t kPoolBytes = 64 * 1024;
#ifdef WY_ADDRESS_SANITIZER
constexpr bool kPooling = false;
#else
constexpr bool kPooling = true;
#endif

std::uint32_t sizeClassOf(unsigned int size) {
    if (size == 0 || size > kPooledMax) return 0;
    return (size + kClassBytes - 1) / kClassBytes;
}

std::size_t classBytes(std::uint32_t sizeClass) { return sizeClass * kClassBytes + sizeof(BlockHeader); }

struct Pool {
    BlockHeader* first = nullptr;
    std::size_t count = 0;
};

std::mutex g_lock;                       // guards everything below except the sweep flag
BlockHeader* g_head = nullptr;           // newest block in the list
std::uint32_t g_blockCount = 0;          // blocks handed out and not yet freed
bool g_lockExists = false;               // the allocator has been started and not yet torn down
bool g_stopped = false;                  // WYMemoryTerm has run
Pool g_pools[kClasses + 1];              // freed blocks by size class (index 0 unused)
// Object addresses of live blocks: an open-addressing table (linear probing; a removal moves
// the entries that follow back), so that adding, finding or removing one allocates nothing
// (the table doubles when half full).
class BlockSet {
public:
    bool contains(const void* p) const { return !slots_.empty() && slots_[find(p)] == p; }

    void insert(const void* p) {
        if (2 * (count_ + 1) > slots_.size()) grow();
        const std::size_t at = find(p);
        if (slots_[at] == p) return;
        slots_[at] = p;
        ++count_;
    }

    bool erase(const void* p) {
        if (slots_.empty()) return false;
        std::size_t hole = find(p);
        if (slots_[hole] != p) return false;
        slots_[hole] = nullptr;
        --count_;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t j = (hole + 1) & mask; slots_[j]; j = (j + 1) & mask) {
            // An entry stays when its home lies cyclically after the hole, up to its place.
            const std::size_t home = homeOf(slots_[j]);
            const bool stays = hole < j ? (home > hole && home <= j) : (home > hole || home <= j);
            if (stays) continue;
            slots_[hole] = slots_[j];
            slots_[j] = nullptr;
            hole = j;
        }
        return true;
    }

private:
    std::size_t homeOf(const void* p) const {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> 20) &
               (slots_.size() - 1);
    }
    // The slot holding p, or the empty slot where it would go.
    std::size_t find(const void* p) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = homeOf(p);
        while (slots_[at] && slots_[at] != p) at = (at + 1) & mask;
        return at;
    }
    void grow() {
        std::vector<const void*> old(slots_.empty() ? 64 : 2 * slots_.size(), nullptr);
        old.swap(slots_);
        for (const void* p : old)
            if (p) slots_[find(p)] = p;
    }

    std::vector<const void*> slots_;  // size a power of two (or empty)
    std::size_t count_ = 0;
};

BlockSet& registry() {  // object addresses of live blocks
    static auto* r = new BlockSet();
    return *r;
}
std::atomic<bool> g_sweeping{false};

BlockHeader* headerOf(void* p) { return reinterpret_cast<BlockHeader*>(static_cast<char*>(p) - sizeof(BlockHeader)); }

// Takes a block out of the list; the caller holds the lock. False when the block is in no
// list yet still has a Previous link (a broken list).
bool unlinkLocked(BlockHeader* header) {
    BlockHeader* next = header->Next;
    BlockHeader* prev = header->Previous;
    if (next) {
        next->Previous = prev;
    } else if (header == g_head) {
        g_head = prev;
    } else {
        // Not in the list any more: the sweep dropped it.
        return prev == nullptr;
    }
    if (prev) prev->Next = next;
    header->Next = nullptr;
    header->Previous = nullptr;
    return true;
}

void assertUnlinked(bool ok) { WY_ASSERT_TEXT(ok, "header->Previous == 0", "memory"); }

// Takes every pooled block out of the pools; the caller holds the lock and frees the chain
// after letting it go.
BlockHeader* takePoolsLocked() {
    BlockHeader* chain = nullptr;
    for (std::uint32_t sizeClass = 1; sizeClass <= kClasses; ++sizeClass) {
        Pool& pool = g_pools[sizeClass];
        while (BlockHeader* block = pool.first) {
            pool.first = block->Next;
            block->Next = chain;
            chain = block;
        }
        pool.count = 0;
    }
    return chain;
}

void freeChain(BlockHeader* chain) {
    while (chain) {
        BlockHeader* next = chain->Next;
        std::free(chain);
        chain = next;
    }
}

// The allocator is torn down (stopped and its last block freed): the pools go too.
void endLocked(BlockHeader** chain) {
    g_lockExists = false;
    *chain = takePoolsLocked();
}

}  // namespace

namespace wy {

std::uint32_t AllocatorBlockCount() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_blockCount;
}

bool AllocatorLockExists() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_lockExists;
}

bool IsLibraryBlock(const void* p) {
    if (!p) return false;
    std::lock_guard<std::mutex> guard(g_lock);
    return registry().contains(p);
}

}  // namespace wy

unsigned long WYMemoryInit() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_stopped = false;
    g_lockExists = true;
    return 0;
}

unsigned long WYMemoryTerm() {
    BlockHeader* pooled = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (!g_lockExists) return 0;
        g_stopped = true;
        if (g_blockCount == 0) endLocked(&pooled);
    }
    freeChain(pooled);
    return 0;
}

void* WYNew(unsigned int size) {
    if (g_sweeping.load()) wy::Throw(WYERR_SWEEP_RUNNING);
    if (size > std::numeric_limits<unsigned int>::max() - sizeof(BlockHeader)) wy::Throw(WYERR_NO_MEMORY);
    const std::uint32_t sizeClass = sizeClassOf(size);
    // One lock for the start of the allocator, the pool and the list.
    std::unique_lock<std::mutex> guard(g_lock);
    if (!g_lockExists) {
        g_stopped = false;
        g_lockExists = true;
    }
    BlockHeader* header = nullptr;
    if (sizeClass) {
        Pool& pool = g_pools[sizeClass];
        if ((header = pool.first) != nullptr) {
            pool.first = header->Next;
            --pool.count;
        }
    }
    if (!header) {
        // A pooled size takes its whole class, so that the block can serve any size of it.
        header = static_cast<BlockHeader*>(std::malloc(sizeClass ? classBytes(sizeClass) : size + sizeof(BlockHeader)));
        if (!header) {
            guard.unlock();
            wy::Throw(WYERR_NO_MEMORY);
        }
    }
    header->SizeClass = sizeClass;
    std::memset(header->Reserved, 0, sizeof header->Reserved);
    header->Magic = kMagic;
    header->Next = nullptr;
    void* object = header + 1;
    try {
        registry().insert(object);
    } catch (const std::bad_alloc&) {
        guard.unlock();
        std::free(header);
        wy::Throw(WYERR_NO_MEMORY);
    }
    header->Previous = g_head;
    if (g_head) g_head->Next = header;
    g_head = header;
    ++g_blockCount;
    return object;
}

void WYDelete(void* p) {
    if (!p) return;
    BlockHeader* header = headerOf(p);
    BlockHeader* pooled = nullptr;
    bool freeIt = true;
    {
        std::unique_lock<std::mutex> guard(g_lock);
        if (!registry().contains(p) || header->Magic != kMagic) {
            guard.unlock();
            wy::Throw(WYERR_FOREIGN_BLOCK);
        }
        if (!unlinkLocked(header)) {
            guard.unlock();
            assertUnlinked(false);
        }
        registry().erase(p);
        --g_blockCount;
        header->Magic = 0;
        if (g_blockCount == 0 && g_stopped) {
            endLocked(&pooled);
        } else if (const std::uint32_t sizeClass = header->SizeClass) {
            Pool& pool = g_pools[sizeClass];
            if (kPooling && pool.count * classBytes(sizeClass) < kPoolBytes) {
                header->Next = pool.first;
                pool.first = header;
                ++pool.count;
                freeIt = false;
            }
        }
    }
    if (freeIt) std::free(header);
    freeChain(pooled);
}

int WYDeleteAllObjects() {
    bool expected = false;
    if (!g_sweeping.compare_exchange_strong(expected, true)) return 0;
    struct ClearFlag {
        ~ClearFlag() { g_sweeping.store(false); }
    } clearFlag;
    int taken = 0;
    for (;;) {
        BlockHeader* head;
        {
            std::lock_guard<std::mutex> guard(g_lock);
            head = g_head;
        }
        if (!head) break;
        auto* object = reinterpret_cast<WYPendrelClass*>(head + 1);
        auto* body = object->IsBody() ? static_cast<WYBody*>(object) : nullptr;
        if (body && body->RefCount != 0) {
            ++body->RefCount;
            try {
                body->Close();
            } catch (...) {
                --body->RefCount;  // a failed close leaves the count as it was
                throw;
            }
            if (!wy::ReleaseReference(body, "memory")) {
                // Handles still hold the body: it stays alive, only its block leaves the list.
                bool ok;
                {
                    std::lock_guard<std::mutex> guard(g_lock);
                    ok = unlinkLocked(head);
                }
                assertUnlinked(ok);
            }
        } else {
            delete object;
        }
        ++taken;
    }
    return taken;
}
