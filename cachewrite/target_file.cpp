/*
 * Builds an export beside its target and swaps it in with one rename, so the target's name leads
 * either to the old bytes or to the finished file. Open takes a lock on an existing target, then
 * creates an empty temporary file in the same folder; the caller fills it through WritePath and
 * calls Commit. Discard is the shared cleanup for Open's later failures, Commit and the
 * destructor, and it resets temp_ and lockFd_ so that a repeated call does nothing.
 */
#include "cachewrite/target_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <unistd.h>

namespace cachewrite {

TargetFile::~TargetFile() {
    Discard();
}

bool TargetFile::Open(const std::filesystem::path& target) {
    target_ = target;
    problem_ = Problem::None;
    error_.clear();
    if (target.empty() || target.filename().empty()) {
        problem_ = Problem::Other;
        error_ = "no file name given";
        return false;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(target, ec)) {
        problem_ = Problem::Other;
        error_ = target.string() + " is a folder";
        return false;
    }
    // Another program that holds the target locked is writing or reading it: leave it alone.
    const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of stalling
        // the export until the holder lets go.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            problem_ = err == EWOULDBLOCK ? Problem::Locked : Problem::Other;
            error_ = target.string() + ": " + std::strerror(err);
            return false;
        }
        lockFd_ = fd;
    }
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof(suffix), "%08x", static_cast<unsigned>(random()));
        const std::filesystem::path candidate =
            folder / ("." + target.filename().string() + "." + suffix + ".tmp");
        // O_EXCL refuses a name that already exists, so two exports cannot share a temporary file;
        // EEXIST draws another suffix, and other errors end the search.
        const int tfd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (tfd >= 0) {
            ::close(tfd);
            temp_ = candidate;
            return true;
        }
        if (errno != EEXIST) {
            problem_ = Problem::Other;
            error_ = "cannot write in " + folder.string() + ": " + std::strerror(errno);
            Discard();
            return false;
        }
    }
    problem_ = Problem::Other;
    error_ = "cannot make a temporary file in " + folder.string();
    Discard();
    return false;
}

bool TargetFile::Commit() {
    if (temp_.empty()) {
        error_ = "no temporary file to move onto " + target_.string();
        return false;
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        error_ = "rename " + temp_.string() + " to " + target_.string() + ": " + std::strerror(errno);
        return false;
    }
    // The name is cleared first, so Discard has nothing to unlink and only releases the lock.
    temp_.clear();
    Discard();
    return true;
}

void TargetFile::Discard() {
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

} // namespace cachewrite
