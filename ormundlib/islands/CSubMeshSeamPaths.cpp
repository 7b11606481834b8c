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

// Marks an edge that no path may use, and also a vertex not reached yet. Relax tests weights
// against it with ==, so a blocked weight must be stored exactly and not scaled afterwards.
constexpr double kBlocked = std::numeric_limits<double>::max();
constexpr unsigned kBorderLike = MeshFlags::kEdgeFrontier | MeshFlags::kEdgeOpening;

// A factor's scale, floored at 0 so that factors above 1 never make a weight negative.
double Scale(double factor) { return std::max(0.0, 1.0 - factor); }

} // namespace

// Null when the plane is absent or off, or when DataSym holds some other type; the symmetry
// discount is then skipped. The Exists tests come before the reads, so a mesh without these
// members is handled too.
const CDataSym* CSubMesh::GetEnabledSymMap() const {
    const CMultiMeshUV& mesh = GetMesh();
    if (!mesh.Exists("SymPlane.Enabled") || !mesh.GetBool("SymPlane.Enabled") || !mesh.Exists("DataSym"))
        return nullptr;
    return dynamic_cast<const CDataSym*>(&mesh.Get("DataSym"));
}

// The cost of an edge is a product: 1 or its length, then the discounts for loops, sharpness,
// symmetry and extra edges, then the vertex map. A loop, symmetry or extra factor f multiplies by
// 1 - f, so 0.9 leaves a tenth of the cost and 1 makes the edge free. Costs must not become
// negative, because the searches never reopen a settled vertex.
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
            // The vertex record lists mesh edge IDs, and some may lie outside this island or set;
            // those have no SubID here. Diagonals inside a polygon are not followed as loops.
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
            // Both ends are tried because an edge's direction says nothing about the direction of
            // the walk; the end behind usually leads back to a marked edge. The break allows one
            // continuation per edge, and the marks stop a closed loop after one turn.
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
        // Only an edge between two triangles has an angle. Triangles facing the same way give a =
        // 0 and keep the weight; with sharpFactor 1, normals at a right angle halve it, so paths
        // prefer creases.
        if (edge.GetTriNB() != 2)
            continue;
        const double a = edge.GetTri(0).GetNormal(true, false).Angle(edge.GetTri(1).GetNormal(true, false));
        weights[e] *= std::max(0.0, 1.0 - a * sharpFactor / std::numbers::pi);
    }

    // An edge is its own mirror when both ends lie on the plane or when its ends mirror each
    // other; both kinds get the discount.
    if (const CDataSym* sym = GetEnabledSymMap())
        for (unsigned e = 0; e < ne; ++e)
            if (NDataSym::GetSymEdgeID(*sym, GetEdge(e).GetID()) == GetEdge(e).GetID())
                weights[e] *= Scale(symFactor);

    for (const unsigned e : extraEdges)
        if (e < ne)
            weights[e] *= Scale(extraFactor);

    // The map comes last because it may store kBlocked, and a discount applied after that would
    // turn the block into a huge but passable cost.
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
        // The mean of the two end values sets the factor: 0 keeps the cost, 0.5 gives 1 / 0.505,
        // about 1.98, and -0.5 gives 2 - 1 / 0.75, about 0.67. The clamp at -0.98 holds the factor
        // at about 0.04, so it stays above zero.
        const double u = (values[a] + values[b]) / 2;
        if (u > 0.98)
            weights[e] = kBlocked;
        else if (u > 0)
            weights[e] *= 1 / (1 - 0.99 * u);
        else
            weights[e] *= 2 - 1 / (0.5 * std::max(u, -0.98) + 1);
    }
}

namespace {

// The search state both path searches share: distances, predecessors, visited marks and the heap,
// where a vertex is pushed again whenever its distance improves and older entries are skipped.
struct SSearch {
    using Entry = std::pair<double, unsigned>;
    std::vector<double> dist;
    std::vector<unsigned> prev;
    std::vector<char> visited;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;

