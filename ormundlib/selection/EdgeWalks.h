#pragma once
// Topological walks over the UV mesh shared by the selection and the tasks that constrain or solve
// parts of it: the edge loop through an edge, the ring across quads, and the triangles touched by
// given edges or vertices. Invalid ids give empty results; every walk ends at a border, at an edge
// already reached, at a missing continuation or at the turn limit.

#include "ormundlib/islands/CMultiMeshUV.h"

#include <unordered_set>
#include <vector>

namespace NOMD {

class CVal;

using IdSet = std::unordered_set<unsigned>;

// Marks (1) the loop edges reached from the start edge through the start vertex, reading
// "Loop.MaxNum", "Loop.MaxAngle", "Loop.GeometryBased" and "XYZSpace" from the request.
void SelectEdgeLoop(const CMultiMeshUV& mesh, std::vector<int>& marks, unsigned startEdge, unsigned startVert,
                    const CVal& request);
// The loop through the edge in both directions, ascending; empty for an id out of range.
std::vector<unsigned> GetEdgeLoop(const CMultiMeshUV& mesh, const CVal& request, unsigned edgeID);
// Inserts the edges of the ring across quads through the edge; the edge itself only when the ring
// closes on it.
void SelectEdgeRing(const CMultiMeshUV& mesh, unsigned edgeID, IdSet& out);

// The ids of the cheapest seam path between two vertices or edges of one island (the request's
// "PrimType"), then s and t; [s] for s = t; only the valid end when one is invalid; nothing across
// islands or for other types.
std::vector<unsigned> GetShortestPath(CMultiMeshUV& mesh, const CVal& request, unsigned s, unsigned t);

// Each clears the set first.
void CollectEdgePolyTris(const CMultiMeshUV& mesh, const std::vector<unsigned>& edgeIDs, IdSet& out);
void CollectVertTrisFromList(const CMultiMeshUV& mesh, const IdSet& vertIDs, IdSet& out);
void CollectVertTris(const CMultiMeshUV& mesh, const std::vector<unsigned>& vertIDs, IdSet& out);

} // namespace NOMD
