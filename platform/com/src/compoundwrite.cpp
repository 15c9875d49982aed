// Writes the in-memory tree of a storage as a standard compound file (version 3: 512-byte
// sectors, streams below 4,096 bytes in 64-byte sectors of the root's small-stream area). Each
// storage's children form a balanced tree of siblings, ordered as the format orders names
// (shorter first, then by upper case); every storage keeps its class, state bits and times.
// Writing takes time in proportion to the tree, whatever its shape.
#include "filetables.h"
#include "storagetree.h"

#include <algorithm>
#include <cstring>

namespace com {
namespace {

constexpr size_t kSector = 512;
constexpr size_t kMiniSector = 64;
constexpr std::uint32_t kCutoff = 4096;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu, kFree = 0xFFFFFFFFu, kFatSector = 0xFFFFFFFDu,
                        kDifatSector = 0xFFFFFFFCu;
constexpr std::uint8_t kRed = 0, kBlack = 1;
constexpr size_t kPerSector = kSector / 4;  // sector numbers a table sector holds

struct Entry {
    std::u16string name;
    const Element* element;
    std::uint8_t type;
    std::uint8_t color = kBlack;
    std::uint32_t left = kNoEntry, right = kNoEntry, child = kNoEntry;
    std::uint32_t start = kEndOfChain;
    std::uint64_t size = 0;
};

std::size_t sectorsFor(std::uint64_t bytes, std::size_t unit) { return std::size_t((bytes + unit - 1) / unit); }

// Links the entries (their indexes in the format's order of names) as a balanced tree of
// siblings: the middle one is the root of each part. The nodes on the deepest level of a tree
// that is not full are red, all others black, so that every path holds as many black nodes.
std::uint32_t linkSiblings(std::vector<Entry>& entries, const std::vector<std::uint32_t>& sorted, size_t from,
                           size_t to, int depth, int deepest) {
    if (from >= to) return kNoEntry;
    const size_t middle = from + (to - from) / 2;
    Entry& entry = entries[sorted[middle]];
    entry.color = depth == deepest ? kRed : kBlack;
    const std::uint32_t left = linkSiblings(entries, sorted, from, middle, depth + 1, deepest);
    const std::uint32_t right = linkSiblings(entries, sorted, middle + 1, to, depth + 1, deepest);
    entries[sorted[middle]].left = left;
    entries[sorted[middle]].right = right;
    return sorted[middle];
}

}  // namespace

std::vector<std::uint8_t> writeTree(const Element& root) {
    // The entries: the root first, then each storage's children, storage by storage.
    std::vector<Entry> entries;
    entries.push_back({u"Root Entry", &root, kRootEntry});
    std::vector<std::uint32_t> storages{0};
    while (!storages.empty()) {
        const std::uint32_t parent = storages.back();
        storages.pop_back();
        const Element& element = *entries[parent].element;
        std::vector<std::pair<std::u16string, std::uint32_t>> keyed;
        keyed.reserve(element.children.size());
        for (const auto& [name, child] : element.children) {
            const std::uint32_t index = std::uint32_t(entries.size());
            entries.push_back({name.substr(0, 31), child.get(), child->storage ? kStorageEntry : kStreamEntry});
            keyed.emplace_back(foldedName(entries.back().name), index);
            if (child->storage) storages.push_back(index);
        }
        // Children read from a file come in order, and those added since follow them: the part
        // out of order is sorted and merged in, so that such a storage costs what it holds.
        const auto before = [](const auto& a, const auto& b) {
            return a.first.size() != b.first.size() ? a.first.size() < b.first.size() : a.first < b.first;
        };
        size_t inOrder = keyed.empty() ? 0 : 1;
        while (inOrder < keyed.size() && !before(keyed[inOrder], keyed[inOrder - 1])) ++inOrder;
        std::stable_sort(keyed.begin() + std::ptrdiff_t(inOrder), keyed.end(), before);
        std::inplace_merge(keyed.begin(), keyed.begin() + std::ptrdiff_t(inOrder), keyed.end(), before);
        std::vector<std::uint32_t> sorted;
        sorted.reserve(keyed.size());
        for (const auto& k : keyed) sorted.push_back(k.second);
        // The deepest level (floor of log2 n) is red unless the tree is full.
        int deepest = 0;
        while ((size_t(2) << deepest) <= sorted.size()) ++deepest;
        if (sorted.size() + 1 == (size_t(1) << (deepest + 1))) deepest = -1;
        entries[parent].child = linkSiblings(entries, sorted, 0, sorted.size(), 0, deepest);
    }

    // Where the streams go: large ones in sectors of their own, small ones in the small-stream
    // area, which the root's own chain holds.
    size_t bigSectors = 0, miniSectors = 0;
    for (Entry& entry : entries) {
        if (entry.type != kStreamEntry) continue;
        entry.size = entry.element->bytes.size();
        if (entry.size == 0) continue;
        if (entry.size < kCutoff) {
            entry.start = std::uint32_t(miniSectors);
            miniSectors += sectorsFor(entry.size, kMiniSector);
        } else {
            entry.start = std::uint32_t(bigSectors);
            bigSectors += sectorsFor(entry.size, kSector);
        }
    }
    const size_t miniStreamSectors = sectorsFor(miniSectors * kMiniSector, kSector);
    const size_t miniFatSectors = sectorsFor(miniSectors * 4, kSector);
    const size_t directorySectors = sectorsFor(entries.size() * kEntryBytes, kSector);
    size_t fatSectors = 0, difatSectors = 0;
    for (;;) {
        const size_t total = bigSectors + miniStreamSectors + miniFatSectors + directorySectors + fatSectors + difatSectors;
        const size_t fat = sectorsFor(total, kPerSector);
        const size_t difat = fat > 109 ? sectorsFor(fat - 109, kPerSector - 1) : 0;
        if (fat == fatSectors && difat == difatSectors) break;
        fatSectors = fat;
        difatSectors = difat;
    }
    const size_t miniStreamAt = bigSectors, miniFatAt = miniStreamAt + miniStreamSectors,
                 directoryAt = miniFatAt + miniFatSectors, fatAt = directoryAt + directorySectors,
                 difatAt = fatAt + fatSectors, sectors = difatAt + difatSectors;

    std::vector<std::uint8_t> file(kHeaderBytes + sectors * kSector, 0);
    auto sector = [&](size_t s) { return file.data() + kHeaderBytes + s * kSector; };
    // The allocation table: each chain runs through consecutive sectors.
    std::vector<std::uint32_t> fat(fatSectors * kPerSector, kFree);
    auto chain = [&](size_t first, size_t count) {
        for (size_t i = 0; i < count; ++i) fat[first + i] = i + 1 < count ? std::uint32_t(first + i + 1) : kEndOfChain;
    };
    std::vector<std::uint32_t> miniFat(miniFatSectors * kPerSector, kFree);
    for (Entry& entry : entries) {
        if (entry.type != kStreamEntry || entry.size == 0) continue;
        const std::vector<std::uint8_t>& bytes = entry.element->bytes;
        if (entry.size < kCutoff) {
            const size_t count = sectorsFor(entry.size, kMiniSector);
            for (size_t i = 0; i < count; ++i)
                miniFat[entry.start + i] = i + 1 < count ? std::uint32_t(entry.start + i + 1) : kEndOfChain;
            std::memcpy(sector(miniStreamAt) + size_t(entry.start) * kMiniSector, bytes.data(), bytes.size());
        } else {
            chain(entry.start, sectorsFor(entry.size, kSector));
            std::memcpy(sector(entry.start), bytes.data(), bytes.size());
        }
    }
    chain(miniStreamAt, miniStreamSectors);
    chain(miniFatAt, miniFatSectors);
    chain(directoryAt, directorySectors);
    for (size_t i = 0; i < fatSectors; ++i) fat[fatAt + i] = kFatSector;
    for (size_t i = 0; i < difatSectors; ++i) fat[difatAt + i] = kDifatSector;
    for (size_t i = 0; i < miniFat.size(); ++i) put32(sector(miniFatAt) + 4 * i, miniFat[i]);
    for (size_t i = 0; i < fat.size(); ++i) put32(sector(fatAt) + 4 * i, fat[i]);
    // The table's sectors: 109 in the header, the rest in the chain of further sectors.
    std::uint8_t* header = file.data();
    for (size_t i = 0; i < 109; ++i) put32(header + 0x4C + 4 * i, i < fatSectors ? std::uint32_t(fatAt + i) : kFree);
    for (size_t d = 0; d < difatSectors; ++d) {
        std::uint8_t* block = sector(difatAt + d);
        for (size_t i = 0; i < kPerSector - 1; ++i) {
            const size_t which = 109 + d * (kPerSector - 1) + i;
            put32(block + 4 * i, which < fatSectors ? std::uint32_t(fatAt + which) : kFree);
        }
        put32(block + 4 * (kPerSector - 1), d + 1 < difatSectors ? std::uint32_t(difatAt + d + 1) : kEndOfChain);
    }

    const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(header, signature, sizeof signature);
    put16(header + 0x18, 0x3E);
    put16(header + 0x1A, 3);
    put16(header + 0x1C, 0xFFFE);
    put16(header + 0x1E, 9);
    put16(header + 0x20, 6);
    put32(header + 0x2C, std::uint32_t(fatSectors));
    put32(header + 0x30, std::uint32_t(directoryAt));
    put32(header + 0x38, kCutoff);
    put32(header + 0x3C, miniFatSectors ? std::uint32_t(miniFatAt) : kEndOfChain);
    put32(header + 0x40, std::uint32_t(miniFatSectors));
    put32(header + 0x44, difatSectors ? std::uint32_t(difatAt) : kEndOfChain);
    put32(header + 0x48, std::uint32_t(difatSectors));

    // The directory; its unused entries name nothing.
    entries[0].start = miniStreamSectors ? std::uint32_t(miniStreamAt) : kEndOfChain;
    entries[0].size = miniSectors * kMiniSector;
    for (size_t i = 0; i < directorySectors * (kSector / kEntryBytes); ++i) {
        std::uint8_t* at = sector(directoryAt) + i * kEntryBytes;
        put32(at + kLeft, kNoEntry);
        put32(at + kRight, kNoEntry);
        put32(at + kChild, kNoEntry);
        if (i >= entries.size()) continue;
        const Entry& entry = entries[i];
        for (size_t c = 0; c < entry.name.size(); ++c) put16(at + 2 * c, std::uint16_t(entry.name[c]));
        put16(at + kNameLength, std::uint16_t(2 * entry.name.size() + 2));
        at[kType] = entry.type;
        at[kType + 1] = entry.color;
        put32(at + kLeft, entry.left);
        put32(at + kRight, entry.right);
        put32(at + kChild, entry.child);
        if (entry.type != kStreamEntry) {
            const CLSID& id = entry.element->clsid;
            put32(at + kClassId, id.Data1);
            put16(at + kClassId + 4, id.Data2);
            put16(at + kClassId + 6, id.Data3);
            std::memcpy(at + kClassId + 8, id.Data4, 8);
            put32(at + kStateBits, entry.element->stateBits);
            put64(at + kCreated, entry.element->created);
            put64(at + kModified, entry.element->modified);
        }
        put32(at + kStart, entry.type == kStorageEntry ? 0 : entry.start);
        put64(at + kSize, entry.type == kStorageEntry ? 0 : entry.size);
    }
    return file;
}

}  // namespace com
