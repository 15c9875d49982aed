// The notification library "QSFNotif": the engine's word on whether the handheld is the one
// synchronised before, and the password cache a conduit keeps between HotSyncs. Callers load
// it by name and look the functions up (these types); the declarations are for the library
// itself and for tests that link it.
//
// State: kept in the process while the library is loaded (it stays mapped after it is freed).
// When QSFNOTIF_DIR names a folder the same-device flag is kept there too, in "samedevice"
// (readable by the owner only), so that it lasts between HotSyncs. The password cache lives in
// the process's memory only, never in a file.
#pragma once

#include <cstdint>

extern "C" {

typedef std::int32_t (*GetIsSameDeviceFn)(void);
typedef void (*SetIsSameDeviceFn)(std::int32_t same);
typedef std::int32_t (*GetPasswordCacheFn)(char* buffer);
typedef void (*SetPasswordCacheFn)(const char* text);

#define QSFNOTIF_CACHE_SIZE 1024

// Nonzero when the handheld is the one synchronised before (1 until told otherwise).
std::int32_t GetIsSameDevice(void);
void SetIsSameDevice(std::int32_t same);
// Fills the 1024-byte buffer with the cache text ("" when none); answers nonzero when a
// password prompt is allowed (QSFNOTIF_NO_PROMPT unset).
std::int32_t GetPasswordCache(char* buffer);
// Keeps the text (at most 1023 bytes; a longer one empties the cache).
void SetPasswordCache(const char* text);
}
