#pragma once
// Local-time texts of trace lines and trace file names. Each throws std::runtime_error when the
// local time cannot be determined.

#include <string>

namespace Corvane::trace {

std::string bannerTimeText();   // 2024-Jan-05 13:45:10 (English month names, whatever the locale)
std::string timeOfDayText();    // 13:45:10.000127
std::string fileNameTimeText(); // 2024-01-05T13:45:10

} // namespace Corvane::trace
