// Allocation failures inside the library: this program replaces the global allocator so that a chosen
// allocation throws.
#include "geometry/bitarray.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {
int failAfter = -1; // allocations left before one throws; -1 never throws
}

void* operator new(std::size_t n) {
    if (failAfter == 0) {
        failAfter = -1;
        throw std::bad_alloc();
    }
    if (failAfter > 0)
        --failAfter;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

TEST(BitArrayAllocation, FailedGrowthLeavesTheArrayAsItWas) {
    BitArray b(10);
    b.Set(3);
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

    BitArray heapTarget(100);
    heapTarget.Set(99);
    failAfter = 0;
    EXPECT_THROW(heapTarget = big, std::bad_alloc);
    EXPECT_EQ(heapTarget.GetSize(), 100);
    EXPECT_TRUE(heapTarget[99]);
    heapTarget = big;
    EXPECT_EQ(heapTarget, big);
}
