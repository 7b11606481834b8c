#pragma once
// The pages of large ranges: taken in one go, and on several threads for a very large range,
// rather than one fault per page as the bytes are first touched (memory that is new to the process
// comes several times faster so); and let go of before a whole shared range has been read.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ZarnSDK {

// Calls part(first, last) for parts of [0, count) that cover it, each at least `grain` long, on up
// to eight threads at once, this one among them; returns when every part is done.
template <class Part>
void OnSeveralThreads(std::size_t count, std::size_t grain, const Part& part) {
    constexpr std::size_t kMostThreads = 8;
    const std::size_t grains = count / std::max<std::size_t>(1, grain);
    static const std::size_t cores = std::max(1u, std::thread::hardware_concurrency() / 2);
    const std::size_t threads = grains < 2 ? 1 : std::min({kMostThreads, cores, grains});
    if (threads == 1) {
        if (count > 0)
            part(std::size_t{0}, count);
        return;
    }
    const std::size_t step = (count + threads - 1) / threads;
    std::vector<std::thread> workers;
    workers.reserve(threads - 1);
    for (std::size_t i = 1; i < threads; ++i) {
        const std::size_t a = std::min(count, step * i), b = std::min(count, a + step);
        try {
            workers.emplace_back([&part, a, b] { part(a, b); });
        } catch (const std::system_error&) {
            part(a, b); // no thread to be had: this one does the part
        }
    }
    part(std::size_t{0}, std::min(count, step));
    for (std::thread& worker : workers)
        worker.join();
}

// 0, or the errno of a part that failed: EINVAL where the system cannot populate, ENOMEM or EFAULT
// where a page could not be had. Writing gives the range pages of its own; reading maps those
// there are. Nothing is written into the range either way. A very large range is populated on
// several threads: the kernel gives pages out in parallel.
inline int PopulatePages(const void* data, std::uint64_t size, bool forWriting) {
    constexpr std::uint64_t kParallelPopulate = 4ull << 20;
    const int advice = forWriting ? MADV_POPULATE_WRITE : MADV_POPULATE_READ;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto from = reinterpret_cast<std::uintptr_t>(data) / page * page;
    const auto to = (reinterpret_cast<std::uintptr_t>(data) + size + page - 1) / page * page;
    std::atomic<int> error{0};
    OnSeveralThreads((to - from) / page, kParallelPopulate / page, [&](std::size_t a, std::size_t b) {
        if (madvise(reinterpret_cast<void*>(from + a * page), (b - a) * page, advice) != 0)
            error.store(errno, std::memory_order_relaxed);
    });
    return error.load();
}

// Gives a range of private memory not yet touched its pages by writing a zero into each, a large
// range on several threads: faults on private memory are taken in parallel, which scales better
// than populating. Only for memory whose bytes do not matter yet.
inline void TouchPages(void* data, std::uint64_t size) {
    constexpr std::uint64_t kParallelTouch = 4ull << 20;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto from = reinterpret_cast<std::uintptr_t>(data);
    const auto to = from + size;
    const auto firstPage = from / page * page;
    OnSeveralThreads((to - firstPage + page - 1) / page, kParallelTouch / page,
                     [&](std::size_t a, std::size_t b) {
                         for (std::size_t p = a; p < b; ++p) {
                             const std::uintptr_t at = std::max(from, firstPage + p * page);
                             *reinterpret_cast<volatile char*>(at) = 0;
                         }
                     });
}

// Copies `size` bytes, a very large range on several threads: a range new to the process then
// takes its pages in parallel too.
inline void CopyOnSeveralThreads(void* to, const void* from, std::uint64_t size) {
    constexpr std::size_t kParallelCopy = std::size_t(16) << 20;
    OnSeveralThreads(size, kParallelCopy, [&](std::size_t a, std::size_t b) {
        std::memcpy(static_cast<char*>(to) + a, static_cast<const char*>(from) + a, b - a);
    });
}

// Drops this process's mapping of the whole pages inside a range of a shared mapping, which then
// no longer count as its memory: they stay in the object they map, and reading them again maps
// them again. A very large range is dropped on several threads, which unmapping alone does not
// do. Only for shared mappings: private memory would read back as zeros.
inline void DropSharedPages(const void* data, std::uint64_t size) {
    constexpr std::uint64_t kParallelDrop = 64ull << 20;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto from = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
    const auto to = (reinterpret_cast<std::uintptr_t>(data) + size) / page * page;
    if (from >= to)
        return;
    OnSeveralThreads((to - from) / page, kParallelDrop / page, [&](std::size_t a, std::size_t b) {
        madvise(reinterpret_cast<void*>(from + a * page), (b - a) * page, MADV_DONTNEED);
    });
}

} // namespace ZarnSDK
