/*
 * Owns one descriptor of a regular file, examined by Open through the descriptor rather than the
 * path, and reads from it at explicit offsets, so that reads do not depend on each other's order.
 */
#include "scripting/bootguard/checked_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace bootguard {

std::optional<CheckedFile> CheckedFile::Open(const std::filesystem::path& path) {
    // Non-blocking, so that opening a FIFO does not wait for a writer; cleared once it is known to be a
    // regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return CheckedFile(fd, static_cast<std::uint64_t>(st.st_size));
}

// The source is left with -1, so its destructor does not close the descriptor that moved. Open
// relies on this when its object passes into the optional.
CheckedFile::CheckedFile(CheckedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

CheckedFile& CheckedFile::operator=(CheckedFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
    }
    return *this;
}

CheckedFile::~CheckedFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool CheckedFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t length) const {
    auto* out = static_cast<char*>(buffer);
    while (length > 0) {
        // pread may return less than asked: 6 of 10 bytes moves the offset on by 6 and asks for
        // the other 4. An interrupted call is repeated, and 0, the end of the file, is a failure.
        const ssize_t n = ::pread(fd_, out, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        offset += static_cast<std::uint64_t>(n);
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool CheckedFile::ReadAt(std::uint64_t offset, std::size_t length, std::string& bytes) const {
    // After a failure the string still has this length, so its contents count only when the result
    // is true.
    bytes.resize(length);
    return ReadAt(offset, bytes.data(), length);
}

} // namespace bootguard
