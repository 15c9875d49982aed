// Engine text services: translation between character sets, case and accents, stepping over
// and counting characters, searching, word boundaries, character classes and comparison.
#include "npendrel.h"
#include "npendrel_test.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const CHARSETINFO* cs() { return EngIntlGetCharset(); }

std::string translate(WORD mode, const std::string& in, WORD size = 256) {
    std::string out(size, '\0');
    WORD n = EngIntlTranslate(mode, in.data(), static_cast<WORD>(in.size()), &out[0], size);
    out.resize(n);
    return out;
}

WORD count(const std::string& text, WORD limit = MAXWORD) {
    WORD n = 0xEEEE;
    EXPECT_EQ(EngTextCountChars(text.c_str(), limit, &n, cs()), NOERROR);
    return n;
}

// Byte offset of the cursor after a search in text, or -1 when the call did not find anything.
long offsetAfter(const std::string& text, long start, WORD (*fn)(const char**, WORD, const CHARSETINFO*)) {
    const char* cursor = text.c_str() + start;
    if (fn(&cursor, MAXWORD, cs()) == 0) {
        EXPECT_EQ(cursor, text.c_str() + start);
        return -1;
    }
    return cursor - text.c_str();
}

long offsetBefore(const std::string& text, long start, WORD (*fn)(const char**, const char*, const CHARSETINFO*)) {
    const char* cursor = text.c_str() + start;
    if (fn(&cursor, text.c_str(), cs()) == 0) {
        EXPECT_EQ(cursor, text.c_str() + start);
        return -1;
    }
    return cursor - text.c_str();
}

class PlatformCharset {
public:
    explicit PlatformCharset(const char* name) { ::setenv("PENDREL_PLATFORM_CHARSET", name, 1); }
    ~PlatformCharset() { ::unsetenv("PENDREL_PLATFORM_CHARSET"); }
};

}  // namespace

