// The diagonal searches of the triangulation engine's planar splits of non-planar subdomains: the ray
// search for a far corner and the test of a loop's closing diagonal.

#include "geometry/triangulate_engine.h"

#include <algorithm>

namespace shapecore {

using namespace TriangulationHelpers;

namespace {

constexpr float kSectorTol = 0.9999988f;
constexpr float kRayGrowth = 1.0001192f;

// Side class of a signed distance against a band of half-width tol: 0 above, 1 below, 2 inside.
inline int SideClass(float g, float tol) {
    return g >= tol ? 0 : g <= -tol ? 1 : 2;
}

} // namespace

template <bool Parallel>
int TriangulationRun<Parallel>::FindDiagonalDistalVertexFromDirection(
    Point3& direction, float& length, int corner, const Point3& searchDir, const std::vector<int>& corners,
    const std::vector<int>& edges, const Point3* points, const std::vector<Point3>& edgeVectors,
    const std::vector<float>& edgeLengths, const Point3& referenceDir, const Point3& normal, float rayLength,
    float contactDist, bool sectorTest, bool stopAtFirst, geo::span<const LogicalType> logicalTypes) {
    const int n = static_cast<int>(corners.size());
    std::vector<LogicalType> zeros;
    if (logicalTypes.size() != corners.size()) {
        zeros.assign(corners.size(), kOrdinary);
        logicalTypes = geo::span<const LogicalType>(zeros.data(), zeros.size());
    }
    if (n <= 3)
        return -1;
    const float tolLoose = ComputeTriangulation::m_orthogonalTolLoose;
    const auto point = [&](int pos) -> const Point3& { return points[corners[pos]]; };
    const auto vecAt = [&](int pos) -> const Point3& { return edgeVectors[edges[Wrap(pos, n)]]; };
    const int prevCorner = Wrap(corner - 1, n), nextCorner = Wrap(corner + 1, n);
    // Corners already aimed at, by position: those marked with this search's round.
    if (visitedAt_.size() < static_cast<std::size_t>(n))
        visitedAt_.resize(static_cast<std::size_t>(n), 0);
    if (++visitRound_ == 0) {
        std::fill(visitedAt_.begin(), visitedAt_.end(), 0u);
        visitRound_ = 1;
    }
    const auto visit = [&](int pos) {
        const bool seen = visitedAt_[pos] == visitRound_;
        visitedAt_[pos] = visitRound_;
        return seen;
    };
    // The corner itself too: a ray towards it would have no length.
    visit(prevCorner);
    visit(nextCorner);
    visit(corner);
    const Point3 aIn = vecAt(corner - 1);
    const Point3 aOut = vecAt(corner);
    const Point3 origin = point(corner);
    length = kHuge;
    direction = Point3();

    // Whether a corner may end a diagonal from `corner`.
    const auto admissible = [&](int cand, Point3& dir, float& dist, float& metric) {
        const Point3 v = point(cand) - origin;
        dist = LengthD(v);
        dir = UnitVector(v, dist);
        if (sectorTest)
            return IsVectorBetween(metric, dir, aOut, -aIn, normal, kSectorTol, logicalTypes[corner], false);
        metric = -kHuge;
        return dir % referenceDir >= ComputeTriangulation::m_orthogonalTol;
    };
    const auto nearEnd = [](float t) { return std::fabs(t) < kRelTol || std::fabs(t - 1) < kRelTol; };
    const bool examineAll = sectorTest && !stopAtFirst;

    // The rays of this generation and of the next, kept by the run between searches.
    std::vector<Ray>& generation = rays_[0];
    std::vector<Ray>& next = rays_[1];
    generation.assign(1, {searchDir, rayLength});
    const int numEdges = n - 2;
    std::vector<float> rayParam, edgeParam, hitMetric;
    int answer = -1;
    float best = kHuge;
    while (answer < 0 && !generation.empty()) {
        next.clear();
        for (const Ray& ray : generation) {
            const float reach = ray.len * kRayGrowth;
            const float minParam = e_.m_minEdgeLength * kRelTol / (reach + kTiny);
            // Across the ray in the plane, and how far from its line a contact may be found once
            // the rounding of the test's coordinates is allowed for.
            const Point3 across = ray.dir ^ normal;
            const float contactReach = contactDist + roundingRoom_;
            // The ray against an edge from the point `start`: 2 for no contact, otherwise how it
            // meets the edge, with the edge and ray parameters. Reads nothing of the edge's place.
            const auto contact = [&](int edge, const Point3& start, float& t, float& s) {
                const Point3& d = edgeVectors[edge];
                if (normal % d >= tolLoose)
                    return 2;
                // Outside the parallel tolerance an edge counts only crossing the ray from one side,
                // and only when it comes within the contact distance of the ray's line.
                if (std::fabs(d % ray.dir) <= kParallelTol) {
                    if (!(((d ^ ray.dir) % normal) < 0))
                        return 2;
                    const float a = (start - origin) % across;
                    const float b = a + (d % across) * edgeLengths[edge];
                    const float band = kRelTol * std::fabs(b - a) + contactReach;
                    if (std::min(a, b) - band > 0 || std::max(a, b) + band < 0)
                        return 2;
                }
                t = s = 0;
                const int answerKind =
                    IntersectEdgeWithRay(t, s, start, d, edgeLengths[edge], origin, ray.dir, reach,
                                         kParallelTol, kRelTol, contactDist);
                // A crossing (0) comes only from outside the parallel tolerance, so from the side
                // taken above.
                return answerKind == 2 || s < minParam ? 2 : answerKind;
            };
            // The contact with the edge at position pos as a hit: its ray parameter (kHuge for none),
            // edge parameter and metric.
            const auto hitAt = [&](int pos, int answerKind, float t, float s, float& rayAt, float& edgeAt,
                                   float& metricAt) {
                rayAt = kHuge;
                edgeAt = 0;
                metricAt = -kHuge;
                const int edge = edges[pos];
                const Point3& d = edgeVectors[edge];
                float metric = -kHuge;
                if (answerKind == 0) {
                    if (nearEnd(t)) {
                        const int end = std::fabs(t) < kRelTol ? pos : Wrap(pos + 1, n);
                        const Point3& in = vecAt(end - 1);
                        const Point3& out = vecAt(end);
                        if (!(normal % in >= tolLoose) && !(normal % out >= tolLoose) &&
                            !IsVectorBetween(metric, UnitVector(origin - point(end)), out, -in, normal,
                                             kSectorTol, logicalTypes[end], true))
                            return;
                    }
                } else {
                    const Point3 reached = origin + ray.dir * (s * reach);
                    t = ((reached - point(pos)) % d) / (edgeLengths[edge] + kDoubleEpsilon);
                    if (examineAll) {
                        const int end = t > 0.5f ? Wrap(pos + 1, n) : pos;
                        t = t > 0.5f ? 1.0f : 0.0f;
                        const Point3 back = -UnitVector(point(end) - origin);
                        metric = std::max(back % vecAt(end), back % -vecAt(end - 1));
                    }
                }
                rayAt = s;
                edgeAt = t;
                metricAt = metric;
            };
            // The ray against the edge k places after the corner.
            const auto test = [&](int k, float& rayAt, float& edgeAt, float& metricAt) {
                const int pos = Wrap(corner + 1 + k, n);
                float t, s;
                const int answerKind = contact(edges[pos], point(pos), t, s);
                if (answerKind == 2) {
                    rayAt = kHuge;
                    edgeAt = 0;
                    metricAt = -kHuge;
                    return;
                }
                hitAt(pos, answerKind, t, s, rayAt, edgeAt, metricAt);
            };

            // The nearest hit; on equal ray parameters the first edge after the corner.
            int hit = -1;
            float nearest = kHuge, hitEdgeParam = 0, hitMetricValue = -kHuge;
            const auto take = [&](int k, float rayAt, float edgeAt, float metricAt) {
                if (rayAt < nearest || (rayAt == nearest && hit >= 0 && k < hit)) {
                    nearest = rayAt;
                    hit = k;
                    hitEdgeParam = edgeAt;
                    hitMetricValue = metricAt;
                }
            };
            rayParam.resize(numEdges);
            edgeParam.resize(numEdges);
            hitMetric.resize(numEdges);
            ForEachIndex<Parallel>(numEdges,
                                   [&](int k) { test(k, rayParam[k], edgeParam[k], hitMetric[k]); });
            for (int k = 0; k < numEdges; ++k)
                take(k, rayParam[k], edgeParam[k], hitMetric[k]);
            if (hit < 0)
                continue;
            const int pos = Wrap(corner + 1 + hit, n);
            const float t = hitEdgeParam;
            const bool atCorner = nearEnd(t) && hitMetricValue < kSectorTol;
            int aims[2];
            bool valid = false;
            if (atCorner) {
                const int hc = t < 0.5f ? pos : Wrap(pos + 1, n);
                if (hc != prevCorner && hc != nextCorner) {
                    Point3 dir;
                    float dist, metric;
                    valid = admissible(hc, dir, dist, metric);
                    const float score = sectorTest ? std::max(metric, hitMetricValue) : hitMetricValue;
                    if (valid && score < best) {
                        best = score;
                        answer = hc;
                        direction = dir;
                        length = dist;
                    }
                }
                aims[0] = Wrap(hc - 1, n);
                aims[1] = Wrap(hc + 1, n);
            } else {
                aims[0] = t < 0.5f ? pos : Wrap(pos + 1, n);
                aims[1] = t < 0.5f ? Wrap(pos + 1, n) : pos;
            }
            if (valid) {
                if (answer >= 0 && !examineAll)
                    return answer;
                continue;
            }
            for (const int c : aims) {
                if (visit(c))
                    continue;
                Point3 dir;
                float dist, metric;
                if (admissible(c, dir, dist, metric))
                    next.push_back({dir, dist});
            }
        }
        generation.swap(next);
    }
    return answer;
}

template <bool Parallel>
bool TriangulationRun<Parallel>::FindPlanarSplitAtCorner(
    int (&ends)[2], int (&far)[2], Point3 (&directions)[2], float (&lengths)[2], int c,
    const std::vector<int>& corners, const std::vector<int>& edges, const std::vector<Point3>& edgeVectors,
    const std::vector<float>& edgeLengths, const Point3& cornerNormal) {
    const int l = static_cast<int>(corners.size());
    ends[0] = Wrap(c - 1, l);
    ends[1] = Wrap(c + 1, l);
    far[0] = far[1] = -1;
    if (l <= 3)
        return false;
    const Point3* points = e_.m_points;
    const float tau = e_.m_boxDiagonal * e_.m_tolThickness;
    const Point3 origin = points[corners[c]];
    Point3 nc = cornerNormal;
    const auto within = [&](int pos) { return std::fabs((points[corners[pos]] - origin) % nc) < tau; };
    for (int nx = Wrap(ends[0] - 1, l); nx != ends[1] && within(nx); nx = Wrap(nx - 1, l))
        ends[0] = nx;
    for (int nx = Wrap(ends[1] + 1, l); nx != ends[0] && within(nx); nx = Wrap(nx + 1, l))
        ends[1] = nx;
    if (ends[0] == Wrap(ends[1] + 1, l))
        return true;

    const int m = Wrap(ends[1] - ends[0] + 1, l);
    Point3 closing;
    float closingLen;
    if (!IsPlanarLoopClosureVectorValid(closing, closingLen, ends[0], m, corners, points, nc, origin, tau,
                                        e_.m_boxDiagonal * kRelTol, true))
        return false;
    if (((nc ^ edgeVectors[edges[ends[0]]]) % closing) > 0)
        nc = -nc;
    for (int b = 0; b < 2 && far[0] != ends[1]; ++b) {
        const Point3& e = b == 0 ? edgeVectors[edges[ends[0]]] : edgeVectors[edges[Wrap(ends[1] - 1, l)]];
        const Point3 reference = (nc ^ e).Normalize();
        far[b] = FindDiagonalDistalVertexFromDirection(
            directions[b], lengths[b], ends[b], b == 0 ? -closing : closing, corners, edges, points,
            edgeVectors, edgeLengths, reference, nc, closingLen, tau, false, true, {});
        if (far[b] < 0)
            return false;
        if (far[b] == ends[1 - b]) {
            far[1 - b] = ends[b];
            directions[1 - b] = -directions[b];
            lengths[1 - b] = lengths[b];
        }
    }
    if (far[1] == ends[0])
        return true;
    const int k0 = Wrap(far[0] - ends[0] + 1, l);
    const int k1 = Wrap(ends[1] - far[1] + 1, l);
    if (k0 < m && k1 < m && m - k0 - k1 + 1 >= 0)
        return true;
    return k0 >= m && k1 > m && Wrap(far[0] - far[1] + 1, l) <= Wrap(l - 1 + ends[0] - far[1], l);
}

template <bool Parallel>
bool TriangulationRun<Parallel>::IsPlanarLoopClosureVectorValid(Point3& closing, float& length, int start,
                                                                int count, const std::vector<int>& corners,
                                                                const Point3* points, const Point3& normal,
                                                                const Point3& planePoint, float planeTol,
                                                                float lineTol, bool checkPlaneSides) const {
    const int l = static_cast<int>(corners.size());
    const int end = Wrap(start + count - 1, l);
    const Point3 ps = points[corners[start]];
    const Point3 pe = points[corners[end]];
    const Point3 cv = ps - pe;
    length = LengthD(cv);
    closing = UnitVector(cv, length);
    const Point3 across = (normal ^ closing).Normalize();

    // Per corner: side of the closing line, position along it, side of the plane.
    std::vector<float> g(l), u(l);
    std::vector<signed char> side(l), plane(l);
    ForEachIndex<Parallel>(l, [&](int i) {
        const Point3& p = points[corners[i]];
        g[i] = (p - ps) % across;
        side[i] = static_cast<signed char>(SideClass(g[i], lineTol));
        u[i] = (p - pe) % closing;
        plane[i] = static_cast<signed char>(SideClass((p - planePoint) % normal, planeTol));
    });
    const int beforeStart = Wrap(start - 1, l), afterEnd = Wrap(end + 1, l);
    if (side[beforeStart] == 2 && ((points[corners[beforeStart]] - ps) % closing) > 0)
        return false;
    if (side[afterEnd] == 2 && ((points[corners[afterEnd]] - pe) % -closing) > 0)
        return false;
    const int first = static_cast<int>(
        std::find_if(side.begin(), side.end(), [](signed char c) { return c != 2; }) - side.begin());
    if (first == l)
        return false;

    // Walk the boundary once from an off-line corner and collect where it meets the closing line:
    // runs of on-line corners and crossings between two corners. A contact whose boundary stays on
    // the same side does not change the inside state; one that passes above or below the plane on
    // both sides does not touch the diagonal.
    const float segLo = lineTol, segHi = length - lineTol;
    int parity = 0;
    const auto contact = [&](float lo, float hi, int before, int after, int cls, int planeBefore,
                             int planeAfter) {
        if (checkPlaneSides && cls != 2 && planeBefore == cls && planeAfter == cls)
            return true;
        if (hi > segLo && lo < segHi)
            return false;
        if (before != after && hi <= segLo)
            parity ^= 1;
        return true;
    };
    int i = first;
    do {
        const int j = Wrap(i + 1, l);
        if (side[j] != 2) {
            if (side[j] != side[i]) {
                const float lambda = g[i] / (g[i] - g[j]);
                const Point3 pi = points[corners[i]];
                const Point3 x = pi + (points[corners[j]] - pi) * lambda;
                const float ux = (x - pe) % closing;
                const int cls = SideClass((x - planePoint) % normal, planeTol);
                if (!contact(ux, ux, side[i], side[j], cls, plane[i], plane[j]))
                    return false;
            }
            i = j;
            continue;
        }
        float lo = u[j], hi = u[j];
        int cls = plane[j];
        int k = j;
        while (side[k] == 2) {
            lo = std::min(lo, u[k]);
            hi = std::max(hi, u[k]);
            if (plane[k] == 2)
                cls = 2;
            k = Wrap(k + 1, l);
        }
        if (!contact(lo, hi, side[i], side[k], cls, plane[i], plane[k]))
            return false;
        i = k;
    } while (i != first);
    return parity == 1;
}

// The class itself is instantiated with the run in the engine's file; these are the searches.
#define SHAPECORE_INSTANTIATE_SEARCHES(P)                                                                    \
    template int TriangulationRun<P>::FindDiagonalDistalVertexFromDirection(                                 \
        Point3&, float&, int, const Point3&, const std::vector<int>&, const std::vector<int>&,               \
        const Point3*, const std::vector<Point3>&, const std::vector<float>&, const Point3&, const Point3&,  \
        float, float, bool, bool, geo::span<const LogicalType>);                                             \
    template bool TriangulationRun<P>::FindPlanarSplitAtCorner(                                              \
        int(&)[2], int(&)[2], Point3(&)[2], float(&)[2], int, const std::vector<int>&,                       \
        const std::vector<int>&, const std::vector<Point3>&, const std::vector<float>&, const Point3&);      \
    template bool TriangulationRun<P>::IsPlanarLoopClosureVectorValid(                                       \
        Point3&, float&, int, int, const std::vector<int>&, const Point3*, const Point3&, const Point3&,     \
        float, float, bool) const;

SHAPECORE_INSTANTIATE_SEARCHES(false)
SHAPECORE_INSTANTIATE_SEARCHES(true)

} // namespace shapecore
