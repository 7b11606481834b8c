/*
 * Checks that an object deriving from ZarnHeapOperators raises the live block count by one while
 * it exists, and that destroying it restores the count.
 */
#include "platform/zarnutil/heap.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
struct HostObject : ZarnHeapOperators {
    virtual ~HostObject() = default;
    int value = 7;
};
} // namespace

TEST(HostHeap, ObjectsAllocateThroughTheHostHeap) {
    const auto before = ZarnHeap_LiveBlocks();
    {
        std::unique_ptr<HostObject> object(new HostObject);
        EXPECT_EQ(ZarnHeap_LiveBlocks(), before + 1);
        EXPECT_EQ(object->value, 7);
    }
    EXPECT_EQ(ZarnHeap_LiveBlocks(), before);
}
