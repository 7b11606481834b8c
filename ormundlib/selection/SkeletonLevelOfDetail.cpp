// Level-of-detail simplification of a skeleton: neighbouring junctions fused, chain nodes removed,
// each merge a collapse of a skeleton edge recorded in the merged lists.

#include "ormundlib/selection/MeshSkeleton.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace NOMD {

namespace {

// The edge count sorts the nodes: 1 is an end, 2 a chain node, more than 2 a junction.
unsigned Degree(const CMeshUV& mesh, unsigned v) { return mesh.GetVert(v).GetEdgeNB(); }

// Collapses the edge between two adjacent nodes; without such an edge nothing is changed or
// recorded. Only gone itself enters the list of kept, while vertices merged into gone earlier stay
// in the list of gone, so the lists form chains.
void Merge(CMeshUV& mesh, MergedLists& merged, std::vector<char>& removed, unsigned gone, unsigned kept) {
    const unsigned e = mesh.GetEdgeID(gone, kept);
    if (e == kNoID)
        return;
    mesh.CollapseEdge(e, gone, false);
    removed[gone] = 1;
    merged[kept].push_back(gone);
}

std::vector<unsigned> Neighbours(const CMeshUV& mesh, unsigned v) {
    std::vector<unsigned> out;
    const CVertexUV& vert = mesh.GetVert(v);
    for (unsigned i = 0; i < vert.GetEdgeNB(); ++i)
        out.push_back(vert.GetEdge(i).GetOtherVertID(v));
    return out;
}

// Node index of every node vertex.
std::vector<unsigned> NodeIndex(unsigned vertNB, const std::vector<unsigned>& nodeVerts) {
    std::vector<unsigned> index(vertNB, kNoID);
    for (unsigned n = 0; n < nodeVerts.size(); ++n)
        index[nodeVerts[n]] = n;
    return index;
}

} // namespace

// Measures how widely the vertices of both nodes scatter around the midpoint of the two node
// positions. Two sets of two vertices, each vertex at distance 1 from the midpoint, give sqrt(4 /
// 2), about 1.41.
double NodeMergeCost(const CSubMesh& island, const CMeshUV& mesh, unsigned a, unsigned b,
                     const std::vector<unsigned>& nodeVerts, const std::vector<VertSet>& nodeSets) {
    const CVector3 m = (mesh.GetVert(nodeVerts[a]).GetXYZ() + mesh.GetVert(nodeVerts[b]).GetXYZ()) * 0.5;
    double s = 0;
    for (const unsigned n : {a, b})
        for (const unsigned v : nodeSets[n])
            if (v < island.GetVertNB())
                s += m.DistSquared(island.GetVert(v).GetXYZ());
    // Two single-vertex nodes divide by zero: such a merge is never chosen.
    const unsigned divisor = unsigned(nodeSets[a].size() + nodeSets[b].size() - 2);
    return std::sqrt(s / double(divisor));
}

void MergeJunctionNodes(const CSubMesh& island, CMeshUV& mesh, MergedLists& merged, std::vector<char>& removed) {
    // Indexed by vertex, because node numbers can change with each rebuild. Every round marks one
    // more vertex, which bounds the number of rounds.
    std::vector<char> tried(mesh.GetVertNB(), 0);
    std::vector<VertSet> sets;
    std::vector<unsigned> verts;
    for (;;) {
        // A merge changes the vertex sets and the node positions that the costs are computed from,
        // so both are renewed in each round.
        BuildSkeletonNodes(removed, merged, sets, verts);
        PlaceSkeletonNodes(island, mesh, verts, sets);
        unsigned J = kNoID;
        for (unsigned n = 0; n < verts.size() && J == kNoID; ++n)
            if (Degree(mesh, verts[n]) > 2 && !tried[verts[n]])
                J = n;
        if (J == kNoID)
            return;
        tried[verts[J]] = 1;
        const std::vector<unsigned> index = NodeIndex(mesh.GetVertNB(), verts);
        const std::vector<unsigned> around = Neighbours(mesh, verts[J]);
        unsigned chosen = kNoID;
        double best = std::numeric_limits<double>::max();
        for (const unsigned g : around) {
            if (g == kNoID || index[g] == kNoID || Degree(mesh, g) <= 2)
                continue;
            // A common neighbour x means that J, g and x form a triangle. Collapsing J into g
            // would lay its two other edges over each other, so g is passed over.
            bool shares = false;
            for (const unsigned x : Neighbours(mesh, g))
                if (x != verts[J] && std::find(around.begin(), around.end(), x) != around.end())
                    shares = true;
            if (shares)
                continue;
            const double c = NodeMergeCost(island, mesh, J, index[g], verts, sets);
            if (c <= NodeMergeCost(island, mesh, index[g], J, verts, sets) && c < best) {
                best = c;
                chosen = g;
            }
        }
        // The junction J disappears into its neighbour, which can have its own turn later if it
        // was not tried yet. Without a suitable neighbour J stays.
        if (chosen != kNoID)
            Merge(mesh, merged, removed, verts[J], chosen);
    }
}

// Merges each chain node into the neighbour with the lower merge cost. The two flags decide
// whether the last node between two junctions and the node next to a free end may go as well.
void RemoveChainNodes(const CSubMesh& island, CMeshUV& mesh, MergedLists& merged, std::vector<char>& removed,
                      bool removeBridges, bool removeEndNeighbours) {
    std::vector<VertSet> sets;
    std::vector<unsigned> verts, stack;
    BuildSkeletonNodes(removed, merged, sets, verts);
    for (const unsigned v : verts)
        if (Degree(mesh, v) == 2)
            stack.push_back(v);
    while (!stack.empty()) {
        const unsigned g = stack.back();
        stack.pop_back();
        // A vertex no longer in a chain (a neighbouring cycle closed up) is kept.
        if (removed[g] || Degree(mesh, g) != 2)
            continue;
        const unsigned o = mesh.GetVert(g).GetEdge(0).GetOtherVertID(g);
        const unsigned u = mesh.GetVert(g).GetEdge(1).GetOtherVertID(g);
        // When both edges lead to the same neighbour, there are no two sides to choose between.
        if (o == kNoID || u == kNoID || o == u)
            continue;
        const unsigned dO = Degree(mesh, o), dU = Degree(mesh, u);
        // For junctions A and B joined by A-x-y-B, y goes first because its neighbour x is no
        // junction. Then x lies between A and B and stays, so the bridge keeps one node.
        if (!removeBridges && dO > 2 && dU > 2)
            continue;
        if (!removeEndNeighbours && (dO == 1 || dU == 1))
            continue;
        // Earlier merges have changed the sets, so the costs need fresh ones. Rebuilding after the
        // tests spares the work for nodes that are kept.
        BuildSkeletonNodes(removed, merged, sets, verts);
        const std::vector<unsigned> index = NodeIndex(mesh.GetVertNB(), verts);
        const double toO = NodeMergeCost(island, mesh, index[g], index[o], verts, sets);
        const double toU = NodeMergeCost(island, mesh, index[g], index[u], verts, sets);
        // On equal costs the node goes to u.
        Merge(mesh, merged, removed, g, toO < toU ? o : u);
    }
}

} // namespace NOMD