    explicit SSearch(unsigned n) : dist(n, kBlocked), prev(n, kNoID), visited(n, 0) {}
    void Seed(unsigned v) {
        dist[v] = 0;
        heap.push({0, v});
    }
    // The next vertex to settle, or kNoID.
    unsigned Pop() {
        while (!heap.empty()) {
            const auto [d, x] = heap.top();
            heap.pop();
            // A heap entry cannot be changed in place: a vertex pushed at 5 and later at 3 settles
            // at 3, and its entry at 5 is dropped here. Equal distances come out in order of
            // SubID.
            if (!visited[x] && d <= dist[x]) {
                visited[x] = 1;
                return x;
            }
        }
        return kNoID;
    }
};

bool Usable(const CEdgeUV& edge, bool borderOnly) {
    return !(edge.flags & MeshFlags::kEdgeDiagonal) && (!borderOnly || (edge.flags & kBorderLike));
}

// The SubID lookups of the searches: a whole island's straight from the mesh's maps, a part's
// through its own lookups.
class CLookup {
public:
    explicit CLookup(const CSubMesh& island_)
        : island(island_), mesh(island_.GetMesh()), whole(island_.IsWholeIsland()),
          index(unsigned(island_.GetIslandIndex())) {}
    unsigned Edge(unsigned id) const { return whole ? In(mesh.GetEdgeIslandMap(), id) : island.GetEdgeSubID(id); }
    unsigned Vert(unsigned id) const { return whole ? In(mesh.GetVertIslandMap(), id) : island.GetVertSubID(id); }

    const CSubMesh& island;
    const CMultiMeshUV& mesh;

private:
    unsigned In(const CMultiMeshUV::IslandPosMap& map, unsigned id) const {
        // An ID inside the map's range may belong to another island, and its position there would
        // index a wrong element here, so the island has to match as well.
        return id < map.size() && map[id].island == index ? map[id].pos : kNoID;
    }
    bool whole;
    unsigned index;
};

// Relaxes the edge at position k of x (vertex record v); the vertex reached when it passed the
// checks, else kNoID.
unsigned Relax(const CLookup& ids, const CVertexUV& v, SSearch& s, const std::vector<double>& weights, unsigned x,
               unsigned k, bool borderOnly, bool& usable) {
    const unsigned edgeID = v.edges[k];
    const unsigned sub = ids.Edge(edgeID);
    if (sub == kNoID)
        return kNoID;
    const CEdgeUV& edge = ids.mesh.GetEdge(edgeID);
    if (!Usable(edge, borderOnly))
        return kNoID;
    // Set before the far end and the weight are checked: it tells the caller that x has an edge of
    // the right kind, even if that edge is blocked or leads to a settled vertex.
    usable = true;
    const unsigned other = ids.Vert(edge.GetOtherVertID(v.GetID()));
    if (other == kNoID || s.visited[other] || weights[sub] == kBlocked)
        return kNoID;
    const double nd = s.dist[x] + weights[sub];
    if (nd < s.dist[other]) {
        s.dist[other] = nd;
        s.prev[other] = x;
        s.heap.push({nd, other});
    }
    return other;
}

// The edges joining consecutive vertices of a target-first vertex path, source end first.
void AppendEdges(const CSubMesh& island, const CSubMesh::IDs& path, CSubMesh::IDs& out) {
    // A path of n vertices gives n - 1 edges. For the path 7, 4, 2 with target 7, the edge from 2
    // to 4 comes first, then the one from 4 to 7. A missing edge keeps its place as kNoID.
    for (std::size_t i = path.size(); i-- > 1;) {
        const unsigned e = island.GetVert(path[i]).GetEdgeIDTo(island.GetVertIDs()[path[i - 1]]);
        out.push_back(e == kNoID ? kNoID : island.GetEdgeSubID(e));
    }
}

} // namespace

// Dijkstra's search, stopped when the target is settled and its distance is final. The result is
// appended to out: edges run from start to target, vertices from target to start. Nothing is added
// when the weights do not fit the island, an index is out of range or no path exists. If start
// equals target, one vertex or no edge is added.
void CSubMesh::FindShortestPath(unsigned start, unsigned target, const std::vector<double>& weights, IDs& out,
                                bool edgeMode, bool borderOnly) const {
    const unsigned nv = GetVertNB();
    if (weights.size() != GetEdgeNB() || start >= nv || target >= nv)
        return;
    const CLookup ids(*this);
    SSearch s(nv);
    s.Seed(start);
    bool found = false;
    for (unsigned x = s.Pop(); x != kNoID; x = s.Pop()) {
        if (x == target) {
            found = true;
            break;
        }
        bool usable = false;
        const CVertexUV& v = ids.mesh.GetVert(GetVertIDs()[x]);
        for (unsigned k = 0; k < v.GetEdgeNB(); ++k)
            Relax(ids, v, s, weights, x, k, borderOnly, usable);
        // A vertex reached through an edge has at least that usable edge, so this ends the search
        // only at a start that has none.
        if (!usable)
            break;
    }
    if (!found)
        return;
    IDs path;
    for (unsigned x = target; x != kNoID; x = s.prev[x])
        path.push_back(x);
    if (edgeMode)
        AppendEdges(*this, path, out);
    else
        out.insert(out.end(), path.begin(), path.end());
}

