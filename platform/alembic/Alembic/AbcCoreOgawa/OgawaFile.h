#pragma once
// The Ogawa container: a file of data blocks and groups that refer to each other by offset.
// Blocks are appended as they arrive; the header names the root group and carries the mark
// that the file was completed, written last of all.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Alembic::AbcCoreOgawa {

// A child reference: a group's offset, or a data block's offset with the top bit set.
constexpr uint64_t kDataBit = 0x8000000000000000ULL;
constexpr uint64_t kEmptyData = kDataBit;
constexpr uint64_t kEmptyGroup = 0;

class OgawaFile {
public:
    // Creates or truncates the file and writes the header; throws when it cannot.
    explicit OgawaFile(const std::string& iFileName);
    ~OgawaFile();
    OgawaFile(const OgawaFile&) = delete;
    OgawaFile& operator=(const OgawaFile&) = delete;

    struct Part {
        const void* data;
        size_t size;
    };
    // One data block made of the parts in order; an empty block is never written.
    uint64_t writeData(std::initializer_list<Part> iParts);
    uint64_t writeData(const void* iData, size_t iSize) { return writeData({{iData, iSize}}); }
    // A group of child references; a group without children is never written.
    uint64_t writeGroup(const std::vector<uint64_t>& iChildren);

    // Names the root group and marks the file complete.
    void finish(uint64_t iRootGroup);
    // Closes the file as it stands, without the completion mark. Never throws.
    void abandon() noexcept;

    uint64_t size() const { return m_pos; }
    const std::string& fileName() const { return m_fileName; }

private:
    void append(const void* iData, size_t iSize);
    void flush();
    void writeAll(const void* iData, size_t iSize);
    void writeAt(uint64_t iOffset, const void* iData, size_t iSize);
    [[noreturn]] void fail(const std::string& iWhat);

    std::string m_fileName;
    int m_fd = -1;
    uint64_t m_pos = 0; // logical end of file, buffered bytes included
    std::vector<unsigned char> m_buffer;
    std::string m_error; // set once a write failed; later writes fail the same way
};

} // namespace Alembic::AbcCoreOgawa
