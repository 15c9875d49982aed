// Characters of strings (reading, classes, changes through a shared body) and comparison.
#include "wyapi20.h"
#include "wytest.h"
#include "wylibtest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Changes only the pointer type, not the bytes, so the literals in these tests have to spell out
// their UTF-8 as \x escapes.
const int* utf8(const char* bytes) { return reinterpret_cast<const int*>(bytes); }

// Copies by length instead of stopping at a terminator, so a comparison covers the whole text.
std::string charBytes(const WYString& s) { return std::string(s.GetBuf(), s.GetBufLength()); }

using wytest::thrown;

class Chars : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a library.
    void SetUp() override { ASSERT_EQ(session_.Init(env_.iniPath().c_str()), 0UL); }
    void TearDown() override { EXPECT_EQ(session_.Term(0), 0UL); }
    // Declared before the session, so it is destroyed after it.
    wytest::TestEnv env_;
    WYPendrelSession session_;
};

}  // namespace

TEST_F(Chars, ReadingAndClasses) {
    // Six characters in eight bytes. Indexes count characters, so s[2] is the two-byte é and s[6]
    // is already past the end.
    WYString s(utf8("a7\xC3\xA9 +\xC3\x89"));
    EXPECT_EQ(WYStringCompare(WYChar('a'), s[0], 0), 0L);
    EXPECT_EQ(static_cast<char>(s[0]), 'a');
    EXPECT_EQ(s[2].GetByteCount(), 2UL);
    EXPECT_EQ(thrown([&] { s[6]; }), 0xC0000019UL);
    EXPECT_EQ(thrown([&] { s[-1]; }), 0xC0000019UL);
    EXPECT_EQ(WYChar('x').GetClassID(), WYCLASSID_WYCHAR);

    struct Case {
        unsigned long index;
        int alpha, digit, lower, upper, space, punct, arith;
    } cases[] = {
        {0, 1, 0, 1, 0, 0, 0, 0},  // a
        {1, 0, 1, 0, 0, 0, 0, 0},  // 7
        {2, 1, 0, 1, 0, 0, 0, 0},  // é
        {3, 0, 0, 0, 0, 1, 0, 0},  // space
        {4, 0, 0, 0, 0, 0, 1, 1},  // +
        {5, 1, 0, 0, 1, 0, 0, 0},  // É
    };
    for (const auto& c : cases) {
        WYChar ch = s[c.index];
        EXPECT_EQ(ch.IsAlpha(), c.alpha) << c.index;
        // The expected value is the bitwise OR of two columns, so the predicate has to return
        // exactly 0 or 1: for the digit, 0 | 1 = 1.
        EXPECT_EQ(ch.IsAlnum(), c.alpha | c.digit) << c.index;
        EXPECT_EQ(ch.IsDigit(), c.digit) << c.index;
        EXPECT_EQ(ch.IsLower(), c.lower) << c.index;
        EXPECT_EQ(ch.IsUpper(), c.upper) << c.index;
        EXPECT_EQ(ch.IsSpace(), c.space) << c.index;
        EXPECT_EQ(ch.IsPunct(), c.punct) << c.index;
        EXPECT_EQ(ch.IsArith(), c.arith) << c.index;
        EXPECT_EQ(ch.IsCntrl(), 0) << c.index;
        EXPECT_EQ(ch.IsNull(), 0) << c.index;
    }
    EXPECT_EQ(WYChar('\t').IsCntrl(), 1);
    EXPECT_EQ(WYChar('\0').IsNull(), 0);  // a zero byte is kept as a line feed
    EXPECT_EQ(static_cast<char>(WYChar('\0')), '\n');
}

