// The progress window of long passes: shown only for passes of ten items or more, counting the
// items in its text and bar, replaced by the next pass's window and closed with the conduit.
#include "conduit_fixture.h"

#include "dialogs/progressdlg.h"
#include "mail/mailconduit.h"
#include "sync/resources.h"

#include <memory>

using namespace conduittest;

namespace {

class ProgressTest : public ConduitTest {
protected:
    void SetUp() override
    {
        ConduitTest::SetUp();
        AttachConduitResources();
        props_ = Properties(Settings());
        conduit_.reset(new CPendrelMailConduit(props_.data()));
    }
    void TearDown() override
    {
        conduit_.reset();
        DetachConduitResources();
        ConduitTest::TearDown();
    }

    static std::string Text(HWND window)
    {
        char text[256] = {};
        GetWindowText(window, text, sizeof text);
        return text;
    }

    static int ProgressWindowsShown()
    {
        int count = 0;
        for (const wy::ui::Shown& s : wy::ui::ShownSoFar())
            count += !s.messageBox && s.templateId == 3530;
        return count;
    }

    std::vector<std::uint8_t> props_;
    std::unique_ptr<CPendrelMailConduit> conduit_;
};

TEST_F(ProgressTest, PassesOfTenOrMoreItemsShowAWindowThatCountsThem)
{
    conduit_->CreateProgressDialog(9, "Inbox");
    EXPECT_EQ(conduit_->m_ProgressDialog, nullptr);
    conduit_->StepProgressDialog();  // a pass without a window steps nothing
    EXPECT_EQ(ProgressWindowsShown(), 0);

    conduit_->CreateProgressDialog(10, "Inbox");
    ASSERT_NE(conduit_->m_ProgressDialog, nullptr);
    CSyncProgressDlg& progress = *conduit_->m_ProgressDialog;
    EXPECT_EQ(ProgressWindowsShown(), 1);
    EXPECT_EQ(Text(progress.Window()), "Inbox");
    EXPECT_EQ(progress.m_Total, 10);
    EXPECT_EQ(progress.m_Current, 1);
    // The text is written only from the first item on.
    EXPECT_EQ(Text(progress.m_TextControl), "");

    const std::string format = ResourceText(3529);
    char expected[64];
    conduit_->StepProgressDialog();
    std::snprintf(expected, sizeof expected, format.c_str(), 2, 10);
    EXPECT_EQ(Text(progress.m_TextControl), expected);
    for (int item = 2; item <= 9; ++item)
        conduit_->StepProgressDialog();
    std::snprintf(expected, sizeof expected, format.c_str(), 10, 10);
    EXPECT_EQ(Text(progress.m_TextControl), expected);
    // The last item of the pass changes no text; the bar has moved once per item.
    conduit_->StepProgressDialog();
    EXPECT_EQ(Text(progress.m_TextControl), expected);
    EXPECT_EQ(SendMessage(progress.m_ProgressControl, PBM_SETPOS, 0, 0), 10);
}

TEST_F(ProgressTest, NextPassReplacesTheWindowAndTheConduitClosesTheLast)
{
    conduit_->CreateProgressDialog(12, "Inbox");
    HWND first = conduit_->m_ProgressDialog->Window();
    conduit_->CreateProgressDialog(30, "Drafts");
    HWND second = conduit_->m_ProgressDialog->Window();
    EXPECT_FALSE(IsWindow(first));
    EXPECT_TRUE(IsWindow(second));
    EXPECT_EQ(conduit_->m_ProgressDialog->m_Total, 30);
    // A pass too small for a window still closes the one before it.
    conduit_->CreateProgressDialog(3, "Custom");
    EXPECT_FALSE(IsWindow(second));
    EXPECT_EQ(conduit_->m_ProgressDialog, nullptr);

    conduit_->CreateProgressDialog(15, "Inbox");
    HWND last = conduit_->m_ProgressDialog->Window();
    conduit_->CloseProgressDialog();
    EXPECT_FALSE(IsWindow(last));
    EXPECT_EQ(conduit_->m_ProgressDialog, nullptr);
    conduit_->CloseProgressDialog();  // nothing left to close

    // A window left open by a failing pass goes with the conduit.
    conduit_->CreateProgressDialog(15, "Inbox");
    last = conduit_->m_ProgressDialog->Window();
    conduit_.reset();
    EXPECT_FALSE(IsWindow(last));
}

TEST_F(ProgressTest, WindowThatCannotBeMadeKeepsItsTotalAndStepsNothing)
{
    const HMODULE resources = g_ResourceModule;
    g_ResourceModule = nullptr;  // no template to make the window from
    conduit_->CreateProgressDialog(20, "Inbox");
    g_ResourceModule = resources;
    ASSERT_NE(conduit_->m_ProgressDialog, nullptr);
    EXPECT_EQ(conduit_->m_ProgressDialog->Window(), nullptr);
    EXPECT_EQ(conduit_->m_ProgressDialog->m_Total, 20);
    EXPECT_EQ(conduit_->m_ProgressDialog->m_ProgressControl, nullptr);
    conduit_->StepProgressDialog();
    EXPECT_EQ(conduit_->m_ProgressDialog->m_Current, 0);
    conduit_->CloseProgressDialog();
    EXPECT_EQ(conduit_->m_ProgressDialog, nullptr);
}

}  // namespace
