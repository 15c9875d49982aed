// The library allocator: every block has a header in front of it and sits in a doubly linked
// list, newest first, so that the last library stop can find every object the program forgot.
// Each thread works in an arena of its own (its list, its count of live blocks, its free small
// blocks), guarded by the arena's own lock, so that threads do not queue behind one process-wide
// lock for every object; a block freed by another thread goes back to the arena that made it.
//
// Small blocks (up to 512 bytes of object: item bodies, list nodes, handles' bodies come and go
// with every note opened) are carved from 64 KiB slabs of one size class, aligned on their size;
// a map of the slabs' addresses tells the allocator's blocks from foreign memory without reading
// memory in front of a pointer it does not own, and without a lock. A freed small block waits in
// its arena for the next object of its class; the slabs stay for the life of the process. Larger
// blocks come from the heap and are known by a registry of their addresses under a lock of its
// own. Under AddressSanitizer every block comes from the heap and goes back to it at once, where a
// use after free or a leak is still caught.
#include "wycoreint.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <thread>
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
    BlockHeader* Next;        // the block allocated after this one, still in the list; when free, the next free block
    BlockHeader* Previous;    // the block allocated before this one, still in the list
    std::uint32_t SizeClass;  // the slab class of a small block (0: a heap block)
    std::uint32_t Arena;      // the arena that made the block and counts it
    std::uint32_t Reserved;
    std::uint32_t Magic;
};
static_assert(sizeof(BlockHeader) == WYBLOCK_HEADER_SIZE, "the public header size is the block header's");

// Size classes of 16 bytes up to 512 bytes of object.
constexpr std::uint32_t kClassBytes = 16;
constexpr std::uint32_t kSmallMax = 512;
constexpr std::uint32_t kClasses = kSmallMax / kClassBytes;
#ifdef WY_ADDRESS_SANITIZER
constexpr bool kSlabs = false;
#else
constexpr bool kSlabs = true;
#endif

std::uint32_t sizeClassOf(unsigned int size) {
    if (!kSlabs || size == 0 || size > kSmallMax) return 0;
    return (size + kClassBytes - 1) / kClassBytes;
}

std::size_t classBytes(std::uint32_t sizeClass) { return sizeClass * kClassBytes + sizeof(BlockHeader); }

// ---- Slabs and their address map ---------------------------------------------------------------

constexpr std::uintptr_t kSlabShift = 16;
constexpr std::size_t kSlabBytes = std::size_t{1} << kSlabShift;
constexpr std::size_t kSlabHead = 64;  // the slab's own fields, then its blocks
struct Slab {
    std::uint32_t SizeClass;
    std::uint32_t BlockBytes;
    // 2^64 / BlockBytes rounded up: an offset below 2^32 is a multiple of BlockBytes exactly when
    // offset * BlockInverse (mod 2^64) is below BlockInverse. A multiplication in place of a
    // division on every free and every heap check.
    std::uint64_t BlockInverse;
};
static_assert(sizeof(Slab) <= kSlabHead, "slab head fits");
static_assert(kSlabBytes <= (std::size_t{1} << 32), "offsets in a slab fit 32 bits");

// One bit per 64 KiB of a 48-bit address space, in leaves of 2^16 bits made on first use; read
// without a lock (a slab's bit is set before any of its blocks is handed out, and never cleared).
constexpr unsigned kLeafBits = 16;
constexpr std::size_t kLeafWords = (std::size_t{1} << kLeafBits) / 64;
constexpr std::size_t kRoots = std::size_t{1} << (48 - kSlabShift - kLeafBits);
std::atomic<std::atomic<std::uint64_t>*> g_slabMap[kRoots];
std::mutex g_slabLock;  // guards the making of map leaves

bool isSlab(std::uintptr_t slab) {
    const std::uintptr_t index = slab >> kSlabShift;
    if ((index >> kLeafBits) >= kRoots) return false;
    const std::atomic<std::uint64_t>* leaf = g_slabMap[index >> kLeafBits].load(std::memory_order_acquire);
    if (!leaf) return false;
    const std::uintptr_t bit = index & ((std::uintptr_t{1} << kLeafBits) - 1);
    return (leaf[bit / 64].load(std::memory_order_acquire) >> (bit % 64)) & 1u;
}

