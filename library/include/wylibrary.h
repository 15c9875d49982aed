// wylibrary.h - the library's interface version and its start and stop, which the session
// calls (wysession.h includes this header).
#ifndef WYLIBRARY_H
#define WYLIBRARY_H

#include "wycommon.h"

// Interface version of this library.
WYAPI unsigned long WYGetAPILibraryVersion();
// The library's name and release as text.
WYAPI const char* WYGetAPILibraryVersionText(int = 0);
// 1 while at least one session has started the library.
WYAPI int WYIsPendrelInitialized();
// Library start (first start: version check, random seed, handlers, allocator) and stop
// (last stop: the final sweep; 0xD00000FB when it found objects).
WYAPI unsigned long WYStartLibrary(unsigned long version);
// Counts one start down; the last stop sweeps the library objects still allocated: WYWARN_LEFTOVERS
// when it found some, else 0.
WYAPI unsigned long WYStopLibrary();

#endif
