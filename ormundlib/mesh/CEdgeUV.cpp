/*
 * Keeps an edge's triangle list and its frontier and opening bits in step, and works out which way
 * the frontier runs along the edge. Other records are reached by id through mesh, which must be
 * set before such calls. For the direction queries, FrontierTriPos picks a triangle and
 * GetOrientedCtdID compares its corner order with origin and dest.
 */
#include "ormundlib/mesh/CEdgeUV.h"

#include "ormundlib/mesh/CMeshUV.h"
#include "ormundlib/util/TextSplit.h"

#include <sstream>

namespace NOMD {

using namespace MeshFlags;

// The caller writes through the returned reference after the caches are cleared, so nothing may
// refill them between this call and that write.
unsigned& CEdgeUV::SetVertID(unsigned which) {
    for (unsigned k = 0; k < tris.size(); ++k) {
        const CTriUV& t = GetTri(k);
        t.ResetVertCache();
        if (t.polyID != kNoID)
            mesh->GetPoly(t.polyID).verts.clear();
    }
    if (which > 1)
        NOMD_THROW_CODE("Bad vertCtdID");
    return which == 0 ? origin : dest;
}

CVector3 CEdgeUV::GetVector(bool xyz) const {
    return mesh->GetVert(dest).GetPos(xyz) - mesh->GetVert(origin).GetPos(xyz);
}

void CEdgeUV::UpdateTriFlags() {
    unsigned fillIn = 0;
    for (unsigned k = 0; k < tris.size(); ++k)
        if (GetTri(k).flags & kTriFillIn)
            ++fillIn;
    // No triangle or one makes a frontier; an opening needs exactly one fill-in triangle. The bits
    // reflect the triangles' flags at this moment, so a later change of kTriFillIn does not by
    // itself update them.
    flags = tris.size() <= 1 ? flags | kEdgeFrontier : flags & ~kEdgeFrontier;
    flags = fillIn == 1 ? flags | kEdgeOpening : flags & ~kEdgeOpening;
}

void CEdgeUV::AddTriID(unsigned triID, bool unique) {
    if (unique && tris.Contains(triID))
        return;
    tris.push_back(triID);
    UpdateTriFlags();
}

void CEdgeUV::RemoveTriID(unsigned triID) {
    // For an absent id Find returns -1, which RemoveAt ignores as past the count.
    tris.RemoveAt(tris.Find(triID));
    UpdateTriFlags();
}

void CEdgeUV::ClearTris() {
    tris.clear();
    flags |= kEdgeFrontier;
}

// Frontier direction ---------------------------------------------------------------------------------------

unsigned CEdgeUV::GetOrientedCtdID(unsigned triPos) const {
    // Example: for the edge from 5 to 9 in triangle (9, 5, 7), corner 0 runs from 9 to 5,
    // backwards, so the code is 3. Codes up to 2 mean forwards.
    const CTriUV& t = GetTri(triPos);
    for (unsigned j = 0; j < 3; ++j) {
        const unsigned a = t.GetVertID(j), b = t.GetVertID((j + 1) % 3);
        if (a == origin && b == dest)
            return j;
        if (a == dest && b == origin)
            return j + 3;
    }
    return kNoID;
}

bool CEdgeUV::HasOrientConflict() const {
    if (tris.size() > 2)
        return true;
    if (tris.size() < 2)
        return false;
    // Consistently oriented neighbours run their shared edge in opposite directions, so equal
    // directions are the conflict.
    return (GetOrientedCtdID(0) <= 2) == (GetOrientedCtdID(1) <= 2);
}

unsigned CEdgeUV::FrontierTriPos() const {
    if (tris.size() == 1)
        return 0;
    if (tris.size() != 2)
        NOMD_THROW_CODE("The current edge is not on a frontier");
    if (!(GetTri(0).flags & kTriFillIn))
        return 0;
    if (GetTri(1).flags & kTriFillIn)
        NOMD_THROW_CODE("The current edge is not on a frontier but connected to two FILLIN TRIANGLE");
    return 1;
}

unsigned CEdgeUV::GetDestID(unsigned triPos) const {
    return GetOrientedCtdID(triPos == kNoID ? FrontierTriPos() : triPos) <= 2 ? dest : origin;
}

unsigned CEdgeUV::GetOrigID(unsigned triPos) const {
    return GetOrientedCtdID(triPos == kNoID ? FrontierTriPos() : triPos) <= 2 ? origin : dest;
}

unsigned CEdgeUV::GetNextID() const {
    const unsigned pos = FrontierTriPos();
    const unsigned c = GetOrientedCtdID(pos);
    // The remainder drops the backwards offset: codes 1 and 4 both lead to corner 2, where the
    // triangle's run along this edge ends.
    const CVertexUV& w = mesh->GetVert(GetTri(pos).GetVertID((c + 1) % 3));
    // The first match in the order of w.edges wins, which decides the path where several frontiers
    // meet at w.
    for (unsigned i = 0; i < w.edges.size(); ++i)
        if (w.edges[i] != id && w.GetEdge(i).IsFrontierLike())
            return w.edges[i];
    NOMD_THROW_CODE("Implementation problem");
}

std::string CEdgeUV::ToString(int level) const {
    std::ostringstream os;
    os << 'E' << id;
    if (level > 1)
        os << " Properties [" << BitMaskToString(flags) << ']';
    if (level > 0) {
        os << " VA " << origin << " VB " << dest << " Tris ";
        for (unsigned k = 0; k < tris.size(); ++k)
            os << tris[k] << ' ';
    }
    return os.str();
}

} // namespace NOMD
