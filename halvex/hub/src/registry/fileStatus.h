#pragma once
// File status where "nothing there" is an answer and every other failure is an error, and the text
// helpers of configuration entries.

#include <sys/stat.h>

#include <optional>
#include <string>

namespace Corvane {

// The status of the file at path, links followed; none when nothing exists there. Other failures
// (a refused access, for one) throw std::filesystem::filesystem_error naming operation and path.
std::optional<struct stat> statIfExists(const std::string& path, const char* operation);

// Whether other users may write to what the status describes.
inline bool isWritableByOthers(const struct stat& status) {
    return (status.st_mode & S_IWOTH) != 0;
}

// The text without the white space (space, tab, line feed, vertical tab, form feed, carriage
// return) at its ends.
std::string trimmed(const std::string& text);

// The path in double quotes, with backslashes and double quotes inside escaped by a backslash.
std::string quotedPath(const std::string& path);

} // namespace Corvane
