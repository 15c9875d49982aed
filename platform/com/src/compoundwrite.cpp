// Writes the in-memory tree of a storage as a standard compound file (version 3: 512-byte
// sectors, streams below 4,096 bytes in 64-byte sectors of the root's small-stream area). Each
// storage's children form a balanced tree of siblings, ordered as the format orders names
// (shorter first, then by upper case); every storage keeps its class, state bits and times.
// The file goes to the byte array in order, a piece at a time, each sector made as it is
// written, so that it is never whole in memory: writing takes time in proportion to the tree,
// whatever its shape, and memory for the directory's entries only.
#include "filetables.h"
#include "storagetree.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace com {
namespace {

constexpr size_t kSector = 512;
constexpr size_t kMiniSector = 64;
constexpr std::uint32_t kCutoff = 4096;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu, kFree = 0xFFFFFFFFu, kFatSector = 0xFFFFFFFDu,
                        kDifatSector = 0xFFFFFFFCu;
constexpr std::uint8_t kRed = 0, kBlack = 1;
constexpr size_t kPerSector = kSector / 4;  // sector numbers a table sector holds
constexpr size_t kHeaderTables = 109;       // table sectors the header lists
constexpr size_t kNameChars = 31;           // characters of a name an entry holds

struct Entry {
    const std::u16string* name;  // its first kNameChars characters are written
    const Element* element;
    std::uint8_t type;
    std::uint8_t color = kBlack;
    std::uint32_t left = kNoEntry, right = kNoEntry, child = kNoEntry;
    std::uint32_t start = kEndOfChain;
    std::uint64_t size = 0;
};

std::size_t sectorsFor(std::uint64_t bytes, std::size_t unit) { return std::size_t((bytes + unit - 1) / unit); }

// Links the children of a storage (the indexes of their entries after `base`, in the format's
// order of names) as a balanced tree of siblings: the middle one is the root of each part. The
// nodes on the deepest level of a tree that is not full are red, all others black, so that every
// path holds as many black nodes.
std::uint32_t linkSiblings(std::vector<Entry>& entries, std::uint32_t base, const std::vector<std::uint32_t>& sorted,
                           size_t from, size_t to, int depth, int deepest) {
    if (from >= to) return kNoEntry;
    const size_t middle = from + (to - from) / 2;
    const std::uint32_t index = base + sorted[middle];
    entries[index].color = depth == deepest ? kRed : kBlack;
    const std::uint32_t left = linkSiblings(entries, base, sorted, from, middle, depth + 1, deepest);
    const std::uint32_t right = linkSiblings(entries, base, sorted, middle + 1, to, depth + 1, deepest);
    entries[index].left = left;
    entries[index].right = right;
    return index;
}

// The entries of the directory: the root first, then each storage's children, storage by
// storage, each storage's children linked as its tree of siblings; and where the streams go:
// large ones in sectors of their own, small ones in the small-stream area, which the root's own
// chain holds, each kind in the order of the entries. Each element is visited once.
struct Directory {
    std::vector<Entry> entries;
    std::vector<std::uint32_t> big, small;  // the entries of the streams of each kind, in order
    size_t bigSectors = 0, miniSectors = 0;

