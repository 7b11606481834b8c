#pragma once
// Identity flags of Matrix3 and DMatrix3. A set bit is a promise that products and inverses act on
// without looking at the values; a clear bit promises nothing.

#include <cstdint>

inline constexpr std::uint32_t IDENT_TRANSLATION = 1; // row 3 is zero
inline constexpr std::uint32_t IDENT_ROTATION = 2;    // no off-diagonal elements, diagonal non-negative
inline constexpr std::uint32_t IDENT_SCALE = 4;       // the axis rows have unit length
inline constexpr std::uint32_t IDENT_ALL = 7;

// Axis index taken by MirrorMatrix.
enum Axis { X_AXIS = 0, Y_AXIS = 1, Z_AXIS = 2 };
