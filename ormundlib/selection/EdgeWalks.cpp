/*
 * Grows edge selections from a start edge, finds a path between two elements and gathers the
 * triangles round edges or vertices, all in mesh-wide ids. A loop walk goes one way per call, so
 * the full loop comes from two calls over one mark array, and those marks also stop a walk that
 * meets its own trail or the other's. The ring walk uses its output set in the same way, so edges
 * already in the set on entry end it early. The path search works inside one island: it turns the
 * ids into SubIDs for the island's finder and translates the result back.
 */
#include "ormundlib/selection/EdgeWalks.h"

#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/mesh/MeshIDs.h"
#include "ormundlib/value/CVal.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace NOMD {

void SelectEdgeLoop(const CMultiMeshUV& mesh, std::vector<int>& marks, unsigned startEdge, unsigned startVert,
                    const CVal& request) {
    // An absent limit never stops the walk; a negative one compares as a huge unsigned count.
    const unsigned maxNum =
        request.Exists("Loop.MaxNum") ? unsigned(request.GetInt("Loop.MaxNum")) : std::numeric_limits<unsigned>::max();
    const double maxAngle = request.Exists("Loop.MaxAngle") ? request.GetDouble("Loop.MaxAngle") : 180.0;
    // The turn is tested by cosine, so a wider allowed angle means a lower threshold: 60 degrees
    // gives 0.5, and the default of 180 gives -1, which lets even a reversal through.
    const double threshold = std::cos(maxAngle * std::numbers::pi / 180.0);
    const bool geometry = request.Exists("Loop.GeometryBased") && request.GetBool("Loop.GeometryBased");
    const bool xyz = request.Exists("XYZSpace") && request.GetBool("XYZSpace");

    // Marked before the first step, so that a closed loop stops on coming back here. With a limit
    // of 0 this is the only edge marked.
    marks[startEdge] = 1;
    unsigned current = startEdge;
    unsigned vert = startVert;
    // The limit counts the edges added after the start edge: with 3, up to three more are marked.
    for (unsigned i = 1; i <= maxNum && i != 0; ++i) {
        const CEdgeUV& c = mesh.GetEdge(current);
        const CVector3 d1 = c.GetVector(xyz).Normalize();
        const CVertexUV& v = mesh.GetVert(vert);
        const unsigned next = geometry ? v.GetStraightestEdgeID(current, xyz) : v.GetLoopNextEdgeID(current);
        if (next == kNoID || next >= mesh.GetEdgeNB())
            return;
        const CEdgeUV& n = mesh.GetEdge(next);
        const CVector3 d2 = n.GetVector(xyz).Normalize();
        // Stored edge directions are arbitrary. If one edge ends where the other starts, both run
        // the same way along the walk; otherwise they point at or away from the shared vertex and
        // the sign must flip. For 0 to 1 followed by 2 to 1 on a straight line the dot product is
        // -1, and h becomes 1, meaning no turn.
        const bool headToTail = n.origin == c.dest || n.dest == c.origin;
        const double h = headToTail ? d1.Dot(d2) : -(d1.Dot(d2));
        if (h < threshold || marks[next] == 1)
            return;
        // Moves to the far end of the new edge, so that the next step leaves it on the other side
        // instead of turning back.
        vert = n.GetOtherVertID(vert);
        marks[next] = 1;
        current = next;
        if (i == maxNum)
            return;
    }
}

std::vector<unsigned> GetEdgeLoop(const CMultiMeshUV& mesh, const CVal& request, unsigned edgeID) {
    std::vector<unsigned> loop;
    if (edgeID >= mesh.GetEdgeNB())
        return loop;
    std::vector<int> marks(mesh.GetEdgeNB(), 0);
    const CEdgeUV& e = mesh.GetEdge(edgeID);
    // The limit applies to each direction, so a limit of 3 can give seven edges with the start
    // edge. Where the first walk has gone right round a closed loop, the second finds its next
    // edge marked and adds nothing.
    SelectEdgeLoop(mesh, marks, edgeID, e.origin, request);
    SelectEdgeLoop(mesh, marks, edgeID, e.dest, request);
    for (unsigned i = 0; i < marks.size(); ++i)
        if (marks[i])
            loop.push_back(i);
    return loop;
}

namespace {

// The first polygon of the edge's triangles other than the given one, or -1.
unsigned OtherPoly(const CMultiMeshUV& mesh, const CEdgeUV& e, unsigned poly) {
    for (unsigned t = 0; t < e.GetTriNB(); ++t) {
        const unsigned p = mesh.GetTri(e.GetTriID(t)).polyID;
        // Triangles without a polygon are passed over, as are both triangles of an edge that lies
        // inside the given polygon; the ring then ends there.
        if (p != poly && p != kNoID)
            return p;
    }
    return kNoID;
}

// Walks across quads from the edge through the polygon, inserting each opposite side.
void WalkRing(const CMultiMeshUV& mesh, unsigned edgeID, unsigned poly, IdSet& out) {
    unsigned current = edgeID;
    while (poly != kNoID) {
        const unsigned c = mesh.GetPoly(poly).GetOppositeEdgeID(current);
        // The failed insert is what ends a closed ring. The start edge is not inserted beforehand,
        // so a closed ring adds it on the way round and stops one step later, at the first side it
        // had added.
        if (c == kNoID || !out.insert(c).second)
            return;
        current = c;
        poly = OtherPoly(mesh, mesh.GetEdge(c), poly);
    }
}

} // namespace

