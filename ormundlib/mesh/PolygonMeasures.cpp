/*
 * Averages corner positions into a centroid and sums triangle areas into a polygon's area, with
 * the xyz flag choosing XYZ or UVW positions throughout.
 */
#include "ormundlib/mesh/PolygonMeasures.h"

#include "ormundlib/mesh/CMeshUV.h"

namespace NOMD {

CVector3 GetPolygonCentroid(const CPolyUV& polygon, bool xyz) {
    const unsigned n = polygon.GetVertNB();
    CVector3 sum;
    for (unsigned i = 0; i < n; ++i)
        sum += polygon.GetVert(i).GetPos(xyz);
    // Without corners the zero sum is returned as it is, which avoids dividing by zero.
    return n ? sum / double(n) : sum;
}

double GetPolygonCentroidDistance(const CPolyUV& first, const CPolyUV& second, bool xyz) {
    return GetPolygonCentroid(first, xyz).Dist(GetPolygonCentroid(second, xyz));
}

double GetPolygonArea(const CPolyUV& polygon, bool xyz) {
    std::vector<unsigned> ids;
    polygon.GetTriIDs(ids);
    double area = 0;
    for (const unsigned t : ids)
        area += polygon.GetMesh()->GetTri(t).GetArea(xyz);
    return area;
}

} // namespace NOMD
