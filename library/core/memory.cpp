// The library allocator: every block has a header in front of it and sits in one process-wide
// doubly linked list, newest first, so that the last library stop can find every object the
// program forgot. A registry of live blocks lets the allocator tell its own blocks from
// foreign memory without reading memory in front of a pointer it does not own.
#include "wycoreint.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr std::uint32_t kMagic = 9457;

// 32 bytes, so that the object behind it keeps the heap's 16-byte alignment; the magic is the
// 32-bit word right in front of the object.
struct BlockHeader {
    BlockHeader* Next;      // the block allocated after this one, still in the list
    BlockHeader* Previous;  // the block allocated before this one, still in the list
    std::uint32_t Reserved[3];
    std::uint32_t Magic;
};
static_assert(sizeof(BlockHeader) == 32, "block header is 32 bytes");

std::mutex g_lock;                       // guards everything below except the sweep flag
BlockHeader* g_head = nullptr;           // newest block in the list
std::uint32_t g_blockCount = 0;          // blocks handed out and not yet freed
bool g_lockExists = false;               // the allocator has been started and not yet torn down
bool g_stopped = false;                  // WYMemoryTerm has run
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
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_lockExists) return 0;
    g_stopped = true;
    if (g_blockCount == 0) g_lockExists = false;
    return 0;
}

void* WYNew(unsigned int size) {
    if (g_sweeping.load()) wy::Throw(WYERR_SWEEP_RUNNING);
    {
        std::unique_lock<std::mutex> guard(g_lock);
        if (!g_lockExists) {
            guard.unlock();
            unsigned long status = WYMemoryInit();
            if (status) wy::Throw(status);
        }
    }
    if (size > std::numeric_limits<unsigned int>::max() - sizeof(BlockHeader)) wy::Throw(WYERR_NO_MEMORY);
    void* raw = std::malloc(size + sizeof(BlockHeader));
    if (!raw) wy::Throw(WYERR_NO_MEMORY);
    auto* header = static_cast<BlockHeader*>(raw);
    std::memset(header->Reserved, 0, sizeof header->Reserved);
    header->Magic = kMagic;
    header->Next = nullptr;
    void* object = header + 1;
    try {
        std::lock_guard<std::mutex> guard(g_lock);
        registry().insert(object);
        header->Previous = g_head;
        if (g_head) g_head->Next = header;
        g_head = header;
        ++g_blockCount;
    } catch (const std::bad_alloc&) {
        std::free(raw);
        wy::Throw(WYERR_NO_MEMORY);
    }
    return object;
}

void WYDelete(void* p) {
    if (!p) return;
    BlockHeader* header = headerOf(p);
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
        if (g_blockCount == 0 && g_stopped) g_lockExists = false;
    }
    header->Magic = 0;
    std::free(header);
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
