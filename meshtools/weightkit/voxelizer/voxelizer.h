#pragma once
// Which cells of a grid over the mesh bounds touch the surface (on the processor) and which lie
// inside the mesh (on the graphics card, slice by slice along each axis, with a vote of the three
// axes). When the graphics card cannot do its part, the interior is decided on the processor by
// winding numbers instead, and stderr says why.

#include "meshtools/weightkit/binding/bind_interface.h"
#include "meshtools/weightkit/binding/bind_records.h"
#include "meshtools/weightkit/binding/voxel_grid.h"

#include <array>

namespace ZarnSDK::shapecoreBind {

void voxelizeBoundary(IProgress* progress, const BindMesh& mesh, VoxelBitGrid& grid);
// Cells already set stay set and are not decided again. With interiorFlag, a cell only one axis votes
// for is set when the winding number at its centre exceeds windingThreshold.
void voxelizeInterior(IProgress* progress, const BindMesh& mesh, VoxelBitGrid& grid, bool interiorFlag,
                      float windingThreshold);
// The processor's interior: every clear cell whose region, bounded by set cells, has a winding number
// above one half at its first cell's centre.
void voxelizeInteriorOnProcessor(IProgress* progress, const BindMesh& mesh, VoxelBitGrid& grid);

// About 1 inside a closed mesh wound counter-clockwise seen from outside, 0 outside.
float windingNumber(const BindMesh& mesh, const float point[3]);

using Matrix4f = std::array<float, 16>; // column-major
Matrix4f lookAt(const std::array<float, 3>& eye, const std::array<float, 3>& target,
                const std::array<float, 3>& up);
Matrix4f ortho(float left, float right, float bottom, float top, float zNear, float zFar);

} // namespace ZarnSDK::shapecoreBind
