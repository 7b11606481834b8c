#pragma once
// Checks of the caller's face lists before anything is kept; a list that does not describe faces over
// its vertex range throws the host SDK's OutOfRangeException naming the face and corner.

#include "geometry/geo_span.h"

#include <cstdint>
#include <vector>

namespace ZarnSDK::topocheck {

void CheckFaceLists(geo::span<const int> corners, geo::span<const int> offsets, std::uint64_t vertexCount);
void CheckPhysicalFaces(geo::span<const int> corners, int vertexCount, const std::vector<int>& inputOffsets);

} // namespace ZarnSDK::topocheck