TEST(EngineText, TranslationBetweenCharacterSets) {
    struct Case {
        const char* platform;  // value of PENDREL_PLATFORM_CHARSET, or null for UTF-8
        WORD mode;
        std::string in, out;
    } cases[] = {
        {nullptr, 0, "a\xC3\xA9", "a\xC3\xA9"},                // UTF-8 passes unchanged
        {nullptr, 0, "a\xE9z", "a\xEF\xBF\xBDz"},              // an invalid byte becomes U+FFFD
        {nullptr, 1, "\xE2\x82\xAC", "\xE2\x82\xAC"},
        {nullptr, 1, "\xC3", "\xEF\xBF\xBD"},                  // a cut sequence is invalid
        {"latin1", 0, "\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
        {"LATIN1", 0, std::string("a\0b", 3), std::string("a\0b", 3)},
        {"latin1", 1, "\xC3\xA9t\xC3\xA9", "\xE9t\xE9"},
        {"latin1", 1, "\xE2\x82\xAC\xFF", "??"},               // not in Latin-1, invalid byte
        {"utf-8", 0, "\xE9", "\xEF\xBF\xBD"},                  // any other name is UTF-8
        {nullptr, 2, "abc", ""},                               // unknown mode writes nothing
    };
    for (const auto& c : cases) {
        std::unique_ptr<PlatformCharset> set(c.platform ? new PlatformCharset(c.platform) : nullptr);
        EXPECT_EQ(translate(c.mode, c.in), c.out) << (c.platform ? c.platform : "utf-8") << " mode " << c.mode;
    }
}

// Runs of one-byte characters are taken several bytes at a time: a byte that ends the run is
// found wherever it lies.
TEST(EngineText, OneByteRunsEndAtTheFirstOtherByte) {
    const std::string ascii = "abcdefghijklmnopqrst";
    for (std::size_t k = 0; k < ascii.size(); ++k) {
        SCOPED_TRACE(k);
        std::string invalid = ascii;
        invalid[k] = '\xE9';
        EXPECT_EQ(translate(0, invalid), ascii.substr(0, k) + "\xEF\xBF\xBD" + ascii.substr(k + 1));
        std::string zero = ascii;
        zero[k] = '\0';
        EXPECT_EQ(translate(0, zero), zero);
        EXPECT_EQ(count(zero), k);
        EXPECT_EQ(count(ascii.substr(0, k) + "\xC3\xA9" + ascii.substr(k)), ascii.size() + 1);
    }
}

TEST(EngineText, CaseAndAccents) {
    struct Case {
        WORD mode;
        std::string in, out;
    } cases[] = {
        {3, "abc xyz 09", "ABC XYZ 09"},
        {3, "\xC3\xA9t\xC3\xA9 \xC3\xBF", "\xC3\x89T\xC3\x89 \xC5\xB8"},       // été ÿ -> ÉTÉ Ÿ
        {3, "stra\xC3\x9F" "e \xC4\xB1", "STRA\xC3\x9F" "E I"},                 // ß stays, ı -> I
        {3, "\xCE\xB1\xCF\x82 \xD0\xB6", "\xCE\x91\xCE\xA3 \xD0\x96"},          // ας ж -> ΑΣ Ж
        {4, "\xC3\x80\xC3\x89Z \xC4\xB0", "\xC3\xA0\xC3\xA9z i"},              // ÀÉZ İ -> àéz i
        {4, "\xC5\x81\xC3\x93" "D\xC5\xB9", "\xC5\x82\xC3\xB3" "d\xC5\xBA"},   // ŁÓDŹ -> łódź
        {5, "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e", "Creme brulee"},
        {5, "\xC5\x81\xC3\xB3" "d\xC5\xBA \xC3\x85" "ngstr\xC3\xB6m", "Lodz Angstrom"},
        {5, "\xC3\x86 \xC3\x9F \xE2\x82\xAC", "\xC3\x86 \xC3\x9F \xE2\x82\xAC"},  // no accent: unchanged
        {3, "\xFF" "a\xC3", "\xFF" "A\xC3"},                                    // invalid bytes unchanged
    };
    for (const auto& c : cases) EXPECT_EQ(translate(c.mode, c.in), c.out) << "mode " << c.mode << " " << c.in;
}

TEST(EngineText, TranslationIsLimitedByTheOutputSize) {
    // Whole characters that fit are written; a character that does not fit fills the rest, so
    // the result equals the size exactly when the output may have been cut.
    EXPECT_EQ(translate(3, "\xC3\xA9\xC3\xA9", 4), "\xC3\x89\xC3\x89");
    EXPECT_EQ(translate(3, "\xC3\xA9\xC3\xA9", 3), "\xC3\x89\xC3");
    EXPECT_EQ(translate(0, "abcdef", 4), "abcd");
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(EngIntlTranslate(0, "ab", 2, out, 4), 2);
    EXPECT_EQ(out[2], 'x');  // no terminator written
    EXPECT_EQ(EngIntlTranslate(0, nullptr, 2, out, 4), 0);
    EXPECT_EQ(EngIntlTranslate(0, "ab", 2, out, 0), 0);
}

TEST(EngineText, StepsOverAndCountsCharacters) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "b";  // a é € 😀 b
    EXPECT_EQ(count(text), 5);
    EXPECT_EQ(count(text, 3), 2);
    EXPECT_EQ(count(text, 2), 2);  // the cut é counts as one invalid byte
    EXPECT_EQ(count(""), 0);

    const char* cursor = text.c_str();
    const WORD steps[] = {1, 2, 3, 4, 1, 0};
    for (WORD expected : steps) EXPECT_EQ(EngTextNextChar(&cursor, MAXWORD, cs()), expected);
    EXPECT_EQ(cursor, text.c_str() + text.size());

    struct Bytes {
        WORD chars;
        STATUS status;
        WORD bytes;
    } bytes[] = {{0, NOERROR, 0}, {1, NOERROR, 1}, {3, NOERROR, 6}, {5, NOERROR, 11}, {6, ERR_TEXT_END, 0}};
    for (const auto& b : bytes) {
        WORD n = 0;
        EXPECT_EQ(EngTextCharBytes(text.c_str(), b.chars, &n, cs()), b.status) << b.chars;
        if (b.status == NOERROR) {
            EXPECT_EQ(n, b.bytes) << b.chars;
        }
    }

    cursor = text.c_str() + 3;
    DWORD value = 0;
    EXPECT_EQ(EngTextGetCharValue(&cursor, 4, &value, cs()), NOERROR);
    EXPECT_EQ(value, 0xAC82E2u);  // the character's bytes, the first in the lowest byte
    EXPECT_EQ(cursor, text.c_str() + 6);
    cursor = text.c_str() + text.size();
    EXPECT_EQ(EngTextGetCharValue(&cursor, 4, &value, cs()), ERR_TEXT_END);
}

