/*
 * Writes the container as one growing stream with a memory buffer in front of it. Blocks and
 * groups pass through append(), which advances m_pos; the m_pos read just before is the offset by
 * which others refer to the new block, so children must be written before the group that lists
 * them. finish() patches the header in place once everything else is out, while abandon() closes
 * without doing so. The first write failure is kept in m_error, and append() refuses work from
 * then on.
 */
#include "Alembic/AbcCoreOgawa/OgawaFile.h"

#include "Alembic/Util/Exception.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Alembic::AbcCoreOgawa {

namespace {
const size_t kBufferBytes = 1 << 20;
const unsigned char kHeader[16] = {'O', 'g', 'a', 'w', 'a', 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0};
const unsigned char kFrozen = 0xFF;
} // namespace

OgawaFile::OgawaFile(const std::string& iFileName) : m_fileName(iFileName) {
    m_fd = ::open(iFileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0)
        ABCA_THROW("Could not open file: " + iFileName);
    m_buffer.reserve(kBufferBytes);
    // The sixteen header bytes move m_pos to 16, so no group can start at offset 0, the value of
    // kEmptyGroup.
    append(kHeader, sizeof(kHeader));
}

OgawaFile::~OgawaFile() {
    abandon();
}

void OgawaFile::fail(const std::string& iWhat) {
    if (m_error.empty())
        m_error = "Error writing to file: " + m_fileName + " (" + iWhat + ")";
    ABCA_THROW(m_error);
}

void OgawaFile::writeAll(const void* iData, size_t iSize) {
    const auto* p = static_cast<const unsigned char*>(iData);
    while (iSize > 0) {
        const ssize_t n = ::write(m_fd, p, iSize);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(std::strerror(errno));
        }
        p += n;
        iSize -= static_cast<size_t>(n);
    }
}

void OgawaFile::writeAt(uint64_t iOffset, const void* iData, size_t iSize) {
    const auto* p = static_cast<const unsigned char*>(iData);
    while (iSize > 0) {
        const ssize_t n = ::pwrite(m_fd, p, iSize, static_cast<off_t>(iOffset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(std::strerror(errno));
        }
        p += n;
        iOffset += static_cast<uint64_t>(n);
        iSize -= static_cast<size_t>(n);
    }
}

void OgawaFile::flush() {
    if (!m_buffer.empty()) {
        writeAll(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }
}

void OgawaFile::append(const void* iData, size_t iSize) {
    if (!m_error.empty())
        ABCA_THROW(m_error);
    // With 900,000 bytes buffered, another 200,000 exceed 1,048,576: the buffer is flushed and the
    // 200,000 are buffered afresh, whereas 600,000 would be written directly. Flushing first keeps
    // the bytes in m_pos order.
    if (m_buffer.size() + iSize > kBufferBytes) {
        flush();
        if (iSize >= kBufferBytes / 2) {
            writeAll(iData, iSize);
            m_pos += iSize;
            return;
        }
    }
    const auto* p = static_cast<const unsigned char*>(iData);
    m_buffer.insert(m_buffer.end(), p, p + iSize);
    m_pos += iSize;
}

uint64_t OgawaFile::writeData(std::initializer_list<Part> iParts) {
    uint64_t total = 0;
    for (const Part& part : iParts)
        total += part.size;
    if (total == 0)
        return kEmptyData;
    const uint64_t at = m_pos;
    append(&total, sizeof(total));
    for (const Part& part : iParts)
        if (part.size > 0)
            append(part.data, part.size);
    // A 5-byte block right after the header returns 0x8000000000000010 and moves m_pos from 16 to
    // 29: 8 bytes of size, then the data.
    return at | kDataBit;
}

uint64_t OgawaFile::writeGroup(const std::vector<uint64_t>& iChildren) {
    if (iChildren.empty())
        return kEmptyGroup;
    const uint64_t at = m_pos;
    const uint64_t n = iChildren.size();
    append(&n, sizeof(n));
    append(iChildren.data(), iChildren.size() * sizeof(uint64_t));
    return at;
}

void OgawaFile::finish(uint64_t iRootGroup) {
    flush();
    writeAt(8, &iRootGroup, sizeof(iRootGroup));
    // The completion mark goes last, so a crash before it leaves a file readers refuse.
    writeAt(5, &kFrozen, 1);
    const int fd = m_fd;
    // Cleared before close() so that the destructor does not close the descriptor again, even if
    // fail() throws below.
    m_fd = -1;
    if (::close(fd) != 0)
        fail(std::strerror(errno));
}

void OgawaFile::abandon() noexcept {
    if (m_fd < 0)
        return;
    if (m_error.empty() && !m_buffer.empty()) {
        try {
            flush();
        } catch (...) {
        }
    }
    ::close(m_fd);
    m_fd = -1;
}

} // namespace Alembic::AbcCoreOgawa
