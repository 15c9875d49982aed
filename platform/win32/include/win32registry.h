// The registry stand-in: two trees of keys, under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, each
// key holding named values of the platform's value types. The trees live together in a file when
// the environment variable PENDREL_REGISTRY names one (read at first use, rewritten whole through
// a new file renamed over the old one after every change), else in memory for the life of the
// process.
//
// Key paths use "\" between key names; key names compare case-insensitively (ASCII), value
// names too. A key name holds at most 255 bytes, a value name 16383, a value's data 1 MiB; a
// longer name or value is ERROR_INVALID_PARAMETER, never cut. Keys nest at most 256 deep below a
// root: a deeper key is ERROR_INVALID_PARAMETER, and a file holding one is not read.
#pragma once

#include "win32base.h"

#define HKEY_CURRENT_USER ((HKEY)(std::uintptr_t)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(std::uintptr_t)0x80000002u)

// Value types.
#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_DWORD_BIG_ENDIAN 5u
#define REG_MULTI_SZ 7u

// Access rights (kept and checked: a key opened without the right to set values cannot set one).
#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu

#define REG_OPTION_NON_VOLATILE 0u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

#define WY_REG_MAX_KEY_NAME 255u
#define WY_REG_MAX_VALUE_NAME 16383u
#define WY_REG_MAX_DATA (1024u * 1024u)
#define WY_REG_MAX_DEPTH 256u

#ifdef __cplusplus
extern "C" {
#endif

typedef DWORD REGSAM;

// A last-write time (100-nanosecond intervals since 1601), as RegEnumKeyEx gives it.
typedef struct WyFileTime {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME;

LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, HKEY* result);
LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                    REGSAM access, const void* security, HKEY* result, LPDWORD disposition);
LONG RegCloseKey(HKEY key);
// Reads a value: type and data (data may be null to ask for the size). A buffer too small gives
// ERROR_MORE_DATA with *dataSize set to the size needed. A REG_SZ value read through this call
// comes with its terminating zero when the buffer has room for it.
LONG RegQueryValueEx(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                     LPDWORD dataSize);
LONG RegSetValueEx(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD dataSize);
LONG RegDeleteValue(HKEY key, LPCSTR valueName);
// Deletes a subkey that has no subkeys of its own.
LONG RegDeleteKey(HKEY key, LPCSTR subKey);
// The value at an index (values in the order they were first set): name (nameSize in: buffer
// size with room for the zero, out: length), type, data. ERROR_NO_MORE_ITEMS past the last.
LONG RegEnumValue(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                  LPDWORD type, LPBYTE data, LPDWORD dataSize);
// The subkey at an index (subkeys in name order), its class (always empty) and last-write time.
LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                  LPSTR keyClass, LPDWORD classSize, FILETIME* lastWrite);
LONG RegQueryInfoKey(HKEY key, LPSTR keyClass, LPDWORD classSize, LPDWORD reserved,
                     LPDWORD subKeys, LPDWORD maxSubKeyLen, LPDWORD maxClassLen, LPDWORD values,
                     LPDWORD maxValueNameLen, LPDWORD maxValueLen, LPDWORD securityDescriptor,
                     FILETIME* lastWrite);

// --- Stand-in control (drivers and tests) ---
// Forgets the tree and every open key, and reads it again from PENDREL_REGISTRY (or starts an
// empty one in memory).
void WyRegistryReset(void);
// Makes the n-th registry call from now named `function` ("RegSetValueEx" …) answer `status`
// (n counts from 1; 0 disarms). One armed failure at a time.
void WyRegistryFailCall(LPCSTR function, DWORD n, LONG status);
// Number of keys open right now (tests check that every key was closed).
DWORD WyRegistryOpenKeys(void);

#ifdef __cplusplus
}
#endif
