/*
 * Implements a UTF-16 string class: conversion from and to UTF-8, searching, replacing, ASCII case
 * changes and printf-style formatting. The three formatting methods hand their arguments to
 * FormatInto, which walks the format itself, passes numbers to snprintf and widens the result.
 * Positions are int, with -1 for not found.
 */
#include "platform/zarnutil/wstr.h"

#include "platform/zarnutil/utf.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Letters outside A to Z pass unchanged, so the result does not depend on the locale and the
// length stays the same.
MCHAR AsciiLower(MCHAR c) { return (c >= u'A' && c <= u'Z') ? static_cast<MCHAR>(c - u'A' + u'a') : c; }
MCHAR AsciiUpper(MCHAR c) { return (c >= u'a' && c <= u'z') ? static_cast<MCHAR>(c - u'a' + u'A') : c; }

// The output is cleared before the format or an argument is read, so neither may point into the
// string being written. A null format leaves it empty.
void FormatInto(std::u16string& out, const MCHAR* format, va_list args) {
    out.clear();
    if (!format)
        return;
    for (const MCHAR* p = format; *p; ++p) {
        if (*p != u'%') {
            out.push_back(*p);
            continue;
        }
        // Collect the conversion spec as ASCII so numbers go through the C library.
        std::string spec = "%";
        ++p;
        while (*p && std::u16string_view(u"-+ #0123456789.*").find(*p) != std::u16string_view::npos) {
            if (*p == u'*') {
                // The star's argument is written into the spec as digits, so it is taken from the
                // list in order. A width of -8 gives "%-8d", which aligns left as in C.
                spec += std::to_string(va_arg(args, int));
            } else {
                spec.push_back(static_cast<char>(*p));
            }
            ++p;
        }
        std::string length;
        while (*p && std::u16string_view(u"hlLqjzt").find(*p) != std::u16string_view::npos)
            length.push_back(static_cast<char>(*p++));
        // A format that ends inside a conversion drops that conversion and keeps the text before
        // it: "100%" gives "100".
        if (!*p)
            break;
        const MCHAR conv = *p;
        char buf[512];
        switch (conv) {
        case u'%':
            out.push_back(u'%');
            break;
        case u's':
            if (length == "h") {
                const char* s = va_arg(args, const char*);
                out += ZarnSDK::Util::Utf8ToUtf16(s ? s : "(null)");
            } else {
                const MCHAR* s = va_arg(args, const MCHAR*);
                out += s ? s : u"(null)";
            }
            break;
        case u'c':
            // A character passed through "..." has been promoted to int, so it is fetched as one.
            out.push_back(static_cast<MCHAR>(va_arg(args, int)));
            break;
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X':
        case u'o':
            spec += length;
            spec.push_back(static_cast<char>(conv));
            if (length == "ll" || length == "j" || length == "z" || length == "l")
                std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, long long));
            else
                std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, int));
            out += ZarnSDK::Util::Utf8ToUtf16(buf);
            break;
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
            spec.push_back(static_cast<char>(conv));
            std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, double));
            out += ZarnSDK::Util::Utf8ToUtf16(buf);
            break;
        // An unknown conversion is echoed without its flags and takes no argument from the list.
        default:
            out.push_back(u'%');
            out.push_back(conv);
            break;
        }
    }
}

} // namespace

WStr WStr::FromUTF8(std::string_view utf8) { return WStr(ZarnSDK::Util::Utf8ToUtf16(utf8)); }

std::string WStr::ToUTF8() const { return ZarnSDK::Util::Utf16ToUtf8(text_); }

int WStr::first(MCHAR c) const {
    const auto pos = text_.find(c);
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int WStr::last(MCHAR c) const {
    const auto pos = text_.rfind(c);
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

WStr WStr::Substr(int start, int count) const {
    // The start is checked because substr throws beyond the end. A count that is too large is cut:
    // Substr(3, 10) of "abcde" gives "de".
    if (start < 0 || start >= Length() || count <= 0)
        return {};
    return WStr(text_.substr(static_cast<size_t>(start), static_cast<size_t>(count)));
}

bool WStr::StartsWith(const WStr& prefix) const { return text_.starts_with(prefix.text_); }
bool WStr::EndsWith(const WStr& suffix) const { return text_.ends_with(suffix.text_); }

int WStr::Replace(const WStr& from, const WStr& to) {
    // An empty pattern matches at every position, so the loop below would not end.
    if (from.text_.empty())
        return 0;
    int count = 0;
    // The search resumes behind the inserted text, so replacements are not replaced again: "a" to
    // "aa" in "aba" gives "aabaa" and returns 2.
    for (size_t pos = text_.find(from.text_); pos != std::u16string::npos;
         pos = text_.find(from.text_, pos + to.text_.size())) {
        text_.replace(pos, from.text_.size(), to.text_);
        ++count;
    }
    return count;
}

void WStr::toLower() {
    for (auto& c : text_)
        c = AsciiLower(c);
}

void WStr::toUpper() {
    for (auto& c : text_)
        c = AsciiUpper(c);
}

void WStr::printf(const MCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    FormatInto(text_, format, args);
    va_end(args);
}

// The caller started the argument list and must end it; its position is unspecified after this
// call.
void WStr::vprintf(const MCHAR* format, va_list args) { FormatInto(text_, format, args); }

WStr WStr::Format(const MCHAR* format, ...) {
    WStr result;
    va_list args;
    va_start(args, format);
    FormatInto(result.text_, format, args);
    va_end(args);
    return result;
}
