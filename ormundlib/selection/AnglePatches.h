#pragma once
// Angle patches of an island: connected polygons whose normals stay within an angle (of the seed
// polygon, or of the neighbour they are reached from), the small ones merged into a neighbour, and
// the island edges between two patches. Island-local indices; 3D lengths and areas.

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace NOMD {

class CProgress;
class CSubMesh;

using PatchList = std::vector<std::unordered_set<unsigned>>;
using PatchMap = std::vector<std::int32_t>;

void GrowAnglePatches(const CSubMesh& island, double angle, PatchList& patches, bool compareWithSeed);
PatchMap BuildPatchMap(const CSubMesh& island, const PatchList& patches);
std::vector<unsigned> CountPatchPolys(const CSubMesh& island, const PatchMap& map, unsigned patchNB);
std::vector<double> SumPatchAreas(const CSubMesh& island, const PatchMap& map, unsigned patchNB);
// Edges between two patches (one of them the filter unless it is -1); with frontier, also the
// edges without exactly two triangles.
std::vector<unsigned> GetPatchBorderEdges(const CSubMesh& island, const PatchMap& map, bool frontier,
                                          std::int32_t filter);
// Merges the patch with the fewest polygons into the neighbour with the longest shared border while
// it has fewer than minPolys.
void MergeSmallPatchesByPolyNum(const CSubMesh& island, CProgress& progress, unsigned minPolys, PatchMap& map);
// Merges the smallest patch into its longest-bordering neighbour while its area over the largest
// patch's stays below minRatio.
void MergeSmallPatchesByRatio(const CSubMesh& island, CProgress& progress, double minRatio, PatchMap& map);
void SegmentPatchesByPolyNum(const CSubMesh& island, CProgress& progress, std::vector<unsigned>& edges, double angle,
                             std::int32_t minPolys);
void SegmentPatchesByRatio(const CSubMesh& island, CProgress& progress, std::vector<unsigned>& edges, double angle,
                           double minRatio);

} // namespace NOMD
