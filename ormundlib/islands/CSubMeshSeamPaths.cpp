// Seam costs of an island's edges and the shortest paths over them.

#include "ormundlib/islands/CDataSym.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/islands/NDataSym.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <queue>

namespace NOMD {

namespace {

constexpr double kBlocked = std::numeric_limits<double>::max();
constexpr unsigned kBorderLike = MeshFlags::kEdgeFrontier | MeshFlags::kEdgeOpening;

// A factor's scale, floored at 0 so that factors above 1 never make a weight negative.
double Scale(double factor) { return std::max(0.0, 1.0 - factor); }

} // namespace

void CSubMesh::ComputeSeamWeights(std::vector<double>& weights, double loopFactor, double sharpFactor,
                                  double symFactor, const std::string& mapName, bool useLength, const IDs& seedVerts,
                                  bool xyz, bool topological, const IDs& extraEdges, double extraFactor) const {
    const unsigned ne = GetEdgeNB();
    weights.assign(ne, 1.0);
    if (useLength)
        for (unsigned e = 0; e < ne; ++e)
            weights[e] *= GetEdge(e).GetVector(xyz).Norm();

    // Each seed's loops outward until they end or meet a marked edge.
    std::vector<char> marked(ne, 0);
    const CMultiMeshUV& mesh = GetMesh();
    for (const unsigned seed : seedVerts) {
        if (seed >= GetVertNB())
            continue;
        const CVertexUV& v = GetVert(seed);
        std::vector<unsigned> stack;
        for (unsigned k = 0; k < v.GetEdgeNB(); ++k) {
            const unsigned sub = GetEdgeSubID(v.edges[k]);
            if (sub == kNoID || (GetEdge(sub).flags & MeshFlags::kEdgeDiagonal))
                continue;
            stack.push_back(sub);
            marked[sub] = 1;
        }
        while (!stack.empty()) {
            const unsigned e = stack.back();
            stack.pop_back();
            weights[e] *= Scale(loopFactor);
            marked[e] = 1;
            const CEdgeUV& edge = GetEdge(e);
            for (const unsigned end : {edge.origin, edge.dest}) {
                const CVertexUV& at = mesh.GetVert(end);
                const unsigned next =
                    topological ? at.GetLoopNextEdgeID(edge.GetID()) : at.GetStraightestEdgeID(edge.GetID(), false);
                const unsigned sub = next == kNoID ? kNoID : GetEdgeSubID(next);
                if (sub != kNoID && !marked[sub]) {
                    stack.push_back(sub);
                    break;
                }
            }
        }
    }

    for (unsigned e = 0; e < ne; ++e) {
        const CEdgeUV& edge = GetEdge(e);
        if (edge.GetTriNB() != 2)
            continue;
        const double a = edge.GetTri(0).GetNormal(true, false).Angle(edge.GetTri(1).GetNormal(true, false));
        weights[e] *= std::max(0.0, 1.0 - a * sharpFactor / std::numbers::pi);
    }

    // The mirror map as the mesh holds it: an update here could rebuild this island.
    if (mesh.Exists("SymPlane.Enabled") && mesh.GetBool("SymPlane.Enabled")) {
        if (const CDataSym* sym = dynamic_cast<const CDataSym*>(&mesh.Get("DataSym")))
            for (unsigned e = 0; e < ne; ++e)
                if (NDataSym::GetSymEdgeID(*sym, GetEdge(e).GetID()) == GetEdge(e).GetID())
                    weights[e] *= Scale(symFactor);
    }

    for (const unsigned e : extraEdges)
        if (e < ne)
            weights[e] *= Scale(extraFactor);

    if (mapName.empty() || !Exists(mapName))
        return;
    const std::vector<double> values = GetDoubles(mapName);
    if (values.size() != GetVertNB())
        return;
    for (unsigned e = 0; e < ne; ++e) {
        const CEdgeUV& edge = GetEdge(e);
        const unsigned a = GetVertSubID(edge.origin), b = GetVertSubID(edge.dest);
        if (a == kNoID || b == kNoID)
            continue;
        const double u = (values[a] + values[b]) / 2;
        if (u > 0.98)
            weights[e] = kBlocked;
        else if (u > 0)
            weights[e] *= 1 / (1 - 0.99 * u);
        else
            weights[e] *= 2 - 1 / (0.5 * std::max(u, -0.98) + 1);
    }
}

void CSubMesh::FindShortestPath(unsigned start, unsigned target, const std::vector<double>& weights, IDs& out,
                                bool edgeMode, bool borderOnly) const {
    const unsigned nv = GetVertNB();
    if (weights.size() != GetEdgeNB() || start >= nv || target >= nv)
        return;
    std::vector<double> dist(nv, kBlocked);
    std::vector<unsigned> prev(nv, kNoID);
    std::vector<char> visited(nv, 0);
    using Entry = std::pair<double, unsigned>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
    dist[start] = 0;
    heap.push({0, start});
    bool found = false;
    while (!heap.empty()) {
        const auto [d, x] = heap.top();
        heap.pop();
        // A vertex is pushed again whenever its distance improves; the older entries are stale.
        if (visited[x] || d > dist[x])
            continue;
        visited[x] = 1;
        if (x == target) {
            found = true;
            break;
        }
        const CVertexUV& v = GetVert(x);
        bool usable = false;
        for (unsigned k = 0; k < v.GetEdgeNB(); ++k) {
            const unsigned sub = GetEdgeSubID(v.edges[k]);
            if (sub == kNoID)
                continue;
            const CEdgeUV& edge = GetEdge(sub);
            if ((edge.flags & MeshFlags::kEdgeDiagonal) || (borderOnly && !(edge.flags & kBorderLike)))
                continue;
            usable = true;
            const unsigned other = GetVertSubID(edge.GetOtherVertID(GetVertIDs()[x]));
            if (other == kNoID || visited[other] || weights[sub] == kBlocked)
                continue;
            const double nd = dist[x] + weights[sub];
            if (nd < dist[other]) {
                dist[other] = nd;
                prev[other] = x;
                heap.push({nd, other});
            }
        }
        if (!usable)
            break;
    }
    if (!found)
        return;
    IDs path;
    for (unsigned x = target; x != kNoID; x = prev[x])
        path.push_back(x);
    if (!edgeMode) {
        out.insert(out.end(), path.begin(), path.end());
        return;
    }
    for (std::size_t i = path.size(); i-- > 1;) {
        const unsigned e = GetVert(path[i]).GetEdgeIDTo(GetVertIDs()[path[i - 1]]);
        out.push_back(e == kNoID ? kNoID : GetEdgeSubID(e));
    }
}

void CSubMesh::FindSeamPathBetweenVerts(unsigned first, unsigned second, IDs& out, double loopFactor,
                                        const std::string& mapName, double sharpFactor, double symFactor, bool xyz,
                                        bool edgeMode, bool topological) const {
    std::vector<double> weights;
    ComputeSeamWeights(weights, loopFactor, sharpFactor, symFactor, mapName, true, {first, second}, xyz, topological,
                       {}, 0.9);
    FindShortestPath(first, second, weights, out, edgeMode, false);
}

void CSubMesh::FindSeamPathBetweenEdges(unsigned firstEdge, unsigned secondEdge, IDs& out, double loopFactor,
                                        const std::string& mapName, double sharpFactor, double symFactor, bool xyz,
                                        bool borderOnly, bool topological) const {
    if (firstEdge >= GetEdgeNB() || secondEdge >= GetEdgeNB())
        return;
    const CEdgeUV& a = GetEdge(firstEdge);
    const CEdgeUV& b = GetEdge(secondEdge);
    const unsigned a0 = GetVertSubID(a.origin), a1 = GetVertSubID(a.dest);
    const unsigned b0 = GetVertSubID(b.origin), b1 = GetVertSubID(b.dest);
    std::vector<double> weights;
    ComputeSeamWeights(weights, loopFactor, sharpFactor, symFactor, mapName, true, {a0, a1, b0, b1}, xyz, topological,
                       {}, 0.9);
    weights[firstEdge] = 0;
    weights[secondEdge] = 0;
    FindShortestPath(a0, b0, weights, out, true, borderOnly);
}

} // namespace NOMD
