#pragma once
// The edges along which an island folds most: the dihedral angle of each edge, raised by how much it
// stands out from the edges around it that run parallel to it. Island SubIDs.

#include "ormundlib/islands/CSubMesh.h"

namespace NOMD {

// The angle between the (unnormalised) normals of the edge's first two triangles; 0 with fewer.
double GetDihedralAngle(const CEdgeUV& edge, bool xyz);
// The edges reached from the start edge in up to level steps through shared vertices (visible,
// not polygon-interior), breadth first, without the start edge; appended.
void GetEdgeNeighbourhood(const CSubMesh& island, unsigned startEdge, CSubMesh::IDs& out, unsigned level);
// Appends, in SubID order, the edges whose sharpness reaches the threshold (radians).
void FindSharpestEdges(const CSubMesh& island, CSubMesh::IDs& out, unsigned level, double threshold, bool xyz);

} // namespace NOMD
