#pragma once
// System pieces of a channel: the shared-memory object, its liveness locks, futex waits and
// the per-thread error text.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace ferrow {

// Records why an operation failed, for FerrowLastError; returns the given failure value.
template <class T>
T Fail(T result, std::string message);
void SetError(std::string message);
std::string LastError();

// The shared-memory object name of a channel, or empty (with the error set) when the channel
// name holds anything but ASCII letters, digits, '.', '_' and '-'.
std::string ObjectName(std::u16string_view channelName);

// A mapped range of a shared-memory object.
class Mapping {
public:
    Mapping() = default;
    Mapping(int fd, std::uint64_t offset, std::uint64_t size, bool writable);
    Mapping(Mapping&& other) noexcept;
    Mapping& operator=(Mapping&& other) noexcept;
    ~Mapping();
    std::byte* data() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    void reset();
    std::byte* data_ = nullptr;
    std::uint64_t size_ = 0;
};

// An open file descriptor, closed by its owner.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    ~FileHandle();
    int get() const { return fd_; }
    int release();
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Takes an exclusive lock on one byte of the object for as long as this open file stays open,
// which the kernel drops when the process dies. False when another open file holds it.
bool LockByte(int fd, off_t byte);
// Whether another open file holds a lock on that byte.
bool ByteLocked(int fd, off_t byte);

// Maps the pages of a range of a shared mapping before it is filled or read, in one go per page
// table and, for a large range, on several threads, rather than one fault per page as the bytes are
// touched: a block's pages are new, and taking them page by page costs more than copying into them.
// Writing gives the range pages of its own; false when the object has no room for them, with errno
// ENOSPC, or, with errno ENOSYS, when the system cannot populate a range (nothing has changed then).
bool PrefaultForWriting(void* data, std::uint64_t size);
// Reading maps the pages the writer has given; where the system cannot do so, the reads fault them in.
void PrefaultForReading(const void* data, std::uint64_t size);

// Whether the process exists and has not ended.
bool ProcessAlive(std::uint32_t pid);

// Waits while *word equals expected, at most for the timeout; wakes every waiter on a word.
// Both work across processes that map the same object.
void FutexWait(std::uint32_t* word, std::uint32_t expected, std::chrono::milliseconds timeout);
void FutexWake(std::uint32_t* word);

// How long one wait lasts before the peer's liveness is looked at again.
inline constexpr std::chrono::milliseconds kWaitSlice{20};

template <class T>
T Fail(T result, std::string message) {
    SetError(std::move(message));
    return result;
}

} // namespace ferrow
