// The geodesic strategy's steps: voxel levels, distances through the volume, weights and smoothing.

#include "meshtools/weightkit/binding/strategies.h"
#include "meshtools/weightkit/binding/weight_lists.h"
#include "meshtools/weightkit/tests/test_meshes.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

using namespace ZarnSDK::shapecoreBind;
using namespace ZarnSDK::shapecoreBind::Algorithm;
namespace C = ZarnSDK::shapecoreBind::Collision;
using weightkit_test::GLTest;

using Quiet = weightkit_test::QuietProgress;

// The voxel volume of a mesh with its distances to every bone.
struct Volume {
    // Runs the binding steps up to the distances, in the one order that works: each call fills
    // members that later calls read. The octree comes before the sparse voxels, the voxels and
    // leaf map before the bones are placed in them, and the bone voxels before distances can
    // spread from them.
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
    // The voxels point at leaves of this tree, as the tests' use of v.leaf shows, so it has to
    // live as long as they are read.
    C::Octree octree;
    std::vector<VoxelGrid> grids;
    VoxelList voxels;
    LeafMap leaves;
    BoneVoxelSets bones;
};

class Geodesic : public GLTest {};

// A box is convex, so the shortest path inside it from the joint to a voxel is the straight line,
// which gives an exact value to compare with.
TEST_F(Geodesic, DistancesInABoxAreStraightWithinAVoxel) {
    BindMesh box = weightkit_test::ToBindMesh(weightkit_test::Box({0, 0, 0}, {1, 1, 1}));
    BindSkeleton skeleton;
    const auto at = weightkit_test::JointAt(0.5, 0.5, 0.5);
    skeleton.addJoint("centre", at.data(), "");
    constexpr int res = 32;
    Volume volume(box, skeleton, res);
    // One grid per halving of the resolution: 32, 16, 8, 4, 2 and 1 make six.
    ASSERT_EQ(volume.grids.size(), 6u);
    ASSERT_FALSE(volume.voxels.empty());
    // The box has edge 1, so a voxel is about 1/32 = 0.03125 wide, and that width is the error
    // allowed.
    const double cell = 1.00002 / res;
    const C::Point joint = skeleton.position(0);
    double worst = 0;
    int inside = 0;
    for (const auto& v : volume.voxels) {
        // Voxels of any other kind are left out of the comparison. The count of those measured is
        // checked after the loop, so that it cannot pass by skipping everything.
        if (v.kind != 1)
            continue;
        ++inside;
        // With a single joint in the skeleton, entry 0 of the distances belongs to it.
        const double straight = glm::length(v.leaf->box().centre() - joint);
        worst = std::max(worst, std::fabs(double(v.distances[0]) - straight));
    }
    EXPECT_GT(inside, 100);
    EXPECT_LT(worst, cell) << "worst " << worst / cell << " cells";
}

TEST(GeodesicWeights, VerticesNoBoneReachesGoWhollyToTheNearestBone) {
    // Two bones in a box: one inside, one outside it, and a vertex that lies in no voxel.
    BindMesh mesh = weightkit_test::ToBindMesh(weightkit_test::Box({0, 0, 0}, {1, 1, 1}));
    BindSkeleton skeleton;
    const auto inside = weightkit_test::JointAt(0.5, 0.5, 0.5), outside = weightkit_test::JointAt(5, 5, 5);
    skeleton.addJoint("in", inside.data(), "");
    skeleton.addJoint("out", outside.data(), "");
    Quiet progress;
    for (const bool withInside : {true, false}) {
        BindSkeleton bones;
        if (withInside)
            bones.addJoint("in", inside.data(), "");
        bones.addJoint("out", outside.data(), "");
        // Preparing the mesh takes it by non-const reference, so each round works on its own copy.
        BindMesh m = mesh;
        Volume volume(m, bones, 16);
        WeightLists w;
        computeWeights(volume.octree, m, bones, volume.leaves, std::uint32_t(bones.jointCount()), 5.0, w);
        ASSERT_EQ(w.size(), m.vertices.size());
        for (const auto& list : w) {
            // Each list holds an entry for every bone, even at weight zero. The outside bone is
            // added last in both rounds, so back() is its entry whether there are two bones or
            // one.
            ASSERT_EQ(list.size(), size_t(bones.jointCount()));
            // With the inside bone there, the outside one (no voxels) gets nothing; alone, it gets all.
            EXPECT_DOUBLE_EQ(list.back().weight, withInside ? 0.0 : 1.0);
        }
    }
}

