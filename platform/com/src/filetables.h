// The tables of a compound file's bytes: its sectors, the allocation table, the directory's
// entries and the chains of sectors that streams take. The reader of a file walks it through
// them; nothing here recurses or visits a sector twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace com {

constexpr size_t kHeaderBytes = 512;
constexpr size_t kEntryBytes = 128;
constexpr std::uint32_t kLastSector = 0xFFFFFFFAu;  // every sector number above is a marker
constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;
// Fields of a directory entry.
constexpr size_t kNameLength = 0x40, kType = 0x42, kLeft = 0x44, kRight = 0x48, kChild = 0x4C, kClassId = 0x50,
                 kStateBits = 0x60, kCreated = 0x64, kModified = 0x6C, kStart = 0x74, kSize = 0x78;
constexpr std::uint8_t kStorageEntry = 1, kStreamEntry = 2, kRootEntry = 5;

inline std::uint16_t u16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
inline std::uint32_t u32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
inline std::uint64_t u64(const std::uint8_t* p) { return std::uint64_t(u32(p)) | std::uint64_t(u32(p + 4)) << 32; }
inline void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
inline void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
inline void put64(std::uint8_t* p, std::uint64_t v) {
    put32(p, std::uint32_t(v));
    put32(p + 4, std::uint32_t(v >> 32));
}

class FileTables {
public:
    // Reads the header, the allocation table's sectors and the directory's chain; count() is 0
    // when they do not hold together.
    FileTables(const std::uint8_t* file, size_t size);

    size_t count() const { return entries_.size(); }
    const std::uint8_t* entry(std::uint32_t index) const { return file_ + entries_[index]; }
    size_t sectorSize() const { return size_t(1) << shift_; }
    bool version4() const { return shift_ == 12; }
    const std::uint8_t* sector(std::uint32_t s) const { return file_ + ((size_t(s) + 1) << shift_); }
    const std::uint8_t* header() const { return file_; }

    // The sectors of the chain from start: exactly `length` of them, or, with length 0, up to
    // its end mark. False when the chain leaves the file, ends early, or takes a sector that an
    // earlier chain (or the directory) took.
    bool chain(std::uint32_t start, size_t length, std::vector<std::uint32_t>* sectors);

private:
    bool readFatSectors();
    bool next(std::uint32_t s, std::uint32_t* out) const;

    const std::uint8_t* file_;
    std::uint32_t shift_ = 9;
    size_t sectors_ = 0;
    std::vector<std::uint32_t> fat_;  // the sectors that hold the allocation table
    std::vector<bool> taken_;         // sectors some chain holds
    std::vector<size_t> entries_;     // the offset of each directory entry
};

}  // namespace com
