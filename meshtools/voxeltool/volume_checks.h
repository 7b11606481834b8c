#pragma once
// Argument checks made before any grid is touched, and the report of a refusal or a library error.

#include <openvdb/openvdb.h>

#include <cstdint>

namespace voxeltool {

// The largest number of voxels a conversion may span (the dense box around the input at the voxel size,
// with its band); larger conversions are refused rather than run out of memory.
std::uint64_t VoxelCountCap();
void SetVoxelCountCap(std::uint64_t cap);

bool ValidVoxelSize(float voxelSize);
bool ValidHalfWidth(float halfWidth);
// Voxels of a dense box of `extent` world units per axis at `voxelSize`, with `halfWidth` voxels of band
// on each side; saturates instead of overflowing.
std::uint64_t EstimatedVoxels(const openvdb::Vec3d& extent, double voxelSize, double halfWidth);

// Logs "<operation>: <text>" as an error in the host log.
void ReportFailure(const char* operation, const char* text);

// A level set the level-set tools accept: a float grid of the level-set class with uniform voxels.
bool UsableLevelSet(const openvdb::FloatGrid& grid, const char* operation);

} // namespace voxeltool

namespace voxeltool {

// Runs one operation; a library error ends it with false and a log entry naming the operation.
template <class Operation>
bool Guarded(const char* name, Operation&& operation) {
    try {
        return operation();
    } catch (const openvdb::Exception& e) {
        ReportFailure(name, e.what());
        return false;
    }
}

} // namespace voxeltool
