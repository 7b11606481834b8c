/*
 * Turns islands and groups into loose segments and triangles in the XY plane, and measures the
 * result for placing. AddItem descends through groups down to islands and appends to the two
 * vectors; GetBox and CrossSection then read them, with the box computed on first use and kept.
 * Transformed gives a moved copy and leaves the source alone. The two free functions work on plain
 * points: ComputeConvexHull supplies the ordered hull that ComputeMinWidthAngle needs to find the
 * narrowest direction.
 */
#include "ormundlib/pack/SPackShape.h"

#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/islands/CSubMeshGroup.h"
#include "ormundlib/kernels/SelectionGeometry.h"
#include "ormundlib/mesh/CEdgeUV.h"
#include "ormundlib/mesh/CTriUV.h"
#include "ormundlib/mesh/MeshIDs.h"
#include "ormundlib/pack/PackUnits.h"
#include "ormundlib/transform/CTransform2.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace NOMD::NFinalPack {

namespace {

CBox2D XYOf(const CBox3D& b) {
    return CBox2D(b.xmin, b.xmax, b.ymin, b.ymax);
}

} // namespace

void SPackShape::AddBox(const CBox2D& b) {
    for (unsigned i = 0; i < 4; ++i)
        segments.emplace_back(b.GetCorner(i), b.GetCorner((i + 1) % 4));
    // Covered as two triangles, so that it covers the same beside the triangles of islands.
    triangles.push_back({b.GetCorner(0), b.GetCorner(1), b.GetCorner(2)});
    // Both triangles share the diagonal from corner 0 to corner 2, so together they cover the box
    // without overlap.
    triangles.push_back({b.GetCorner(0), b.GetCorner(2), b.GetCorner(3)});
}

void SPackShape::AddItem(const SIslandOrGroup& item, unsigned edgeMask) {
    // New outline is about to be appended, so the cached box is dropped and the next GetBox
    // measures again. The vectors are not cleared, which is what lets the recursion below
    // accumulate a whole group.
    box.Reset();
    const bool boxMode = item.item->Enabled("TopoStable.Pack.BBoxMode");
    if (item.isGroup) {
        if (boxMode) {
            AddBox(XYOf(item.GetBox3D("BBoxUV")));
            return;
        }
        const bool stacked = item.item->Enabled("TopoStable.Pack.Stacked");
        const CMultiMeshUV& mesh = item.item->GetParentOfType<CMultiMeshUV>();
        // Islands a deeper group lists are outlined with that group only: twice, their crossings
        // would pair up into nothing.
        for (const int id : OwnIslands(*item.item)) {
            if (id < 0 || unsigned(id) >= mesh.GetIslandNB())
                continue;
            if (CSubMesh* island = mesh.GetUpdatedIsland(unsigned(id)))
                AddItem(SIslandOrGroup(island), edgeMask);
            // Stops after the first index in range; the child groups below are still added.
            if (stacked)
                break;
        }
        for (const CRef& child : item.item->GetTable("Children"))
            if (child.IsValid() && dynamic_cast<const CSubMeshGroup*>(child.GetPtr()))
                AddItem(SIslandOrGroup(child.GetPtr()), edgeMask);
        return;
    }
    const auto& island = dynamic_cast<const CSubMesh&>(*item.item);
    // The outline is built from x and y alone, so an island whose W is not null falls through to
    // its box.
    if (island.HasFrontier() && island.IsWNull() && !boxMode) {
        const CMultiMeshUV& mesh = island.GetMesh();
        for (unsigned e = 0; e < island.GetEdgeNB(); ++e) {
            const CEdgeUV& edge = island.GetEdge(e);
            if (edge.flags & edgeMask)
                segments.emplace_back(mesh.GetVert(edge.GetOrigID()).UVW.GetXY(),
                                      mesh.GetVert(edge.GetDestID()).UVW.GetXY());
        }
        for (unsigned t = 0; t < island.GetTriNB(); ++t) {
            const CTriUV& tri = island.GetTri(t);
            if (!(tri.flags & MeshFlags::kTriFillIn))
                triangles.push_back({mesh.GetVert(tri.GetVertID(0)).UVW.GetXY(),
                                     mesh.GetVert(tri.GetVertID(1)).UVW.GetXY(),
                                     mesh.GetVert(tri.GetVertID(2)).UVW.GetXY()});
        }
        return;
    }
    AddBox(XYOf(island.GetBox3D("BBoxUV")));
}