TEST(EngineText, InvalidInputNeverReadsPastItsBytes) {
    // A buffer holding exactly the bytes, without terminator: a sequence cut by the end of the
    // buffer is read as single invalid bytes (the sanitizer catches a read past it).
    const char src[] = {'a', '\xE2', '\x82'};
    std::unique_ptr<char[]> buf(new char[sizeof src]);
    std::memcpy(buf.get(), src, sizeof src);
    WORD n = 0;
    EXPECT_EQ(EngTextCountChars(buf.get(), sizeof src, &n, cs()), NOERROR);
    EXPECT_EQ(n, 3);
    const char* cursor = buf.get() + 1;
    EXPECT_EQ(EngTextNextChar(&cursor, 2, cs()), 1);
    DWORD value = 0;
    cursor = buf.get() + 1;
    EXPECT_EQ(EngTextGetCharValue(&cursor, 2, &value, cs()), NOERROR);
    EXPECT_EQ(value, 0xE2u);
    EXPECT_EQ(EngIntlTranslate(1, buf.get(), sizeof src, buf.get(), 0), 0);
    char out[16];
    EXPECT_EQ(EngIntlTranslate(3, buf.get(), sizeof src, out, sizeof out), 3);
    EXPECT_EQ(EngTextIsAlpha("\xE2\x82", cs()), 1);  // invalid: in no class

    // Bad arguments and foreign character-set information are refused.
    const CHARSETINFO* foreign = reinterpret_cast<const CHARSETINFO*>(&n);
    EXPECT_EQ(EngTextCountChars(nullptr, 3, &n, cs()), ERR_BAD_PARAM);
    EXPECT_EQ(EngTextCountChars("abc", 3, &n, foreign), ERR_BAD_PARAM);
    EXPECT_EQ(EngTextCountChars("abc", 3, &n, nullptr), NOERROR);
    EXPECT_EQ(EngTextNextChar(nullptr, 3, cs()), 0);
}

TEST(EngineText, FindsStringsAndCharactersAtCharacterBoundaries) {
    const std::string text = "x\xC3\xA9y/b\xE2\x82\xAC:\xC3\xA9";  // x é y / b € : é
    struct Find {
        std::string pattern;
        long start;
        long found;  // byte offset, -1 for not found
    } strings[] = {
        {"\xC3\xA9", 0, 1}, {"\xC3\xA9", 2, 10}, {"y/", 0, 3}, {"\xA9", 0, -1},  // not inside a character
        {"zz", 0, -1},      {":\xC3\xA9", 0, 9}, {"\xC3\xA9y/b\xE2\x82\xAC:\xC3\xA9!", 0, -1},
    };
    for (const auto& f : strings) {
        const char* cursor = text.c_str() + f.start;
        STATUS st = EngTextFindString(&cursor, static_cast<WORD>(text.size() - f.start), f.pattern.data(),
                                      static_cast<WORD>(f.pattern.size()), cs());
        EXPECT_EQ(st, f.found < 0 ? ERR_TEXT_NOT_FOUND : NOERROR) << f.pattern;
        EXPECT_EQ(cursor - text.c_str(), f.found < 0 ? f.start : f.found) << f.pattern;
    }
    const char* cursor = text.c_str();
    EXPECT_EQ(EngTextFindString(&cursor, 100, "", 0, cs()), ERR_BAD_PARAM);
    // The search ends at a zero byte even when the length says more.
    const char withZero[] = "ab\0cd";
    cursor = withZero;
    EXPECT_EQ(EngTextFindString(&cursor, 5, "cd", 2, cs()), ERR_TEXT_NOT_FOUND);

    Find sets[] = {{"\\/:", 0, 4}, {"\\/:", 5, 9}, {"\xE2\x82\xAC", 0, 6}, {"\xC3\xA9", 2, 10}, {"q", 0, -1}};
    for (const auto& f : sets) {
        cursor = text.c_str() + f.start;
        STATUS st = EngTextFindCharInSet(&cursor, MAXWORD, f.pattern.c_str(), 1, cs());
        EXPECT_EQ(st, f.found < 0 ? ERR_TEXT_NOT_FOUND : NOERROR) << f.pattern;
        EXPECT_EQ(cursor - text.c_str(), f.found < 0 ? f.start : f.found) << f.pattern;
    }
    cursor = text.c_str();
    EXPECT_EQ(EngTextFindCharInSet(&cursor, MAXWORD, "/", 0, cs()), ERR_BAD_PARAM);
}

