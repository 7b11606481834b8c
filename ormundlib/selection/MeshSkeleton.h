#pragma once
// Curve skeleton of an island: the edges of a triangle copy of the island collapsed in the order of
// a quadric cost (the contracted positions give the shape term) until no edge has a triangle left,
// simplified to a level of detail, every node placed at the centre of the island vertices it
// absorbed, and for every node the island edges that separate its polygons from other nodes'.
// The skeleton tree orients the skeleton from its ends inward and selects nodes by depth.

#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/math/CVector3.h"
#include "ormundlib/mesh/CMeshUV.h"

#include <unordered_set>
#include <vector>

namespace NOMD {

class CProgress;

// Per skeleton node, island edge SubIDs.
using NodeEdgeLists = std::vector<CSubMesh::IDs>;
// Per skeleton-mesh vertex, the vertices collapsed into it, in collapse order.
using MergedLists = std::vector<std::vector<unsigned>>;
using VertSet = std::unordered_set<unsigned>;

// False (the node lists untouched) when the engine asked to stop. contracted: one per island vertex.
// Level of detail: 0 merges junctions and removes every chain node, 1 keeps chain nodes between
// junctions, 2 keeps chain nodes next to ends as well, 3 and negative only merge junctions, 4 and
// more keep the collapse result.
bool ComputeMeshSkeleton(const CSubMesh& island, CProgress& progress, const std::vector<CVector3>& contracted,
                         CMeshUV& skeleton, NodeEdgeLists& nodeEdges, int levelOfDetail, bool display);

// Steps, shared with the level-of-detail simplification.
void BuildIslandTriMesh(CProgress& progress, const CSubMesh& island, CMeshUV& mesh);
void CollectMergedVerts(const MergedLists& merged, unsigned v, VertSet& set);
void BuildSkeletonNodes(const std::vector<char>& removed, const MergedLists& merged, std::vector<VertSet>& nodeSets,
                        std::vector<unsigned>& nodeVerts);
void PlaceSkeletonNodes(const CSubMesh& island, CMeshUV& mesh, const std::vector<unsigned>& nodeVerts,
                        const std::vector<VertSet>& nodeSets);
void MapSkeletonToIsland(const CSubMesh& island, const std::vector<VertSet>& nodeSets, NodeEdgeLists& nodeEdges);

// Level of detail.
double NodeMergeCost(const CSubMesh& island, const CMeshUV& mesh, unsigned a, unsigned b,
                     const std::vector<unsigned>& nodeVerts, const std::vector<VertSet>& nodeSets);
void MergeJunctionNodes(const CSubMesh& island, CMeshUV& mesh, MergedLists& merged, std::vector<char>& removed);
void RemoveChainNodes(const CSubMesh& island, CMeshUV& mesh, MergedLists& merged, std::vector<char>& removed,
                      bool removeBridges, bool removeEndNeighbours);

// The skeleton of one island as the tree selections see it: its mesh (deleted vertices carry id -1)
// and the node edge lists; nodes are the valid vertices in ascending order.
struct SSkeleton {
    CMeshUV mesh;
    NodeEdgeLists nodeEdges;

    // mode 0 and 1 take the nodes nearer than depth, 2 those at depth or farther; 0 keeps the edges
    // listed by exactly one taken node (the outline), 1 and 2 every edge once. Island edge SubIDs,
    // ascending.
    CSubMesh::IDs SelectFromEnds(unsigned depth, int mode) const;
    CSubMesh::IDs SelectFromRoot(unsigned depth, int mode) const;
    // Depth: the share amount of the tree's depth.
    CSubMesh::IDs SelectByAmount(double amount, int mode) const;
    unsigned FindRoot() const;
};

// Per skeleton-mesh vertex, the vertices it points to (from the ends inward).
using TreeLinks = std::vector<std::unordered_set<unsigned>>;
void BuildSkeletonTree(const CMeshUV& mesh, TreeLinks& links);
unsigned FindTreeRoot(const CMeshUV& mesh, const TreeLinks& links);
unsigned GetTreeDepth(const CMeshUV& mesh, const TreeLinks& links);
std::vector<unsigned> GetVertsByEndDepth(const CMeshUV& mesh, const TreeLinks& links, unsigned depth, bool near);
std::vector<unsigned> GetVertsByRootDepth(const CMeshUV& mesh, unsigned root, unsigned depth, bool near);
CSubMesh::IDs CollectSegmentEdges(const CMeshUV& mesh, const NodeEdgeLists& nodeEdges,
                                  const std::vector<unsigned>& verts, bool unite);

} // namespace NOMD
