/*
 * Splits '/'-separated paths, converts unsigned numbers to and from text, and does clamped
 * narrowing and bounded copying. The path methods come in UTF-8 and UTF-16 forms that share
 * templates: FileNameStart and ExtensionDot find positions, and the other templates cut the string
 * there. Nothing here keeps state or touches the file system.
 */
#include "platform/qvx/api/string_util.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace QVX {

namespace {

template <typename Str>
std::size_t FileNameStart(const Str& path) {
    // A path ending in '/' gives its own length, so its file name is empty.
    const auto slash = path.rfind('/');
    return slash == Str::npos ? 0 : slash + 1;
}

template <typename Str>
Str FileName(const Str& path) {
    return path.substr(FileNameStart(path));
}

// Position of the extension's dot in the path, npos when the file name has none.
template <typename Str>
std::size_t ExtensionDot(const Str& path) {
    // The dot must lie behind the last slash: in "dir.v2/name" the dot is at 3 and the name starts
    // at 7, so there is no extension. For ".profile" both are 0, so the whole name is the
    // extension and the stem is empty.
    const auto start = FileNameStart(path);
    const auto dot = path.rfind('.');
    return dot == Str::npos || dot < start ? Str::npos : dot;
}

template <typename Str>
Str Extension(const Str& path) {
    const auto dot = ExtensionDot(path);
    return dot == Str::npos ? Str() : path.substr(dot);
}

template <typename Str>
Str Stem(const Str& path) {
    const auto start = FileNameStart(path);
    const auto dot = ExtensionDot(path);
    // substr takes a length, not an end: "dir/name.ext" has start 4 and dot 8, which gives 4
    // characters. Only the last dot counts, so "a.tar.gz" gives "a.tar".
    return path.substr(start, dot == Str::npos ? Str::npos : dot - start);
}

template <typename Str>
Str Branch(const Str& path) {
    const auto slash = path.rfind('/');
    if (slash == Str::npos)
        return Str();
    // A slash at position 0 is the root itself and is kept: "/name" gives "/", not an empty path.
    return path.substr(0, slash == 0 ? 1 : slash);
}

} // namespace

UTF8String StringUtil::FromUnsignedlong(unsigned long value, const char* format) {
    // The format is compared, not interpreted: null or anything other than "%lx" gives decimal.
    const int base = format && std::string_view(format) == "%lx" ? 16 : 10;
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, base).ptr;
    // to_chars writes no terminating zero, so the end pointer bounds the text.
    return std::string(buffer, end);
}

bool StringUtil::ToUnsignedlong(const UTF8String& text, unsigned long& value, int base) {
    // std::from_chars requires a base in this range.
    if (base < 2 || base > 36)
        return false;
    const std::string& s = text.ToStdString();
    unsigned long parsed = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), parsed, base);
    // Parsing must reach the end of the text: "12x" stops at the x and fails, as does "0x1F" in
    // base 16. Overflow arrives as an error code.
    if (error != std::errc() || end != s.data() + s.size() || s.empty())
        return false;
    value = parsed;
    return true;
}

UTF16String StringUtil::ExtractFileName(const UTF16String& path) {
    return FileName(path.ToStdString());
}
UTF8String StringUtil::ExtractFileName(const UTF8String& path) {
    return FileName(path.ToStdString());
}
UTF16String StringUtil::ExtractExtension(const UTF16String& path) {
    return Extension(path.ToStdString());
}
UTF8String StringUtil::ExtractExtension(const UTF8String& path) {
    return Extension(path.ToStdString());
}
UTF16String StringUtil::ExtractFileNameNoExtension(const UTF16String& path) {
    return Stem(path.ToStdString());
}
UTF8String StringUtil::ExtractFileNameNoExtension(const UTF8String& path) {
    return Stem(path.ToStdString());
}
UTF16String StringUtil::ExtractBranchPath(const UTF16String& path) {
    return Branch(path.ToStdString());
}
UTF8String StringUtil::ExtractBranchPath(const UTF8String& path) {
    return Branch(path.ToStdString());
}

UTF16String StringUtil::ReplaceExtension(const UTF16String& path, const UTF16String& extension) {
    const std::u16string& s = path.ToStdString();
    const auto dot = ExtensionDot(s);
    // Without an extension the new one is appended; an empty one strips the old.
    return (dot == std::u16string::npos ? s : s.substr(0, dot)) + extension.ToStdString();
}

int NumericConverter::SizeToInt(std::size_t value) {
    // The comparison is made in size_t, before the cast could lose high bits.
    constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<int>::max());
    return static_cast<int>(value > kMax ? kMax : value);
}

unsigned int NumericConverter::IntToUInt(int value) {
    return value < 0 ? 0u : static_cast<unsigned int>(value);
}

bool SafeString::memcpy_sf(void* destination, std::size_t destinationSize, const void* source,
                           std::size_t count) {
    // A zero count succeeds even with null pointers, and memcpy is then not called, since it may
    // not be given null. The two ranges must not overlap.
    if (count > destinationSize || (count > 0 && (!destination || !source)))
        return false;
    if (count > 0)
        std::memcpy(destination, source, count);
    return true;
}

} // namespace QVX
