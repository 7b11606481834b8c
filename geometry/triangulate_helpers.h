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
// The searches' relative tolerance: of lengths, of ray and edge parameters.
inline constexpr float kRelTol = 0.00011920929f;

// Loops shorter than this run on the calling thread in the parallel variant too: below it a task costs
// more than the iterations it would share out.
inline constexpr int kParallelGrain = 2048;

template <bool Parallel, class F>
void ForEachChunk(int n, const F& f) {
    if constexpr (Parallel) {
        if (n > kParallelGrain) {
            tbb::parallel_for(
                tbb::blocked_range<int>(0, n, kParallelGrain),
                [&](const tbb::blocked_range<int>& r) { f(r.begin(), r.end()); }, tbb::auto_partitioner());
            return;
        }
    }
    f(0, n);
}

template <bool Parallel, class F>
void ForEachIndex(int n, const F& f) {
    ForEachChunk<Parallel>(n, [&](int begin, int end) {
        for (int i = begin; i != end; ++i)
            f(i);
    });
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

// The edges of a polygon as the corner classification reads them: by position in a subdomain's edge
// list, where the neighbours of a corner are the positions beside it.
struct EdgesByPosition {
    const std::vector<int>& edges;
    int Count() const { return static_cast<int>(edges.size()); }
    int Prev(int pos) const { return Wrap(pos - 1, Count()); }
    int Next(int pos) const { return Wrap(pos + 1, Count()); }
    int Edge(int pos) const { return edges[pos]; }
};

// 1 when the sides of a fold-back corner part again: d is the unit starting edge on side 0 and f the
// edges on both sides where the walks stopped; 0 otherwise. `Edges` answers Count, Prev, Next and
// Edge of a corner as EdgesByPosition does.
template <class Edges>
int ResolveFoldBack(Point3& d, Point3 (&f)[2], int corner, const Edges& edges,
                    const std::vector<Point3>& edgeVectors, const std::vector<float>& edgeLengths,
                    float parallelTol, float lengthTol) {
    const int n = edges.Count();
    const auto vec = [&](int pos) -> const Point3& { return edgeVectors[edges.Edge(pos)]; };
    const auto len = [&](int pos) { return edgeLengths[edges.Edge(pos)]; };
    const auto step = [&](int pos, int side) { return side == 0 ? edges.Prev(pos) : edges.Next(pos); };
    int start[2] = {edges.Prev(corner), corner};
    if (vec(start[0]) % vec(start[1]) >= -parallelTol)
        return 0;
    const float h = (len(start[0]) + len(start[1])) * lengthTol * 0.5f;
    // Every pass moves at least one walk on, so a walk meets the other side's start within n passes;
    // the bound only guards against input that defeats that (non-finite vectors).
    for (int pass = 0; pass <= n; ++pass) {
        int pos[2];
        float q[2];
        for (int s = 0; s < 2; ++s) {
            const Point3& startEdge = vec(start[s]);
            Point3 sum;
            int w = start[s];
            while (w != start[1 - s]) {
                sum += vec(w) * len(w);
                w = step(w, s);
                if (!(std::fabs(startEdge % vec(w)) > parallelTol))
                    break;
            }
            if (w == start[1 - s])
                return 0;
            pos[s] = w;
            q[s] = sum % startEdge;
        }
        float diff = std::fabs(q[1] - q[0]);
        if (diff >= h) {
            const int big = q[1] > q[0] ? 1 : 0;
            while (diff >= h && pos[big] != start[big]) {
                pos[big] = step(pos[big], 1 - big);
                diff -= (vec(start[big]) % vec(pos[big])) * len(pos[big]);
            }
        }
        const Point3& g0 = vec(pos[0]);
        const Point3& g1 = vec(pos[1]);
        if (g0 % g1 >= -parallelTol) {
            d = vec(start[0]);
            f[0] = g0;
            f[1] = g1;
            return 1;
        }
        start[0] = pos[0];
        start[1] = pos[1];
    }
    return 0;
}

template <class Edges>
AngleType ClassifyCorner(LogicalType& logicalType, int corner, const Edges& edges,
                         const std::vector<Point3>& edgeVectors, const std::vector<float>& edgeLengths,
                         const Point3& normal, float parallelTol, float lengthTol) {
    logicalType = kOrdinary;
    const Point3& a = edgeVectors[edges.Edge(edges.Prev(corner))];
    const Point3& b = edgeVectors[edges.Edge(corner)];
    const float m = a % b;
    if (m > parallelTol)
        return kFlat;
    if (m >= -parallelTol)
        return ((a ^ b) % normal) < 0 ? kReflex : kConvex;
    Point3 d, f[2];
    const int resolved =
        ResolveFoldBack(d, f, corner, edges, edgeVectors, edgeLengths, parallelTol, lengthTol);
    logicalType = static_cast<LogicalType>(resolved);
    if (!resolved)
        return kConvex;
    float metric;
    return IsVectorBetween(metric, d, f[1], -f[0], normal, parallelTol, kOrdinary, false) ? kReflex : kConvex;
}

// 0 crossing, 1 collinear overlap, 2 no contact; t and s are fractions of the edge and ray lengths.
int IntersectEdgeWithRay(float& t, float& s, const Point3& p, const Point3& d, float edgeLength,
                         const Point3& q, const Point3& e, float rayLength, float parallelTol, float relTol,
                         float contactDist);
// The contact distance follows from the two lengths.
int IntersectEdgeWithRay(float& t, float& s, const Point3& p, const Point3& d, float edgeLength,
                         const Point3& q, const Point3& e, float rayLength, float parallelTol, float relTol);

float ClampValue(float x, float lower, float upper);

} // namespace TriangulationHelpers
