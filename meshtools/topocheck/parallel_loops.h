#pragma once
// The library's parallel loops: TBB over a blocked range of indices with grain 1 and the automatic
// partitioner, each declaring its hand-over to TBB's workers for ThreadSanitizer.

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/parallel_scan.h>

#include <functional>

#include "platform/zarnutil/thread_handover.h"

namespace ZarnSDK::topocheck {

using Range = tbb::blocked_range<int>;
using HandOver = ThreadHandOver;

// body(range) for sub-ranges of [0, count).
template <class Body>
void ParallelFor(int count, Body body) {
    HandOver::Start();
    tbb::parallel_for(
        Range(0, count, 1),
        [&](const Range& r) {
            HandOver::Enter();
            body(r);
            HandOver::Leave();
        },
        tbb::auto_partitioner());
    HandOver::Finish();
}

// body(range, sum before the range, final pass) answers the sum after it; answers the total.
template <class Body>
int ParallelScan(int count, Body body) {
    HandOver::Start();
    const int total = tbb::parallel_scan(
        Range(0, count, 1), 0,
        [&](const Range& r, int sum, bool final) {
            HandOver::Enter();
            sum = body(r, sum, final);
            HandOver::Leave();
            return sum;
        },
        std::plus<int>());
    HandOver::Finish();
    return total;
}

// Whether body(range) answers true for any sub-range of [0, count).
template <class Body>
bool ParallelAny(int count, Body body) {
    HandOver::Start();
    const bool any = tbb::parallel_reduce(
        Range(0, count, 1), false,
        [&](const Range& r, bool found) {
            HandOver::Enter();
            found = found || body(r);
            HandOver::Leave();
            return found;
        },
        std::logical_or<bool>());
    HandOver::Finish();
    return any;
}

} // namespace ZarnSDK::topocheck
