// Text services over the engine's character set (UTF-8): counting and stepping over
// characters, searching, word boundaries, character classes and comparison. Every function
// stops at a zero byte as well as at its byte limit, so it never reads past a terminated text.
#include "chars.h"
#include "engine.h"

#include <cstring>
#include <vector>

namespace {

using eng::chars::Char;

const unsigned char* bytes(const char* p) { return reinterpret_cast<const unsigned char*>(p); }

// The character at p with at most `limit` bytes available; length 0 at a zero byte.
Char charAt(const unsigned char* p, size_t limit) {
    // The limit is tested before the byte, so a limit of 0 reads nothing. The empty Char returned
    // here is the end mark that the loops below test for with length == 0.
    if (limit == 0 || *p == 0) return Char{};
    return eng::chars::decode(p, limit);
}

// Number of bytes before the first zero byte, at most limit.
size_t textLength(const char* p, size_t limit) {
    // memchr returns null when no zero byte lies within the limit, and then the limit itself is
    // the length.
    const void* zero = std::memchr(p, 0, limit);
    return zero ? static_cast<size_t>(static_cast<const char*>(zero) - p) : limit;
}

// Start of the character that ends at p (p > start). A byte that does not end a valid
// character counts as a character by itself, as it does when stepping forward.
const unsigned char* previousChar(const unsigned char* start, const unsigned char* p) {
    // Steps back over UTF-8 continuation bytes (10xxxxxx), at most four bytes in all and not past
    // start. For the bytes 61 E2 82 AC with p at the end, q goes from AC over 82 to E2 and stops
    // there, three bytes before p.
    const unsigned char* q = p - 1;
    while (q > start && (*q & 0xC0) == 0x80 && p - q < 4) --q;
    // The guess holds only if decoding from q gives a valid character that fills the whole gap up
    // to p. With a stray 80 after 'a', q lands on the 'a', whose length 1 is not the gap of 2, so
    // the stray byte alone is the previous character.
    const Char c = eng::chars::decode(q, static_cast<size_t>(p - q));
    if (c.valid && c.length == static_cast<unsigned>(p - q)) return q;
    return p - 1;
}

// Needs q > start. *begin is set whatever the answer, because the callers' loops use it as their
// next position.
bool isWordBefore(const unsigned char* start, const unsigned char* q, const unsigned char** begin) {
    *begin = previousChar(start, q);
    return eng::chars::isWordChar(eng::chars::decode(*begin, static_cast<size_t>(q - *begin)));
}

// The answer is inverted: 0 means the character belongs to one of the classes in cls, 1 means it
// does not. A null pointer or an unknown charset also gives 1.
int classTest(const char* c, const CHARSETINFO* cs, unsigned cls) {
    if (!c || !eng::knownCharset(cs)) return 1;
    const Char ch = charAt(bytes(c), 4);
    return (eng::chars::classesOf(ch) & cls) ? 0 : 1;
}

// Comparison key of a character under the options; invalid bytes sort after every character.
uint32_t compareKey(const Char& c, unsigned options) {
    // 0x10FFFF is the highest Unicode code point, so adding 0x110000 puts the key above that of
    // every character. The options are not applied to such bytes.
    if (!c.valid) return 0x110000u + c.code;
    uint32_t code = c.code;
    if (options & TEXT_COMPARE_NO_ACCENT) code = eng::chars::removeAccent(code);
    // Going to upper case first lets two small letters that share a capital get one key, as Greek
    // σ and ς do if toUpper maps both to Σ. Lowering alone would keep them apart.
    if (options & TEXT_COMPARE_NO_CASE) code = eng::chars::toLower(eng::chars::toUpper(code));
    return code;
}

}  // namespace

