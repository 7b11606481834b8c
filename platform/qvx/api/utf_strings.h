/*
 * Wraps std::string and std::u16string in two distinct types so that the encoding is part of the
 * type. Literals and standard strings convert implicitly, while going from one encoding to the
 * other has to be spelled out. Comparison and hashing work on the stored text alone, so both types
 * can serve as keys in ordered and unordered containers.
 */
#pragma once
// The framework's two string types: UTF-8 for ids and names, UTF-16 for paths and labels.

#include "platform/qvx/api/export.h"

#include <compare>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace QVX {

// UTF8String names this type before its definition, so the conversions are defined in the .cpp,
// where both are complete.
class UTF16String;

class QVX_API UTF8String {
public:
    UTF8String() = default;
    // Null becomes an empty string, as std::string may not be built from null.
    UTF8String(const char* text) : m_text(text ? text : "") {}
    UTF8String(std::string text) : m_text(std::move(text)) {}
    // Copies the viewed bytes, including any embedded zeros.
    UTF8String(std::string_view text) : m_text(text) {}
    // Converts; invalid sequences become U+FFFD.
    explicit UTF8String(const UTF16String& text);

    const char* c_str() const { return m_text.c_str(); }
    const std::string& ToStdString() const { return m_text; }
    // Counts bytes, not characters: "é" encoded as U+00E9 has length 2.
    std::size_t Length() const { return m_text.size(); }
    bool IsEmpty() const { return m_text.empty(); }

    // ASCII letters only; other bytes stay as they are.
    UTF8String ToLower() const;
    UTF16String ToUTF16() const;

    UTF8String& operator+=(const UTF8String& other) {
        m_text += other.m_text;
        return *this;
    }
    friend UTF8String operator+(UTF8String a, const UTF8String& b) { return a += b; }
    friend bool operator==(const UTF8String&, const UTF8String&) = default;
    // Orders by unsigned bytes, which for valid UTF-8 is also code point order; no locale is
    // involved.
    friend auto operator<=>(const UTF8String&, const UTF8String&) = default;

private:
    std::string m_text;
};

class QVX_API UTF16String {
public:
    UTF16String() = default;
    UTF16String(const char16_t* text) : m_text(text ? text : u"") {}
    UTF16String(std::u16string text) : m_text(std::move(text)) {}
    UTF16String(std::u16string_view text) : m_text(text) {}
    explicit UTF16String(const UTF8String& text);

    static UTF16String FromUTF8(std::string_view utf8);

    const char16_t* c_str() const { return m_text.c_str(); }
    const std::u16string& ToStdString() const { return m_text; }
    // Counts 16-bit units, so a character above U+FFFF counts as 2.
    std::size_t Length() const { return m_text.size(); }
    bool IsEmpty() const { return m_text.empty(); }

    UTF16String ToLower() const;
    UTF8String ToUTF8() const;
    // The text as UTF-8 bytes, for file-system and console calls.
    std::string ToUTF8Std() const;

    UTF16String& operator+=(const UTF16String& other) {
        m_text += other.m_text;
        return *this;
    }
    friend UTF16String operator+(UTF16String a, const UTF16String& b) { return a += b; }
    friend bool operator==(const UTF16String&, const UTF16String&) = default;
    // Orders by 16-bit units: surrogate pairs sort before U+E000 to U+FFFF, so the order can
    // differ from that of the same texts in UTF-8.
    friend auto operator<=>(const UTF16String&, const UTF16String&) = default;

private:
    std::u16string m_text;
};

} // namespace QVX

// Equal strings hash alike because both equality and this hash use only the text.
template <>
struct std::hash<QVX::UTF8String> {
    std::size_t operator()(const QVX::UTF8String& s) const noexcept {
        return std::hash<std::string>()(s.ToStdString());
    }
};
template <>
struct std::hash<QVX::UTF16String> {
    std::size_t operator()(const QVX::UTF16String& s) const noexcept {
        return std::hash<std::u16string>()(s.ToStdString());
    }
};
