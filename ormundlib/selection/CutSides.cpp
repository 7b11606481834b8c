/*
 * Classifies an island's edges for cutting, numbers the pieces a cut leaves, measures angle
 * defects, and searches shortest paths along the sides. MapCutSides comes first: its result feeds
 * both AngleDefects and CSidePaths. CSidePaths keeps a reference to that result, so it must
 * outlive the paths, and cuts marked in it later are respected by the next search. A search runs
 * as Reset, AddSource, Grow, then Farthest or PathBack.
 */
#include "ormundlib/selection/CutSides.h"

#include "ormundlib/islands/CMultiMeshUV.h"

#include <numbers>
#include <numeric>

namespace NOMD {

unsigned FindRoot(std::vector<unsigned>& parent, unsigned x) {
    // Links each visited node to its grandparent: in the chain 5, 4, 3, 2 with root 2, a search
    // from 5 makes 5 point to 3 and returns 2.
    while (parent[x] != x)
        x = parent[x] = parent[parent[x]];
    return x;
}

// For a fill-in triangle sub and poly are left unset, so read them only when the result is true.
bool IsRealTri(const CSubMesh& island, const CTriUV& tri, unsigned& sub, unsigned& poly) {
    if (tri.flags & MeshFlags::kTriFillIn)
        return false;
    sub = island.GetTriSubID(tri.id);
    poly = sub == kNoID ? kNoID : island.GetPolySubID(tri.polyID);
    return poly != kNoID;
}

SCutSides MapCutSides(const CSubMesh& island, const CSubMesh::IDs& cuts) {
    const unsigned ne = island.GetEdgeNB(), np = island.GetPolyNB();
    SCutSides s;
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
        // Exactly two triangles, both real, make a side that can be interior or inside. One real
        // triangle beside a fill-in, or a third triangle on the edge, makes it a border.
        if (real != 2 || edge.GetTriNB() != 2)
            s.kind[e] = ESide::kBorder;
        else if ((edge.flags & MeshFlags::kEdgeDiagonal) || s.polys[e][0] == s.polys[e][1])
            s.kind[e] = ESide::kInside;
        else
            s.kind[e] = ESide::kInterior;
    }
    s.cut.assign(ne, 0);
    // Border and inside sides given as cuts are ignored, since cutting them separates no two
    // polygons.
    for (const unsigned e : cuts)
        if (e < ne && s.kind[e] == ESide::kInterior)
            s.cut[e] = 1;
    std::vector<unsigned> parent(np);
    std::iota(parent.begin(), parent.end(), 0u);
    for (unsigned e = 0; e < ne; ++e)
        if (s.kind[e] == ESide::kInterior && !s.cut[e])
            parent[FindRoot(parent, s.polys[e][0])] = FindRoot(parent, s.polys[e][1]);
    s.piece.assign(np, kNoID);
    std::vector<unsigned> numbers(np, kNoID);
    // Pieces are numbered from 0 in the order of their first polygon: if polygons 0, 1 and 2 have
    // roots 4, 1 and 4, they get pieces 0, 1 and 0.
    for (unsigned p = 0; p < np; ++p) {
        if (island.GetPoly(p).HasFlags(MeshFlags::kPolyFillIn))
            continue;
        unsigned& n = numbers[FindRoot(parent, p)];
        if (n == kNoID)
            n = s.pieceNB++;
        s.piece[p] = n;
    }
    return s;
}

std::vector<double> AngleDefects(const CSubMesh& island, const SCutSides& sides) {
    // Starting from a full turn, a cube corner with three right angles ends at pi/2. Border
    // vertices start from the same full turn, so a flat border vertex gives pi rather than 0.
    std::vector<double> defect(island.GetVertNB(), 2 * std::numbers::pi);
    for (unsigned t = 0; t < island.GetTriNB(); ++t) {
        const CTriUV& tri = island.GetTri(t);
        unsigned sub, poly;
        if (!IsRealTri(island, tri, sub, poly) || sides.piece[poly] == kNoID)
            continue;
        for (unsigned k = 0; k < 3; ++k)
            if (const unsigned v = island.GetVertSubID(tri.GetVertID(k)); v != kNoID)
                defect[v] -= tri.GetAngle(k, true);
    }
    return defect;
}

