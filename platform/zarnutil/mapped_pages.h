#pragma once
// The pages of large ranges: taken in one go, and on several threads for a very large range,
// rather than one fault per page as the bytes are first touched (memory that is new to the process
// comes several times faster so); and let go of before a whole shared range has been read.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ZarnSDK {

// 0, or the errno of the first part that failed: EINVAL where the system cannot populate, ENOMEM
// or EFAULT where a page could not be had. Writing gives the range pages of its own; reading
// maps those there are. Nothing is written into the range either way.
inline int PopulatePages(const void* data, std::uint64_t size, bool forWriting) {
    // Ranges from this size on are populated by several threads: the kernel gives pages out in
    // parallel.
    constexpr std::uint64_t kParallelPopulate = 64ull << 20;
    constexpr unsigned kPopulateThreads = 8;
    const int advice = forWriting ? MADV_POPULATE_WRITE : MADV_POPULATE_READ;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto from = reinterpret_cast<std::uintptr_t>(data) / page * page;
    const auto to = (reinterpret_cast<std::uintptr_t>(data) + size + page - 1) / page * page;
    const auto part = [advice](std::uintptr_t a, std::uintptr_t b) {
        return madvise(reinterpret_cast<void*>(a), b - a, advice) == 0 ? 0 : errno;
    };
    const unsigned threads =
        to - from < kParallelPopulate
            ? 1u
            : std::max(1u, std::min(kPopulateThreads, std::thread::hardware_concurrency() / 2));
    if (threads == 1)
        return from < to ? part(from, to) : 0;
    const std::uintptr_t step = ((to - from) / threads + page - 1) / page * page;
    std::vector<int> errors(threads, 0);
    std::vector<std::thread> workers;
    for (unsigned i = 1; i < threads; ++i) {
        const std::uintptr_t a = std::min(to, from + step * i), b = std::min(to, a + step);
        workers.emplace_back([&, i, a, b] { errors[i] = a < b ? part(a, b) : 0; });
    }
    errors[0] = part(from, std::min(to, from + step));
    for (std::thread& worker : workers)
        worker.join();
    for (const int error : errors)
        if (error)
            return error;
    return 0;
}

// Drops this process's mapping of the whole pages inside a range of a shared mapping, which then
// no longer count as its memory: they stay in the object they map, and reading them again maps
// them again. Only for shared mappings: private memory would read back as zeros.
inline void DropSharedPages(const void* data, std::uint64_t size) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto from = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
    const auto to = (reinterpret_cast<std::uintptr_t>(data) + size) / page * page;
    if (from < to)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

} // namespace ZarnSDK
