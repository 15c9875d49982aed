// The library allocator: block list, foreign blocks, the final sweep, thread safety.
#include "testbodies.h"
#include "wycoreint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

class AllocatesInDestructor : public WYPendrelClass {
public:
    explicit AllocatesInDestructor(unsigned long* seen) : seen_(seen) {}
    ~AllocatesInDestructor() override {
        try {
            delete new Plain();
        } catch (unsigned long status) {
            *seen_ = status;
        }
    }
    WYCLASSID GetClassID() const override { return WYCLASSID_WYPENDRELCLASS; }

private:
    unsigned long* seen_;
};

}  // namespace

TEST(Allocator, DeleteOfNullDoesNothingAndForeignBlocksAreRefused) {
    WYDelete(nullptr);
    auto* mine = new Plain();
    std::uint32_t before = wy::AllocatorBlockCount();
    void* foreign = std::malloc(64);
    try {
        WYDelete(foreign);
        FAIL() << "expected 0xC000002C";
    } catch (unsigned long status) {
        EXPECT_EQ(status, 0xC000002CUL);
    }
    std::free(foreign);
    EXPECT_EQ(wy::AllocatorBlockCount(), before);
    delete mine;
    EXPECT_EQ(wy::AllocatorBlockCount(), before - 1);
}

TEST(Allocator, BlocksLeaveTheListFromHeadMiddleAndOldestEnd) {
    std::vector<int> order;
    Plain* p[5];
    for (int i = 0; i < 5; ++i) p[i] = new Plain(i, &order);
    delete p[4];  // head
    delete p[2];  // middle
    delete p[0];  // oldest
    order.clear();
    EXPECT_EQ(WYDeleteAllObjects(), 2);
    EXPECT_EQ(order, (std::vector<int>{3, 1}));  // newest first
    EXPECT_EQ(wy::AllocatorBlockCount(), 0u);
}

// A block taken out of the list by hand (head, middle, oldest) is passed over by the sweep and
// still freed by WYDelete; memory that is no block of WYNew is refused.
TEST(Allocator, BlocksUnlinkedByHandAreLeftToTheirOwner) {
    const auto headerOf = [](void* p) { return static_cast<char*>(p) - WYBLOCK_HEADER_SIZE; };
    std::vector<int> order;
    Plain* p[5];
    for (int i = 0; i < 5; ++i) p[i] = new Plain(i, &order);
    for (int i : {4, 2, 0}) WYUnlinkBlock(headerOf(p[i]));
    WYUnlinkBlock(headerOf(p[2]));  // a second time: already out of the list, nothing happens
    order.clear();
    EXPECT_EQ(WYDeleteAllObjects(), 2);
    EXPECT_EQ(order, (std::vector<int>{3, 1}));
    EXPECT_EQ(wy::AllocatorBlockCount(), 3u);
    for (int i : {4, 2, 0}) delete p[i];
    EXPECT_EQ(wy::AllocatorBlockCount(), 0u);

    void* foreign = std::malloc(64);
    unsigned long status = 0;
    try {
        WYUnlinkBlock(foreign);
    } catch (unsigned long thrown) {
        status = thrown;
    }
    EXPECT_EQ(status, 0xC000002CUL);
    std::free(foreign);
}

TEST(Allocator, SweepOfAnEmptyListTakesNothing) { EXPECT_EQ(WYDeleteAllObjects(), 0); }

TEST(Allocator, AllocationDuringTheSweepIsRefused) {
    unsigned long seen = 0;
    new AllocatesInDestructor(&seen);
    EXPECT_EQ(WYDeleteAllObjects(), 1);
    EXPECT_EQ(seen, 0xC000002BUL);
    delete new Plain();  // allowed again afterwards
}

TEST(Allocator, HeldBodySurvivesTheSweepAndTheLockLivesUntilItIsFreed) {
    WYMemoryInit();
    int closes = 0, deaths = 0;
    CountingHandle handle(new CountingBody(&closes, &deaths));
    new Plain();
    EXPECT_EQ(WYDeleteAllObjects(), 2);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(deaths, 0);
    EXPECT_TRUE(handle.body()->closed);
    WYMemoryTerm();
    EXPECT_EQ(wy::AllocatorBlockCount(), 1u);
    EXPECT_TRUE(wy::AllocatorLockExists());
    EXPECT_EQ(WYDeleteAllObjects(), 0);  // the body is no longer in the list
    EXPECT_EQ(handle.DeleteBody(), 1);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(wy::AllocatorBlockCount(), 0u);
    EXPECT_FALSE(wy::AllocatorLockExists());
}

