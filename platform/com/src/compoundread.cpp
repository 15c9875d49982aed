// Reads a compound file's bytes into the in-memory tree of an open storage. The file comes from
// outside (a message, a replicated document), so nothing here recurses over what it holds: each
// storage's tree of siblings is walked with a stack of its own, each directory entry is taken
// once, each sector and small-stream sector belongs to one stream at most, and no storage lies
// deeper than kMaxDepth. An open takes time and memory in proportion to the file's size.
#include "filetables.h"
#include "storagetree.h"

#include <algorithm>
#include <cstring>

namespace com {
namespace {

constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr size_t kMiniSector = 64;

void clsidFromBytes(const std::uint8_t* b, CLSID* clsid) {
    clsid->Data1 = u32(b);
    clsid->Data2 = u16(b + 4);
    clsid->Data3 = u16(b + 6);
    std::memcpy(clsid->Data4, b + 8, 8);
}

class Reader {
public:
    Reader(const std::uint8_t* file, size_t size) : tables_(file, size) {}

    bool read(Element* root) {
        if (tables_.count() == 0 || tables_.entry(0)[kType] != kRootEntry) return false;
        const std::uint8_t* header = tables_.header();
        if (std::memcmp(header, kSignature, sizeof kSignature) != 0) return false;
        if (u16(header + 0x20) != 6) return false;  // small sectors of 64 bytes
        cutoff_ = u32(header + 0x38);
        seen_.assign(tables_.count(), false);
        seen_[0] = true;
        const std::uint8_t* rootEntry = tables_.entry(0);
        root->storage = true;
        details(rootEntry, root);
        if (!readMiniStream(rootEntry)) return false;

        struct Pending {
            std::uint32_t entry;
            Element* element;
            int depth;
        };
        std::vector<Pending> storages{{0, root, 0}};
        while (!storages.empty()) {
            const Pending at = storages.back();
            storages.pop_back();
            // The storage's children: its tree of siblings in order (left, entry, right).
            std::vector<std::uint32_t> stack;
            std::uint32_t next = u32(tables_.entry(at.entry) + kChild);
            for (;;) {
                while (take(next)) {
                    stack.push_back(next);
                    next = u32(tables_.entry(next) + kLeft);
                }
                if (stack.empty()) break;
                const std::uint32_t index = stack.back();
                stack.pop_back();
                next = u32(tables_.entry(index) + kRight);
                const std::uint8_t* entry = tables_.entry(index);
                const std::uint8_t type = entry[kType];
                if (type != kStorageEntry && type != kStreamEntry) continue;  // an unused or unknown entry
                auto element = std::make_shared<Element>();
                if (type == kStorageEntry) {
                    if (at.depth + 1 > kMaxDepth) return false;  // deeper than a storage is made
                    element->storage = true;
                    details(entry, element.get());
                    storages.push_back({index, element.get(), at.depth + 1});
                } else if (!readStream(entry, &element->bytes)) {
                    return false;
                }
                at.element->children.emplace_back(name(entry), std::move(element));
            }
        }
        return true;
    }

private:
    // Whether the entry is one not yet taken, and takes it.
    bool take(std::uint32_t index) {
        if (index >= seen_.size() || seen_[index]) return false;
        seen_[index] = true;
        return true;
    }

    static std::u16string name(const std::uint8_t* entry) {
        const size_t bytes = std::min<size_t>(size_t(u16(entry + kNameLength)), 64);
        std::u16string text;
        for (size_t i = 0; i + 1 < bytes; i += 2) {
            const char16_t c = char16_t(u16(entry + i));
            if (c == 0) break;
            text += c;
        }
        return text;
    }

    static void details(const std::uint8_t* entry, Element* element) {
        clsidFromBytes(entry + kClassId, &element->clsid);
        element->stateBits = u32(entry + kStateBits);
        element->created = u64(entry + kCreated);
        element->modified = u64(entry + kModified);
    }

    // A stream's size: 32 bits in version 3 (the upper half is not used there), 64 in version 4.
    std::uint64_t size(const std::uint8_t* entry) const {
        return tables_.version4() ? u64(entry + kSize) : u32(entry + kSize);
    }

    bool readMiniStream(const std::uint8_t* rootEntry) {
        const std::uint64_t bytes = size(rootEntry);
        if (bytes == 0) return true;
        const size_t sector = tables_.sectorSize();
        std::vector<std::uint32_t> sectors;
        if (bytes > kMaxCompoundFile || !tables_.chain(u32(rootEntry + kStart), size_t((bytes + sector - 1) / sector), &sectors))
            return false;
        miniStream_.reserve(sectors.size() * sector);
        for (std::uint32_t s : sectors) miniStream_.insert(miniStream_.end(), tables_.sector(s), tables_.sector(s) + sector);
        miniStream_.resize(size_t(bytes));
        miniTaken_.assign((miniStream_.size() + kMiniSector - 1) / kMiniSector, false);
        if (!tables_.chain(u32(tables_.header() + 0x3C), 0, &sectors)) return false;
        miniFat_.reserve(sectors.size() * sector / 4);
        for (std::uint32_t s : sectors)
            for (size_t i = 0; i < sector; i += 4) miniFat_.push_back(u32(tables_.sector(s) + i));
        return true;
    }

    bool readStream(const std::uint8_t* entry, std::vector<std::uint8_t>* out) {
        const std::uint64_t bytes = size(entry);
        if (bytes == 0) return true;
        if (bytes > kMaxCompoundFile) return false;
        std::uint32_t s = u32(entry + kStart);
        if (bytes < cutoff_) {
            // In the small-stream sectors of the root's stream.
            const size_t count = size_t((bytes + kMiniSector - 1) / kMiniSector);
            if (count > miniTaken_.size()) return false;
            out->reserve(size_t(bytes));
            for (size_t k = 0; k < count; ++k) {
                if (s >= miniTaken_.size() || miniTaken_[s] || s >= miniFat_.size()) return false;
                miniTaken_[s] = true;
                const size_t at = size_t(s) * kMiniSector;
                const size_t n = std::min<size_t>({kMiniSector, size_t(bytes) - out->size(), miniStream_.size() - at});
                out->insert(out->end(), miniStream_.begin() + std::ptrdiff_t(at), miniStream_.begin() + std::ptrdiff_t(at + n));
                s = miniFat_[s];
            }
            return out->size() == bytes;
        }
        const size_t sector = tables_.sectorSize();
        std::vector<std::uint32_t> sectors;
        if (!tables_.chain(s, size_t((bytes + sector - 1) / sector), &sectors)) return false;
        out->reserve(size_t(bytes));
        for (std::uint32_t at : sectors) {
            const size_t n = std::min<size_t>(sector, size_t(bytes) - out->size());
            out->insert(out->end(), tables_.sector(at), tables_.sector(at) + n);
        }
        return true;
    }

    FileTables tables_;
    std::uint32_t cutoff_ = 4096;
    std::vector<bool> seen_;
    std::vector<std::uint8_t> miniStream_;
    std::vector<bool> miniTaken_;
    std::vector<std::uint32_t> miniFat_;
};

}  // namespace

bool readTree(const std::uint8_t* file, size_t size, Element* root) {
    Reader reader(file, size);
    return reader.read(root);
}

}  // namespace com
