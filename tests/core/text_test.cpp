// Free-standing text values: building a list element by element, reading and replacing
// elements, deleting, finding, and the null list.
#include "wyapi20.h"
#include "wytest.h"
#include "wylibtest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::string elementBytes(const WYString& s) { return std::string(s.GetBuf(), s.GetBufLength()); }

std::vector<std::string> elementsOf(const WYText& t) {
    std::vector<std::string> out;
    for (unsigned long i = 0; i < t.GetCount(); ++i) out.push_back(elementBytes(t[i]));
    return out;
}

using wytest::thrown;

using Texts = std::vector<std::string>;

class TextLists : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(session_.Init(env_.iniPath().c_str()), 0UL); }
    void TearDown() override { EXPECT_EQ(session_.Term(1), 0UL); }
    wytest::TestEnv env_;
    WYPendrelSession session_;
};

}  // namespace

TEST_F(TextLists, NullList) {
    WYText t;
    EXPECT_EQ(t.GetCount(), 0UL);
    EXPECT_EQ(elementBytes(t[0]), "");
    // Element 0 of a null list is an empty value of its own: there is no entry to set, and
    // the list stays null.
    EXPECT_EQ(thrown([&] { t[0] = WYString("x"); }), 0xC000001AUL);
    EXPECT_EQ(t.GetCount(), 0UL);
    EXPECT_TRUE(t.IsNull());
    EXPECT_EQ(thrown([&] { t[1]; }), 0xC000001BUL);
    EXPECT_EQ(t.Delete(0, 1), 0xC000001EUL);
    unsigned long index;
    EXPECT_EQ(t.FindEntry(WYString("x"), &index), 0xC000001EUL);
    EXPECT_EQ(t.Insert(1, WYString("x")), 0xC000001AUL);
    EXPECT_EQ(t.GetClassID(), WYCLASSID_WYTEXT);
}

TEST_F(TextLists, BuildChangeAndRead) {
    WYText t;
    t << WYString("one");
    EXPECT_EQ(elementsOf(t), (Texts{"one"}));
    t << WYString("two\nlines") << WYString("");
    EXPECT_EQ(elementsOf(t), (Texts{"one", "two\nlines", ""}));
    EXPECT_EQ(t.Insert(0, WYString("zero")), 0UL);
    EXPECT_EQ(t.Insert(2, WYString("\xC3\xA9")), 0UL);
    EXPECT_EQ(elementsOf(t), (Texts{"zero", "one", "\xC3\xA9", "two\nlines", ""}));
    EXPECT_EQ(t.Insert(6, WYString("x")), 0xC000001AUL);

    t[1] = WYString("ONE");
    EXPECT_EQ(elementsOf(t), (Texts{"zero", "ONE", "\xC3\xA9", "two\nlines", ""}));
    WYTextElement kept = t[3];
    EXPECT_EQ(t.Delete(1, 2), 0UL);
    EXPECT_EQ(elementsOf(t), (Texts{"zero", "two\nlines", ""}));
    EXPECT_EQ(t.Delete(1, 0), 0xC0000019UL);
    EXPECT_EQ(t.Delete(2, 2), 0xC000001AUL);
    EXPECT_EQ(thrown([&] { WYString text = kept; }), 0xC000001BUL);  // past the shorter list

    unsigned long index = 99;
    EXPECT_EQ(t.FindEntry(WYString("two\nlines"), &index), 0UL);
    EXPECT_EQ(index, 1UL);
    WYSetThrowAllErrors(1);
    EXPECT_EQ(t.FindEntry(WYString("none"), &index), 0xD00000FAUL);  // never thrown
    WYSetThrowAllErrors(0);

    WYText shared(t);
    EXPECT_EQ(shared.GetBody(), t.GetBody());
    EXPECT_EQ(t.Delete(0, 3), 0UL);  // a list emptied this way stays a list
    EXPECT_EQ(shared.GetCount(), 0UL);
    EXPECT_EQ(thrown([&] { WYString text = t[0]; }), 0xC000001BUL);
    t << WYString("again");
    EXPECT_EQ(elementsOf(t), (Texts{"again"}));
}

TEST_F(TextLists, SingleText) {
    WYText t;
    EXPECT_EQ(t.SetValue(WYString("solo")), 0UL);
    EXPECT_EQ(t.GetCount(), 1UL);
    t[0] = WYString("other");  // a single text is replaced whole
    EXPECT_EQ(elementsOf(t), (Texts{"other"}));
    EXPECT_EQ(t.SetValue(WYString()), 0UL);
    EXPECT_EQ(t.GetCount(), 0UL);
    EXPECT_EQ(elementBytes(t[0]), "");
    EXPECT_EQ(thrown([&] { t[0] = WYString("x"); }), 0xC000001AUL);  // an empty text has no entry
    EXPECT_EQ(t.GetCount(), 0UL);
    EXPECT_EQ(t.Append(WYString("a")), 0UL);
    EXPECT_EQ(t.Append(WYString("b")), 0UL);
    EXPECT_EQ(elementsOf(t), (Texts{"a", "b"}));
    // A list value larger than 0xFFFF bytes is refused and leaves the list as it was.
    const std::string big(0x8000, 'x');
    const int* bigText = reinterpret_cast<const int*>(big.c_str());
    EXPECT_EQ(t.Append(WYString(bigText)), 0UL);
    EXPECT_NE(t.Append(WYString(bigText)), 0UL);
    EXPECT_EQ(t.GetCount(), 3UL);
}
