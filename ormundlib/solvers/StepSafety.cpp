/*
 * Finds flipped triangles and meeting border segments in a UV layout, and shortens a solver's step
 * until it brings in no new ones. SearchSafeStep drives the rest: it blends start and target, runs
 * the two searches on the blend, compares the result with the defects known beforehand and halves
 * the interval. The defects of refused steps can be joined by MergeDefectClusters into groups of
 * vertices without overlap. UV vectors hold u at 2k and v at 2k + 1 for island vertex k, and
 * segment pairs are indices into one border list, so they compare only between searches over the
 * same list. GroupConnectedEdges stands apart and sorts a set of edges into connected chains.
 */
#include "ormundlib/solvers/StepSafety.h"

#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/kernels/SelectionGeometry.h"
#include "ormundlib/math/CBox2D.h"
#include "ormundlib/mesh/CEdgeUV.h"
#include "ormundlib/mesh/CMeshUV.h"
#include "ormundlib/mesh/CTriUV.h"
#include "ormundlib/mesh/CVertexUV.h"
#include "ormundlib/mesh/MeshIDs.h"
#include "ormundlib/quality/ExactPredicates.h"
#include "ormundlib/util/ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace NOMD {

namespace {

// Translates the triangle's mesh vertex IDs into island indices, the ones that address the UV
// vectors.
void Corners(const CSubMesh& island, unsigned t, unsigned k[3]) {
    const CTriUV& tri = island.GetTri(t);
    for (unsigned c = 0; c < 3; ++c)
        k[c] = island.GetVertSubID(tri.GetVertID(c));
}

bool IsFlipped(const CSubMesh& island, const CFVector& uv, unsigned t) {
    unsigned k[3];
    Corners(island, t, k);
    // The comparison is strict: a triangle collapsed to a line has orientation 0 and does not
    // count as flipped.
    return Orient2D(CVector2(uv[2 * k[0]], uv[2 * k[0] + 1]), CVector2(uv[2 * k[1]], uv[2 * k[1] + 1]),
                    CVector2(uv[2 * k[2]], uv[2 * k[2] + 1])) < 0;
}

CBox2D SegmentBox(const CVector2& a, const CVector2& b, double half) {
    CBox2D box;
    box.Grow(a);
    box.Grow(b);
    box.Grow(half);
    return box;
}

// Every pair of boxes that share a cell of a uniform grid as large as the mean box (at most 2048 cells
// a side), once, smaller index first.
template <class Visit>
void ForEachNearPair(const std::vector<CBox2D>& boxes, double mean, double tolerance, Visit visit) {
    const unsigned n = unsigned(boxes.size());
    CBox2D all;
    for (const CBox2D& b : boxes)
        all.Grow(b);
    // Without boxes, or with extents that are infinite or NaN, no grid can be laid out and no pair
    // is reported.
    if (!all.IsValid() || !std::isfinite(all.GetXDim()) || !std::isfinite(all.GetYDim()))
        return;
    double cell = std::max(mean, tolerance);
    const double extent = std::max(all.GetXDim(), all.GetYDim());
    // Keeps the grid bounded when the boxes are tiny against the whole: with an extent of 100 and
    // a mean of 0.01 the cell becomes about 0.049. If all boxes sit on one point the size is still
    // zero, and 1 avoids the division by zero below.
    cell = std::max(cell, extent / 2048);
    if (!(cell > 0))
        cell = 1;
    const unsigned nx = unsigned(all.GetXDim() / cell) + 1, ny = unsigned(all.GetYDim() / cell) + 1;
    std::unordered_map<std::uint64_t, std::vector<unsigned>> grid;
    auto cellOf = [&](double v, double lo, unsigned count) {
        // Clamped at both ends, so that rounding at the outer edge cannot give a cell outside the
        // grid, which would make two cells share a key.
        return std::min(count - 1, unsigned(std::max(0.0, (v - lo) / cell)));
    };
    // A box is entered in each cell it touches, so two boxes that intersect have at least one cell
    // in common.
    for (unsigned s = 0; s < n; ++s) {
        const unsigned x0 = cellOf(boxes[s].xmin, all.xmin, nx), x1 = cellOf(boxes[s].xmax, all.xmin, nx);
        const unsigned y0 = cellOf(boxes[s].ymin, all.ymin, ny), y1 = cellOf(boxes[s].ymax, all.ymin, ny);
        for (unsigned x = x0; x <= x1; ++x)
            for (unsigned y = y0; y <= y1; ++y)
                grid[std::uint64_t(x) * ny + y].push_back(s);
    }
    for (const auto& [key, members] : grid)
        for (std::size_t p = 0; p < members.size(); ++p)
            for (std::size_t q = p + 1; q < members.size(); ++q) {
                const unsigned b = std::min(members[p], members[q]), i = std::max(members[p], members[q]);
                if (!boxes[b].IsIntersected(boxes[i]))
                    continue;
                // The pair is met in the cell of its boxes' common lower corner only.
                const double cx = std::max(boxes[b].xmin, boxes[i].xmin),
                             cy = std::max(boxes[b].ymin, boxes[i].ymin);
                // Two boxes that share cells (3, 4), (3, 5), (4, 4) and (4, 5) have their common
                // lower corner in (3, 4) and are visited there alone. It must use the same cellOf
                // as the filling above, or a pair could be missed.
                if (std::uint64_t(cellOf(cx, all.xmin, nx)) * ny + cellOf(cy, all.ymin, ny) != key)
                    continue;
                visit(b, i);
            }
}

double PointSegmentDistance(const CVector2& p, const CVector2& a, const CVector2& b) {
    const CVector2 u = b - a, w = p - a;
    const double L = u.x * u.x + u.y * u.y;
    // The projection is clamped to the segment: for p = (3, 4) and the segment from (0, 0) to (2,
    // 0), t = 6 / 4 becomes 1 and the distance is taken to the end (2, 0). A segment of no length
    // falls back to the distance to a.
    const double t = L > 0 ? std::clamp((w.x * u.x + w.y * u.y) / L, 0.0, 1.0) : 0.0;
    return std::hypot(w.x - t * u.x, w.y - t * u.y);
}

// The distance of two segments that do not meet: the nearest of their ends to the other.
double SegmentDistance(const CVector2& a, const CVector2& b, const CVector2& c, const CVector2& d) {
    return std::min({PointSegmentDistance(a, c, d), PointSegmentDistance(b, c, d),
                     PointSegmentDistance(c, a, b), PointSegmentDistance(d, a, b)});
}

} // namespace

