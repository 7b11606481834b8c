#pragma once
// An owned run of bytes that is not cleared when made: the block a frame is copied into to wait in
// the send queue, or a received body is read into. Every byte of it gets overwritten anyway, so
// clearing it first would only double what a large frame costs.
//
// Heap blocks of the sizes large frames take come from a process-wide cache of blocks that went (at
// most 32 MiB): fresh memory would cost a page fault, and the kernel's clearing of the page, for
// every 4 KiB of every frame.
//
// A growable block is mapped memory: growing it moves its pages to a larger range instead of copying
// its bytes, so growing a body of hundreds of megabytes costs about as little as growing a small
// one, and the pages a body never filled are never touched.

#include <cstddef>
#include <cstdint>

namespace Corvane::wire {

class ByteBlock {
public:
    ByteBlock() = default;
    // size bytes on the heap, left as they are.
    explicit ByteBlock(size_t size);
    // A block of size bytes that resize grows without copying.
    static ByteBlock growable(size_t size);
    ~ByteBlock();
    ByteBlock(ByteBlock&& other) noexcept;
    ByteBlock& operator=(ByteBlock&& other) noexcept;
    ByteBlock(const ByteBlock&) = delete;
    ByteBlock& operator=(const ByteBlock&) = delete;

    uint8_t* data() { return m_data; }
    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const uint8_t* begin() const { return m_data; }
    const uint8_t* end() const { return m_data + m_size; }

    // Keeps the first bytes up to the smaller size; new bytes are left as they are. Throws
    // std::bad_alloc when the memory cannot be had, and the block stays as it was.
    void resize(size_t size);

private:
    void release() noexcept;

    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0; // what the memory holds: the mapping's length for a growable block
    bool m_growable = false;
};

} // namespace Corvane::wire
