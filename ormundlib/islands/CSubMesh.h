#pragma once
// An island: one piece of the mesh with islands, the triangles joined through edges that have two
// triangles, with the vertices, edges and polygons they use. Its position in each of its lists is an
// element's SubID. The island holds no triangle list of its own: its triangles are the mesh's list
// for its index. Its table members are measures that recompute on their next read after the
// island's positions moved ("UVCoords" and "3DCoords" are the change stamps the mesh steps). The
// island finds its frontier loops, takes the longest one in 3D as its opening and closes the other
// holes with fill-in polygons. Property sets derive from it; the virtual operations are where they
// differ.

#include "ormundlib/math/CBox3D.h"
#include "ormundlib/math/CVector2.h"
#include "ormundlib/mesh/CMVector.h"
#include "ormundlib/uvsolve_export.h"
#include "ormundlib/value/CVal.h"

#include <string>
#include <vector>

namespace NOMD {

class CDataSym;
class CMultiMeshUV;
class CVertexUV;
class CEdgeUV;
class CTriUV;
class CPolyUV;
class CTransform;
struct SSeamFactors;

class UVSOLVE_EXPORT CSubMesh : public CVal {
public:
    using IDs = std::vector<unsigned>;

    static constexpr unsigned kShown = 0x1;
    static constexpr unsigned kSelected = 0x2;
    static constexpr unsigned kTopoChanged = 0x8; // set by the mesh's cut and weld, cleared by solvers

    // The owner (the table that holds the island) and flag 0x1; the members are made on their first
    // use (islands are rebuilt as a whole after every change, and most are never asked for their
    // measures in between). The two change stamps start from the stamp of stampSeed when one is
    // given, so that islands of different rebuilds never look alike to the nodes that depend on them.
    explicit CSubMesh(CVal* owner, const CVal* stampSeed = nullptr);
    CSubMesh(const CSubMesh& other);
    ~CSubMesh() override;
    CSubMesh* Clone() const override;

    // Own virtual slots, in this order.
    // The value part, the index, the lists and the flags; not the cached mesh.
    virtual void CopyFrom(const CSubMesh& other);
    virtual void InvalidateUVCoords();
    virtual void Invalidate3DCoords();
    // SubIDs of mesh elements, -1 for an element outside the island.
    virtual unsigned GetTriSubID(unsigned triID) const;
    virtual unsigned GetVertSubID(unsigned vertID) const;
    virtual unsigned GetEdgeSubID(unsigned edgeID) const;
    virtual unsigned GetPolySubID(unsigned polyID) const;
    virtual const CTriUV& GetTri(unsigned subID) const;
    virtual CTriUV& GetTri(unsigned subID);
    virtual unsigned GetTriNB() const;
    virtual bool IsVertInterior(unsigned subID) const;
    virtual void GetVertTriIDs(unsigned subID, CMVector<6, unsigned>& out) const;
    virtual bool HasFrontier() const;
    // Frontier loops, opening and hole filling.
    virtual void Upgrade();
    // The entry whose loop is longest in 3D, the earlier of equal ones; -1 for an empty list.
    virtual unsigned FindOpeningEdgeSubID(const IDs& loopEdgeSubIDs) const;
    // Perimeter (UV or 3D) of the frontier loop through the edge.
    virtual double Integrate(unsigned edgeSubID, bool uv) const;
    // UV box of the opening; "BBoxUV" without one.
    virtual CBox3D CompFrontierBBox() const;
    // SubIDs of the opening's vertices in walking order.
    virtual const IDs& GetVertsOnOpening() const;
    // The opening in UV when the island is flat (W null) and has one; else the corners of "BBoxUV".
    virtual void GetOutline(std::vector<CVector2>& out) const;
    // The edge has exactly one triangle.
    virtual bool IsFrontierEdge(unsigned edgeSubID) const;
    // The edge has two triangles and one of them is a fill-in triangle.
    virtual bool IsOpeningEdge(unsigned edgeSubID) const;
    virtual bool IsWholeIsland() const;
    virtual CSubMesh& GetRealSubMesh();
    virtual const CSubMesh& GetRealSubMesh() const;

    // Stores the index and the lists (used by the island rebuild and by property sets).
    void SetIDs(unsigned islandIndex, IDs vertIDs, IDs edgeIDs, IDs polyIDs);
    // The mesh that holds the table that holds the island; found once, then kept.
    CMultiMeshUV& GetMesh() const;

    int GetIslandIndex() const { return islandIndex; }
    unsigned GetFlags() const { return flags; }
    void SetFlags(unsigned f) { flags = f; }
    bool HasFlags(unsigned mask) const { return (flags & mask) == mask; }
    const IDs& GetVertIDs() const { return vertIDs; }
    const IDs& GetEdgeIDs() const { return edgeIDs; }
    const IDs& GetPolyIDs() const { return polyIDs; }
    // One edge SubID per frontier loop (filled holes included), ascending.
    const IDs& GetLoopStarts() const { return loopStarts; }

    unsigned GetVertNB() const { return unsigned(vertIDs.size()); }
    unsigned GetEdgeNB() const { return unsigned(edgeIDs.size()); }
    unsigned GetPolyNB() const { return unsigned(polyIDs.size()); }
    const CVertexUV& GetVert(unsigned subID) const;
    CVertexUV& GetVert(unsigned subID);
    const CEdgeUV& GetEdge(unsigned subID) const;
    CEdgeUV& GetEdge(unsigned subID);
    const CPolyUV& GetPoly(unsigned subID) const;
    CPolyUV& GetPoly(unsigned subID);