extern "C" {

// Counts until charAt reports the end, which is the limit or a zero byte. Each round uses at least
// one byte, so the count cannot exceed byteLimit and fits a WORD. byteLimit - pos is unsigned, so
// the loop relies on decode not returning a length above the limit it is given.
STATUS EngTextCountChars(const char* text, WORD byteLimit, WORD* count, const CHARSETINFO* cs) try {
    ENG_ENTRY("EngTextCountChars");
    if (!text || !count || !eng::knownCharset(cs)) return ERR_BAD_PARAM;
    const unsigned char* p = bytes(text);
    size_t pos = 0;
    WORD n = 0;
    for (;;) {
        const Char c = charAt(p + pos, byteLimit - pos);
        if (c.length == 0) break;
        pos += c.length;
        ++n;
    }
    *count = n;
    return NOERROR;
} ENG_CATCH

WORD EngTextNextChar(const char** cursor, WORD byteLimit, const CHARSETINFO* cs) try {
    // Returns the number of bytes stepped over. At the end of the text that is 0 and the cursor
    // stays where it is, so a caller can loop until 0.
    ENG_ENTRY_NOFAIL("EngTextNextChar");
    if (!cursor || !*cursor || !eng::knownCharset(cs)) return 0;
    const Char c = charAt(bytes(*cursor), byteLimit);
    *cursor += c.length;
    return static_cast<WORD>(c.length);
} ENG_CATCH_RETURN(0)

STATUS EngTextCharBytes(const char* text, WORD charCount, WORD* byteCount, const CHARSETINFO* cs) try {
    // Measures the first charCount characters: for "aé" and 2 it gives 1 + 2 = 3 bytes. If the
    // text ends earlier the result is ERR_TEXT_END and *byteCount is not written.
    ENG_ENTRY("EngTextCharBytes");
    if (!text || !byteCount || !eng::knownCharset(cs)) return ERR_BAD_PARAM;
    const unsigned char* p = bytes(text);
    size_t pos = 0;
    for (WORD i = 0; i < charCount; ++i) {
        // Capping the scan at MAXWORD bytes keeps pos within what the cast to WORD below can hold.
        const Char c = charAt(p + pos, MAXWORD - pos);
        if (c.length == 0) return ERR_TEXT_END;
        pos += c.length;
    }
    *byteCount = static_cast<WORD>(pos);
    return NOERROR;
} ENG_CATCH

STATUS EngTextGetCharValue(const char** cursor, WORD byteLimit, DWORD* value, const CHARSETINFO* cs) try {
    ENG_ENTRY("EngTextGetCharValue");
    if (!cursor || !*cursor || !value || !eng::knownCharset(cs)) return ERR_BAD_PARAM;
    const unsigned char* p = bytes(*cursor);
    const Char c = charAt(p, byteLimit);
    if (c.length == 0) return ERR_TEXT_END;
    // The value is the character's bytes packed with the first byte lowest, not its code point: é,
    // stored as C3 A9, gives 0xA9C3.
    DWORD v = 0;
    for (unsigned i = 0; i < c.length; ++i) v |= static_cast<DWORD>(p[i]) << (8 * i);
    *value = v;
    *cursor += c.length;
    return NOERROR;
} ENG_CATCH

STATUS EngTextFindString(const char** cursor, WORD length, const char* pattern, WORD patternLength,
                         const CHARSETINFO* cs) try {
    ENG_ENTRY("EngTextFindString");
    if (!cursor || !*cursor || !pattern || !eng::knownCharset(cs)) return ERR_BAD_PARAM;
    // Both lengths are cut at the first zero byte, so memcmp below compares text only. A pattern
    // that is empty after the cut is refused instead of matching everywhere.
    const size_t plen = textLength(pattern, patternLength);
    if (plen == 0) return ERR_BAD_PARAM;
    const unsigned char* p = bytes(*cursor);
    const size_t n = textLength(*cursor, length);
    size_t pos = 0;
    // Written as a sum because n - plen would wrap round when the pattern is longer than the text.
    while (pos + plen <= n) {
        if (std::memcmp(p + pos, pattern, plen) == 0) {
            *cursor += pos;
            return NOERROR;
        }
        // Moving by whole characters means a match can begin only where a character begins. No
        // zero byte lies before n, so charAt does not take its empty exit here.
        pos += charAt(p + pos, n - pos).length;
    }
    return ERR_TEXT_NOT_FOUND;
} ENG_CATCH

STATUS EngTextFindCharInSet(const char** cursor, WORD length, const char* set, WORD mode, const CHARSETINFO* cs) try {
    ENG_ENTRY("EngTextFindCharInSet");
    if (!cursor || !*cursor || !set || mode != 1 || !eng::knownCharset(cs)) return ERR_BAD_PARAM;
    // The characters of the set, each as its bytes.
    std::vector<std::pair<const unsigned char*, unsigned>> members;
    // The set has no length argument and must therefore end with a zero byte. The entries in
    // members point into it and are not copies.
    const size_t setLength = std::strlen(set);
    for (size_t pos = 0; pos < setLength;) {
        const Char c = charAt(bytes(set) + pos, setLength - pos);
        members.emplace_back(bytes(set) + pos, c.length);
        pos += c.length;
    }
    const unsigned char* p = bytes(*cursor);
    size_t pos = 0;
    for (;;) {
        // An empty set matches nothing, so the scan then runs to the end and reports
        // ERR_TEXT_NOT_FOUND.
        const Char c = charAt(p + pos, length - pos);
        if (c.length == 0) return ERR_TEXT_NOT_FOUND;
        for (const auto& m : members) {
            // Whole characters are compared, since single bytes would give false hits: é (C3 A9)
            // and è (C3 A8) share their first byte.
            if (m.second == c.length && std::memcmp(m.first, p + pos, c.length) == 0) {
                *cursor += pos;
                return NOERROR;
            }
        }
        pos += c.length;
    }
} ENG_CATCH

WORD EngTextNextWordStart(const char** cursor, WORD byteLimit, const CHARSETINFO* cs) try {
    // Leaves the word the cursor is in, even when it stands on that word's first character, and
    // then skips to the next one. In "one two" the cursor goes from 0 to 4. If no further word
    // follows, the result is 0 and the cursor does not move.
    ENG_ENTRY_NOFAIL("EngTextNextWordStart");
    if (!cursor || !*cursor || !eng::knownCharset(cs)) return 0;
    const unsigned char* p = bytes(*cursor);
    size_t pos = 0;
    Char c;
    while ((c = charAt(p + pos, byteLimit - pos)).length && eng::chars::isWordChar(c)) pos += c.length;
    while ((c = charAt(p + pos, byteLimit - pos)).length) {
        if (eng::chars::isWordChar(c)) {
            *cursor += pos;
            return 1;
        }
        pos += c.length;
    }
    return 0;
} ENG_CATCH_RETURN(0)

WORD EngTextNextWordEnd(const char** cursor, WORD byteLimit, const CHARSETINFO* cs) try {
    // Skips to a word if the cursor is not in one, then runs to the position just after its last
    // character: "  ab c" gives 4. From inside a word it finds the end of that same word.
    ENG_ENTRY_NOFAIL("EngTextNextWordEnd");
    if (!cursor || !*cursor || !eng::knownCharset(cs)) return 0;
    const unsigned char* p = bytes(*cursor);
    size_t pos = 0;
    Char c;
    while ((c = charAt(p + pos, byteLimit - pos)).length && !eng::chars::isWordChar(c)) pos += c.length;
    // c still holds the character that stopped the loop, so length 0 means the text ended without
    // a word.
    if (c.length == 0) return 0;
    while ((c = charAt(p + pos, byteLimit - pos)).length && eng::chars::isWordChar(c)) pos += c.length;
    *cursor += pos;
    return 1;
} ENG_CATCH_RETURN(0)

WORD EngTextPrevWordStart(const char** cursor, const char* textStart, const CHARSETINFO* cs) try {
    // Going backwards there is no zero byte to stop at, so textStart is the bound. In "one two"
    // the cursor goes from 7 to 4 and from 4 to 0.
    ENG_ENTRY_NOFAIL("EngTextPrevWordStart");
    if (!cursor || !*cursor || !textStart || *cursor < textStart || !eng::knownCharset(cs)) return 0;
    const unsigned char* start = bytes(textStart);
    const unsigned char* q = bytes(*cursor);
    const unsigned char* begin;
    while (q > start && !isWordBefore(start, q, &begin)) q = begin;
    // Only non-word characters lie before the cursor, so there is no word to move to.
    if (q == start) return 0;
    while (q > start && isWordBefore(start, q, &begin)) q = begin;
    *cursor = reinterpret_cast<const char*>(q);
    return 1;
} ENG_CATCH_RETURN(0)

WORD EngTextPrevWordEnd(const char** cursor, const char* textStart, const CHARSETINFO* cs) try {
    // The loops run in the opposite order to EngTextPrevWordStart: first out of the current word,
    // then back over the gap. In "one two" the cursor goes from 7 over "two" to 4 and over the
    // space to 3.
    ENG_ENTRY_NOFAIL("EngTextPrevWordEnd");
    if (!cursor || !*cursor || !textStart || *cursor < textStart || !eng::knownCharset(cs)) return 0;
    const unsigned char* start = bytes(textStart);
    const unsigned char* q = bytes(*cursor);
    const unsigned char* begin;
    while (q > start && isWordBefore(start, q, &begin)) q = begin;
    while (q > start && !isWordBefore(start, q, &begin)) q = begin;
    // A word's end lies after at least one character, so reaching the start means none was found.
    if (q == start) return 0;
    *cursor = reinterpret_cast<const char*>(q);
    return 1;
} ENG_CATCH_RETURN(0)

int EngTextIsAlpha(const char* c, const CHARSETINFO* cs) try {
    // As in the other class tests below, 0 means yes. Bad arguments and a caught exception both
    // give 1, which reads as no.
    ENG_ENTRY_NOFAIL("EngTextIsAlpha");
    return classTest(c, cs, eng::chars::kAlpha);
} ENG_CATCH_RETURN(1)

int EngTextIsAlnum(const char* c, const CHARSETINFO* cs) try {
    ENG_ENTRY_NOFAIL("EngTextIsAlnum");
    // One class out of the combined mask is enough.
    return classTest(c, cs, eng::chars::kAlpha | eng::chars::kDigit);
} ENG_CATCH_RETURN(1)

int EngTextIsArith(const char* c, const CHARSETINFO* cs) try {
    ENG_ENTRY_NOFAIL("EngTextIsArith");
    return classTest(c, cs, eng::chars::kArith);
} ENG_CATCH_RETURN(1)

int EngTextIsControl(const char* c, const CHARSETINFO* cs) try {
    ENG_ENTRY_NOFAIL("EngTextIsControl");
    return classTest(c, cs, eng::chars::kControl);
} ENG_CATCH_RETURN(1)

int EngTextIsDigit(const char* c, const CHARSETINFO* cs) try {
    ENG_ENTRY_NOFAIL("EngTextIsDigit");
    return classTest(c, cs, eng::chars::kDigit);
} ENG_CATCH_RETURN(1)

int EngTextIsLower(const char* c, const CHARSETINFO* cs) try {
    ENG_ENTRY_NOFAIL("EngTextIsLower");
    return classTest(c, cs, eng::chars::kLower);
} ENG_CATCH_RETURN(1)

int EngTextIsPunct(const char* c, const CHARSETINFO* cs) try {
    ENG_ENTRY_NOFAIL("EngTextIsPunct");
    return classTest(c, cs, eng::chars::kPunct);
} ENG_CATCH_RETURN(1)

int EngTextIsSpace(const char* c, const CHARSETINFO* cs) try {
    ENG_ENTRY_NOFAIL("EngTextIsSpace");
    return classTest(c, cs, eng::chars::kSpace);
} ENG_CATCH_RETURN(1)

int EngTextIsUpper(const char* c, const CHARSETINFO* cs) try {
    ENG_ENTRY_NOFAIL("EngTextIsUpper");
    return classTest(c, cs, eng::chars::kUpper);
} ENG_CATCH_RETURN(1)

int32_t EngTextCompare(const char* a, WORD aLength, const char* b, WORD bLength, WORD options) try {
    ENG_ENTRY_NOFAIL("EngTextCompare");
    // A null text is treated as an empty one, so two nulls compare equal.
    const size_t an = a ? textLength(a, aLength) : 0;
    const size_t bn = b ? textLength(b, bLength) : 0;
    // Other option bits are dropped and have no effect on the order.
    options &= TEXT_COMPARE_NO_CASE | TEXT_COMPARE_NO_ACCENT;
    // Character by character under every option (the exact order is the order of the
    // characters' numbers), so that invalid bytes sort after every character in all of them.
    size_t i = 0, j = 0;
    // Each side advances by its own length, because characters with equal keys may differ in size:
    // 'e' takes one byte and 'é' two, and they can be equal under TEXT_COMPARE_NO_ACCENT.
    while (i < an && j < bn) {
        const Char ca = eng::chars::decode(bytes(a) + i, an - i);
        const Char cb = eng::chars::decode(bytes(b) + j, bn - j);
        const uint32_t ka = compareKey(ca, options), kb = compareKey(cb, options);
        if (ka != kb) return ka < kb ? -1 : 1;
        i += ca.length;
        j += cb.length;
    }
    // All shared characters were equal, so the text with something left over is the greater: "ab"
    // sorts before "abc".
    if (i < an) return 1;
    if (j < bn) return -1;
    return 0;
} ENG_CATCH_RETURN(0)

}  // extern "C"
