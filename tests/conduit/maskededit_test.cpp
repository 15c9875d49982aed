// The password prompt's masked edit field: it keeps what is typed, and whatever reads its
// display sees only marks, one to four a character.
#include "settings/maskededit.h"

#include "win32ui.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class MaskedEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        WyUiReset();
        ASSERT_EQ(RegisterMaskedEditClass(), 1);
        dialog_ = CreateWindowEx(0, "#32770", "", 0, 0, 0, 300, 100, nullptr, 0, nullptr, nullptr);
        field_ = CreateWindowEx(0, "kvpassword", "", 0, 0, 0, 160, 20, dialog_, 1012, nullptr, nullptr);
        ASSERT_NE(field_, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(dialog_);
        UnregisterMaskedEditClass();
        WyUiReset();
    }

    void Type(const std::string& text)
    {
        for (char c : text)
            SendMessage(field_, WM_CHAR, static_cast<unsigned char>(c), 0);
    }
    std::string Text()
    {
        std::string text(2048, '\0');
        text.resize(static_cast<std::size_t>(GetWindowText(field_, &text[0], static_cast<int>(text.size()))));
        return text;
    }
    std::string Display()
    {
        std::string shown(4096, '\0');
        shown.resize(static_cast<std::size_t>(WyGetWindowDisplay(field_, &shown[0], static_cast<int>(shown.size()))));
        return shown;
    }

    HWND dialog_ = nullptr;
    HWND field_ = nullptr;
};

TEST_F(MaskedEdit, KeepsTheTypedTextAndShowsOnlyMarks)
{
    std::string displays[4];
    const std::string typed = "pw\r";
    for (std::size_t i = 0; i < typed.size(); ++i) {
        Type(typed.substr(i, 1));
        displays[i + 1] = Display();
        const std::size_t added = displays[i + 1].size() - displays[i].size();
        EXPECT_GE(added, 1u);
        EXPECT_LE(added, 4u);
    }
    EXPECT_EQ(Text(), typed) << "control characters are kept too";
    EXPECT_EQ(displays[3].find_first_not_of('X'), std::string::npos) << displays[3];
    POINT caret{};
    ASSERT_TRUE(GetCaretPos(&caret));
    EXPECT_EQ(caret.x, static_cast<LONG>(displays[3].size() * 8 + 4));

    // A backspace takes the last character and exactly its marks; a short buffer gets a prefix.
    Type("\b");
    EXPECT_EQ(Text(), "pw");
    EXPECT_EQ(Display(), displays[2]);
    char two[2] = {};
    EXPECT_EQ(GetWindowText(field_, two, sizeof two), 1);
    EXPECT_STREQ(two, "p");

    // Clearing wipes it all; the display follows.
    SendMessage(field_, WM_CLEAR, 0, 0);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(Display(), "");
    EXPECT_EQ(SendMessage(field_, WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_WANTCHARS));
}

TEST_F(MaskedEdit, HoldsAtMost1024CharactersAndKeepsTheLastMarksInView)
{
    Type(std::string(1030, 'a'));
    EXPECT_EQ(Text(), std::string(1024, 'a'));
    // 160 pixels less the margins hold 19 marks of 8 pixels; the earlier ones scrolled out.
    const std::string shown = Display();
    EXPECT_GE(shown.size(), 1u);
    EXPECT_LE(shown.size() * 8 + 4, 156u) << shown.size();
    Type("\b");
    EXPECT_EQ(Text(), std::string(1023, 'a'));
    Type("b");
    EXPECT_EQ(Text(), std::string(1023, 'a') + "b");
}

TEST_F(MaskedEdit, TakesTheFocusWhenClicked)
{
    SendMessage(field_, WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(GetFocus(), field_);
    DestroyWindow(field_);
    EXPECT_EQ(GetFocus(), nullptr) << "a window that goes loses the focus";
}

}  // namespace
