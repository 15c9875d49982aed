// The check that the handheld synchronising is the one (and the HotSync user the one) this
// desktop synchronised last, asking the person at the desktop when the user changed.
#pragma once

#include "win32module.h"

// The notification library's handle after the last load (null when it failed).
extern HMODULE g_NotificationLibrary;

// Loads the notification library from the handheld desktop's folder: 1 when it was loaded.
int LoadNotificationLibrary();
// 1: the HotSync may go on; 0: it stops.
int DoSameDeviceCheck(const char* userName);

// Dialog templates and controls of the check.
enum {
    kTimedQuestionTemplate = 3532,
    kDeviceChangeTemplate = 3531,
    kQuestionNoButton = 3522,
    kQuestionYesButton = 3523,
    kIconControl = 3524,
    kHelpButton = 6025,
};
