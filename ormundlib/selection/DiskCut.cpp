#include "ormundlib/selection/DiskCut.h"

#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/mesh/PolygonMeasures.h"

#include <array>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <queue>
#include <utility>

namespace NOMD {

namespace {

constexpr double kFar = std::numeric_limits<double>::max();

// How the cut sees each side of the island.
enum class ESide : char {
    kNone,     // no real triangle of the island on it (inside a fill-in)
    kInterior, // between two polygons of the island: the cut may run along it
    kInside,   // inside one polygon (a diagonal of its triangulation)
    kBorder,   // a frontier, a hole's rim, a side shared with triangles outside the island
};

struct SSides {
    std::vector<ESide> kind;                    // per edge
    std::vector<std::array<unsigned, 2>> polys; // interior and inside sides: the polygons of their triangles
    std::vector<std::array<unsigned, 2>> tris;  // the same, their triangles (SubIDs)
    std::vector<char> cut;                      // interior sides of the cut
    std::vector<unsigned> piece;                // per polygon, kNoID for fill-ins
    unsigned pieceNB = 0;
};

bool IsRealTri(const CSubMesh& island, const CTriUV& tri, unsigned& sub, unsigned& poly) {
    if (tri.flags & MeshFlags::kTriFillIn)
        return false;
    sub = island.GetTriSubID(tri.id);
    poly = sub == kNoID ? kNoID : island.GetPolySubID(tri.polyID);
    return poly != kNoID;
}

unsigned Find(std::vector<unsigned>& parent, unsigned x) {
    while (parent[x] != x)
        x = parent[x] = parent[parent[x]];
    return x;
}

// The kinds of the sides, the cut's interior sides, and the pieces: polygons joined across the
// interior sides the cut leaves.
SSides MapSides(const CSubMesh& island, const CSubMesh::IDs& cuts) {
    const unsigned ne = island.GetEdgeNB(), np = island.GetPolyNB();
    SSides s;
    s.kind.assign(ne, ESide::kNone);
    s.polys.assign(ne, {kNoID, kNoID});
    s.tris.assign(ne, {kNoID, kNoID});
    for (unsigned e = 0; e < ne; ++e) {
        const CEdgeUV& edge = island.GetEdge(e);
        unsigned real = 0;
        for (unsigned k = 0; k < edge.GetTriNB(); ++k) {
            unsigned sub, poly;
            if (!IsRealTri(island, edge.GetTri(k), sub, poly))
                continue;
            if (real < 2)
                s.polys[e][real] = poly, s.tris[e][real] = sub;
            ++real;
        }
        if (real == 0)
            continue;
        if (real != 2 || edge.GetTriNB() != 2)
            s.kind[e] = ESide::kBorder;
        else if ((edge.flags & MeshFlags::kEdgeDiagonal) || s.polys[e][0] == s.polys[e][1])
            s.kind[e] = ESide::kInside;
        else
            s.kind[e] = ESide::kInterior;
    }
    s.cut.assign(ne, 0);
    for (const unsigned e : cuts)
        if (e < ne && s.kind[e] == ESide::kInterior)
            s.cut[e] = 1;
    std::vector<unsigned> parent(np);
    std::iota(parent.begin(), parent.end(), 0u);
    for (unsigned e = 0; e < ne; ++e)
        if (s.kind[e] == ESide::kInterior && !s.cut[e])
            parent[Find(parent, s.polys[e][0])] = Find(parent, s.polys[e][1]);
    s.piece.assign(np, kNoID);
    std::vector<unsigned> numbers(np, kNoID);
    for (unsigned p = 0; p < np; ++p) {
        if (island.GetPoly(p).HasFlags(MeshFlags::kPolyFillIn))
            continue;
        unsigned& n = numbers[Find(parent, p)];
        if (n == kNoID)
            n = s.pieceNB++;
        s.piece[p] = n;
    }
    return s;
}

// Shortest paths along the interior sides of one piece, from sources added as they come: each new
// source only lowers the distances, so a tree grown path by path costs little more than one search.
class CPieceDistances {
public:
    CPieceDistances(const CSubMesh& island, const SSides& sides) : island(island), sides(sides) {
        const unsigned nv = island.GetVertNB(), ne = island.GetEdgeNB();
        ends.assign(ne, {kNoID, kNoID});
        length.assign(ne, 0);
        std::vector<unsigned> count(nv + 1, 0);
        for (unsigned e = 0; e < ne; ++e) {
            if (sides.kind[e] != ESide::kInterior)
                continue;
            const CEdgeUV& edge = island.GetEdge(e);
            ends[e] = {island.GetVertSubID(edge.origin), island.GetVertSubID(edge.dest)};
            if (ends[e][0] == kNoID || ends[e][1] == kNoID) {
                ends[e] = {kNoID, kNoID};
                continue;
            }
            length[e] = edge.GetLength3D();
            ++count[ends[e][0] + 1], ++count[ends[e][1] + 1];
        }
        std::partial_sum(count.begin(), count.end(), count.begin());
        start = count;
        adjacent.resize(count.back());
        for (unsigned e = 0; e < ne; ++e)
            if (ends[e][0] != kNoID)
                for (const unsigned v : ends[e])
                    adjacent[count[v]++] = e;
        dist.assign(nv, kFar);
        via.assign(nv, kNoID);
    }

