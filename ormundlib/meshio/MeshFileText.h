#pragma once
// What the mesh file readers and writers share: whole files in and out, numbers in the C locale's
// form whatever the process locale is, and the banner the writers put first.

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

namespace NOMD::MeshFile {

// The whole file; false when it cannot be opened or read (a folder included).
bool ReadWhole(const std::string& path, std::string& bytes);
// The text through a temporary file beside the target renamed over it: a failed write leaves the old
// file as it was. False on any failure.
bool WriteWhole(const std::string& path, std::string_view text);

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

inline void SkipBlanks(const char*& p, const char* end) {
    while (p < end && IsBlank(*p))
        ++p;
}

// The line from the offset to the next line feed, without the carriage returns before it; the offset
// moves past the line feed.
inline std::string_view NextLine(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
        end = text.size();
    at = end < text.size() ? end + 1 : end;
    std::size_t stop = end;
    while (stop > start && text[stop - 1] == '\r')
        --stop;
    return text.substr(start, stop - start);
}

// The next run of characters that are no blanks from i on (empty at the end); i moves past it.
inline std::string_view NextToken(std::string_view text, std::size_t& i) {
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsBlank(text[i]))
        ++i;
    return text.substr(start, i - start);
}

// A number as "%lf" reads it: blanks skipped, then an optional sign and the longest number form.
// False (nothing taken) when no number starts there. A value past the double range reads as an
// infinity, one below it as zero; callers refuse what is not finite.
bool ScanDouble(const char*& p, const char* end, double& v);

// An optional sign and decimal digits, as "%d" reads them (without skipping blanks). False (nothing
// taken) without digits; overflow is set for a value outside the int range.
bool ScanInt(const char*& p, const char* end, long long& v, bool& overflow);

// The shortest text that reads back to the same number.
inline void AppendNumber(std::string& out, double v) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, r.ptr);
}

inline void AppendNumber(std::string& out, unsigned long long v) {
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, r.ptr);
}

// "#File written by VUDUZAZER. Compilation :" with the build date and time.
std::string Banner();

} // namespace NOMD::MeshFile
