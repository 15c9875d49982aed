// Strings: construction from both kinds of text and from numbers, counts in characters and
// bytes across multi-byte characters, copy on write, the 0xFFFE limit, conversion to and from
// Latin-1, case and accents, searches and Parse.
#include "wyapi20.h"
#include "wytest.h"
#include "npendrel.h"
#include "wylibtest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Engine text (UTF-8) as the engine-text overloads take it.
const int* E(const char* bytes) { return reinterpret_cast<const int*>(bytes); }
// The pointer is valid only while the string lives. A temporary argument lasts until the end of
// the full expression, long enough for a WYString built in it. Text with zero bytes inside also
// needs its length passed on.
const int* E(const std::string& bytes) { return reinterpret_cast<const int*>(bytes.c_str()); }

// Compares the stored engine bytes, so no conversion to platform text can hide a difference.
std::string stringBytes(const WYString& s) { return std::string(s.GetBuf(), s.GetBufLength()); }

using wytest::thrown;

std::vector<std::string> elements(const WYText& t) {
    std::vector<std::string> out;
    for (unsigned long i = 0; i < t.GetCount(); ++i) out.push_back(stringBytes(t[i]));
    return out;
}

// "aé€😀b": five characters in eleven bytes.
const std::string kMixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "b";

class Strings : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(session_.Init(env_.iniPath().c_str()), 0UL); }
    // A failed ASSERT leaves a test early, perhaps with the Latin-1 setting still on; removing it
    // here keeps the next test in UTF-8.
    void TearDown() override {
        ::unsetenv("PENDREL_PLATFORM_CHARSET");
        EXPECT_EQ(session_.Term(0), 0UL);
    }
    // Declared before the session, so the environment that holds the configuration file is
    // destroyed after it.
    wytest::TestEnv env_;
    WYPendrelSession session_;
};

}  // namespace

TEST_F(Strings, DefaultNumbersAndEngineBytes) {
    WYString none;
    EXPECT_TRUE(none.IsNull());
    EXPECT_EQ(none.GetLength(), 0UL);
    EXPECT_EQ(none.GetBufLength(), 0UL);
    // A string without text still hands out a terminated buffer. The pointer is asserted first
    // because the next check reads through it.
    ASSERT_NE(none.GetBuf(), nullptr);
    EXPECT_STREQ(none.GetBuf(), "");
    EXPECT_STREQ(static_cast<const char*>(none), "");
    EXPECT_EQ(none.GetClassID(), WYCLASSID_WYSTRING);

    // The largest values are 2^32 - 1 and 2^64 - 1, so the table relies on an unsigned long of 64
    // bits.
    struct Number {
        unsigned long value;
        const char* text;
    } numbers[] = {{0UL, "0"}, {7UL, "7"}, {4294967295UL, "4294967295"}, {18446744073709551615UL, "18446744073709551615"}};
    for (const auto& n : numbers) {
        EXPECT_EQ(stringBytes(WYString(n.value)), n.text);
        // The string starts with text, so the assignment has to replace what was there.
        WYString s("x");
        s = n.value;
        EXPECT_EQ(stringBytes(s), n.text);
    }

    // A zero byte inside engine bytes is kept as a line feed.
    WYString withZero(E("a\0b"), 3);
    EXPECT_EQ(withZero.GetLength(), 3UL);
    EXPECT_EQ(stringBytes(withZero), "a\nb");
    EXPECT_EQ(static_cast<char>(withZero[1]), '\n');
    EXPECT_TRUE(WYString(E(static_cast<const char*>(nullptr))).IsNull());
    // The cast picks the platform-text constructor, as a bare nullptr would fit the engine-text
    // one too. Both give a null string.
    EXPECT_TRUE(WYString(static_cast<const char*>(nullptr)).IsNull());
}

