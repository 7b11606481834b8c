#pragma once
// Polygon record of the UV mesh: its edges in loop order and flags. Its vertex ids are derived from
// consecutive edges on the first query and cached; its triangles are the triangles naming it.

#include "ormundlib/math/CVector3.h"
#include "ormundlib/mesh/CMVector.h"
#include "ormundlib/mesh/MeshIDs.h"
#include "ormundlib/uvsolve_export.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace NOMD {

class CMeshUV;
class CVertexUV;
class CEdgeUV;

class UVSOLVE_EXPORT CPolyUV {
public:
    using IDs = CMVector<4, unsigned>;

    unsigned id = kNoID;
    unsigned flags = 0;
    IDs edges;
    mutable IDs verts; // empty: not derived
    CMeshUV* mesh = nullptr;
    mutable CVector3 normal; // zero: not computed

    CPolyUV() = default;
    CPolyUV(CMeshUV* mesh_, unsigned id_) : id(id_), mesh(mesh_) {}
    CPolyUV(const CPolyUV&) = default;
    CPolyUV(CPolyUV&&) = default;
    // The vertex cache is emptied instead of copied.
    CPolyUV& operator=(const CPolyUV& o) {
        mesh = o.mesh;
        id = o.id;
        edges = o.edges;
        flags = o.flags;
        normal = o.normal;
        verts.clear();
        return *this;
    }
    CPolyUV& operator=(CPolyUV&&) = default;

    unsigned GetID() const { return id; }
    CMeshUV* GetMesh() const { return mesh; }
    unsigned GetVertNB() const { return edges.size(); }
    bool HasFlags(unsigned mask) const { return (flags & mask) == mask; }
    // ORs the mask in; whether every bit of it was already set.
    bool SetFlags(unsigned mask) {
        const bool had = HasFlags(mask);
        flags |= mask;
        return had;
    }

    unsigned GetEdgeID(unsigned i) const;
    const CEdgeUV& GetEdge(unsigned i) const;
    CEdgeUV& GetEdge(unsigned i);
    unsigned GetEdgeCtdID(unsigned edgeID) const { return edges.Find(edgeID); }
    void AddEdgeID(unsigned edgeID) {
        edges.push_back(edgeID);
        verts.clear();
    }
    // Empties the vertex cache first, then replaces the first occurrence; whether there was one.
    bool ReplaceEdgeID(unsigned oldID, unsigned newID);

    // -1 where two consecutive edges share no vertex.
    unsigned GetVertID(unsigned i) const;
    unsigned GetVertCtdID(unsigned vertID) const;
    const CVertexUV& GetVert(unsigned i) const;
    CVertexUV& GetVert(unsigned i);

    // The polygon across the side at position i, or -1; the record, or null.
    unsigned GetNeighbourPolyID(unsigned i) const;
    const CPolyUV* GetNeighbourPoly(unsigned i) const;
    // This polygon's triangle on the side at position i, or -1.
    unsigned GetEdgeTriID(unsigned i) const;
    // The opposite side of a quad; -1 for other polygons or a foreign edge.
    unsigned GetOppositeEdgeID(unsigned edgeID) const;
    void GetTriIDs(std::vector<unsigned>& ids) const;
    void GetTriIDs(std::unordered_set<unsigned>& ids) const;
    // Mean of the XYZ normals of its triangles, not normalised again.
    CVector3 ComputeNormal() const;
    // With cache: computed while the stored normal is zero, and kept.
    CVector3 GetNormal(bool cache) const;

    std::uint64_t GetMemSize() const { return 12 + 4ull * edges.size() + 4ull * verts.size(); }

private:
    void DeriveVerts() const;
};

} // namespace NOMD