void SelectEdgeRing(const CMultiMeshUV& mesh, unsigned edgeID, IdSet& out) {
    if (edgeID >= mesh.GetEdgeNB())
        return;
    const CEdgeUV& e = mesh.GetEdge(edgeID);
    if (e.GetTriNB() == 0)
        return;
    WalkRing(mesh, edgeID, mesh.GetTri(e.GetTriID(0)).polyID, out);
    if (e.GetTriNB() >= 2)
        WalkRing(mesh, edgeID, mesh.GetTri(e.GetTriID(1)).polyID, out);
}

std::vector<unsigned> GetShortestPath(CMultiMeshUV& mesh, const CVal& request, unsigned s, unsigned t) {
    if (s == t)
        return {s};
    const std::string type = request.Exists("PrimType") ? request.GetString("PrimType") : std::string();
    const bool vertex = type == "Vertex", edge = type == "Edge", poly = type == "Polygon";
    // An unknown type gets the largest count, so that ordinary ids pass the range test and the
    // type test below returns the empty result.
    const unsigned count = vertex ? mesh.GetVertNB() : edge ? mesh.GetEdgeNB() : poly ? mesh.GetPolyNB() : kNoID;
    const bool sValid = s < count, tValid = t < count;
    if (!sValid || !tValid) {
        if (sValid)
            return {s};
        if (tValid)
            return {t};
        return {};
    }
    if (!vertex && !edge && !poly)
        return {};
    const CMultiMeshUV::IslandPosMap& map =
        vertex ? mesh.GetVertIslandMap() : edge ? mesh.GetEdgeIslandMap() : mesh.GetPolyIslandMap();
    const unsigned is = s < map.size() ? map[s].island : kNoID, it = t < map.size() ? map[t].island : kNoID;
    // Two elements without an island would compare equal, hence the separate test for kNoID.
    if (is == kNoID || is != it)
        return {};
    const CSubMesh& island = *mesh.GetUpdatedIsland(is);
    const bool xyz = request.Exists("XYZSpace") && request.GetBool("XYZSpace");
    CSubMesh::IDs local;
    std::vector<unsigned> path;
    if (vertex) {
        island.FindSeamPathBetweenVerts(island.GetVertSubID(s), island.GetVertSubID(t), local, 0.5, "Protect", 0.1,
                                        0.5, xyz, false, true);
        for (const unsigned v : local)
            path.push_back(island.GetVertIDs()[v]);
    } else if (edge) {
        const bool border = (mesh.GetEdge(s).flags & MeshFlags::kEdgeFrontierLike) &&
                            (mesh.GetEdge(t).flags & MeshFlags::kEdgeFrontierLike);
        const unsigned ls = island.GetEdgeSubID(s), lt = island.GetEdgeSubID(t);
        island.FindSeamPathBetweenEdges(ls, lt, local, 0.5, "Protect", 0.1, 0.5, xyz, border, true);
        // Between two border edges the search is first made with the border option on; if that
        // finds nothing, it is repeated without it. For other pairs the option was already off, so
        // a second search would be the same.
        if (local.empty() && border)
            island.FindSeamPathBetweenEdges(ls, lt, local, 0.5, "Protect", 0.1, 0.5, xyz, false, true);
        for (const unsigned e : local)
            if (e != kNoID)
                path.push_back(island.GetEdge(e).GetID());
    }
    // Both ends are added without looking for them in the path, so callers should not count on
    // unique ids. They are returned even if the finder came back empty.
    path.push_back(s);
    path.push_back(t);
    return path;
}

void CollectEdgePolyTris(const CMultiMeshUV& mesh, const std::vector<unsigned>& edgeIDs, IdSet& out) {
    out.clear();
    std::vector<unsigned> polyTris;
    for (const unsigned id : edgeIDs) {
        const CEdgeUV& e = mesh.GetEdge(id);
        for (unsigned t = 0; t < e.GetTriNB(); ++t) {
            const unsigned p = mesh.GetTri(e.GetTriID(t)).polyID;
            if (p == kNoID)
                continue;
            // Takes the whole polygon, including triangles that do not touch the edge; the set
            // absorbs polygons met through several edges.
            mesh.GetPoly(p).GetTriIDs(polyTris);
            out.insert(polyTris.begin(), polyTris.end());
        }
    }
}

void CollectVertTris(const CMultiMeshUV& mesh, const std::vector<unsigned>& vertIDs, IdSet& out) {
    out.clear();
    for (const unsigned v : vertIDs) {
        const CVertexUV& vert = mesh.GetVert(v);
        for (unsigned t = 0; t < vert.GetTriNB(); ++t)
            out.insert(vert.GetTriID(t));
    }
}

void CollectVertTrisFromList(const CMultiMeshUV& mesh, const IdSet& vertIDs, IdSet& out) {
    // The ids are copied before the output is cleared, so both arguments may be the same set.
    CollectVertTris(mesh, std::vector<unsigned>(vertIDs.begin(), vertIDs.end()), out);
}

} // namespace NOMD
