#pragma once
// A coarse copy of a large island for the kernels that need its shape but not its detail (the
// contraction behind the extremities): the island's triangles reduced by half-edge collapses, each
// folding a vertex into a neighbour, the cheapest by the quadric error of the planes around it
// first. A collapse that would change the surface's topology, fold a triangle over or move a border
// vertex is not made. The coarse triangles are built as a mesh of their own whose vertices are
// island vertices at their own positions.

#include "ormundlib/islands/CMultiMeshUV.h"

#include <memory>
#include <vector>

namespace NOMD {

class CProgress;
class CSubMesh;
struct SMeshContraction;

// Islands with more vertices than this are contracted as a coarse copy reduced to this many.
inline constexpr unsigned kIslandProxyVerts = 4000;

struct SIslandProxy {
    std::unique_ptr<CMultiMeshUV> mesh;
    std::vector<unsigned> islandVert; // per vertex of the coarse mesh, the island vertex (SubID)
    std::vector<unsigned> coarseVert; // per island vertex (SubID), the coarse mesh vertex it was folded into
};

// Values given per vertex of the coarse island (SubID order) carried to every island vertex: a kept
// vertex takes its own, the others start from the vertex they were folded into and are smoothed
// towards the mean of their neighbours, the kept ones held.
std::vector<CVector3> SpreadToIsland(const SIslandProxy& proxy, const CSubMesh& island,
                                     const std::vector<CVector3>& coarseValues);

// False when the island has no more vertices than asked for (nothing to gain) or the coarse mesh
// does not come out as one island. Reports the share of the collapses made on the range when given.
bool BuildIslandProxy(const CSubMesh& island, unsigned targetVerts, SIslandProxy& proxy,
                      CProgress* progress = nullptr);

// Contracts the island, or, where a coarse copy is allowed and the island is large, that copy (kept
// in proxy): the contraction's solves grow much faster than the island. The island contracted, or
// null when the contraction failed; the copy is built on the first 0.4 of the range.
const CSubMesh* ContractIslandShape(const CSubMesh& island, bool allowCoarse, CProgress& progress,
                                    SIslandProxy& proxy, SMeshContraction& contraction);

} // namespace NOMD
