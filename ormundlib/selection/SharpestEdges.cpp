/*
 * Finds the edges where an island folds sharply compared with their surroundings.
 * FindSharpestEdges first computes all dihedral angles, then walks the neighbourhood of each edge
 * and corrects its angle by the differences to the neighbours, weighted by how parallel they run.
 * The walk and its scratch marks are shared with GetEdgeNeighbourhood, which sets them up for a
 * single query.
 */
#include "ormundlib/selection/SharpestEdges.h"

#include "ormundlib/islands/CMultiMeshUV.h"

#include <cmath>
#include <deque>
#include <utility>

namespace NOMD {

double GetDihedralAngle(const CEdgeUV& edge, bool xyz) {
    if (edge.GetTriNB() < 2)
        return 0;
    return edge.GetTri(0).GetNormal(xyz, true).Angle(edge.GetTri(1).GetNormal(xyz, true));
}

namespace {

// visited comes in all clear and is left so: only the marks of this walk are undone.
void Neighbourhood(const CSubMesh& island, unsigned start, CSubMesh::IDs& out, unsigned level,
                   std::vector<char>& visited, CSubMesh::IDs& marked) {
    marked.clear();
    std::deque<std::pair<unsigned, unsigned>> queue{{start, 0}};
    const CMultiMeshUV& mesh = island.GetMesh();
    while (!queue.empty()) {
        const auto [e, k] = queue.front();
        queue.pop_front();
        // An edge can be queued several times before it is first taken out. Breadth-first order
        // makes that first time the one with the fewest steps.
        if (visited[e])
            continue;
        visited[e] = 1;
        marked.push_back(e);
        if (e != start)
            out.push_back(e);
        if (k >= level)
            continue;
        const CEdgeUV& edge = island.GetEdge(e);
        for (const unsigned end : {edge.origin, edge.dest}) {
            const CVertexUV& v = mesh.GetVert(end);
            for (unsigned i = 0; i < v.GetEdgeNB(); ++i) {
                const CEdgeUV& next = v.GetEdge(i);
                // Vertices list edges of the whole mesh; those outside this island have no SubID
                // and must be rejected before visited is indexed.
                const unsigned sub = island.GetEdgeSubID(next.GetID());
                if (!(next.flags & MeshFlags::kEdgeDiagonal) && (next.flags & MeshFlags::kVisible) && sub != kNoID &&
                    !visited[sub])
                    queue.push_back({sub, k + 1});
            }
        }
    }
    // Undoing only the marked entries keeps a walk's cost to its own size, although
    // FindSharpestEdges runs one for every edge.
    for (const unsigned e : marked)
        visited[e] = 0;
}

} // namespace

void GetEdgeNeighbourhood(const CSubMesh& island, unsigned start, CSubMesh::IDs& out, unsigned level) {
    std::vector<char> visited(island.GetEdgeNB(), 0);
    CSubMesh::IDs marked;
    Neighbourhood(island, start, out, level, visited, marked);
}

void FindSharpestEdges(const CSubMesh& island, CSubMesh::IDs& out, unsigned level, double threshold, bool xyz) {
    const unsigned ne = island.GetEdgeNB();
    std::vector<double> theta(ne);
    for (unsigned i = 0; i < ne; ++i)
        theta[i] = GetDihedralAngle(island.GetEdge(i), xyz);
    CSubMesh::IDs around, marked;
    std::vector<char> visited(ne, 0);
    for (unsigned i = 0; i < ne; ++i) {
        double s = theta[i];
        if (level > 0) {
            around.clear();
            Neighbourhood(island, i, around, level, visited, marked);
            CVector3 u = island.GetEdge(i).GetVector(xyz);
            u.NormalizeInPlace(false);
            for (const unsigned j : around) {
                CVector3 v = island.GetEdge(j).GetVector(xyz);
                v.NormalizeInPlace(false);
                // An angle of 1.0 beside a parallel edge of 0.2 and a perpendicular one of 0.5
                // scores 1.0 + 0.8 + 0 = 1.8. Sharper neighbours lower the score. The absolute
                // value makes edge direction irrelevant.
                s += (theta[i] - theta[j]) * std::fabs(u.Dot(v));
            }
        }
        if (s >= threshold)
            out.push_back(i);
    }
}

} // namespace NOMD