// Every string without text hands out a terminator of its own: a write through the buffer of
// one empty string reaches no other.
TEST_F(Strings, EmptyStringsShareNoBuffer) {
    WYString a, b;
    WYString emptied("x");
    // A string emptied by a change is tested beside two that never had text, as both kinds must
    // have their own terminator.
    ASSERT_EQ(emptied.Delete(0, 1), 0UL);
    char* buffer = a.GetBuf();
    EXPECT_NE(buffer, b.GetBuf());
    EXPECT_NE(buffer, emptied.GetBuf());
    buffer[0] = 'x';
    EXPECT_EQ(b.GetBuf()[0], 0);
    EXPECT_EQ(emptied.GetBuf()[0], 0);
    EXPECT_EQ(WYString().GetBuf()[0], 0);
}

TEST_F(Strings, CountsAreCharactersAndBuffersAreBytes) {
    WYString s(E(kMixed));
    EXPECT_EQ(s.GetLength(), 5UL);
    EXPECT_EQ(s.GetCharacterCount(), 5UL);
    EXPECT_EQ(s.GetBufLength(), 11UL);
    EXPECT_EQ(s.GetByteLength(), 11UL);  // the platform is UTF-8 too
    // Index 3 is the fourth character, the one that takes four bytes.
    EXPECT_EQ(s[3].GetByteCount(), 4UL);

    WYString sub;
    EXPECT_EQ(s.GetSubString(1, 2, &sub), 0UL);
    EXPECT_EQ(stringBytes(sub), "\xC3\xA9\xE2\x82\xAC");
    // The result replaces its own source, so the characters have to be taken before the old text
    // goes.
    EXPECT_EQ(s.GetSubString(2, 3, &s), 0UL);  // into itself
    EXPECT_EQ(stringBytes(s), "\xE2\x82\xAC\xF0\x9F\x98\x80" "b");

    // Positions and counts are characters. Replacing two from index 1 removes the five bytes of é
    // and €, and overwriting from index 3 swaps five bytes for four. Inserting at 5, the length
    // itself, is allowed.
    struct Change {
        const char* what;
        std::function<unsigned long(WYString&)> change;
        std::string result;
    } changes[] = {
        {"insert", [](WYString& t) { return t.Insert(2, WYString("x")); }, "a\xC3\xA9x\xE2\x82\xAC\xF0\x9F\x98\x80" "b"},
        {"insert at the end", [](WYString& t) { return t.Insert(5, WYString("!")); }, kMixed + "!"},
        {"delete", [](WYString& t) { return t.Delete(1, 3); }, "ab"},
        {"replace run", [](WYString& t) { return t.Replace(1, 2, WYString("Z")); }, "aZ\xF0\x9F\x98\x80" "b"},
        {"overwrite", [](WYString& t) { return t.Replace(3, WYString(E("\xC3\xB6\xC3\xB6"))); },
         "a\xC3\xA9\xE2\x82\xAC\xC3\xB6\xC3\xB6"},
        {"append", [](WYString& t) { return t.Append(WYString(E("\xC3\xA9"))); }, kMixed + "\xC3\xA9"},
    };
    for (const auto& c : changes) {
        WYString t(E(kMixed));
        EXPECT_EQ(c.change(t), 0UL) << c.what;
        EXPECT_EQ(stringBytes(t), c.result) << c.what;
        // The count is compared with that of a freshly made string, so one kept from before the
        // change would show.
        EXPECT_EQ(t.GetLength(), WYString(E(c.result)).GetLength()) << c.what;
    }

    unsigned long pos = 99;
    EXPECT_EQ(WYString(E(kMixed)).Find(WYString("b"), 0, &pos), 0UL);
    EXPECT_EQ(pos, 4UL);
    // FindChar looks for any character of the set. The € stands at 2, before the start, so the
    // match is the "b" at 4.
    EXPECT_EQ(WYString(E(kMixed)).FindChar(WYString(E("\xE2\x82\xAC" "b")), 3, &pos), 0UL);
    EXPECT_EQ(pos, 4UL);
}

