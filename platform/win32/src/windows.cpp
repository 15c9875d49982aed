// Headless windows and controls: records of class, text, ID and state, answering the messages
// the platform's controls answer; message boxes and help requests.
#include "uistate.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace wy {
namespace ui {

// Recursive because window procedures run while it is held and call back into functions that take
// it again; a plain mutex would deadlock there.
std::recursive_mutex& Lock() {
    static std::recursive_mutex lock;
    return lock;
}

// The reference is only good to use while Lock() is held.
State& GetState() {
    static State state;
    return state;
}

// Returns a reference to the stored pointer, so the same function serves to read the observer and
// to set it.
void (*&CaptionObserver())(int, const char*) {
    static void (*observer)(int, const char*) = nullptr;
    return observer;
}

void (*&ControlTextObserver())(int, int, const char*) {
    static void (*observer)(int, int, const char*) = nullptr;
    return observer;
}

// The sizes are compared first because std::equal would otherwise read past the end of a shorter
// `b`.
bool SameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Compares addresses without reading through `window`, so a stale handle may be passed. Takes no
// lock itself; callers hold it.
bool Valid(HWND window) {
    if (!window)
        return false;
    for (const auto& w : GetState().windows)
        if (w.get() == window)
            return true;
    return false;
}

// How many destroyed windows keep their address from reuse; the oldest goes when one more comes.
constexpr size_t kRetiredWindows = 64;

// Moving the owner leaves the record at its address, so `window` can still be read for a while,
// but Valid no longer finds it. The 65th record kept pushes out and frees the first.
void RetireWindow(HWND window) {
    auto& state = GetState();
    auto& all = state.windows;
    const auto it = std::find_if(all.begin(), all.end(), [window](const auto& w) { return w.get() == window; });
    if (it == all.end())
        return;
    state.retired.push_back(std::move(*it));
    all.erase(it);
    if (state.retired.size() > kRetiredWindows)
        state.retired.pop_front();
}

}  // namespace ui
}  // namespace wy

using wy::ui::GetState;
using wy::ui::Lock;
using wy::ui::Valid;

namespace {

// Cuts to fit and always ends with a zero when there is room: "hello" with size 4 gives "hel" and
// returns 3.
int copyText(const std::string& text, LPSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    size_t length = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

// Tears down a window and all below it. WM_DESTROY goes out first, while the window and its
// children are still valid and can be queried by the procedure.
void destroy(HWND window) {
    if (!Valid(window))
        return;
    if (window->procedure)
        window->procedure(window, WM_DESTROY, 0, 0);
    else if (window->windowProcedure)
        window->windowProcedure(window, WM_DESTROY, 0, 0);
    wy::ui::ForgetWindow(window);
    // A copy, because each child takes itself out of window->children as it is destroyed, which
    // would upset a loop over that list.
    std::vector<HWND> children = window->children;
    for (HWND child : children)
        destroy(child);
    wy::ui::DropTimers(window);
    auto& state = GetState();
    if (state.mainWindow == window)
        state.mainWindow = nullptr;
    if (Valid(window->parent)) {
        auto& siblings = window->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
    // Comes last: the steps above still read the record and need it to count as valid.
    wy::ui::RetireWindow(window);
}

// The buttons of a message box type, in order.
std::vector<int> buttonsOf(UINT type) {
    switch (type & 0xF) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case 2: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case 5: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

}  // namespace

extern "C" {

HWND CreateWindowEx(DWORD, LPCSTR className, LPCSTR text, DWORD style, int, int, int width, int height,
                    HWND parent, UINT_PTR controlId, HINSTANCE, LPVOID) try {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (parent && !Valid(parent)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto window = std::make_unique<WyWindowHandle>();
    window->className = className ? className : "";
    window->text = text ? text : "";
    window->style = style;
    window->parent = parent;
    // The ID argument counts only for children; a top-level window gets 0.
    window->id = parent ? static_cast<int>(controlId) : 0;
    // Negative sizes are stored as 0.
    window->width = width > 0 ? width : 0;
    window->height = height > 0 ? height : 0;
    // Without a registered class the procedure stays null and SendMessage uses the default
    // handling.
    if (const wy::ui::WindowClass* registered = wy::ui::FindClass(window->className))
        window->windowProcedure = registered->attributes.lpfnWndProc;
    HWND handle = window.get();
    // The window is listed and linked to its parent before the first message, because its
    // procedure may already call functions that check the handle.
    GetState().windows.push_back(std::move(window));
    if (parent)
        parent->children.push_back(handle);
    // A 0 for WM_NCCREATE or a -1 for WM_CREATE refuses the window, and after the first refusal
    // WM_CREATE is not sent. Both messages carry zero parameters.
    if (handle->windowProcedure && (handle->windowProcedure(handle, WM_NCCREATE, 0, 0) == 0 ||
                                    handle->windowProcedure(handle, WM_CREATE, 0, 0) == -1)) {
        destroy(handle);
        return nullptr;
    }
    return handle;
} catch (...) {
    SetLastError(ERROR_OUTOFMEMORY);
    return nullptr;
}

BOOL DestroyWindow(HWND window) try {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (!Valid(window))
        return FALSE;
    destroy(window);
    return TRUE;
} catch (...) {
    return FALSE;
}

BOOL IsWindow(HWND window) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    return Valid(window) ? TRUE : FALSE;
}

// Searches top-level windows in the order they were created. A null class or title matches any;
// the class ignores case, the title does not.
HWND FindWindow(LPCSTR className, LPCSTR title) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    for (const auto& w : GetState().windows) {
        if (w->parent)
            continue;
        if (className && !wy::ui::SameNoCase(w->className, className))
            continue;
        if (title && w->text != title)
            continue;
        return w.get();
    }
    return nullptr;
}

HWND GetWindow(HWND window, UINT relation) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (!Valid(window))
        return nullptr;
    if (relation == GW_CHILD)
        return window->children.empty() ? nullptr : window->children.front();
    // Siblings are found through the parent's list, so a top-level window has no next one here.
    if (relation == GW_HWNDNEXT && Valid(window->parent)) {
        auto& siblings = window->parent->children;
        auto it = std::find(siblings.begin(), siblings.end(), window);
        if (it != siblings.end() && ++it != siblings.end())
            return *it;
    }
    return nullptr;
}

HWND GetParent(HWND window) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    return Valid(window) ? window->parent : nullptr;
}

// Looks at direct children only; if an ID occurs twice, the first one created wins.
HWND GetDlgItem(HWND dialog, int controlId) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (!Valid(dialog))
        return nullptr;
    for (HWND child : dialog->children)
        if (child->id == controlId)
            return child;
    return nullptr;
}

