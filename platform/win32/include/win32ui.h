// Headless windows, dialogs, message boxes, timers and help. Nothing is drawn: a window is a
// record (class, text, control ID, parent, children, state of a control), a modal dialog or
// message box is answered from a script (win32script.h) or, without one, by itself: its timers
// run on the settable clock until it ends, and a dialog with no timer running ends with
// IDCANCEL, a message box with its default button. Everything shown is recorded.
#pragma once

#include "win32base.h"
#include "win32module.h"

typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef WORD ATOM;
typedef DWORD COLORREF;
typedef struct WyGdiObject* HGDIOBJ;
typedef HGDIOBJ HBRUSH;
typedef HGDIOBJ HFONT;
typedef HGDIOBJ HBITMAP;
typedef HWND HDC;  // a window's device context is the window itself

typedef struct tagRECT {
    LONG left, top, right, bottom;
} RECT;
typedef struct tagPOINT {
    LONG x, y;
} POINT;
typedef struct tagSIZE {
    LONG cx, cy;
} SIZE;
typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
} PAINTSTRUCT;
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

typedef struct tagWNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASS;

// Cursors (LoadCursor with no module) and system colours.
#define IDC_ARROW 32512
#define IDC_IBEAM 32513
#define IDC_WAIT 32514
#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
// ExtTextOut options.
#define ETO_OPAQUE 0x0002u
#define ETO_CLIPPED 0x0004u

// Messages.
#define WM_CREATE 0x0001u
#define WM_DESTROY 0x0002u
#define WM_SETFOCUS 0x0007u
#define WM_KILLFOCUS 0x0008u
#define WM_PAINT 0x000Fu
#define WM_NCCREATE 0x0081u
#define WM_GETDLGCODE 0x0087u
#define WM_LBUTTONDOWN 0x0201u
#define WM_CLEAR 0x0303u
#define DLGC_WANTCHARS 0x0080u
#define WM_SETTEXT 0x000Cu
#define WM_GETTEXT 0x000Du
#define WM_GETTEXTLENGTH 0x000Eu
#define WM_CLOSE 0x0010u
#define WM_SETFONT 0x0030u
#define WM_GETFONT 0x0031u
#define WM_INITDIALOG 0x0110u
#define WM_COMMAND 0x0111u
#define WM_TIMER 0x0113u
#define WM_CHAR 0x0102u
#define WM_KEYDOWN 0x0100u
#define WM_USER 0x0400u
// Buttons, combo boxes, statics, progress bars, spin controls.
#define BN_CLICKED 0u
#define BM_GETCHECK 0x00F0u
#define BM_SETCHECK 0x00F1u
#define BST_UNCHECKED 0u
#define BST_CHECKED 1u
#define CB_ADDSTRING 0x0143u
#define CB_GETCOUNT 0x0146u
#define CB_GETCURSEL 0x0147u
#define CB_GETLBTEXT 0x0148u
#define CB_GETLBTEXTLEN 0x0149u
#define CB_RESETCONTENT 0x014Bu
#define CB_SETCURSEL 0x014Eu
#define CB_ERR (-1)
#define STM_SETICON 0x0170u
#define STM_GETICON 0x0171u
#define PBM_SETRANGE 0x0401u
#define PBM_SETPOS 0x0402u
#define PBM_SETSTEP 0x0404u
#define PBM_STEPIT 0x0405u
#define UDM_SETRANGE 0x0465u
// Dialog answers.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
// Message box types.
#define MB_OK 0x0000u
#define MB_OKCANCEL 0x0001u
#define MB_YESNOCANCEL 0x0003u
#define MB_YESNO 0x0004u
#define MB_ICONHAND 0x0010u
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x0020u
#define MB_ICONEXCLAMATION 0x0030u
#define MB_ICONINFORMATION 0x0040u
#define MB_DEFBUTTON1 0x0000u
#define MB_DEFBUTTON2 0x0100u
#define MB_DEFBUTTON3 0x0200u
#define MB_APPLMODAL 0x0000u
#define MB_SYSTEMMODAL 0x1000u
#define MB_TASKMODAL 0x2000u
#define MB_SETFOREGROUND 0x10000u
// System icons (LoadIcon with no module).
#define IDI_HAND 32513
#define IDI_QUESTION 32514
#define IDI_EXCLAMATION 32515
#define IDI_ASTERISK 32516
// Help commands.
#define HELP_CONTEXT 0x0001u
#define HELP_QUIT 0x0002u
#define HELP_FINDER 0x000Bu
// GetWindow relations.
#define GW_HWNDNEXT 2u
#define GW_CHILD 5u

