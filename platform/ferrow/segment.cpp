/*
 * Wraps the Linux calls that a channel is built on: shared mappings, descriptors, one-byte file
 * locks, page population, process checks and futex waits. Mapping and FileHandle own one resource
 * apiece and empty the source on a move, so it is released once. The name check and the mapping
 * constructor also leave an error text in a per-thread string, to be read on the thread that
 * failed.
 */
#include "platform/ferrow/segment.h"

#include "platform/zarnutil/mapped_pages.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/futex.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ferrow {

namespace {
// Success does not clear this text, so it means something only right after a failure.
thread_local std::string lastError;
constexpr size_t kMaxChannelName = 200;
} // namespace

void SetError(std::string message) {
    lastError = std::move(message);
}

std::string LastError() {
    return lastError;
}

std::string ObjectName(std::u16string_view channelName) {
    // The prefix adds 8 characters, so the longest result has 208, below the 255 Linux allows in a
    // name.
    if (channelName.empty() || channelName.size() > kMaxChannelName)
        return Fail(std::string(), "channel name must have 1 to 200 characters");
    std::string name = "/ferrow-";
    for (char16_t c : channelName) {
        bool ok = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                  c == u'.' || c == u'_' || c == u'-';
        if (!ok)
            return Fail(std::string(), "channel name may hold only letters, digits, '.', '_' and '-'");
        // The check has left nothing but ASCII, so the narrowing loses nothing, and no '/' can
        // follow the leading one.
        name += static_cast<char>(c);
    }
    return name;
}

Mapping::Mapping(int fd, std::uint64_t offset, std::uint64_t size, bool writable) {
    int prot = writable ? PROT_READ | PROT_WRITE : PROT_READ;
    // The offset must be a multiple of the page size and the size above 0, or mmap fails; data_
    // then stays null and the object tests false.
    void* p = mmap(nullptr, size, prot, MAP_SHARED | MAP_NORESERVE, fd, static_cast<off_t>(offset));
    if (p == MAP_FAILED) {
        SetError(std::string("cannot map the channel: ") + std::strerror(errno));
        return;
    }
    data_ = static_cast<std::byte*>(p);
    size_ = size;
    // Large pages where the system gives them to shared memory: a block's pages then come and go in
    // 2 MiB steps. Systems without them ignore the advice.
    madvise(p, size, MADV_HUGEPAGE);
}

Mapping::Mapping(Mapping&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
}

Mapping& Mapping::operator=(Mapping&& other) noexcept {
    if (this != &other) {
        reset();
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

Mapping::~Mapping() {
    reset();
}

void Mapping::reset() {
    if (data_) {
        // Unmapping lets go of the pages on one thread; a ring full of them goes faster on several.
        ZarnSDK::DropSharedPages(data_, size_);
        munmap(data_, size_);
    }
    data_ = nullptr;
    size_ = 0;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = other.release();
    }
    return *this;
}

FileHandle::~FileHandle() {
    if (fd_ >= 0)
        close(fd_);
}

int FileHandle::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

namespace {
struct flock ByteRange(off_t byte) {
    // The braces also zero l_pid, which the F_OFD commands require.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return lock;
}
} // namespace

bool LockByte(int fd, off_t byte) {
    struct flock lock = ByteRange(byte);
    // The lock belongs to the open file, not the process, so two separate opens within one process
    // conflict too. SETLK fails at once instead of waiting.
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool ByteLocked(int fd, off_t byte) {
    struct flock lock = ByteRange(byte);
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return false;
    // GETLK overwrites the struct with the conflicting lock, or sets F_UNLCK if there is none.
    return lock.l_type != F_UNLCK;
}

bool PrefaultForWriting(void* data, std::uint64_t size) {
    switch (ZarnSDK::PopulatePages(data, size, true)) {
    case 0:
        return true;
    case EINVAL: // a system without populating
        errno = ENOSYS;
        return false;
    default: // a page the object had no room for
        errno = ENOSPC;
        return false;
    }
}

void PrefaultForReading(const void* data, std::uint64_t size) {
    ZarnSDK::PopulatePages(data, size, false);
}

bool ProcessAlive(std::uint32_t pid) {
    // kill gives 0 and negative pids a group meaning: 4294967295 would turn into -1, which
    // addresses every process it may signal.
    if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX))
        return false;
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    // A process that has ended but not been waited for still answers kill.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The name in parentheses may itself hold ')' or spaces: in "12 (a) b) S 1" the last ')' is
    // the one before the state.
    size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size())
        return true;
    char state = text[close + 2];
    return state != 'Z' && state != 'X';
}

void FutexWait(std::uint32_t* word, std::uint32_t expected, std::chrono::milliseconds timeout) {
    struct timespec ts {};
    ts.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    ts.tv_nsec = static_cast<long>(timeout.count() % 1000) * 1000000L;
    // The result is dropped: a wake, a timeout, a signal and a changed word look alike, so the
    // caller must look at the word again.
    syscall(SYS_futex, word, FUTEX_WAIT, expected, &ts, nullptr, 0);
}

void FutexWake(std::uint32_t* word) {
    syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

} // namespace ferrow