unsigned FindFlippedTriangles(const CSubMesh& island, const CFVector& uv, FlipSet& flips) {
    flips = FlipSet(8);
    // Marks first, gathered after: a lock per flipped triangle would serialise a layout with many.
    std::vector<char> flipped(island.GetTriNB(), 0);
    // Each task writes its own byte. A vector of bool would pack neighbouring marks into one word
    // and make these writes race.
    ParallelFor(island.GetTriNB(), 4096, [&](long long t) {
        flipped[std::size_t(t)] =
            !island.GetTri(unsigned(t)).HasFlags(MeshFlags::kTriFillIn) && IsFlipped(island, uv, unsigned(t));
    });
    for (unsigned t = 0; t < flipped.size(); ++t)
        if (flipped[t])
            flips.insert(t);
    return unsigned(flips.size());
}

// A border edge has exactly one triangle that is in the island and not a fill-in. The rim of a
// hole closed by fill-ins is therefore border too, while an edge between two fill-ins is not.
void GetBorderSegments(const CSubMesh& island, BorderSegments& out) {
    out.clear();
    for (unsigned e = 0; e < island.GetEdgeNB(); ++e) {
        const CEdgeUV& edge = island.GetEdge(e);
        unsigned real = 0;
        for (unsigned k = 0; k < edge.GetTriNB(); ++k) {
            const CTriUV& tri = edge.GetTri(k);
            real += !tri.HasFlags(MeshFlags::kTriFillIn) && island.GetTriSubID(tri.GetID()) != kNoID;
        }
        if (real != 1)
            continue;
        const unsigned a = island.GetVertSubID(edge.origin), b = island.GetVertSubID(edge.dest);
        if (a != kNoID && b != kNoID && a != b)
            out.push_back({a, b});
    }
}

// The pairs index a border list built here and then dropped; GetBorderSegments gives the same
// order again for an unchanged island.
unsigned FindBorderIntersections(const CSubMesh& island, const CFVector& uv, SegmentPairs& pairs,
                                 double margin) {
    BorderSegments segments;
    GetBorderSegments(island, segments);
    return FindBorderIntersections(segments, uv, pairs, margin);
}

