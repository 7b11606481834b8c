/*
 * Turns the service's C strings into WStr values, giving an empty result for a null pointer
 * instead of reading it.
 */
#include "services/setupbridge/installer_reactor.h"

#include <string_view>

namespace Korvell::Installer {

WStr ServiceText(const char* utf8) {
    return utf8 ? WStr::FromUTF8(utf8) : WStr();
}

std::vector<WStr> ServiceList(const char* text) {
    std::vector<WStr> items;
    if (!text)
        return items;
    const std::string_view list(text);
    size_t start = 0;
    // "a||b|" gives "a", "" and "b"; start then equals the size, so nothing is added after the
    // loop.
    for (size_t bar = list.find('|'); bar != std::string_view::npos; bar = list.find('|', start)) {
        items.push_back(WStr::FromUTF8(list.substr(start, bar - start)));
        start = bar + 1;
    }
    if (start < list.size())
        items.push_back(WStr::FromUTF8(list.substr(start)));
    return items;
}

} // namespace Korvell::Installer
