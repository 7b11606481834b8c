#pragma once
// The host's wide string: UTF-16 storage, UTF-8 at every boundary.

#include "platform/zarnutil/strbasic.h"
#include "platform/zarnutil/zarnutil_export.h"

#include <compare>
#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

class ZARNUTIL_EXPORT WStr {
public:
    WStr() = default;
    WStr(const MCHAR* s) : text_(s ? s : u"") {}
    WStr(std::u16string s) : text_(std::move(s)) {}
    WStr(std::u16string_view s) : text_(s) {}

    static WStr FromUTF8(std::string_view utf8);
    std::string ToUTF8() const;

    const MCHAR* data() const { return text_.c_str(); }
    operator const MCHAR*() const { return text_.c_str(); }
    const std::u16string& str() const { return text_; }
    int Length() const { return static_cast<int>(text_.size()); }
    int length() const { return Length(); }
    bool isNull() const { return text_.empty(); }

    MCHAR& operator[](int i) { return text_[static_cast<size_t>(i)]; }
    MCHAR operator[](int i) const { return text_[static_cast<size_t>(i)]; }

    WStr& operator+=(const WStr& other) {
        text_ += other.text_;
        return *this;
    }
    friend WStr operator+(WStr a, const WStr& b) { return a += b; }
    friend bool operator==(const WStr& a, const WStr& b) = default;
    friend std::strong_ordering operator<=>(const WStr& a, const WStr& b) = default;

    // Index of the first/last occurrence, or -1.
    int first(MCHAR c) const;
    int last(MCHAR c) const;
    WStr Substr(int start, int count) const;
    bool StartsWith(const WStr& prefix) const;
    bool EndsWith(const WStr& suffix) const;
    // Replaces every occurrence of `from` by `to`; returns the number replaced.
    int Replace(const WStr& from, const WStr& to);
    void toLower();
    void toUpper();

    // printf-style formatting into this string. %s takes a const MCHAR*, %hs a UTF-8 const char*;
    // the integer, floating-point and character conversions take their usual arguments and are
    // written in the C locale.
    void printf(const MCHAR* format, ...);
    void vprintf(const MCHAR* format, va_list args);
    static WStr Format(const MCHAR* format, ...);

private:
    std::u16string text_;
};
