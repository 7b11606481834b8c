#pragma once
// Exact signs of 2D geometry on double coordinates: the orientation of three points and whether two
// closed segments meet. A floating-point filter answers almost every call; what it cannot decide is
// summed exactly in quadruple precision, where every product of two doubles is exact. Coordinates
// must be finite.

#include "ormundlib/math/CVector2.h"
#include "ormundlib/uvsolve_export.h"

namespace NOMD {

// +1 when c lies left of the line from a to b (a, b, c counter-clockwise), -1 right of it, 0 on it.
UVSOLVE_EXPORT int Orient2D(const CVector2& a, const CVector2& b, const CVector2& c);

// The closed segments a-b and c-d share at least one point (end points and collinear overlaps
// included; a segment may be a single point).
UVSOLVE_EXPORT bool SegmentsMeet(const CVector2& a, const CVector2& b, const CVector2& c, const CVector2& d);

// Two segments with a common end s, s-p and s-q, share more than s: they run along one line the same
// way from it.
UVSOLVE_EXPORT bool SegmentsFoldBack(const CVector2& s, const CVector2& p, const CVector2& q);

// p lies in the closed triangle a, b, c (of either orientation; a degenerate triangle holds nothing).
UVSOLVE_EXPORT bool PointInTriangle(const CVector2& p, const CVector2& a, const CVector2& b,
                                    const CVector2& c);

} // namespace NOMD
