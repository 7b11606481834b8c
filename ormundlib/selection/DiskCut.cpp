#include "ormundlib/selection/DiskCut.h"

#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/mesh/PolygonMeasures.h"

#include <functional>
#include <limits>
#include <queue>
#include <utility>

namespace NOMD {

void CompleteCutToDisks(const CSubMesh& island, CSubMesh::IDs& cuts) {
    const unsigned ne = island.GetEdgeNB(), np = island.GetPolyNB(), nv = island.GetVertNB();
    std::vector<char> given(ne, 0);
    for (const unsigned e : cuts)
        if (e < ne)
            given[e] = 1;
    // The sides between two polygons of the island that the tree may cross.
    const auto across = [&](unsigned e, unsigned& p0, unsigned& p1) {
        const CEdgeUV& edge = island.GetEdge(e);
        if (edge.GetTriNB() != 2 || (edge.flags & MeshFlags::kEdgeDiagonal))
            return false;
        p0 = island.GetPolySubID(edge.GetTri(0).polyID);
        p1 = island.GetPolySubID(edge.GetTri(1).polyID);
        return p0 != kNoID && p1 != kNoID && p0 != p1;
    };
    std::vector<char> crossed(ne, 0), reached(np, 0);
    std::vector<double> dist(np, std::numeric_limits<double>::max());
    using Entry = std::pair<double, std::pair<unsigned, unsigned>>; // distance, (polygon, edge in)
    for (unsigned root = 0; root < np; ++root) {
        if (reached[root])
            continue;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
        dist[root] = 0;
        heap.push({0, {root, kNoID}});
        while (!heap.empty()) {
            const auto [d, at] = heap.top();
            heap.pop();
            const auto [p, via] = at;
            if (reached[p] || d > dist[p])
                continue;
            reached[p] = 1;
            if (via != kNoID)
                crossed[via] = 1;
            const CPolyUV& poly = island.GetPoly(p);
            for (unsigned i = 0; i < poly.GetVertNB(); ++i) {
                const unsigned e = island.GetEdgeSubID(poly.GetEdgeID(i));
                unsigned p0, p1;
                if (e == kNoID || given[e] || !across(e, p0, p1))
                    continue;
                const unsigned q = p0 == p ? p1 : p0;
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
    // The candidate cut: every side the tree does not cross. Loose ends inside the island are pruned
    // back to what the given cut and the handles need; a vertex on the island's border holds its edge.
    std::vector<char> cut(ne, 0);
    std::vector<unsigned> degree(nv, 0);
    std::vector<char> anchored(nv, 0);
    for (unsigned e = 0; e < ne; ++e) {
        const CEdgeUV& edge = island.GetEdge(e);
        const unsigned a = island.GetVertSubID(edge.origin), b = island.GetVertSubID(edge.dest);
        if (a == kNoID || b == kNoID)
            continue;
        unsigned p0, p1;
        if (edge.GetTriNB() < 2)
            anchored[a] = anchored[b] = 1;
        if (given[e] || (!crossed[e] && across(e, p0, p1))) {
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
    for (unsigned e = 0; e < ne; ++e)
        if (cut[e] && !given[e])
            cuts.push_back(e);
}

} // namespace NOMD
