// The geodesic strategy's steps: voxel levels, distances through the volume, weights and smoothing.

#include "meshtools/weightkit/binding/strategies.h"
#include "meshtools/weightkit/tests/test_meshes.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

using namespace ZarnSDK::shapecoreBind;
using namespace ZarnSDK::shapecoreBind::Algorithm;
namespace C = ZarnSDK::shapecoreBind::Collision;
using weightkit_test::GLTest;

struct Quiet : IProgress {
    void begin(const char*, std::uint32_t, std::uint32_t) override {}
    void end() override {}
    void setRange(std::uint32_t, std::uint32_t) override {}
    bool update(std::uint32_t) override { return false; }
    bool isCancelled() override { return false; }
};

// The voxel volume of a mesh with its distances to every bone.
struct Volume {
    Volume(BindMesh& mesh, BindSkeleton& skeleton, int res) {
        prepareForBind(mesh, skeleton, BindKind::Geodesic);
        buildOctree(&progress, mesh, skeleton, res, octree);
        computeVoxelGrids(&progress, mesh, res, true, grids, timer);
        extractSparseVoxels(octree, grids, voxels, leaves);
        identifyBoneVoxels(&progress, voxels, skeleton, octree, leaves, bones);
        computeGeodesicDistances(&progress, voxels, bones, 4.0f);
    }
    Quiet progress;
    BindTimer timer;
    C::Octree octree;
    std::vector<VoxelGrid> grids;
    VoxelList voxels;
    LeafMap leaves;
    BoneVoxelSets bones;
};

class Geodesic : public GLTest {};

TEST_F(Geodesic, DistancesInABoxAreStraightWithinAVoxel) {
    BindMesh box = weightkit_test::ToBindMesh(weightkit_test::Box({0, 0, 0}, {1, 1, 1}));
    BindSkeleton skeleton;
    const auto at = weightkit_test::JointAt(0.5, 0.5, 0.5);
    skeleton.addJoint("centre", at.data(), "");
    constexpr int res = 32;
    Volume volume(box, skeleton, res);
    ASSERT_EQ(volume.grids.size(), 6u);
    ASSERT_FALSE(volume.voxels.empty());
    const double cell = 1.00002 / res;
    const C::Point joint = skeleton.position(0);
    double worst = 0;
    int inside = 0;
    for (const auto& v : volume.voxels) {
        if (v.kind != 1)
            continue;
        ++inside;
        const double straight = glm::length(v.leaf->box().centre() - joint);
        worst = std::max(worst, std::fabs(double(v.distances[0]) - straight));
    }
    EXPECT_GT(inside, 100);
    EXPECT_LT(worst, cell) << "worst " << worst / cell << " cells";
}

} // namespace
