#pragma once
// Thresholds shared by the engine's math types.

namespace NOMD {

// Smallest normal float, 2^-126: magnitudes below it count as zero for divisions.
inline constexpr double kTinyDivisor = 1.1754943508222875e-38;
// CVector4's own guard, the decimal 1.175494351e-38.
inline constexpr double kTinyDivisor4 = 1.175494351e-38;
inline constexpr double kLargestDouble = 1.7976931348623157e308;
inline constexpr double kPi = 3.14159265358979323846;

} // namespace NOMD