// A refused change returns its status and leaves the text alone. The limits are traced on "abcd":
// deleting 2 from 3 would reach 5, and inserting at 5 is one past the last allowed place.
// Appending nothing is the exception, as it succeeds without effect.
TEST_F(Strings, ChangesFailWithoutChangingTheString) {
    struct Case {
        const char* what;
        std::function<unsigned long(WYString&)> change;
        unsigned long status;
    } cases[] = {
        {"delete nothing", [](WYString& t) { return t.Delete(1, 0); }, 0xC0000019},
        {"delete past the end", [](WYString& t) { return t.Delete(3, 2); }, 0xC0000019},
        {"insert past the end", [](WYString& t) { return t.Insert(5, WYString("x")); }, 0xC0000019},
        {"insert nothing", [](WYString& t) { return t.Insert(1, WYString()); }, 0xC0000019},
        {"replace nothing", [](WYString& t) { return t.Replace(1, 0, WYString("x")); }, 0xC0000019},
        {"replace at the end", [](WYString& t) { return t.Replace(4, 1, WYString("x")); }, 0xC0000019},
        {"replace past the end", [](WYString& t) { return t.Replace(2, 3, WYString("x")); }, 0xC0000019},
        {"overwrite past the end", [](WYString& t) { return t.Replace(2, WYString("XYZ")); }, 0xC0000019},
        {"overwrite with nothing", [](WYString& t) { return t.Replace(0, WYString()); }, 0xC0000019},
        {"append nothing", [](WYString& t) { return t.Append(WYString()); }, 0},
    };
    for (const auto& c : cases) {
        WYString t("abcd");
        EXPECT_EQ(c.change(t), c.status) << c.what;
        EXPECT_EQ(stringBytes(t), "abcd") << c.what;
    }
    WYString t("abcd");
    // Overwriting up to the very end, 2 + 2 = 4, is still inside.
    EXPECT_EQ(t.Replace(2, WYString("XY")), 0UL);
    EXPECT_EQ(stringBytes(t), "abXY");
    // With the switch on, the same refusal is thrown instead of returned. It is turned off again
    // at once, since the checks that follow rely on returned statuses.
    WYSetThrowAllErrors(1);
    EXPECT_EQ(thrown([&] { t.Delete(0, 0); }), 0xC0000019UL);
    WYSetThrowAllErrors(0);
    WYString full(E(std::string(0xFFFE, 'x')), 0xFFFE);
    // The operator has no status to give back, so it throws even with the switch off, and the
    // string stays at its full length.
    EXPECT_EQ(thrown([&] { full += WYString("y"); }), 0xC0000026UL);
    EXPECT_EQ(full.GetBufLength(), 0xFFFEUL);
}

// Copying and assigning share one body. The first change through one handle must give it a body of
// its own and leave the others on the old one.
TEST_F(Strings, CopyOnWriteLeavesTheOtherStringAlone) {
    struct Case {
        const char* what;
        std::function<void(WYString&)> change;
    } cases[] = {
        {"append", [](WYString& s) { s.Append(WYString("!")); }},
        {"insert", [](WYString& s) { s.Insert(0, WYString("!")); }},
        {"delete", [](WYString& s) { s.Delete(0, 1); }},
        {"replace", [](WYString& s) { s.Replace(0, 1, WYString("!")); }},
        {"upper case", [](WYString& s) { s.ToUpper(); }},
        {"accents", [](WYString& s) { s.RemoveAccent(); }},
        {"character", [](WYString& s) { s[0] = 'X'; }},
        {"failed change", [](WYString& s) { s.Delete(0, 0); }},
    };
    for (const auto& c : cases) {
        WYString original(E("\xC3\xA9t\xC3\xA9"));
        WYString copy(original);
        WYString assigned;
        assigned = original;
        EXPECT_EQ(copy.GetBody(), original.GetBody()) << c.what;
        c.change(copy);
        // This holds for the failed change too: the string takes its own body before the arguments
        // are refused.
        EXPECT_NE(copy.GetBody(), original.GetBody()) << c.what;
        EXPECT_EQ(stringBytes(original), "\xC3\xA9t\xC3\xA9") << c.what;
        EXPECT_EQ(assigned.GetBody(), original.GetBody()) << c.what;
        // The original and the assigned string still share the old body, so two references remain
        // once the copy has left it.
        EXPECT_EQ(original.GetBody()->RefCount, 2u) << c.what;
    }
    // Emptying a string that nobody shares keeps its body; a shared one gets a new body.
    WYString alone("abc");
    WYBody* body = alone.GetBody();
    alone = "";
    EXPECT_EQ(alone.GetBody(), body);
    EXPECT_TRUE(alone.IsNull());
    WYString a("abc"), b(a);
    b = "";
    EXPECT_NE(a.GetBody(), b.GetBody());
    EXPECT_EQ(stringBytes(a), "abc");
}

