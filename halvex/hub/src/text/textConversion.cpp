/*
 * Converts between UTF-8 and UTF-16 one code point at a time, putting U+FFFD in place of
 * ill-formed input instead of failing. Both directions stop at the first NUL. utf8ToWide decodes
 * with readCodePoint and builds surrogate pairs itself; wideToUtf8 joins the pairs and encodes
 * with appendUtf8.
 */
#include "halvex/hub/src/text/textConversion.h"

namespace Corvane {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

std::string_view untilNul(std::string_view s) {
    // Without a NUL, find gives npos and substr keeps the whole text.
    return s.substr(0, s.find('\0'));
}
std::u16string_view untilNul(std::u16string_view s) {
    return s.substr(0, s.find(u'\0'));
}

// Reads one code point starting at text[pos] and moves pos past it. An ill-formed sequence gives
// U+FFFD for its longest valid prefix (at least one byte), the replacement practice of Unicode.
char32_t readCodePoint(std::string_view text, size_t& pos) {
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80)
        return lead;
    int trailing = 0;
    char32_t value = 0;
    unsigned char low = 0x80, high = 0xBF; // range of the first trailing byte
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailing = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trailing = 2;
        value = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trailing = 3;
        value = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return kReplacement;
    }
    for (int k = 0; k < trailing; ++k, low = 0x80, high = 0xBF) {
        if (pos == text.size())
            return kReplacement;
        const auto next = static_cast<unsigned char>(text[pos]);
        // The offending byte is not consumed, so it starts the next code point: E2 41 gives U+FFFD
        // and then "A".
        if (next < low || next > high)
            return kReplacement;
        // For E2 82 AC the value grows from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (next & 0x3F);
        ++pos;
    }
    return value;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
        return;
    }
    char bytes[4];
    int count = cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    // Filled from the back, six bits at a time: 0x20AC gives AC, then 82, and the remaining 2
    // joins the mark E0 as E2.
    for (int i = count - 1; i > 0; --i, cp >>= 6)
        bytes[i] = static_cast<char>(0x80 | (cp & 0x3F));
    static constexpr unsigned char kLeadMarks[] = {0, 0, 0xC0, 0xE0, 0xF0};
    bytes[0] = static_cast<char>(kLeadMarks[count] | cp);
    out.append(bytes, count);
}

bool isHighSurrogate(char32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

} // namespace

std::u16string utf8ToWide(std::string_view text) {
    text = untilNul(text);
    std::u16string wide;
    // Enough for any input, as no sequence yields more units than it has bytes.
    wide.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        const char32_t cp = readCodePoint(text, pos);
        if (cp < 0x10000) {
            wide += static_cast<char16_t>(cp);
        } else {
            // U+1F600 leaves 0xF600 after the subtraction, which gives the pair D83D DE00.
            wide += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            wide += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return wide;
}

std::string wideToUtf8(std::u16string_view text) {
    text = untilNul(text);
    std::string utf8;
    utf8.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // A valid pair consumes two units through ++i; a surrogate without its partner becomes
        // U+FFFD.
        if (isHighSurrogate(cp) && i + 1 < text.size() && isLowSurrogate(text[i + 1]))
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (isHighSurrogate(cp) || isLowSurrogate(cp))
            cp = kReplacement;
        appendUtf8(utf8, cp);
    }
    return utf8;
}

std::string getPathListSeparator() {
    return ";";
}

} // namespace Corvane
