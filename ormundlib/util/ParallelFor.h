#pragma once
// A parallel loop over [0, n) that carries the first exception of any iteration to the calling
// thread: an exception must not leave an OpenMP region (that would end the process). Once one
// iteration has thrown, the remaining iterations are skipped.

#include <atomic>
#include <exception>

namespace NOMD {

template <class Body>
void ParallelFor(long long n, long long parallelFrom, Body body) {
    std::exception_ptr error;
    std::atomic<bool> failed{false};
#pragma omp parallel for schedule(static) if (n >= parallelFrom)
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
