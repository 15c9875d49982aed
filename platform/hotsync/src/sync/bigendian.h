// Big-endian numbers in byte buffers, as handheld files and their journals hold them.
#pragma once

#include <cstdint>
#include <vector>

namespace wy {
namespace pdb {

// Converts between unsigned integers and bytes stored most significant first. The readers check no
// length, so the caller must have 2, 4 or 8 bytes behind the pointer; the writers append to the
// vector, so fields land in the order of the calls.
inline std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
// The top byte is widened before its shift by 24, because 0x80 or more promoted to int would reach
// the sign bit.
inline std::uint32_t get32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}
inline std::uint64_t get64(const std::uint8_t* p) { return (static_cast<std::uint64_t>(get32(p)) << 32) | get32(p + 4); }
inline void put16(std::vector<std::uint8_t>* out, std::uint16_t v) {
    out->push_back(static_cast<std::uint8_t>(v >> 8));
    out->push_back(static_cast<std::uint8_t>(v));
}
inline void put32(std::vector<std::uint8_t>* out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out->push_back(static_cast<std::uint8_t>(v >> shift));
}
inline void put64(std::vector<std::uint8_t>* out, std::uint64_t v) {
    put32(out, static_cast<std::uint32_t>(v >> 32));
    put32(out, static_cast<std::uint32_t>(v));
}

}  // namespace pdb
}  // namespace wy
