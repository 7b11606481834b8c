// Allocation failures inside the library: this program replaces the global allocator so that a chosen
// allocation throws.
#include "geometry/bitarray.h"
#include "platform/zarnutil/testing/failing_allocator.h"

#include <gtest/gtest.h>

namespace {
std::atomic<long>& failAfter = zarn_testing::allocationsBeforeFailure;
}

TEST(BitArrayAllocation, FailedGrowthLeavesTheArrayAsItWas) {
    BitArray b(10);
    b.Set(3);
    // Zero makes the very next allocation throw. The growth repeated below succeeds without
    // touching the counter again, so the test needs one failure to disarm it.
    failAfter = 0;
    EXPECT_THROW(b.SetSize(200, 1), std::bad_alloc);
    EXPECT_EQ(b.GetSize(), 10);
    EXPECT_TRUE(b[3]);
    b.SetSize(200, 1);
    EXPECT_TRUE(b[3]);
}

TEST(BitArrayAllocation, FailedCopiesKeepSizeAndStorageTogether) {
    BitArray big(300);
    big.Set(299);
    failAfter = 0;
    EXPECT_THROW(BitArray copy(big), std::bad_alloc);
    failAfter = 0;
    EXPECT_THROW(BitArray fresh(500), std::bad_alloc);

    BitArray target(20);
    target.Set(7);
    failAfter = 0;
    EXPECT_THROW(target = big, std::bad_alloc);
    EXPECT_EQ(target.GetSize(), 20);
    EXPECT_TRUE(target[7]);

    // A hundred bits cannot fit inside the 16-byte object, so this target already has outside
    // storage when the assignment fails. The new block must be obtained before the old one is
    // released, or bit 99 would be lost.
    BitArray heapTarget(100);
    heapTarget.Set(99);
    failAfter = 0;
    EXPECT_THROW(heapTarget = big, std::bad_alloc);
    EXPECT_EQ(heapTarget.GetSize(), 100);
    EXPECT_TRUE(heapTarget[99]);
    heapTarget = big;
    EXPECT_EQ(heapTarget, big);
}
