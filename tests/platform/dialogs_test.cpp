// Headless dialogs and message boxes: scripted answers, answers by default or by timeout on the
// stand-in's clock, and the record of what was shown.
#include "win32module.h"
#include "win32script.h"
#include "win32ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A question that counts down on a one-second timer and answers No when nobody answers, as a
// timed question does; Help stops the countdown.
int secondsLeft = 0;
// The countdown lives in the file-wide secondsLeft, set again by each WM_INITDIALOG, so two of
// these dialogs open at once would share it. Left alone, the dialog gets thirty ticks: the first
// finds 30, the last finds 1, brings it to 0 and ends with IDNO.
INT_PTR CALLBACK_countdown(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        secondsLeft = 30;
        SendDlgItemMessage(dialog, 3524, STM_SETICON, reinterpret_cast<WPARAM>(LoadIcon(nullptr, reinterpret_cast<LPCSTR>(IDI_HAND))), 0);
        // Without a timer no tick could end the question, so a failed SetTimer answers No at once,
        // before any caption is set.
        if (!SetTimer(dialog, 1, 1000, nullptr))
            EndDialog(dialog, IDNO);
        return TRUE;
    case WM_TIMER:
        // The title is set before the count goes down, so it runs from 30 to 1 and never shows 0.
        SetWindowText(dialog, ("Answer within " + std::to_string(secondsLeft)).c_str());
        if (--secondsLeft <= 0)
            EndDialog(dialog, IDNO);
        return TRUE;
    case WM_COMMAND:
        switch (wParam & 0xFFFF) {
        case 3522: EndDialog(dialog, IDNO); return TRUE;
        case 3523: EndDialog(dialog, IDYES); return TRUE;
        case 6025:
            // Only the timer stops here. There is no EndDialog, so the dialog stays open until a
            // button or the dialog manager ends it.
            KillTimer(dialog, 1);
            WinHelp(nullptr, "brisca.HLP>Steps", HELP_CONTEXT, 500);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        KillTimer(dialog, 1);
        return TRUE;
    }
    return FALSE;
}

// A dialog that leaves OK and Cancel to the dialog manager.
INT_PTR plainDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

// The reset before each test makes indexes such as shown[0] count from the test's own first
// dialog, and the one after it leaves no script or record to the next test. The templates come
// from the resource library held in resources, which must stay loaded while a test opens dialogs.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        WyUiReset();
        resources = LoadLibrary("Qrpk10EN.dll");
        ASSERT_NE(resources, nullptr);
    }
    void TearDown() override {
        FreeLibrary(resources);
        WyUiReset();
    }
    // Replaces the script with the entries parsed from text. A fatal assertion leaves only the
    // function it stands in, so after a parse error SetScript is not reached but the calling test
    // runs on.
    void script(const std::string& text) {
        std::vector<wy::ui::ScriptEntry> entries;
        std::string error;
        ASSERT_TRUE(wy::ui::ParseScript(text, &entries, &error)) << error;
        wy::ui::SetScript(entries);
    }
    HMODULE resources = nullptr;
};

}  // namespace

TEST_F(Dialogs, AnUnansweredDialogRunsItsTimersUntilItEndsItself) {
    DWORD start = GetTickCount();
    EXPECT_EQ(DialogBoxParam(resources, 3532, nullptr, CALLBACK_countdown, 0), IDNO);
    // Thirty ticks of 1,000 ms each. The equality can be exact because the time comes from the
    // settable clock and not from the machine's.
    EXPECT_EQ(GetTickCount() - start, 30000u);
    auto shown = wy::ui::ShownSoFar();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].templateId, 3532);
    EXPECT_FALSE(shown[0].scripted);
    ASSERT_EQ(shown[0].captions.size(), 30u);
    EXPECT_EQ(shown[0].captions.front(), "Answer within 30");
    EXPECT_EQ(shown[0].captions.back(), "Answer within 1");
    EXPECT_EQ(shown[0].result, IDNO);
    EXPECT_EQ(FindWindow("#32770", nullptr), nullptr);  // gone when it ended

    // Without a running timer a dialog that nobody answers is cancelled; a missing template is -1.
    EXPECT_EQ(DialogBoxParam(resources, 3531, nullptr, plainDialog, 0), IDCANCEL);
    EXPECT_EQ(DialogBoxParam(resources, 9999, nullptr, plainDialog, 0), -1);
    // Makes the SetTimer call in WM_INITDIALOG fail, which takes the branch that ends the dialog
    // at once. No WM_TIMER arrives, hence the empty list of captions below.
    WyFailNextTimer();
    EXPECT_EQ(DialogBoxParam(resources, 3532, nullptr, CALLBACK_countdown, 0), IDNO);
    EXPECT_EQ(wy::ui::ShownSoFar().back().captions.size(), 0u);
}

