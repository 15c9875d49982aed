// The masked edit field of the password prompt. Its state is process-wide (one prompt at a
// time); the typed characters are wiped when the field is cleared or goes.
#include "maskededit.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const kClassName = "kvpassword";
constexpr int kBorder = 2;
constexpr int kTextLeft = 4;
constexpr int kTextTop = 2;
constexpr int kCaretTop = 3;

// TypedPassword and MaskCounts run in parallel: the character at index i shows MaskCounts[i]
// marks, and entries below TypedCount are the valid ones. The text has no terminator here;
// WM_GETTEXT adds one to the copy.
char TypedPassword[kMaskedEditCapacity];
std::uint8_t MaskCounts[kMaskedEditCapacity];
std::uint16_t TypedCount = 0;
std::uint16_t FirstShownChar = 0;
int CaretPosition = kTextLeft;
HFONT Font = nullptr;
int Width = 0;
int Height = 0;

// The mark counts are cleared too, since they would tell how many characters were typed.
// OPENSSL_cleanse is a clear the compiler does not drop as a dead store.
void Wipe()
{
    OPENSSL_cleanse(TypedPassword, sizeof TypedPassword);
    std::memset(MaskCounts, 0, sizeof MaskCounts);
    TypedCount = 0;
    FirstShownChar = 0;
}

// The marks of the characters from FirstShownChar on, and their width in the field's font.
std::string MarkText(HDC dc, LONG* width)
{
    std::string marks;
    for (std::size_t i = FirstShownChar; i < TypedCount; ++i)
        marks.append(MaskCounts[i], 'X');
    SIZE size{0, 0};
    GetTextExtentPoint32(dc, marks.c_str(), static_cast<int>(marks.size()), &size);
    *width = size.cx;
    return marks;
}

void FillLine(HDC dc, LONG left, LONG top, LONG right, LONG bottom, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    const RECT line{left, top, right, bottom};
    FillRect(dc, &line, brush);
    DeleteObject(brush);
}

}  // namespace

int RegisterMaskedEditClass()
{
    WNDCLASS edit{};
    GetClassInfo(nullptr, "Edit", &edit);
    WNDCLASS masked{};
    masked.style = 0x4040;  // global class, class device context
    masked.lpfnWndProc = &MaskedEditWndProc;
    masked.cbWndExtra = 10;
    masked.hInstance = nullptr;
    masked.hIcon = edit.hIcon;
    masked.hCursor = edit.hCursor;
    masked.hbrBackground = edit.hbrBackground;
    masked.lpszClassName = kClassName;
    return RegisterClass(&masked) != 0 ? 1 : 0;
}

void UnregisterMaskedEditClass()
{
    UnregisterClass(kClassName, nullptr);
    Wipe();
}

LRESULT MaskedEditCreate(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    Width = client.right - client.left;
    Height = client.bottom - client.top;
    TypedCount = 0;
    FirstShownChar = 0;
    CaretPosition = kTextLeft;
    // With its top at kCaretTop, a caret of Height - 6 leaves three pixels above and below: rows 3
    // to 16 in a field 20 high.
    CreateCaret(window, nullptr, 1, Height - 6);
    return 1;
}

LRESULT MaskedEditAddChar(HWND window, char character)
{
    if (character == '\b') {
        if (TypedCount > 0) {
            --TypedCount;
            TypedPassword[TypedCount] = '\0';
        }
        if (TypedCount == 0)
            FirstShownChar = 0;
    } else {
        if (TypedCount >= kMaskedEditCapacity)
            return 1;
        // rand() & 7 gives 0 to 7; 0 and 5 to 7 are drawn again, which leaves 1 to 4. The number
        // is stored with the character, so later repaints show the same marks.
        int marks = 0;
        do
            marks = std::rand() & 7;
        while (marks < 1 || marks > 4);
        TypedPassword[TypedCount] = character;
        MaskCounts[TypedCount] = static_cast<std::uint8_t>(marks);
        ++TypedCount;
    }
    // The background need not be erased: MaskedEditPaint covers the frame and everything inside
    // it.
    InvalidateRect(window, nullptr, FALSE);
    return 0;
}