unsigned FindBorderIntersections(const BorderSegments& segments, const CFVector& uv, SegmentPairs& pairs,
                                 double margin) {
    pairs.clear();
    const unsigned n = unsigned(segments.size());
    auto at = [&](unsigned v) { return CVector2(uv[2 * v], uv[2 * v + 1]); };
    std::vector<CBox2D> boxes(n);
    std::vector<double> lengths(n);
    double length = 0;
    for (unsigned s = 0; s < n; ++s) {
        const CVector2 a = at(segments[s].first), b = at(segments[s].second);
        lengths[s] = (b - a).Norm();
        // Each box grows by half its own segment's margin, while the test below uses the margin of
        // the shorter one, so no near pair is lost: lengths 2 and 4 with margin 0.1 grow by 0.1
        // and 0.2, more than the tolerance of 0.2 together.
        boxes[s] = SegmentBox(a, b, margin * lengths[s] / 2);
        length += lengths[s];
    }
    const double mean = n ? length / n : 0;
    ForEachNearPair(boxes, mean, margin * mean, [&](unsigned b, unsigned i) {
        const auto [p, q] = segments[b];
        const auto [r, s] = segments[i];
        const bool sharesP = p == r || p == s, sharesQ = q == r || q == s;
        bool meet = false;
        if (sharesP && sharesQ)
            return;
        // Segments with a common end touch there by nature, so they count only when one folds back
        // over the other. The margin plays no part here, as their distance is zero anyway.
        if (sharesP || sharesQ) {
            const unsigned common = sharesP ? p : q, mine = sharesP ? q : p, theirs = r == common ? s : r;
            meet = SegmentsFoldBack(at(common), at(mine), at(theirs));
        } else {
            const double tolerance = margin * std::min(lengths[b], lengths[i]);
            meet = SegmentsMeet(at(p), at(q), at(r), at(s)) ||
                   (tolerance > 0 && SegmentDistance(at(p), at(q), at(r), at(s)) < tolerance);
        }
        if (meet)
            pairs.insert({b, i});
    });
    return unsigned(pairs.size());
}

// Treats the points as a closed loop, segment s running from point s to the next and the last one
// back to point 0. In a loop of three the segments are all neighbours, hence the early return. The
// tolerance is a distance here, not a fraction of the segment lengths as in the border search.
bool FindPolylineSelfIntersections(const std::vector<CVector2>& points, SegmentPairs& pairs,
                                   double tolerance) {
    pairs.clear();
    const unsigned n = unsigned(points.size());
    if (n < 4)
        return false;
    std::vector<CBox2D> boxes(n);
    double length = 0;
    for (unsigned s = 0; s < n; ++s) {
        const CVector2 &a = points[s], &b = points[(s + 1) % n];
        boxes[s] = SegmentBox(a, b, tolerance / 2);
        length += (b - a).Norm();
    }
    ForEachNearPair(boxes, length / n, tolerance, [&](unsigned b, unsigned i) {
        if (i == b + 1 || (b == 0 && i == n - 1)) // neighbours round the loop
            return;
        const CVector2 &pb = points[b], &pb1 = points[(b + 1) % n];
        const CVector2 &pi = points[i], &pi1 = points[(i + 1) % n];
        CVector2 at;
        if (IntersectSegments2D(pb, pb1, pi, pi1, at) >= 0 ||
            (tolerance > 0 && SegmentsDistance2D(pb, pb1, pi, pi1) < tolerance))
            pairs.insert({b, i});
    });
    return !pairs.empty();
}

double SearchSafeStep(const CSubMesh& island, CFVector& out, const CFVector& target, const CFVector& start,
                      std::vector<DefectCluster>& clusters, const SegmentPairs& knownPairs,
                      const FlipSet& knownFlips, double margin, int flags) {
    out.Resize(start.Size());
    double s = 1, lo = 0, hi = 1;
    int iteration = 0;
    DefectGroups defects;
    BorderSegments border;
    // Pairs near each other in the target itself without meeting there are the island's own shape (a
    // sliver along the border, a narrow neck): they stop a step only where they meet. A known pair that
    // does not meet at the start is only near there: it too stops a step where it comes to meet.
    SegmentPairs nearInTarget, meetingAtStart;
    if (flags & kCheckBorder) {
        GetBorderSegments(island, border);
        if (margin > 0) {
            SegmentPairs meeting;
            FindBorderIntersections(border, target, nearInTarget, margin);
            FindBorderIntersections(border, target, meeting, 0);
            for (const auto& p : meeting)
                nearInTarget.erase(p);
        }
        if (!knownPairs.empty())
            FindBorderIntersections(border, start, meetingAtStart, 0);
    }
    auto blend = [&](double step) {
        for (unsigned j = 0; j < start.Size(); ++j)
            out.Set(j, target[j] * step + start[j] * (1 - step));
    };
    for (;;) {
        blend(s);
        DefectGroups groups;
        bool isNew = false;
        if (flags & kCheckBorder) {
            SegmentPairs pairs, meeting;
            FindBorderIntersections(border, out, pairs, margin);
            // With a margin, pairs also holds segments that are merely near, so a second search
            // without margin tells which ones meet. Without a margin the first search already
            // gives just those.
            if (!pairs.empty() && margin > 0)
                FindBorderIntersections(border, out, meeting, 0);
            else
                meeting = pairs;
            for (const auto& p : pairs) {
                const bool meets = meeting.count(p) != 0;
                if (!meets && nearInTarget.count(p))
                    continue;
                // A known pair is accepted as long as it does not get worse: one that was merely
                // near at the start and meets now counts as new.
                if (!knownPairs.count(p) || (meets && !meetingAtStart.count(p)))
                    isNew = true;
                groups.push_back({int(border[p.first].first), int(border[p.first].second),
                                  int(border[p.second].first), int(border[p.second].second)});
            }
        }
        if (flags & kCheckFlips) {
            FlipSet flips;
            FindFlippedTriangles(island, out, flips);
            for (const unsigned t : flips) {
                if (!knownFlips.count(t))
                    isNew = true;
                unsigned k[3];
                Corners(island, t, k);
                groups.push_back({int(k[1]), int(k[0]), int(k[2])});
            }
        }
        // A refused step lowers the upper bound and hands over the defects gathered in that trial,
        // known ones included. The groups of an accepted step are dropped.
        if (isNew) {
            hi = s;
            defects.insert(defects.end(), groups.begin(), groups.end());
        } else {
            lo = s;
            // The full step brought nothing new, so there is no interval to search and lo = 1 is
            // the answer.
            if (iteration == 0)
                break;
        }
        s = (hi + lo) / 2;
        ++iteration;
        // After a refused full step the interval shrinks from 1 to 0.0625 in four halvings, which
        // bounds the cost at five trials.
        if (hi - lo <= 0.1)
            break;
    }
    // The last trial may have been refused, so out is built again from the accepted step.
    blend(lo);
    if (flags & kGatherClusters)
        MergeDefectClusters(defects, clusters);
    return lo;
}

