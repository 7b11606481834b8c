#pragma once
// Vertex record of the UV mesh: its edges (in fan order once sorted), its triangles, flags, UV and 3D
// positions and a cached normal. Records name each other by id and reach each other through the
// owning mesh; positions passed to the list accessors are not checked.

#include "ormundlib/math/CVector3.h"
#include "ormundlib/mesh/CMVector.h"
#include "ormundlib/mesh/MeshIDs.h"
#include "ormundlib/uvsolve_export.h"

#include <cstdint>
#include <string>

namespace NOMD {

class CMeshUV;
class CEdgeUV;
class CTriUV;

class UVSOLVE_EXPORT CVertexUV {
public:
    using IDs = CMVector<6, unsigned>;

    unsigned id = kNoID;
    IDs edges;
    IDs tris; // derived: rebuilt by RebuildTriList
    CMeshUV* mesh = nullptr;
    unsigned flags = MeshFlags::kVisible;
    CVector3 UVW;
    CVector3 XYZ;
    mutable CVector3 normal; // of XYZ, filled once by GetNormal(true)
    mutable bool normalCached = false;

    CVertexUV() = default;
    // UVW and XYZ both p; the id is given by the mesh.
    explicit CVertexUV(const CVector3& p) : UVW(p), XYZ(p) {}

    unsigned GetID() const { return id; }
    const CVector3& GetPos(bool xyz) const { return xyz ? XYZ : UVW; }
    const CVector3& GetUVW() const { return UVW; }
    const CVector3& GetXYZ() const { return XYZ; }
    double GetU() const { return UVW.x; }
    double GetV() const { return UVW.y; }
    double GetW() const { return UVW.z; }
    bool IsInterior() const { return flags & MeshFlags::kVertInterior; }
    bool HasFlags(unsigned mask) const { return (flags & mask) == mask; }

    unsigned GetEdgeNB() const { return edges.size(); }
    unsigned GetEdgeID(unsigned i) const { return edges[i]; }
    const CEdgeUV& GetEdge(unsigned i) const;
    CEdgeUV& GetEdge(unsigned i);
    const IDs& GetEdgeIDs() const { return edges; }
    // First position of the edge, or -1.
    unsigned GetEdgeCtdID(unsigned edgeID) const { return edges.Find(edgeID); }
    // The first edge, in list order, whose other end is vertID; -1 when none.
    unsigned GetEdgeIDTo(unsigned vertID) const;
    void AddEdgeID(unsigned edgeID, bool unique);
    // The first occurrence; the order of the rest is kept.
    void RemoveEdgeID(unsigned edgeID);
    void ClearEdges() { edges.clear(); }

    // The neighbour across the edge at position i.
    unsigned GetVertID(unsigned i) const;
    const CVertexUV& GetVert(unsigned i) const;

    unsigned GetTriNB() const { return tris.size(); }
    unsigned GetTriID(unsigned i) const { return tris[i]; }
    const CTriUV& GetTri(unsigned i) const;
    CTriUV& GetTri(unsigned i);
    const IDs& GetTriIDs() const { return tris; }

    // Position setters: nothing when the value would not change, else the mesh is told first.
    void SetUVW(const CVector3& p);
    void SetUVW(double u, double v, double w) { SetUVW(CVector3(u, v, w)); }
    void SetXYZ(const CVector3& p);
    void SetW(double w);
    void MoveUVW(const CVector3& d);
    // UVW := (1 - t) UVW + t (u, v, w); nothing for t = 0 or when already there.
    void LerpUVW(double u, double v, double w, double t);
    // Without telling the mesh.
    void InitUVW(double u, double v, double w) { UVW.Set(u, v, w); }

    // Fan order. The successor of an edge is the other edge at this vertex of the triangle in which
    // the edge leaves the vertex along the triangle's orientation; -1 when there is none.
    unsigned NextEdgeID(unsigned edgeID) const;
    // Orders the edges into one fan and sets the interior flag for a closed one; raises for an edge
    // with more than two triangles and for a vertex whose edges do not form one fan.
    void SortEdges();
    // The triangle list in fan order, from consecutive edges.
    void RebuildTriList();
    // The other edge at this vertex in the edge's first and in its second triangle.
    void GetSideEdgeIDs(unsigned edgeID, unsigned& first, unsigned& second) const;
    // The edge that best continues the given one in direction through this vertex, or -1.
    unsigned GetStraightestEdgeID(unsigned edgeID, bool xyz) const;
    // The topological continuation of an edge loop through this vertex, or -1.
    unsigned GetLoopNextEdgeID(unsigned edgeID) const;
    // Angle-weighted mean of the triangle normals, normalised.
    CVector3 ComputeNormal(bool xyz) const;
    // With cache: the XYZ normal, computed once and kept; without: the UVW normal, not kept.
    CVector3 GetNormal(bool cache) const;

    std::uint64_t GetMemSize() const { return 133 + 4ull * edges.size() + 4ull * tris.size(); }
    std::string ToString(int level) const;
};

} // namespace NOMD