TEST(EngineText, WordBoundaries) {
    const std::string text = "  h\xC3\xA9llo, w\xC3\xB6rld 42 ";  // "  héllo, wörld 42 "
    // Byte offsets: h=2 é=3 l=5 l=6 o=7 ,=8 ' '=9 w=10 ö=11 r=13 l=14 d=15 ' '=16 4=17 2=18 ' '=19
    struct Case {
        long start, nextStart, nextEnd, prevStart, prevEnd;
    } cases[] = {
        {0, 2, 8, -1, -1},    // before the first word
        {2, 10, 8, -1, -1},   // at the start of a word: the next one
        {5, 10, 8, 2, -1},    // inside a word
        {8, 10, 16, 2, -1},   // just behind a word: that word's end is not before the cursor
        {9, 10, 16, 2, 8},
        {16, 17, 19, 10, 8},
        {19, -1, -1, 17, 16},
        {20, -1, -1, 17, 19},  // the end of the text
    };
    for (const auto& c : cases) {
        EXPECT_EQ(offsetAfter(text, c.start, EngTextNextWordStart), c.nextStart) << c.start;
        EXPECT_EQ(offsetAfter(text, c.start, EngTextNextWordEnd), c.nextEnd) << c.start;
        EXPECT_EQ(offsetBefore(text, c.start, EngTextPrevWordStart), c.prevStart) << c.start;
        EXPECT_EQ(offsetBefore(text, c.start, EngTextPrevWordEnd), c.prevEnd) << c.start;
    }
}

