// The password prompt and the password cache the conduit keeps in the notification library
// between HotSyncs of one HotSync Manager process.
#pragma once

#include "win32ui.h"

#include <cstddef>
#include <cstdint>

// Dialog template, controls and texts of the prompt.
enum {
    kPasswordTemplate = 103,
    kPasswordUserControl = 1011,
    kPasswordEntryControl = 1012,
    kPasswordTimer = 1,
    kPasswordCountdownSeconds = 10,
    kWrongPasswordText = 3444,
    kNoPasswordGivenText = 3455,
    kPasswordTitleText = 3528,
};

// Statuses of the password handler: accepted, and no password given.
constexpr std::uint16_t kPasswordAccepted = 0;
constexpr std::uint16_t kNoPasswordGiven = 0x1728;
// The engine's answer (low 14 bits) for a wrong password.
constexpr std::uint16_t kWrongPassword = 0x1908;

// Largest password, in bytes, that the cache holds; longer ones are not cached.
constexpr std::size_t kMaxCachedPassword = 480;

// The cache text of a password: the bytes sealed (AES-256-GCM) with a key made at random for
// this process, as hexadecimal text. False when the password is too long or sealing fails.
bool EncodeCachedPassword(const char* password, std::size_t length, char* text, std::size_t textSize);
// Opens a cache text made by EncodeCachedPassword in this process. The text is read no further
// than its terminator or `textSize`; anything malformed, or sealed by another process, gives
// false. `password` (of `size` bytes) receives the bytes and a terminating zero.
bool DecodeCachedPassword(const char* text, std::size_t textSize, char* password, std::size_t size,
                          std::size_t* length);

// Runs the prompt: 1 when it ended with OK, else 0.
int ShowPasswordDialog(HWND parent);
INT_PTR PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ApplyEnteredPassword(HWND dialog, WPARAM command);
