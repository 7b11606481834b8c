#pragma once
// Conversions at the border between the hub's UTF-8 text and UTF-16 text. Both read up to the first
// NUL; malformed UTF-8 sequences and unpaired surrogates become U+FFFD.

#include <string>
#include <string_view>

namespace Corvane {

std::u16string utf8ToWide(std::string_view text);
std::string wideToUtf8(std::u16string_view text);

// Separator of the entries of a path list such as the configuration-path variable.
std::string getPathListSeparator();

} // namespace Corvane
