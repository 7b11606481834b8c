/*
 * Finds a free name by splitting off the trailing digits and counting up from them until a
 * candidate is not in the list.
 */
#include "export/realtimeprep/unique_names.h"

#include <charconv>
#include <cstdint>
#include <set>
#include <string>

WStr MakeUniqueName(const std::vector<WStr>& existing, const WStr& name) {
    if (name.isNull())
        return name;
    const std::u16string& text = name.str();
    size_t digits = text.size();
    while (digits > 0 && text[digits - 1] >= u'0' && text[digits - 1] <= u'9')
        --digits;
    // 64 bits, so that counting on from the largest 32-bit number never wraps.
    std::int64_t number = 1;
    if (digits < text.size()) {
        const std::string ascii(text.begin() + static_cast<std::ptrdiff_t>(digits), text.end());
        std::int32_t read = 0;
        const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), read);
        // Digits too large for 32 bits make from_chars fail, and counting starts at 0.
        number = r.ec == std::errc() ? read : 0;
    }
    const WStr stem(std::u16string_view(text).substr(0, digits));
    const std::set<WStr> taken(existing.begin(), existing.end());
    WStr candidate = name;
    // The name's own number is tried first: a taken Shot12 yields Shot12 again, then Shot13. The
    // list is finite, so the loop ends.
    while (taken.count(candidate)) {
        candidate = stem + WStr::Format(u"%02lld", static_cast<long long>(number));
        ++number;
    }
    return candidate;
}
