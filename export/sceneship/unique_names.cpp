/*
 * Derives the next name to try from a taken one by counting up its numeric suffix in 32-bit range.
 */
#include "export/sceneship/unique_names.h"

#include <cstdint>
#include <string>

namespace sceneship {

namespace {

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

WStr NextCandidateName(const WStr& s) {
    const std::u16string& text = s.str();
    size_t digitsStart = text.size();
    while (digitsStart > 0 && isDigit(text[digitsStart - 1]))
        --digitsStart;
    const bool endsWithDigit = digitsStart < text.size();
    // Digits count only after an underscore: "box12" becomes "box12_1", while "box_12" goes on to
    // "box_13".
    if (!endsWithDigit || digitsStart == 0 || text[digitsStart - 1] != u'_')
        return WStr(text + u"_1");

    const std::u16string prefix = text.substr(0, digitsStart - 1);
    const std::u16string digits = text.substr(digitsStart);
    std::uint64_t value = 0;
    for (char16_t c : digits) {
        value = value * 10 + static_cast<std::uint64_t>(c - u'0');
        // Checking per digit also keeps the 64-bit value from overflowing on very long suffixes.
        if (value > UINT32_MAX)
            return WStr(prefix + u"_0");
    }
    const std::uint32_t next = static_cast<std::uint32_t>(value) + 1u; // wraps to 0 at the top
    size_t zeros = digits.find_first_not_of(u'0');
    if (zeros == std::u16string::npos)
        zeros = digits.size();
    const std::string number = std::to_string(next);
    // A number that grew by a digit uses up one padding zero: "_009" gives "_010", and "_099"
    // gives "_100".
    if (zeros > 0 && number.size() > digits.size() - zeros)
        --zeros;
    return WStr(prefix + u"_" + std::u16string(zeros, u'0') + std::u16string(number.begin(), number.end()));
}

} // namespace sceneship
