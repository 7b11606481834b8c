#include "ormundlib/selection/DiskCut.h"

#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/mesh/PolygonMeasures.h"
#include "ormundlib/selection/CutSides.h"

#include <array>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <queue>
#include <utility>

namespace NOMD {

namespace {

// A tip joins the tree while it lies at least this share of the first path's length away from it.
constexpr double kTipReach = 0.3;
constexpr unsigned kMaxTips = 12;

// The vertices round which the real triangles turn by no more than a full turn: a cut may end there. At
// a saddle (more) the cut's two sides would lie over each other round its tip when flattened.
std::vector<char> ConeVerts(const CSubMesh& island, const SCutSides& sides) {
    const std::vector<double> defect = AngleDefects(island, sides);
    std::vector<char> cone(defect.size());
    for (std::size_t v = 0; v < defect.size(); ++v)
        cone[v] = defect[v] >= -1e-9;
    return cone;
}

// A closed piece is opened along the shortest path between two far cones (the second the farthest
// from the first), then along the path out to the cone farthest from the tree, while that lies far
// enough.
void CutClosedPiece(CSidePaths& paths, const std::vector<char>& cones, unsigned piece, unsigned anyEdge,
                    CSubMesh::IDs& out) {
    paths.Reset();
    paths.AddSource(paths.End(anyEdge, 0));
    paths.Grow(piece);
    const unsigned a = paths.Farthest(&cones);
    paths.Reset();
    paths.AddSource(a);
    paths.Grow(piece);
    const unsigned b = paths.Farthest(&cones);
    if (b == kNoID || paths.Distance(b) <= 0)
        return;
    const double reach = paths.Distance(b) * kTipReach;
    CSubMesh::IDs path;
    paths.PathBack(b, path);
    // a is on the path: the distances from it only fall as the tree's vertices become sources.
    for (unsigned tips = 2;; ++tips) {
        for (const unsigned e : path) {
            out.push_back(e);
            paths.AddSource(paths.End(e, 0));
            paths.AddSource(paths.End(e, 1));
        }
        paths.Grow(piece);
        const unsigned c = paths.Farthest(&cones);
        if (tips == kMaxTips || c == kNoID || paths.Distance(c) < reach)
            return;
        path.clear();
        paths.PathBack(c, path);
    }
}

} // namespace

void CompleteCutToDisks(const CSubMesh& island, CSubMesh::IDs& cuts) {
    const unsigned ne = island.GetEdgeNB(), np = island.GetPolyNB(), nv = island.GetVertNB();
    SCutSides sides = MapCutSides(island, cuts);
    std::vector<char> given = sides.cut;
    // Pieces with no border and no cut side are closed: they get a tree of tips first.
    std::vector<char> open(sides.pieceNB, 0);
    std::vector<unsigned> firstSide(sides.pieceNB, kNoID);
    for (unsigned e = 0; e < ne; ++e) {
        if (sides.kind[e] == ESide::kBorder) {
            const CEdgeUV& edge = island.GetEdge(e);
            for (unsigned k = 0; k < edge.GetTriNB(); ++k) {
                unsigned sub, poly;
                if (IsRealTri(island, edge.GetTri(k), sub, poly) && sides.piece[poly] != kNoID)
                    open[sides.piece[poly]] = 1;
            }
        } else if (sides.cut[e]) {
            open[sides.piece[sides.polys[e][0]]] = open[sides.piece[sides.polys[e][1]]] = 1;
        } else if (sides.kind[e] == ESide::kInterior && firstSide[sides.piece[sides.polys[e][0]]] == kNoID) {
            firstSide[sides.piece[sides.polys[e][0]]] = e;
        }
    }
    std::optional<CSidePaths> paths;
    std::vector<char> cones;
    for (unsigned p = 0; p < sides.pieceNB; ++p) {
        if (open[p] || firstSide[p] == kNoID)
            continue;
        if (!paths) {
            paths.emplace(island, sides);
            cones = ConeVerts(island, sides);
        }
        CSubMesh::IDs tree;
        CutClosedPiece(*paths, cones, p, firstSide[p], tree);
        for (const unsigned e : tree)
            given[e] = 1;
    }
    // The spanning tree of each piece's polygons, nearest first.
    std::vector<char> crossed(ne, 0), reached(np, 0);
    std::vector<double> dist(np, kFarAway);
    using Entry = std::pair<double, std::pair<unsigned, unsigned>>; // distance, (polygon, edge in)
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
    for (unsigned root = 0; root < np; ++root) {
        if (reached[root] || sides.piece[root] == kNoID)
            continue;
        dist[root] = 0;
        heap.push({0, {root, kNoID}});
        while (!heap.empty()) {
            const auto [d, at] = heap.top();
            heap.pop();
            const auto [p, in] = at;
            if (reached[p] || d > dist[p])
                continue;
            reached[p] = 1;
            if (in != kNoID)
                crossed[in] = 1;
            const CPolyUV& poly = island.GetPoly(p);
            for (unsigned i = 0; i < poly.GetVertNB(); ++i) {
                const unsigned e = island.GetEdgeSubID(poly.GetEdgeID(i));
                if (e == kNoID || sides.kind[e] != ESide::kInterior || given[e])
                    continue;
                const unsigned q = sides.polys[e][0] == p ? sides.polys[e][1] : sides.polys[e][0];
                if (reached[q])
                    continue;
                const double nd = d + GetPolygonCentroidDistance(poly, island.GetPoly(q), true);
                if (nd < dist[q]) {
                    dist[q] = nd;
                    heap.push({nd, {q, e}});
                }
            }
        }
    }
    // The candidate cut: every interior side the tree does not cross. Loose ends inside the island are
    // pruned back to what the given cut and the handles need; a vertex on a border holds its side.
    std::vector<char> cut(ne, 0);
    std::vector<unsigned> degree(nv, 0);
    std::vector<char> anchored(nv, 0);
    for (unsigned e = 0; e < ne; ++e) {
        const CEdgeUV& edge = island.GetEdge(e);
        const unsigned a = island.GetVertSubID(edge.origin), b = island.GetVertSubID(edge.dest);
        if (a == kNoID || b == kNoID)
            continue;
        if (sides.kind[e] == ESide::kBorder)
            anchored[a] = anchored[b] = 1;
        if (sides.kind[e] == ESide::kInterior && (given[e] || !crossed[e])) {
            cut[e] = 1;
            ++degree[a];
            ++degree[b];
        }
    }
    std::vector<unsigned> loose;
    for (unsigned v = 0; v < nv; ++v)
        if (degree[v] == 1 && !anchored[v])
            loose.push_back(v);
    while (!loose.empty()) {
        const unsigned v = loose.back();
        loose.pop_back();
        if (degree[v] != 1)
            continue;
        const CVertexUV& vert = island.GetVert(v);
        for (unsigned k = 0; k < vert.GetEdgeNB(); ++k) {
            const unsigned e = island.GetEdgeSubID(vert.edges[k]);
            if (e == kNoID || !cut[e])
                continue;
            if (given[e])
                break; // the given cut stays, loose or not
            cut[e] = 0;
            --degree[v];
            const unsigned w = island.GetVertSubID(island.GetEdge(e).GetOtherVertID(vert.GetID()));
            if (w != kNoID && --degree[w] == 1 && !anchored[w])
                loose.push_back(w);
            break;
        }
    }
    std::vector<char> listed(ne, 0);
    for (const unsigned e : cuts)
        if (e < ne)
            listed[e] = 1;
    for (unsigned e = 0; e < ne; ++e)
        if (cut[e] && !listed[e])
            cuts.push_back(e);
}

unsigned CountNonDiskPieces(const CSubMesh& island, const CSubMesh::IDs& cuts) {
    const SCutSides sides = MapCutSides(island, cuts);
    const unsigned nt = island.GetTriNB(), ne = island.GetEdgeNB();
    std::vector<long long> chi(sides.pieceNB, 0);
    std::vector<unsigned> triPiece(nt, kNoID);
    for (unsigned t = 0; t < nt; ++t) {
        unsigned sub, poly;
        if (IsRealTri(island, island.GetTri(t), sub, poly) && sides.piece[poly] != kNoID) {
            triPiece[sub] = sides.piece[poly];
            ++chi[sides.piece[poly]];
        }
    }
    // The corners of the pieces' triangles, joined round each vertex across the sides left whole.
    std::vector<unsigned> parent(3 * std::size_t(nt));
    std::iota(parent.begin(), parent.end(), 0u);
    const auto corner = [&](unsigned tri, unsigned vert) {
        const CTriUV& t = island.GetTri(tri);
        for (unsigned k = 0; k < 3; ++k)
            if (t.GetVertID(k) == vert)
                return 3 * tri + k;
        return kNoID;
    };
    for (unsigned e = 0; e < ne; ++e) {
        switch (sides.kind[e]) {
        case ESide::kNone:
            continue;
        case ESide::kBorder: {
            const CEdgeUV& edge = island.GetEdge(e);
            for (unsigned k = 0; k < edge.GetTriNB(); ++k) {
                unsigned sub, poly;
                if (IsRealTri(island, edge.GetTri(k), sub, poly) && triPiece[sub] != kNoID)
                    --chi[triPiece[sub]];
            }
            continue;
        }
        case ESide::kInterior:
        case ESide::kInside:
            break;
        }
        const auto [t0, t1] = sides.tris[e];
        --chi[triPiece[t0]];
        if (sides.cut[e]) {
            --chi[triPiece[t1]];
            continue;
        }
        const CEdgeUV& edge = island.GetEdge(e);
        for (const unsigned v : {edge.origin, edge.dest}) {
            const unsigned c0 = corner(t0, v), c1 = corner(t1, v);
            if (c0 != kNoID && c1 != kNoID)
                parent[FindRoot(parent, c0)] = FindRoot(parent, c1);
        }
    }
    for (unsigned c = 0; c < parent.size(); ++c)
        if (triPiece[c / 3] != kNoID && FindRoot(parent, c) == c)
            ++chi[triPiece[c / 3]];
    unsigned bad = 0;
    for (const long long c : chi)
        bad += c != 1;
    return bad;
}

} // namespace NOMD
