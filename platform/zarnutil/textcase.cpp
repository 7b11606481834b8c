/*
 * Folds single UTF-16 units to lower case by ranges, and builds the case-blind comparison on that;
 * TrimBlanks narrows a view without copying.
 */
#include "platform/zarnutil/textcase.h"

namespace ZarnSDK::Util {

MCHAR FoldCase(MCHAR c) {
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? static_cast<MCHAR>(c + 32) : c;
    // 0xD7 is the multiplication sign, which has no lower case.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<MCHAR>(c + 32);
    // Its lower case lies back in Latin-1, so it must be caught before the pair rule below.
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // Latin Extended-A pairs upper/lower on even/odd, except the block 0x139-0x148 and 0x179-0x17E.
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // For example, 0x139 becomes 0x13A here, while 0x100 becomes 0x101 below.
        if (oddUpper)
            return (c % 2 == 1) ? static_cast<MCHAR>(c + 1) : c;
        return (c % 2 == 0) ? static_cast<MCHAR>(c + 1) : c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return static_cast<MCHAR>(c + 32);
    if (c >= 0x410 && c <= 0x42F)
        return static_cast<MCHAR>(c + 32);
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<MCHAR>(c + 80);
    return c;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    // Folding maps one unit to one unit, so texts of different lengths cannot match.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    }
    return true;
}

std::u16string_view TrimBlanks(std::u16string_view s) {
    const auto blank = [](MCHAR c) {
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
    };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace ZarnSDK::Util
