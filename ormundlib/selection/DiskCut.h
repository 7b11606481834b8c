#pragma once
// Completing a cut so that every piece of the island it leaves is a disk. A piece that neither the
// cut nor a border opens (a closed surface the finder left whole) is first cut along a tree of
// shortest paths that reaches out to its farthest vertices, its tips. Then the polygons of each piece
// are joined by a spanning tree across uncut edges (grown nearest first from the piece's first
// polygon), the edges that tree does not cross are cut, and those of them that end loose inside the
// island are pruned away again: what stays are the loops round the handles and the paths between the
// borders of each piece. Fill-in polygons are holes, part of no piece. Island SubIDs.

#include "ormundlib/islands/CSubMesh.h"

namespace NOMD {

// Appends the edges (not already in cuts) that the pieces need.
void CompleteCutToDisks(const CSubMesh& island, CSubMesh::IDs& cuts);

// The pieces the cut leaves that are not disks: V - E + F of a piece's triangles, its vertices split
// along the cut, is not 1.
unsigned CountNonDiskPieces(const CSubMesh& island, const CSubMesh::IDs& cuts);

} // namespace NOMD
