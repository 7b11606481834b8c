#pragma once
// An island-like view of a set of triangles (typically one edge-connected group of selected
// triangles): the same members and SubID lookups as an island, restricted to the set. A set's
// frontier is every edge that does not have two triangles of the set. The set is registered with
// its mesh while it exists, so that position changes reach it like an island; the operations that
// only make sense for a whole island raise "Not implemented".

#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/uvsolve_export.h"

#include <unordered_map>

namespace NOMD {

class UVSOLVE_EXPORT CSubMeshPropSet : public CSubMesh {
public:
    // The island part with that owner (the mesh's "Islands" node), registered with the mesh.
    explicit CSubMeshPropSet(CVal* owner);
    CSubMeshPropSet(const CSubMeshPropSet& other);
    CSubMeshPropSet& operator=(const CSubMeshPropSet& other);
    ~CSubMeshPropSet() override;

    unsigned GetTriSubID(unsigned triID) const override;
    unsigned GetVertSubID(unsigned vertID) const override;
    unsigned GetEdgeSubID(unsigned edgeID) const override;
    unsigned GetPolySubID(unsigned polyID) const override;
    const CTriUV& GetTri(unsigned subID) const override;
    CTriUV& GetTri(unsigned subID) override;
    unsigned GetTriNB() const override;
    // Interior, and every triangle of the vertex in the set.
    bool IsVertInterior(unsigned subID) const override;
    void GetVertTriIDs(unsigned subID, CMVector<6, unsigned>& out) const override;
    bool HasFrontier() const override;
    void Upgrade() override;
    unsigned FindOpeningEdgeSubID(const IDs& loopEdgeSubIDs) const override;
    double Integrate(unsigned edgeSubID, bool uv) const override;
    CBox3D CompFrontierBBox() const override;
    // The longest frontier loop of the set in 3D, computed on the first request and kept.
    const IDs& GetVertsOnOpening() const override;
    void GetOutline(std::vector<CVector2>& out) const override;
    bool IsFrontierEdge(unsigned edgeSubID) const override;
    bool IsOpeningEdge(unsigned edgeSubID) const override;
    bool IsWholeIsland() const override;
    // The island that holds the set's first triangle.
    CSubMesh& GetRealSubMesh() override;
    const CSubMesh& GetRealSubMesh() const override;
    using CSubMesh::CopyFrom;
    // The island part, then this set's own lists; registered once, at the end of the mesh's list.
    virtual void CopyFrom(const CSubMeshPropSet& other);

    // Lists of the set (position = SubID); the opening computed so far is kept.
    void SetPrimitives(IDs triIDs, IDs vertIDs, IDs edgeIDs, IDs polyIDs);
    const IDs& GetTriIDs() const { return triIDs; }

private:
    friend class CMultiMeshUV;

    void Register();
    void Unregister();
    unsigned RealIslandIndex() const;

    using SubIDMap = std::unordered_map<unsigned, unsigned>;
    IDs triIDs;
    mutable IDs setOpening;
    mutable bool openingComputed = false;
    SubIDMap vertSubIDs, edgeSubIDs, triSubIDs, polySubIDs;
    // The mesh this set is registered with; cleared by the mesh when it dies first.
    CMultiMeshUV* registeredWith = nullptr;
};

} // namespace NOMD
