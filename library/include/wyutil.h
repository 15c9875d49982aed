// wyutil.h - small utilities: a scratch byte buffer on the C heap and the file name of a path.
#ifndef WYUTIL_H
#define WYUTIL_H

#include "wycommon.h"
#include "wystring.h"

// Owns one block of C-heap memory; the owner reads Buffer and Size directly.
class WYAPI WYByteBuffer {
public:
    // A block of size bytes, uninitialised. Throws WYERR_OUT_OF_RANGE (0xC000001A) for a size
    // of 0 and WYERR_NO_MEMORY (0xC0000028) when memory runs out.
    explicit WYByteBuffer(unsigned long size);
    // Frees the block.
    ~WYByteBuffer();
    // Frees the block; safe to repeat.
    void Free();
    // A block of the new size; with keep nonzero the first min(old, new) bytes are kept. Throws
    // as the constructor does; a failed allocation leaves the old block in place. Returns the
    // current block, which replaces any pointer to the old one.
    char* Resize(unsigned long size, int keep);

    char* Buffer = nullptr;  // The block (uninitialised bytes when new); null once freed.
    std::uint32_t Size = 0;  // The block's size in bytes; 0 once freed.

private:
    WYByteBuffer(const WYByteBuffer&) = delete;
    WYByteBuffer& operator=(const WYByteBuffer&) = delete;
};

// The last component of a path (separators: backslash, slash, colon); empty when the path ends
// with a separator or its last component is "." or "..".
WYAPI WYString WYGetFileNameFromPath(const WYString& path);

#endif
