// Engine memory handles and stored structures.
#include "npendrel.h"
#include "npendrel_test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(EngineMemory, AllocateLockWriteReallocFree) {
    MEMHANDLE h = NULLHANDLE;
    ASSERT_EQ(EngMemAlloc(0, 16, &h), 0);
    ASSERT_NE(h, NULLHANDLE);
    auto* p = static_cast<char*>(EngMemLock(h));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "0123456789abcdef", 16);
    EXPECT_EQ(EngMemUnlock(h), 0);
    ASSERT_EQ(EngMemRealloc(h, 4096), 0);
    DWORD size = 0;
    EXPECT_EQ(EngMemGetSize(h, &size), 0);
    EXPECT_EQ(size, 4096u);
    p = static_cast<char*>(EngMemLock(h));
    EXPECT_EQ(std::memcmp(p, "0123456789abcdef", 16), 0);
    EXPECT_EQ(p[100], 0);  // grown bytes are zero
    EngMemUnlock(h);
    EXPECT_EQ(EngMemFree(h), 0);
    EXPECT_EQ(EngTestLiveMemHandles(), 0u);
}

TEST(EngineMemory, LocksNestAndALockedBlockNeverMoves) {
    MEMHANDLE h;
    ASSERT_EQ(EngMemAlloc(0, 8, &h), 0);
    void* a = EngMemLock(h);
    void* b = EngMemLock(h);
    EXPECT_EQ(a, b);
    EXPECT_EQ(EngMemRealloc(h, 1 << 20) & ERR_MASK, ERR_LOCKED);
    EXPECT_EQ(EngMemRealloc(h, 4), 0);  // shrinking keeps the address
    EXPECT_EQ(EngMemLock(h), a);
    EXPECT_EQ(EngMemUnlock(h), 0);
    EXPECT_EQ(EngMemUnlock(h), 0);
    EXPECT_EQ(EngMemUnlock(h), 0);
    EXPECT_EQ(EngMemUnlock(h) & ERR_MASK, ERR_BAD_PARAM);  // not locked any more
    EXPECT_EQ(EngMemRealloc(h, 1 << 20), 0);
    EXPECT_EQ(EngMemFree(h), 0);
}

// Small blocks keep their bytes in the block's own allocation, larger ones apart: on either
// side of that line (4 KiB) a block is zeroed, keeps its bytes as it grows and moves, and is
// found from an address into it (as the list calls find it) wherever its bytes are now.
TEST(EngineMemory, BlocksOfEverySizeGrowKeepTheirBytesAndAreFoundByAddress) {
    for (DWORD start : {1u, 98u, 4096u, 4097u}) {
        SCOPED_TRACE(start);
        MEMHANDLE h = NULLHANDLE;
        ASSERT_EQ(EngMemAlloc(0, start, &h), 0);
        auto* p = static_cast<unsigned char*>(EngMemLock(h));
        ASSERT_NE(p, nullptr);
        for (DWORD i = 0; i < start; ++i) EXPECT_EQ(p[i], 0) << i;
        for (DWORD i = 0; i < start; ++i) p[i] = static_cast<unsigned char>(i * 7);
        EngMemUnlock(h);
        // A neighbour made meanwhile is not disturbed by the growth.
        MEMHANDLE other = NULLHANDLE;
        ASSERT_EQ(EngMemAlloc(0, 16, &other), 0);
        std::memset(EngMemLock(other), 0x5A, 16);
        EngMemUnlock(other);
        for (DWORD size : {start + 1, 2 * start + 4096, 200000u}) {
            ASSERT_EQ(EngMemRealloc(h, size), 0);
            p = static_cast<unsigned char*>(EngMemLock(h));
            for (DWORD i = 0; i < start; ++i) ASSERT_EQ(p[i], static_cast<unsigned char>(i * 7)) << size << " " << i;
            EXPECT_EQ(p[size - 1], 0);
            EngMemUnlock(h);
        }
        const auto* n = static_cast<const unsigned char*>(EngMemLock(other));
        for (int i = 0; i < 16; ++i) EXPECT_EQ(n[i], 0x5A);
        EngMemUnlock(other);
        EngMemFree(other);
        EngMemFree(h);
    }
    // A list made small, looked up by its address, then grown by inserts until its bytes move
    // out of their first allocation: read by its new address, every entry is there.
    MEMHANDLE h = NULLHANDLE;
    void* list = nullptr;
    WORD size = 0;
    ASSERT_EQ(EngListCreate(1, 3, TRUE, &h, &list, &size), 0);
    ASSERT_EQ(EngListSetEntry(list, TRUE, 0, "abc", 3), 0);
    EngMemUnlock(h);
    const std::string text(200, 't');
    for (WORD i = 1; i <= 40; ++i) ASSERT_EQ(EngListInsertEntry(h, TRUE, &size, i, text.data(), 200), 0) << i;
    EXPECT_GT(size, 4096);
    list = EngMemLock(h);
    EXPECT_EQ(EngListGetCount(list, TRUE), 41);
    char* entry = nullptr;
    WORD length = 0;
    ASSERT_EQ(EngListGetEntry(list, TRUE, 0, &entry, &length), 0);
    EXPECT_EQ(std::string(entry, length), "abc");
    ASSERT_EQ(EngListGetEntry(list, TRUE, 40, &entry, &length), 0);
    EXPECT_EQ(std::string(entry, length), text);
    EngMemUnlock(h);
    EngMemFree(h);
    EXPECT_EQ(EngTestLiveMemHandles(), 0u);
}

