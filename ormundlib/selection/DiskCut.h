#pragma once
// Completing a cut so that every piece of the island it leaves is a disk: the polygons of each piece
// are joined by a spanning tree across uncut edges (grown nearest first from the piece's first
// polygon), the edges that tree does not cross are cut, and those of them that end loose inside the
// island are pruned away again. What stays beyond the given cut are the loops round the handles the
// cut left whole. Island SubIDs.

#include "ormundlib/islands/CSubMesh.h"

namespace NOMD {

// Appends the edges (not already in cuts) that the pieces need.
void CompleteCutToDisks(const CSubMesh& island, CSubMesh::IDs& cuts);

} // namespace NOMD
