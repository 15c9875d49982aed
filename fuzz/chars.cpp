// Character text of any bytes: translation between character sets and of case and accents,
// stepping over characters, searching, word boundaries, classes and comparison. Each call stays
// inside the text and agrees with the others.
//
// Input: the text; its first byte also picks a search pattern's length from its end.
#include "support.h"

#include <cstdlib>
#include <cstring>

namespace {

// Gives EngIntlTranslate exactly size bytes of room and trims the string to the count it returns,
// so a result as long as size may have been cut short. Callers must keep in.size() within a WORD,
// since the cast would drop the higher bits.
std::string translate(WORD mode, const std::string& in, WORD size) {
    std::string out(size, '\0');
    const WORD n = EngIntlTranslate(mode, in.data(), static_cast<WORD>(in.size()), &out[0], size);
    FUZZ_CHECK(n <= size, "translation stays in its output");
    out.resize(n);
    return out;
}

int compare(const std::string& a, const std::string& b, WORD options) {
    return EngTextCompare(a.data(), static_cast<WORD>(a.size()), b.data(), static_cast<WORD>(b.size()), options);
}

// The characters of the text (up to a zero byte), by EngTextNextChar.
std::vector<std::string> characters(const std::string& text) {
    // Only the part before the first zero byte is split, so an empty text or one starting with a
    // zero byte gives no characters. Each step must move at least one byte, or the loop would not
    // end.
    std::vector<std::string> out;
    const char* p = text.c_str();
    const char* end = p + std::strlen(p);
    while (p < end) {
        const char* start = p;
        const WORD n = EngTextNextChar(&p, static_cast<WORD>(end - start), nullptr);
        FUZZ_CHECK(n >= 1 && n <= 4 && p == start + n && p <= end, "a step covers one character in the text");
        out.emplace_back(start, n);
    }
    return out;
}

void translations(const std::string& text) {
    // Three output bytes per input byte plus three: 10 bytes of text get 33. The cap keeps the
    // size within a WORD.
    const WORD size = static_cast<WORD>(text.size() * 3 + 3 > 0xFFFF ? 0xFFFF : text.size() * 3 + 3);
    for (WORD mode : {INTL_UPPER_CASE, INTL_LOWER_CASE, INTL_REMOVE_ACCENTS}) {
        const std::string once = translate(mode, text, size);
        FUZZ_CHECK(once.size() <= text.size(), "case and accents never lengthen a text");
        FUZZ_CHECK(translate(mode, once, size) == once, "case and accents are stable");
        // Accent removal is left out because this comparison sets aside case only.
        if (mode != INTL_REMOVE_ACCENTS)
            FUZZ_CHECK(compare(once, text, TEXT_COMPARE_NO_CASE) == 0, "a text equals its case forms ignoring case");
        // A small output holds the start of the whole result.
        const std::string cut = translate(mode, text, 5);
        FUZZ_CHECK(once.compare(0, cut.size(), cut) == 0, "a cut result is the start of the whole");
    }
    // The variable is set before both translations of a round and removed after the loop, so the
    // next input in this process starts without it.
    for (const char* charset : {"utf8", "latin1"}) {
        ::setenv("PENDREL_PLATFORM_CHARSET", charset, 1);
        const std::string engine = translate(INTL_PLATFORM_TO_ENGINE, text, size);
        const std::string platform = translate(INTL_ENGINE_TO_PLATFORM, engine, size);
        // A result that fills the buffer may be cut, so the round trip is judged only when room
        // was left over. For utf8 it is not asked at all, as arbitrary bytes need not be valid
        // UTF-8.
        if (std::strcmp(charset, "latin1") == 0 && engine.size() < size)
            FUZZ_CHECK(platform == text, "Latin-1 goes to the engine and back unchanged");
        // For utf8, engine text taken as platform text must come out unchanged. For latin1 the
        // result is not compared, but the call still runs, with the bound check in translate.
        FUZZ_CHECK(translate(INTL_PLATFORM_TO_ENGINE, engine, size) == engine || std::strcmp(charset, "latin1") == 0,
                   "engine text is valid");
    }
    ::unsetenv("PENDREL_PLATFORM_CHARSET");
}

// Takes the split made by characters() as the reference and holds the counting, offset and value
// calls to it.
void walks(const std::string& text) {
    const std::vector<std::string> chars = characters(text);
    WORD count = 0;
    FUZZ_CHECK(EngTextCountChars(text.c_str(), MAXWORD, &count, nullptr) == NOERROR && count == chars.size(),
               "counting agrees with stepping");
    size_t offset = 0;
    // The loop includes i == chars.size(), where the offset must be the whole length. Characters
    // of 1 and 2 bytes give offsets 0, 1 and 3, and asking for a third character must give
    // ERR_TEXT_END.
    for (size_t i = 0; i <= chars.size(); ++i) {
        WORD bytes = 0;
        FUZZ_CHECK(EngTextCharBytes(text.c_str(), static_cast<WORD>(i), &bytes, nullptr) == NOERROR && bytes == offset,
                   "character bytes agree with stepping");
        if (i < chars.size()) {
            const char* cursor = text.c_str() + offset;
            DWORD value = 0;
            FUZZ_CHECK(EngTextGetCharValue(&cursor, MAXWORD, &value, nullptr) == NOERROR &&
                           cursor == text.c_str() + offset + chars[i].size(),
                       "a character's value steps over it");
            const char* c = chars[i].c_str();
            // Zero means the character is in the class. Only the first three answers are compared;
            // the other calls just have to run on any character.
            const int classes[] = {EngTextIsAlpha(c, nullptr), EngTextIsAlnum(c, nullptr), EngTextIsDigit(c, nullptr),
                                   EngTextIsUpper(c, nullptr), EngTextIsLower(c, nullptr), EngTextIsSpace(c, nullptr),
                                   EngTextIsPunct(c, nullptr), EngTextIsControl(c, nullptr), EngTextIsArith(c, nullptr)};
            FUZZ_CHECK(classes[1] == ((classes[0] == 0 || classes[2] == 0) ? 0 : 1), "alnum is alpha or digit");
            offset += chars[i].size();
        }
    }
    WORD more = 0;
    FUZZ_CHECK(EngTextCharBytes(text.c_str(), static_cast<WORD>(chars.size() + 1), &more, nullptr) == ERR_TEXT_END,
               "no character past the end");
}

// The pattern is the last patternLength bytes before the first zero byte. "banana" starts with 98,
// and 98 % 8 = 2, so it searches for "na". A length of zero or beyond the text skips the word
// boundaries too.
void searches(const std::string& text, size_t patternLength) {
    const size_t length = std::strlen(text.c_str());
    if (patternLength == 0 || patternLength > length) return;
    const std::string pattern = text.substr(length - patternLength, patternLength);
    const char* cursor = text.c_str();
    const STATUS st = EngTextFindString(&cursor, static_cast<WORD>(length), pattern.c_str(),
                                        static_cast<WORD>(pattern.size()), nullptr);
    // A search that finds nothing is accepted, as the pattern is cut by bytes and may start inside
    // a character.
    if (st == NOERROR)
        FUZZ_CHECK(cursor >= text.c_str() && cursor + std::strlen(pattern.c_str()) <= text.c_str() + length &&
                       std::memcmp(cursor, pattern.c_str(), std::strlen(pattern.c_str())) == 0,
                   "a match is the pattern");
    cursor = text.c_str();
    if (EngTextFindCharInSet(&cursor, static_cast<WORD>(length), pattern.c_str(), 1, nullptr) == NOERROR)
        FUZZ_CHECK(cursor >= text.c_str() && cursor < text.c_str() + length, "a character found is in the text");
    // Word boundaries from every byte position move the right way and stay in the text.
    for (size_t at = 0; at <= length; ++at) {
        // The start may fall inside a character or at the very end. Each call moves c, so it is
        // reset in between. The limits differ: a next word end may be the end of the text and a
        // previous word start its beginning, but a next start or previous end may not.
        const char* start = text.c_str() + at;
        const char* c = start;
        if (EngTextNextWordStart(&c, static_cast<WORD>(length - at), nullptr)) FUZZ_CHECK(c > start && c < text.c_str() + length, "next word start");
        c = start;
        if (EngTextNextWordEnd(&c, static_cast<WORD>(length - at), nullptr)) FUZZ_CHECK(c > start && c <= text.c_str() + length, "next word end");
        c = start;
        if (EngTextPrevWordStart(&c, text.c_str(), nullptr)) FUZZ_CHECK(c < start && c >= text.c_str(), "previous word start");
        c = start;
        if (EngTextPrevWordEnd(&c, text.c_str(), nullptr)) FUZZ_CHECK(c < start && c > text.c_str(), "previous word end");
    }
}

void comparisons(const std::string& text) {
    const size_t half = text.size() / 2;
    // The cut is by bytes and may split a character; a text of one byte leaves a empty.
    const std::string a = text.substr(0, half), b = text.substr(half);
    for (WORD options = 0; options <= 3; ++options) {
        const int ab = compare(a, b, options), ba = compare(b, a, options);
        FUZZ_CHECK(ab >= -1 && ab <= 1 && ab == -ba, "comparison is antisymmetric");
        FUZZ_CHECK(compare(a, a, options) == 0, "a text equals itself");
        // Equality is judged up to the first zero byte of each half, though compare() passes the
        // full lengths: halves "a\0bc" and "a\0xy" must compare as equal.
        if (options == 0) FUZZ_CHECK((ab == 0) == (std::strlen(a.c_str()) == std::strlen(b.c_str()) &&
                                                   std::strcmp(a.c_str(), b.c_str()) == 0),
                                     "exactly equal texts are the same bytes");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Keeps every length within a WORD: the largest text, 16383 bytes, needs a translation buffer
    // of 3 * 16383 + 3 = 49152.
    if (size > 0x3FFF) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    translations(text);
    walks(text);
    // The pattern length is 0 to 7; an empty input has no first byte to read.
    searches(text, size ? data[0] % 8 : 0);
    comparisons(text);
    return 0;
}