CSidePaths::CSidePaths(const CSubMesh& island, const SCutSides& sides_) : sides(sides_) {
    const unsigned nv = island.GetVertNB(), ne = island.GetEdgeNB();
    ends.assign(ne, {kNoID, kNoID});
    length.assign(ne, 0);
    std::vector<unsigned> count(nv + 1, 0);
    for (unsigned e = 0; e < ne; ++e) {
        if (sides.kind[e] != ESide::kInterior)
            continue;
        const CEdgeUV& edge = island.GetEdge(e);
        ends[e] = {island.GetVertSubID(edge.origin), island.GetVertSubID(edge.dest)};
        // A side with an end outside the island is dropped whole, so a single test of ends[e][0]
        // is enough below.
        if (ends[e][0] == kNoID || ends[e][1] == kNoID) {
            ends[e] = {kNoID, kNoID};
            continue;
        }
        length[e] = edge.GetLength3D();
        // Counts are shifted by one so that the running sum gives offsets: 2, 3 and 1 sides at
        // three vertices become 0, 2, 5, 6. Cut sides are listed too, because the cut can change
        // between searches.
        ++count[ends[e][0] + 1], ++count[ends[e][1] + 1];
    }
    std::partial_sum(count.begin(), count.end(), count.begin());
    // start keeps the offsets while count serves as the write position of each vertex in the fill
    // below.
    start = count;
    adjacent.resize(count.back());
    for (unsigned e = 0; e < ne; ++e)
        if (ends[e][0] != kNoID)
            for (const unsigned v : ends[e])
                adjacent[count[v]++] = e;
    dist.assign(nv, kFarAway);
    via.assign(nv, kNoID);
}

void CSidePaths::Reset() {
    // Only vertices touched since the last reset are restored, so the cost follows the size of the
    // search and not of the island. The heap must be emptied too, as a stopped search leaves
    // entries in it.
    for (const unsigned v : reached)
        dist[v] = kFarAway, via[v] = kNoID;
    reached.clear();
    heap = {};
}

void CSidePaths::AddSource(unsigned v) {
    // A vertex already reached is in the list, so it only drops to distance 0 and becomes the end
    // of its own path.
    if (dist[v] == kFarAway)
        reached.push_back(v);
    dist[v] = 0;
    via[v] = kNoID;
    heap.push({0, v});
}

unsigned CSidePaths::Grow(unsigned piece, const std::vector<char>* stop) {
    while (!heap.empty()) {
        const auto [d, v] = heap.top();
        heap.pop();
        if (d > dist[v])
            continue;
        // The vertex is returned when popped, not when first seen, so its distance is final. Its
        // own sides are not relaxed.
        if (stop && (*stop)[v])
            return v;
        for (unsigned k = start[v]; k < start[v + 1]; ++k) {
            const unsigned e = adjacent[k];
            // One polygon is enough for the piece test, as an uncut interior side has the same
            // piece on both sides.
            if (sides.cut[e] || sides.piece[sides.polys[e][0]] != piece)
                continue;
            const unsigned w = ends[e][0] == v ? ends[e][1] : ends[e][0];
            const double nd = d + length[e];
            // Distances from earlier sources stay, so a new source spreads only to vertices it
            // brings nearer.
            if (nd < dist[w]) {
                if (dist[w] == kFarAway)
                    reached.push_back(w);
                dist[w] = nd;
                via[w] = e;
                heap.push({nd, w});
            }
        }
    }
    return kNoID;
}

unsigned CSidePaths::Farthest(const std::vector<char>* among) const {
    unsigned best = kNoID;
    for (const unsigned v : reached)
        if ((!among || (*among)[v]) && (best == kNoID || dist[v] > dist[best]))
            best = v;
    // When no reached vertex is marked, the choice falls back to all reached ones; kNoID is left
    // only if nothing was reached.
    return among && best == kNoID ? Farthest() : best;
}

void CSidePaths::PathBack(unsigned v, CSubMesh::IDs& out) const {
    // Sides come out from the vertex towards the source, where via is kNoID; a source or an
    // unreached vertex appends nothing.
    for (unsigned e = via[v]; e != kNoID; e = via[v]) {
        out.push_back(e);
        v = ends[e][0] == v ? ends[e][1] : ends[e][0];
    }
}

} // namespace NOMD
