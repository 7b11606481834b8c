#pragma once
// Host meshes to level sets and back: the module's exported workers.

#include "geometry/matrix3.h"
#include "platform/zkernel/bailout.h"
#include "platform/ztrimesh/mesh.h"

#include <openvdb/openvdb.h>

#include <atomic>

#define VOXELTOOL_EXPORT __attribute__((visibility("default")))

// Asked by the library's conversions from their worker threads: once the host asked for a bail-out, or
// Escape was seen down with the host's main window in front, every later question of the same conversion
// is answered yes.
class VDBInterrupter {
public:
    explicit VDBInterrupter(const ZarnSDK::Util::BailOutManager* bailOut) : bailOut_(bailOut) {}
    void start(const char* = nullptr) {}
    void end() {}
    bool wasInterrupted(int percent = -1);
    bool Interrupted() const { return flag_.load(std::memory_order_relaxed); }

private:
    const ZarnSDK::Util::BailOutManager* bailOut_;
    std::atomic<bool> flag_{false};
};

// Converts the mesh (its vertices transformed by tm) into `grid`, a level set in world units, by a
// union with what the grid holds. The grid keeps its transform, background, class and name. False,
// with the grid unchanged, when interrupted, refused (voxel size not the grid's, half width, voxel
// count, faces past the vertices) or when the library fails.
VOXELTOOL_EXPORT bool MeshToVolumeWorker(const Mesh& meshIn, float voxelSize, float halfWidth,
                                         openvdb::FloatGrid::Ptr& grid, const Matrix3& tm);
// Replaces meshOut by the zero isosurface of grid, its points transformed by tm. The float is not read.
VOXELTOOL_EXPORT bool VolumeToMeshWorker(const openvdb::FloatGrid::Ptr& grid, float unused, Mesh& meshOut,
                                         const Matrix3& tm, float adaptivity, bool relaxDisoriented);
// Remeshes meshIn into meshOut through a level set of that voxel size and half width; meshOut is left
// as it was when the conversion is interrupted or refused.
VOXELTOOL_EXPORT bool MeshToVolumeToMeshWorker(const Mesh& meshIn, float voxelSize, float halfWidth,
                                               Mesh& meshOut, float adaptivity, bool relaxDisoriented);

namespace voxeltool {

// A new level set of the mesh in `transform` (world distances); null when refused or interrupted.
openvdb::FloatGrid::Ptr BuildLevelSetFromMesh(const Mesh& meshIn, const openvdb::math::Transform& transform,
                                              float halfWidth, const Matrix3& tm, const char* operation);
// The mesher's surface of grid into meshOut; points transformed by tm when given.
void MeshFromIsosurface(const openvdb::FloatGrid& grid, Mesh& meshOut, const Matrix3* tm, float adaptivity,
                        bool relaxDisoriented);

} // namespace voxeltool
