// Booleans, offsets, filters and clearing, with the refusals that keep grids whole.

#include "meshtools/voxeltool/tests/voxel_fixtures.h"

#include <gtest/gtest.h>

#include <limits>

using namespace voxel_test;

namespace {

// A level set of voxel size 0.1 holding a sphere of that radius about c.
int Sphere(const Point3& c, float radius) {
    const int h = Prepare(0.1f);
    Tab<Point3> points;
    points.AppendItem(c);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function must return an int. After a failure the handle is still returned.
    EXPECT_TRUE(TheVDBInterface().PointsSRToVolume(points, radius, 0.1f, h));
    return h;
}

} // namespace

TEST(VoxelLevelSetOps, BooleansOfTwoSpheres) {
    // The spheres below span x from -2.5 to 0.5 and from -0.5 to 2.5, so each point lies at least
    // 0.5 inside a sphere it belongs to and 1.0 outside the other.
    const Point3 onlyA(-1.5f, 0, 0), both(0, 0, 0), onlyB(1.5f, 0, 0);
    const struct {
        int operation;
        bool a, both, b;
    } cases[] = {{0, true, true, true}, {1, true, false, false}, {2, false, true, false}};
    for (const auto& c : cases) {
        // The result is written into a, so each case needs fresh spheres. Operation 0 joins them,
        // 1 takes b out of a, and 2 keeps the overlap.
        const int a = Sphere(Point3(-1, 0, 0), 1.5f);
        const int b = Sphere(Point3(1, 0, 0), 1.5f);
        ASSERT_TRUE(TheVDBInterface().VolumeBoolean(a, b, c.operation)) << c.operation;
        EXPECT_EQ(InsideOf(a, onlyA), c.a) << c.operation;
        EXPECT_EQ(InsideOf(a, both), c.both) << c.operation;
        EXPECT_EQ(InsideOf(a, onlyB), c.b) << c.operation;
        EXPECT_TRUE(TheVDBInterface().Grid(b)); // B keeps its handle
    }
}

TEST(VoxelLevelSetOps, BooleanRefusalsKeepBothGrids) {
    VDBInterface& vdb = TheVDBInterface();
    const int a = Sphere(Point3(0, 0, 0), 1.0f);
    const int b = Sphere(Point3(0.5f, 0, 0), 1.0f);
    const auto countA = ActiveCount(a), countB = ActiveCount(b);
    EXPECT_FALSE(vdb.VolumeBoolean(a, b, 3));
    EXPECT_FALSE(vdb.VolumeBoolean(a, a, 0));
    EXPECT_FALSE(vdb.VolumeBoolean(a, 999999, 0));
    // Changing the class touches metadata only, so the voxel counts below still apply. It comes
    // last because the earlier refusals must not be owed to the class.
    vdb.Grid(b)->setGridClass(openvdb::GRID_FOG_VOLUME);
    EXPECT_FALSE(vdb.VolumeBoolean(a, b, 0));
    EXPECT_EQ(ActiveCount(a), countA);
    EXPECT_EQ(ActiveCount(b), countB);
}

TEST(VoxelLevelSetOps, DilateAndErodeMoveTheSurface) {
    VDBInterface& vdb = TheVDBInterface();
    const int grown = Sphere(Point3(0, 0, 0), 1.0f);
    // The surface moves from 1.0 to 1.3, so 1.2 is now inside. The erosion below moves it to 0.7,
    // between the two points tested there.
    ASSERT_TRUE(vdb.DilateVolume(grown, 0.3f, -1));
    EXPECT_TRUE(InsideOf(grown, Point3(1.2f, 0, 0)));
    const int shrunk = Sphere(Point3(0, 0, 0), 1.0f);
    ASSERT_TRUE(vdb.ErodeVolume(shrunk, 0.3f, -1));
    EXPECT_FALSE(InsideOf(shrunk, Point3(0.8f, 0, 0)));
    EXPECT_TRUE(InsideOf(shrunk, Point3(0.6f, 0, 0)));
}

TEST(VoxelLevelSetOps, FilterRefusalsLeaveTheGrid) {
    VDBInterface& vdb = TheVDBInterface();
    const int h = Sphere(Point3(0, 0, 0), 1.0f);
    const auto before = ActiveCount(h);
    const float inf = std::numeric_limits<float>::infinity();
    // A mask handle of -1 means no mask, but an unknown handle is refused rather than treated as
    // no mask.
    EXPECT_FALSE(vdb.DilateVolume(h, 0.2f, 999999));
    EXPECT_FALSE(vdb.DilateVolume(h, inf, -1));
    EXPECT_FALSE(vdb.ErodeVolume(h, std::numeric_limits<float>::quiet_NaN(), -1));
    EXPECT_FALSE(vdb.FilterVolume(h, 3, 1, -1));
    EXPECT_FALSE(vdb.FilterVolume(h, 0, 0, -1));
    EXPECT_FALSE(vdb.FilterVolume(h, 1, -4, -1));
    // Set only after the argument checks above, since from here on the class alone is reason
    // enough to refuse.
    vdb.Grid(h)->setGridClass(openvdb::GRID_UNKNOWN);
    EXPECT_FALSE(vdb.FilterVolume(h, 0, 1, -1)); // the library would throw here
    EXPECT_FALSE(vdb.DilateVolume(h, 0.1f, -1));
    EXPECT_EQ(ActiveCount(h), before);
}

TEST(VoxelLevelSetOps, EachFilterKeepsASmoothSphere) {
    for (int type : {0, 1, 2}) {
        const int h = Sphere(Point3(0, 0, 0), 1.0f);
        // A mask grid with no active voxels, so this test passes a real mask handle where the
        // others pass -1.
        const int mask = Prepare(0.1f);
        ASSERT_TRUE(TheVDBInterface().FilterVolume(h, type, 1, mask)) << type;
        EXPECT_TRUE(InsideOf(h, Point3(0.8f, 0, 0))) << type;
        EXPECT_FALSE(InsideOf(h, Point3(1.2f, 0, 0))) << type;
    }
}

TEST(VoxelLevelSetOps, ClearKeepsHandleTransformAndBackground) {
    VDBInterface& vdb = TheVDBInterface();
    const int h = Sphere(Point3(0, 0, 0), 1.0f);
    ASSERT_TRUE(vdb.ClearVolume(h));
    auto grid = vdb.Grid(h);
    EXPECT_NEAR(grid->voxelSize()[0], 0.1, 1e-7);
    EXPECT_FLOAT_EQ(grid->background(), 0.3f);
    // Starts with faces, so the zero count below shows that an empty grid replaces the old mesh
    // content.
    Mesh out = Cube(Point3(0, 0, 0), 1.0f);
    Matrix3 tm;
    ASSERT_TRUE(vdb.VolumeToMesh(h, out, tm, 0.0f, false));
    EXPECT_EQ(out.getNumFaces(), 0);
    EXPECT_FALSE(vdb.ClearVolume(999999));
}
