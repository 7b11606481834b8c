#include "platform/zarnutil/trusted_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace ZarnSDK::Util {

namespace {

bool Fail(std::string* why, const std::string& path, const std::string& problem) {
    if (why)
        *why = path + ": " + problem;
    return false;
}

bool OwnedByUsOrRoot(const struct stat& info) {
    return info.st_uid == ::geteuid() || info.st_uid == 0;
}

// The owner and the write bits of one file or folder of the chain; `below` is the entry of the chain
// inside a folder. A sticky folder lets no one else rename or remove what it does not own, so one that
// others may write (/tmp) still keeps an entry of ours or the superuser's in place.
bool Trusted(const std::string& path, const struct stat& info, const struct stat* below, std::string* why) {
    if (!OwnedByUsOrRoot(info))
        return Fail(why, path, "owned by another user (uid " + std::to_string(info.st_uid) + ")");
    const bool keepsEntry =
        S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) && below && OwnedByUsOrRoot(*below);
    if ((info.st_mode & S_IWOTH) && !keepsEntry)
        return Fail(why, path, "writable by others");
    return true;
}

} // namespace

bool IsTrustedFile(const std::filesystem::path& path, std::string* why, std::filesystem::path* resolved) {
    if (path.empty())
        return Fail(why, "", "no path");
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real)
        return Fail(why, path.string(), std::strerror(errno));
    const std::string file = real.get();
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return Fail(why, file, std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return Fail(why, file, "not a regular file");
    if (!Trusted(file, info, nullptr, why))
        return false;
    // Every folder above it, up to the root: whoever may change one may swap the file.
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    for (struct stat below = info;; below = info) {
        if (::stat(folder.c_str(), &info) != 0)
            return Fail(why, folder.string(), std::strerror(errno));
        if (!Trusted(folder.string(), info, &below, why))
            return false;
        if (folder == folder.root_path())
            break;
        folder = folder.parent_path();
    }
    if (resolved)
        *resolved = file;
    return true;
}

} // namespace ZarnSDK::Util
