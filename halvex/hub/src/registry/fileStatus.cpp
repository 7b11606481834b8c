/*
 * Wraps stat so that callers can tell absence from failure, and trims or quotes copies of text.
 */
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
    // A path that runs through a non-directory or is too long counts as absent, just like ENOENT.
    if (error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG)
        return std::nullopt;
    throw std::filesystem::filesystem_error(operation, path, std::error_code(error, std::generic_category()));
}

std::string trimmed(const std::string& text) {
    constexpr const char* kWhiteSpace = " \t\n\v\f\r";
    const size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos)
        return {};
    // For " ab " the first hit is 1 and the last is 2, giving length 2.
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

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
