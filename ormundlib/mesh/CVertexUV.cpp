/*
 * Maintains the edges and triangles around a vertex, moves its positions, and picks the edge that
 * continues a path through it. SortEdges walks from edge to edge with NextEdgeID and puts the list
 * in fan order, setting kVertInterior on the way. RebuildTriList needs both the order and the
 * flag, so it has to run after SortEdges; ComputeNormal in turn reads the triangle list. The
 * position setters tell the mesh about a change before they write it.
 */
#include "ormundlib/mesh/CVertexUV.h"

#include "ormundlib/math/MathConst.h"
#include "ormundlib/mesh/CMeshUV.h"
#include "ormundlib/mesh/IdIndex.h"
#include "ormundlib/util/TextSplit.h"

#include <sstream>

namespace NOMD {

using namespace MeshFlags;

// Two edges can join the same pair of vertices, for instance along a cut; the first in the list is
// returned.
unsigned CVertexUV::GetEdgeIDTo(unsigned vertID) const {
    for (unsigned i = 0; i < edges.size(); ++i)
        if (mesh->GetEdge(edges[i]).GetOtherVertID(id) == vertID)
            return edges[i];
    return kNoID;
}

void CVertexUV::AddEdgeID(unsigned edgeID, bool unique) {
    if (unique && edges.Contains(edgeID))
        return;
    edges.push_back(edgeID);
}

void CVertexUV::RemoveEdgeID(unsigned edgeID) {
    edges.RemoveAt(edges.Find(edgeID));
}

// The other end of the edge at position i. A loop edge gives the vertex's own id.
unsigned CVertexUV::GetVertID(unsigned i) const {
    const CEdgeUV& e = GetEdge(i);
    if (e.origin == id)
        return e.dest;
    if (e.dest == id)
        return e.origin;
    NOMD_THROW_CODE("Connectivity problem");
}

void CVertexUV::SetUVW(const CVector3& p) {
    // An unchanged position returns early, which spares the mesh a notification.
    if (p == UVW)
        return;
    // Comes before the write, so the mesh is told while the old position is still stored. A vertex
    // without a mesh is simply written.
    if (mesh)
        mesh->OnVertUVWChanged(id);
    UVW = p;
}

void CVertexUV::SetXYZ(const CVector3& p) {
    if (p == XYZ)
        return;
    if (mesh)
        mesh->OnVertXYZChanged(id);
    XYZ = p;
}

void CVertexUV::SetW(double w) {
    if (w == UVW.z)
        return;
    if (mesh)
        mesh->OnVertUVWChanged(id);
    UVW.z = w;
}

void CVertexUV::MoveUVW(const CVector3& d) {
    if (d.IsNull())
        return;
    if (mesh)
        mesh->OnVertUVWChanged(id);
    UVW += d;
}

void CVertexUV::LerpUVW(double u, double v, double w, double t) {
    const CVector3 target(u, v, w);
    if (t == 0 || target == UVW)
        return;
    if (mesh)
        mesh->OnVertUVWChanged(id);
    // t is the weight of the target and is not clamped: from 2 towards 6 with t = 0.25 gives 0.75
    // * 2 + 0.25 * 6 = 3.
    UVW.Set((1 - t) * UVW.x + t * u, (1 - t) * UVW.y + t * v, (1 - t) * UVW.z + t * w);
}

// Fan order ------------------------------------------------------------------------------------------------

unsigned CVertexUV::NextEdgeID(unsigned edgeID) const {
    const CEdgeUV& e = mesh->GetEdge(edgeID);
    const bool leaving = e.origin == id;
    if (!leaving && e.dest != id)
        NOMD_THROW_CODE("The edgeID is not connected to the vertex");
    for (unsigned k = 0; k < e.tris.size(); ++k) {
        const unsigned c = e.GetOrientedCtdID(k);
        // Forward codes are 0..2, everything else (a missing corner included) counts as backward.
        if (leaving == (c <= 2))
            return mesh->GetTri(e.tris[k]).edges[leaving ? (c + 2) % 3 : (c - 1) % 3];
    }
    return kNoID;
}

// Puts the edges in fan order. The new order is stored after a complete walk, so a throw leaves
// the list as it was, though kVertInterior may have changed.
void CVertexUV::SortEdges() {
    const unsigned n = edges.size();
    if (n == 0)
        return;
    unsigned borders = 0;
    unsigned start = kNoID;
    for (unsigned i = 0; i < n; ++i) {
        const CEdgeUV& e = GetEdge(i);
        // An edge without triangles belongs to no fan, so the list stays in its present order.
        if (e.tris.empty()) {
            flags &= ~kVertInterior;
            return;
        }
        if (e.tris.size() > 2)
            NOMD_THROW_CODE("Non manifold edge in CVertex::SortEdges, bad mesh input ?");
        if (e.tris.size() == 1) {
            ++borders;
            // An open fan has two border edges, but the walk can leave from just one of them.
            // Starting at the other would end it at once.
            if (start == kNoID && NextEdgeID(edges[i]) != kNoID)
                start = edges[i];
        }
    }
    if (borders) {
        flags &= ~kVertInterior;
        if (borders > 2)
            NOMD_THROW_CODE("Non manifold vertex, Bad mesh input ?");
        if (borders == 1)
            NOMD_THROW_CODE("Implementation problem");
        if (start == kNoID) // neither border edge leaves along its triangle: the fan is not oriented
            NOMD_THROW_CODE("Non manifold vertex, Bad mesh input ?");
    } else {
        // A closed fan has no border, so any edge can begin the walk.
        flags |= kVertInterior;
        start = edges[0];
    }
    // The walk must take every listed edge exactly once; two fans meeting here (or a fan broken by an
    // inconsistent triangle) leave edges untaken.
    CIdIndex index;
    index.Assign(edges);
    IDs sorted;
    sorted.Resize(n, kNoID);
    unsigned next = start;
    for (unsigned i = 0; i < n; ++i) {
        // Finding no unmarked slot means the walk ended early or came back to an edge already
        // taken. With two closed fans of 3 and 4 edges, it returns to the start after 3 of the 7
        // edges and fails here.
        const unsigned slot = next == kNoID ? kNoID : index.FindUnmarked(next);
        if (slot == kNoID) {
            flags &= ~kVertInterior;
            NOMD_THROW_CODE("Non manifold vertex, Bad mesh input ?");
        }
        index[slot].mark = true;
        sorted[i] = next;
        // Skipped after the last edge, where an open fan has no next edge and a closed one would
        // return to its start.
        if (i + 1 < n)
            next = NextEdgeID(next);
    }
    edges = sorted;
}

void CVertexUV::RebuildTriList() {
    tris.clear();
    const unsigned count = edges.size();
    // In fan order, triangle i lies between edges i and i + 1. Four edges enclose four triangles
    // at an interior vertex, where the last pair wraps round to edge 0, but three at a border.
    unsigned n = count;
    if (!IsInterior() && n > 0)
        --n;
    for (unsigned i = 0; i < n; ++i) {
        const CEdgeUV& a = GetEdge(i);
        const CEdgeUV& b = mesh->GetEdge(edges[(i + 1) % count]);
        for (unsigned k = 0; k < a.tris.size(); ++k)
            if (b.tris.Contains(a.tris[k])) {
                tris.push_back(a.tris[k]);
                break;
            }
    }
}

// Finds, in each of the edge's first two triangles, the other edge that meets this vertex. It
// compares end vertices and not orientation, so SplitVertexFans can use it on an unsorted list and
// with inconsistent triangles.
void CVertexUV::GetSideEdgeIDs(unsigned edgeID, unsigned& first, unsigned& second) const {
    first = second = kNoID;
    const CEdgeUV& e = mesh->GetEdge(edgeID);
    for (unsigned k = 0; k < e.tris.size() && k < 2; ++k) {
        const CTriUV& t = e.GetTri(k);
        for (const unsigned x : t.edges) {
            const CEdgeUV& side = mesh->GetEdge(x);
            if (x != edgeID && (side.origin == id || side.dest == id)) {
                (k == 0 ? first : second) = x;
                break;
            }
        }
    }
}

unsigned CVertexUV::GetStraightestEdgeID(unsigned edgeID, bool xyz) const {
    if (edges.size() <= 2)
        return kNoID;
    const CEdgeUV& e = mesh->GetEdge(edgeID);
    const CVector3 d = e.GetVector(xyz).Normalize();
    // With the strict comparison below, an edge that folds exactly back, with score -1, is not
    // chosen.
    double best = -1;
    unsigned answer = kNoID;
    for (unsigned i = 0; i < edges.size(); ++i) {
        const CEdgeUV& r = GetEdge(i);
        if (edges[i] == edgeID || (r.flags & kEdgeDiagonal))
            continue;
        // A border path continues along the border whatever the angle, so this returns before any
        // scoring.
        if (e.IsFrontierLike() && r.IsFrontierLike())
            return edges[i];
        const double dq = d.Dot(r.GetVector(xyz).Normalize());
        // Edges joined head to tail point the same way when straight, so their dot product counts
        // as it is. If both leave or both arrive, straight means opposite directions and the sign
        // is turned. A perfect continuation scores 1 either way.
        const double score = (r.origin == e.dest || r.dest == e.origin) ? dq : -dq;
        if (score > best) {
            best = score;
            answer = edges[i];
        }
    }
    return answer;
}

// Chooses by connectivity alone, where GetStraightestEdgeID compares directions. Diagonals do not
// count, and a vertex without the regular number of edges ends the loop with kNoID.
unsigned CVertexUV::GetLoopNextEdgeID(unsigned edgeID) const {
    const unsigned n = edges.size();
    if (n <= 2)
        return kNoID;
    unsigned usable = 0;
    for (unsigned i = 0; i < n; ++i)
        if (!(GetEdge(i).flags & kEdgeDiagonal))
            ++usable;
    if (mesh->GetEdge(edgeID).IsFrontierLike()) {
        // A regular border vertex has two border edges and one inner edge; the loop goes on along
        // the other border edge.
        if (usable != 3)
            return kNoID;
        for (unsigned i = 0; i < n; ++i)
            if (edges[i] != edgeID && GetEdge(i).IsFrontierLike())
                return edges[i];
        return kNoID;
    }
    const unsigned k = edges.Find(edgeID);
    if (usable != 4 || k == kNoID)
        return kNoID;
    // At a regular inner vertex, the opposite edge is the second usable one after edgeID, which
    // requires the list to be in fan order. With five edges, a diagonal at position 2 and k = 0,
    // position 1 is met first, 2 is skipped and 3 is returned.
    unsigned met = 0;
    for (unsigned step = 1; step < n; ++step) {
        const unsigned pos = (k + step) % n;
        if (!(GetEdge(pos).flags & kEdgeDiagonal) && ++met == 2)
            return edges[pos];
    }
    return kNoID;
}

CVector3 CVertexUV::ComputeNormal(bool xyz) const {
    CVector3 sum;
    for (unsigned i = 0; i < tris.size(); ++i) {
        const CTriUV& t = GetTri(i);
        // Weighting by the corner angle makes the result independent of how a flat area is divided
        // into triangles. keepZero lets a triangle without area add nothing, instead of pulling
        // the sum towards (1, 0, 0).
        sum += t.GetNormal(xyz, true) * (t.GetAngle(t.GetVertCtdID(id), xyz) / (2 * kPi));
    }
    sum.NormalizeInPlace(false);
    return sum;
}

CVector3 CVertexUV::GetNormal(bool cache) const {
    if (!cache)
        return ComputeNormal(false);
    // A separate flag marks the cache as filled, in contrast to the zero test in CPolyUV.
    if (!normalCached) {
        normal = ComputeNormal(true);
        normalCached = true;
    }
    return normal;
}

std::string CVertexUV::ToString(int level) const {
    std::ostringstream os;
    os << "V " << id;
    if (level > 1) {
        os << " Props [" << BitMaskToString(flags) << "] Int " << (IsInterior() ? 1 : 0) << " Tris";
        for (unsigned i = 0; i < tris.size(); ++i)
            os << ' ' << tris[i];
    }
    if (level > 0) {
        os << " Edges";
        for (unsigned i = 0; i < edges.size(); ++i)
            os << ' ' << edges[i];
    }
    return os.str();
}

} // namespace NOMD
