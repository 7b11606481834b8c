#pragma once
// Where two 2D segments meet, with exact tests on the segment parameters so that a crossing at an
// end point is told apart from a proper one.

#include "ormundlib/math/CVector2.h"
#include "ormundlib/uvsolve_export.h"

namespace NOMD {

// Segments a-b and c-d: -2 parallel (point (0, 0), t = u = 0), -1 no crossing, 0 a proper crossing,
// 1 at a, 2 at b, 3 at c, 4 at d. t runs along a-b and u along c-d.
UVSOLVE_EXPORT int SegmentIntersection2D(const CVector2& a, const CVector2& b, const CVector2& c,
                                         const CVector2& d, CVector2& point, double& t, double& u);

} // namespace NOMD