    explicit Directory(const Element& root) {
        static const std::u16string rootName(u"Root Entry");
        entries.push_back({&rootName, &root, kRootEntry});
        std::vector<std::uint32_t> storages{0}, sorted;
        while (!storages.empty()) {
            const std::uint32_t parent = storages.back();
            storages.pop_back();
            const auto& children = entries[parent].element->children;
            const std::uint32_t base = std::uint32_t(entries.size());
            // Room for the children at once (and for as many again as the directory grows), so
            // that the entries are not moved child by child.
            if (entries.capacity() < entries.size() + children.size())
                entries.reserve(std::max(entries.size() + children.size(), 2 * entries.capacity()));
            for (const auto& [name, child] : children) {
                const std::uint32_t index = std::uint32_t(entries.size());
                entries.push_back({&name, child.get(), child->storage ? kStorageEntry : kStreamEntry});
                if (child->storage) storages.push_back(index);
                else place(entries.back(), index);
            }
            // Children read from a file come in order, and those added since follow them: the
            // part out of order is sorted and merged in, so that such a storage costs what it holds.
            const auto before = [&children](std::uint32_t a, std::uint32_t b) {
                return nameBefore(children[a].first, children[b].first, kNameChars);
            };
            sorted.resize(children.size());
            for (std::uint32_t i = 0; i < sorted.size(); ++i) sorted[i] = i;
            size_t inOrder = sorted.empty() ? 0 : 1;
            while (inOrder < sorted.size() && !before(sorted[inOrder], sorted[inOrder - 1])) ++inOrder;
            std::stable_sort(sorted.begin() + std::ptrdiff_t(inOrder), sorted.end(), before);
            std::inplace_merge(sorted.begin(), sorted.begin() + std::ptrdiff_t(inOrder), sorted.end(), before);
            // The deepest level (floor of log2 n) is red unless the tree is full.
            int deepest = 0;
            while ((size_t(2) << deepest) <= sorted.size()) ++deepest;
            if (sorted.size() + 1 == (size_t(1) << (deepest + 1))) deepest = -1;
            entries[parent].child = linkSiblings(entries, base, sorted, 0, sorted.size(), 0, deepest);
        }
    }

private:
    void place(Entry& entry, std::uint32_t index) {
        entry.size = entry.element->bytes.size();
        if (entry.size == 0) return;
        if (entry.size < kCutoff) {
            entry.start = std::uint32_t(miniSectors);
            miniSectors += sectorsFor(entry.size, kMiniSector);
            small.push_back(index);
        } else {
            entry.start = std::uint32_t(bigSectors);
            bigSectors += sectorsFor(entry.size, kSector);
            big.push_back(index);
        }
    }
};

// The file's bytes, written to the byte array in order through a buffer of one piece. After a
// failure nothing more is written and finish() gives it.
class Output {
public:
    explicit Output(ILockBytes* bytes) : bytes_(bytes), buffer_(new std::uint8_t[kChunkBytes]) {}

    void put(const void* data, size_t n) { append(static_cast<const std::uint8_t*>(data), n); }
    void zeros(size_t n) { append(nullptr, n); }
    void number(std::uint32_t value) {
        std::uint8_t bytes[4];
        put32(bytes, value);
        put(bytes, sizeof bytes);
    }
    // Zeros up to the next multiple of `unit` bytes of the file.
    void pad(size_t unit) { zeros((unit - (at_ + used_) % unit) % unit); }
    std::uint64_t written() const { return at_ + used_; }
    HRESULT finish() {
        flush();
        return hr_;
    }

private:
    // n bytes from `from`, or n zeros when it is null.
    void append(const std::uint8_t* from, size_t n) {
        while (n && SUCCEEDED(hr_)) {
            const size_t take = std::min(n, kChunkBytes - used_);
            if (from) {
                std::memcpy(buffer_.get() + used_, from, take);
                from += take;
            } else {
                std::memset(buffer_.get() + used_, 0, take);
            }
            n -= take;
            if ((used_ += take) == kChunkBytes) flush();
        }
    }
    void flush() {
        if (used_ == 0 || FAILED(hr_)) return;
        ULARGE_INTEGER offset;
        offset.QuadPart = at_;
        ULONG put = 0;
        hr_ = bytes_->WriteAt(offset, buffer_.get(), ULONG(used_), &put);
        if (SUCCEEDED(hr_) && put != used_) hr_ = STG_E_WRITEFAULT;
        at_ += used_;
        used_ = 0;
    }

    ILockBytes* bytes_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    size_t used_ = 0;
    std::uint64_t at_ = 0;
    HRESULT hr_ = S_OK;
};

// The 128 bytes of a directory entry; an unused one (null) names nothing.
void entryBytes(const Entry* entry, std::uint8_t* at) {
    std::memset(at, 0, kEntryBytes);
    put32(at + kLeft, kNoEntry);
    put32(at + kRight, kNoEntry);
    put32(at + kChild, kNoEntry);
    if (!entry) return;
    const size_t length = std::min(entry->name->size(), kNameChars);
    for (size_t c = 0; c < length; ++c) put16(at + 2 * c, std::uint16_t((*entry->name)[c]));
    put16(at + kNameLength, std::uint16_t(2 * length + 2));
    at[kType] = entry->type;
    at[kType + 1] = entry->color;
    put32(at + kLeft, entry->left);
    put32(at + kRight, entry->right);
    put32(at + kChild, entry->child);
    if (entry->type != kStreamEntry) {
        const CLSID& id = entry->element->clsid;
        put32(at + kClassId, id.Data1);
        put16(at + kClassId + 4, id.Data2);
        put16(at + kClassId + 6, id.Data3);
        std::memcpy(at + kClassId + 8, id.Data4, 8);
        put32(at + kStateBits, entry->element->stateBits);
        put64(at + kCreated, entry->element->created);
        put64(at + kModified, entry->element->modified);
    }
    put32(at + kStart, entry->type == kStorageEntry ? 0 : entry->start);
    put64(at + kSize, entry->type == kStorageEntry ? 0 : entry->size);
}

}  // namespace

