#pragma once
// Writing a file for the user: the text goes to a temporary file beside the target, which replaces
// the target only once complete, so a failed write leaves the old file as it was. A link is written
// through, so that it goes on naming the file; a replaced file keeps its permissions.

#include <string>
#include <string_view>

namespace NOMD {

enum class EFileReplace { Done, IsFolder, ReadOnly, CannotOpen, WriteFailed };

// On CannotOpen and WriteFailed, `reason` (when given) receives the system's words for what failed, if it
// said any.
EFileReplace ReplaceFileText(const std::string& path, std::string_view text, std::string* reason = nullptr);

} // namespace NOMD
