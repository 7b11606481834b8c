#pragma once
// Case-insensitive comparison of host text, as ini sections and keys and script names need it.

#include "platform/zarnutil/strbasic.h"
#include "platform/zarnutil/zarnutil_export.h"

#include <string_view>

namespace ZarnSDK::Util {

// Simple lower-case mapping of one UTF-16 unit: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic.
ZARNUTIL_EXPORT MCHAR FoldCase(MCHAR c);
ZARNUTIL_EXPORT bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

// The text without the blanks (spaces, tabs, line ends, form and line feeds) around it.
ZARNUTIL_EXPORT std::u16string_view TrimBlanks(std::u16string_view s);

} // namespace ZarnSDK::Util
