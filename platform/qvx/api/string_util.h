#pragma once
// Text and number helpers of the framework. Paths use '/' as the separator.

#include "platform/qvx/api/export.h"
#include "platform/qvx/api/utf_strings.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace QVX {

class QVX_API StringUtil {
public:
    // Decimal text of the value; the format may be "%lu" (decimal) or "%lx" (hexadecimal).
    static UTF8String FromUnsignedlong(unsigned long value, const char* format = "%lu");
    // Parses the whole text in the base (2 to 36); false and `value` untouched when it does not convert.
    static bool ToUnsignedlong(const UTF8String& text, unsigned long& value, int base = 10);

    // "dir/name.ext" -> "name.ext"
    static UTF16String ExtractFileName(const UTF16String& path);
    static UTF8String ExtractFileName(const UTF8String& path);
    // "dir/name.ext" -> ".ext"; empty when the file name has no dot
    static UTF16String ExtractExtension(const UTF16String& path);
    static UTF8String ExtractExtension(const UTF8String& path);
    // "dir/name.ext" -> "name"
    static UTF16String ExtractFileNameNoExtension(const UTF16String& path);
    static UTF8String ExtractFileNameNoExtension(const UTF8String& path);
    // "dir/name.ext" -> "dir"; empty for a bare file name
    static UTF16String ExtractBranchPath(const UTF16String& path);
    static UTF8String ExtractBranchPath(const UTF8String& path);
    // "dir/name.ext", ".png" -> "dir/name.png"; the new extension carries its dot
    static UTF16String ReplaceExtension(const UTF16String& path, const UTF16String& extension);
};

class QVX_API NumericConverter {
public:
    // Narrowing with saturation: out-of-range values clamp, NaN stays NaN.
    // Inline: mesh writers convert every coordinate through it.
    static float DoubleToFloat(double value) {
        constexpr double kMax = std::numeric_limits<float>::max();
        if (std::isnan(value))
            return std::numeric_limits<float>::quiet_NaN();
        if (value > kMax)
            return std::isinf(value) ? std::numeric_limits<float>::infinity()
                                     : std::numeric_limits<float>::max();
        if (value < -kMax)
            return std::isinf(value) ? -std::numeric_limits<float>::infinity()
                                     : std::numeric_limits<float>::lowest();
        return static_cast<float>(value);
    }
    static int SizeToInt(std::size_t value);
    static unsigned int IntToUInt(int value); // negative values give 0
};

class QVX_API SafeString {
public:
    // Copies `count` bytes when they fit in `destinationSize`; false and nothing copied otherwise.
    static bool memcpy_sf(void* destination, std::size_t destinationSize, const void* source,
                          std::size_t count);
};

} // namespace QVX
