#pragma once
// Ear-clipping triangulation of a simple 2D polygon. The ear tests run in single precision with an
// absolute convexity tolerance, so nearly collinear or tiny corners are never clipped.

#include "ormundlib/math/CVector2.h"
#include "ormundlib/uvsolve_export.h"

#include <array>
#include <vector>

namespace NOMD {

// Three point indices, then three entries left at -1 for the caller.
using STriangle2D = std::array<int, 6>;

// Signed area in single precision, positive for counter-clockwise points.
UVSOLVE_EXPORT float GetPolygonArea2D(const std::vector<CVector2>& points);
// Whether P lies inside or on the counter-clockwise triangle A, B, C.
UVSOLVE_EXPORT bool IsPointInTriangle2D(const CVector2& a, const CVector2& b, const CVector2& c,
                                        const CVector2& p);
// Whether the corner (V[u], V[v], V[w]) of the nv remaining points may be clipped.
UVSOLVE_EXPORT bool IsEar2D(const std::vector<CVector2>& points, int u, int v, int w, int nv,
                            const std::vector<int>& V);
// Appends the triangles, each in the polygon's own winding. False for fewer than three points or when
// no ear is found within the attempt budget; the triangles clipped before that stay appended.
UVSOLVE_EXPORT bool TriangulatePolygon2D(const std::vector<CVector2>& points,
                                         std::vector<STriangle2D>& triangles);

} // namespace NOMD
