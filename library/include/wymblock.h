// wymblock.h - memory blocks: the bytes of one binary value (a rich-text record, an item
// value, a font table), held inline up to 24 bytes, in engine memory the block allocated, or
// as a run of an outside engine block; and the readers of the smallest stored items (a 16-bit
// and a 32-bit value, the header of a rich-text record).
#ifndef WYMBLOCK_H
#define WYMBLOCK_H

#include "wycommon.h"
#include "npendrel_types.h"

#define WYERR_RT_INVALID 0xC000009DUL  // "Rich text object is invalid" (a read past a block's end)

// A block of bytes. Not a library object: it is embedded by value in the classes that use it.
// At most one lock is open at a time; every copying or converting operation locks and unlocks
// the block itself. Status operations return their errors and, in throw-all mode, throw them.
class WYAPI WYMemoryBlock {
public:
    // The bytes a block holds inline.
    static constexpr unsigned long kInlineSize = 24;

    // An empty block.
    WYMemoryBlock();
    // Frees what the block allocated (Clear).
    virtual ~WYMemoryBlock();
    WYMemoryBlock(const WYMemoryBlock&) = delete;
    WYMemoryBlock& operator=(const WYMemoryBlock&) = delete;

    // Unlocks, frees what the block allocated and empties it; 0.
    virtual unsigned long Clear();
    // Owns size bytes: inline up to 24 bytes unless force is set, else engine memory.
    unsigned long Allocate(unsigned long size, int force);
    // Frees what the block allocated (an attached block only forgets the outside memory).
    unsigned long Free();
    // 1 when the block holds nothing, else 0.
    int IsEmpty() const { return Handle == 0 && Size == 0; }
    // 1 while a lock is open, else 0.
    int IsLocked() const { return Locked != 0; }
    // 1 when the bytes are held inline, else 0.
    int IsInline() const;
    // 1 when the block allocated its memory itself (and frees it), else 0.
    int IsAllocatedByThisClass() const { return AllocatedByThisClass != 0; }
    // Hands the engine memory the block allocated to a new owner (a note record that took it as
    // an item value): the block then only refers to it and never frees it.
    void Disown() { AllocatedByThisClass = 0; }
    // The number of bytes.
    unsigned long GetSize() const { return Size; }
    // The engine memory block (0 for an inline block).
    MEMHANDLE GetHandle() const { return Handle; }
    // The bytes' offset within the engine memory block.
    unsigned long GetOffset() const { return Offset; }
    // The address of byte offset; the block stays locked until Unlock.
    void* Lock(unsigned long offset);
    // Closes the open lock.
    void Unlock();
    // The engine block identifier (handle and 16-bit offset) of a block in engine memory.
    unsigned long GetBlockID(BLOCKID* blockid) const;
    // Copies count bytes from offset into the buffer: a count of 0 or a null buffer
    // WYERR_INVALID_PARAMETER, a range past the end WYERR_RT_INVALID.
    unsigned long Read(unsigned long count, void* buffer, unsigned long offset) const;
    // Copies count bytes from the buffer to offset; a range past the end: WYERR_RT_INVALID.
    unsigned long Write(unsigned long count, const void* buffer, unsigned long offset);
    // One stored structure of the type at offset, converted to or from memory form.
    unsigned long ReadODS(unsigned short type, void* destination, unsigned long offset) const;
    // Writes the memory form of one structure of the type at offset in stored form; status.
    unsigned long WriteODS(unsigned short type, const void* source, unsigned long offset);
    // Reduces the size to newSize (force keeps it in engine memory).
    unsigned long Shrink(unsigned long newSize, int force);
    // Refers to size bytes at offset of an outside engine block (size 0 keeps the block as it
    // is); 0xC0000024 when the block owns memory.
    unsigned long Attach(MEMHANDLE handle, unsigned long offset, unsigned long size);
    // Lets go of outside memory: the block becomes empty (an owning block is refused).
    unsigned long Detach();
    // Refers to count bytes at offset of another block (an inline one is copied).
    unsigned long AttachPart(const WYMemoryBlock& other, unsigned long count, unsigned long offset);
    // Moves bufsize bytes at thisoffset by distance bytes inside the block (overlap-safe).
    unsigned long Move(unsigned long bufsize, long distance, unsigned long thisoffset);
    // Copies count bytes (0: all) of other to offset of this block.
    unsigned long CopyFrom(const WYMemoryBlock& other, unsigned long offset, unsigned long count);
    // Exchanges the whole state with other; 0.
    unsigned long Swap(WYMemoryBlock& other);

private:
    // The address of byte offset without the lock bookkeeping (the block is locked).
    unsigned char* AddressOf(unsigned long offset) const;
    void LockRaw() const;
    void UnlockRaw() const;

    MEMHANDLE Handle = 0;
    std::uint32_t Offset = 0;
    unsigned char InlineBytes[kInlineSize] = {};
    std::uint32_t Size = 0;
    mutable std::int32_t Locked = 0;
    std::int32_t AllocatedByThisClass = 0;
};

// One 32-bit and one 16-bit value read in stored form at p.
WYAPI unsigned long WYReadODSDword(const void* p);
// The 16-bit value in stored form at p.
WYAPI unsigned short WYReadODSWord(const void* p);
// The signature and length of the rich-text record at record: a first word with high byte
// 0x00 has a 32-bit length after it (6-byte header), 0xFF a 16-bit length (4 bytes), any other
// high byte is itself the length (2 bytes; only the low byte is the signature). A stored
// length of 0 is reported as the header's size. A null record gives 0 and length 0.
WYAPI unsigned short WYReadCDRecordHeader(const void* record, unsigned long* length);

#endif