    // Forgets the distances of the last piece.
    void Reset() {
        for (const unsigned v : reached)
            dist[v] = kFar, via[v] = kNoID;
        reached.clear();
    }

    void AddSource(unsigned v) {
        if (dist[v] == kFar)
            reached.push_back(v);
        dist[v] = 0;
        via[v] = kNoID;
        heap.push({0, v});
    }

    // Relaxes from the sources added since the last call, along the piece's uncut sides.
    void Grow(unsigned piece) {
        while (!heap.empty()) {
            const auto [d, v] = heap.top();
            heap.pop();
            if (d > dist[v])
                continue;
            for (unsigned k = start[v]; k < start[v + 1]; ++k) {
                const unsigned e = adjacent[k];
                if (sides.cut[e] || sides.piece[sides.polys[e][0]] != piece)
                    continue;
                const unsigned w = ends[e][0] == v ? ends[e][1] : ends[e][0];
                const double nd = d + length[e];
                if (nd < dist[w]) {
                    if (dist[w] == kFar)
                        reached.push_back(w);
                    dist[w] = nd;
                    via[w] = e;
                    heap.push({nd, w});
                }
            }
        }
    }

    unsigned Farthest() const {
        unsigned best = kNoID;
        for (const unsigned v : reached)
            if (best == kNoID || dist[v] > dist[best])
                best = v;
        return best;
    }
    double Distance(unsigned v) const { return dist[v]; }

    // The sides from v back to a source, appended.
    void PathBack(unsigned v, CSubMesh::IDs& out) const {
        for (unsigned e = via[v]; e != kNoID; e = via[v]) {
            out.push_back(e);
            v = ends[e][0] == v ? ends[e][1] : ends[e][0];
        }
    }
    unsigned OtherEnd(unsigned e, unsigned v) const { return ends[e][0] == v ? ends[e][1] : ends[e][0]; }
    unsigned AnyVertex(unsigned e) const { return ends[e][0]; }

private:
    using Entry = std::pair<double, unsigned>;
    const CSubMesh& island;
    const SSides& sides;
    std::vector<std::array<unsigned, 2>> ends;
    std::vector<double> length;
    std::vector<unsigned> start, adjacent;
    std::vector<double> dist;
    std::vector<unsigned> via;
    std::vector<unsigned> reached;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
};

// A tip joins the tree while it lies at least this share of the first path's length away from it.
constexpr double kTipReach = 0.3;
constexpr unsigned kMaxTips = 12;

// A closed piece is opened along the shortest path between two far vertices (the second the
// farthest from the first), then along the path out to the vertex farthest from the tree, while that
// lies far enough.
void CutClosedPiece(CPieceDistances& paths, unsigned piece, unsigned anyEdge, CSubMesh::IDs& out) {
    paths.Reset();
    paths.AddSource(paths.AnyVertex(anyEdge));
    paths.Grow(piece);
    const unsigned a = paths.Farthest();
    paths.Reset();
    paths.AddSource(a);
    paths.Grow(piece);
    const unsigned b = paths.Farthest();
    if (b == kNoID || paths.Distance(b) <= 0)
        return;
    const double reach = paths.Distance(b) * kTipReach;
    CSubMesh::IDs path;
    paths.PathBack(b, path);
    // a is on the path: the distances from it only fall as the tree's vertices become sources.
    for (unsigned tips = 2;; ++tips) {
        for (const unsigned e : path) {
            out.push_back(e);
            paths.AddSource(paths.AnyVertex(e));
            paths.AddSource(paths.OtherEnd(e, paths.AnyVertex(e)));
        }
        paths.Grow(piece);
        const unsigned c = paths.Farthest();
        if (tips == kMaxTips || c == kNoID || paths.Distance(c) < reach)
            return;
        path.clear();
        paths.PathBack(c, path);
    }
}

} // namespace

void CompleteCutToDisks(const CSubMesh& island, CSubMesh::IDs& cuts) {
    const unsigned ne = island.GetEdgeNB(), np = island.GetPolyNB(), nv = island.GetVertNB();
    SSides sides = MapSides(island, cuts);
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
    std::optional<CPieceDistances> paths;
    for (unsigned p = 0; p < sides.pieceNB; ++p) {
        if (open[p] || firstSide[p] == kNoID)
            continue;
        if (!paths)
            paths.emplace(island, sides);
        CSubMesh::IDs tree;
        CutClosedPiece(*paths, p, firstSide[p], tree);
        for (const unsigned e : tree)
            given[e] = 1;
    }
    // The spanning tree of each piece's polygons, nearest first.
    std::vector<char> crossed(ne, 0), reached(np, 0);
    std::vector<double> dist(np, kFar);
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
    const SSides sides = MapSides(island, cuts);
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
                parent[Find(parent, c0)] = Find(parent, c1);
        }
    }
    for (unsigned c = 0; c < parent.size(); ++c)
        if (triPiece[c / 3] != kNoID && Find(parent, c) == c)
            ++chi[triPiece[c / 3]];
    unsigned bad = 0;
    for (const long long c : chi)
        bad += c != 1;
    return bad;
}

} // namespace NOMD
