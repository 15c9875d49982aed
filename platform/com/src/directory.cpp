// The directory of a written compound file, walked by element: libgsf's reader and writer do
// not carry a storage's state bits or its creation and modification times, so they are read
// from, and patched into, the directory entries of the file's bytes.
#include "storagetree.h"

#include <cstring>

namespace com {
namespace {

constexpr size_t kHeader = 512;
constexpr size_t kEntry = 128;
constexpr std::uint32_t kLastSector = 0xFFFFFFFAu;  // every sector number above is a marker
// Fields of a directory entry.
constexpr size_t kNameLength = 0x40, kType = 0x42, kLeft = 0x44, kRight = 0x48, kChild = 0x4C, kStateBits = 0x60,
                 kCreated = 0x64, kModified = 0x6C;
constexpr std::uint8_t kStorageEntry = 1, kStreamEntry = 2, kRootEntry = 5;

std::uint32_t u32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint64_t u64(const std::uint8_t* p) { return std::uint64_t(u32(p)) | std::uint64_t(u32(p + 4)) << 32; }
void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
void put64(std::uint8_t* p, std::uint64_t v) {
    put32(p, std::uint32_t(v));
    put32(p + 4, std::uint32_t(v >> 32));
}

// The file's sectors and the offsets of its directory entries, or empty when its tables do not
// hold together.
class Directory {
public:
    explicit Directory(std::vector<std::uint8_t>& file) : file_(file) {
        if (file.size() < kHeader) return;
        const std::uint32_t shift = std::uint32_t(file[0x1E] | file[0x1F] << 8);
        if (shift != 9 && shift != 12) return;
        shift_ = shift;
        // The header fills the whole first sector: 512 bytes in version 3, 4096 in version 4.
        if (file.size() < sectorSize()) return;
        sectors_ = (file.size() - sectorSize()) >> shift;
        if (!readFatSectors()) return;
        // The directory's own chain, each sector visited once.
        std::vector<bool> seen(sectors_);
        for (std::uint32_t s = u32(&file[0x30]); s < kLastSector;) {
            if (s >= sectors_ || seen[s]) {
                entries_.clear();
                return;
            }
            seen[s] = true;
            const size_t at = sectorOffset(s);
            for (size_t e = 0; e + kEntry <= sectorSize(); e += kEntry) entries_.push_back(at + e);
            if (!next(s, &s)) {
                entries_.clear();
                return;
            }
        }
    }

    size_t count() const { return entries_.size(); }
    std::uint8_t* entry(std::uint32_t index) { return file_.data() + entries_[index]; }

private:
    size_t sectorSize() const { return size_t(1) << shift_; }
    size_t sectorOffset(std::uint32_t s) const { return (size_t(s) + 1) << shift_; }

    // The sectors of the allocation table: 109 in the header, the rest in a chain of their own.
    bool readFatSectors() {
        const std::uint32_t total = u32(&file_[0x2C]);
        if (total > sectors_) return false;
        for (size_t i = 0; i < 109 && fat_.size() < total; ++i) fat_.push_back(u32(&file_[0x4C + 4 * i]));
        std::uint32_t s = u32(&file_[0x44]);
        for (size_t hops = 0; fat_.size() < total; ++hops) {
            if (s >= sectors_ || hops > sectors_) return false;
            const std::uint8_t* block = file_.data() + sectorOffset(s);
            const size_t slots = sectorSize() / 4 - 1;
            for (size_t i = 0; i < slots && fat_.size() < total; ++i) fat_.push_back(u32(block + 4 * i));
            s = u32(block + 4 * slots);
        }
        for (std::uint32_t f : fat_)
            if (f >= sectors_) return false;
        return true;
    }

    bool next(std::uint32_t s, std::uint32_t* out) const {
        const size_t perSector = sectorSize() / 4;
        const size_t which = s / perSector;
        if (which >= fat_.size()) return false;
        *out = u32(file_.data() + sectorOffset(fat_[which]) + 4 * (s % perSector));
        return true;
    }

    std::vector<std::uint8_t>& file_;
    std::uint32_t shift_ = 9;
    size_t sectors_ = 0;
    std::vector<std::uint32_t> fat_;
    std::vector<size_t> entries_;
};

// Calls visit(element, entry) for the storage's entry and, below it, for every entry that
// matches an element of the tree by name and kind. Each entry is visited once.
template <typename Node, typename Visit>
void walk(Directory& dir, std::uint32_t index, Node& element, std::vector<bool>& seen, int depth,
          const Visit& visit) {
    visit(element, dir.entry(index));
    if (!element.storage || depth > kMaxDepth) return;
    std::vector<std::uint32_t> pending{u32(dir.entry(index) + kChild)};
    while (!pending.empty()) {
        const std::uint32_t at = pending.back();
        pending.pop_back();
        if (at >= dir.count() || seen[at]) continue;
        seen[at] = true;
        std::uint8_t* entry = dir.entry(at);
        pending.push_back(u32(entry + kLeft));
        pending.push_back(u32(entry + kRight));
        const size_t bytes = size_t(entry[kNameLength] | entry[kNameLength + 1] << 8);
        const std::uint8_t type = entry[kType];
        if (bytes < 2 || bytes > 64 || (type != kStorageEntry && type != kStreamEntry)) continue;
        std::u16string name;
        for (size_t i = 0; i + 2 < bytes; i += 2) name += char16_t(entry[i] | entry[i + 1] << 8);
        std::shared_ptr<Element> child = element.find(name);
        if (child && child->storage == (type == kStorageEntry)) walk(dir, at, *child, seen, depth + 1, visit);
    }
}

template <typename Node, typename Visit>
bool walkFile(std::vector<std::uint8_t>& file, Node& root, const Visit& visit) {
    Directory dir(file);
    if (dir.count() == 0 || dir.entry(0)[kType] != kRootEntry) return false;
    std::vector<bool> seen(dir.count());
    seen[0] = true;
    walk(dir, 0, root, seen, 0, visit);
    return true;
}

}  // namespace

bool readStorageDetails(std::vector<std::uint8_t>& file, Element& root) {
    return walkFile(file, root, [](Element& element, const std::uint8_t* entry) {
        if (!element.storage) return;
        element.stateBits = u32(entry + kStateBits);
        element.created = u64(entry + kCreated);
        element.modified = u64(entry + kModified);
    });
}

bool writeStorageDetails(std::vector<std::uint8_t>& file, const Element& root) {
    return walkFile(file, root, [](const Element& element, std::uint8_t* entry) {
        if (!element.storage) return;
        put32(entry + kStateBits, element.stateBits);
        put64(entry + kCreated, element.created);
        put64(entry + kModified, element.modified);
    });
}

}  // namespace com
