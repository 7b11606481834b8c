#pragma once
// The scene's system unit.

#include "platform/zkernel/zkernel_export.h"

inline constexpr int UNITS_INCHES = 0;
inline constexpr int UNITS_FEET = 1;
inline constexpr int UNITS_MILES = 2;
inline constexpr int UNITS_MILLIMETERS = 3;
inline constexpr int UNITS_CENTIMETERS = 4;
inline constexpr int UNITS_METERS = 5;
inline constexpr int UNITS_KILOMETERS = 6;

// The unit type and the scale (units per unit type). Either pointer may be null.
ZKERNEL_EXPORT void GetSystemUnitInfo(int* type, float* scale);
// Takes any unit type, as a scene file may carry one the host does not know; false, changing nothing,
// for a scale that is not a positive finite number.
ZKERNEL_EXPORT bool SetSystemUnitInfo(int type, float scale);
