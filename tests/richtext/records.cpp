// Splitting record streams into item segments for the tests.
#include "records.h"

namespace rt {

std::size_t recordSize(const std::string& stream, std::size_t offset) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(stream[offset + i]); };
    std::size_t length;
    if (b(1) == 0x00) {
        length = b(2) | (b(3) << 8) | (std::size_t(b(4)) << 16) | (std::size_t(b(5)) << 24);
        if (length == 0) length = 6;
    } else if (b(1) == 0xFF) {
        length = b(2) | (b(3) << 8);
        if (length == 0) length = 4;
    } else {
        length = b(1);
    }
    return (length + 1) & ~std::size_t(1);
}

std::vector<std::string> segments(const std::string& stream, std::size_t maxSize) {
    std::vector<std::string> out;
    std::string current = le16(1);
    for (std::size_t at = 0; at < stream.size();) {
        const std::size_t size = recordSize(stream, at);
        if (current.size() > 2 && current.size() + size > maxSize) {
            out.push_back(current);
            current = le16(1);
        }
        current += stream.substr(at, size);
        at += size;
    }
    out.push_back(current);
    return out;
}

}  // namespace rt
