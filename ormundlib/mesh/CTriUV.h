#pragma once
// Triangle record of the UV mesh: its polygon, three edges (edge i joins vertex i and vertex i + 1)
// and flags. Its vertex ids are derived from consecutive edges on the first query and cached until one
// of its edges changes.

#include "ormundlib/math/CVector3.h"
#include "ormundlib/mesh/MeshIDs.h"
#include "ormundlib/uvsolve_export.h"

#include <cstdint>
#include <string>

namespace NOMD {

class CMeshUV;
class CVertexUV;
class CEdgeUV;
class CPolyUV;

class UVSOLVE_EXPORT CTriUV {
public:
    unsigned id = kNoID;
    unsigned polyID = kNoID;
    mutable unsigned verts[3] = {kNoID, kNoID, kNoID}; // verts[0] == -1: not derived
    unsigned edges[3] = {kNoID, kNoID, kNoID};
    unsigned flags = MeshFlags::kVisible;
    CMeshUV* mesh = nullptr;

    CTriUV() = default;
    CTriUV(CMeshUV* mesh_, unsigned id_, unsigned e0, unsigned e1, unsigned e2, unsigned polyID_,
           unsigned flags_)
        : id(id_), polyID(polyID_), edges{e0, e1, e2}, flags(flags_ | MeshFlags::kVisible), mesh(mesh_) {}
    // Copies come with their vertex cache not derived.
    CTriUV(const CTriUV& o)
        : id(o.id), polyID(o.polyID), edges{o.edges[0], o.edges[1], o.edges[2]}, flags(o.flags),
          mesh(o.mesh) {}
    CTriUV& operator=(const CTriUV& o) {
        id = o.id;
        polyID = o.polyID;
        for (int i = 0; i < 3; ++i)
            edges[i] = o.edges[i];
        flags = o.flags;
        mesh = o.mesh;
        ResetVertCache();
        return *this;
    }

    unsigned GetID() const { return id; }
    unsigned GetEdgeID(unsigned i) const { return edges[i]; }
    const CEdgeUV& GetEdge(unsigned i) const;
    CEdgeUV& GetEdge(unsigned i);
    unsigned GetEdgeCtdID(unsigned edgeID) const {
        return edges[0] == edgeID ? 0 : edges[1] == edgeID ? 1 : edges[2] == edgeID ? 2 : kNoID;
    }
    const CPolyUV& GetPoly() const;
    CPolyUV& GetPoly();
    bool HasFlags(unsigned mask) const { return (flags & mask) == mask; }

    // edgeID must be below the mesh's edge count.
    void SetEdgeID(unsigned i, unsigned edgeID);
    // Every occurrence; whether anything was replaced.
    bool ReplaceEdgeID(unsigned oldID, unsigned newID);
    // Swaps the edges at positions 1 and 2, reversing the orientation.
    void Flip();
    void ResetVertCache() const { verts[0] = kNoID; }

    unsigned GetVertID(unsigned i) const {
        if (verts[0] == kNoID)
            DeriveVerts();
        return verts[i];
    }
    const CVertexUV& GetVert(unsigned i) const;
    CVertexUV& GetVert(unsigned i);
    unsigned GetVertCtdID(unsigned vertID) const {
        if (verts[0] == kNoID)
            DeriveVerts();
        return verts[0] == vertID ? 0 : verts[1] == vertID ? 1 : verts[2] == vertID ? 2 : kNoID;
    }
    bool HasSameEdges(const CTriUV& other) const;

    // The first other triangle across the edge at position i, or -1; the record, or null.
    unsigned GetNeighbourTriID(unsigned i) const;
    const CTriUV* GetNeighbourTri(unsigned i) const;

    // (p1 - p0) x (p2 - p0) normalised; a zero product becomes (1, 0, 0) unless keepZero.
    CVector3 GetNormal(bool xyz, bool keepZero) const;
    double GetArea(bool xyz) const;
    // Interior angle at corner k (0, 1, 2); pi / 3 for any other corner.
    double GetAngle(unsigned k, bool xyz) const;
    CVector3 GetCenter(bool xyz) const;
    // X along p0 -> p1, Z the normal, Y = Z x X; returns |p1 - p0|.
    double GetLocalFrame(CVector3& X, CVector3& Y, CVector3& Z, bool xyz) const;
    // In the triangle's plane the corners sit at (0, 0), (a, 0) and (b, c); returns c.
    double GetLocalCoords(double& a, double& b, double& c, bool xyz) const;
    // Area of the spherical triangle spanned by the three cached vertex normals. With fallback, a
    // zero side is replaced by sides in proportion to the 3D edge lengths.
    double GetNormalSolidAngle(bool fallback) const;

    std::uint64_t GetMemSize() const { return 16; }
    std::string ToString(int level) const;

private:
    void DeriveVerts() const;
    void Corners(bool xyz, CVector3& p0, CVector3& p1, CVector3& p2) const;
};

} // namespace NOMD