// The header of a small block at p, or null when p is not the object of a slot of a slab.
BlockHeader* slabBlockOf(const void* p) {
    if (!kSlabs) return nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t base = address & ~(kSlabBytes - 1);
    if (!isSlab(base)) return nullptr;
    const auto* slab = reinterpret_cast<const Slab*>(base);
    const std::uintptr_t first = base + kSlabHead + sizeof(BlockHeader);
    if (address < first) return nullptr;
    const auto offset = static_cast<std::uint64_t>(address - first);  // below kSlabBytes
    if (offset * slab->BlockInverse >= slab->BlockInverse) return nullptr;
    return reinterpret_cast<BlockHeader*>(address - sizeof(BlockHeader));
}

// A new slab of a class, zeroed and entered in the map; null when memory is short.
Slab* makeSlab(std::uint32_t sizeClass) {
    void* memory = std::aligned_alloc(kSlabBytes, kSlabBytes);
    if (!memory) return nullptr;
    const std::uintptr_t index = reinterpret_cast<std::uintptr_t>(memory) >> kSlabShift;
    if ((index >> kLeafBits) >= kRoots) {
        std::free(memory);
        return nullptr;
    }
    std::memset(memory, 0, kSlabBytes);
    auto* slab = static_cast<Slab*>(memory);
    slab->SizeClass = sizeClass;
    slab->BlockBytes = static_cast<std::uint32_t>(classBytes(sizeClass));
    slab->BlockInverse = ~std::uint64_t{0} / slab->BlockBytes + 1;
    std::lock_guard<std::mutex> guard(g_slabLock);
    std::atomic<std::atomic<std::uint64_t>*>& root = g_slabMap[index >> kLeafBits];
    std::atomic<std::uint64_t>* leaf = root.load(std::memory_order_acquire);
    if (!leaf) {
        leaf = new (std::nothrow) std::atomic<std::uint64_t>[kLeafWords]();
        if (!leaf) {
            std::free(memory);
            return nullptr;
        }
        root.store(leaf, std::memory_order_release);
    }
    const std::uintptr_t bit = index & ((std::uintptr_t{1} << kLeafBits) - 1);
    leaf[bit / 64].fetch_or(std::uint64_t{1} << (bit % 64), std::memory_order_release);
    return slab;
}

// ---- Heap blocks ---------------------------------------------------------------------------------

// Object addresses of live heap blocks: an open-addressing table (linear probing; a removal moves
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

std::mutex g_heapLock;  // guards the registry of heap blocks
BlockSet& heapBlocks() {
    static auto* r = new BlockSet();
    return *r;
}

bool isHeapBlock(const void* p) {
    std::lock_guard<std::mutex> guard(g_heapLock);
    return heapBlocks().contains(p);
}

// ---- Arenas --------------------------------------------------------------------------------------

// A lock held for a few instructions at a time, nearly always by the arena's own thread.
class SpinLock {
public:
    void lock() {
        if (!held_.exchange(true, std::memory_order_acquire)) return;
        wait();
    }
    void unlock() { held_.store(false, std::memory_order_release); }

private:
    // Out of line, so that taking a free lock costs its callers no registers.
    [[gnu::noinline]] void wait() {
        do {
            while (held_.load(std::memory_order_relaxed)) std::this_thread::yield();
        } while (held_.exchange(true, std::memory_order_acquire));
    }

    std::atomic<bool> held_{false};
};

struct Arena {
    SpinLock lock;                                 // guards everything below
    BlockHeader* head = nullptr;                   // newest block in the list
    std::uint32_t count = 0;                       // blocks made here and not yet freed
    BlockHeader* freeBlocks[kClasses + 1] = {};       // freed small blocks by class (index 0 unused)
    char* carve[kClasses + 1] = {};                // the next unused slot of the class's newest slab
    char* carveEnd[kClasses + 1] = {};
    std::size_t idleBytes = 0;                     // slab bytes neither handed out nor the arena's slab heads
    std::uint32_t index = 0;
    std::atomic<bool> owned{false};                // a live thread works in it
};

// Arenas are made as threads first allocate and live as long as the process; a thread that ends
// leaves its arena to the next new thread. Beyond kArenas threads at once, threads share them.
constexpr std::uint32_t kArenas = 256;
std::atomic<Arena*> g_arenas[kArenas];
std::atomic<std::uint32_t> g_arenaCount{0};
std::mutex g_arenaLock;  // guards the making and adopting of arenas

