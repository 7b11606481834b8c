#pragma once
// Exact checks of a packed layout for the packing tests and the pack benchmark: the pairs of islands
// whose triangles share a point (closed triangles, exact orientation predicates, so touching counts;
// the fill-in triangles of closed holes are free room), and the islands' UV area.

#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/mesh/CTriUV.h"
#include "ormundlib/mesh/MeshIDs.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

namespace NOMD::test {

namespace layout_check {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using P = K::Point_2;

struct STri {
    P p[3];
    double xmin, xmax, ymin, ymax;
    unsigned island;
    bool degenerate;
};

inline bool OnSegment(const P& a, const P& b, const P& q) {
    return std::min(a.x(), b.x()) <= q.x() && q.x() <= std::max(a.x(), b.x()) &&
           std::min(a.y(), b.y()) <= q.y() && q.y() <= std::max(a.y(), b.y());
}

// Closed segments ab and cd share a point (either may be a single point).
inline bool SegmentsMeet(const P& a, const P& b, const P& c, const P& d) {
    const auto o1 = CGAL::orientation(a, b, c), o2 = CGAL::orientation(a, b, d);
    const auto o3 = CGAL::orientation(c, d, a), o4 = CGAL::orientation(c, d, b);
    if (int(o1) * int(o2) < 0 && int(o3) * int(o4) < 0)
        return true; // a proper crossing
    // Otherwise only an end point on the other segment (a single point is collinear with anything).
    return (o1 == CGAL::COLLINEAR && OnSegment(a, b, c)) || (o2 == CGAL::COLLINEAR && OnSegment(a, b, d)) ||
           (o3 == CGAL::COLLINEAR && OnSegment(c, d, a)) || (o4 == CGAL::COLLINEAR && OnSegment(c, d, b));
}

// q inside or on a triangle of non-zero area.
inline bool InsideClosed(const STri& t, const P& q) {
    const auto a = CGAL::orientation(t.p[0], t.p[1], q), b = CGAL::orientation(t.p[1], t.p[2], q),
               c = CGAL::orientation(t.p[2], t.p[0], q);
    const bool neg = a == CGAL::NEGATIVE || b == CGAL::NEGATIVE || c == CGAL::NEGATIVE;
    const bool pos = a == CGAL::POSITIVE || b == CGAL::POSITIVE || c == CGAL::POSITIVE;
    return !(neg && pos);
}

inline bool TrianglesMeet(const STri& s, const STri& t) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (SegmentsMeet(s.p[i], s.p[(i + 1) % 3], t.p[j], t.p[(j + 1) % 3]))
                return true;
    // No edges meet: either one lies inside the other or they are apart.
    return (!t.degenerate && InsideClosed(t, s.p[0])) || (!s.degenerate && InsideClosed(s, t.p[0]));
}

} // namespace layout_check

// The pairs of islands whose triangles share a point (listed in which when given).
inline std::size_t OverlappingIslandPairs(const CMultiMeshUV& mesh,
                                          std::vector<std::pair<unsigned, unsigned>>* which = nullptr) {
    using namespace layout_check;
    std::vector<STri> tris;
    double xmin = HUGE_VAL, xmax = -HUGE_VAL, ymin = HUGE_VAL, ymax = -HUGE_VAL;
    for (unsigned i = 0; i < mesh.GetIslandNB(); ++i)
        for (unsigned k = 0; k < mesh.GetIslandTriNB(i); ++k) {
            const CTriUV& tri = mesh.GetIslandTri(i, k);
            if (tri.flags & MeshFlags::kTriFillIn)
                continue;
            STri t;
            t.island = i;
            t.xmin = t.ymin = HUGE_VAL, t.xmax = t.ymax = -HUGE_VAL;
            for (unsigned c = 0; c < 3; ++c) {
                const CVector3& uv = mesh.GetVert(tri.GetVertID(c)).UVW;
                t.p[c] = P(uv.x, uv.y);
                t.xmin = std::min(t.xmin, uv.x), t.xmax = std::max(t.xmax, uv.x);
                t.ymin = std::min(t.ymin, uv.y), t.ymax = std::max(t.ymax, uv.y);
            }
            t.degenerate = CGAL::orientation(t.p[0], t.p[1], t.p[2]) == CGAL::COLLINEAR;
            xmin = std::min(xmin, t.xmin), xmax = std::max(xmax, t.xmax);
            ymin = std::min(ymin, t.ymin), ymax = std::max(ymax, t.ymax);
            tris.push_back(t);
        }
    if (tris.empty())
        return 0;
    // A grid of about one triangle a cell; a triangle goes into every cell its box covers.
    const std::size_t g = std::clamp<std::size_t>(std::size_t(std::sqrt(double(tris.size()))), 1, 2048);
    const double cw = std::max(xmax - xmin, 1e-300) / double(g),
                 ch = std::max(ymax - ymin, 1e-300) / double(g);
    const auto cell = [&](double v, double lo, double w) {
        return std::min(g - 1, std::size_t(std::max(0.0, (v - lo) / w)));
    };
    std::vector<std::vector<std::uint32_t>> cells(g * g);
    for (std::size_t k = 0; k < tris.size(); ++k) {
        const STri& t = tris[k];
        for (std::size_t y = cell(t.ymin, ymin, ch); y <= cell(t.ymax, ymin, ch); ++y)
            for (std::size_t x = cell(t.xmin, xmin, cw); x <= cell(t.xmax, xmin, cw); ++x)
                cells[y * g + x].push_back(std::uint32_t(k));
    }
    std::unordered_set<std::uint64_t> pairs;
    for (const auto& c : cells)
        for (std::size_t a = 0; a < c.size(); ++a)
            for (std::size_t b = a + 1; b < c.size(); ++b) {
                const STri &s = tris[c[a]], &t = tris[c[b]];
                if (s.island == t.island || s.xmax < t.xmin || t.xmax < s.xmin || s.ymax < t.ymin ||
                    t.ymax < s.ymin)
                    continue;
                const std::uint64_t key =
                    (std::uint64_t(std::min(s.island, t.island)) << 32) | std::max(s.island, t.island);
                if (!pairs.count(key) && TrianglesMeet(s, t)) {
                    pairs.insert(key);
                    if (which)
                        which->emplace_back(std::min(s.island, t.island), std::max(s.island, t.island));
                }
            }
    return pairs.size();
}

// The UV area of the islands' triangles (fill-ins left out).
inline double IslandUVArea(const CMultiMeshUV& mesh) {
    double sum = 0;
    for (unsigned i = 0; i < mesh.GetIslandNB(); ++i)
        for (unsigned k = 0; k < mesh.GetIslandTriNB(i); ++k) {
            const CTriUV& tri = mesh.GetIslandTri(i, k);
            if (tri.flags & MeshFlags::kTriFillIn)
                continue;
            const CVector3 &a = mesh.GetVert(tri.GetVertID(0)).UVW, &b = mesh.GetVert(tri.GetVertID(1)).UVW,
                           &c = mesh.GetVert(tri.GetVertID(2)).UVW;
            sum += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
        }
    return sum;
}

} // namespace NOMD::test
