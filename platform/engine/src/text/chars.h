// Characters of the engine's character set (UTF-8): decoding, encoding, classes, case and
// accents. Shared by the translation and text services.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace eng {
namespace chars {

// One decoded character. An invalid byte is a character of length 1 that is not valid; its
// code is the byte value.
struct Char {
    uint32_t code = 0;
    unsigned length = 0;  // 0: nothing to decode (no byte available)
    bool valid = false;
};

// Decodes the character at p with at most `available` bytes readable. Never reads a byte
// after a byte that cannot continue the sequence (so a zero byte stops it). A byte below 0x80
// is its own character, decoded here; a longer sequence by decodeSequence.
Char decodeSequence(const unsigned char* p, size_t available);
inline Char decode(const unsigned char* p, size_t available) {
    if (p && available && p[0] < 0x80) return Char{p[0], 1, true};
    return decodeSequence(p, available);
}

// The number of bytes from p on (at most `available`) that are below 0x80 and not zero: a run
// of one-byte characters. No byte after a zero byte is read, so `available` may reach past the
// end of a zero-terminated text.
inline size_t asciiRun(const unsigned char* p, size_t available) {
    size_t n = 0;
    while (n < available && p[n] != 0 && p[n] < 0x80) ++n;
    return n;
}

// The same over `length` bytes that may all be read, eight at a time while none of them is zero
// or 0x80 and above: with every high bit clear, subtracting one from each byte sets a high bit
// only below a zero byte.
inline size_t asciiRunIn(const unsigned char* p, size_t length) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    size_t n = 0;
    while (length - n >= 8) {
        uint64_t word;
        std::memcpy(&word, p + n, sizeof word);
        if ((word | (word - kOnes)) & kHighBits) break;
        n += 8;
    }
    return n + asciiRun(p + n, length - n);
}

// Writes the UTF-8 form of code into out (4 bytes of room) and returns its length.
unsigned encode(uint32_t code, unsigned char* out);

// Case and accents; characters without a mapping are returned unchanged.
uint32_t toUpper(uint32_t code);
uint32_t toLower(uint32_t code);
uint32_t removeAccent(uint32_t code);

enum Class : unsigned {
    kAlpha = 1u << 0,
    kDigit = 1u << 1,
    kArith = 1u << 2,
    kControl = 1u << 3,
    kLower = 1u << 4,
    kPunct = 1u << 5,
    kSpace = 1u << 6,
    kUpper = 1u << 7,
};

// The classes of a valid character (an invalid one has none).
unsigned classesOf(const Char& c);

// Letters and digits make words.
inline bool isWordChar(const Char& c) { return (classesOf(c) & (kAlpha | kDigit)) != 0; }

}  // namespace chars
}  // namespace eng
