// The masked edit field of the password prompt, window class "kvpassword": it keeps what is
// typed and shows only one to four marks for each character, so that its display gives away
// neither the password nor its length.
#pragma once

#include "win32ui.h"

#include <cstddef>
#include <cstdint>

// Most characters the field holds; further ones are ignored.
constexpr std::size_t kMaskedEditCapacity = 1024;

// Registers and unregisters the class (with the attributes of the system's "Edit" class).
int RegisterMaskedEditClass();
void UnregisterMaskedEditClass();

LRESULT MaskedEditWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT MaskedEditCreate(HWND window);
LRESULT MaskedEditAddChar(HWND window, char character);
void MaskedEditPaint(HWND window);
// Copies count bytes from source to target (which must not overlap); answers 1.
int CopyBytes(void* target, const void* source, std::size_t count);
