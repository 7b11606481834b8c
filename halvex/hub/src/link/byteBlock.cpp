#include "halvex/hub/src/link/byteBlock.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <utility>

namespace Corvane::wire {

namespace {

size_t pageRounded(size_t size) {
    static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    if (size > SIZE_MAX - page)
        throw std::bad_alloc();
    return (size + page - 1) / page * page;
}

} // namespace

ByteBlock::ByteBlock(size_t size) {
    if (size == 0)
        return;
    m_data = static_cast<uint8_t*>(std::malloc(size));
    if (!m_data)
        throw std::bad_alloc();
    m_size = size;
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
      m_mappedSize(std::exchange(other.m_mappedSize, 0)), m_growable(other.m_growable) {}

ByteBlock& ByteBlock::operator=(ByteBlock&& other) noexcept {
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mappedSize = std::exchange(other.m_mappedSize, 0);
        m_growable = other.m_growable;
    }
    return *this;
}

void ByteBlock::release() noexcept {
    if (m_mappedSize)
        ::munmap(m_data, m_mappedSize);
    else
        std::free(m_data);
    m_data = nullptr;
    m_size = m_mappedSize = 0;
}

void ByteBlock::resize(size_t size) {
    if (!m_growable) {
        if (size == 0) {
            release();
            return;
        }
        void* moved = std::realloc(m_data, size);
        if (!moved)
            throw std::bad_alloc();
        m_data = static_cast<uint8_t*>(moved);
        m_size = size;
        return;
    }
    if (size <= m_mappedSize) {
        m_size = size; // a shrunk body keeps its pages until it goes
        return;
    }
    const size_t mapped = pageRounded(size);
    void* range = m_mappedSize
                      ? ::mremap(m_data, m_mappedSize, mapped, MREMAP_MAYMOVE)
                      : ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (range == MAP_FAILED)
        throw std::bad_alloc();
    m_data = static_cast<uint8_t*>(range);
    m_mappedSize = mapped;
    m_size = size;
}

} // namespace Corvane::wire