TEST_F(Strings, TheLimitIs0xFFFEBytes) {
    // Engine bytes up to the limit; platform text that fills the translation room is refused.
    EXPECT_EQ(WYString(E(std::string(0xFFFE, 'e')), 0xFFFE).GetBufLength(), 0xFFFEUL);
    EXPECT_EQ(thrown([] { WYString(E(std::string(0xFFFF, 'e')), 0xFFFF); }), 0xC0000026UL);
    // Platform text gets one byte less than engine text: 0xFFFD passes, while 0xFFFE fills the
    // room and is refused.
    EXPECT_EQ(WYString(std::string(0xFFFD, 'p').c_str()).GetBufLength(), 0xFFFDUL);
    EXPECT_EQ(thrown([] { WYString(std::string(0xFFFE, 'p').c_str()); }), 0xC0000026UL);
    EXPECT_EQ(thrown([] { WYString(std::string(0xFFFF, 'p').c_str()); }), 0xC0000026UL);
    // A platform text whose translation grows past the room: 0x6000 Latin-1 letters take
    // 0xC000 bytes, which fit; 0x8000 of them would take 0x10000.
    ::setenv("PENDREL_PLATFORM_CHARSET", "latin1", 1);
    EXPECT_EQ(WYString(std::string(0x6000, '\xE9').c_str()).GetBufLength(), 0xC000UL);
    EXPECT_EQ(thrown([] { WYString(std::string(0x8000, '\xE9').c_str()); }), 0xC0000026UL);
    ::unsetenv("PENDREL_PLATFORM_CHARSET");

    WYString s(E(std::string(0xFFFD, 'x')));
    // The string stands one byte below the limit. Each of the three refused changes adds two,
    // which would make 0xFFFF; the single byte after them fits exactly.
    EXPECT_EQ(s.Append(WYString("yz")), 0xC0000026UL);  // 0xFFFF bytes
    EXPECT_EQ(s.GetBufLength(), 0xFFFDUL);
    EXPECT_EQ(s.Insert(0, WYString("yz")), 0xC0000026UL);
    EXPECT_EQ(s.Replace(0, 1, WYString("xyz")), 0xC0000026UL);
    EXPECT_EQ(s.Append(WYString("y")), 0UL);
    EXPECT_EQ(s.GetLength(), 0xFFFEUL);
    // A text at the limit still changes case (the working room reaches past the limit).
    s.ToUpper();
    EXPECT_EQ(s.GetBuf()[0], 'X');
    EXPECT_EQ(s.GetBufLength(), 0xFFFEUL);
}

TEST_F(Strings, PlatformTextThatCannotBeBuiltWholeIsRefused) {
    // Each invalid engine byte becomes a three-byte replacement character in UTF-8 platform
    // text: 0x6000 of them would need 0x12000 bytes.
    WYString s(E(std::string(0x6000, '\xFF')), 0x6000);
    // The conversion to platform text happens in the assignment to the pointer. The cast to void
    // only marks the variable as used.
    EXPECT_EQ(thrown([&] { const char* text = s; (void)text; }), 0xC0000026UL);
    EXPECT_EQ(thrown([&] { s.GetByteLength(); }), 0xC0000026UL);
    // The largest count that fits: 0x5555 * 3 = 0xFFFF bytes.
    WYString fits(E(std::string(0x5555, '\xFF')), 0x5555);
    EXPECT_EQ(fits.GetByteLength(), 0xFFFFUL);
}

