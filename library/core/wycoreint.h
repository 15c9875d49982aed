// Internal helpers shared by the library's modules (not part of the public interface).
#pragma once

#include "wycommon.h"

#include <cstdint>

namespace wy {

extern const char* const kLibraryMessages[276];

// While an object of this class lives on a thread, WYCheckStatus throws errors on that thread
// as if the throw-all switch were on. Lookups that must see failures as exceptions use it
// instead of flipping the process-wide switch, which other threads would see.
class ThrowAllScope {
public:
    ThrowAllScope();
    ~ThrowAllScope();
    ThrowAllScope(const ThrowAllScope&) = delete;
    ThrowAllScope& operator=(const ThrowAllScope&) = delete;
};

// True when WYCheckStatus throws errors on this thread.
bool ThrowingErrors();

// Throws the status as the library's exception type.
[[noreturn]] inline void Throw(unsigned long status) { throw static_cast<unsigned long>(status); }

// Allocator state, for the library stop and for tests.
std::uint32_t AllocatorBlockCount();
bool AllocatorLockExists();
bool IsLibraryBlock(const void* p);

// Library start and stop (the session's start and stop call them).
unsigned long StartLibrary(unsigned long version);
unsigned long StopLibrary();

// Throws 0xC000000B when the library is not started.
void RequireStarted();

}  // namespace wy

// Assertion with the expression's text and the module name (source file without extension).
#define WY_ASSERT(cond, module) WYAssert((cond) ? 1 : 0, #cond, module, __LINE__)
#define WY_ASSERT_TEXT(cond, text, module) WYAssert((cond) ? 1 : 0, text, module, __LINE__)
