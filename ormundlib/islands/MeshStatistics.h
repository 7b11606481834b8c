#pragma once
// The computed statistics members of the mesh with islands.

namespace NOMD {

class CMultiMeshUV;

// "Quality": border lengths, selected vertices and the mean relative scales, on every read.
void AddQualityStatistics(CMultiMeshUV& mesh);
// Counts, boxes, surfaces, scale extremes and the memory estimate, each recomputed after its
// sources changed.
void AddIslandStatistics(CMultiMeshUV& mesh);

} // namespace NOMD
