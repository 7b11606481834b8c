#pragma once
// For test programs that check allocation failures: replaces the global allocator so that a chosen
// allocation throws std::bad_alloc. Include it in exactly one source file of the program.

#include <atomic>
#include <cstdlib>
#include <new>

// The replacement pair is new over malloc and delete over free, which the compiler cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace zarn_testing {
// Allocations left before one throws; -1 never throws.
inline std::atomic<long> allocationsBeforeFailure{-1};
} // namespace zarn_testing

void* operator new(std::size_t n) {
    if (zarn_testing::allocationsBeforeFailure.load() >= 0 &&
        zarn_testing::allocationsBeforeFailure.fetch_sub(1) == 0)
        throw std::bad_alloc();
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
