// The headless window system's state, shared by the window, dialog and script modules: every
// window, the timers, the clock, the script and the record of what was shown. One thread drives
// the user interface; a recursive lock keeps the state whole when procedures call back in.
#pragma once

#include "win32script.h"
#include "win32ui.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct WyWindowHandle {
    std::string className;
    std::string text;
    int id = 0;
    DWORD style = 0;
    HWND parent = nullptr;
    std::vector<HWND> children;
    bool enabled = true;
    bool visible = false;
    // Dialogs.
    DLGPROC procedure = nullptr;
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    int templateId = 0;
    size_t shownIndex = 0;  // its record in the list of what was shown
    // Controls.
    unsigned check = 0;
    std::vector<std::string> items;
    int selection = -1;
    HICON icon = nullptr;
    int rangeLow = 0, rangeHigh = 100, position = 0, step = 10;
};

namespace wy {
namespace ui {

struct Timer {
    HWND window = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC procedure = nullptr;
    std::uint64_t due = 0;
};

struct State {
    std::vector<std::unique_ptr<WyWindowHandle>> windows;
    std::vector<Timer> timers;
    std::uint64_t now = 0;
    bool failNextTimer = false;
    HWND mainWindow = nullptr;
    std::vector<ScriptEntry> script;
    std::vector<bool> used;
    std::vector<Shown> shown;
    std::vector<std::string> help;
};

std::recursive_mutex& Lock();
State& GetState();
bool Valid(HWND window);
// Advances the clock to `until` (or until `stop` has ended, when given), firing due timers.
void RunClock(std::uint64_t until, HWND stop);
// The earliest due time of a timer of the window or its children; false when it has none.
bool NextTimerOf(HWND window, std::uint64_t* due);
// Removes the window's timers (and its children's).
void DropTimers(HWND window);

}  // namespace ui
}  // namespace wy