TEST_F(Dialogs, ScriptedStepsAnswerDialogsInOrder) {
    // One entry for each dialog opened below, in the same order. The first lets five ticks pass
    // (titles 30 down to 26) and then presses Yes; the second presses Help, after which its 100
    // seconds bring no tick; the third presses OK, and its text after the # is ignored.
    script("dialog 3532 wait 5; click 3523\n"
           "dialog 3532 click 6025; wait 100\n"
           "dialog 3531 click 1   # confirmation\n");
    DWORD start = GetTickCount();
    EXPECT_EQ(DialogBoxParam(resources, 3532, nullptr, CALLBACK_countdown, 0), IDYES);
    EXPECT_EQ(GetTickCount() - start, 5000u);
    // Help stops the countdown: the question then waits, and is cancelled when the steps end.
    EXPECT_EQ(DialogBoxParam(resources, 3532, nullptr, CALLBACK_countdown, 0), IDCANCEL);
    EXPECT_EQ(DialogBoxParam(resources, 3531, nullptr, plainDialog, 0), IDOK);
    EXPECT_EQ(wy::ui::UnusedScriptEntries(), 0u);
    auto shown = wy::ui::ShownSoFar();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].captions.size(), 5u);
    EXPECT_TRUE(shown[2].scripted);
    // The parts are the help file as given, the command (HELP_CONTEXT is 1) and the context
    // number.
    EXPECT_EQ(wy::ui::HelpRequests(), (std::vector<std::string>{"brisca.HLP>Steps|1|500"}));
}

TEST_F(Dialogs, ControlStepsChangeControlsTheWayAUserWould) {
    script("dialog 143 click 6003; check 5052 1; text 1009 2024; select 6017 0; click 6001; click 1\n"
           "dialog 131 check 5038 0; click 2\n");
    // The combo box must have its string before the script's "select 6017 0" can pick entry 0, so
    // it is filled in WM_INITDIALOG. Button 6000 starts checked, so that the clicks have something
    // to clear. The lambda captures nothing, which lets it convert to a plain dialog procedure
    // pointer.
    auto fill = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            SendDlgItemMessage(dialog, 6017, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("January"));
            CheckDlgButton(dialog, 6000, BST_CHECKED);
            return TRUE;
        }
        return FALSE;
    };
    EXPECT_EQ(DialogBoxParam(resources, 143, nullptr, fill, 0), IDOK);
    EXPECT_EQ(DialogBoxParam(resources, 131, nullptr, plainDialog, 0), IDCANCEL);
    auto shown = wy::ui::ShownSoFar();
    // Looks a control up by its ID in the recorded state of one dialog, which can still be read
    // after the dialog has ended. An ID that is not found gives a default ControlState.
    auto control = [&](size_t dialog, int id) {
        for (const auto& c : shown[dialog].controls)
            if (c.id == id)
                return c;
        return wy::ui::ControlState();
    };
    // The radio buttons of a group exclude each other.
    EXPECT_EQ(control(0, 6000).check, 0u);
    // The check mark moved from 6000 (set by fill) to 6003 and then to 6001, the last one clicked.
    EXPECT_EQ(control(0, 6001).check, 1u);
    EXPECT_EQ(control(0, 6003).check, 0u);
    EXPECT_EQ(control(0, 5052).check, 1u);
    EXPECT_EQ(control(0, 1009).text, "2024");
    EXPECT_EQ(control(0, 6017).selection, 0);
    EXPECT_EQ(control(0, 6017).text, "January");
    EXPECT_EQ(control(1, 5038).check, 0u);
}

