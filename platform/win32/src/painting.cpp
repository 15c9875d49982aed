// Headless painting: a window's device context is the window itself, nothing reaches a screen,
// and the text drawn into a window is kept as what it displays. Text is measured in a stand-in
// font of fixed size.
#include "uistate.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using wy::ui::GetState;
using wy::ui::Lock;
using wy::ui::Valid;

namespace {

constexpr LONG kCharWidth = 8;
constexpr LONG kCharHeight = 16;

// A brush is its colour, one added so that black is not the null handle.
HBRUSH brushOf(COLORREF colour) { return reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(colour) + 1); }

}  // namespace

extern "C" {

BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
    if (!IsWindow(window))
        return FALSE;
    SendMessage(window, WM_PAINT, 0, 0);
    return TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    if (!IsWindow(window) || !paint)
        return nullptr;
    paint->hdc = window;
    paint->fErase = FALSE;
    GetClientRect(window, &paint->rcPaint);
    return window;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT*) { return IsWindow(window); }

BOOL GetClientRect(HWND window, RECT* rect) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (!Valid(window) || !rect)
        return FALSE;
    *rect = RECT{0, 0, window->width, window->height};
    return TRUE;
}

COLORREF GetSysColor(int index) { return index == COLOR_WINDOWTEXT ? 0x000000u : 0xFFFFFFu; }
COLORREF SetBkColor(HDC, COLORREF) { return 0xFFFFFFu; }
COLORREF SetTextColor(HDC, COLORREF) { return 0x000000u; }
HGDIOBJ SelectObject(HDC dc, HGDIOBJ) { return IsWindow(dc) ? wy::ui::StandInFont() : nullptr; }
HBRUSH CreateSolidBrush(COLORREF colour) { return brushOf(colour & 0xFFFFFFu); }
BOOL DeleteObject(HGDIOBJ object) { return object ? TRUE : FALSE; }

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) { return IsWindow(dc) && rect && brush ? 1 : 0; }

BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int count, SIZE* size) {
    if (!IsWindow(dc) || !size || count < 0 || (count > 0 && !text))
        return FALSE;
    size->cx = static_cast<LONG>(count) * kCharWidth;
    size->cy = kCharHeight;
    return TRUE;
}

BOOL ExtTextOut(HDC dc, int, int, UINT, const RECT*, LPCSTR text, UINT count, const int*) try {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (!Valid(dc) || (count > 0 && !text))
        return FALSE;
    dc->display.assign(text ? text : "", count);
    dc->drawn = true;
    return TRUE;
} catch (...) {
    return FALSE;
}

int WyGetWindowDisplay(HWND window, LPSTR buffer, int bufferSize) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (!buffer || bufferSize <= 0)
        return 0;
    buffer[0] = '\0';
    if (!Valid(window))
        return 0;
    const std::string& shown = window->drawn ? window->display : window->text;
    const size_t length = std::min(shown.size(), static_cast<size_t>(bufferSize - 1));
    std::memcpy(buffer, shown.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

}  // extern "C"
