#include "halvex/hub/src/link/byteBlock.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace Corvane::wire {

namespace {

size_t pageRounded(size_t size) {
    static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    if (size > SIZE_MAX - page)
        throw std::bad_alloc();
    return (size + page - 1) / page * page;
}

// Heap blocks from 64 KiB to 4 MiB come in powers of two and are kept for the next block of their
// size, up to 32 of each and 32 MiB in all: about what one link may hold unsent, so that a link
// that keeps its queue full reuses its blocks.
class BlockCache {
public:
    static constexpr size_t kSmallest = size_t{1} << 16, kLargest = size_t{1} << 22;
    static constexpr size_t kPerSize = 32, kMostHeld = size_t{32} << 20;

    static BlockCache& instance() {
        static BlockCache* const cache = new BlockCache; // never destroyed: blocks may go at exit
        return *cache;
    }

    // What a block of that size is given: a cached size, or exactly the size outside their range.
    static size_t capacityFor(size_t size) {
        return size < kSmallest || size > kLargest ? size : std::bit_ceil(size);
    }

    uint8_t* take(size_t capacity) {
        if (capacity >= kSmallest && capacity <= kLargest) {
            std::lock_guard lock(m_mutex);
            std::vector<uint8_t*>& kept = m_kept[slot(capacity)];
            if (!kept.empty()) {
                uint8_t* block = kept.back();
                kept.pop_back();
                m_held -= capacity;
                return block;
            }
        }
        auto* block = static_cast<uint8_t*>(std::malloc(capacity));
        if (!block)
            throw std::bad_alloc();
        return block;
    }

    void give(uint8_t* block, size_t capacity) noexcept {
        if (capacity >= kSmallest && capacity <= kLargest && std::has_single_bit(capacity)) {
            std::lock_guard lock(m_mutex);
            std::vector<uint8_t*>& kept = m_kept[slot(capacity)];
            if (kept.size() < kPerSize && m_held + capacity <= kMostHeld) {
                kept.push_back(block); // reserved up front, so this does not allocate
                m_held += capacity;
                return;
            }
        }
        std::free(block);
    }

private:
    BlockCache() {
        for (std::vector<uint8_t*>& kept : m_kept)
            kept.reserve(kPerSize);
    }
    static size_t slot(size_t capacity) {
        return static_cast<size_t>(std::countr_zero(capacity / kSmallest));
    }

    std::mutex m_mutex;
    std::array<std::vector<uint8_t*>, 7> m_kept; // 64 KiB, 128 KiB, ... 4 MiB
    size_t m_held = 0;
};

// Giving back a mapping of hundreds of megabytes takes the kernel a good part of a second, and while
// it does, the process's mappings cannot change (a growing body elsewhere waits for it): that
// happens on a thread of its own, not on the thread that let go of the block (often the I/O
// thread), a few megabytes at a time.
constexpr size_t kUnmapAside = size_t{64} << 20, kUnmapPiece = size_t{4} << 20;

void unmap(uint8_t* data, size_t size) noexcept {
    auto inPieces = [](uint8_t* start, size_t length) {
        for (size_t end = length; end > 0;) {
            const size_t piece = std::min(end, kUnmapPiece);
            ::munmap(start + end - piece, piece);
            end -= piece;
        }
    };
    if (size >= kUnmapAside) {
        try {
            std::thread(inPieces, data, size).detach();
            return;
        } catch (...) { // no thread to be had: it is given back here
        }
    }
    inPieces(data, size);
}

} // namespace

ByteBlock::ByteBlock(size_t size) {
    if (size == 0)
        return;
    const size_t capacity = BlockCache::capacityFor(size);
    m_data = BlockCache::instance().take(capacity);
    m_size = size;
    m_capacity = capacity;
}

ByteBlock ByteBlock::growable(size_t size) {
    ByteBlock block;
    block.m_growable = true;
    block.resize(size);
    return block;
}

ByteBlock::~ByteBlock() {
    release();
}

ByteBlock::ByteBlock(ByteBlock&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)), m_growable(other.m_growable) {}

ByteBlock& ByteBlock::operator=(ByteBlock&& other) noexcept {
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_growable = other.m_growable;
    }
    return *this;
}

void ByteBlock::release() noexcept {
    if (m_data && m_growable)
        unmap(m_data, m_capacity);
    else if (m_data)
        BlockCache::instance().give(m_data, m_capacity);
    m_data = nullptr;
    m_size = m_capacity = 0;
}

void ByteBlock::resize(size_t size) {
    if (size <= m_capacity) {
        m_size = size; // a shrunk block keeps its memory until it goes
        return;
    }
    if (!m_growable) {
        ByteBlock larger(size);
        if (m_size)
            std::memcpy(larger.data(), m_data, m_size);
        *this = std::move(larger);
        return;
    }
    const size_t mapped = pageRounded(size);
    void* range = m_capacity
                      ? ::mremap(m_data, m_capacity, mapped, MREMAP_MAYMOVE)
                      : ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (range == MAP_FAILED)
        throw std::bad_alloc();
    m_data = static_cast<uint8_t*>(range);
    m_capacity = mapped;
    m_size = size;
}

} // namespace Corvane::wire
