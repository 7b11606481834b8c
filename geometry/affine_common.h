#pragma once
// What Matrix3 and DMatrix3 share in their headers: the identity flags, the mirror axis and the row
// transforms. A set flag is a promise that products and inverses act on without looking at the
// values; a clear flag promises nothing.

#include <cstdint>

inline constexpr std::uint32_t IDENT_TRANSLATION = 1; // row 3 is zero
inline constexpr std::uint32_t IDENT_ROTATION = 2;    // no off-diagonal elements, diagonal non-negative
inline constexpr std::uint32_t IDENT_SCALE = 4;       // the axis rows have unit length
inline constexpr std::uint32_t IDENT_ALL = 7;

// Axis index taken by MirrorMatrix.
enum Axis { X_AXIS = 0, Y_AXIS = 1, Z_AXIS = 2 };

namespace shapecore {

// The shared implementation of the affine matrix members.
template <class M>
struct Affine;

// p.x·row0 + p.y·row1 + p.z·row2, plus row3 for a point.
template <class P>
inline P TransformByRows(const P* m, const P& p, bool point) {
    P r{p.x * m[0].x + p.y * m[1].x + p.z * m[2].x, p.x * m[0].y + p.y * m[1].y + p.z * m[2].y,
        p.x * m[0].z + p.y * m[1].z + p.z * m[2].z};
    if (point)
        r += m[3];
    return r;
}

} // namespace shapecore
