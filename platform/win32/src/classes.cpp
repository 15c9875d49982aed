// Window classes registered by name, the keyboard focus, the caret and the cursor of the
// headless window system.
#include "uistate.h"

#include <algorithm>
#include <cstdint>

using wy::ui::GetState;
using wy::ui::Lock;
using wy::ui::Valid;

namespace {

// A null name compares as the empty text, which RegisterClass refuses, so UnregisterClass with a
// null name matches no class made there.
bool sameNoCase(const std::string& a, const char* b) { return wy::ui::SameNoCase(a, b ? b : ""); }

// A system cursor's handle: its IDC_ number.
HCURSOR systemCursor(std::uintptr_t id) { return reinterpret_cast<HCURSOR>(id); }

}  // namespace

namespace wy {
namespace ui {

// Takes no lock: RegisterClass and GetClassInfo call it with the lock held. The answer points into
// the class list itself, so use it before a class is added or removed.
const WindowClass* FindClass(const std::string& name) {
    for (const WindowClass& c : GetState().classes)
        if (sameNoCase(c.name, name.c_str()))
            return &c;
    return nullptr;
}

// Clears the focus and the caret without sending a message, so that neither keeps a handle to a
// window that is going away.
void ForgetWindow(HWND window) {
    State& state = GetState();
    if (state.focus == window)
        state.focus = nullptr;
    if (state.caret.owner == window)
        state.caret = Caret();
}

// The address of a static serves as a handle that is not null and stays the same for the whole
// process; the int behind it is never read.
HFONT StandInFont() {
    static int font;
    return reinterpret_cast<HFONT>(&font);
}

std::vector<HCURSOR> CursorsSet() {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    return GetState().cursorsSet;
}

}  // namespace ui
}  // namespace wy

extern "C" {

// Copying the name or growing the list can throw, and no exception may leave a C function, so the
// handler turns it into 0. The lock is already released when the handler runs.
ATOM RegisterClass(const WNDCLASS* windowClass) try {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (!windowClass || !windowClass->lpszClassName || !*windowClass->lpszClassName || !windowClass->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& classes = GetState().classes;
    // "Edit" is not in the list, since GetClassInfo answers it by itself, so it needs its own
    // test; "EDIT" is refused too.
    if (wy::ui::FindClass(windowClass->lpszClassName) || sameNoCase("Edit", windowClass->lpszClassName)) {
        SetLastError(1410 /* ERROR_CLASS_ALREADY_EXISTS */);
        return 0;
    }
    wy::ui::WindowClass made;
    made.name = windowClass->lpszClassName;
    // The structure is copied whole, but its two text pointers belong to the caller and may not
    // outlive the call, so they are cleared in the copy.
    made.attributes = *windowClass;
    made.attributes.lpszClassName = nullptr;  // the name is kept above
    made.attributes.lpszMenuName = nullptr;
    classes.push_back(made);
    // Counted after the new class was added: with one class in the list the answer is 0xC001.
    return static_cast<ATOM>(0xC000 + classes.size());
} catch (...) {
    SetLastError(ERROR_OUTOFMEMORY);
    return 0;
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE instance) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    auto& classes = GetState().classes;
    auto it = std::find_if(classes.begin(), classes.end(), [&](const wy::ui::WindowClass& c) {
        // Name and instance must both match, so one module cannot remove a class that another
        // registered.
        return sameNoCase(c.name, className) && c.attributes.hInstance == instance;
    });
    if (it == classes.end())
        return FALSE;
    classes.erase(it);
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* windowClass) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (!windowClass || !className)
        return FALSE;
    if (!instance && sameNoCase("Edit", className)) {
        *windowClass = WNDCLASS{};
        // A caller that builds its own class on "Edit" can pass messages on to this procedure.
        windowClass->lpfnWndProc = &DefWindowProc;
        windowClass->hCursor = systemCursor(IDC_IBEAM);
        windowClass->lpszClassName = "Edit";
        return TRUE;
    }
    const wy::ui::WindowClass* found = wy::ui::FindClass(className);
    // A null instance finds a registered class only if it was registered with a null instance.
    if (!found || found->attributes.hInstance != instance)
        return FALSE;
    *windowClass = found->attributes;
    // The stored pointer was cleared at registration, so the caller gets its own text back, valid
    // as long as the caller keeps it.
    windowClass->lpszClassName = className;
    return TRUE;
}

HWND SetFocus(HWND window) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    // A null window is allowed and takes the focus away from whichever window has it.
    if (window && !Valid(window))
        return nullptr;
    HWND previous = GetState().focus;
    if (previous == window)
        return previous;
    // The focus moves before the messages go out, so a procedure that calls GetFocus during
    // WM_KILLFOCUS already sees the new window. The recursive lock lets it make such calls.
    GetState().focus = window;
    if (Valid(previous))
        SendMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    if (window)
        SendMessage(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

HWND GetFocus(void) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    return GetState().focus;
}

// The process has one caret, so a new one replaces another window's caret. Bitmap and size are
// ignored.
BOOL CreateCaret(HWND window, HBITMAP, int, int) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (!Valid(window))
        return FALSE;
    GetState().caret = wy::ui::Caret();
    GetState().caret.owner = window;
    return TRUE;
}

BOOL DestroyCaret(void) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const bool had = GetState().caret.owner != nullptr;
    GetState().caret = wy::ui::Caret();
    return had ? TRUE : FALSE;
}

BOOL SetCaretPos(int x, int y) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    wy::ui::Caret& caret = GetState().caret;
    if (!caret.owner)
        return FALSE;
    caret.x = x;
    caret.y = y;
    return TRUE;
}

BOOL GetCaretPos(POINT* point) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const wy::ui::Caret& caret = GetState().caret;
    if (!point || !caret.owner)
        return FALSE;
    point->x = caret.x;
    point->y = caret.y;
    return TRUE;
}

BOOL ShowCaret(HWND window) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    wy::ui::Caret& caret = GetState().caret;
    // A null window stands for the caret's owner. Shown is a flag and not a count: one ShowCaret
    // undoes several HideCaret calls.
    if (!caret.owner || (window && window != caret.owner))
        return FALSE;
    caret.shown = true;
    return TRUE;
}

BOOL HideCaret(HWND window) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    wy::ui::Caret& caret = GetState().caret;
    if (!caret.owner || (window && window != caret.owner))
        return FALSE;
    caret.shown = false;
    return TRUE;
}

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    const std::uintptr_t id = reinterpret_cast<std::uintptr_t>(name);
    // The name carries a number, not a text: 32512 to 32514 become handles of the same value,
    // 32515 gives null.
    if (instance || id < IDC_ARROW || id > IDC_WAIT)
        return nullptr;
    return systemCursor(id);
}

// Each call is recorded, also when the cursor is null or the same as before.
HCURSOR SetCursor(HCURSOR cursor) try {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    HCURSOR previous = GetState().cursor;
    GetState().cursor = cursor;
    GetState().cursorsSet.push_back(cursor);
    return previous;
} catch (...) {
    return nullptr;
}

HCURSOR GetCursor(void) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    return GetState().cursor;
}

}  // extern "C"
