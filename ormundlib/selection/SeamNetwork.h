#pragma once
// Seam network of one island: the cheapest seam path between every pair of seed vertices, the pairs
// of a minimum spanning forest of the seeds (weighed by the 3D length of their paths) kept, and the
// union of their edges returned. Island SubIDs throughout.

#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/kernels/SelectionGeometry.h"

#include <string>
#include <vector>

namespace NOMD {

class CProgress;
class CSpanningTree;

// paths[n][k]: the edges of the cheapest path from unique seed n to unique seed k.
using SeedPaths = std::vector<std::vector<CSubMesh::IDs>>;

// The factors' first list is never crossed, the second favoured. An edge used by two kept paths is
// listed twice. Seeds may repeat; seeds no path reaches make trees of their own.
void JoinSeedsBySeams(const CSubMesh& island, CProgress& progress, const CSubMesh::IDs& seeds, CSubMesh::IDs& out,
                      const SSeamFactors& factors, const std::string& protectMapName);

// Steps of JoinSeedsBySeams. The unique seeds are taken from the first list, then the second; a stop
// request leaves the rows computed so far.
void ComputeSeedPaths(const CSubMesh& island, CProgress& progress, const CSubMesh::IDs& first,
                      const CSubMesh::IDs& second, SeedPaths& paths, const SSeamFactors& factors,
                      const std::string& protectMapName);
bool BuildSeedGraph(CSpanningTree& graph, const std::vector<std::vector<double>>& lengths);
void CollectTreePaths(const CSpanningTree& graph, const SeedPaths& paths, CSubMesh::IDs& out);

} // namespace NOMD
