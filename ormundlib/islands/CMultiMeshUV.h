#pragma once
// The mesh the engine holds: the UV mesh with everything organised per island. An island is a set
// of triangles joined through edges that carry exactly two triangles, so a seam (stored as two
// frontier edges) separates islands and every island can be unfolded on its own. Beside the islands
// ("Islands", entries "0", "1", ...) the mesh keeps the island-group tree ("RootGroup"), maps from
// every vertex, triangle, edge and polygon to its island and position there, the selection,
// symmetry and ray-casting data, the data maps ("Maps"), material and smoothing-group holders and
// statistics computed on demand. After every structural change the islands are rebuilt as a whole.

#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/mesh/CMeshUV.h"
#include "ormundlib/uvsolve_export.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace NOMD {

class CProgress;
class CSubMeshPropSet;
class CTransform;

// Where an element sits: the island index and the element's position in that island's list;
// (-1, -1) for an element of no island.
struct SIslandPos {
    unsigned island = kNoID;
    unsigned pos = kNoID;
};

class UVSOLVE_EXPORT CMultiMeshUV : public CMeshUV {
public:
    using IslandPosMap = std::vector<SIslandPos>;
    using TriSet = std::unordered_set<unsigned>;

    // Members, no islands; the owner is usually the engine.
    explicit CMultiMeshUV(CVal* owner = nullptr);
    // A copy without registered property sets.
    CMultiMeshUV(const CMultiMeshUV& source);
    ~CMultiMeshUV() override;
    CMultiMeshUV& operator=(const CMultiMeshUV& source);
    CMultiMeshUV* Clone() const override;
    // The whole value tree (islands, groups, maps, statistics) and the island tables; the property
    // sets registered with this mesh stay registered.
    void Copy(const CMultiMeshUV& source);

    // CMeshUV slots. CopyFrom is Copy, for a source that is a mesh with islands (anything else is
    // refused), so that assignment through the base keeps the island tables in step.
    void CopyFrom(const CMeshUV& source) override;
    std::uint64_t GetMemSize() const override;
    void OnUVsChanged() override;
    void OnVertUVWChanged(unsigned vertID) override;
    void OnVertXYZChanged(unsigned vertID) override;
    // Own slots. Cut (or weld) the edges and rebuild the islands; each new island keeps the flag
    // word and a copy of "TopoStable" of the island its first triangle came from. When the edit
    // raises, the islands and maps are rebuilt for the new topology (or emptied when even that
    // fails) before the error leaves.
    virtual void CutOrWeldEdges(CProgress& progress, const std::vector<unsigned>& edgeIDs, bool cut);
    // Weld and rebuild; new islands keep the flag word only.
    virtual void WeldEdgesAndRebuild(CProgress& progress, const std::vector<unsigned>& edgeIDs);

    // Building: the UV mesh's builds, then the islands and the thin-triangle perturbation. Build
    // also separates non-manifold and inconsistently oriented edges first. Both return 0.
    int Build(CProgress& progress, const std::vector<CVector3>& positions,
              const std::vector<VertIDs>& polygons);
    int BuildFromTriangles(CProgress& progress, const std::vector<CVector3>& positions,
                           const std::vector<VertIDs>& polygons, const std::vector<int>& triVertIDs);

