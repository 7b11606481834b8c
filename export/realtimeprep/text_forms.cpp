/*
 * Writes floats and ini values as text and reads numbers from text, with std::to_chars and
 * std::from_chars so that the locale has no say. Both parsers take one path: SkipSpace finds the
 * start, Ascii narrows what follows, and from_chars reads as far as a number goes, so text after
 * it is ignored. No state is kept between calls.
 */
#include "export/realtimeprep/text_forms.h"

#include "platform/zarnutil/textcase.h"

#include <charconv>
#include <cmath>
#include <string>

namespace realtimeprep {

namespace {

bool IsSpace(MCHAR c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// Blanks the host's ini reader trims from values.
bool IsIniBlank(MCHAR c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\f' || c == u'\v';
}

// The leading ASCII part of the text, which is all a number can be made of.
std::string Ascii(std::u16string_view text) {
    std::string out;
    for (MCHAR c : text) {
        // Stopping here keeps the cast below lossless; a wider unit cut to one byte could pass for
        // a digit.
        if (c >= 0x80)
            break;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

size_t SkipSpace(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    return i;
}

} // namespace

WStr FloatText(float value) {
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    std::string text(buffer, r.ptr);
    float back = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), back);
    // 0.5 gives "0.500000" and stays; 1e-7 gives "0.000000", reads back as 0 and takes the
    // shortest form instead. NaN equals nothing, so it comes here too and is left without ".0".
    if (read.ec != std::errc() || back != value || std::signbit(back) != std::signbit(value)) {
        r = std::to_chars(buffer, buffer + sizeof buffer, value);
        text.assign(buffer, r.ptr);
        if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos)
            text += ".0";
    }
    return WStr::FromUTF8(text);
}

std::optional<float> ParseFloatPrefix(std::u16string_view text) {
    const std::string ascii = Ascii(text.substr(SkipSpace(text)));
    const char* begin = ascii.data();
    const char* end = begin + ascii.size();
    const bool plus = begin != end && *begin == '+';
    if (plus)
        ++begin;
    // from_chars takes a minus itself, so "+-5" would read as -5 once the plus is skipped.
    if (plus && begin != end && *begin == '-')
        return std::nullopt;
    float value = 0;
    const auto r = std::from_chars(begin, end, value);
    // from_chars also accepts "inf" and "nan", which are refused here.
    if (r.ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> ParseIntPrefix(std::u16string_view text, size_t* used) {
    const size_t skipped = SkipSpace(text);
    const std::string ascii = Ascii(text.substr(skipped));
    const char* begin = ascii.data();
    const char* end = begin + ascii.size();
    // For "+-5" the plus stays in place, and from_chars then fails on it.
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-')
        ++begin;
    int value = 0;
    const auto r = std::from_chars(begin, end, value);
    if (r.ec != std::errc())
        return std::nullopt;
    // Counted from the start of `text`, with blanks and plus sign: "  +12x" gives 2 + 3 = 5. On
    // failure `used` is left as it was.
    if (used)
        *used = skipped + static_cast<size_t>(r.ptr - ascii.data());
    return value;
}

WStr IniValueText(const WStr& text) {
    std::u16string value = text.str();
    for (MCHAR& c : value)
        if (c == u'\n' || c == u'\r')
            c = u' ';
    // Tested after line breaks have become blanks, so a text ending in a line break is quoted as
    // well.
    const bool loosesBlanks = !value.empty() && (IsIniBlank(value.front()) || IsIniBlank(value.back()));
    const bool loosesQuotes = value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
                              value.back() == value.front();
    if (loosesBlanks || loosesQuotes)
        value = u"\"" + value + u"\"";
    return WStr(std::move(value));
}

bool EndsWithNoCase(const WStr& text, const WStr& suffix) {
    // Without this check the subtraction below would wrap and substr would throw.
    if (suffix.Length() > text.Length())
        return false;
    return ZarnSDK::Util::EqualsNoCase(
        std::u16string_view(text.str()).substr(text.str().size() - suffix.str().size()), suffix.str());
}

} // namespace realtimeprep
