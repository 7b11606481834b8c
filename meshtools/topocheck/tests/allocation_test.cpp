// Allocation failures inside the validator: this program replaces the global allocator so that a
// chosen allocation throws. Every allocation of construction and repair fails once in turn; the
// failure arrives as std::bad_alloc and, under the address sanitizer, leaves nothing leaked.

#include "meshtools/topocheck/tests/topocheck_support.h"
#include "platform/zarnutil/testing/failing_allocator.h"

#include <tbb/global_control.h>

namespace {
std::atomic<long>& failAfter = zarn_testing::allocationsBeforeFailure;
}

using namespace topocheck_test;

TEST(Allocation, EveryFailedAllocationThrowsBadAlloc) {
    // Single-threaded, so that the allocations come in one order.
    tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
    const FaceLists lists = Lists({{0, 1, 2}, {1, 0, 3}, {0, 1, 4}, {3, 5, 6}, {2, 2, 7}, {6, 5, 8}});
    const std::vector<int> physical(lists.corners.begin(), lists.corners.end());
    // A first whole run lets the task scheduler set itself up: its one-time start is not the library's.
    const auto run = [&] {
        Validator v(lists.corners, lists.offsets, lists.vertexCount, false);
        v.SetPhysicalSpaceFaces(physical, lists.vertexCount);
        std::uint64_t vertices = 0, edges = 0;
        v.FindNonManifoldEdgesAndVertices(vertices, edges);
        v.RemediateNonManifoldEdgesAndVertices(vertices, edges);
    };
    run();
    int failures = 0;
    for (long at = 0;; ++at) {
        bool completed = false;
        try {
            failAfter = at;
            run();
            completed = true;
        } catch (const std::bad_alloc&) {
            ++failures;
        }
        failAfter = -1;
        if (completed)
            break;
        ASSERT_LT(at, 100000);
    }
    EXPECT_GT(failures, 50);
    // And a run afterwards is whole.
    auto v = Make(lists);
    EXPECT_EQ(Remediate(*v).edges, 1u);
    ExpectConsistent(*v, FaceCount(lists), true);
}
