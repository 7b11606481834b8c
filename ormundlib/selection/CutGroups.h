#pragma once
// Joining an island's cuts into one connected set: the edges that must be cut anyway (chosen border
// kinds, the symmetry plane, the caller's edges) are grouped by shared vertices, and the cheapest
// seam paths of a minimum spanning tree over the groups join them.

#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/kernels/SelectionGeometry.h"

#include <string>

namespace NOMD {

// Appends the joining edges (SubIDs) to out; nothing with fewer than two groups or no path.
void ConnectCutGroups(const CSubMesh& island, CSubMesh::IDs& out, const SSeamFactors& factors,
                      const std::string& mapName, bool includeSelected, bool includeFrontier, bool includeSeam);

} // namespace NOMD
