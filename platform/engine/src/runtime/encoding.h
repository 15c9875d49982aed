// The byte layouts every part of the engine reads and writes: little-endian words, double
// words and quad words; item names, which compare without regard to ASCII case; and text lists
// {WORD count, WORD lengths[count], texts}.
#pragma once

#include "npendrel.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// ---- Words ----------------------------------------------------------------------------------

inline WORD readWord(const uint8_t* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
inline DWORD readDword(const uint8_t* p) { return readWord(p) | (static_cast<DWORD>(readWord(p + 2)) << 16); }
inline uint64_t readQword(const uint8_t* p) { return readDword(p) | (static_cast<uint64_t>(readDword(p + 4)) << 32); }

inline void writeWord(uint8_t* p, WORD w) {
    p[0] = static_cast<uint8_t>(w & 0xFF);
    p[1] = static_cast<uint8_t>(w >> 8);
}
inline void writeDword(uint8_t* p, DWORD d) {
    writeWord(p, static_cast<WORD>(d & 0xFFFF));
    writeWord(p + 2, static_cast<WORD>(d >> 16));
}

// Appending to a byte buffer (std::vector<uint8_t> or std::string).
template <class Bytes>
void putBytes(Bytes& out, const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}
template <class Bytes>
void putWord(Bytes& out, WORD w) {
    uint8_t b[2];
    writeWord(b, w);
    putBytes(out, b, sizeof b);
}
template <class Bytes>
void putDword(Bytes& out, DWORD d) {
    uint8_t b[4];
    writeDword(b, d);
    putBytes(out, b, sizeof b);
}
template <class Bytes>
void putQword(Bytes& out, uint64_t q) {
    putDword(out, static_cast<DWORD>(q));
    putDword(out, static_cast<DWORD>(q >> 32));
}

// ---- Item names -------------------------------------------------------------------------------

inline char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Item names (and the formula language's names) compare without regard to ASCII case.
inline bool sameItemName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && foldAscii(a[i]) != foldAscii(b[i])) return false;
    return true;
}

// A name in ASCII lower case: the key under which names that compare alike sort and look up
// alike.
inline std::string foldItemName(std::string_view name) {
    std::string s(name);
    for (char& c : s) c = foldAscii(c);
    return s;
}

// ---- Text lists -------------------------------------------------------------------------------

struct TextEntry {
    const char* text;
    WORD length;
};

// The entries of the text list at p (its count first) that may take `available` bytes; false
// when the count or the lengths do not fit. *used (may be null) gets the bytes the list takes.
inline bool readTextList(const uint8_t* p, size_t available, std::vector<TextEntry>* entries, size_t* used = nullptr) {
    if (entries) entries->clear();
    if (available < 2) return false;
    const WORD count = readWord(p);
    size_t at = 2 + 2 * static_cast<size_t>(count);
    if (at > available) return false;
    if (entries) entries->reserve(count);
    for (WORD i = 0; i < count; ++i) {
        const WORD n = readWord(p + 2 + 2 * static_cast<size_t>(i));
        if (n > available - at) return false;
        if (entries) entries->push_back({reinterpret_cast<const char*>(p + at), n});
        at += n;
    }
    if (used) *used = at;
    return true;
}

// A text item value: the type word, then the text.
inline std::string textItemValue(std::string_view text) {
    std::string value;
    value.reserve(2 + text.size());
    putWord(value, TYPE_TEXT);
    value.append(text);
    return value;
}

// Appends a text list (count, lengths, texts) made of the entries.
template <class Bytes>
void putTextList(Bytes& out, const std::vector<TextEntry>& entries) {
    putWord(out, static_cast<WORD>(entries.size()));
    for (const TextEntry& e : entries) putWord(out, e.length);
    for (const TextEntry& e : entries) putBytes(out, e.text, e.length);
}

}  // namespace eng
