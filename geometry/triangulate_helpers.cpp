/*
 * Derives a polygon's normal, edge vectors and in-plane points, and answers whether a direction
 * lies between two others and where a ray meets an edge. ^ is the cross product and % the dot
 * product. Directions are taken as unit vectors, so the parallel tolerances act as cosines. Edge i
 * runs from point i to the next one, and the last edge closes the loop.
 */
#include "geometry/triangulate_helpers.h"

#include <algorithm>

namespace TriangulationHelpers {

// Sums the cross products of a triangle fan from the first point; fan parts outside the polygon
// enter with opposite sign and cancel. Needs at least one index, since p0 is read before the loop.
void ComputePolygonNormal(Point3& normal, const int* indices, const Point3* points, int n) {
    const Point3& p0 = points[indices[0]];
    Point3 sum;
    for (int i = 1; i + 1 < n; ++i)
        sum += (points[indices[i]] - p0) ^ (points[indices[i + 1]] - p0);
    normal = UnitVector(sum);
}

// out must not overlap points: the last edge reads points[0] again after out[0] may have been
// written.
template <bool Parallel>
void ComputePolygonEdgeVectors(Point3* out, float* lengths, const Point3* points, int n) {
    ForEachIndex<Parallel>(n, [&](int i) {
        const Point3 e = points[(i + 1) % n] - points[i];
        lengths[i] = LengthD(e);
        out[i] = UnitVector(e, lengths[i]);
    });
}

template <bool Parallel>
void ProjectPolygonIntoAveragePlane(Point3* out, const Point3& normal, const Point3& origin,
                                    const int* indices, const Point3* points, int n) {
    ForEachIndex<Parallel>(n, [&](int i) {
        const Point3& p = points[indices[i]];
        // normal must have unit length, or the height taken off is scaled by its square.
        out[i] = p - normal * ((p - origin) % normal);
    });
}

template <bool Parallel>
void ComputePlanarPolygonEdgeInwardNormals(Point3* out, const Point3& normal, const Point3* edgeVectors,
                                           int n) {
    // Points inward for a boundary that runs counter-clockwise about normal: (0,0,1) ^ (1,0,0) is
    // (0,1,0), to the left of the edge.
    ForEachIndex<Parallel>(n, [&](int i) { out[i] = normal ^ edgeVectors[i]; });
}

// The header only declares these templates, so both variants are instantiated here for other files
// to link against.
template void ComputePolygonEdgeVectors<false>(Point3*, float*, const Point3*, int);
template void ComputePolygonEdgeVectors<true>(Point3*, float*, const Point3*, int);
template void ProjectPolygonIntoAveragePlane<false>(Point3*, const Point3&, const Point3&, const int*,
                                                    const Point3*, int);
template void ProjectPolygonIntoAveragePlane<true>(Point3*, const Point3&, const Point3&, const int*,
                                                   const Point3*, int);
template void ComputePlanarPolygonEdgeInwardNormals<false>(Point3*, const Point3&, const Point3*, int);
template void ComputePlanarPolygonEdgeInwardNormals<true>(Point3*, const Point3&, const Point3*, int);

AngleType ComputePolygonCornerAngleType(LogicalType& logicalType, int corner, const std::vector<int>& edges,
                                        const std::vector<Point3>& edgeVectors,
                                        const std::vector<float>& edgeLengths, const Point3& normal,
                                        float parallelTol, float lengthTol) {
    return ClassifyCorner(logicalType, Wrap(corner, static_cast<int>(edges.size())), EdgesByPosition{edges},
                          edgeVectors, edgeLengths, normal, parallelTol, lengthTol);
}

bool IsVectorBetween(float& metric, const Point3& v, const Point3& a, const Point3& b, const Point3& normal,
                     float tolerance, LogicalType type, bool defaultResult) {
    const float r = v % a;
    const float t = v % b;
    metric = std::max(r, t);
    if (r > tolerance || t > tolerance)
        return defaultResult;
    if (type != kOrdinary)
        return true;
    // The sector runs from a counter-clockwise to b about normal, and s < 0 means it is wider than
    // a half turn; then v is refused only if it lies in the narrow rest. With a = (1,0,0), b =
    // (0,1,0) and normal (0,0,1), v = (0.7,0.7,0) has k = 0.7 and r = 0.7 >= u = 0 and is
    // accepted, while (-0.7,0.7,0) has r = -0.7 and is not.
    const float s = (a ^ b) % normal;
    const float k = (a ^ v) % normal;
    const float u = a % b;
    if (s < 0)
        return !(k < 0 && r >= u);
    return k >= 0 && r >= u;
}

float ClampValue(float x, float lower, float upper) {
    // Crossed bounds give their midpoint: 3 and 1 yield 2.
    if (lower > upper)
        return (lower + upper) * 0.5f;
    if (x < lower)
        return lower;
    if (x > upper)
        return upper;
    return x;
}

int IntersectEdgeWithRay(float& t, float& s, const Point3& p, const Point3& d, float edgeLength,
                         const Point3& q, const Point3& e, float rayLength, float parallelTol, float relTol,
                         float contactDist) {
    const float g = d % e;
    const float along = (q - p) % d;
    const float le = edgeLength + kDoubleEpsilon;
    const float lr = rayLength + kDoubleEpsilon;
    const auto inBand = [relTol](float x) { return x > -relTol && x < 1 + relTol; };
    const float eps2 = contactDist * contactDist;
    if (std::fabs(g) <= parallelTol) {
        // m is perpendicular to the edge and lies in the plane of both directions, so lambda is
        // the distance along the ray to its closest approach to the edge's line. The lines may
        // pass each other in space, hence the distance test. t, and sometimes s, is written even
        // when the result is 2.
        const Point3 w = e ^ d;
        const Point3 m = w ^ d;
        const float lambda = ((p - q) % m) / ((e % m) + kTiny);
        t = (lambda * g + along) / le;
        if (inBand(t)) {
            s = lambda / lr;
            if (inBand(s)) {
                const Point3 onEdge = p + d * (t * edgeLength);
                const Point3 onRay = q + e * (s * rayLength);
                if ((onEdge - onRay).LengthSquared() < eps2)
                    return 0;
            }
        }
    } else {
        const Point3 offset = q - (p + d * along);
        const float a0 = along / le;
        const float a1 = (g * rayLength + along) / le;
        const float lo = std::min(a0, a1);
        const float hi = std::max(a0, a1);
        if (offset.LengthSquared() < eps2 && lo < 1 + relTol && hi > -relTol) {
            // t is the low end of the overlap along the edge, s the place where the ray first
            // meets the edge. When they run in opposite directions that is the edge's far end, so
            // t and s can name different points.
            t = ClampValue(lo, 0, 1);
            float gq = (p - q) % e;
            if (g < 0)
                gq += g * edgeLength;
            s = ClampValue(gq / lr, 0, 1);
            return 1;
        }
    }
    return 2;
}

int IntersectEdgeWithRay(float& t, float& s, const Point3& p, const Point3& d, float edgeLength,
                         const Point3& q, const Point3& e, float rayLength, float parallelTol, float relTol) {
    const float eps = ClampValue((edgeLength + rayLength) * 0.5f * relTol, kTiny, kHuge);
    return IntersectEdgeWithRay(t, s, p, d, edgeLength, q, e, rayLength, parallelTol, relTol, eps);
}

} // namespace TriangulationHelpers