TEST_F(Strings, ConversionToAndFromLatin1) {
    ::setenv("PENDREL_PLATFORM_CHARSET", "latin1", 1);
    WYString s("\xE9t\xE9");  // été in Latin-1
    EXPECT_EQ(stringBytes(s), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(s.GetLength(), 3UL);
    EXPECT_EQ(s.GetBufLength(), 5UL);
    EXPECT_STREQ(static_cast<const char*>(s), "\xE9t\xE9");
    EXPECT_EQ(s.GetByteLength(), 3UL);
    EXPECT_EQ(static_cast<char>(s[0]), '\xE9');
    WYString euro(E("1\xE2\x82\xAC"));
    // Latin-1 has no euro sign, so it comes out as a question mark, both in the whole text and as
    // a single character.
    EXPECT_STREQ(static_cast<const char*>(euro), "1?");
    EXPECT_EQ(static_cast<char>(euro[1]), '?');
    WYString c(E("x"));
    // Assigning a char through the index takes it as platform text: one Latin-1 byte becomes two
    // engine bytes.
    c[0] = '\xFC';  // ü from the platform
    EXPECT_EQ(stringBytes(c), "\xC3\xBC");
    ::unsetenv("PENDREL_PLATFORM_CHARSET");
    // In UTF-8 the platform form of é takes two bytes: it does not fit one char.
    EXPECT_EQ(static_cast<char>(s[0]), 0);
    EXPECT_STREQ(static_cast<const char*>(WYString(E("\xC3\xA9"))), "\xC3\xA9");
}

TEST_F(Strings, CaseAndAccents) {
    WYString s(E("\xC3\xA9t\xC3\xA9 \xC3\xA0 Paris"));
    s.ToUpper();
    EXPECT_EQ(stringBytes(s), "\xC3\x89T\xC3\x89 \xC3\x80 PARIS");
    s.RemoveAccent();
    EXPECT_EQ(stringBytes(s), "ETE A PARIS");
    // Removing accents shortens the text in bytes but not in characters: there are 11 before and
    // after.
    EXPECT_EQ(s.GetLength(), 11UL);
    s.ToLower();
    EXPECT_EQ(stringBytes(s), "ete a paris");
    WYString none;
    none.ToUpper();
    EXPECT_TRUE(none.IsNull());
}

TEST_F(Strings, Searches) {
    WYString path("C:\\dir/sub:file.txt");
    unsigned long pos = 99;
    EXPECT_EQ(path.FindChar(WYString("\\/:"), 0, &pos), 0UL);
    EXPECT_EQ(pos, 1UL);
    // The start position itself is searched, so the backslash at 2 is found.
    EXPECT_EQ(path.FindChar(WYString("\\/:"), 2, &pos), 0UL);
    EXPECT_EQ(pos, 2UL);
    EXPECT_EQ(path.FindChar('/', 0, &pos), 0UL);
    EXPECT_EQ(pos, 6UL);
    EXPECT_EQ(path.FindChar('#', 0, &pos), 0xD00000FAUL);
    EXPECT_EQ(path.Find(WYString("file"), 0, &pos), 0UL);
    EXPECT_EQ(pos, 11UL);
    // The match begins at 11, before the start, and there is no second one: a warning and not an
    // error.
    EXPECT_EQ(path.Find(WYString("file"), 12, &pos), 0xD00000FAUL);
    // The text has 19 characters, so a start of 20 lies outside it. That is an invalid parameter,
    // unlike a search that finds nothing.
    EXPECT_EQ(path.Find(WYString("x"), 20, &pos), 0xC0000019UL);
    EXPECT_EQ(path.Find(WYString(), 0, &pos), 0xC0000019UL);
    EXPECT_EQ(path.Find(WYString("x"), 0, nullptr), 0xC0000019UL);

    WYString empty;
    // Position 0 is valid even in an empty string, so nothing is found there; position 1 is
    // already outside.
    EXPECT_EQ(empty.Find(WYString("x"), 0, &pos), 0xD00000FAUL);
    EXPECT_EQ(empty.Find(WYString("x"), 1, &pos), 0xC0000019UL);
    WYSetThrowAllErrors(1);
    EXPECT_EQ(empty.Find(WYString("x"), 0, &pos), 0xD00000FAUL);  // a warning is never thrown
    EXPECT_EQ(thrown([&] { empty.Find(WYString("x"), 1, &pos); }), 0xC0000019UL);
    WYSetThrowAllErrors(0);

    // Word boundaries count characters: "héllo wörld"
    WYString words(E("h\xC3\xA9llo w\xC3\xB6rld"));
    // A word end is the position just after its last character: "héllo" ends at 5 and the next
    // word starts at 6, where a count of bytes would give 7. A start of 12 is past the 11
    // characters.
    struct Word {
        unsigned long (WYString::*find)(unsigned long, unsigned long*) const;
        unsigned long start, status, pos;
    } cases[] = {
        {&WYString::FindNextWordStart, 0, 0, 6},          {&WYString::FindNextWordEnd, 0, 0, 5},
        {&WYString::FindPreviousWordStart, 8, 0, 6},      {&WYString::FindPreviousWordEnd, 8, 0, 5},
        {&WYString::FindNextWordStart, 6, 0xD00000FA, 0}, {&WYString::FindPreviousWordEnd, 3, 0xD00000FA, 0},
        {&WYString::FindNextWordEnd, 12, 0xC0000019, 0},
    };
    for (const auto& c : cases) {
        // Reset for each row, as the rows that fail expect the position still to be 0.
        pos = 0;
        EXPECT_EQ((words.*c.find)(c.start, &pos), c.status) << c.start;
        EXPECT_EQ(pos, c.pos) << c.start;
    }
}

TEST_F(Strings, Parse) {
    // The separators are a set of single characters, and empty elements are dropped. Flag 1 trims
    // blanks, but only after that: " ,b" still gives an empty first element. Flag 2 splits once,
    // skipping leading separators, so ",a,b" gives "a,b" whole. Text without a separator comes
    // back as one element with a warning.
    struct Case {
        std::string text, separators;
        unsigned short flags;
        unsigned long status;
        std::vector<std::string> elements;
    } cases[] = {
        {"a,,b,", ",", 0, 0, {"a", "b"}},
        {"abc", ",", 0, 0xD00000FA, {"abc"}},
        {"", ",", 0, 0xD00000FA, {""}},
        {"a,b,c", ",", 2, 0, {"a", "b,c"}},
        {",a,b", ",", 2, 0, {"a,b"}},
        {" a , b ", ",", 1, 0, {"a", "b"}},
        {" ,b", ",", 1, 0, {"", "b"}},
        {"a;b c", "; ", 0, 0, {"a", "b", "c"}},
        {"x\xC3\xA9y\xE2\x82\xAC" "z", "\xE2\x82\xAC\xC3\xA9", 0, 0, {"x", "y", "z"}},
        {"l1\nl2", ",", 0, 0xD00000FA, {"l1\nl2"}},
    };
    for (const auto& c : cases) {
        WYText out;
        EXPECT_EQ(WYString(E(c.text)).Parse(WYString(E(c.separators)), &out, c.flags), c.status) << c.text;
        EXPECT_EQ(elements(out), c.elements) << c.text;
    }
    WYText out;
    WYString s("a,b");
    EXPECT_EQ(s.Parse(WYString(), &out, 0), 0xC0000025UL);
    EXPECT_EQ(s.Parse(WYString(","), nullptr, 0), 0xC0000017UL);
    EXPECT_EQ(s.Parse(WYString(","), &out, 4), 0xC0000019UL);
    // Every refused call must leave the output list as it was, without elements.
    EXPECT_EQ(out.GetCount(), 0UL);
}

// Uses no fixture, so no session is started here. Work on engine bytes goes on without the
// library, while platform text, character counts and case need it.
TEST(StringsBeforeStart, NeedTheLibraryForPlatformTextAndCharacters) {
    EXPECT_EQ(thrown([] { WYString("x"); }), 0xC000000BUL);
    EXPECT_EQ(thrown([] { WYString(""); }), 0xC000000BUL);
    WYString s(E("abc"));  // engine bytes need no engine
    EXPECT_EQ(s.Append(WYString(E("d"))), 0UL);
    EXPECT_EQ(stringBytes(s), "abcd");
    // The length in bytes needs no knowledge of characters, unlike GetLength below.
    EXPECT_EQ(s.GetBufLength(), 4UL);
    EXPECT_EQ(thrown([&] { s.GetLength(); }), 0xC000000BUL);
    EXPECT_EQ(thrown([&] { const char* text = s; (void)text; }), 0xC000000BUL);
    EXPECT_EQ(thrown([&] { s.ToUpper(); }), 0xC000000BUL);
    EXPECT_EQ(thrown([&] { s[0]; }), 0xC000000BUL);
    unsigned long pos;
    // Find reports the same condition as a returned status where the others throw it.
    EXPECT_EQ(s.Find(WYString(E("b")), 0, &pos), 0xC000000BUL);
    EXPECT_EQ(WYString().GetByteLength(), 0UL);
}

// A string made from engine bytes keeps its text in the body's own block: every change, in
// place or into a new buffer, and every copy, leaves that block and the copies sound.
TEST_F(Strings, ChangesOfTextMadeFromEngineBytes) {
    struct Case {
        const char* name;
        std::function<void(WYString&)> change;
        const char* expected;
    } cases[] = {
        {"append", [](WYString& s) { EXPECT_EQ(s.Append(WYString("xyz")), 0UL); }, "ab\ncdxyz"},
        {"insert", [](WYString& s) { EXPECT_EQ(s.Insert(1, WYString("xyz")), 0UL); }, "axyzb\ncd"},
        {"delete in place", [](WYString& s) { EXPECT_EQ(s.Delete(1, 2), 0UL); }, "acd"},
        {"delete all", [](WYString& s) { EXPECT_EQ(s.Delete(0, 5), 0UL); }, ""},
        {"replace shorter", [](WYString& s) { EXPECT_EQ(s.Replace(0, 3, WYString("q")), 0UL); }, "qcd"},
        {"replace longer", [](WYString& s) { EXPECT_EQ(s.Replace(4, 1, WYString("long")), 0UL); }, "ab\nclong"},
        {"upper case", [](WYString& s) { s.ToUpper(); }, "AB\nCD"},
        {"engine bytes", [](WYString& s) { s = E("other"); }, "other"},
        {"platform text", [](WYString& s) { s = "plain"; }, "plain"},
        {"number", [](WYString& s) { s = 42UL; }, "42"},
        {"empty", [](WYString& s) { s = ""; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Five bytes with a zero inside, which is kept as a line feed; the expected texts show it
        // as such.
        WYString s(E("ab\0cd"), 5);
        const WYString shared = s;  // the change must give s a body of its own
        c.change(s);
        EXPECT_EQ(stringBytes(s), c.expected);
        EXPECT_EQ(stringBytes(shared), "ab\ncd");
        // A second copy is taken after s has left the shared body, to show that body is still
        // whole and can be copied and left again.
        WYString copy = shared;
        EXPECT_EQ(copy.Append(WYString("!")), 0UL);
        EXPECT_EQ(stringBytes(copy), "ab\ncd!");
        EXPECT_EQ(stringBytes(shared), "ab\ncd");
    }
    // Texts past the allocator's small blocks are kept the same way.
    WYString large(E(std::string(5000, 'l')), 5000);
    // One byte remains of 5000, and the append then has to work from the shortened text: 1 + 700 =
    // 701.
    EXPECT_EQ(large.Delete(0, 4999), 0UL);
    EXPECT_EQ(stringBytes(large), "l");
    EXPECT_EQ(large.Append(WYString(E(std::string(700, 'm')), 700)), 0UL);
    EXPECT_EQ(large.GetBufLength(), 701UL);
}
