// What a resource module exports: its string table and its dialog templates, looked up by
// number. The module "Qrpk10EN" is the conduit's resource library; LoadString and
// DialogBoxParam (win32) read modules through these two functions.
#pragma once

#include <cstdint>

extern "C" {

// One control of a dialog template.
struct WyControlTemplate {
    int id;
    const char* className;  // "Button", "ComboBox", "Edit", "Static", "msctls_progress32" …
    const char* text;
    std::uint32_t style;    // for buttons: BS_ style (check box, radio button, push button)
};

struct WyDialogTemplate {
    int id;
    const char* title;
    const WyControlTemplate* controls;
    int controlCount;
};

// Button styles the stand-in tells apart.
#define WY_BS_PUSHBUTTON 0x0u
#define WY_BS_DEFPUSHBUTTON 0x1u
#define WY_BS_AUTOCHECKBOX 0x3u
#define WY_BS_AUTORADIOBUTTON 0x9u
#define WY_WS_GROUP 0x00020000u

// The text of string `id`, or null when the table has none.
typedef const char* (*WyResourceStringFn)(unsigned id);
// The dialog template `id`, or null.
typedef const WyDialogTemplate* (*WyResourceDialogFn)(int id);

const char* WyResourceString(unsigned id);
const WyDialogTemplate* WyResourceDialog(int id);
}