void MaskedEditPaint(HWND window)
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    HGDIOBJ previousFont = Font ? SelectObject(dc, Font) : nullptr;

    // A sunken frame two pixels wide.
    FillLine(dc, 0, 0, Width, 1, 0x808080);
    FillLine(dc, 0, 0, 1, Height, 0x808080);
    FillLine(dc, 1, 1, Width - 1, 2, 0x000000);
    FillLine(dc, 1, 1, 2, Height - 1, 0x000000);
    FillLine(dc, 0, Height - 1, Width, Height, 0xFFFFFF);
    FillLine(dc, Width - 1, 0, Width, Height, 0xFFFFFF);
    FillLine(dc, 1, Height - 2, Width - 1, Height - 1, 0xFFFFFF);
    FillLine(dc, Width - 2, 1, Width - 1, Height - 1, 0xFFFFFF);

    // When fewer than two characters are left in view, the view steps back by two: with
    // FirstShownChar 6 and TypedCount 7 it becomes 4, and from 2 it becomes 0.
    if (FirstShownChar != 0 && TypedCount < FirstShownChar + 2)
        FirstShownChar = static_cast<std::uint16_t>(FirstShownChar > 2 ? FirstShownChar - 2 : 0);
    LONG width = 0;
    std::string marks = MarkText(dc, &width);
    CaretPosition = static_cast<int>(width) + kTextLeft;
    // The marks of the last characters stay in view: earlier ones scroll out two at a time.
    while (CaretPosition > Width - kTextLeft && FirstShownChar < TypedCount) {
        // The limit at TypedCount ends the loop even in a very narrow field, where no marks are
        // left to draw.
        FirstShownChar = static_cast<std::uint16_t>(std::min<int>(FirstShownChar + 2, TypedCount));
        marks = MarkText(dc, &width);
        CaretPosition = static_cast<int>(width) + kTextLeft;
    }
    const RECT inside{kBorder, kBorder, Width - kBorder, Height - kBorder};
    // The opaque rectangle removes the marks of the previous paint, and the clipping keeps a wide
    // text off the frame.
    ExtTextOut(dc, kTextLeft, kTextTop, ETO_OPAQUE | ETO_CLIPPED, &inside, marks.c_str(),
               static_cast<UINT>(marks.size()), nullptr);
    SetCaretPos(CaretPosition, kCaretTop);
    // A class device context keeps its selected font between paints, so the earlier one is put
    // back before the context is released.
    if (previousFont)
        SelectObject(dc, previousFont);
    EndPaint(window, &paint);
}

LRESULT MaskedEditWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        return 1;
    case WM_CREATE:
        return MaskedEditCreate(window);
    case WM_SETFOCUS:
        SetCaretPos(CaretPosition, kCaretTop);
        ShowCaret(window);
        return 0;
    case WM_KILLFOCUS:
        HideCaret(window);
        return 0;
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<char*>(lParam);
        // wParam counts the terminator, so zero is turned away before wParam - 1 can wrap. Five
        // typed characters and a buffer of 2 give one character and a zero, which is enough for
        // the prompt's timer.
        if (!buffer || wParam == 0)
            return 0;
        const std::size_t count = std::min<std::size_t>(TypedCount, wParam - 1);
        CopyBytes(buffer, TypedPassword, count);
        buffer[count] = '\0';
        return static_cast<LRESULT>(count);
    }
    case WM_PAINT:
        MaskedEditPaint(window);
        return 0;
    case WM_SETFONT:
        Font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETDLGCODE:
        // Asks the dialog manager to leave characters to the field as WM_CHAR instead of trying
        // them as mnemonics.
        return DLGC_WANTCHARS;
    case WM_CHAR:
        return MaskedEditAddChar(window, static_cast<char>(wParam));
    case WM_LBUTTONDOWN:
        SetFocus(window);
        return 0;
    case WM_CLEAR:
        // With the count already 0, the backspace removes nothing and just asks for a repaint.
        Wipe();
        return MaskedEditAddChar(window, '\b');
    case WM_DESTROY:
        Wipe();
        DestroyCaret();
        return 0;
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

int CopyBytes(void* target, const void* source, std::size_t count)
{
    // memcpy must not be given null pointers, even for zero bytes.
    if (count)
        std::memcpy(target, source, count);
    return 1;
}
