/*
 * Passes host allocations to malloc and free while counting the live blocks.
 */
#include "platform/zarnutil/heap.h"

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<std::size_t> g_liveBlocks{0};
}

void* ZarnHeap_Alloc(std::size_t size) {
    // At least one byte is asked for, because malloc(0) may return null without being out of
    // memory.
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    g_liveBlocks.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void ZarnHeap_Free(void* p) noexcept {
    if (!p)
        return;
    g_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    std::free(p);
}

std::size_t ZarnHeap_LiveBlocks() noexcept { return g_liveBlocks.load(std::memory_order_relaxed); }
