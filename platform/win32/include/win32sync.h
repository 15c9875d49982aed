// Critical sections, and which thread holds one (tests assert that a call was made under it).
#pragma once

#include "win32base.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct WyCriticalSection {
    void* lock;  // owned by the stand-in between Initialize and Delete
} CRITICAL_SECTION;

void InitializeCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
// TRUE when the calling thread holds the section.
BOOL WyCriticalSectionHeld(const CRITICAL_SECTION* section);
// TRUE when the calling thread holds any critical section right now.
BOOL WyAnyCriticalSectionHeld(void);

#ifdef __cplusplus
}
#endif
