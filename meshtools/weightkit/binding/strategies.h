#pragma once
// The two binding strategies and the options that carry a request to each.

#include "meshtools/weightkit/binding/bind_interface.h"
#include "meshtools/weightkit/binding/bind_records.h"
#include "meshtools/weightkit/binding/sparse_voxels.h"

#include <cstdint>

namespace ZarnSDK::shapecoreBind::Algorithm {

struct GeodesicSparseVoxelOptions : IBindOptions {
    std::int32_t resolution = 64;
    std::int32_t influenceLimit = 4;
    float falloff = 0.0f;
    bool interiorFlag = true;
    float falloffLow = 5.0f;
    float falloffHigh = 30.0f;
    float boundaryFactor = 4.0f;
    std::int32_t smoothIterations = 4;
};

struct HeatmapOptions : IBindOptions {
    std::int32_t influenceLimit = 4;
    float falloff = 0.0f;
};

class GeodesicSparseVoxelBind final : public IBindStrategy {
public:
    // Any resolution that is no power of two within 2 to 1024 gives an empty result.
    WeightLists Bind(const BindMesh& mesh, BindSkeleton& skeleton, const IBindOptions* options,
                     IProgress* progress) override;
};

class HeatmapBind final : public IBindStrategy {
public:
    WeightLists Bind(const BindMesh& mesh, BindSkeleton& skeleton, const IBindOptions* options,
                     IProgress* progress) override;
};

// The steps of the geodesic strategy.
void buildOctree(IProgress* progress, const BindMesh& mesh, const BindSkeleton& skeleton, int resolution,
                 Collision::Octree& octree);
void computeWeights(const Collision::Octree& octree, const BindMesh& mesh, const BindSkeleton& skeleton,
                    const LeafMap& leaves, std::uint32_t boneCount, double exponent, WeightLists& weights);
void smoothWeights(WeightLists& weights, const BindMesh& mesh, std::uint32_t boneCount, int iterations,
                   float alpha);

} // namespace ZarnSDK::shapecoreBind::Algorithm

namespace ZarnSDK::shapecoreBind {

// A requested voxel resolution rounded up to a power of two, or 0 outside 2 to 1024.
int usableResolution(int requested);
// Smoothing passes for a resolution.
int smoothingPasses(int resolution);

} // namespace ZarnSDK::shapecoreBind