TEST(Allocator, CountsStayExactUnderConcurrentUse) {
    WYMemoryInit();
    auto work = [] {
        for (int i = 0; i < 20000; ++i) {
            auto* a = new Plain(i);
            auto* b = new Plain(i);
            delete a;
            delete b;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back(work);
    for (auto& t : threads) t.join();
    EXPECT_EQ(wy::AllocatorBlockCount(), 0u);
    EXPECT_EQ(WYDeleteAllObjects(), 0);
}

TEST(Allocator, ManyLiveBlocksFreedInAnyOrderStayKnown) {
    // Enough blocks for the registry to grow several times and for its entries to collide;
    // they are freed in a scrambled order, and the others must stay known all along.
    constexpr int kBlocks = 5000;
    std::vector<Plain*> blocks;
    for (int i = 0; i < kBlocks; ++i) blocks.push_back(new Plain(i));
    std::vector<bool> freed(kBlocks, false);
    for (int n = 0; n < kBlocks; ++n) {
        const int i = static_cast<int>((static_cast<long long>(n) * 7919) % kBlocks);
        delete blocks[i];
        freed[i] = true;
        if (n % 500 == 0) {
            for (int j = 0; j < kBlocks; ++j) {
                if (!freed[j]) {
                    ASSERT_TRUE(wy::IsLibraryBlock(blocks[j])) << j << " after " << n;
                }
            }
        }
    }
    EXPECT_EQ(wy::AllocatorBlockCount(), 0u);
}

TEST(Allocator, AFreedBlockIsForeignUntilItIsHandedOutAgain) {
    // Small blocks go back to a pool and large ones to the heap: either way a freed block is
    // no longer the allocator's, and a block made again in its place is counted anew.
    const std::uint32_t before = wy::AllocatorBlockCount();
    for (const unsigned int size : {1u, 40u, 512u, 513u, 4096u}) {
        void* first = WYNew(size);
        std::memset(first, 0xA5, size);
        WYDelete(first);
        EXPECT_FALSE(wy::IsLibraryBlock(first)) << size;
        EXPECT_THROW(WYDelete(first), unsigned long) << size;
        void* again = WYNew(size);
        std::memset(again, 0x5A, size);
        EXPECT_TRUE(wy::IsLibraryBlock(again)) << size;
        EXPECT_EQ(wy::AllocatorBlockCount(), before + 1) << size;
        WYDelete(again);
    }
    EXPECT_EQ(wy::AllocatorBlockCount(), before);
}

TEST(Allocator, BlocksCrossThreadsAndOutliveTheThreadThatMadeThem) {
    // Blocks made on threads that have ended are freed on another, or left to the sweep;
    // their counts stay exact and a later thread allocates again.
    const std::uint32_t before = wy::AllocatorBlockCount();
    std::vector<int> order;
    std::vector<Plain*> made;
    for (int t = 0; t < 3; ++t) {
        std::thread([&, t] {
            for (int i = 0; i < 100; ++i) made.push_back(new Plain(t * 100 + i));
        }).join();
    }
    EXPECT_EQ(wy::AllocatorBlockCount(), before + 300);
    for (std::size_t i = 0; i < made.size(); i += 2) delete made[i];
    EXPECT_EQ(wy::AllocatorBlockCount(), before + 150);
    std::thread([&] { made.push_back(new Plain(1000, &order)); }).join();
    EXPECT_EQ(WYDeleteAllObjects(), static_cast<int>(before) + 151);
    EXPECT_EQ(order, (std::vector<int>{1000}));
    EXPECT_EQ(wy::AllocatorBlockCount(), 0u);
}

TEST(Allocator, APointerIntoABlockIsForeign) {
    for (const unsigned int size : {64u, 4096u}) {
        char* block = static_cast<char*>(WYNew(size));
        for (const unsigned int offset : {16u, 32u, size}) {
            EXPECT_FALSE(wy::IsLibraryBlock(block + offset)) << size << " + " << offset;
            EXPECT_THROW(WYDelete(block + offset), unsigned long) << size << " + " << offset;
        }
        EXPECT_TRUE(wy::IsLibraryBlock(block));
        WYDelete(block);
    }
}

TEST(Allocator, OnlyTheStartOfEverySmallBlockIsABlock) {
    // Every small size class: each 16-byte step inside a block and its header up to the next
    // block's object is foreign; the starts of the blocks side by side are blocks.
    std::vector<unsigned int> sizes;
    for (unsigned int size = 1; size < 512; size += 15) sizes.push_back(size);
    sizes.push_back(512);
    for (const unsigned int size : sizes) {
        const unsigned int step = (size + 15) / 16 * 16 + 32;  // object and header of the next block
        std::vector<char*> blocks;
        for (int i = 0; i < 40; ++i) blocks.push_back(static_cast<char*>(WYNew(size)));
        for (char* block : blocks) {
            ASSERT_TRUE(wy::IsLibraryBlock(block)) << size;
            for (unsigned int offset = 16; offset < step; offset += 16)
                ASSERT_FALSE(wy::IsLibraryBlock(block + offset)) << size << " + " << offset;
        }
        for (char* block : blocks) WYDelete(block);
    }
}
