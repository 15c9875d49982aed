// Memory blocks: inline and engine storage, bounded copies and structure conversions, moves,
// attaching to outside memory, shrinking; and the readers of stored words and record headers.
#include "wyapi20.h"
#include "wylibtest.h"
#include "npendrel.h"

#include <gtest/gtest.h>

#include <string>

using wytest::thrown;

namespace {

// Most tests prepare a block with fill and compare it through contents, so a check covers the
// whole block and not just the bytes an operation was meant to touch. The parameterised fixtures
// below derive from this one to use the same helpers.
class MemoryBlockTest : public wytest::SessionTest {
protected:
    // A block holding the bytes (allocated by the block: inline up to 24 bytes).
    static void fill(WYMemoryBlock* block, const std::string& bytes, int force = 0) {
        // A failing ASSERT leaves only this helper; the calling test carries on with the failure
        // recorded.
        ASSERT_EQ(block->Allocate(bytes.size(), force), 0UL);
        ASSERT_EQ(block->Write(bytes.size(), bytes.data(), 0), 0UL);
    }
    static std::string contents(const WYMemoryBlock& block) {
        std::string bytes(block.GetSize(), '\0');
        // Read refuses a count of zero, so an empty block gives an empty string without being
        // read.
        if (!bytes.empty()) {
            EXPECT_EQ(block.Read(bytes.size(), &bytes[0], 0), 0UL);
        }
        return bytes;
    }
};

}  // namespace

// 24 bytes is the inline limit: 25 take engine memory. A force argument of 1 takes engine memory
// even for 8 bytes.
TEST_F(MemoryBlockTest, SmallValuesStayInlineLargerOnesTakeEngineMemory) {
    WYMemoryBlock inline24;
    ASSERT_EQ(inline24.Allocate(24, 0), 0UL);
    EXPECT_TRUE(inline24.IsInline());
    BLOCKID id{};
    // Inline bytes live in the object itself, so there is no engine block to name and the call is
    // refused.
    EXPECT_EQ(inline24.GetBlockID(&id), WYERR_UNEXPECTED_CALL);
    WYMemoryBlock big;
    ASSERT_EQ(big.Allocate(25, 0), 0UL);
    EXPECT_FALSE(big.IsInline());
    WYMemoryBlock forced;
    ASSERT_EQ(forced.Allocate(8, 1), 0UL);
    EXPECT_FALSE(forced.IsInline());
    EXPECT_EQ(forced.GetBlockID(&id), 0UL);
    EXPECT_EQ(id.pool, forced.GetHandle());
    // A block that already holds memory refuses a second allocation, even of the same size.
    EXPECT_EQ(forced.Allocate(8, 1), WYERR_ALREADY_ALLOCATED);
    WYMemoryBlock empty;
    // An empty block is no error, unlike an inline one: it yields an id of zeros.
    EXPECT_EQ(empty.GetBlockID(&id), 0UL);
    EXPECT_EQ(id.pool, 0u);
    EXPECT_EQ(id.block, 0);
}

TEST_F(MemoryBlockTest, CopiesAndConversionsStayInsideTheBlock) {
    // The same limits must hold for both kinds of storage: 0 keeps the ten bytes inline, 1 puts
    // them in engine memory.
    for (int force : {0, 1}) {
        WYMemoryBlock block;
        fill(&block, "0123456789", force);
        char buffer[8] = {};
        // Four bytes from offset 7 would end at 11, one past the block. Reading and writing report
        // this overrun with different codes.
        EXPECT_EQ(block.Read(4, buffer, block.GetSize() - 3), WYERR_RT_INVALID);
        EXPECT_EQ(block.Write(4, buffer, block.GetSize() - 3), WYERR_CORRUPT);
        EXPECT_EQ(block.Read(0, buffer, 0), WYERR_INVALID_PARAMETER);
        EXPECT_EQ(block.Write(1, nullptr, 0), WYERR_INVALID_PARAMETER);
        DWORD value = 0;
        EXPECT_EQ(block.ReadODS(_DWORD, &value, 7), WYERR_RT_INVALID);
        EXPECT_EQ(block.WriteODS(_DWORD, &value, 7), WYERR_CORRUPT);
        // Offset 6 is the last at which a four-byte value fits, ending exactly at 10.
        EXPECT_EQ(block.ReadODS(_DWORD, &value, 6), 0UL);
        // The characters "6789" are the bytes 36 37 38 39 in hex, stored with the lowest byte
        // first.
        EXPECT_EQ(value, 0x39383736u);
        EXPECT_EQ(contents(block), "0123456789");
    }
}

