/*
 * Converts between the two string types through the ZarnSDK::Util functions and lowers ASCII
 * letters.
 */
#include "platform/qvx/api/utf_strings.h"

#include "platform/zarnutil/utf.h"

namespace QVX {

namespace {
template <typename Char>
std::basic_string<Char> AsciiLower(std::basic_string<Char> text) {
    // Testing the range by hand keeps the result independent of the locale. Bytes of multi-byte
    // UTF-8 sequences and UTF-16 surrogates lie outside 'A' to 'Z', so they cannot be damaged.
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<Char>(c - 'A' + 'a');
    return text;
}
} // namespace

UTF8String::UTF8String(const UTF16String& text) : m_text(ZarnSDK::Util::Utf16ToUtf8(text.ToStdString())) {}

UTF8String UTF8String::ToLower() const {
    return AsciiLower(m_text);
}

UTF16String UTF8String::ToUTF16() const {
    return UTF16String(*this);
}

UTF16String::UTF16String(const UTF8String& text) : m_text(ZarnSDK::Util::Utf8ToUtf16(text.ToStdString())) {}

UTF16String UTF16String::FromUTF8(std::string_view utf8) {
    // Takes raw bytes directly, without building a UTF8String first.
    return ZarnSDK::Util::Utf8ToUtf16(utf8);
}

UTF16String UTF16String::ToLower() const {
    return AsciiLower(m_text);
}

UTF8String UTF16String::ToUTF8() const {
    return UTF8String(*this);
}

std::string UTF16String::ToUTF8Std() const {
    return ZarnSDK::Util::Utf16ToUtf8(m_text);
}

} // namespace QVX
