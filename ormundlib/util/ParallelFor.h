#pragma once
// A parallel loop over [0, n) that carries the first exception of any iteration to the calling
// thread: an exception must not leave an OpenMP region (that would end the process). Once one
// iteration has thrown, the remaining iterations are skipped. The team grows with the work (two
// threads, one more per kParallelGrain iterations): a small loop on many threads costs more in
// waking and spinning threads than it saves, worst on a loaded machine.

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <exception>

namespace NOMD {

inline constexpr long long kParallelGrain = 16384;

inline int ParallelTeam(long long n) {
    // Never more than the threads allowed, which may be one (a clamp to [2, 1] is undefined).
    const long long wanted = std::max<long long>(n / kParallelGrain + 1, 2);
    return int(std::min<long long>(wanted, std::max(1, omp_get_max_threads())));
}

template <class Body>
void ParallelFor(long long n, long long parallelFrom, Body body) {
    std::exception_ptr error;
    std::atomic<bool> failed{false};
    const bool parallel = n >= parallelFrom;
    const int team = parallel ? ParallelTeam(n) : 1;
#pragma omp parallel for schedule(static) if (parallel) num_threads(team)
    for (long long i = 0; i < n; ++i) {
        if (failed.load(std::memory_order_relaxed))
            continue;
        try {
            body(i);
        } catch (...) {
#pragma omp critical(nomd_parallel_error)
            if (!error) {
                error = std::current_exception();
                failed = true;
            }
        }
    }
    if (error)
        std::rethrow_exception(error);
}

} // namespace NOMD
