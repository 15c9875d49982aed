// The process's command line and debug output.
#pragma once

#include "win32base.h"

#ifdef __cplusplus
extern "C" {
#endif

// The command line the process was started with ("" until a driver sets one).
LPCSTR GetCommandLine(void);
void WySetCommandLine(LPCSTR commandLine);
// Debug text: written to standard error when PENDREL_DEBUG_OUTPUT is set, else dropped.
void OutputDebugString(LPCSTR text);

#ifdef __cplusplus
}
#endif