// The move version stays while addresses hold (locks, shrinking, growing in place) and changes
// when a block moves or is freed.
TEST(EngineMemory, TheMoveVersionChangesWhenABlockMovesOrIsFreed) {
    const auto version = [] {
        DWORD v[2] = {0, 0};
        EngMemGetMoveVersion(v);
        return (uint64_t{v[1]} << 32) | v[0];
    };
    MEMHANDLE h;
    ASSERT_EQ(EngMemAlloc(0, 64, &h), 0);
    const uint64_t before = version();
    EngMemLock(h);
    EngMemUnlock(h);
    EXPECT_EQ(EngMemRealloc(h, 16), 0);
    EXPECT_EQ(EngMemRealloc(h, 64), 0);  // back within what the block has
    EXPECT_EQ(version(), before);
    EXPECT_EQ(EngMemRealloc(h, 1 << 20), 0);
    const uint64_t moved = version();
    EXPECT_NE(moved, before);
    EXPECT_EQ(EngMemFree(h), 0);
    EXPECT_NE(version(), moved);
    EngMemGetMoveVersion(nullptr);  // nothing to fill: nothing happens
}

TEST(EngineMemory, BadAndFreedHandlesGiveAStatus) {
    MEMHANDLE h;
    ASSERT_EQ(EngMemAlloc(0, 8, &h), 0);
    ASSERT_EQ(EngMemFree(h), 0);
    DWORD size;
    for (MEMHANDLE bad : {h, MEMHANDLE{0}, MEMHANDLE{0x7FFFFFFF}}) {
        EXPECT_EQ(EngMemLock(bad), nullptr);
        EXPECT_EQ(EngMemUnlock(bad) & ERR_MASK, ERR_BAD_HANDLE);
        EXPECT_EQ(EngMemFree(bad) & ERR_MASK, ERR_BAD_HANDLE);
        EXPECT_EQ(EngMemRealloc(bad, 4) & ERR_MASK, ERR_BAD_HANDLE);
        EXPECT_EQ(EngMemGetSize(bad, &size) & ERR_MASK, ERR_BAD_HANDLE);
    }
    // A new block in the freed slot does not answer to the old handle.
    MEMHANDLE again;
    ASSERT_EQ(EngMemAlloc(0, 8, &again), 0);
    EXPECT_NE(again, h);
    EXPECT_EQ(EngMemLock(h), nullptr);
    EngMemFree(again);
}

TEST(EngineMemory, AllocationFailureCanBeInjected) {
    EngTestResetCounts();  // the count below is of this test's calls
    EngTestFailCall("EngMemAlloc", 2, ERR_MEMORY);
    MEMHANDLE a = 0, b = 0;
    EXPECT_EQ(EngMemAlloc(0, 8, &a), 0);
    EXPECT_EQ(EngMemAlloc(0, 8, &b), ERR_MEMORY);
    EXPECT_EQ(EngTestCallCount("EngMemAlloc"), 2u);
    EngMemFree(a);
}