// The case of every letter the engine covers (ASCII, Latin-1, Latin Extended-A, Greek and
// Coptic, basic Cyrillic), as Unicode's case mappings of one character to one give it (İ lowers
// to i). The table was made from an independent implementation of those mappings.
TEST(EngineText, CaseMatchesUnicodeOverTheCoveredLetters) {
    const char* kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn"
        "opqrstuvwxyzµÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛ"
        "ÜÝÞàáâãäåæçèéêëìíîïðñòóôõöøùúûüýþÿĀāĂăĄą"
        "ĆćĈĉĊċČčĎďĐđĒēĔĕĖėĘęĚěĜĝĞğĠġĢģĤĥĦħĨĩĪīĬĭ"
        "ĮįİıĲĳĴĵĶķĹĺĻļĽľĿŀŁłŃńŅņŇňŊŋŌōŎŏŐőŒœŔŕŖŗ"
        "ŘřŚśŜŝŞşŠšŢţŤťŦŧŨũŪūŬŭŮůŰűŲųŴŵŶŷŸŹźŻżŽžſ"
        "ͰͱͲͳͶͷͻͼͽͿΆΈΉΊΌΎΏΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨ"
        "ΩΪΫάέήίαβγδεζηθικλμνξοπρςστυφχψωϊϋόύώϏϐϑ"
        "ϕϖϗϘϙϚϛϜϝϞϟϠϡϢϣϤϥϦϧϨϩϪϫϬϭϮϯϰϱϲϳϴϵϷϸϹϺϻϽϾ"
        "ϿЀЁЂЃЄЅІЇЈЉЊЋЌЍЎЏАБВГДЕЖЗИЙКЛМНОПРСТУФХЦ"
        "ЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэю"
        "яѐёђѓєѕіїјљњћќѝўџ";
    const char* kUpper =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN"
        "OPQRSTUVWXYZΜÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛ"
        "ÜÝÞÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞŸĀĀĂĂĄĄ"
        "ĆĆĈĈĊĊČČĎĎĐĐĒĒĔĔĖĖĘĘĚĚĜĜĞĞĠĠĢĢĤĤĦĦĨĨĪĪĬĬ"
        "ĮĮİIĲĲĴĴĶĶĹĹĻĻĽĽĿĿŁŁŃŃŅŅŇŇŊŊŌŌŎŎŐŐŒŒŔŔŖŖ"
        "ŘŘŚŚŜŜŞŞŠŠŢŢŤŤŦŦŨŨŪŪŬŬŮŮŰŰŲŲŴŴŶŶŸŹŹŻŻŽŽS"
        "ͰͰͲͲͶͶϽϾϿͿΆΈΉΊΌΎΏΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨ"
        "ΩΪΫΆΈΉΊΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΣΤΥΦΧΨΩΪΫΌΎΏϏΒΘ"
        "ΦΠϏϘϘϚϚϜϜϞϞϠϠϢϢϤϤϦϦϨϨϪϪϬϬϮϮΚΡϹͿϴΕϷϷϹϺϺϽϾ"
        "ϿЀЁЂЃЄЅІЇЈЉЊЋЌЍЎЏАБВГДЕЖЗИЙКЛМНОПРСТУФХЦ"
        "ЧШЩЪЫЬЭЮЯАБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮ"
        "ЯЀЁЂЃЄЅІЇЈЉЊЋЌЍЎЏ";
    const char* kLower =
        "abcdefghijklmnopqrstuvwxyzabcdefghijklmn"
        "opqrstuvwxyzµàáâãäåæçèéêëìíîïðñòóôõöøùúû"
        "üýþàáâãäåæçèéêëìíîïðñòóôõöøùúûüýþÿāāăăąą"
        "ććĉĉċċččďďđđēēĕĕėėęęěěĝĝğğġġģģĥĥħħĩĩīīĭĭ"
        "įįiıĳĳĵĵķķĺĺļļľľŀŀłłńńņņňňŋŋōōŏŏőőœœŕŕŗŗ"
        "řřśśŝŝşşššţţťťŧŧũũūūŭŭůůűűųųŵŵŷŷÿźźżżžžſ"
        "ͱͱͳͳͷͷͻͼͽϳάέήίόύώαβγδεζηθικλμνξοπρστυφχψ"
        "ωϊϋάέήίαβγδεζηθικλμνξοπρςστυφχψωϊϋόύώϗϐϑ"
        "ϕϖϗϙϙϛϛϝϝϟϟϡϡϣϣϥϥϧϧϩϩϫϫϭϭϯϯϰϱϲϳθϵϸϸϲϻϻͻͼ"
        "ͽѐёђѓєѕіїјљњћќѝўџабвгдежзийклмнопрстуфхц"
        "чшщъыьэюяабвгдежзийклмнопрстуфхцчшщъыьэю"
        "яѐёђѓєѕіїјљњћќѝўџ";
    // Letters of one case without a one-character form in the other.
    const std::string upperOnly = "ϒϓϔ", lowerOnly = "ßĸŉΐΰϼ";

    // The characters of a text, each as its bytes.
    auto chars = [](const char* text) {
        std::vector<std::string> out;
        for (const char* p = text; *p;) {
            const char* start = p;
            EngTextNextChar(&p, MAXWORD, cs());
            out.emplace_back(start, p);
        }
        return out;
    };
    const auto letters = chars(kLetters), upper = chars(kUpper), lower = chars(kLower);
    ASSERT_EQ(letters.size(), upper.size());
    ASSERT_EQ(letters.size(), lower.size());
    std::map<std::string, size_t> index;
    for (size_t i = 0; i < letters.size(); ++i) index[letters[i]] = i;

    auto encode = [](uint32_t c) {
        std::string s;
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xE0 | (c >> 12));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
        return s;
    };
    // Every character of the covered blocks (and a little beyond them): those in the table map
    // as it says, all others to themselves.
    for (uint32_t code = 1; code < 0x500; ++code) {
        const std::string c = encode(code);
        auto it = index.find(c);
        const std::string up = it == index.end() ? c : upper[it->second];
        const std::string low = it == index.end() ? c : lower[it->second];
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << code << " " << c);
        EXPECT_EQ(translate(3, c), up);
        EXPECT_EQ(translate(4, c), low);
        EXPECT_EQ(EngTextIsUpper(c.c_str(), cs()) == 0, low != c || upperOnly.find(c) != std::string::npos);
        EXPECT_EQ(EngTextIsLower(c.c_str(), cs()) == 0, up != c || lowerOnly.find(c) != std::string::npos);
        // Comparisons that ignore case take a letter and both its forms as equal.
        for (const std::string& other : {up, low})
            EXPECT_EQ(EngTextCompare(c.data(), static_cast<WORD>(c.size()), other.data(),
                                     static_cast<WORD>(other.size()), TEXT_COMPARE_NO_CASE),
                      0)
                << other;
    }
}