TEST(GeodesicWeights, SmoothingAndTruncation) {
    // Two cells along each edge give 26 surface points. The lattice point at the middle belongs to
    // no outer face and is missing, so the vertex added next is a new one, with index 26.
    BindMesh mesh = weightkit_test::ToBindMesh(weightkit_test::GridBox({0, 0, 0}, {1, 1, 1}, 2));
    mesh.addVertex(0.5f, 0.5f, 0.5f); // in no triangle: no neighbours
    BindSkeleton skeleton;
    prepareForBind(mesh, skeleton, BindKind::Heatmap);
    const size_t n = mesh.vertices.size();
    WeightLists w(n);
    // Each vertex favours the bone given by the last digit of its index: 0.55 + 9 * 0.05 = 1, so
    // the lists start out normalized.
    for (size_t v = 0; v < n; ++v)
        for (std::uint32_t b = 0; b < 10; ++b)
            w[v].push_back({b, v % 10 == b ? 0.55 : 0.05});
    // Vertex 0 gets ten entries that sum to zero, the case where normalizing could divide by zero.
    w[0].assign(10, {0, 0.0});
    for (std::uint32_t b = 0; b < 10; ++b)
        w[0][b].bone = b;
    const WeightLists before = w;
    // Zero passes must leave the weights exactly as they were, hence the plain equality below.
    smoothWeights(w, mesh, 10, 0, 0.7f);
    EXPECT_EQ(w[5][5].weight, before[5][5].weight);
    smoothWeights(w, mesh, 10, 2, 0.7f);
    // Neighbours mostly favour other bones, so averaging with them pulls the peak of 0.55 down.
    EXPECT_LT(w[5][5].weight, before[5][5].weight);
    // The vertex without neighbours has nothing to average with and keeps its weight.
    EXPECT_DOUBLE_EQ(w[n - 1][(n - 1) % 10].weight, before[n - 1][(n - 1) % 10].weight);
    for (size_t v = 0; v < n; ++v) {
        double sum = 0;
        for (const auto& e : w[v]) {
            EXPECT_TRUE(std::isfinite(e.weight));
            sum += e.weight;
        }
        // This covers vertex 0 too: its sum was 0 before smoothing, so it must have taken weight
        // from its neighbours.
        EXPECT_NEAR(sum, 1.0, 1e-12) << v;
    }
    WeightLists all = before;
    // A limit of 0 means no limit, so all ten entries stay.
    truncateWeights(0, all);
    EXPECT_EQ(all[3].size(), 10u);
    // The four largest entries stay, in descending order. For vertex 3 they are 0.55 and three of
    // 0.05, together 0.70, so the sum of 1 checked below shows that the rest is scaled up again.
    truncateWeights(4, all);
    ASSERT_EQ(all[3].size(), 4u);
    EXPECT_EQ(all[3][0].bone, 3u);
    double sum = 0;
    for (size_t k = 0; k < 4; ++k) {
        sum += all[3][k].weight;
        if (k) {
            EXPECT_GE(all[3][k - 1].weight, all[3][k].weight);
        }
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    // A list that sums to zero stays zero instead of turning into NaN.
    std::vector<BoneWeight> zeros(3, {0, 0.0});
    normalizeWeights(zeros);
    EXPECT_EQ(zeros[1].weight, 0.0);
}

TEST_F(Geodesic, CancellingBeforeTheWeightsGivesNoLists) {
    struct CancelAt : weightkit_test::QuietProgress {
        // The first three polls answer no and the fourth and later ones yes, so the bind starts
        // its work and is then stopped partway.
        bool isCancelled() override { return ++asked > 3; }
        int asked = 0;
    } progress;
    BindMesh mesh = weightkit_test::ToBindMesh(weightkit_test::Box({0, 0, 0}, {1, 1, 1}));
    BindSkeleton skeleton;
    const auto at = weightkit_test::JointAt(0.5, 0.5, 0.5);
    skeleton.addJoint("j", at.data(), "");
    prepareForBind(mesh, skeleton, BindKind::Geodesic);
    GeodesicSparseVoxelOptions options;
    options.resolution = 16;
    // Standard output is captured and dropped, which keeps anything the bind prints out of the
    // test log.
    testing::internal::CaptureStdout();
    const WeightLists w = GeodesicSparseVoxelBind().Bind(mesh, skeleton, &options, &progress);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(w.empty());
    HeatmapOptions wrong;
    EXPECT_TRUE(GeodesicSparseVoxelBind().Bind(mesh, skeleton, &wrong, &progress).empty());
    options.resolution = 100;
    EXPECT_TRUE(GeodesicSparseVoxelBind().Bind(mesh, skeleton, &options, &progress).empty());
}

TEST(VoxelLevels, HalvingPerLevel) {
    EXPECT_EQ(levelCount(1), 1u);
    EXPECT_EQ(levelCount(2), 2u);
    EXPECT_EQ(levelCount(256), 9u);
    // A size that is no power of two counts as the next one up: 100 as 128, which halves down to 1
    // in 8 levels.
    EXPECT_EQ(levelCount(100), 8u);
    const auto pairs = [] {
        BindSkeleton s;
        const auto m = weightkit_test::JointAt(0, 0, 0);
        s.addJoint("root", m.data(), "");
        s.addJoint("a", m.data(), "root");
        s.addJoint("b", m.data(), "root");
        s.addJoint("c", m.data(), "a");
        return boneSegments(s);
    }();
    // Pairs come in joint order, one for each child. A joint without children, here 2 and 3, still
    // gets a pair, with kNoBone as its other end.
    EXPECT_EQ(pairs, (std::vector<BonePair>{{0, 1}, {0, 2}, {1, 3}, {2, kNoBone}, {3, kNoBone}}));
}

} // namespace
