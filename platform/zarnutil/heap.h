#pragma once
// The host heap. Host objects that the host deletes allocate through it, so that a plug-in's
// objects are freed by the same allocator whichever module deletes them.

#include "platform/zarnutil/zarnutil_export.h"

#include <cstddef>
#include <new>

ZARNUTIL_EXPORT void* ZarnHeap_Alloc(std::size_t size);
ZARNUTIL_EXPORT void ZarnHeap_Free(void* p) noexcept;
// Blocks allocated through the host heap and not yet freed.
ZARNUTIL_EXPORT std::size_t ZarnHeap_LiveBlocks() noexcept;

class ZarnHeapOperators {
public:
    static void* operator new(std::size_t size) { return ZarnHeap_Alloc(size); }
    static void* operator new[](std::size_t size) { return ZarnHeap_Alloc(size); }
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void* p) noexcept { ZarnHeap_Free(p); }
    static void operator delete[](void* p) noexcept { ZarnHeap_Free(p); }
    static void operator delete(void*, void*) noexcept {}
};
