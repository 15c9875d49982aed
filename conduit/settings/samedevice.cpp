// The same-device check and its two dialogs: a question that answers No by itself after 30
// seconds, and a confirmation of the change of user.
#include "samedevice.h"

#include "registrykey.h"
#include "sync/exceptions.h"
#include "sync/resources.h"

#include "win32ui.h"

#include <cstring>
#include <string>

HMODULE g_NotificationLibrary = nullptr;

namespace {

const char* const kHelpPath = "brisca.HLP>Steps";
const char* const kNotificationFile = "\\QSFNotif.dll";

typedef std::int32_t (*GetIsSameDeviceProc)();
typedef void (*SetIsSameDeviceProc)(std::int32_t);

// Keeps the dialog whose modal run is under way: its dialog procedure finds it there.
CTimedQuestionDlg* g_TimedQuestion = nullptr;

// Tells the notification library whether the device is the same, when it can be loaded.
void SetSameDevice(std::int32_t same)
{
    if (!LoadNotificationLibrary())
        return;
    auto set = reinterpret_cast<SetIsSameDeviceProc>(GetProcAddress(g_NotificationLibrary, "SetIsSameDevice"));
    if (set)
        set(same);
    FreeLibrary(g_NotificationLibrary);
}

// The HotSync may go on: a refusal that an earlier HotSync left with the notification library
// is taken back, so that one HotSync under a wrong name does not lock the right user out.
int Accept(bool refusedEarlier)
{
    if (refusedEarlier)
        SetSameDevice(1);
    return 1;
}

}  // namespace

// ---- The question whether the handheld is another one -------------------------------------------

CTimedQuestionDlg::CTimedQuestionDlg(const char* helpPath, HWND parent) : m_HelpPath(helpPath ? helpPath : ""), m_Parent(parent) {}

INT_PTR CTimedQuestionDlg::DoModal()
{
    g_TimedQuestion = this;
    const INT_PTR answer = DialogBoxParam(g_ResourceModule, kTimedQuestionTemplate, m_Parent, &DialogProc,
                                          reinterpret_cast<LPARAM>(this));
    g_TimedQuestion = nullptr;
    return answer;
}

void CTimedQuestionDlg::StopTimer(HWND dialog)
{
    if (m_TimerRunning) {
        KillTimer(dialog, 1);
        m_TimerRunning = 0;
    }
}

void CTimedQuestionDlg::OnTimer(HWND dialog)
{
    SetWindowText(dialog, CountdownTitle(ResourceText(res::kQuestionCaption), m_SecondsLeft).c_str());
    m_SecondsLeft -= 1;
    if (m_SecondsLeft <= 0) {
        KillTimer(dialog, 1);
        m_TimerRunning = 0;
        EndDialog(dialog, IDNO);
    }
}

void CTimedQuestionDlg::OnHelp(HWND dialog)
{
    SetWindowText(dialog, ResourceText(res::kQuestionCaption).c_str());
    KillTimer(dialog, 1);
    m_TimerRunning = 0;
    WinHelp(WyGetMainWindow(), m_HelpPath.c_str(), HELP_CONTEXT, 500);
}

INT_PTR CTimedQuestionDlg::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    CTimedQuestionDlg* question = g_TimedQuestion;
    if (message == WM_INITDIALOG)
        question = reinterpret_cast<CTimedQuestionDlg*>(lParam);
    if (!question)
        return 0;
    switch (message) {
    case WM_INITDIALOG:
        SendDlgItemMessage(dialog, kIconControl, STM_SETICON,
                           reinterpret_cast<WPARAM>(LoadIcon(nullptr, reinterpret_cast<LPCSTR>(IDI_HAND))), 0);
        if (SetTimer(dialog, 1, 1000, nullptr) == 0) {
            EndDialog(dialog, IDNO);
            return 1;
        }
        question->m_TimerRunning = 1;
        return 1;
    case WM_TIMER:
        question->OnTimer(dialog);
        return 1;
    case WM_COMMAND: {
        const int control = static_cast<int>(wParam & 0xFFFF);
        if (control == kQuestionNoButton || control == kQuestionYesButton || control == IDCANCEL) {
            question->StopTimer(dialog);
            EndDialog(dialog, control == kQuestionYesButton ? IDYES : IDNO);
            return 1;
        }
        if (control == kHelpButton) {
            question->OnHelp(dialog);
            return 1;
        }
        return 0;
    }
    default:
        return 0;
    }
}

