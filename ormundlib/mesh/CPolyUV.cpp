/*
 * Answers questions about a polygon from its loop of edges: its corners, its neighbours, its
 * triangles and its normal. The polygon stores no triangle list, so triangles are found by going
 * from a side to the edge's triangles and comparing their polyID with the polygon's id. Corner ids
 * are derived from the edges on demand and kept until the edge list changes. Code that moves the
 * ends of an edge without touching this list has to empty verts itself.
 */
#include "ormundlib/mesh/CPolyUV.h"

#include "ormundlib/mesh/CMeshUV.h"

#include <set>

namespace NOMD {

unsigned CPolyUV::GetEdgeID(unsigned i) const {
    if (i >= edges.size())
        NOMD_THROW_CODE("Bad edgeCtdID");
    return edges[i];
}

// CutEdges relies on the result: false means the polygon does not list the edge, which it records
// as an unrepairable error.
bool CPolyUV::ReplaceEdgeID(unsigned oldID, unsigned newID) {
    verts.clear();
    const unsigned pos = edges.Find(oldID);
    if (pos == kNoID)
        return false;
    edges[pos] = newID;
    return true;
}

// Corner j is the vertex shared by edges j - 1 and j, so edge j runs from corner j to corner j +
// 1. Edges (1,2), (2,3), (3,1) give corners 1, 2, 3: for j = 0 the previous edge is (3,1), whose
// dest 1 is the origin of (1,2). A gap is stored as kNoID and does not throw, unlike in CTriUV, so
// CheckTopology can look for it.
void CPolyUV::DeriveVerts() const {
    const unsigned n = edges.size();
    verts.Resize(n, kNoID);
    for (unsigned j = 0; j < n; ++j) {
        const CEdgeUV& p = mesh->GetEdge(edges[j == 0 ? n - 1 : j - 1]);
        const CEdgeUV& c = mesh->GetEdge(edges[j]);
        if (p.origin == c.origin || p.origin == c.dest)
            verts[j] = p.origin;
        else if (p.dest == c.origin || p.dest == c.dest)
            verts[j] = p.dest;
        else
            verts[j] = kNoID;
    }
}

unsigned CPolyUV::GetVertID(unsigned i) const {
    if (verts.empty())
        DeriveVerts();
    // Tested after deriving, because an empty cache would reject valid positions. A polygon
    // without edges ends here for any i.
    if (i >= verts.size())
        NOMD_THROW_CODE("Bad vertCtdID");
    return verts[i];
}

unsigned CPolyUV::GetVertCtdID(unsigned vertID) const {
    if (verts.empty())
        DeriveVerts();
    return verts.Find(vertID);
}

const CVertexUV& CPolyUV::GetVert(unsigned i) const {
    const unsigned v = GetVertID(i);
    if (v == kNoID)
        NOMD_THROW_CODE("Polygon is not closed : bad connectivity ?");
    return mesh->GetVert(v);
}

CVertexUV& CPolyUV::GetVert(unsigned i) {
    const unsigned v = GetVertID(i);
    if (v == kNoID)
        NOMD_THROW_CODE("Polygon is not closed : bad connectivity ?");
    return mesh->GetVert(v);
}

// Looks at the first two triangles of the side. If the first belongs to this polygon, the second
// decides; a border side has no second and gives kNoID.
unsigned CPolyUV::GetNeighbourPolyID(unsigned i) const {
    const CEdgeUV& e = GetEdge(i);
    if (e.tris.empty())
        return kNoID;
    const unsigned p0 = e.GetTri(0).polyID;
    if (p0 != id)
        return p0;
    return e.tris.size() < 2 ? kNoID : e.GetTri(1).polyID;
}

const CPolyUV* CPolyUV::GetNeighbourPoly(unsigned i) const {
    const unsigned p = GetNeighbourPolyID(i);
    return p == kNoID ? nullptr : &mesh->GetPoly(p);
}

unsigned CPolyUV::GetEdgeTriID(unsigned i) const {
    const CEdgeUV& e = GetEdge(i);
    for (unsigned k = 0; k < e.tris.size(); ++k)
        if (e.GetTri(k).polyID == id)
            return e.tris[k];
    return kNoID;
}

unsigned CPolyUV::GetOppositeEdgeID(unsigned edgeID) const {
    if (edges.size() != 4)
        return kNoID;
    const unsigned k = edges.Find(edgeID);
    // The wrap covers the last two sides: position 3 leads to (3 + 2) % 4 = 1.
    return k == kNoID ? kNoID : edges[(k + 2) % 4];
}

namespace {

// The triangles of a polygon of five or more sides: a flood fill through the edges that join two of
// its triangles, in ascending id order.
template <class Add>
void FloodTris(const CPolyUV& poly, const CMeshUV& mesh, Add add) {
    const unsigned seed = poly.GetEdgeTriID(0);
    if (seed == kNoID)
        return;
    // Serves both as the visited mark and as the source of the ascending order.
    std::set<unsigned> seen;
    std::vector<unsigned> stack{seed};
    while (!stack.empty()) {
        const unsigned t = stack.back();
        stack.pop_back();
        // A triangle can be pushed more than once before it is taken, so repeats are dropped here.
        if (!seen.insert(t).second)
            continue;
        for (const unsigned e : mesh.GetTri(t).edges) {
            const CEdgeUV& edge = mesh.GetEdge(e);
            if (edge.tris.size() != 2)
                continue;
            const auto inside = [&](unsigned x) {
                return !seen.count(x) && mesh.GetTri(x).polyID == poly.id;
            };
            // One of the two is the current triangle, already in seen, so at most one of these
            // branches can apply.
            if (inside(edge.tris[0]))
                stack.push_back(edge.tris[0]);
            else if (inside(edge.tris[1]))
                stack.push_back(edge.tris[1]);
        }
    }
    for (const unsigned t : seen)
        add(t);
}

template <class Add>
void CollectTris(const CPolyUV& poly, const CMeshUV& mesh, bool threeSides, Add add) {
    const auto side = [&](unsigned i) {
        const unsigned t = poly.GetEdgeTriID(i);
        if (t != kNoID)
            add(t);
        return t;
    };
    const unsigned n = poly.edges.size();
    if (n < 3)
        return;
    if (n == 3) {
        side(0);
    } else if (n == 4) {
        // A quad's diagonal leaves sides 0 and 1 either in different triangles or in the same one.
        // If they differ, those are the two triangles. If both lie in triangle 10, the other one
        // is on side 2. This keeps the vector free of repeats, while threeSides may add a triangle
        // twice and is used with a set.
        const unsigned a = side(0);
        const unsigned b = poly.GetEdgeTriID(1);
        if (threeSides) {
            side(1);
            side(2);
        } else if (a != b) {
            if (b != kNoID)
                add(b);
        } else {
            side(2);
        }
    } else {
        FloodTris(poly, mesh, add);
    }
}

} // namespace

void CPolyUV::GetTriIDs(std::vector<unsigned>& ids) const {
    ids.clear();
    CollectTris(*this, *mesh, false, [&](unsigned t) { ids.push_back(t); });
}

void CPolyUV::GetTriIDs(std::unordered_set<unsigned>& ids) const {
    ids.clear();
    CollectTris(*this, *mesh, true, [&](unsigned t) { ids.insert(t); });
}

CVector3 CPolyUV::ComputeNormal() const {
    std::vector<unsigned> ids;
    GetTriIDs(ids);
    CVector3 sum;
    for (const unsigned t : ids)
        sum += mesh->GetTri(t).GetNormal(true, false);
    if (!ids.empty())
        sum /= double(ids.size());
    return sum;
}

CVector3 CPolyUV::GetNormal(bool cache) const {
    if (!cache)
        return ComputeNormal();
    // Zero doubles as the mark for not computed, so a polygon whose triangle normals cancel out is
    // computed again on each call.
    if (normal.IsNull())
        normal = ComputeNormal();
    return normal;
}

} // namespace NOMD
