#pragma once
// Whether a file may be loaded as code: only a file that no other user could have put there or changed.

#include "platform/zarnutil/zarnutil_export.h"

#include <filesystem>
#include <string>

namespace ZarnSDK::Util {

// True when `path`, with every link resolved, names a regular file that neither it nor any folder above
// it is writable by others or owned by a user other than this process's (or the superuser); a folder
// that others may write counts as safe when it is sticky (as /tmp is). False, with
// the reason in `why` ("PATH: PROBLEM"), otherwise. `resolved`, when given, receives the resolved path:
// load that one, so that a link changed after the check changes nothing.
ZARNUTIL_EXPORT bool IsTrustedFile(const std::filesystem::path& path, std::string* why = nullptr,
                                   std::filesystem::path* resolved = nullptr);

} // namespace ZarnSDK::Util