// ---- The confirmation of the new handheld user ---------------------------------------------------

CDeviceChangeDlg::CDeviceChangeDlg(const char* helpPath, HWND parent) : m_HelpPath(helpPath ? helpPath : ""), m_Parent(parent) {}

namespace {
CDeviceChangeDlg* g_DeviceChange = nullptr;
}  // namespace

INT_PTR CDeviceChangeDlg::DoModal()
{
    g_DeviceChange = this;
    const INT_PTR answer = DialogBoxParam(g_ResourceModule, kDeviceChangeTemplate, m_Parent, &DialogProc, 0);
    g_DeviceChange = nullptr;
    return answer;
}

void CDeviceChangeDlg::OnHelp(HWND)
{
    WinHelp(WyGetMainWindow(), m_HelpPath.c_str(), HELP_CONTEXT, 510);
}

INT_PTR CDeviceChangeDlg::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        SendDlgItemMessage(dialog, kIconControl, STM_SETICON,
                           reinterpret_cast<WPARAM>(LoadIcon(nullptr, reinterpret_cast<LPCSTR>(IDI_EXCLAMATION))), 0);
        return 1;
    case WM_COMMAND: {
        const int control = static_cast<int>(wParam & 0xFFFF);
        if (control == IDOK || control == IDCANCEL) {
            EndDialog(dialog, control);
            return 1;
        }
        if (control == kHelpButton) {
            if (g_DeviceChange)
                g_DeviceChange->OnHelp(dialog);
            return 1;
        }
        return 0;
    }
    default:
        return 0;
    }
}

// ---- The check ----------------------------------------------------------------------------------

int LoadNotificationLibrary()
{
    CRegistryKey core;
    core.Open(HKEY_CURRENT_USER, HANDHELD_DESKTOP_KEY, KEY_ALL_ACCESS);
    char path[REGISTRY_TEXT_SIZE];
    // The folder must leave room for the library's file name: a longer one is a registry error.
    core.QueryValue(path, "Path", static_cast<DWORD>(sizeof path - std::strlen(kNotificationFile)));
    std::strncat(path, kNotificationFile, sizeof path - std::strlen(path) - 1);
    g_NotificationLibrary = LoadLibrary(path);
    core.Close();
    return g_NotificationLibrary ? 1 : 0;
}

int DoSameDeviceCheck(const char* userName, std::string* lastUser)
{
    const std::string registryFailure = ResourceText(res::kSameDeviceRegistryFailure);
    // The library's "not the same device" is the refusal of an earlier check, made for that
    // HotSync only: this one is checked afresh, and refused again only on its own account.
    bool refusedEarlier = false;
    if (LoadNotificationLibrary()) {
        auto get = reinterpret_cast<GetIsSameDeviceProc>(GetProcAddress(g_NotificationLibrary, "GetIsSameDevice"));
        // A library without the function cannot tell: the check goes on as if it were the same.
        refusedEarlier = (get ? get() : 1) == 0;
        FreeLibrary(g_NotificationLibrary);
    }
    CUsersKey users;
    try {
        if (users.ValueExists("Quiet Harbour"))
            return Accept(refusedEarlier);
        if (!users.ValueExists("PalmDevice")) {
            users.SetValue(userName, "PalmDevice");
            return Accept(refusedEarlier);
        }
        char previous[256];
        users.QueryValue(previous, "PalmDevice", sizeof previous);
        if (std::strcmp(previous, userName) == 0)
            return Accept(refusedEarlier);
        CTimedQuestionDlg question(kHelpPath, nullptr);
        if (question.DoModal() == IDYES && CDeviceChangeDlg(kHelpPath, nullptr).DoModal() == IDOK) {
            {
                CUserKey key(userName, previous);
            }
            users.SetValue(userName, "PalmDevice");
            return Accept(refusedEarlier);
        }
        if (lastUser)
            *lastUser = previous;
    } catch (CRegistryError&) {
        LogLine(registryFailure, 22);
    }
    SetSameDevice(0);
    return 0;
}