// Moves count bytes starting at offset by a signed distance, within a block of six bytes.
struct MoveCase {
    unsigned long count;
    long distance;
    unsigned long offset;
    const char* result;  // nullptr: refused with 0xC0000024
};

class MoveTest : public MemoryBlockTest, public ::testing::WithParamInterface<MoveCase> {};

// A refused move must leave the block unchanged, so the contents are compared in both branches.
TEST_P(MoveTest, MovesOverlappingRunsOrRefusesToLeaveTheBlock) {
    WYMemoryBlock block;
    fill(&block, "\1\2\3\4\5\6");
    const MoveCase& c = GetParam();
    const unsigned long status = block.Move(c.count, c.distance, c.offset);
    if (c.result) {
        EXPECT_EQ(status, 0UL);
        EXPECT_EQ(contents(block), std::string(c.result, 6));
    } else {
        EXPECT_EQ(status, WYERR_CORRUPT);
        EXPECT_EQ(contents(block), "\1\2\3\4\5\6");
    }
}

// The first two cases overlap their own source. Moving 1 2 3 4 up by two must give 1 2 1 2 3 4; a
// plain forward copy would overwrite 3 and 4 before reading them and give 1 2 1 2 1 2. Bytes
// outside the destination keep their old values, as the final 5 6 of the first case shows. The
// third would end at byte 7 of 6.
INSTANTIATE_TEST_SUITE_P(Moves, MoveTest,
                         ::testing::Values(MoveCase{4, -2, 2, "\3\4\5\6\5\6"}, MoveCase{4, 2, 0, "\1\2\1\2\3\4"},
                                           MoveCase{4, 3, 0, nullptr},
                                           // a destination in front of the block is refused
                                           MoveCase{2, -3, 1, nullptr}));

// A count or a distance of zero is an error with a code of its own, not a move that quietly does
// nothing.
TEST_F(MemoryBlockTest, MovesOfNothingAreOutOfRange) {
    WYMemoryBlock block;
    fill(&block, "abcd");
    EXPECT_EQ(block.Move(0, 1, 0), WYERR_OUT_OF_RANGE);
    EXPECT_EQ(block.Move(1, 0, 0), WYERR_OUT_OF_RANGE);
}

TEST_F(MemoryBlockTest, AttachedBlocksReferToOutsideMemoryWithoutOwningIt) {
    MEMHANDLE h = 0;
    // The test owns this memory and frees it at the end; the blocks only refer to it.
    ASSERT_EQ(EngMemAlloc(0, 64, &h), 0);
    {
        WYMemoryBlock block;
        // Attach takes the offset first and then the length, so the block covers bytes 10 to 29 of
        // the 64.
        ASSERT_EQ(block.Attach(h, 10, 20), 0UL);
        ASSERT_EQ(block.Write(3, "xyz", 0), 0UL);
        WYMemoryBlock part;
        // Here the length comes first and then the offset: two bytes from offset 1 of "xyz" are
        // "yz".
        ASSERT_EQ(part.AttachPart(block, 2, 1), 0UL);
        EXPECT_EQ(contents(part), "yz");
        EXPECT_EQ(part.AttachPart(block, 10, 15), WYERR_CORRUPT);
        // An attached block shrinks by referring to fewer bytes; the memory stays as it was.
        ASSERT_EQ(block.Shrink(2, 1), 0UL);
        EXPECT_EQ(block.GetSize(), 2UL);
        WYMemoryBlock owner;
        fill(&owner, std::string(30, 'o'));
        // A block with memory of its own cannot be attached to something else.
        EXPECT_EQ(owner.Attach(h, 0, 4), WYERR_CORRUPT);
        ASSERT_EQ(block.Detach(), 0UL);
        EXPECT_TRUE(block.IsEmpty());
    }
    // By now the blocks are gone. The full size and the text at offset 10 show that neither
    // Shrink, Detach nor the destructors released or cut the outside memory.
    DWORD size = 0;
    EXPECT_EQ(EngMemGetSize(h, &size), 0);
    EXPECT_EQ(size, 64u);
    auto* p = static_cast<char*>(EngMemLock(h));
    EXPECT_EQ(std::string(p + 10, 3), "xyz");
    EngMemUnlock(h);
    EXPECT_EQ(EngMemFree(h), 0);
}

