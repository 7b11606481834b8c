#pragma once
// Internal vector routines of the triangulation engine. The templates taking `Parallel` run their
// per-element loop as a TBB parallel loop when it is true and as a plain loop otherwise; each
// iteration writes only its own element, so both give the same results.

#include "geometry/point3.h"
#include "geometry/triangulation.h"

#include <cmath>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

namespace TriangulationHelpers {

inline constexpr float kTiny = 1.17549435e-38f;
inline constexpr float kHuge = 3.40282347e+38f;
inline constexpr float kDoubleEpsilon = 2.22044605e-16f;
// Tolerances the engine passes to the corner classification.
inline constexpr float kParallelTol = 0.9999f;
inline constexpr float kLengthTol = 0.00011920929f;

template <bool Parallel, class F>
void ForEachIndex(int n, const F& f) {
    if constexpr (Parallel) {
        tbb::parallel_for(
            tbb::blocked_range<int>(0, n, 1),
            [&](const tbb::blocked_range<int>& r) {
                for (int i = r.begin(); i != r.end(); ++i)
                    f(i);
            },
            tbb::auto_partitioner());
    } else {
        for (int i = 0; i < n; ++i)
            f(i);
    }
}

// Length with the squares summed in double.
inline float LengthD(const Point3& v) {
    const double x = v.x, y = v.y, z = v.z;
    return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}
// A zero vector stays zero.
inline Point3 UnitVector(const Point3& v, float length) {
    return v * (1.0f / (length + kTiny));
}
inline Point3 UnitVector(const Point3& v) {
    return UnitVector(v, LengthD(v));
}

inline int Wrap(int i, int n) {
    const int r = i % n;
    return r < 0 ? r + n : r;
}

template <bool Parallel>
void ComputePolygonEdgeVectors(Point3* out, float* lengths, const Point3* points, int n);
template <bool Parallel>
void ProjectPolygonIntoAveragePlane(Point3* out, const Point3& normal, const Point3& origin,
                                    const int* indices, const Point3* points, int n);
template <bool Parallel>
void ComputePlanarPolygonEdgeInwardNormals(Point3* out, const Point3& normal, const Point3* edgeVectors,
                                           int n);

// 1 when the sides of a fold-back corner part again: d is the unit starting edge on side 0 and f the
// edges on both sides where the walks stopped; 0 otherwise.
int ResolveFoldBackCorner(Point3& d, Point3 (&f)[2], int corner, const std::vector<int>& edges,
                          const std::vector<Point3>& edgeVectors, const std::vector<float>& edgeLengths,
                          const Point3& normal, float parallelTol, float lengthTol);

// 0 crossing, 1 collinear overlap, 2 no contact; t and s are fractions of the edge and ray lengths.
int IntersectEdgeWithRay(float& t, float& s, const Point3& p, const Point3& d, float edgeLength,
                         const Point3& q, const Point3& e, float rayLength, float parallelTol, float relTol,
                         float contactDist);
// The contact distance follows from the two lengths.
int IntersectEdgeWithRay(float& t, float& s, const Point3& p, const Point3& d, float edgeLength,
                         const Point3& q, const Point3& e, float rayLength, float parallelTol, float relTol);

float ClampValue(float x, float lower, float upper);

} // namespace TriangulationHelpers