#ifdef __cplusplus
extern "C" {
#endif

// --- Windows ---
// Makes a window: a top-level one (parent null) or a control of `parent` with the given
// control ID. The class names the platform uses ("#32770" dialogs, "Button", "ComboBox",
// "Edit", "Static", "msctls_progress32", "msctls_updown32") get their control behaviour.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR text, DWORD style, int x, int y,
                    int width, int height, HWND parent, UINT_PTR controlId, HINSTANCE instance,
                    LPVOID param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
HWND FindWindow(LPCSTR className, LPCSTR title);
HWND GetWindow(HWND window, UINT relation);
HWND GetParent(HWND window);
HWND GetDlgItem(HWND dialog, int controlId);
int GetDlgCtrlID(HWND window);
int GetClassName(HWND window, LPSTR buffer, int bufferSize);
BOOL SetWindowText(HWND window, LPCSTR text);
int GetWindowText(HWND window, LPSTR buffer, int bufferSize);
int GetWindowTextLength(HWND window);
BOOL SetDlgItemText(HWND dialog, int controlId, LPCSTR text);
UINT GetDlgItemText(HWND dialog, int controlId, LPSTR buffer, int bufferSize);
BOOL CheckDlgButton(HWND dialog, int controlId, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int controlId);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);
BOOL CloseWindow(HWND window);
// Sends a message: a dialog's procedure gets it, a control answers it from its state.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendDlgItemMessage(HWND dialog, int controlId, UINT message, WPARAM wParam, LPARAM lParam);
// The application's main window (null until one is set, e.g. by a driver).
HWND WyGetMainWindow(void);
void WySetMainWindow(HWND window);
// A system icon (module null, IDI_*), or null.
HICON LoadIcon(HINSTANCE instance, LPCSTR name);

// --- Dialogs ---
// Runs a modal dialog made from the template `templateId` of `module` (a resource module; see
// resources/include/wyresources.h): its controls are made, the procedure gets WM_INITDIALOG with
// `param`, then the script (or the dialog's timers) drives it until EndDialog. Answers the value
// given to EndDialog, or -1 when the template is missing.
INT_PTR DialogBoxParam(HINSTANCE module, int templateId, HWND parent, DLGPROC procedure,
                       LPARAM param);
// A modeless dialog: made and initialised, then left open until DestroyWindow.
HWND CreateDialogParam(HINSTANCE module, int templateId, HWND parent, DLGPROC procedure,
                       LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);

// --- Message boxes and help ---
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// Records the request (window, file, command, data); answers TRUE.
BOOL WinHelp(HWND window, LPCSTR helpFile, UINT command, UINT_PTR data);

// --- Timers and the clock ---
// A timer of a window fires WM_TIMER (or calls `procedure`) each `elapse` milliseconds of the
// stand-in's clock. Answers the timer ID, 0 when it cannot be started (see WyFailNextTimer).
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure);
BOOL KillTimer(HWND window, UINT_PTR id);
// Milliseconds of the stand-in's clock: 0 when the process starts; it moves only when a driver
// or test moves it, or while a modal dialog waits for its timers.
DWORD GetTickCount(void);

// --- Stand-in control ---
// Moves the clock forward, firing each timer that falls due, in time order.
void WyClockAdvance(DWORD milliseconds);
// Makes the next SetTimer fail (answer 0).
void WyFailNextTimer(void);
// Destroys every window, timer and record (between tests).
void WyUiReset(void);

// --- Window classes ---
// A class registered under a name: windows made with that class name get its procedure, which
// sees every message (WM_NCCREATE and WM_CREATE first; a window whose procedure refuses them is
// not made) and leaves the rest to DefWindowProc. The system class "Edit" can be read with
// GetClassInfo (module null); names compare without regard to ASCII case.
ATOM RegisterClass(const WNDCLASS* windowClass);
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* windowClass);
// The default handling of a message: what a window without a class procedure answers.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// --- Focus, caret and cursor ---
// SetFocus sends WM_KILLFOCUS to the window that had the focus and WM_SETFOCUS to the new one.
HWND SetFocus(HWND window);
HWND GetFocus(void);
// One caret for the process, owned by a window (its position and whether it is shown).
BOOL CreateCaret(HWND window, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret(void);
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(POINT* point);
BOOL ShowCaret(HWND window);
BOOL HideCaret(HWND window);
// A system cursor (module null, IDC_*), or null. SetCursor answers the cursor it replaces;
// every cursor set is recorded (wy::ui::CursorsSet).
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor(void);

// --- Painting ---
// Nothing is drawn on a screen: a window's display is the text last drawn into it with
// ExtTextOut (a window without a class procedure displays its own text). InvalidateRect paints
// at once (WM_PAINT). Text is measured in the stand-in's font: every character 8 pixels wide,
// 16 high. Controls of dialog templates are 160 by 20 pixels.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
BOOL GetClientRect(HWND window, RECT* rect);
COLORREF GetSysColor(int index);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF SetTextColor(HDC dc, COLORREF colour);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HBRUSH CreateSolidBrush(COLORREF colour);
BOOL DeleteObject(HGDIOBJ object);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int count, SIZE* size);
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const int* dx);
// The text a window displays (see above), copied as GetWindowText copies; its length.
int WyGetWindowDisplay(HWND window, LPSTR buffer, int bufferSize);

#ifdef __cplusplus
}
#endif
