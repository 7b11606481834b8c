#pragma once
// Shape measures of mesh polygons used as costs by the segmentation kernels and the seam finders.
// The triangle's normal solid angle is CTriUV::GetNormalSolidAngle.

#include "ormundlib/math/CVector3.h"
#include "ormundlib/uvsolve_export.h"

namespace NOMD {

class CPolyUV;

// Mean of the vertex positions (XYZ or UVW); zero for a polygon without vertices.
UVSOLVE_EXPORT CVector3 GetPolygonCentroid(const CPolyUV& polygon, bool xyz);
UVSOLVE_EXPORT double GetPolygonCentroidDistance(const CPolyUV& first, const CPolyUV& second, bool xyz);
// Sum of the areas of the polygon's triangles.
UVSOLVE_EXPORT double GetPolygonArea(const CPolyUV& polygon, bool xyz);

} // namespace NOMD