HRESULT writeTree(const Element& root, ILockBytes* bytes) {
    Directory directory(root);
    std::vector<Entry>& entries = directory.entries;
    const size_t bigSectors = directory.bigSectors, miniSectors = directory.miniSectors;
    const size_t miniStreamSectors = sectorsFor(miniSectors * kMiniSector, kSector);
    const size_t miniFatSectors = sectorsFor(miniSectors * 4, kSector);
    const size_t directorySectors = sectorsFor(entries.size() * kEntryBytes, kSector);
    size_t fatSectors = 0, difatSectors = 0;
    for (;;) {
        const size_t total = bigSectors + miniStreamSectors + miniFatSectors + directorySectors + fatSectors + difatSectors;
        const size_t fat = sectorsFor(total, kPerSector);
        const size_t difat = fat > kHeaderTables ? sectorsFor(fat - kHeaderTables, kPerSector - 1) : 0;
        if (fat == fatSectors && difat == difatSectors) break;
        fatSectors = fat;
        difatSectors = difat;
    }
    const size_t miniStreamAt = bigSectors, miniFatAt = miniStreamAt + miniStreamSectors,
                 directoryAt = miniFatAt + miniFatSectors, fatAt = directoryAt + directorySectors,
                 difatAt = fatAt + fatSectors, sectors = difatAt + difatSectors;
    entries[0].start = miniStreamSectors ? std::uint32_t(miniStreamAt) : kEndOfChain;
    entries[0].size = miniSectors * kMiniSector;

    ULARGE_INTEGER total;
    total.QuadPart = kHeaderBytes + std::uint64_t(sectors) * kSector;
    if (total.QuadPart > kMaxCompoundFile) return STG_E_WRITEFAULT;
    HRESULT hr = bytes->SetSize(total);
    if (FAILED(hr)) return hr;
    Output out(bytes);

    // The header, with the first of the table's sectors.
    std::uint8_t header[kHeaderBytes] = {};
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
    for (size_t i = 0; i < kHeaderTables; ++i)
        put32(header + 0x4C + 4 * i, i < fatSectors ? std::uint32_t(fatAt + i) : kFree);
    out.put(header, sizeof header);

    // The large streams, each in sectors of its own; then the small-stream area.
    for (std::uint32_t index : directory.big) {
        out.put(entries[index].element->bytes.data(), entries[index].size);
        out.pad(kSector);
    }
    for (std::uint32_t index : directory.small) {
        out.put(entries[index].element->bytes.data(), entries[index].size);
        out.pad(kMiniSector);
    }
    out.pad(kSector);
    // Both tables: each chain runs through consecutive sectors.
    const auto chain = [&out](size_t first, size_t count) {
        for (size_t i = 0; i < count; ++i) out.number(i + 1 < count ? std::uint32_t(first + i + 1) : kEndOfChain);
    };
    // The small-stream table.
    for (std::uint32_t index : directory.small) chain(entries[index].start, sectorsFor(entries[index].size, kMiniSector));
    for (size_t i = miniSectors; i < miniFatSectors * kPerSector; ++i) out.number(kFree);
    // The directory; its unused entries name nothing.
    std::uint8_t entry[kEntryBytes];
    for (size_t i = 0; i < directorySectors * (kSector / kEntryBytes); ++i) {
        entryBytes(i < entries.size() ? &entries[i] : nullptr, entry);
        out.put(entry, sizeof entry);
    }
    // The allocation table.
    for (std::uint32_t index : directory.big) chain(entries[index].start, sectorsFor(entries[index].size, kSector));
    chain(miniStreamAt, miniStreamSectors);
    chain(miniFatAt, miniFatSectors);
    chain(directoryAt, directorySectors);
    for (size_t i = 0; i < fatSectors; ++i) out.number(kFatSector);
    for (size_t i = 0; i < difatSectors; ++i) out.number(kDifatSector);
    for (size_t i = sectors; i < fatSectors * kPerSector; ++i) out.number(kFree);
    // The rest of the table's sectors, in a chain of further sectors.
    for (size_t d = 0; d < difatSectors; ++d) {
        for (size_t i = 0; i < kPerSector - 1; ++i) {
            const size_t which = kHeaderTables + d * (kPerSector - 1) + i;
            out.number(which < fatSectors ? std::uint32_t(fatAt + which) : kFree);
        }
        out.number(d + 1 < difatSectors ? std::uint32_t(difatAt + d + 1) : kEndOfChain);
    }
    hr = out.finish();
    if (SUCCEEDED(hr) && out.written() != total.QuadPart) hr = STG_E_WRITEFAULT;
    return hr;
}

}  // namespace com
