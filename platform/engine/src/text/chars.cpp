// Character tables of the engine: UTF-8 decoding and encoding, case mapping for Latin, Greek
// and Cyrillic letters (Unicode's mappings of one character to one), accent removal for Latin
// letters, and the character classes.
#include "chars.h"

namespace eng {
namespace chars {

Char decode(const unsigned char* p, size_t available) {
    Char c;
    if (!p || available == 0) return c;
    const unsigned b0 = p[0];
    // Length 1 and the byte value are set before any check, so each later early return reports
    // just this byte as invalid. A caller that advances by the length, as EngIntlTranslate does,
    // then tries again at the very next byte.
    c.length = 1;
    c.code = b0;
    if (b0 < 0x80) {
        c.valid = true;
        return c;
    }
    unsigned need;
    uint32_t code;
    unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // 0xC0 and 0xC1 are left out because they could only encode values below 0x80, which already
    // have a one-byte form.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 2;
        code = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 3;
        code = b0 & 0x0F;
        // After 0xE0 a second byte below 0xA0 would give a code under 0x800, which fits in two
        // bytes. After 0xED one above 0x9F would reach 0xD800.
        if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 4;
        code = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return c;  // a continuation byte or a byte that never starts a character
    }
    // A sequence cut off by the end of the input is not consumed whole: E2 82 at the end comes out
    // as two invalid characters, one per call.
    if (available < need) return c;
    // Each byte is checked before the next one is read, so a zero byte ends the loop. For E2 82 AC
    // the code goes from 0x2 to 0x82 to 0x20AC.
    for (unsigned i = 1; i < need; ++i) {
        const unsigned b = p[i];
        const unsigned min = i == 1 ? lo : 0x80, max = i == 1 ? hi : 0xBF;
        if (b < min || b > max) return c;
        code = (code << 6) | (b & 0x3F);
    }
    c.code = code;
    c.length = need;
    c.valid = true;
    return c;
}

// Chooses the shortest form by the size of the code and does not check for surrogates or values
// above U+10FFFF, so the caller must pass a real code point. For 0x39C the bytes are 0xC0 | 0xE =
// CE and 0x80 | 0x1C = 9C.
unsigned encode(uint32_t code, unsigned char* out) {
    if (code < 0x80) {
        out[0] = static_cast<unsigned char>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (code >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    return 4;
}

namespace {

// Latin Extended-A (U+0100..U+017F): the base letter of each character, 0 for none.
constexpr char kExtendedABase[128 + 1] =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi\0\0JjKk\0LlLlLlLlLlNnNnNn\0\0\0OoOoOo\0\0RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZz\0";

// Upper case of U+0100..U+017F letters that come in pairs; 0 when the character has no pair.
uint32_t extendedAUpper(uint32_t c) {
    // These two go to ASCII letters and do not come back: toLower turns 'I' into 'i' and 'S' into
    // 's'. The text also gets shorter, from two bytes to one.
    if (c == 0x131) return 'I';
    if (c == 0x17F) return 'S';
    // In these ranges the capital has the even code, as in 0x100 and 0x101.
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return (c & 1) ? c - 1 : c;
    // 0x138 and 0x149 have no partner and each shifts the pairing by one, so here the capital is
    // odd: 0x13A goes to 0x139.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    return c;
}

// Mirror of extendedAUpper with the same ranges and parities; the two must be changed together,
// since classesOf derives the case of a letter from both.
uint32_t extendedALower(uint32_t c) {
    if (c == 0x130) return 'i';
    if (c == 0x178) return 0xFF;
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return (c & 1) ? c : c + 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    return c;
}

// The probes stand behind the \0 gaps of the table, so an entry dropped or added before them
// shifts the letters and stops the build.
static_assert(kExtendedABase[0x133 - 0x100] == 0 && kExtendedABase[0x142 - 0x100] == 'l' &&
                  kExtendedABase[0x178 - 0x100] == 'Y' && kExtendedABase[0x17E - 0x100] == 'z' &&
                  kExtendedABase[0x17F - 0x100] == 0,
              "base letters of Latin Extended-A line up with their characters");

bool inRange(uint32_t c, uint32_t lo, uint32_t hi) { return c >= lo && c <= hi; }

// Greek and Coptic (U+0370..U+03FF), as the Unicode case mappings of one character to one.
uint32_t greekUpper(uint32_t c) {
    // The single cases must come before the ranges: 0x3C2 also lies in 0x3B1..0x3CB, where
    // subtracting 0x20 would give 0x3A2, which is no letter. Several cases are one-way, so upper
    // and then lower case turns a final sigma into 0x3C3.
    switch (c) {
        case 0x371: case 0x373: case 0x377: return c - 1;
        case 0x3AC: return 0x386;  // letters with tonos
        case 0x3CC: return 0x38C;
        case 0x3C2: return 0x3A3;  // final sigma
        case 0x3D0: return 0x392;  // symbol forms of letters
        case 0x3D1: return 0x398;
        case 0x3D5: return 0x3A6;
        case 0x3D6: return 0x3A0;
        case 0x3D7: return 0x3CF;
        case 0x3F0: return 0x39A;
        case 0x3F1: return 0x3A1;
        case 0x3F2: return 0x3F9;
        case 0x3F3: return 0x37F;
        case 0x3F5: return 0x395;
        case 0x3F8: return 0x3F7;
        case 0x3FB: return 0x3FA;
        default: break;
    }
    if (inRange(c, 0x37B, 0x37D)) return c + 0x82;
    if (inRange(c, 0x3AD, 0x3AF)) return c - 0x25;
    if (inRange(c, 0x3CD, 0x3CE)) return c - 0x3F;
    if (inRange(c, 0x3B1, 0x3CB)) return c - 0x20;  // dialytika included
    if (inRange(c, 0x3D9, 0x3EF) && (c & 1)) return c - 1;  // archaic letters and Coptic
    return c;
}

// Undoes the range offsets of greekUpper, for example 0x388 + 0x25 = 0x3AD. 0x3F4 is one-way: it
// goes to 0x3B8, whose capital is 0x398.
uint32_t greekLower(uint32_t c) {
    switch (c) {
        case 0x370: case 0x372: case 0x376: return c + 1;
        case 0x37F: return 0x3F3;
        case 0x386: return 0x3AC;
        case 0x38C: return 0x3CC;
        case 0x3CF: return 0x3D7;
        case 0x3F4: return 0x3B8;
        case 0x3F7: return 0x3F8;
        case 0x3F9: return 0x3F2;
        case 0x3FA: return 0x3FB;
        default: break;
    }
    if (inRange(c, 0x388, 0x38A)) return c + 0x25;
    if (inRange(c, 0x38E, 0x38F)) return c + 0x3F;
    // 0x3A2 is unassigned; without the exception it would turn into the final sigma 0x3C2.
    if (inRange(c, 0x391, 0x3AB) && c != 0x3A2) return c + 0x20;  // dialytika included
    if (inRange(c, 0x3D8, 0x3EE) && !(c & 1)) return c + 1;
    if (inRange(c, 0x3FD, 0x3FF)) return c - 0x82;
    return c;
}

// Letters of one case without a one-character form in the other.
bool isCaselessUpper(uint32_t c) { return inRange(c, 0x3D2, 0x3D4); }
// toUpper returns these unchanged, so classesOf cannot tell from the mapping that they are small
// letters and asks here.
bool isCaselessLower(uint32_t c) {
    return c == 0xDF || c == 0x138 || c == 0x149 || c == 0x390 || c == 0x3B0 || c == 0x3FC;
}

bool isSpaceCode(uint32_t c) {
    return c == ' ' || inRange(c, 0x09, 0x0D) || c == 0xA0 || c == 0x1680 || inRange(c, 0x2000, 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isControlCode(uint32_t c) { return c < 0x20 || inRange(c, 0x7F, 0x9F); }

// Punctuation and symbols. Above U+00FF only whole blocks are named.
bool isPunctCode(uint32_t c) {
    // These four blocks also hold the ASCII signs of isArithCode, so '+' is both kPunct and
    // kArith.
    if (c < 0x80) return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
                         (c >= 0x7B && c <= 0x7E);
    if (c <= 0xFF) return (inRange(c, 0xA1, 0xBF) && c != 0xAA && c != 0xB5 && c != 0xBA) || c == 0xD7 || c == 0xF7;
    return c == 0x37E || c == 0x387 || (inRange(c, 0x2000, 0x2BFF) && !isSpaceCode(c)) ||
           (inRange(c, 0x3000, 0x303F) && c != 0x3000) || inRange(c, 0xFE30, 0xFE4F) || inRange(c, 0xFF01, 0xFF0F) ||
           inRange(c, 0xFF1A, 0xFF20) || inRange(c, 0xFF3B, 0xFF40) || inRange(c, 0xFF5B, 0xFF65) ||
           inRange(c, 0xFFF0, 0xFFFF) || inRange(c, 0x1F000, 0x1FAFF);
}

bool isArithCode(uint32_t c) {
    switch (c) {
        case '+': case '-': case '*': case '/': case '%': case '^': case '<': case '=': case '>':
        case 0xB1: case 0xD7: case 0xF7: case 0x2212:
            return true;
        default:
            return false;
    }
}

// Above U+00FF whatever is neither space nor punctuation counts as a letter. Ideographs, and
// digits of other scripts such as U+0660, are therefore kAlpha, and isWordChar accepts them.
bool isAlphaCode(uint32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (c <= 0xFF) return c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
    return !isSpaceCode(c) && !isPunctCode(c);
}

}  // namespace

uint32_t toUpper(uint32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
    if (c <= 0xFF) {
        // 0xF7 is the division sign; subtracting 0x20 would turn it into the multiplication sign
        // 0xD7.
        if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
        // The capital of 0xFF lies outside Latin-1, and 0xFF - 0x20 would be 0xDF, a different
        // letter. The micro sign below likewise leaves the block, for the Greek capital 0x39C.
        if (c == 0xFF) return 0x178;
        if (c == 0xB5) return 0x39C;
        return c;
    }
    if (c <= 0x17F) return extendedAUpper(c);
    if (inRange(c, 0x370, 0x3FF)) return greekUpper(c);
    if (inRange(c, 0x430, 0x44F)) return c - 0x20;
    // The second Cyrillic row has its capitals 0x50 lower, so 0x451 becomes 0x401. Codes from
    // 0x460 on are returned unchanged.
    if (inRange(c, 0x450, 0x45F)) return c - 0x50;
    return c;
}

uint32_t toLower(uint32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
    if (c <= 0xFF) return (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? c + 0x20 : c;
    if (c <= 0x17F) return extendedALower(c);
    if (inRange(c, 0x370, 0x3FF)) return greekLower(c);
    if (inRange(c, 0x410, 0x42F)) return c + 0x20;
    if (inRange(c, 0x400, 0x40F)) return c + 0x50;
    return c;
}

// Looks up a base letter by position, so only precomposed letters up to U+017F change; Greek,
// Cyrillic and combining marks stay. For 0xE9 the index is 0x29, which holds 'e'. A 0 entry, as
// for 0xDF, keeps the character.
uint32_t removeAccent(uint32_t c) {
    if (c < 0xC0) return c;
    if (c <= 0xFF) {
        static constexpr char kBase[64 + 1] = "AAAAAA\0CEEEEIIII\0NOOOOO\0OUUUUY\0\0aaaaaa\0ceeeeiiii\0nooooo\0ouuuuy\0y";
        static_assert(kBase[0xD8 - 0xC0] == 'O' && kBase[0xDF - 0xC0] == 0 && kBase[0xFF - 0xC0] == 'y',
                      "base letters of Latin-1 line up with their characters");
        const char b = kBase[c - 0xC0];
        return b ? static_cast<uint32_t>(b) : c;
    }
    if (c <= 0x17F) {
        const char b = kExtendedABase[c - 0x100];
        return b ? static_cast<uint32_t>(b) : c;
    }
    return c;
}

unsigned classesOf(const Char& ch) {
    if (!ch.valid || ch.length == 0) return 0;
    const uint32_t c = ch.code;
    unsigned k = 0;
    if (isAlphaCode(c)) k |= kAlpha;
    if (c >= '0' && c <= '9') k |= kDigit;
    if (isArithCode(c)) k |= kArith;
    if (isControlCode(c)) k |= kControl;
    if (isPunctCode(c)) k |= kPunct;
    if (isSpaceCode(c)) k |= kSpace;
    // Case is read off the mappings: a character that toLower changes is upper case, one that
    // toUpper changes is lower case. A new mapping therefore changes the classes too.
    if (toLower(c) != c || isCaselessUpper(c)) k |= kUpper;
    if (toUpper(c) != c || isCaselessLower(c)) k |= kLower;
    return k;
}

}  // namespace chars
}  // namespace eng
