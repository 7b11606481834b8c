#pragma once
// What the kernel's IGES reader finds in a file: for tests that check written IGES files.

#include <array>
#include <filesystem>

namespace QVX::Testing {

struct IgesContents {
    int unit = 0; // 1 inch, 2 millimetre, 4 foot, 6 metre, 7 kilometre, 10 centimetre
    int faces = 0;
    std::array<double, 6> bounds{}; // x, y, z minimum, then maximum, in the file's unit
};

// Throws std::runtime_error when the reader refuses the file.
IgesContents ReadIgesContents(const std::filesystem::path& file);

} // namespace QVX::Testing
