#pragma once
// Edge record of the UV mesh: its two vertices, the triangles attached in attachment order, the twin
// edge on the far side of a seam and the flags, with the frontier and opening bits kept in step with
// the triangle list.

#include "ormundlib/math/CVector3.h"
#include "ormundlib/mesh/CMVector.h"
#include "ormundlib/mesh/MeshIDs.h"
#include "ormundlib/uvsolve_export.h"

#include <cstdint>
#include <string>

namespace NOMD {

class CMeshUV;
class CVertexUV;
class CTriUV;

class UVSOLVE_EXPORT CEdgeUV {
public:
    using IDs = CMVector<2, unsigned>;

    unsigned id = kNoID;
    unsigned origin = kNoID;
    unsigned dest = kNoID;
    IDs tris;
    unsigned twinEdgeID = kNoID;
    unsigned flags = MeshFlags::kEdgeDefault;
    CMeshUV* mesh = nullptr;

    CEdgeUV() = default;
    CEdgeUV(CMeshUV* mesh_, unsigned id_, unsigned origin_, unsigned dest_, unsigned flags_)
        : id(id_), origin(origin_), dest(dest_), flags(flags_ | MeshFlags::kEdgeDefault), mesh(mesh_) {}

    unsigned GetID() const { return id; }
    // The origin for 0, the destination for any other value.
    const CVertexUV& GetVert(unsigned which) const;
    CVertexUV& GetVert(unsigned which);
    // The destination when vertID is the origin, else the origin.
    const CVertexUV& GetOtherVert(unsigned vertID) const;
    unsigned GetOtherVertID(unsigned vertID) const { return vertID == origin ? dest : origin; }
    bool HasVerts(unsigned a, unsigned b) const {
        return (origin == a && dest == b) || (origin == b && dest == a);
    }
    bool HasFlags(unsigned mask) const { return (flags & mask) == mask; }
    bool IsFrontierLike() const { return flags & MeshFlags::kEdgeFrontierLike; }
    void SetMesh(CMeshUV* m) { mesh = m; }

    // The origin (0) or destination (1) id for writing; the vertex caches of the attached triangles and
    // of their polygons are reset first.
    unsigned& SetVertID(unsigned which);

    CVector3 GetVector(bool xyz) const;
    double GetLength3D() const { return GetVector(true).Norm(); }
    double GetLengthUV() const { return GetVector(false).Norm(); }

    unsigned GetTriNB() const { return tris.size(); }
    unsigned GetTriID(unsigned i) const { return tris[i]; }
    const CTriUV& GetTri(unsigned i) const;
    CTriUV& GetTri(unsigned i);
    // With unique set and the id present, nothing happens at all.
    void AddTriID(unsigned triID, bool unique);
    void RemoveTriID(unsigned triID);
    // Leaves the opening bit as it was.
    void ClearTris();

    // Corner code in the triangle at that position of the list: j when the triangle runs the edge
    // forwards from its vertex j, j + 3 when backwards, -1 when it does neither.
    unsigned GetOrientedCtdID(unsigned triPos) const;
    // More than two triangles, or two that run the edge the same way.
    bool HasOrientConflict() const;
    // The frontier runs along the orientation of the frontier triangle (the given position, or the
    // regular triangle of a frontier edge for -1).
    unsigned GetOrigID(unsigned triPos = kNoID) const;
    unsigned GetDestID(unsigned triPos = kNoID) const;
    // The next frontier-like edge in the fan of the frontier destination.
    unsigned GetNextID() const;

    std::uint64_t GetMemSize() const { return 36; }
    std::string ToString(int level) const;

private:
    void UpdateTriFlags();
    unsigned FrontierTriPos() const;
};

} // namespace NOMD