// Joins sets that share a vertex, directly or through others: {1, 2, 3}, {3, 4} and {7, 8} become
// {1, 2, 3, 4} and {7, 8}. Clusters passed in take part, so repeated calls keep growing them, and
// afterwards no vertex is in two clusters.
void MergeDefectClusters(const DefectGroups& groups, std::vector<DefectCluster>& clusters) {
    std::vector<std::vector<int>> sets(groups.begin(), groups.end());
    for (const DefectCluster& c : clusters)
        sets.emplace_back(c.begin(), c.end());
    std::unordered_map<int, std::vector<unsigned>> owners(8);
    owners.max_load_factor(1.0);
    for (unsigned j = 0; j < sets.size(); ++j)
        for (const int v : sets[j])
            owners[v].push_back(j);
    std::vector<std::unordered_set<unsigned>> neighbours(sets.size());
    for (const auto& [v, list] : owners)
        for (const unsigned j : list)
            for (const unsigned k : list)
                if (k != j)
                    neighbours[j].insert(k);
    std::vector<bool> visited(sets.size(), false);
    std::vector<DefectCluster> merged;
    for (unsigned first = 0; first < sets.size(); ++first) {
        if (visited[first])
            continue;
        merged.emplace_back();
        std::vector<unsigned> stack{first};
        visited[first] = true;
        while (!stack.empty()) {
            const unsigned j = stack.back();
            stack.pop_back();
            merged.back().insert(sets[j].begin(), sets[j].end());
            for (const unsigned k : neighbours[j])
                if (!visited[k]) {
                    // Marked when pushed rather than when popped, so that a set reached from
                    // several neighbours goes on the stack once.
                    visited[k] = true;
                    stack.push_back(k);
                }
        }
    }
    clusters = std::move(merged);
}

// Uses up edgeIds and appends to chains without clearing it. Edges that share a vertex end up in
// one chain, branches included; their order follows the stack and the hash set, not the path along
// the edges.
void GroupConnectedEdges(const CMeshUV& mesh, std::unordered_set<unsigned>& edgeIds,
                         std::vector<std::vector<unsigned>>& chains) {
    std::vector<unsigned> stack;
    while (!edgeIds.empty() || !stack.empty()) {
        // An empty stack means that the current chain is complete, so any edge still left starts
        // the next one.
        if (stack.empty()) {
            chains.emplace_back();
            stack.push_back(*edgeIds.begin());
            edgeIds.erase(edgeIds.begin());
        }
        const unsigned c = stack.back();
        stack.pop_back();
        chains.back().push_back(c);
        const CEdgeUV& e = mesh.GetEdge(c);
        for (const unsigned end : {e.origin, e.dest}) {
            const CVertexUV& v = mesh.GetVert(end);
            for (unsigned i = 0; i < v.GetEdgeNB(); ++i) {
                const unsigned l = v.GetEdgeID(i);
                // The erase succeeds once for each edge, which both tests that it was asked for
                // and keeps it from being taken again from its other end.
                if (l != c && edgeIds.erase(l))
                    stack.push_back(l);
            }
        }
    }
}

} // namespace NOMD
