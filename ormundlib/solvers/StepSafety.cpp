#include "ormundlib/solvers/StepSafety.h"

#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/kernels/SelectionGeometry.h"
#include "ormundlib/math/CBox2D.h"
#include "ormundlib/mesh/CEdgeUV.h"
#include "ormundlib/mesh/CMeshUV.h"
#include "ormundlib/mesh/CTriUV.h"
#include "ormundlib/mesh/CVertexUV.h"
#include "ormundlib/util/ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace NOMD {

namespace {

void Corners(const CSubMesh& island, unsigned t, unsigned k[3]) {
    const CTriUV& tri = island.GetTri(t);
    for (unsigned c = 0; c < 3; ++c)
        k[c] = island.GetVertSubID(tri.GetVertID(c));
}

bool IsFlipped(const CSubMesh& island, const CFVector& uv, unsigned t) {
    unsigned k[3];
    Corners(island, t, k);
    const double u0 = uv[2 * k[0]], v0 = uv[2 * k[0] + 1], u1 = uv[2 * k[1]], v1 = uv[2 * k[1] + 1];
    const double u2 = uv[2 * k[2]], v2 = uv[2 * k[2] + 1];
    return (v2 - v0) * (u1 - u0) - (v1 - v0) * (u2 - u0) < 0;
}

CBox2D SegmentBox(const CVector2& a, const CVector2& b, double half) {
    CBox2D box;
    box.Grow(a);
    box.Grow(b);
    box.Grow(half);
    return box;
}

} // namespace

unsigned FindFlippedTriangles(const CSubMesh& island, const CFVector& uv, FlipSet& flips) {
    flips = FlipSet(8);
    ParallelFor(island.GetTriNB(), 4096, [&](long long t) {
        if (IsFlipped(island, uv, unsigned(t))) {
#pragma omp critical
            flips.insert(unsigned(t));
        }
    });
    return unsigned(flips.size());
}

unsigned FindBorderIntersections(const CSubMesh& island, const CFVector& uv, SegmentPairs& pairs,
                                 double tolerance) {
    const CSubMesh::IDs& border = island.GetVertsOnOpening();
    std::vector<CVector2> points;
    points.reserve(border.size());
    for (const unsigned k : border)
        points.emplace_back(uv[2 * k], uv[2 * k + 1]);
    FindPolylineSelfIntersections(points, pairs, tolerance);
    return unsigned(pairs.size());
}

bool FindPolylineSelfIntersections(const std::vector<CVector2>& points, SegmentPairs& pairs, double tolerance) {
    pairs.clear();
    const unsigned n = unsigned(points.size());
    if (n < 4)
        return false;
    // The segments go into the cells of a uniform grid their widened boxes overlap; only segments
    // sharing a cell are tested against each other.
    std::vector<CBox2D> boxes(n);
    CBox2D all;
    double length = 0;
    for (unsigned s = 0; s < n; ++s) {
        const CVector2 &a = points[s], &b = points[(s + 1) % n];
        boxes[s] = SegmentBox(a, b, tolerance / 2);
        all.Grow(boxes[s]);
        length += (b - a).Norm();
    }
    if (!all.IsValid() || !std::isfinite(all.GetXDim()) || !std::isfinite(all.GetYDim()))
        return false;
    double cell = std::max(length / n, tolerance);
    const double extent = std::max(all.GetXDim(), all.GetYDim());
    cell = std::max(cell, extent / 2048); // at most 2048 cells a side
    if (!(cell > 0))
        cell = 1;
    const unsigned nx = unsigned(all.GetXDim() / cell) + 1, ny = unsigned(all.GetYDim() / cell) + 1;
    std::unordered_map<std::uint64_t, std::vector<unsigned>> grid;
    auto cellOf = [&](double v, double lo, unsigned count) {
        return std::min(count - 1, unsigned(std::max(0.0, (v - lo) / cell)));
    };
    for (unsigned s = 0; s < n; ++s) {
        const unsigned x0 = cellOf(boxes[s].xmin, all.xmin, nx), x1 = cellOf(boxes[s].xmax, all.xmin, nx);
        const unsigned y0 = cellOf(boxes[s].ymin, all.ymin, ny), y1 = cellOf(boxes[s].ymax, all.ymin, ny);
        for (unsigned x = x0; x <= x1; ++x)
            for (unsigned y = y0; y <= y1; ++y)
                grid[std::uint64_t(x) * ny + y].push_back(s);
    }
    for (const auto& [key, members] : grid) {
        for (std::size_t p = 0; p < members.size(); ++p)
            for (std::size_t q = p + 1; q < members.size(); ++q) {
                const unsigned b = std::min(members[p], members[q]), i = std::max(members[p], members[q]);
                if (i == b + 1 || (b == 0 && i == n - 1)) // neighbours round the loop
                    continue;
                if (!boxes[b].IsIntersected(boxes[i]) || pairs.count({b, i}))
                    continue;
                const CVector2 &pb = points[b], &pb1 = points[(b + 1) % n];
                const CVector2 &pi = points[i], &pi1 = points[(i + 1) % n];
                CVector2 at;
                if (IntersectSegments2D(pb, pb1, pi, pi1, at) >= 0 ||
                    (tolerance > 0 && SegmentsDistance2D(pb, pb1, pi, pi1) < tolerance))
                    pairs.insert({b, i});
            }
    }
    return !pairs.empty();
}

double SearchSafeStep(const CSubMesh& island, CFVector& out, const CFVector& target, const CFVector& start,
                      std::vector<DefectCluster>& clusters, const SegmentPairs& knownPairs,
                      const FlipSet& knownFlips, double tolerance, int flags) {
    out.Resize(start.Size());
    double s = 1, lo = 0, hi = 1;
    int iteration = 0;
    DefectGroups defects;
    const CSubMesh::IDs& border = island.GetVertsOnOpening();
    auto blend = [&](double step) {
        for (unsigned j = 0; j < start.Size(); ++j)
            out.Set(j, target[j] * step + start[j] * (1 - step));
    };
    for (;;) {
        blend(s);
        DefectGroups groups;
        bool isNew = false;
        if (flags & kCheckBorder) {
            SegmentPairs pairs;
            FindBorderIntersections(island, out, pairs, tolerance);
            const unsigned n = unsigned(border.size());
            for (const auto& p : pairs) {
                if (!knownPairs.count(p))
                    isNew = true;
                groups.push_back({int(border[p.first]), int(border[(p.first + 1) % n]), int(border[p.second]),
                                  int(border[(p.second + 1) % n])});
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
        if (isNew) {
            hi = s;
            defects.insert(defects.end(), groups.begin(), groups.end());
        } else {
            lo = s;
            if (iteration == 0)
                break;
        }
        s = (hi + lo) / 2;
        ++iteration;
        if (hi - lo <= 0.1)
            break;
    }
    blend(lo);
    if (flags & kGatherClusters)
        MergeDefectClusters(defects, clusters);
    return lo;
}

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
                    visited[k] = true;
                    stack.push_back(k);
                }
        }
    }
    clusters = std::move(merged);
}

void GroupConnectedEdges(const CMeshUV& mesh, std::unordered_set<unsigned>& edgeIds,
                         std::vector<std::vector<unsigned>>& chains) {
    std::vector<unsigned> stack;
    while (!edgeIds.empty() || !stack.empty()) {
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
                if (l != c && edgeIds.erase(l))
                    stack.push_back(l);
            }
        }
    }
}

} // namespace NOMD
