// The rows a new view index holds back before it stores them: their bytes packed one after
// another in blocks, in the order they came, so that a large build neither allocates per row nor
// scatters its rows over the heap; and their order by key, sorted on fixed prefixes of the keys
// held beside the rows' places, so that a comparison seldom reaches the key bytes themselves.
// The blocks of a large build are mapped on 2 MB boundaries and advised as huge pages: a build of
// a million rows fills some hundred megabytes afresh, and page by page that would take tens of
// thousands of faults. A small build's blocks are small and take only the pages it touches.
#include "viewindex.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace eng {
namespace view {
namespace {

constexpr size_t kHugePage = size_t(2) << 20;
// Bytes of a block of row bytes (a row larger than this takes a block of its own).
constexpr size_t kBlockBytes = size_t(4) << 20;
constexpr size_t kFirstBlockBytes = size_t(64) << 10;

// A row's place with the 8 key bytes from the offset sorted at (big-endian, zero after the end)
// and how many key bytes from the offset there are (9: more than 8, the rest still to compare).
struct SortRef {
    uint64_t prefix;
    uint32_t rest;
    uint32_t row;
};

bool before(const SortRef& a, const SortRef& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (a.rest != b.rest) return a.rest < b.rest;  // the shorter key is the start of the longer
    return a.row < b.row;                          // of equal keys, the first come first
}

void loadPrefix(std::string_view key, size_t offset, SortRef* ref) {
    const size_t left = key.size() > offset ? key.size() - offset : 0;
    uint64_t prefix = 0;
    if (left >= 8) {
        std::memcpy(&prefix, key.data() + offset, 8);
        prefix = __builtin_bswap64(prefix);
    } else {
        for (size_t i = 0; i < left; ++i) prefix |= uint64_t(static_cast<uint8_t>(key[offset + i])) << (56 - 8 * i);
    }
    ref->prefix = prefix;
    ref->rest = static_cast<uint32_t>(std::min<size_t>(left, 9));
}

}  // namespace

HeldRows::Block::Block(size_t bytes, bool huge) {
    if (!huge) {
        // A small build's memory: only the pages it touches are taken.
        size = (bytes + 4095) / 4096 * 4096;
        void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        data = static_cast<char*>(mapped);
        return;
    }
    // Mapped with a huge page to spare, then cut to the 2 MB boundaries.
    size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* mapped = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    if (const size_t after = start + size + kHugePage - (aligned + size))
        munmap(reinterpret_cast<void*>(aligned + size), after);
    data = reinterpret_cast<char*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(data, size, MADV_HUGEPAGE);  // advice: without huge pages the block works the same
#endif
}

HeldRows::Block::~Block() { munmap(data, size); }

char* HeldRows::place(size_t size) {
    if (blocks_.empty() || blocks_.back()->size - used_ < size) {
        // The blocks grow from a small first one, so that a small build takes little memory
        // and only a large one takes huge pages.
        const size_t bytes = std::max(blocks_.empty() ? kFirstBlockBytes : std::min(2 * blocks_.back()->size, kBlockBytes), size);
        blocks_.push_back(std::make_unique<Block>(bytes, bytes >= kHugePage));
        used_ = 0;
    }
    char* at = blocks_.back()->data + used_;
    used_ += size;
    bytes_ += size + sizeof(Held);
    return at;
}

void HeldRows::add(const Row& row) {
    char* at = place(row.key.size() + row.summary.size());
    std::memcpy(at, row.key.data(), row.key.size());
    if (!row.summary.empty()) std::memcpy(at + row.key.size(), row.summary.data(), row.summary.size());
    if ((count_ & (kPerTable - 1)) == 0) tables_.push_back(std::make_unique<Block>(kPerTable * sizeof(Held), !tables_.empty()));
    reinterpret_cast<Held*>(tables_.back()->data)[count_ & (kPerTable - 1)] =
        Held{at, static_cast<uint32_t>(row.key.size()), static_cast<uint32_t>(row.summary.size()), row.note, row.parent};
    ++count_;
}

void HeldRows::clear() {
    blocks_.clear();
    tables_.clear();
    order_.reset();
    used_ = bytes_ = count_ = 0;
}

void HeldRows::sortByKey() {
    // Sorted by 8 bytes of the keys at a time: each run of rows whose keys agree so far is
    // sorted again by the next 8 bytes, till every run is one key.
    const size_t orderBytes = std::max<size_t>(count_, 1) * sizeof(SortRef);
    order_ = std::make_unique<Block>(orderBytes, orderBytes >= kHugePage);
    SortRef* refs = reinterpret_cast<SortRef*>(order_->data);
    for (uint32_t i = 0; i < count_; ++i) refs[i].row = i;
    struct Run {
        size_t from, to, offset;
    };
    std::vector<Run> runs;
    if (count_ > 0) runs.push_back(Run{0, count_, 0});
    constexpr size_t kAhead = 16;  // the keys of later rows are asked for from memory early
    while (!runs.empty()) {
        const Run run = runs.back();
        runs.pop_back();
        for (size_t i = run.from; i < run.to; ++i) {
            if (i + kAhead < run.to) __builtin_prefetch((*this)[refs[i + kAhead].row].bytes + run.offset);
            loadPrefix((*this)[refs[i].row].key(), run.offset, &refs[i]);
        }
        if (!std::is_sorted(refs + run.from, refs + run.to, before)) std::sort(refs + run.from, refs + run.to, before);
        for (size_t a = run.from; a < run.to;) {
            size_t b = a + 1;
            while (b < run.to && refs[b].prefix == refs[a].prefix && refs[b].rest == refs[a].rest) ++b;
            if (b - a > 1 && refs[a].rest > 8) runs.push_back(Run{a, b, run.offset + 8});
            a = b;
        }
    }
}

const HeldRows::Held& HeldRows::byKey(size_t k) const {
    return (*this)[reinterpret_cast<const SortRef*>(order_->data)[k].row];
}

const HeldRows::Held& HeldRows::walkByKey(size_t k) const {
    if (k + 16 < count_) prefetchByKey(k + 16);
    if (k + 8 < count_) prefetchBytesByKey(k + 8);
    return byKey(k);
}

void HeldRows::prefetchByKey(size_t k) const {
    const uint32_t row = reinterpret_cast<const SortRef*>(order_->data)[k].row;
    __builtin_prefetch(&(*this)[row]);
}

void HeldRows::prefetchBytesByKey(size_t k) const {
    const Held& h = byKey(k);
    __builtin_prefetch(h.bytes);
    __builtin_prefetch(h.bytes + h.keySize + h.summarySize - 1);
}

}  // namespace view
}  // namespace eng