    // Islands.
    unsigned GetIslandNB() const;
    // Entry i for writing (without recomputing it); null when it is not an island. Out of range
    // raises CVal::CExBadArrayIndex.
    CSubMesh* GetIsland(unsigned i);
    CSubMesh* GetSubMesh(unsigned i) { return GetIsland(i); }
    // Entry i brought up to date.
    CSubMesh* GetUpdatedIsland(unsigned i) const;
    // The island's triangles; neither checks its arguments.
    unsigned GetIslandTriNB(unsigned island) const { return unsigned(islandTris[island].size()); }
    const CTriUV& GetIslandTri(unsigned island, unsigned pos) const {
        return GetTri(islandTris[island][pos]);
    }
    CTriUV& GetIslandTri(unsigned island, unsigned pos) { return GetTri(islandTris[island][pos]); }
    const std::vector<std::vector<unsigned>>& GetIslandTris() const { return islandTris; }
    const IslandPosMap& GetVertIslandMap() const { return vertIslandMap; }
    const IslandPosMap& GetTriIslandMap() const { return triIslandMap; }
    const IslandPosMap& GetEdgeIslandMap() const { return edgeIslandMap; }
    const IslandPosMap& GetPolyIslandMap() const { return polyIslandMap; }
    // Some island is shown and selected.
    bool HasSelectedIsland() const;
    // The islands passing the tests, in index order; with selectedOnly and fallBackToAll and no
    // shown selected island, every island passing the shown test. Returns HasSelectedIsland.
    bool GetIslandIndices(std::vector<unsigned>& out, bool selectedOnly, bool shownOnly,
                          bool fallBackToAll) const;
    void TransformIslands(const CTransform& t);
    // Numbers islands by their smallest triangle id (fills the island triangle lists).
    void PartitionTriangles();
    // Islands, maps and "RootGroup.IslandIDs" from the current topology, then the topology check:
    // raises a copy of the errors when they hold an unrepairable or fatal one (the islands stay).
    void RebuildIslands();

    // Property sets are told of position changes for as long as they are registered.
    void RegisterPropSet(CSubMeshPropSet* set);
    void UnregisterPropSet(CSubMeshPropSet* set);
    // The edge-connected groups of the set, crossing only edges with exactly two triangles.
    void PartitionTriangleSet(TriSet set, std::vector<std::vector<unsigned>>& groups) const;
    // One property set per group, under "0", "1", ... of a new table.
    CRef CreatePropSetTable(const TriSet& set);
    void CreatePropSets(const TriSet& set, std::vector<CSubMeshPropSet>& out);

    // Side flags of every symmetric island from "SymPlane".
    void UpdateSymSides();

    // "SizeInMem", saturated to the int range.
    int GetSizeInMem() const;

private:
    friend class CSubMesh;

    // Partition, islands, maps and the root group's list; no check.
    void BuildIslands();
    // The topology check; a copy of the errors is raised when they hold an unrepairable or fatal one.
    void CheckTopologyAndRaise();
    // No island; every map sized to the element counts and empty.
    void ClearIslands();
    void ResetMaps();
    // A fill-in polygon that island inserted, with its new triangles and edges.
    void AddFillIn(CSubMesh& island, unsigned polyID, const CMVector<2, unsigned>& triIDs,
                   const CMVector<6, unsigned>& edgeIDs);
    void PerturbThinTriangles();
    void SortFansAndClearSymSides();
    // Steps 2 to 4 of the seam edits and their end.
    struct SIslandState;
    SIslandState SaveIslandState(const std::vector<unsigned>& edgeIDs) const;
    void DeleteFillIns();
    void RestoreIslandState(const SIslandState& state, bool topoStable);
    // After an edit that raised: islands for the new topology when they can be built, else none.
    void RecoverIslands(const SIslandState& state, bool topoStable) noexcept;
    template <class Edit>
    void EditSeams(CProgress& progress, const std::vector<unsigned>& edgeIDs, bool topoStable,
                   double rebuildAt, Edit edit);
    CVal& IslandsNode();
    const CVal& IslandsNode() const;

    std::vector<CSubMeshPropSet*> propSets;
    std::vector<std::vector<unsigned>> islandTris;
    IslandPosMap vertIslandMap;
    IslandPosMap triIslandMap;
    IslandPosMap edgeIslandMap;
    IslandPosMap polyIslandMap;
    // Stepped on every rebuild; new islands start their change stamps from it.
    CVal stampSeed{VT_DOUBLES, none};
};

} // namespace NOMD
