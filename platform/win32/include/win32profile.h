// Profile (ini) files and file deletion. Names may use "\" or "/" between folders. An ini file
// is "[section]" lines followed by "key=value" lines; section and key names match without
// regard to case.
#pragma once

#include "win32base.h"

#ifdef __cplusplus
extern "C" {
#endif

// Copies the entry (or `defaultValue` when the file, section or key is missing) into the
// buffer, cut to size - 1 bytes; answers the number of bytes copied.
DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                              LPCSTR fileName);
// The decimal number at the start of the entry (leading blanks and a sign allowed), or
// `defaultValue` when the entry is missing.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
// Writes (or with a null value removes) one entry, making the file and section when needed. A
// section, key or value holding a line break is refused (FALSE, ERROR_INVALID_PARAMETER) and the
// file is left as it was.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
BOOL DeleteFile(LPCSTR fileName);

#ifdef __cplusplus
}
#endif
