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

// The owner and the write bits of one file or folder of the chain.
bool Trusted(const std::string& path, const struct stat& info, std::string* why) {
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        return Fail(why, path, "owned by another user (uid " + std::to_string(info.st_uid) + ")");
    if (info.st_mode & S_IWOTH)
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
    if (!Trusted(file, info, why))
        return false;
    // Every folder above it, up to the root: whoever may change one may swap the file.
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    for (;;) {
        if (::stat(folder.c_str(), &info) != 0)
            return Fail(why, folder.string(), std::strerror(errno));
        if (!Trusted(folder.string(), info, why))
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
