#pragma once
// Shape measures of mesh polygons used as costs by the segmentation kernels and the seam finders.
// The triangle's normal solid angle is CTriUV::GetNormalSolidAngle.

#include "ormundlib/math/CVector3.h"
#include "platform/zarnutil/exports.h"

namespace NOMD {

class CPolyUV;

// Mean of the vertex positions (XYZ or UVW); zero for a polygon without vertices.
ZARN_EXPORT CVector3 GetPolygonCentroid(const CPolyUV& polygon, bool xyz);
ZARN_EXPORT double GetPolygonCentroidDistance(const CPolyUV& first, const CPolyUV& second, bool xyz);
// Sum of the areas of the polygon's triangles.
ZARN_EXPORT double GetPolygonArea(const CPolyUV& polygon, bool xyz);

} // namespace NOMD