const CBox2D& SPackShape::GetBox() {
    // The box is kept once set. AddItem resets it, but AddBox and direct changes to the vectors do
    // not, so finish those before the first call. A shape without segments or triangles leaves it
    // unset.
    if (!box.GetIsSet()) {
        for (const Segment& s : segments) {
            box.Grow(s.first);
            box.Grow(s.second);
        }
        for (const Triangle& t : triangles)
            for (const CVector2& p : t)
                box.Grow(p);
    }
    return box;
}

bool SPackShape::CrossSection(double x, std::vector<double>& ys) {
    ys.clear();
    const CBox2D& b = GetBox();
    const double h = b.ymax - b.ymin;
    // The line reaches a tenth of the height past the box at both ends, so crossings at the very
    // top or bottom do not fall on its own ends: for y from 0 to 10 it runs from -1 to 11.
    const CVector2 p0(x, b.ymin - 0.1 * h), p1(x, b.ymax + 0.1 * h);
    bool onEnd = false;
    CVector2 at;
    double t, u;
    for (const Segment& s : segments) {
        const int code = SegmentIntersection2D(s.first, s.second, p0, p1, at, t, u);
        if (code >= 0)
            ys.push_back(at.y);
        // Segments that meet at a vertex can each report it, putting the same y in the list more
        // than once. The values then no longer pair up reliably as entry and exit, and the result
        // tells the caller so.
        if (code >= 1)
            onEnd = true;
    }
    std::sort(ys.begin(), ys.end());
    return onEnd;
}

SPackShape SPackShape::Transformed(const CTransform2& t) const {
    SPackShape out;
    out.segments.reserve(segments.size());
    for (const Segment& s : segments)
        out.segments.emplace_back(t.Apply(s.first), t.Apply(s.second));
    out.triangles.reserve(triangles.size());
    for (const Triangle& tri : triangles)
        out.triangles.push_back({t.Apply(tri[0]), t.Apply(tri[1]), t.Apply(tri[2])});
    // The box of the copy stays unset, so GetBox measures the moved points; a turned box would be
    // larger than needed.
    return out;
}

