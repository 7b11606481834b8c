#pragma once
// The library's parallel loops: TBB over a blocked range of indices with grain 1 and the automatic
// partitioner. Under ThreadSanitizer the hand-over between the calling thread and TBB's workers, which
// happens inside the uninstrumented TBB library, is declared, so that what is reported are races
// between iterations.

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/parallel_scan.h>

#include <functional>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace ZarnSDK::topocheck {

using Range = tbb::blocked_range<int>;

// Calling thread to workers at a loop's start, workers to the calling thread at its end. The marks are
// fixed addresses, so that a worker declares its hand-over before it reads anything of the loop.
class HandOver {
public:
#if defined(__SANITIZE_THREAD__)
    static void Start() {
        __tsan_release(&marks[0]);
    }
    static void Enter() {
        __tsan_acquire(&marks[0]);
    }
    static void Leave() {
        __tsan_release(&marks[1]);
    }
    static void Finish() {
        __tsan_acquire(&marks[1]);
    }

private:
    static inline char marks[2];
#else
    static void Start() {}
    static void Enter() {}
    static void Leave() {}
    static void Finish() {}
#endif
};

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