TEST_F(MemoryBlockTest, ShrinkMovesBetweenInlineAndEngineMemory) {
    WYMemoryBlock owned;
    fill(&owned, std::string(100, 'a') + "");
    // Shrinking to 10 bytes brings the block under the inline limit, so its contents move out of
    // engine memory into the object.
    ASSERT_EQ(owned.Shrink(10, 0), 0UL);
    EXPECT_TRUE(owned.IsInline());
    EXPECT_EQ(contents(owned), std::string(10, 'a'));
    WYMemoryBlock small;
    fill(&small, std::string(20, 'b'));
    // With a second argument of 1 the move goes the other way: the shorter contents end up in
    // engine memory although they would fit inline.
    ASSERT_EQ(small.Shrink(10, 1), 0UL);
    EXPECT_FALSE(small.IsInline());
    EXPECT_EQ(contents(small), std::string(10, 'b'));
    // Shrink cannot grow a block: 11 bytes asked of 10 raise an assertion instead of returning a
    // status.
    EXPECT_EQ(thrown([&] { small.Shrink(11, 0); }), WYERR_ASSERTION_FAILED);
}

TEST_F(MemoryBlockTest, CopyFromAndSwap) {
    WYMemoryBlock a;
    fill(&a, "abcdef", 1);
    WYMemoryBlock b;
    fill(&b, "12");
    // All of b is written at offset 3 of a, replacing "de". At offset 5 its two bytes would end at
    // 7 in a block of six.
    EXPECT_EQ(a.CopyFrom(b, 3, 0), 0UL);
    EXPECT_EQ(contents(a), "abc12f");
    EXPECT_EQ(a.CopyFrom(b, 5, 0), WYERR_CORRUPT);
    EXPECT_EQ(a.CopyFrom(b, 0, 3), WYERR_INVALID_PARAMETER);
    // The swap has to work across storage kinds: a was forced into engine memory, b is inline.
    EXPECT_EQ(a.Swap(b), 0UL);
    EXPECT_EQ(contents(a), "12");
    EXPECT_EQ(contents(b), "abc12f");
}

TEST_F(MemoryBlockTest, LockIsOneAtATime) {
    WYMemoryBlock block;
    fill(&block, "abc");
    // Lock returns a pointer already advanced by the offset given.
    EXPECT_EQ(static_cast<char*>(block.Lock(1))[0], 'b');
    EXPECT_EQ(thrown([&] { block.Lock(0); }), WYERR_ASSERTION_FAILED);
    block.Unlock();
    // The refused second Lock did not count, so the one Unlock above released the block and
    // another has nothing to release.
    EXPECT_EQ(thrown([&] { block.Unlock(); }), WYERR_ASSERTION_FAILED);
}

struct HeaderCase {
    // A std::string built with an explicit length, because the headers contain zero bytes that
    // would end a plain literal.
    std::string bytes;
    unsigned short signature;
    unsigned long length;
};

class RecordHeaderTest : public MemoryBlockTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(RecordHeaderTest, ReadsEachHeaderForm) {
    // Starts at a value no case expects, so a reader that never sets the length is caught.
    unsigned long length = 99;
    EXPECT_EQ(WYReadCDRecordHeader(GetParam().bytes.data(), &length), GetParam().signature);
    EXPECT_EQ(length, GetParam().length);
}

// The second byte picks the form. An ordinary value is the length itself: 85 06 is signature 0x85,
// length 6. FF makes the whole word the signature, with a 16-bit length after it: 46 00 is 70.
// Zero means a 32-bit length follows: 10 00 01 00 is 0x10010. A stored length of zero is reported
// as the size of the header, 4 or 6, so a walk over records still moves forward.
INSTANTIATE_TEST_SUITE_P(Headers, RecordHeaderTest,
                         ::testing::Values(HeaderCase{std::string("\x85\x06", 2), 0x85, 6},
                                           HeaderCase{std::string("\x82\xFF\x00\x00", 4), 0xFF82, 4},
                                           HeaderCase{std::string("\x82\xFF\x46\x00", 4), 0xFF82, 70},
                                           HeaderCase{std::string("\x95\x00\x10\x00\x01\x00", 6), 0x95, 0x10010},
                                           HeaderCase{std::string("\x95\x00\x00\x00\x00\x00", 6), 0x95, 6}));

// A null record gives signature 0 and sets the length to 0 instead of leaving the caller's 5 in
// place.
TEST_F(MemoryBlockTest, ANullRecordHasNoHeader) {
    unsigned long length = 5;
    EXPECT_EQ(WYReadCDRecordHeader(nullptr, &length), 0);
    EXPECT_EQ(length, 0UL);
    // Stored words have their lowest byte first, so 34 12 reads as 0x1234.
    EXPECT_EQ(WYReadODSWord("\x34\x12"), 0x1234);
    EXPECT_EQ(WYReadODSDword("\x78\x56\x34\x12"), 0x12345678UL);
}
