/*
 * Scans a printf format by hand before printf sees it, so that the one int passed meets exactly
 * one integer conversion.
 */
#include "services/setupbridge/message_format.h"

#include <cctype>
#include <string_view>

namespace Korvell::Installer {

bool IsCountFormat(const WStr& format) {
    const std::u16string& f = format.str();
    int placeholders = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != u'%')
            continue;
        // The test itself steps past the '%'; after "%%" the loop's own ++i leaves the second sign
        // behind.
        if (++i < f.size() && f[i] == u'%')
            continue;
        while (i < f.size() && std::u16string_view(u"-+ 0#").find(f[i]) != std::u16string_view::npos)
            ++i;
        while (i < f.size() && f[i] >= u'0' && f[i] <= u'9')
            ++i;
        if (i < f.size() && f[i] == u'.')
            for (++i; i < f.size() && f[i] >= u'0' && f[i] <= u'9';)
                ++i;
        // "%ld" stops here at 'l', "%*d" at '*' and a trailing '%' at the end of the text.
        if (i >= f.size() || std::u16string_view(u"diuxXo").find(f[i]) == std::u16string_view::npos)
            return false;
        ++placeholders;
    }
    return placeholders == 1;
}

WStr FormatCount(const WStr& format, int count) {
    if (!IsCountFormat(format))
        return format;
    WStr text;
    text.printf(format.data(), count);
    return text;
}

} // namespace Korvell::Installer