Arena& arenaAt(std::uint32_t index) { return *g_arenas[index].load(std::memory_order_acquire); }

struct ThreadArena {
    Arena* arena = nullptr;
    ~ThreadArena() {
        if (arena) arena->owned.store(false, std::memory_order_release);
    }
};
thread_local ThreadArena t_arena;    // gives the arena up when the thread ends
thread_local Arena* t_myArena = nullptr;  // the same arena, read with one thread-local lookup

Arena* adoptArena() {
    std::lock_guard<std::mutex> guard(g_arenaLock);
    const std::uint32_t count = g_arenaCount.load(std::memory_order_relaxed);
    for (std::uint32_t i = 0; i < count; ++i) {
        Arena& a = arenaAt(i);
        bool expected = false;
        if (a.owned.compare_exchange_strong(expected, true)) return &a;
    }
    if (count < kArenas) {
        auto* a = new (std::nothrow) Arena();
        if (a) {
            a->index = count;
            a->owned.store(true);
            g_arenas[count].store(a, std::memory_order_release);
            g_arenaCount.store(count + 1, std::memory_order_release);
            return a;
        }
        if (count == 0) return nullptr;
    }
    const auto id = std::hash<std::thread::id>()(std::this_thread::get_id());
    return &arenaAt(static_cast<std::uint32_t>(id % count));
}

Arena& myArena() {
    Arena* a = t_myArena;
    if (!a) {
        a = adoptArena();
        if (!a) wy::Throw(WYERR_NO_MEMORY);
        t_arena.arena = a;
        t_myArena = a;
    }
    return *a;
}

// Takes a block out of its arena's list; the caller holds the arena's lock. False when the
// block is in no list yet still has a Previous link (a broken list).
bool unlinkLocked(Arena& arena, BlockHeader* header) {
    BlockHeader* next = header->Next;
    BlockHeader* prev = header->Previous;
    if (next) {
        next->Previous = prev;
    } else if (header == arena.head) {
        arena.head = prev;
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

// A block of the class freed before, from the arena's free blocks (null: none); the caller
// holds the arena's lock.
inline BlockHeader* takeFreeLocked(Arena& arena, std::uint32_t sizeClass) {
    BlockHeader* header = arena.freeBlocks[sizeClass];
    if (header) {
        arena.freeBlocks[sizeClass] = header->Next;
        arena.idleBytes -= classBytes(sizeClass);
    }
    return header;
}

// A small block given back (already out of the list of live blocks) joins its class's free
// blocks; the caller holds the arena's lock.
inline void giveSmallLocked(Arena& arena, BlockHeader* header) {
    header->Next = arena.freeBlocks[header->SizeClass];
    arena.freeBlocks[header->SizeClass] = header;
    arena.idleBytes += classBytes(header->SizeClass);
}

// A small block of a class from the arena's free blocks or its newest slab; the caller holds
// the arena's lock. Null when memory is short.
BlockHeader* takeSmallLocked(Arena& arena, std::uint32_t sizeClass) {
    if (BlockHeader* header = takeFreeLocked(arena, sizeClass)) return header;
    const std::size_t bytes = classBytes(sizeClass);
    if (static_cast<std::size_t>(arena.carveEnd[sizeClass] - arena.carve[sizeClass]) < bytes) {
        Slab* slab = makeSlab(sizeClass);
        if (!slab) return nullptr;
        char* first = reinterpret_cast<char*>(slab) + kSlabHead;
        arena.carve[sizeClass] = first;
        arena.carveEnd[sizeClass] = first + (kSlabBytes - kSlabHead) / bytes * bytes;
        arena.idleBytes += kSlabBytes - kSlabHead;
    }
    arena.idleBytes -= bytes;
    auto* header = reinterpret_cast<BlockHeader*>(arena.carve[sizeClass]);
    arena.carve[sizeClass] += bytes;
    return header;
}

// ---- Start and stop --------------------------------------------------------------------------

std::mutex g_lock;                      // guards starting and ending the allocator
std::atomic<bool> g_lockExists{false};  // the allocator has been started and not yet torn down
std::atomic<bool> g_stopped{false};     // WYMemoryTerm has run
std::atomic<bool> g_sweeping{false};

// The sum of a field over every arena, each read under its lock.
template <class Field>
std::size_t sumOverArenas(Field field) {
    std::size_t total = 0;
    const std::uint32_t count = g_arenaCount.load(std::memory_order_acquire);
    for (std::uint32_t i = 0; i < count; ++i) {
        Arena& a = arenaAt(i);
        a.lock.lock();
        total += field(a);
        a.lock.unlock();
    }
    return total;
}

// Blocks handed out and not yet freed, over every arena.
std::uint32_t liveBlocks() {
    return static_cast<std::uint32_t>(sumOverArenas([](const Arena& a) { return a.count; }));
}

// The allocator is torn down once it was stopped and its last block is freed.
void endIfLastLocked() {
    if (g_stopped.load() && liveBlocks() == 0) g_lockExists.store(false);
}

void start() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_lockExists.load()) {
        g_stopped.store(false);
        g_lockExists.store(true);
    }
}

}  // namespace

