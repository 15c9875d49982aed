// The core folder's internal interface: what the core modules share and what the folders above
// core use of it (not part of the public interface).
#pragma once

#include "wycommon.h"
#include "wylibrary.h"
#include "npendrel_types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class WYString;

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

// What the library status is about on this thread ("the extension ".RTF": no EDITIMP entry …):
// WYGetErrorMessageText adds it to the status's message while the status is the thread's last
// one given a detail. An empty text clears it.
void SetStatusDetail(unsigned long status, const std::string& detail);

// The result of a step that cannot be reported: a release or clean-up made while an earlier
// failure is being reported (the earlier one is what the caller gets), or a release in a
// destructor. It is dropped here, on purpose and visibly.
inline void Unreported(unsigned long) {}

// An engine handle passed as a pointer (its value carried in the pointer, as the public forms
// that take a void* handle do): 0 for null or for a value wider than 32 bits.
inline std::uint32_t HandleFromPointer(const void* pointer) {
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(pointer);
    return value > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(value);
}

// The first of two results that is not 0.
inline unsigned long FirstFailure(unsigned long first, unsigned long second) { return first ? first : second; }

// Item names compare as the engine compares them: byte for byte, ASCII letters without regard
// to case.
inline bool SameItemName(const char* a, std::size_t aLength, const char* b, std::size_t bLength) {
    if (aLength != bLength) return false;
    for (std::size_t i = 0; i < aLength; ++i) {
        char x = a[i], y = b[i];
        if (x == y) continue;
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + ('a' - 'A'));
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + ('a' - 'A'));
        if (x != y) return false;
    }
    return true;
}

// Throws the status as the library's exception type.
[[noreturn]] inline void Throw(unsigned long status) { throw static_cast<unsigned long>(status); }

// The header of a stored record at bytes (at least its first word readable): the size of its
// header form (6, 4 or 2 bytes: long, word or byte length), its signature and, when the header
// lies within available bytes, the record's length (a stored 0 counts as the header alone).
inline unsigned long RecordHeaderSize(const unsigned char* bytes) {
    const unsigned high = bytes[1];
    return high == 0 ? 6 : high == 0xFF ? 4 : 2;
}
inline unsigned short DecodeRecordHeader(const unsigned char* bytes, unsigned long header, unsigned long* length) {
    const unsigned short first = static_cast<unsigned short>(bytes[0] | bytes[1] << 8);
    unsigned long stored;
    if (header == 6)
        stored = static_cast<unsigned long>(bytes[2]) | static_cast<unsigned long>(bytes[3]) << 8 |
                 static_cast<unsigned long>(bytes[4]) << 16 | static_cast<unsigned long>(bytes[5]) << 24;
    else if (header == 4)
        stored = static_cast<unsigned long>(bytes[2]) | static_cast<unsigned long>(bytes[3]) << 8;
    else
        stored = first >> 8;
    *length = stored ? stored : header;
    return header == 2 ? static_cast<unsigned short>(first & 0xFF) : first;
}

// The status that an operation returns, or the one it throws.
template <class Operation>
unsigned long StatusOrThrown(Operation operation) {
    try {
        return operation();
    } catch (unsigned long status) {
        return status;
    }
}

// Erases up to `count` elements from `index` on. An index past the last element (or, unless
// `atEnd` allows it, at the end) is WYERR_SUBSCRIPT, reported; a count running past the end is
// cut to what is there and gives WYWARN_END_OF_DATA. `count` comes back as the number erased.
template <class T>
unsigned long EraseRange(std::vector<T>& items, unsigned long index, unsigned long& count, bool atEnd) {
    const auto size = static_cast<unsigned long>(items.size());
    if (index > size || (index == size && !atEnd)) return WYCheckStatus(WYERR_SUBSCRIPT);
    unsigned long status = 0;
    if (count > size - index) {
        count = size - index;
        status = WYWARN_END_OF_DATA;
    }
    items.erase(items.begin() + static_cast<long>(index), items.begin() + static_cast<long>(index + count));
    return status;
}

// Drops one counted reference to a body and deletes the body when that was the last one; true
// when it did. A count already at zero fails the assertion "RefCount > 0" of the module named.
bool ReleaseReference(WYBody* body, const char* module = "wycommon");

// Keeps an engine memory block locked while it lives; a null handle locks nothing.
class MemLock {
public:
    explicit MemLock(MEMHANDLE handle);
    ~MemLock();
    MemLock(const MemLock&) = delete;
    MemLock& operator=(const MemLock&) = delete;
    unsigned char* get() const { return address_; }

private:
    MEMHANDLE handle_;
    unsigned char* address_;
};

// Splits text at every character of separators into the engine bytes of its elements, leaving
// out empty ones; flags 1 trims the engine's spaces from each element, 2 splits at the first
// separator only. found tells whether any separator was met. The first failure is returned.
unsigned long SplitString(const WYString& text, const WYString& separators, unsigned short flags,
                          std::vector<std::string>* elements, bool* found);

// Allocator state, for the library stop and for tests.
std::uint32_t AllocatorBlockCount();
bool AllocatorLockExists();
bool IsLibraryBlock(const void* p);
// Bytes the allocator holds for small blocks to come (freed blocks and slab room not yet used):
// memory taken from the heap that a new object may occupy without the heap growing.
std::size_t IdleAllocatorBytes();

// Library start and stop (the session's start and stop call them).
unsigned long StartLibrary(unsigned long version);
unsigned long StopLibrary();

// Throws 0xC000000B when the library is not started.
void RequireStarted();

}  // namespace wy

// Assertion with the expression's text and the module name (source file without extension).
#define WY_ASSERT(cond, module) ((cond) ? (void)0 : WYAssert(0, #cond, module, __LINE__))
#define WY_ASSERT_TEXT(cond, text, module) ((cond) ? (void)0 : WYAssert(0, text, module, __LINE__))