namespace {

// The points that may lie on the hull: all but those well inside the hull of the monotone chain
// (which drops collinear points, so it only tells which points cannot be chosen). Gift wrapping over
// them chooses what it would choose over all, at a fraction of the polar angles.
std::vector<CVector2> HullCandidates(const std::vector<CVector2>& points) {
    std::vector<CVector2> p = points;
    std::sort(p.begin(), p.end(),
              [](const CVector2& a, const CVector2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<CVector2> h(2 * p.size());
    std::size_t k = 0;
    const auto cross = [](const CVector2& o, const CVector2& a, const CVector2& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    for (std::size_t i = 0; i < p.size(); ++i) {
        // Popping on zero as well as on a right turn removes duplicates and collinear points from
        // the chain.
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    // The second pass builds the upper chain backwards; t keeps it from popping points of the
    // finished lower chain.
    for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0)
            --k;
        h[k++] = p[i - 1];
    }
    // The upper chain ends on the point the lower one began with, so the last entry is dropped.
    h.resize(k > 1 ? k - 1 : k);
    // Fewer than three corners means the points coincide or lie on one line; there is no inside to
    // discard, so they are kept.
    if (h.size() < 3)
        return points;
    double scale = 0;
    for (const CVector2& q : h)
        scale = std::max({scale, std::fabs(q.x), std::fabs(q.y)});
    const double tolerance = 1e-9 * std::max(scale, 1e-300);
    std::vector<CVector2> out;
    for (const CVector2& q : points) {
        bool inside = true;
        for (std::size_t e = 0; e < h.size() && inside; ++e) {
            const CVector2 &a = h[e], &b = h[(e + 1) % h.size()];
            const double len = (b - a).Norm();
            // The cross product divided by the edge length is the distance to the edge, so a point
            // is dropped when it lies deeper than the tolerance behind every edge. In a unit
            // square (0.5, 0.5) goes and (0.5, 0) stays. Survivors keep their input order, on
            // which the tie rule of the wrapping depends.
            inside = cross(a, b, q) > tolerance * std::max(len, 1e-300);
        }
        if (!inside)
            out.push_back(q);
    }
    return out;
}

} // namespace

void ComputeConvexHull(const std::vector<CVector2>& all, std::vector<CVector2>& hull) {
    hull.clear();
    if (all.size() < 3)
        return;
    const std::vector<CVector2> points = all.size() > 16 ? HullCandidates(all) : all;
    const std::size_t n = points.size();
    if (n < 3)
        return;
    std::size_t start = 0;
    for (std::size_t k = 1; k < n; ++k)
        if (points[k].y < points[start].y)
            start = k;
    hull.push_back(points[start]);
    // Below the smallest possible angle, so the first step accepts every direction. From the
    // lowest point the others lie between 0 and pi, and the sweep can only turn onwards from
    // there.
    double previous = -1;
    for (std::size_t step = 0; step < 2 * n; ++step) {
        const CVector2 last = hull.back();
        std::size_t best = n;
        double bestAngle = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const CVector2 d = points[k] - last;
            const double h = d.Norm();
            // The current point and its duplicates have no direction, and dividing by h would give
            // NaN.
            if (h == 0)
                continue;
            double a;
            if (d.y > 0)
                a = std::acos(d.x / h);
            else if (d.y < 0)
                a = 2 * std::numbers::pi - std::acos(d.x / h);
            else
                a = d.x >= 0 ? 0 : std::numbers::pi;
            // Angles may not fall below the previous edge's, which keeps the walk
            // counter-clockwise. For a unit square starting at (0, 0) the chosen angles are 0,
            // pi/2, pi and 3 pi/2, the last leading back to the start.
            if (a >= previous && (best == n || a <= bestAngle))
                best = k, bestAngle = a;
        }
        // The coordinates are compared too, because a duplicate of the start would otherwise begin
        // a second round.
        if (best == n || best == start || points[best] == points[start])
            return;
        hull.push_back(points[best]);
        previous = bestAngle;
    }
}

double ComputeMinWidthAngle(const std::vector<CVector2>& hull) {
    const std::size_t n = hull.size();
    if (n < 2)
        return 0;
    std::size_t best = 0;
    double bestWidth = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const CVector2 a = hull[i], d = hull[(i + 1) % n] - a;
        const double l2 = d.NormSquared();
        double width = 0;
        for (const CVector2& p : hull) {
            const double c = d.Cross(p - a);
            // Squared distance of the point from the edge's line; squares order the widths equally
            // well and spare a root.
            width = std::max(width, l2 > 0 ? c * c / l2 : 0.0);
        }
        if (i == 0 || width < bestWidth)
            best = i, bestWidth = width;
    }
    const CVector2 d = hull[(best + 1) % n] - hull[best];
    const double l = d.Norm();
    if (l < 1e-12)
        return 0;
    const double s = d.y / l, c = d.x / l;
    const double pi = std::numbers::pi;
    // Rounding can push s slightly past 1 or -1, where asin would return NaN.
    double a = s <= -1 ? -pi / 2 : s >= 1 ? pi / 2 : std::asin(s);
    if (c < 0)
        a = pi - a;
    else if (s < 0)
        a += pi;
    if (std::isnan(a))
        return pi;
    // These two steps fold the angle into the half-open range. A 4 by 1 rectangle is narrowest
    // across its long side; that edge's direction 0 becomes pi, while exactly pi/2 goes to -pi/2
    // and back.
    if (a >= pi / 2)
        a -= pi;
    if (a <= pi / 2)
        a += pi;
    return a;
}

} // namespace NOMD::NFinalPack
