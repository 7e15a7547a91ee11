// The replaced allocator entry points on their own: what a watch counts, what a failing
// allocator refuses and which blocks it still sees live. Inside a watch the tests only
// allocate and note; gtest's checks come after it, so that their own allocations count for
// nothing.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <thread>
#include <vector>

#include "AllocationWatch.h"
#include "FailingAllocator.h"

using namespace test;

namespace {

// Where each block goes, so that no allocation is optimized away.
void* volatile gSink;

void* keep(void* block)
{
    gSink = block;
    return block;
}

} // namespace

TEST(AllocationWatch, CountsTheRequestsTheirSizesAndTheFrees)
{
    int requests, frees;
    std::vector<size_t> sizes;
    {
        AllocationWatch watch;
        void* one = keep(malloc(24));
        void* two = keep(calloc(3, 8));
        one = keep(realloc(one, 100));
        void* three = keep(aligned_alloc(64, 128));
        free(one);
        free(two);
        free(three);
        free(NULL);
        requests = watch.Requests();
        frees = watch.Frees();
        sizes = watch.Sizes();
    }
    EXPECT_EQ(requests, 4);
    EXPECT_EQ(sizes, (std::vector<size_t>{24, 24, 100, 128}));
    EXPECT_EQ(frees, 3);
}

TEST(AllocationWatch, AnotherThreadsRequestsAreNotCounted)
{
    int before, after;
    {
        AllocationWatch watch;
        before = watch.Requests();
        std::thread other([] {
            for (int i = 0; i < 100; i++)
                free(keep(malloc(5)));
        });
        other.join();
        after = watch.Requests();
    }
    // Starting the thread may allocate its state on this thread; its hundred requests are
    // its own.
    EXPECT_LT(after - before, 100);
}

TEST(AllocationWatch, KeepsTheFirstSixteenSizes)
{
    std::vector<size_t> sizes;
    int requests;
    {
        AllocationWatch watch;
        for (size_t size = 1; size <= 20; size++)
            free(keep(malloc(size)));
        requests = watch.Requests();
        sizes = watch.Sizes();
    }
    EXPECT_EQ(requests, 20);
    ASSERT_EQ(sizes.size(), 16u);
    EXPECT_EQ(sizes.front(), 1u);
    EXPECT_EQ(sizes.back(), 16u);
}

TEST(FailingAllocator, RefusesTheNumberedRequestAndSeesTheBlocksStillLive)
{
    void *first, *second, *third;
    int requests, live;
    bool refused;
    {
        FailingAllocator heap(1);
        first = keep(malloc(10));   // request 0
        second = keep(malloc(10));  // request 1: refused
        third = keep(calloc(2, 4)); // request 2
        requests = heap.Requests();
        refused = heap.Refused();
        live = heap.Live();
        free(third);
    }
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(requests, 3);
    EXPECT_TRUE(refused);
    EXPECT_EQ(live, 2);
    free(first);
}

TEST(FailingAllocator, ARefusedReallocKeepsTheOldBlockAndAMovedOneCountsOnce)
{
    void *block, *refusedMove, *moved;
    int liveAfterRefusal, liveAfterMove, liveAtEnd;
    {
        FailingAllocator heap(1);
        block = keep(malloc(8));                  // request 0
        void* volatile stays = block;             // the block, for the second realloc
        refusedMove = keep(realloc(block, 4096)); // request 1: refused
        liveAfterRefusal = heap.Live();
        moved = keep(realloc(stays, 1 << 20)); // request 2
        liveAfterMove = heap.Live();
        free(moved);
        liveAtEnd = heap.Live();
    }
    EXPECT_EQ(refusedMove, nullptr);
    EXPECT_EQ(liveAfterRefusal, 1);
    EXPECT_NE(moved, nullptr);
    EXPECT_EQ(liveAfterMove, 1);
    EXPECT_EQ(liveAtEnd, 0);
}

TEST(FailingAllocator, RefusesNothingWhenTheNumberIsNeverReached)
{
    bool refused;
    int requests;
    {
        FailingAllocator heap(1000);
        free(keep(malloc(1)));
        refused = heap.Refused();
        requests = heap.Requests();
    }
    EXPECT_FALSE(refused);
    EXPECT_EQ(requests, 1);
}
