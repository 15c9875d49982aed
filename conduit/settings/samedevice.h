// The check that the handheld synchronising is the one (and the HotSync user the one) this
// desktop synchronised last, asking the person at the desktop when the user changed.
#pragma once

#include "win32module.h"
#include "win32ui.h"

#include <cstdint>
#include <string>

// The notification library's handle after the last load (null when it failed).
extern HMODULE g_NotificationLibrary;

// Loads the notification library from the handheld desktop's folder: 1 when it was loaded.
int LoadNotificationLibrary();
// 1: the HotSync may go on; 0: it stops. A refusal because the HotSync user is not the one last
// seen on this desktop gives that one's name in *lastUser (when given).
int DoSameDeviceCheck(const char* userName, std::string* lastUser = nullptr);

// Dialog templates and controls of the check.
enum {
    kTimedQuestionTemplate = 3532,
    kDeviceChangeTemplate = 3531,
    kQuestionNoButton = 3522,
    kQuestionYesButton = 3523,
    kIconControl = 3524,
    kHelpButton = 6025,
};

// The modal question whether the handheld is another one (template 3532, no parent): a
// one-second countdown from 30 in its title answers No (7) by itself; Yes answers 6. Help
// stops the countdown.
class CTimedQuestionDlg {
public:
    CTimedQuestionDlg(const char* helpPath, HWND parent = nullptr);
    // Runs the dialog: IDYES or IDNO.
    INT_PTR DoModal();

    std::string m_HelpPath;
    std::int32_t m_TimerRunning = 0;
    std::int32_t m_SecondsLeft = 30;

private:
    static INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void OnTimer(HWND dialog);
    void OnHelp(HWND dialog);
    void StopTimer(HWND dialog);
    HWND m_Parent;
};

// The modal confirmation of the change of HotSync user (template 3531, no parent): IDOK
// confirms, IDCANCEL refuses.
class CDeviceChangeDlg {
public:
    CDeviceChangeDlg(const char* helpPath, HWND parent = nullptr);
    INT_PTR DoModal();

    std::string m_HelpPath;

private:
    static INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void OnHelp(HWND dialog);
    HWND m_Parent;
};