namespace wy {

std::uint32_t AllocatorBlockCount() { return liveBlocks(); }

std::size_t IdleAllocatorBytes() {
    return sumOverArenas([](const Arena& a) { return a.idleBytes; });
}

bool AllocatorLockExists() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_lockExists.load();
}

bool IsLibraryBlock(const void* p) {
    if (!p) return false;
    if (const BlockHeader* header = slabBlockOf(p)) return header->Magic == kMagic;
    return isHeapBlock(p);
}

}  // namespace wy

unsigned long WYMemoryInit() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_stopped.store(false);
    g_lockExists.store(true);
    return 0;
}

unsigned long WYMemoryTerm() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_lockExists.load()) return 0;
    g_stopped.store(true);
    endIfLastLocked();
    return 0;
}

namespace {

// Enters a block taken for the arena in its list of live blocks; the caller holds the lock.
inline void enterLocked(Arena& arena, BlockHeader* header, std::uint32_t sizeClass) {
    header->SizeClass = sizeClass;
    header->Arena = arena.index;
    header->Reserved = 0;
    header->Magic = kMagic;
    header->Next = nullptr;
    header->Previous = arena.head;
    if (arena.head) arena.head->Next = header;
    arena.head = header;
    ++arena.count;
}

// Every case of WYNew: the first block of a thread, a new slab, a heap block and the failures.
[[gnu::noinline]] void* newBlock(unsigned int size) {
    if (g_sweeping.load()) wy::Throw(WYERR_SWEEP_RUNNING);
    if (size > std::numeric_limits<unsigned int>::max() - sizeof(BlockHeader)) wy::Throw(WYERR_NO_MEMORY);
    if (!g_lockExists.load(std::memory_order_acquire)) start();
    Arena& arena = myArena();
    const std::uint32_t sizeClass = sizeClassOf(size);
    BlockHeader* header;
    if (sizeClass) {
        arena.lock.lock();
        header = takeSmallLocked(arena, sizeClass);
        if (!header) {
            arena.lock.unlock();
            wy::Throw(WYERR_NO_MEMORY);
        }
    } else {
        header = static_cast<BlockHeader*>(std::malloc(size + sizeof(BlockHeader)));
        if (!header) wy::Throw(WYERR_NO_MEMORY);
        try {
            std::lock_guard<std::mutex> guard(g_heapLock);
            heapBlocks().insert(header + 1);
        } catch (const std::bad_alloc&) {
            std::free(header);
            wy::Throw(WYERR_NO_MEMORY);
        }
        arena.lock.lock();
    }
    enterLocked(arena, header, sizeClass);
    arena.lock.unlock();
    return header + 1;
}

// The allocator was stopped: it ends with its last block.
[[gnu::noinline]] void endIfStopped() {
    std::lock_guard<std::mutex> guard(g_lock);
    endIfLastLocked();
}

// Every case of WYDelete but a small block freed in good order.
[[gnu::noinline]] void deleteBlock(void* p, BlockHeader* header) {
    const bool small = header != nullptr;
    if (!small) header = isHeapBlock(p) ? reinterpret_cast<BlockHeader*>(static_cast<char*>(p) - sizeof(BlockHeader)) : nullptr;
    if (!header || header->Magic != kMagic) wy::Throw(WYERR_FOREIGN_BLOCK);
    Arena& arena = arenaAt(header->Arena);
    arena.lock.lock();
    if (!unlinkLocked(arena, header)) {
        arena.lock.unlock();
        assertUnlinked(false);
    }
    --arena.count;
    header->Magic = 0;
    if (small) giveSmallLocked(arena, header);
    arena.lock.unlock();
    if (!small) {
        {
            std::lock_guard<std::mutex> guard(g_heapLock);
            heapBlocks().erase(p);
        }
        std::free(header);
    }
    if (g_stopped.load(std::memory_order_acquire)) endIfStopped();
}

}  // namespace

