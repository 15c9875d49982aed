// The tables of a compound file's bytes (filetables.h): the header's sector size, the sectors of
// the allocation table (109 in the header, the rest in a chain of their own), the directory's
// chain and the chains of streams, each sector taken by one chain at most.
#include "filetables.h"

namespace com {

FileTables::FileTables(const std::uint8_t* file, size_t size) : file_(file) {
    if (size < kHeaderBytes) return;
    const std::uint32_t shift = std::uint32_t(u16(file + 0x1E));
    if (shift != 9 && shift != 12) return;
    shift_ = shift;
    // The header fills the whole first sector: 512 bytes in version 3, 4096 in version 4.
    if (size < sectorSize()) return;
    sectors_ = (size - sectorSize()) >> shift;
    taken_.assign(sectors_, false);
    if (!readFatSectors()) return;
    std::vector<std::uint32_t> directory;
    if (!chain(u32(file + 0x30), 0, &directory)) return;
    entries_.reserve(directory.size() * (sectorSize() / kEntryBytes));
    for (std::uint32_t s : directory) {
        const size_t at = (size_t(s) + 1) << shift_;
        for (size_t e = 0; e + kEntryBytes <= sectorSize(); e += kEntryBytes) entries_.push_back(at + e);
    }
}

bool FileTables::readFatSectors() {
    const std::uint32_t total = u32(file_ + 0x2C);
    if (total > sectors_) return false;
    for (size_t i = 0; i < 109 && fat_.size() < total; ++i) fat_.push_back(u32(file_ + 0x4C + 4 * i));
    std::uint32_t s = u32(file_ + 0x44);
    for (size_t hops = 0; fat_.size() < total; ++hops) {
        if (s >= sectors_ || hops > sectors_) return false;
        const std::uint8_t* block = sector(s);
        const size_t slots = sectorSize() / 4 - 1;
        for (size_t i = 0; i < slots && fat_.size() < total; ++i) fat_.push_back(u32(block + 4 * i));
        s = u32(block + 4 * slots);
    }
    for (std::uint32_t f : fat_)
        if (f >= sectors_) return false;
    return true;
}

bool FileTables::next(std::uint32_t s, std::uint32_t* out) const {
    const size_t perSector = sectorSize() / 4;
    const size_t which = s / perSector;
    if (which >= fat_.size()) return false;
    *out = u32(sector(fat_[which]) + 4 * (s % perSector));
    return true;
}

bool FileTables::chain(std::uint32_t start, size_t length, std::vector<std::uint32_t>* sectors) {
    sectors->clear();
    if (length > sectors_) return false;  // more than the file holds
    std::uint32_t s = start;
    while (length == 0 ? s < kLastSector : sectors->size() < length) {
        if (s >= sectors_ || taken_[s]) return false;
        taken_[s] = true;
        sectors->push_back(s);
        if (!next(s, &s)) return false;
    }
    return true;
}

}  // namespace com