int GetDlgCtrlID(HWND window) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    return Valid(window) ? window->id : 0;
}

int GetClassName(HWND window, LPSTR buffer, int bufferSize) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    return Valid(window) ? copyText(window->className, buffer, bufferSize) : 0;
}

// Goes through a message, so that a registered class's procedure and the text observers get to see
// the change.
BOOL SetWindowText(HWND window, LPCSTR text) {
    return SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowText(HWND window, LPSTR buffer, int bufferSize) {
    return static_cast<int>(SendMessage(window, WM_GETTEXT, static_cast<WPARAM>(bufferSize > 0 ? bufferSize : 0),
                                        reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND window) { return static_cast<int>(SendMessage(window, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetDlgItemText(HWND dialog, int controlId, LPCSTR text) {
    HWND control = GetDlgItem(dialog, controlId);
    return control ? SetWindowText(control, text) : FALSE;
}

UINT GetDlgItemText(HWND dialog, int controlId, LPSTR buffer, int bufferSize) {
    HWND control = GetDlgItem(dialog, controlId);
    if (!control) {
        // Leaves an empty text, so the caller does not read old buffer contents when the control
        // is missing.
        if (buffer && bufferSize > 0)
            buffer[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowText(control, buffer, bufferSize));
}

BOOL CheckDlgButton(HWND dialog, int controlId, UINT check) {
    HWND control = GetDlgItem(dialog, controlId);
    if (!control)
        return FALSE;
    SendMessage(control, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int controlId) {
    HWND control = GetDlgItem(dialog, controlId);
    return control ? static_cast<UINT>(SendMessage(control, BM_GETCHECK, 0, 0)) : 0;
}

// Returns whether the window was disabled before, so FALSE stands for a window that was enabled as
// well as for an invalid handle.
BOOL EnableWindow(HWND window, BOOL enable) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (!Valid(window))
        return FALSE;
    BOOL wasDisabled = window->enabled ? FALSE : TRUE;
    window->enabled = enable != FALSE;
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    return Valid(window) && window->enabled ? TRUE : FALSE;
}

BOOL ShowWindow(HWND window, int command) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (!Valid(window))
        return FALSE;
    BOOL was = window->visible ? TRUE : FALSE;
    // Command 0 hides; any other command counts as showing. The return value is the visibility
    // before the call.
    window->visible = command != 0;
    return was;
}

// Sends no paint message; the answer only tells whether the handle is valid.
BOOL UpdateWindow(HWND window) { return IsWindow(window); }
// Leaves the window live and unchanged; DestroyWindow is what removes one.
BOOL CloseWindow(HWND window) { return IsWindow(window); }

// The three text messages bypass a dialog's procedure, so the text is stored and captions are
// recorded whatever that procedure does. An invalid window or an exception gives 0.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) try {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (!Valid(window))
        return 0;
    // A dialog's procedure sees its messages first; what it leaves goes to the default handling.
    if (window->procedure && message != WM_SETTEXT && message != WM_GETTEXT && message != WM_GETTEXTLENGTH)
        return window->procedure(window, message, wParam, lParam);
    // A window of a registered class: its procedure sees everything and calls DefWindowProc.
    if (window->windowProcedure)
        return window->windowProcedure(window, message, wParam, lParam);
    return wy::ui::DefaultHandling(window, message, wParam, lParam);
} catch (...) {
    return 0;
}

// Skips the window's own procedure; going through SendMessage here would call that procedure again
// without end.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) try {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    return Valid(window) ? wy::ui::DefaultHandling(window, message, wParam, lParam) : 0;
} catch (...) {
    return 0;
}

}  // extern "C"

LRESULT wy::ui::DefaultHandling(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT:
        window->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        // A dialog made from a template adds each new title to its record, so `captions` keeps the
        // history. A control reports to the other observer, and only if its parent came from a
        // template.
        if (window->procedure && window->templateId) {
            auto& shown = GetState().shown;
            if (window->shownIndex < shown.size())
                shown[window->shownIndex].captions.push_back(window->text);
            if (CaptionObserver())
                CaptionObserver()(window->templateId, window->text.c_str());
        } else if (!window->procedure && window->parent && window->parent->templateId && ControlTextObserver()) {
            ControlTextObserver()(window->parent->templateId, window->id, window->text.c_str());
        }
        return TRUE;
    case WM_GETTEXT:
        // wParam is the buffer's size with room for the zero, as copyText expects.
        return copyText(window->text, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(window->text.size());
    case BM_GETCHECK:
        return window->check;
    case BM_SETCHECK:
        window->check = static_cast<unsigned>(wParam);
        return 0;
    case CB_ADDSTRING:
        window->items.emplace_back(lParam ? reinterpret_cast<const char*>(lParam) : "");
        return static_cast<LRESULT>(window->items.size() - 1);
    case CB_GETCOUNT:
        return static_cast<LRESULT>(window->items.size());
    case CB_GETCURSEL:
        return window->selection;
    case CB_SETCURSEL:
        // An index of -1 turns into a huge unsigned value and lands here too, which clears the
        // selection. CB_ERR is the answer even if clearing was the aim, and the text stays.
        if (static_cast<size_t>(wParam) >= window->items.size()) {
            window->selection = -1;
            return CB_ERR;
        }
        window->selection = static_cast<int>(wParam);
        window->text = window->items[wParam];
        return window->selection;
    case CB_GETLBTEXT:
        if (static_cast<size_t>(wParam) >= window->items.size() || !lParam)
            return CB_ERR;
        // The message carries no buffer size, so the caller must provide CB_GETLBTEXTLEN + 1
        // bytes.
        std::memcpy(reinterpret_cast<char*>(lParam), window->items[wParam].c_str(), window->items[wParam].size() + 1);
        return static_cast<LRESULT>(window->items[wParam].size());
    case CB_GETLBTEXTLEN:
        if (static_cast<size_t>(wParam) >= window->items.size())
            return CB_ERR;
        return static_cast<LRESULT>(window->items[wParam].size());
    case CB_RESETCONTENT:
        window->items.clear();
        window->selection = -1;
        return 0;
    case STM_SETICON: {
        HICON previous = window->icon;
        window->icon = reinterpret_cast<HICON>(wParam);
        return reinterpret_cast<LRESULT>(previous);
    }
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(window->icon);
    case PBM_SETRANGE: {
        // Packs the old range as lParam packs the new one, low end in the low word: 0 to 100 is
        // 0x00640000.
        LRESULT previous = (window->rangeHigh << 16) | (window->rangeLow & 0xFFFF);
        window->rangeLow = static_cast<int>(lParam & 0xFFFF);
        window->rangeHigh = static_cast<int>((lParam >> 16) & 0xFFFF);
        return previous;
    }
    case PBM_SETPOS: {
        int previous = window->position;
        // Clamps to the range: with 0 to 100, 130 becomes 100 and -5 becomes 0.
        window->position = std::min(std::max(static_cast<int>(wParam), window->rangeLow), window->rangeHigh);
        return previous;
    }
    case PBM_SETSTEP: {
        int previous = window->step;
        window->step = static_cast<int>(wParam);
        return previous;
    }
    case PBM_STEPIT: {
        int previous = window->position;
        window->position += window->step;
        // Passing the top wraps round with the excess kept: in 0 to 100 with step 10, 95 goes to
        // 105 and then to 5. Exactly 100 stays.
        if (window->position > window->rangeHigh)
            window->position = window->rangeLow + (window->position - window->rangeHigh);
        return previous;
    }
    case UDM_SETRANGE:
        // The words are the other way round from PBM_SETRANGE, with the upper end in the low word,
        // and they are signed: 0xFFFB000A means -5 to 10.
        window->rangeHigh = static_cast<int>(static_cast<std::int16_t>(lParam & 0xFFFF));
        window->rangeLow = static_cast<int>(static_cast<std::int16_t>((lParam >> 16) & 0xFFFF));
        return 0;
    // CreateWindowEx takes 0 as a refusal, so a procedure that passes this message on must get
    // something else. WM_CREATE can fall to the default, since only -1 refuses there.
    case WM_NCCREATE:
        return TRUE;
    default:
        return 0;
    }
}

extern "C" {

// A missing control gives 0, which cannot be told from a control that answers 0.
LRESULT SendDlgItemMessage(HWND dialog, int controlId, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, controlId);
    return control ? SendMessage(control, message, wParam, lParam) : 0;
}

HWND WyGetMainWindow(void) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    return GetState().mainWindow;
}

// The handle is stored unchecked; destroy and WyUiReset clear it when the window goes.
void WySetMainWindow(HWND window) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    GetState().mainWindow = window;
}

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    // The name is a number carried in a pointer and must not be read as text. Only the system
    // icons, with a null instance, are known, and the number itself serves as the handle.
    std::uintptr_t id = reinterpret_cast<std::uintptr_t>(name);
    if (instance || id < IDI_HAND || id > IDI_ASTERISK)
        return nullptr;
    return reinterpret_cast<HICON>(id);
}

int MessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type) try {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    auto& state = GetState();
    wy::ui::Shown shown;
    shown.messageBox = true;
    shown.text = text ? text : "";
    shown.caption = caption ? caption : "Error";
    shown.type = type;
    std::vector<int> buttons = buttonsOf(type);
    // Bits 8 to 11 hold the default button's index: MB_YESNO with 0x100 gives index 1, IDNO. An
    // index beyond the buttons falls back to the first.
    size_t defaultButton = (type >> 8) & 0xF;
    shown.result = buttons[defaultButton < buttons.size() ? defaultButton : 0];
    // Takes the first unused message box entry and passes over dialog entries, so a waiting dialog
    // does not block it. The scripted answer is not compared with the buttons; with no entry left,
    // the default button answers.
    for (size_t i = 0; i < state.script.size(); ++i) {
        if (!state.used[i] && state.script[i].messageBox) {
            state.used[i] = true;
            shown.result = state.script[i].answer;
            shown.scripted = true;
            break;
        }
    }
    state.shown.push_back(shown);
    return static_cast<int>(shown.result);
} catch (...) {
    return 0;
}

BOOL WinHelp(HWND, LPCSTR helpFile, UINT command, UINT_PTR data) try {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    // Recorded as file, command and data joined by "|", for example "app.hlp|1|100".
    GetState().help.push_back(std::string(helpFile ? helpFile : "") + "|" + std::to_string(command) + "|" +
                              std::to_string(data));
    return TRUE;
} catch (...) {
    return FALSE;
}

void WyUiReset(void) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    auto& state = GetState();
    // Windows are retired without WM_DESTROY, so no procedure runs during a reset. Each round
    // removes the last window, which ends the loop, and handles from before the reset become
    // invalid.
    while (!state.windows.empty())
        wy::ui::RetireWindow(state.windows.back().get());
    state.timers.clear();
    state.script.clear();
    state.used.clear();
    state.shown.clear();
    state.help.clear();
    state.mainWindow = nullptr;
    state.failNextTimer = false;
    state.focus = nullptr;
    state.caret = wy::ui::Caret();
    state.cursor = nullptr;
    state.cursorsSet.clear();
    state.classes.clear();
}

}  // extern "C"
