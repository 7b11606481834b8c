#pragma once
// A file opened once for checking: everything a check reads comes through this one descriptor, so the
// file cannot be swapped between the steps. Only regular files open; a FIFO or device is refused
// without waiting for a writer, and a folder or a loop of links does not open at all.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace bootguard {

class CheckedFile {
public:
    static std::optional<CheckedFile> Open(const std::filesystem::path& path);
    CheckedFile(CheckedFile&& other) noexcept;
    CheckedFile& operator=(CheckedFile&& other) noexcept;
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;
    ~CheckedFile();

    // The size when it was opened.
    std::uint64_t Size() const { return size_; }
    // Reads exactly `length` bytes at `offset`; false on an error or when the file ends first.
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) const;
    bool ReadAt(std::uint64_t offset, std::size_t length, std::string& bytes) const;

private:
    CheckedFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

} // namespace bootguard