// One search from all source vertices at once, at distance 0, finds the nearest vertex of the
// other groups. The result has one entry per group; those of the source and of groups not reached
// stay empty. A vertex listed in several groups counts for the last of them.
void CSubMesh::FindShortestPathsFromGroup(unsigned sourceGroup, const std::vector<IDs>& groups,
                                          const std::vector<double>& weights, std::vector<IDs>& out, bool edgeMode,
                                          bool borderOnly, bool junctionRule) const {
    const unsigned nv = GetVertNB();
    out.assign(groups.size(), {});
    if (weights.size() != GetEdgeNB() || sourceGroup >= groups.size())
        return;
    std::vector<unsigned> group(nv, kNoID);
    for (unsigned g = 0; g < groups.size(); ++g)
        for (const unsigned v : groups[g])
            if (v < nv)
                group[v] = g;
    const CLookup ids(*this);
    SSearch s(nv);
    for (const unsigned v : groups[sourceGroup])
        if (v < nv)
            s.Seed(v);
    std::vector<char> reached(groups.size(), 0);
    reached[sourceGroup] = 1;
    std::size_t reachedNB = 1;
    std::vector<unsigned> targets(groups.size(), kNoID);
    // A group is reached when its first vertex is settled, not when one is first relaxed: only a
    // settled distance is the cheapest.
    for (unsigned x = reachedNB == groups.size() ? kNoID : s.Pop(); x != kNoID; x = s.Pop()) {
        if (group[x] != kNoID && !reached[group[x]]) {
            reached[group[x]] = 1;
            targets[group[x]] = x;
            if (++reachedNB == groups.size())
                break;
        }
        const CVertexUV& v = GetVert(x);
        unsigned candidates = v.GetEdgeNB();
        if (junctionRule) {
            unsigned inner = 0, blocked = 0;
            for (unsigned k = 0; k < v.GetEdgeNB(); ++k) {
                const unsigned sub = GetEdgeSubID(v.edges[k]);
                if (sub == kNoID)
                    continue;
                inner += !(GetEdge(sub).flags & MeshFlags::kEdgeDiagonal);
                blocked += weights[sub] == kBlocked;
            }
            if (inner > 2 && blocked >= 2)
                candidates = std::min(candidates, 1u);
        }
        bool usable = false;
        for (unsigned k = 0; k < candidates; ++k)
            Relax(ids, v, s, weights, x, k, borderOnly, usable);
    }
    std::vector<char> inSource(nv, 0);
    for (const unsigned v : groups[sourceGroup])
        if (v < nv)
            inSource[v] = 1;
    for (unsigned g = 0; g < groups.size(); ++g) {
        // A target without a predecessor is itself a seed, listed in the source group too, so
        // there is no path to give.
        if (g == sourceGroup || targets[g] == kNoID || s.prev[targets[g]] == kNoID)
            continue;
        IDs path;
        for (unsigned x = targets[g]; x != kNoID; x = s.prev[x]) {
            path.push_back(x);
            if (inSource[x])
                break;
        }
        if (edgeMode) {
            if (path.size() >= 2)
                AppendEdges(*this, path, out[g]);
        } else {
            out[g] = std::move(path);
        }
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
    // This must follow ComputeSeamWeights, which refills the vector. At cost 0 a search can cross
    // either edge to its far end for nothing, so it may start at the origin. It also lifts a block
    // set by the map, but with borderOnly the edges are still crossed only if they carry a border
    // flag.
    weights[firstEdge] = 0;
    weights[secondEdge] = 0;
    FindShortestPath(a0, b0, weights, out, true, borderOnly);
}

} // namespace NOMD