TEST_F(Chars, ChangesGoToTheStringsBody) {
    WYString s("abc");
    WYString before(s);
    // Even a named character writes back to the string it was taken from. The earlier copy in
    // before must not see the change.
    WYChar c = s[1];
    c.ToUpper();
    EXPECT_EQ(charBytes(s), "aBc");
    EXPECT_EQ(charBytes(before), "abc");

    s[0] = 'x';
    s[2] = WYChar('\xC3');  // in UTF-8 a lone byte is not a character: it becomes U+FFFD
    EXPECT_EQ(charBytes(s), "xB\xEF\xBF\xBD");
    WYString euro(utf8("\xE2\x82\xAC"));
    // One byte gives way to three: the text grows from 5 to 7 bytes while its length stays 3
    // characters.
    s[1] = euro[0];
    EXPECT_EQ(charBytes(s), "x\xE2\x82\xAC\xEF\xBF\xBD");
    EXPECT_EQ(s.GetLength(), 3UL);

    WYString word(utf8("\xC3\xA9t\xC3\xA9"));
    word[0].ToUpper();
    // Shrinks é from two bytes to one, behind a character that was itself just rewritten.
    word[2].RemoveAccent();
    EXPECT_EQ(charBytes(word), "\xC3\x89te");
    word[0].ToLower();
    EXPECT_EQ(charBytes(word), "\xC3\xA9te");

    // Once the string changes again it moves to a copy; the character keeps the old body.
    WYChar first = s[0];
    s.Append(WYString("!"));
    first = 'y';
    EXPECT_EQ(charBytes(s), "x\xE2\x82\xAC\xEF\xBF\xBD!");
}

TEST_F(Chars, AFailedReplacementIsReported) {
    WYString s("abc");
    WYStringBody* body = static_cast<WYStringBody*>(s.GetBody());
    WYChar last(body, 2);
    // Cuts the text from three characters to one directly in the body, so last, at index 2, now
    // points past the end.
    EXPECT_EQ(body->ReplaceChars(0, 3, "x", 1), 0UL);  // the text is now shorter than the index
    EXPECT_EQ(thrown([&] { last = 'z'; }), 0xC0000019UL);
    EXPECT_EQ(thrown([&] { last = WYChar('z'); }), 0xC0000019UL);
    EXPECT_EQ(thrown([&] { last.ToUpper(); }), 0xC0000003UL);
    EXPECT_EQ(charBytes(s), "x");
    EXPECT_EQ(thrown([&] { WYChar(nullptr, 0); }), 0xC0000001UL);
    // A character's index must be below the length: index 1 is refused for the one-character text
    // "x".
    EXPECT_EQ(thrown([&] { WYChar(body, 1); }), 0xC0000001UL);
}

TEST_F(Chars, ComparisonOptions) {
    struct Case {
        const char *a, *b;
        // The rows show flag 1 ignoring case, flag 2 ignoring accents and 3 both. With 2 alone,
        // "RÉSUMÉ" still sorts before "resume" because of its capitals.
        unsigned long flags;
        int sign;
    } cases[] = {
        {"Abc", "abc", 0, -1},
        {"Abc", "abc", 1, 0},
        {"r\xC3\xA9sum\xC3\xA9", "resume", 0, 1},
        {"r\xC3\xA9sum\xC3\xA9", "resume", 2, 0},
        {"R\xC3\x89SUM\xC3\x89", "resume", 2, -1},
        {"R\xC3\x89SUM\xC3\x89", "resume", 3, 0},
        {"", "a", 0, -1},
    };
    // Reduces the result to -1, 0 or 1, since the tests fix its sign and not its size.
    auto sign = [](long v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(WYStringCompare(WYString(utf8(c.a)), WYString(utf8(c.b)), c.flags)), c.sign) << c.a << c.flags;
        EXPECT_EQ(sign(WYStringCompare(utf8(c.a), utf8(c.b), c.flags)), c.sign) << c.a << c.flags;
    }
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \xA9 escape.
    WYString x(utf8("\xC3\xA9" "E"));
    EXPECT_EQ(WYStringCompare(x[0], x[1], 3), 0L);
    EXPECT_NE(WYStringCompare(x[0], x[1], 0), 0L);
    EXPECT_EQ(thrown([] { WYStringCompare(WYString("a"), WYString("a"), 4); }), 0xC0000019UL);
    EXPECT_EQ(thrown([] { WYStringCompare(utf8("a"), utf8("a"), 0x100); }), 0xC0000019UL);
}

TEST(CharsBeforeStart, NeedTheLibrary) {
    EXPECT_EQ(thrown([] { WYChar('a'); }), 0xC000000BUL);
    EXPECT_EQ(thrown([] { WYStringCompare(utf8("a"), utf8("a"), 0); }), 0xC000000BUL);
}
