// Island contraction and its volume measure, against CGAL's volumes on closed demo meshes.

#include "SeamTestUtil.h"
#include "ormundlib/progress/CProgress.h"
#include "ormundlib/selection/MeshContraction.h"

#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/boost/graph/helpers.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace NOMD;
using namespace NOMD::test;

TEST(IslandVolume, MatchesCgalOnClosedMeshesAndCapsHoles) {
    for (const char* name : {"elephant.off", "cube_quad.off", "hand.off"}) {
        const SSoup soup = ReadOffSoup(DemoMesh(name));
        ASSERT_FALSE(soup.polygons.empty()) << name;
        const CgalMesh cgal = ToCgal(soup);
        // An open mesh has no enclosed volume for CGAL to measure, so the comparison stops here if
        // the mesh has a border.
        ASSERT_TRUE(CGAL::is_closed(cgal)) << name;
        CMultiMeshUV m;
        Build(m, soup);
        ASSERT_EQ(m.GetIslandNB(), 1u) << name;
        const double expected = CGAL::Polygon_mesh_processing::volume(cgal);
        // An empty list stands for the island's own positions; the later calls pass one position
        // per island vertex, in island order, to measure another shape with the same faces.
        const double got = ComputeIslandVolume(*m.GetUpdatedIsland(0), {});
        EXPECT_NEAR(got, expected, 1e-9 * std::fabs(expected) + 1e-12) << name;
        // A shifted copy of the positions encloses the same volume.
        const CSubMesh& island = *m.GetUpdatedIsland(0);
        std::vector<CVector3> moved;
        for (unsigned i = 0; i < island.GetVertNB(); ++i)
            moved.push_back(island.GetVert(i).GetXYZ() + CVector3(3, -2, 5));
        // The bound is looser than the one above because the shift itself rounds each coordinate.
        EXPECT_NEAR(ComputeIslandVolume(island, moved), expected, 1e-6 * std::fabs(expected)) << name;
    }
    // The cube without its last face: the hole's cap restores the volume, wherever the cube sits.
    SSoup open = ReadOffSoup(DemoMesh("cube_quad.off"));
    // The reference volume has to be taken before a face is removed, while the mesh is still
    // closed.
    const double closed = CGAL::Polygon_mesh_processing::volume(ToCgal(open));
    open.polygons.pop_back();
    // The signed volume under an open surface depends on where the origin lies, so moving the cube
    // away from it would reveal a hole left without a cap.
    for (CVector3& p : open.positions)
        p += CVector3(10, 20, -30);
    CMultiMeshUV m;
    Build(m, open);
    EXPECT_NEAR(ComputeIslandVolume(*m.GetUpdatedIsland(0), {}), closed, 1e-9);
}

TEST(Contraction, ProgressByVolumeRatio) {
    // The expected values follow -log10(ratio) / 4 held between 0 and 1: 1e-2 gives 2 / 4 = 0.5,
    // 1e-6 would give 1.5 and is cut to 1, and 2 would be negative and gives 0. Ratios of 0 and
    // below have no logarithm and count as finished.
    const struct {
        double ratio, progress;
    } cases[] = {{1, 0}, {1e-1, 0.25}, {1e-2, 0.5}, {1e-3, 0.75}, {1e-4, 1}, {1e-6, 1}, {2, 0}, {0, 1}, {-1, 1}};
    for (const auto& c : cases)
        EXPECT_NEAR(ContractionProgress(c.ratio), c.progress, 1e-12) << c.ratio;
}

TEST(Contraction, ContractsClosedIslandToAFractionOfItsVolume) {
    const SSoup soup = ReadOffSoup(DemoMesh("elephant.off"));
    CMultiMeshUV m;
    Build(m, soup);
    const CSubMesh& island = *m.GetUpdatedIsland(0);
    const std::vector<CVector3> before = [&] {
        std::vector<CVector3> p;
        for (unsigned i = 0; i < island.GetVertNB(); ++i)
            p.push_back(island.GetVert(i).GetXYZ());
        return p;
    }();
    SProgressRecorder sink;
    CProgress progress(&sink);
    SMeshContraction c;
    ASSERT_TRUE(c.Contract(island, progress, -1));
    ASSERT_EQ(c.Positions.size(), island.GetVertNB());
    // Contract works on positions relative to the centre of the bounding box, so the starting
    // volume is measured in that same frame.
    const CVector3 centre = island.CompBBox3D().GetCenter();
    std::vector<CVector3> centred;
    for (const CVector3& p : before)
        centred.push_back(p - centre);
    const double v0 = ComputeIslandVolume(island, centred);
    // 1e-4 is the ratio at which ContractionProgress reaches 1. The absolute value is needed
    // because a nearly collapsed surface may enclose a slightly negative volume.
    EXPECT_LE(std::fabs(ComputeIslandVolume(island, c.Positions) / v0), 1e-4);
    ASSERT_GE(sink.reports.size(), 3u);
    EXPECT_EQ(sink.reports.front(), 0);
    EXPECT_EQ(sink.reports.back(), 1);
    // The reports are not required to grow from one to the next, only to stay at 0 or above.
    for (std::size_t i = 1; i < sink.reports.size(); ++i)
        EXPECT_GE(sink.reports[i], 0);
    // The island keeps its shape.
    for (unsigned i = 0; i < island.GetVertNB(); ++i)
        ASSERT_EQ(island.GetVert(i).GetXYZ(), before[i]);

    // One iteration when limited to one: 0, the iteration's ratio, 1.
    SProgressRecorder once;
    CProgress p1(&once);
    SMeshContraction one;
    EXPECT_TRUE(one.Contract(island, p1, 1));
    EXPECT_EQ(once.reports.size(), 3u);
    // The volume is still above the final ratio here, so this run succeeded by reaching its
    // iteration limit and not by shrinking far enough.
    EXPECT_GT(ComputeIslandVolume(island, one.Positions) / v0, 1e-4);
}

TEST(Contraction, FlatIslandHasNothingToContract) {
    CMultiMeshUV m;
    Build(m, QuadGrid(4, 4));
    const CSubMesh& island = *m.GetUpdatedIsland(0);
    SMeshContraction c;
    CProgress progress;
    // A flat grid encloses no volume, so there is no starting volume to form a ratio with.
    // Contract reports false but still fills Positions.
    EXPECT_FALSE(c.Contract(island, progress, -1));
    // The start positions, centred, stay.
    const CVector3 centre = island.CompBBox3D().GetCenter();
    ASSERT_EQ(c.Positions.size(), island.GetVertNB());
    for (unsigned i = 0; i < island.GetVertNB(); ++i)
        EXPECT_EQ(c.Positions[i], island.GetVert(i).GetXYZ() - centre);
}
