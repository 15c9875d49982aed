// Library utilities: the scratch byte buffer, the file name of a path, and engine memory locked
// for a scope.
#include "wycoreint.h"
#include "wyutil.h"
#include "npendrel.h"

#include <cstdlib>
#include <cstring>

namespace {

char* allocate(unsigned long size) {
    if (size == 0) wy::Throw(WYERR_OUT_OF_RANGE);
    if (size > 0xFFFFFFFFUL) wy::Throw(WYERR_NO_MEMORY);
    void* p = std::malloc(size);
    if (!p) wy::Throw(WYERR_NO_MEMORY);
    return static_cast<char*>(p);
}

}  // namespace

WYByteBuffer::WYByteBuffer(unsigned long size) {
    Buffer = allocate(size);
    Size = static_cast<std::uint32_t>(size);
}

WYByteBuffer::~WYByteBuffer() { Free(); }

void WYByteBuffer::Free() {
    std::free(Buffer);
    Buffer = nullptr;
    Size = 0;
}

char* WYByteBuffer::Resize(unsigned long size, int keep) {
    if (size == 0) wy::Throw(WYERR_OUT_OF_RANGE);
    if (Buffer && size == Size) return Buffer;
    char* block = allocate(size);
    if (keep && Buffer) std::memcpy(block, Buffer, size < Size ? size : Size);
    std::free(Buffer);
    Buffer = block;
    Size = static_cast<std::uint32_t>(size);
    return Buffer;
}

WYString WYGetFileNameFromPath(const WYString& path) {
    const WYString separators("\\/:");
    unsigned long position = 0;
    bool found = false;
    const unsigned long length = path.GetLength();
    while (position < length) {
        unsigned long at = 0;
        if (path.FindChar(separators, position, &at) != 0) break;
        position = at + 1;
        found = true;
    }
    if (!found) return path;
    WYString name;
    if (position >= length) return name;
    try {
        if (path.GetSubString(position, length - position, &name) != 0) return WYString();
    } catch (unsigned long) {
        return WYString();
    }
    if (WYStringCompare(name, WYString("."), 0) == 0 || WYStringCompare(name, WYString(".."), 0) == 0) return WYString();
    return name;
}

// ---- Engine memory locked for a scope ---------------------------------------------------------

wy::MemLock::MemLock(MEMHANDLE handle)
    : handle_(handle), address_(handle ? static_cast<unsigned char*>(EngMemLock(handle)) : nullptr) {}

// A failed unlock loses nothing here: the block's next lock reports a handle the engine no
// longer knows.
wy::MemLock::~MemLock() {
    if (address_) Unreported(EngMemUnlock(handle_));
}
