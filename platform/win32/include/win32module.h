// Loading libraries by name at run time. A platform module name maps to a shared object: "\"
// becomes "/", a final ".dll" (any case) becomes ".so". A name without a folder is looked for,
// in this order, in the folders of PENDREL_MODULE_PATH (":" between them) and in the folder of
// this library, as "<name>.so" and "lib<name>.so" with the letter case ignored ("NPENDREL.DLL"
// finds libnpendrel.so). Every load and free is counted, so a test can see that a library was
// loaded and freed after each use.
#pragma once

#include "win32base.h"

typedef void (*FARPROC)(void);

#ifdef __cplusplus
extern "C" {
#endif

// The module, or null with GetLastError() = ERROR_MOD_NOT_FOUND.
HMODULE LoadLibrary(LPCSTR name);
BOOL FreeLibrary(HMODULE module);
// The exported function, or null with ERROR_PROC_NOT_FOUND.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);

// A string of a resource module's string table, copied with at most bufferSize-1 bytes and a
// terminating zero; the answer is the number of bytes copied, 0 when the module holds no such
// string (the buffer then holds an empty text). A resource module exports its table through
// `WyResourceString` (resources/include/wyresources.h).
int LoadString(HMODULE module, UINT id, LPSTR buffer, int bufferSize);

// --- Stand-in control ---
// How often a module whose name (the last path part, case ignored) is `name` was loaded and
// freed since the process started; and how many modules are loaded right now.
DWORD WyModuleLoads(LPCSTR name);
DWORD WyModuleFrees(LPCSTR name);
DWORD WyModulesLoaded(void);
// The shared object a module name resolves to ("" when none is found).
DWORD WyModuleResolve(LPCSTR name, LPSTR path, DWORD pathSize);

#ifdef __cplusplus
}
#endif