TEST(EngineText, CharacterClasses) {
    enum { A = 1, N = 2, R = 4, C = 8, D = 16, L = 32, P = 64, S = 128, U = 256 };
    struct Case {
        const char* c;
        int classes;
    } cases[] = {
        {"a", A | N | L},      {"Z", A | N | U},          {"7", N | D},           {"+", R | P},
        {"-", R | P},          {"!", P},                  {" ", S},               {"\t", S | C},
        {"\x01", C},           {"\x7F", C},               {"\xC3\xA9", A | N | L}, {"\xC3\x89", A | N | U},
        {"\xC3\x9F", A | N | L}, {"\xC3\x97", R | P},     {"\xC2\xBF", P},        {"\xC2\xA0", S},
        {"\xC2\x85", C},       {"\xE2\x82\xAC", P},       {"\xCE\xA9", A | N | U}, {"\xE4\xB8\xAD", A | N},
        {"\xE3\x80\x80", S},   {"\xFF", 0},               {"", 0},
    };
    for (const auto& c : cases) {
        const int got = (EngTextIsAlpha(c.c, cs()) == 0 ? A : 0) | (EngTextIsAlnum(c.c, cs()) == 0 ? N : 0) |
                        (EngTextIsArith(c.c, cs()) == 0 ? R : 0) | (EngTextIsControl(c.c, cs()) == 0 ? C : 0) |
                        (EngTextIsDigit(c.c, cs()) == 0 ? D : 0) | (EngTextIsLower(c.c, cs()) == 0 ? L : 0) |
                        (EngTextIsPunct(c.c, cs()) == 0 ? P : 0) | (EngTextIsSpace(c.c, cs()) == 0 ? S : 0) |
                        (EngTextIsUpper(c.c, cs()) == 0 ? U : 0);
        EXPECT_EQ(got, c.classes) << "character " << c.c;
    }
}

TEST(EngineText, ComparisonUnderEachOption) {
    struct Case {
        std::string a, b;
        WORD options;
        int32_t result;
    } cases[] = {
        {"abc", "abc", 0, 0},
        {"abc", "abd", 0, -1},
        {"abc", "ab", 0, 1},
        {"", "", 0, 0},
        {"a", "A", 0, 1},
        {"a", "A", 1, 0},
        {"\xC3\xA9", "e", 0, 1},               // é after e
        {"\xC3\xA9", "e", 1, 1},
        {"\xC3\xA9", "e", 2, 0},
        {"\xC3\x89", "e", 2, -1},              // É is E without its accent, still upper case
        {"\xC3\x89t\xC3\xA9", "ETE", 3, 0},
        {"Stra\xC3\x9F" "e", "STRASSE", 1, 1}, // no expansion of ß
        {"\xC2\xB5", "\xCE\xBC", 1, 0},        // micro sign and mu
        {"\xC4\xB1", "I", 1, 0},               // dotless i
        {"a\xFF", "a\xC3\xBF", 1, 1},          // invalid byte sorts after every character
        {"a\xFF", "a\xC3\xBF", 0, 1},          // under every option
        {"\x80", "\xC3\xA9", 0, 1},
        {"\xE2\x82", "\xE2\x82\xAC", 0, 1},     // a cut sequence is invalid bytes
        {"\xF4\x90\x80\x80", "\xF4\x8F\xBF\xBF", 0, 1},  // above U+10FFFF
        {"abc", "ABD", 5, -1},                 // bits above the two lowest are ignored
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EngTextCompare(c.a.data(), static_cast<WORD>(c.a.size()), c.b.data(), static_cast<WORD>(c.b.size()),
                                 c.options),
                  c.result)
            << c.a << " / " << c.b << " options " << c.options;
    }
    // Lengths limit the texts, and so does a zero byte.
    EXPECT_EQ(EngTextCompare("abcX", 3, "abcY", 3, 0), 0);
    EXPECT_EQ(EngTextCompare("ab\0c", 4, "ab", 2, 0), 0);
}
