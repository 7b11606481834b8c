/*
 * Answers symmetry questions from a mirror map, which gives for a vertex the ID of its mirror
 * vertex, its own ID on the plane, or a negative number. Entries that do not point back are
 * rejected first; island kinds, mirror edges and mirror triangles are built on the rest.
 * UpdateSymSides stores the side of the plane in the element flags. MirrorIslandUVs reads those
 * flags on a self-symmetric island to choose which half is copied, so they must be up to date
 * before it is called.
 */
#include "ormundlib/islands/NDataSym.h"

#include "ormundlib/islands/CDataSym.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSymPlane.h"

namespace NOMD {

using namespace MeshFlags;

namespace NDataSym {

namespace {

// Edges of the vertex that are not inside a polygon.
unsigned SideEdgeNB(const CVertexUV& v) {
    // Diagonals are left out because two mirrored polygons may be cut into triangles along
    // different diagonals, which would give matching vertices different edge counts.
    unsigned n = 0;
    for (unsigned i = 0; i < v.GetEdgeNB(); ++i)
        n += !(v.GetEdge(i).flags & kEdgeDiagonal);
    return n;
}

const std::vector<int>& MapOf(const CMultiMeshUV& mesh) {
    mesh.UpdateIfNeeded();
    return dynamic_cast<const CDataSym&>(mesh.Get("DataSym")).GetMirrorMap();
}

const CMeshUV& MeshOf(const CDataSym& map) {
    const CMultiMeshUV* mesh = map.GetOwnerMesh();
    if (!mesh)
        throw CEx("The owner of the symmetry data is not a mesh with islands.");
    return *mesh;
}

} // namespace

// Accepts a pair only if both entries agree. With the map 1, 0, 0, vertices 0 and 1 are mirrors,
// but vertex 2 gives -1, because its entry 0 points to 1.
int ConsistentMirror(const MirrorMap& map, unsigned v) {
    if (v >= map.size() || map[v] < 0 || unsigned(map[v]) >= map.size())
        return -1;
    return map[unsigned(map[v])] == int(v) ? map[v] : -1;
}

bool IsOnSymPlane(const MirrorMap& map, unsigned v) {
    return v < map.size() && map[v] == int(v);
}

// Every vertex needs a consistent mirror with as many polygon sides, otherwise the island is not
// symmetric. After that two findings decide: crossing, when a mirror lies in another island, and
// planeEdge, when a side has both ends on the plane. Only planeEdge means self-symmetric, only
// crossing means mirrored onto another island; both or neither count as not symmetric.
int ClassifyIsland(const CSubMesh& island, const MirrorMap& map) {
    if (island.GetVertNB() == 0)
        return kNotSymmetric;
    const CMultiMeshUV& mesh = island.GetMesh();
    const CMultiMeshUV::IslandPosMap& islandOf = mesh.GetVertIslandMap();
    bool crossing = false, planeEdge = false;
    for (const unsigned v : island.GetVertIDs()) {
        const int w = ConsistentMirror(map, v);
        if (w < 0)
            return kNotSymmetric;
        const CVertexUV& vertex = mesh.GetVert(v);
        if (SideEdgeNB(vertex) != SideEdgeNB(mesh.GetVert(unsigned(w))))
            return kNotSymmetric;
        const unsigned own = v < islandOf.size() ? islandOf[v].island : kNoID;
        const unsigned theirs = unsigned(w) < islandOf.size() ? islandOf[unsigned(w)].island : kNoID;
        crossing = crossing || own != theirs;
        if (w == int(v))
            for (unsigned i = 0; i < vertex.GetEdgeNB() && !planeEdge; ++i) {
                const CEdgeUV& e = vertex.GetEdge(i);
                const unsigned other = e.GetOtherVertID(v);
                planeEdge = !(e.flags & kEdgeDiagonal) && ConsistentMirror(map, other) == int(other);
            }
    }
    if (planeEdge && !crossing)
        return kSelfSymmetric;
    if (crossing && !planeEdge)
        return kMirrored;
    return kNotSymmetric;
}

int GetIslandSymType(const CSubMesh& island) {
    const CMultiMeshUV& mesh = island.GetMesh();
    mesh.UpdateIfNeeded();
    if (!mesh.GetBool("SymPlane.Enabled"))
        return kNoPlane;
    return ClassifyIsland(island, MapOf(mesh));
}

// Mirrors the two ends and looks for an edge they share. If the ends 3 and 7 mirror to 4 and 9,
// the result is the edge between 4 and 9, or kNoID when those are not joined, as with a diagonal
// cut the other way.
unsigned GetSymEdgeID(const MirrorMap& map, const CMeshUV& mesh, unsigned edgeID) {
    if (edgeID >= mesh.GetEdgeNB())
        return kNoID;
    const CEdgeUV& e = mesh.GetEdge(edgeID);
    const int a = ConsistentMirror(map, e.origin), b = ConsistentMirror(map, e.dest);
    if (a < 0 || b < 0)
        return kNoID;
    const CVertexUV& A = mesh.GetVert(unsigned(a));
    const CVertexUV& B = mesh.GetVert(unsigned(b));
    for (unsigned i = 0; i < A.GetEdgeNB(); ++i)
        if (B.GetEdgeIDs().Contains(A.GetEdgeID(i)))
            return A.GetEdgeID(i);
    return kNoID;
}

unsigned GetSymEdgeID(const CDataSym& map, unsigned edgeID) {
    return GetSymEdgeID(map.GetMirrorMap(), MeshOf(map), edgeID);
}

unsigned GetSymTriID(const MirrorMap& map, const CMeshUV& mesh, unsigned triID) {
    if (triID >= mesh.GetTriNB())
        return kNoID;
    const CTriUV& t = mesh.GetTri(triID);
    unsigned sym[3];
    for (unsigned k = 0; k < 3; ++k)
        if ((sym[k] = GetSymEdgeID(map, mesh, t.edges[k])) == kNoID)
            return kNoID;
    const auto isMirrorEdge = [&](unsigned e) { return e == sym[0] || e == sym[1] || e == sym[2]; };
    // A mirror edge can border two triangles, so sharing one edge is not enough: the match must
    // consist of the three mirror edges alone.
    for (const unsigned e : sym) {
        const CEdgeUV& edge = mesh.GetEdge(e);
        for (unsigned i = 0; i < edge.GetTriNB(); ++i) {
            const CTriUV& candidate = edge.GetTri(i);
            if (isMirrorEdge(candidate.edges[0]) && isMirrorEdge(candidate.edges[1]) &&
                isMirrorEdge(candidate.edges[2]))
                return candidate.id;
        }
    }
    return kNoID;
}

unsigned GetSymTriID(const CDataSym& map, unsigned triID) {
    return GetSymTriID(map.GetMirrorMap(), MeshOf(map), triID);
}

void ComputeIslandUVSymPlane(const CSubMesh& island, CVal& plane) {
    plane.SetVector3D("Normal") = CVector3(1, 0, 0);
    CVector3& point = plane.SetVector3D("Point");
    const std::vector<int>& M = MapOf(island.GetMesh());
    CVector3 sum;
    unsigned n = 0;
    for (unsigned j = 0; j < island.GetVertNB(); ++j) {
        const unsigned v = island.GetVertIDs()[j];
        if (ConsistentMirror(M, v) == int(v)) {
            sum += island.GetVert(j).UVW;
            ++n;
        }
    }
    // The mean of the plane vertices' UVs places the line: u values of 0.4 and 0.6 put it at 0.5.
    // Without such vertices the line is u = 0.5.
    point = n ? sum / double(n) : CVector3(0.5, 0, 0);
}

// Returns the index of the island that received the UVs, which exists only in the mirrored case. A
// self-symmetric island gives -1 although its UVs were changed, so -1 does not mean that nothing
// happened.
int MirrorIslandUVs(CSubMesh& island) {
    if (island.GetVertNB() == 0)
        return -1;
    const int kind = GetIslandSymType(island);
    if (kind != kSelfSymmetric && kind != kMirrored)
        return -1;
    CMultiMeshUV& mesh = island.GetMesh();
    // A copy, so that the UV writes below cannot change the map while it is read.
    const std::vector<int> M = MapOf(mesh);
    CSymPlane line(false, 0.01);
    ComputeIslandUVSymPlane(island, line);
    if (kind == kMirrored) {
        for (unsigned j = 0; j < island.GetVertNB(); ++j) {
            const unsigned v = island.GetVertIDs()[j];
            if (v >= M.size() || M[v] < 0 || unsigned(M[v]) >= mesh.GetVertNB())
                continue;
            CVector3 q;
            ReflectOnSymPlane(line, mesh.GetVert(v).UVW, q);
            mesh.GetVert(unsigned(M[v])).SetUVW(q);
        }
        const unsigned first = island.GetVertIDs()[0];
        const int w = first < M.size() ? M[first] : -1;
        const CMultiMeshUV::IslandPosMap& islandOf = mesh.GetVertIslandMap();
        return w >= 0 && unsigned(w) < islandOf.size() && islandOf[unsigned(w)].island != kNoID
                   ? int(islandOf[unsigned(w)].island)
                   : -1;
    }
    for (unsigned j = 0; j < island.GetVertNB(); ++j) {
        CVertexUV& v = island.GetVert(j);
        // Only the normal side is the source. Vertices on the plane usually belong to it too,
        // because UpdateSymSides marks a vertex as normal side as soon as one of its triangles is;
        // they are moved onto the line below.
        if (v.flags & kVertSymOtherSide)
            continue;
        const int w = v.id < M.size() ? M[v.id] : -1;
        if (w < 0 || unsigned(w) >= mesh.GetVertNB())
            continue;
        CVertexUV& mirror = mesh.GetVert(unsigned(w));
        // A pinned mirror keeps its position unless the source vertex is pinned as well.
        if ((mirror.flags & kVertPinned) && !(v.flags & kVertPinned))
            continue;
        if (mirror.id == v.id) {
            CVector3 foot;
            ProjectOnSymPlane(line, v.UVW, foot);
            v.MoveUVW(foot - v.UVW);
        } else {
            CVector3 q;
            ReflectOnSymPlane(line, v.UVW, q);
            mirror.SetUVW(q);
        }
    }
    return -1;
}

} // namespace NDataSym

// The side of the symmetry plane of every element of a symmetric island.
void CMultiMeshUV::UpdateSymSides() {
    UpdateIfNeeded();
    const CVal plane(Get("SymPlane"));
    const bool enabled = plane.GetBool("Enabled");
    const std::vector<int> M = enabled ? NDataSym::MapOf(*this) : std::vector<int>();
    // Clears the bits, writing only records that carry them.
    const auto clear = [](unsigned& flags, unsigned bits) {
        if (flags & bits)
            flags &= ~bits;
    };
    CTable& islands = IslandsNode().SetTable();
    for (unsigned i = 0; i < islands.Size(); ++i) {
        auto* island = dynamic_cast<CSubMesh*>(islands.SetAt(i).GetPtr());
        if (!island)
            continue;
        const int kind = enabled ? NDataSym::ClassifyIsland(*island, M) : NDataSym::kNoPlane;
        // Old side flags are cleared before the kind is tested, so an island that is no longer
        // symmetric, or whose plane was turned off, does not keep them.
        for (unsigned t = 0; t < island->GetTriNB(); ++t)
            clear(island->GetTri(t).flags, kTriSymNormalSide | kTriSymOtherSide);
        for (const unsigned v : island->GetVertIDs())
            clear(GetVert(v).flags, kVertSymNormalSide | kVertSymOtherSide);
        for (const unsigned e : island->GetEdgeIDs())
            clear(GetEdge(e).flags, kEdgeSymNormalSide | kEdgeSymOtherSide);
        if (kind != NDataSym::kSelfSymmetric && kind != NDataSym::kMirrored)
            continue;
        for (unsigned t = 0; t < island->GetTriNB(); ++t) {
            CTriUV& tri = island->GetTri(t);
            CVector3 foot;
            // A negative distance means the side the normal points to. A centre exactly on the
            // plane gives 0 and counts as the other side.
            tri.flags |= ProjectOnSymPlane(plane, tri.GetCenter(true), foot) < 0 ? kTriSymNormalSide
                                                                                 : kTriSymOtherSide;
        }
        for (unsigned v = 0; v < island->GetVertNB(); ++v) {
            CVertexUV& vertex = island->GetVert(v);
            bool normalSide = false;
            // Vertices and edges take their side from the triangle flags, so the triangle loop has
            // to finish first. One triangle on the normal side is enough; an element on the plane
            // between both sides therefore counts as normal side, and each gets exactly one of the
            // two flags.
            for (unsigned k = 0; k < vertex.GetTriNB() && !normalSide; ++k)
                normalSide = vertex.GetTri(k).flags & kTriSymNormalSide;
            vertex.flags |= normalSide ? kVertSymNormalSide : kVertSymOtherSide;
        }
        for (unsigned e = 0; e < island->GetEdgeNB(); ++e) {
            CEdgeUV& edge = island->GetEdge(e);
            bool normalSide = false;
            for (unsigned k = 0; k < edge.GetTriNB() && !normalSide; ++k)
                normalSide = edge.GetTri(k).flags & kTriSymNormalSide;
            edge.flags |= normalSide ? kEdgeSymNormalSide : kEdgeSymOtherSide;
        }
    }
}

} // namespace NOMD