TEST(EngineOds, LengthsAndCursorMovement) {
    EXPECT_EQ(ODSLength(_WORD), 2);
    EXPECT_EQ(ODSLength(_DWORD), 4);
    EXPECT_EQ(ODSLength(_IDTABLE_HEADER), 22);
    EXPECT_EQ(ODSLength(_NUMBER), 8);
    EXPECT_EQ(ODSLength(_TIMEDATE), 8);
    EXPECT_EQ(ODSLength(_LIST), 2);
    EXPECT_EQ(ODSLength(_CDDESIGNINFO), 24);
    EXPECT_EQ(ODSLength(_CDAUTOLAUNCH), 50);
    EXPECT_EQ(ODSLength(9999), 0);
    unsigned char stored[] = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xEE};
    void* cursor = stored;
    WORD w = 0;
    DWORD d = 0;
    EngOdsRead(&cursor, _WORD, &w, 1);
    EngOdsRead(&cursor, _DWORD, &d, 1);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(d, 0x12345678u);
    EXPECT_EQ(cursor, static_cast<void*>(stored + 6));
    unsigned char out[6] = {};
    cursor = out;
    WORD words[3] = {1, 0x0203, 0xFFFF};
    EngOdsWrite(&cursor, _WORD, words, 3);
    EXPECT_EQ(cursor, static_cast<void*>(out + 6));
    EXPECT_EQ(out[2], 0x03);
    EXPECT_EQ(out[3], 0x02);
    void* before = cursor;
    EngOdsWrite(&cursor, 9999, words, 1);  // unknown type: nothing happens
    EXPECT_EQ(cursor, before);
}

// The stored lengths of the rich-text structures are those their record layouts fix.
TEST(EngineOds, RichTextStructureLengths) {
    const struct {
        WORD type;
        WORD length;
    } kLengths[] = {{_CDLINK, 6},          {_CDLINKEXPORT2, 44},   {_CDPARAGRAPH, 2},      {_CDPABDEFINITION, 70},
                    {_CDPABREFERENCE, 4},  {_CDFIELD_PRE_36, 34},  {_CDTEXT, 8},           {_CDFIELD, 36},
                    {_CDFONTTABLE, 6},     {_CDFACE, 34},          {_CDBITMAPHEADER, 38},  {_CDBITMAPSEGMENT, 18},
                    {_CDCOLORTABLE, 6},    {_CDPATTERNTABLE, 6},   {_CDGRAPHIC, 28},       {_CDPMMETAHEADER, 22},
                    {_CDWINMETAHEADER, 22}, {_CDMACMETAHEADER, 16}, {_CDCGMMETA, 16},      {_CDWINMETASEG, 10},
                    {_CDTABLEBEGIN, 14},   {_CDTABLECELL, 18},     {_CDTABLEEND, 6},       {_CDSTYLENAME, 44},
                    {_CDOLEBEGIN, 18},     {_CDOLEEND, 8},         {_CDHOTSPOTBEGIN, 12},  {_CDHOTSPOTEND, 2},
                    {_CDEXTFIELD, 20},     {_CDPABHIDE, 16},       {_CDPABFORMULAREF, 6},  {_CDEFFECTDATA, 8},
                    {_CDACTIVEOBJECT, 52}, {_CDACTIVEOBJECTPARAM, 6}, {_CDACTIVEOBJECTLINK, 8},
                    {_CDTRANSPARENTTABLE, 10}, {_CDANCHOR, 10},    {_CDALTTEXT, 12}};
    for (const auto& entry : kLengths) EXPECT_EQ(ODSLength(entry.type), entry.length) << entry.type;
    // A whole structure is converted as its bytes, in one step.
    unsigned char record[70];
    for (int i = 0; i < 70; ++i) record[i] = static_cast<unsigned char>(i);
    unsigned char copy[70] = {};
    void* cursor = record;
    EngOdsRead(&cursor, _CDPABDEFINITION, copy, 1);
    EXPECT_EQ(cursor, static_cast<void*>(record + 70));
    EXPECT_EQ(std::memcmp(record, copy, 70), 0);
}
