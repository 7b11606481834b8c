#include "halvex/hub/src/registry/fileStatus.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace Corvane {

std::optional<struct stat> statIfExists(const std::string& path, const char* operation) {
    struct stat status;
    if (::stat(path.c_str(), &status) == 0)
        return status;
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG)
        return std::nullopt;
    throw std::filesystem::filesystem_error(operation, path, std::error_code(error, std::generic_category()));
}

} // namespace Corvane

namespace Corvane {

std::string quotedPath(const std::string& path) {
    std::string out = "\"";
    for (char c : path) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

} // namespace Corvane