TEST_F(Dialogs, MessageBoxesTakeTheScriptOrTheirDefaultButton) {
    // With no script the default button answers: the first one, Yes, unless MB_DEFBUTTON2 moves
    // the default to No.
    EXPECT_EQ(MessageBox(nullptr, "Save?", "Mail", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(MessageBox(nullptr, "Save?", "Mail", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "Failed", nullptr, MB_OK | MB_ICONSTOP), IDOK);
    // An answer may be a word or a button's number; 6 is IDYES.
    script("messagebox no\nmessagebox 6\n");
    EXPECT_EQ(MessageBox(nullptr, "Replica changed", "Mail", MB_YESNO | MB_ICONEXCLAMATION), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "Again", "Mail", MB_YESNO), IDYES);
    auto shown = wy::ui::ShownSoFar();
    ASSERT_EQ(shown.size(), 5u);
    // Index 3 is the first scripted box, after the three that took their defaults.
    EXPECT_TRUE(shown[3].messageBox);
    EXPECT_TRUE(shown[3].scripted);
    EXPECT_EQ(shown[3].text, "Replica changed");
    EXPECT_EQ(shown[3].caption, "Mail");
    EXPECT_EQ(shown[3].type, MB_YESNO | MB_ICONEXCLAMATION);
    // A null caption is recorded as "Error", the title Windows gives such a box.
    EXPECT_EQ(shown[2].caption, "Error");
}

TEST(DialogScript, FaultsAreReportedWithTheirLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"dialog x click 1", "line 1: dialog needs a template number"},
        {"\nmessagebox maybe", "line 2: messagebox needs one answer (ok, cancel, yes, no or a number)"},
        {"dialog 5 press 1", "line 1: unknown step \"press\""},
        {"dialog 5 check 1 2", "line 1: check needs a control ID and 0 or 1"},
        {"dialog 5 wait -1", "line 1: wait needs seconds (0 to 86400)"},
        {"window 5", "line 1: an entry starts with \"dialog\" or \"messagebox\""},
    };
    for (const auto& c : cases) {
        std::vector<wy::ui::ScriptEntry> entries;
        std::string error;
        EXPECT_FALSE(wy::ui::ParseScript(c.text, &entries, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    std::vector<wy::ui::ScriptEntry> entries;
    std::string error;
    // The text step takes everything up to the semicolon, so its value may contain spaces.
    ASSERT_TRUE(wy::ui::ParseScript("dialog 103 text 1012 two words; click 1", &entries, &error));
    ASSERT_EQ(entries[0].steps.size(), 2u);
    EXPECT_EQ(entries[0].steps[0].text, "two words");
}

TEST(Timers, FireInTimeOrderOnTheSettableClock) {
    WyUiReset();
    // Static, so that the lambda below can use it without a capture; a lambda with captures would
    // not convert to a timer procedure.
    static std::vector<UINT_PTR> fired;
    fired.clear();
    auto record = [](HWND, UINT, UINT_PTR id, DWORD) { fired.push_back(id); };
    // With no window the system picks the timer's ID, so the returned value is the one to compare
    // and to kill.
    UINT_PTR slow = SetTimer(nullptr, 0, 300, record);
    UINT_PTR fast = SetTimer(nullptr, 0, 200, record);
    ASSERT_NE(slow, fast);
    // In 650 ms the fast timer is due at 200, 400 and 600 and the slow one at 300 and 600. At 600
    // both are due, and the slow one comes first.
    WyClockAdvance(650);
    EXPECT_EQ(fired, (std::vector<UINT_PTR>{fast, slow, fast, slow, fast}));
    ASSERT_TRUE(KillTimer(nullptr, fast));
    // The clock now stands at 950, and the slow timer has fired once more, at 900.
    WyClockAdvance(300);
    EXPECT_EQ(fired.back(), slow);
    EXPECT_FALSE(KillTimer(nullptr, fast));
}

namespace {

// A registered class that counts what it is sent, refuses to be made when told to, and draws
// the characters typed into it upside down (reversed), so that its display differs from its text.
struct Seen {
    int created = 0;
    int chars = 0;
    // Makes WM_NCCREATE answer 0, which stops the window from being made.
    bool refuse = false;
    std::string typed;
} seen;

// Typed characters go into seen and not into the window's own text, so the two can be told apart.
// Messages without a case here go to DefWindowProc.
LRESULT recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE: return seen.refuse ? 0 : 1;
    case WM_CREATE: ++seen.created; return 0;
    case WM_CHAR:
        ++seen.chars;
        seen.typed += static_cast<char>(wParam);
        // Asks for a repaint after each character; without it the display would not follow the
        // typed text.
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(window, &paint);
        const std::string shown(seen.typed.rbegin(), seen.typed.rend());
        ExtTextOut(dc, 0, 0, 0, nullptr, shown.c_str(), static_cast<UINT>(shown.size()), nullptr);
        EndPaint(window, &paint);
        return 0;
    }
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace

TEST_F(Dialogs, ControlsOfARegisteredClassGetEveryMessageAndShowWhatTheyDraw) {
    WNDCLASS edit{};
    ASSERT_TRUE(GetClassInfo(nullptr, "edit", &edit));
    EXPECT_EQ(edit.hCursor, LoadCursor(nullptr, reinterpret_cast<LPCSTR>(IDC_IBEAM)));
    WNDCLASS mine{};
    mine.lpfnWndProc = &recordingProc;
    mine.lpszClassName = "KVPassword";  // the template's "kvpassword", another case
    // Class names are compared without regard to case, so this class serves the template's
    // control, and a second registration of the name answers 0.
    ASSERT_NE(RegisterClass(&mine), 0);
    EXPECT_EQ(RegisterClass(&mine), 0) << "registered once";

    // One seen serves every window of the class, so it is cleared before the dialog makes its
    // control.
    seen = Seen();
    script("dialog 103 text 1012 ab; click 1\n");
    EXPECT_EQ(DialogBoxParam(resources, 103, nullptr, plainDialog, 0), IDOK);
    EXPECT_EQ(seen.created, 1);
    EXPECT_EQ(seen.chars, 2) << "typed one character at a time";
    const auto shownDialogs = wy::ui::ShownSoFar();
    for (const auto& c : shownDialogs[0].controls)
        if (c.id == 1012) {
            EXPECT_EQ(c.text, "") << "its text is the class's own business";
            EXPECT_EQ(c.display, "ba");
        }

    // A window whose class refuses to be made is not made; an unregistered class is plain again.
    seen.refuse = true;
    HWND parent = CreateWindowEx(0, "#32770", "", 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(CreateWindowEx(0, "kvpassword", "", 0, 0, 0, 10, 10, parent, 1, nullptr, nullptr), nullptr);
    // From here the name no longer leads to recordingProc. That is why the next window is made
    // although seen.refuse is still true, and why it displays its own text.
    EXPECT_TRUE(UnregisterClass("kvpassword", nullptr));
    HWND plain = CreateWindowEx(0, "kvpassword", "text", 0, 0, 0, 10, 10, parent, 2, nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    char shown[16] = {};
    EXPECT_EQ(WyGetWindowDisplay(plain, shown, sizeof shown), 4);
    EXPECT_STREQ(shown, "text");
}

TEST(Cursor, SetCursorAnswersThePreviousOneAndIsRecorded) {
    WyUiReset();
    HCURSOR wait = LoadCursor(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT));
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(LoadCursor(nullptr, reinterpret_cast<LPCSTR>(1)), nullptr);
    // The reset left no cursor set, so the first call has no previous one to answer.
    EXPECT_EQ(SetCursor(wait), nullptr);
    EXPECT_EQ(SetCursor(nullptr), wait);
    EXPECT_EQ(GetCursor(), nullptr);
    // Setting no cursor is recorded as well, as a null entry.
    EXPECT_EQ(wy::ui::CursorsSet(), (std::vector<HCURSOR>{wait, nullptr}));
    WyUiReset();
    EXPECT_TRUE(wy::ui::CursorsSet().empty());
}

// A driver can follow the titles dialogs are given, as they are given: a window left open
// (a progress window) and a modal dialog alike, until it stops.
namespace {
std::vector<std::string> observedCaptions;
// Writes one line per title, such as "3530|Sending Inbox to the handheld".
void observeCaption(int templateId, const char* caption) {
    observedCaptions.push_back(std::to_string(templateId) + "|" + caption);
}
}  // namespace

TEST_F(Dialogs, ADriverFollowsTheTitlesDialogsAreGivenAsTheyAreGiven) {
    observedCaptions.clear();
    wy::ui::SetCaptionObserver(&observeCaption);
    HWND progress = CreateDialogParam(resources, 3530, nullptr, &plainDialog, 0);
    ASSERT_NE(progress, nullptr);
    SetWindowText(progress, "Sending Inbox to the handheld");
    // Compared before the next title is set, which shows that the observer runs during
    // SetWindowText. Creating the dialog added no line of its own.
    EXPECT_EQ(observedCaptions, std::vector<std::string>{"3530|Sending Inbox to the handheld"});
    SetWindowText(progress, "Sending Drafts to the handheld");
    DestroyWindow(progress);
    // A null observer ends the following, so the title of the next dialog leaves the list as it
    // is.
    wy::ui::SetCaptionObserver(nullptr);
    HWND quiet = CreateDialogParam(resources, 3530, nullptr, &plainDialog, 0);
    SetWindowText(quiet, "Not followed");
    DestroyWindow(quiet);
    EXPECT_EQ(observedCaptions, (std::vector<std::string>{"3530|Sending Inbox to the handheld",
                                                          "3530|Sending Drafts to the handheld"}));
}
