// The headless window system's state, shared by the window, dialog and script modules: every
// window, the timers, the clock, the script and the record of what was shown. One thread drives
// the user interface; a recursive lock keeps the state whole when procedures call back in.
#pragma once

#include "win32script.h"
#include "win32ui.h"

#include <cstdint>
#include <deque>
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
    // Windows of a registered class: the class's procedure sees every message.
    WNDPROC windowProcedure = nullptr;
    int width = 0, height = 0;
    // What ExtTextOut last drew into the window, once it drew.
    bool drawn = false;
    std::string display;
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

struct WindowClass {
    std::string name;
    WNDCLASS attributes{};
};

struct Caret {
    HWND owner = nullptr;
    int x = 0, y = 0;
    bool shown = false;
};

struct State {
    std::vector<std::unique_ptr<WyWindowHandle>> windows;
    // Windows destroyed lately, kept so that a new window never takes the address, and with it
    // the handle, of one that just went: a stale handle then stays invalid instead of naming
    // another window.
    std::deque<std::unique_ptr<WyWindowHandle>> retired;
    std::vector<Timer> timers;
    std::uint64_t now = 0;
    bool failNextTimer = false;
    HWND mainWindow = nullptr;
    std::vector<ScriptEntry> script;
    std::vector<bool> used;
    std::vector<Shown> shown;
    std::vector<std::string> help;
    std::vector<WindowClass> classes;
    HWND focus = nullptr;
    Caret caret;
    HCURSOR cursor = nullptr;
    std::vector<HCURSOR> cursorsSet;
};

std::recursive_mutex& Lock();
State& GetState();
// The observer of dialog titles (wy::ui::SetCaptionObserver), outside the state a reset clears.
void (*&CaptionObserver())(int templateId, const char* caption);
// The observer of the texts of dialogs' controls (wy::ui::SetControlTextObserver), likewise.
void (*&ControlTextObserver())(int templateId, int controlId, const char* text);
bool Valid(HWND window);
// Equal but for ASCII letter case (class names).
bool SameNoCase(const std::string& a, const std::string& b);
// Advances the clock to `until` (or until `stop` has ended, when given), firing due timers.
void RunClock(std::uint64_t until, HWND stop);
// The earliest due time of a timer of the window or its children; false when it has none.
bool NextTimerOf(HWND window, std::uint64_t* due);
// Removes the window's timers (and its children's).
void DropTimers(HWND window);
// The registered class of that name (ASCII case ignored), or null.
const WindowClass* FindClass(const std::string& name);
// What a window answers a message that its procedures leave (DefWindowProc).
LRESULT DefaultHandling(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Takes the window out of the live ones and keeps its record among the recently destroyed.
void RetireWindow(HWND window);
// Forgets focus and caret of a window that goes.
void ForgetWindow(HWND window);
// The stand-in font's handle, given to the controls of a dialog.
HFONT StandInFont();

}  // namespace ui
}  // namespace wy