    CBox3D CompBBox3D() const;
    CBox3D CompBBoxUV() const;
    // From working positions indexed by vertex SubID.
    void GetEdgeVector(CVector3& out, const std::vector<CVector3>& positions, unsigned edgeSubID) const;
    double GetTriArea(const std::vector<CVector3>& positions, unsigned triSubID) const;
    // SubIDs of the frontier edges of the loop through the edge, the edge first; returns the edge.
    unsigned GetFrontierLoop(unsigned edgeSubID, IDs& out) const;
    bool HasConstrainedEdge() const;
    // No vertex has |W| above 1e-7.
    bool IsWNull() const;
    // One of the vertex's triangles lies outside the island (matters for property sets).
    bool IsVertOnFrontier(unsigned vertSubID) const;
    // Every vertex's UVW through the transform, by the vertex setter (so the mesh is told).
    void Transform(const CTransform& t);

    // Seam costs and shortest seam paths, on SubIDs. A weight of the largest double blocks its edge.
    // The cost of cutting each edge: its length, cheaper along the edge loops through the seeds, at
    // sharp folds, on the symmetry plane and on the extra edges, dearer up to blocked where the
    // protect map (one value per vertex) is high. Factors above 1 floor a weight at 0.
    void ComputeSeamWeights(std::vector<double>& weights, double loopFactor, double sharpFactor, double symFactor,
                            const std::string& mapName, bool useLength, const IDs& seedVerts, bool xyz,
                            bool topological, const IDs& extraEdges, double extraFactor) const;
    // The cheapest path from start to target, appended: vertices target first, or edges start first.
    // Nothing when the target cannot be reached or the weights do not fit the island.
    void FindShortestPath(unsigned start, unsigned target, const std::vector<double>& weights, IDs& out,
                          bool edgeMode, bool borderOnly) const;
    // From the source group to every other group of vertices at once: one cheapest path per group,
    // to its nearest vertex (vertices target first, or edges source first), empty for the source
    // and for groups not reached. With
    // junctionRule a vertex of three or more edges touching two blocked ones is left by its first
    // edge only.
    void FindShortestPathsFromGroup(unsigned sourceGroup, const std::vector<IDs>& groups,
                                    const std::vector<double>& weights, std::vector<IDs>& out, bool edgeMode,
                                    bool borderOnly, bool junctionRule) const;
    void FindSeamPathBetweenVerts(unsigned first, unsigned second, IDs& out, double loopFactor,
                                  const std::string& mapName, double sharpFactor, double symFactor, bool xyz,
                                  bool edgeMode, bool topological) const;
    // An edge path from the first edge's origin to the second edge's origin; both edges cost nothing.
    void FindSeamPathBetweenEdges(unsigned firstEdge, unsigned secondEdge, IDs& out, double loopFactor,
                                  const std::string& mapName, double sharpFactor, double symFactor, bool xyz,
                                  bool borderOnly, bool topological) const;

    // The mesh's mirror map when its symmetry plane is enabled, as the mesh holds it (an update
    // could rebuild this island), else null.
    const CDataSym* GetEnabledSymMap() const;

    // Cut groups and the paths that join them, on SubIDs.
    // One list per group of edges that share vertices, each in depth-first order from the first
    // listed edge not yet grouped.
    void GroupConnectedEdges(const IDs& edges, std::vector<IDs>& groups) const;
    // The edge paths from the source group to every group, indexed by group (empty where none).
    void FindPathsFromEdgeGroup(unsigned sourceGroup, const std::vector<IDs>& groups,
                                const std::vector<double>& weights, std::vector<IDs>& paths) const;
    // paths[i][j]: the cheapest seam path from group i to group j, favouring the factors' second list.
    void FindPathsBetweenGroups(const std::vector<IDs>& groups, std::vector<std::vector<IDs>>& paths,
                                const SSeamFactors& factors, const std::string& mapName) const;
    // Appends the paths of a minimum spanning forest over the groups, weighed by 3D length.
    void SelectSpanningPaths(const std::vector<std::vector<IDs>>& paths, IDs& out) const;

protected:
    // Calls visit(edge SubID) along the frontier loop through start, start first, following
    // CEdgeUV::GetNextID. False when the walk leaves the island or does not come back to start
    // within as many steps as the island has edges.
    template <class Visit>
    bool WalkFrontier(unsigned start, Visit visit) const;

private:
    friend class CMultiMeshUV;

    // The frontier loops' walks: each edge's frontier origin in walking order, where each loop ends
    // and whether it came back to its start.
    struct SFrontierLoops {
        IDs origins, ends;
        std::vector<char> closed;
    };
    void FindFrontierLoops(SFrontierLoops& loops);
    CMultiMeshUV& FindMesh() const;
    // Back to the state the constructor leaves, for the same owner and mesh: the island rebuild
    // makes its islands anew in the objects of the islands it replaces, without allocating.
    void Renew(const CVal* stampSeed);
    // Empties a list for reuse; a long one gives its storage back.
    static void Recycle(IDs& list);
    void MakeMembers() override;
    CRef StampNode(CVersion stamp);

    mutable CMultiMeshUV* mesh = nullptr;
    int islandIndex = -1;
    IDs vertIDs;
    IDs edgeIDs;
    IDs polyIDs;
    IDs opening;
    IDs loopStarts;
    unsigned flags = kShown;
    // The change stamps "UVCoords" and "3DCoords" take when the members are made.
    CVersion uvStamp, xyzStamp;
};

// The island seen from one of its members, for their update functions.
inline CSubMesh& ParentSubMesh(CVal* member) {
    CSubMesh* island = member->GetParentSubMesh();
    if (!island)
        throw CEx("The owner of an island member is not an island.");
    return *island;
}

} // namespace NOMD
