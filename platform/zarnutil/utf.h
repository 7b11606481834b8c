#pragma once
// UTF-8 <-> UTF-16 conversion; invalid input becomes U+FFFD.

#include "platform/zarnutil/zarnutil_export.h"

#include <string>
#include <string_view>

namespace ZarnSDK::Util {

ZARNUTIL_EXPORT std::u16string Utf8ToUtf16(std::string_view utf8);
ZARNUTIL_EXPORT std::string Utf16ToUtf8(std::u16string_view utf16);

} // namespace ZarnSDK::Util