// The common case inline: a small block of a size freed before, from the free blocks of the
// calling thread's arena; everything else is newBlock's.
void* WYNew(unsigned int size) {
    if (kSlabs && size - 1u < kSmallMax) {
        Arena* arena = t_myArena;
        if (arena && g_lockExists.load(std::memory_order_acquire) && !g_sweeping.load()) {
            const std::uint32_t sizeClass = sizeClassOf(size);
            arena->lock.lock();
            if (BlockHeader* header = takeFreeLocked(*arena, sizeClass)) {
                enterLocked(*arena, header, sizeClass);
                arena->lock.unlock();
                return header + 1;
            }
            arena->lock.unlock();
        }
    }
    return newBlock(size);
}

// The common case inline: a small block in its arena's list.
void WYDelete(void* p) {
    if (!p) return;
    BlockHeader* header = slabBlockOf(p);
    if (header && header->Magic == kMagic) {
        Arena& arena = arenaAt(header->Arena);
        arena.lock.lock();
        if (unlinkLocked(arena, header)) {
            --arena.count;
            header->Magic = 0;
            giveSmallLocked(arena, header);
            arena.lock.unlock();
            // Read after the free, so that a stop meanwhile is not missed.
            if (g_stopped.load(std::memory_order_acquire)) endIfStopped();
            return;
        }
        arena.lock.unlock();
        assertUnlinked(false);
    }
    deleteBlock(p, header);
}

void WYUnlinkBlock(void* header) {
    auto* block = static_cast<BlockHeader*>(header);
    // Only a block of this allocator is touched: its address is looked up before its header is
    // read.
    if (!block || !wy::IsLibraryBlock(block + 1) || block->Magic != kMagic) wy::Throw(WYERR_FOREIGN_BLOCK);
    Arena& arena = arenaAt(block->Arena);
    arena.lock.lock();
    const bool ok = unlinkLocked(arena, block);
    arena.lock.unlock();
    assertUnlinked(ok);
}

namespace {

// What the final sweep leaves in the memory of an object it deleted: a program that deletes the
// object again after its last Term (a misuse) is told so and the process ends, where it would
// otherwise call through a destroyed object's table. The memory of a small block stays the
// allocator's, so the mark holds until the block is used again.
class SweptObject final : public WYPendrelClass {
public:
    ~SweptObject() override {
        WY_ASSERT_TEXT(false, "a library object deleted again after the final sweep deleted it", "memory");
    }
    WYCLASSID GetClassID() const override { return WYCLASSID_WYPENDRELCLASS; }
};

void deleteSwept(WYPendrelClass* object) {
    object->~WYPendrelClass();
    ::new (static_cast<void*>(object)) SweptObject();
    WYDelete(object);
}

}  // namespace

int WYDeleteAllObjects() {
    bool expected = false;
    if (!g_sweeping.compare_exchange_strong(expected, true)) return 0;
    struct ClearFlag {
        ~ClearFlag() { g_sweeping.store(false); }
    } clearFlag;
    int taken = 0;
    for (;;) {
        // The newest block of the first arena that still lists one.
        BlockHeader* head = nullptr;
        Arena* owner = nullptr;
        const std::uint32_t count = g_arenaCount.load(std::memory_order_acquire);
        for (std::uint32_t i = 0; i < count && !head; ++i) {
            Arena& a = arenaAt(i);
            a.lock.lock();
            head = a.head;
            a.lock.unlock();
            owner = &a;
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
                owner->lock.lock();
                const bool ok = unlinkLocked(*owner, head);
                owner->lock.unlock();
                assertUnlinked(ok);
            }
        } else {
            deleteSwept(object);
        }
        ++taken;
    }
    return taken;
}
