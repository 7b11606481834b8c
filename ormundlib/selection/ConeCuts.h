#pragma once
// Cuts that keep a flattening of the island's pieces from stretching and bending them: paths from the
// inside of a piece to its border, so that what the flattening must change lies on the border, where
// it is free. The pieces must be disks (CompleteCutToDisks). Island SubIDs.

#include "ormundlib/islands/CSubMesh.h"

namespace NOMD {

class CProgress;

// Out to the points where flattening would stretch most. The log scale factor u of the pieces'
// conformal flattening with their borders held is solved on their inner vertices (the cotangent
// Laplacian against the angle defects); while the largest |u| passes the limit, the shortest path
// from that vertex, and from the other peaks of |u| as high as a quarter of it (32 at most), to the
// border of its piece is cut, and u is solved again, at most rounds times. Stops early when the
// engine asks to.
void CutToCones(const CSubMesh& island, CProgress& progress, CSubMesh::IDs& cuts, double limit,
                unsigned rounds);

} // namespace NOMD
