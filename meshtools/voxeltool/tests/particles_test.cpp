// Spheres around points and the inside tests.

#include "meshtools/voxeltool/tests/voxel_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace voxel_test;

TEST(VoxelParticles, OneSphereInAPreparedGrid) {
    // The grid has a voxel size of 0.5 while the call below passes 1.0 as its third argument, and
    // it still succeeds. MeshToVolume, in contrast, refuses a size other than the grid's.
    const int h = Prepare(0.5f, 3.0f);
    Tab<Point3*> points;
    Point3 origin(0, 0, 0);
    points.AppendItem(&origin);
    ASSERT_TRUE(TheVDBInterface().PointsSRToVolume(points, 2.0f, 1.0f, h));
    EXPECT_TRUE(InsideOf(h, Point3(0, 0, 0)));
    EXPECT_FALSE(InsideOf(h, Point3(3, 0, 0)));
    // This point lies between the voxels at 1.5, with distance -0.5, and 2.0, with distance 0, so
    // the nearest voxel alone would not show it as inside.
    EXPECT_TRUE(InsideOf(h, Point3(1.9f, 0, 0)));
}

TEST(VoxelParticles, BadTablesChangeNothing) {
    VDBInterface& vdb = TheVDBInterface();
    const int h = Prepare(0.5f);
    Tab<Point3> three;
    for (float x : {0.0f, 1.0f, 2.0f})
        three.AppendItem(Point3(x, 0, 0));
    Tab<float> two;
    two.AppendItem(1.0f);
    two.AppendItem(1.0f);
    // Three points with two radii: the tables must have the same length.
    EXPECT_FALSE(vdb.PointsMRToVolume(three, two, 1.0f, h));
    Mesh out = Cube(Point3(0, 0, 0), 1.0f);
    EXPECT_FALSE(vdb.MeshPointsMultiRadius(three, two, 0.5f, out, 0.0f, false));
    // Still the 12 triangles of the original cube, so the refused call did not touch the output
    // mesh.
    EXPECT_EQ(out.getNumFaces(), 12);
    EXPECT_FALSE(vdb.PointsSRToVolume(three, std::numeric_limits<float>::quiet_NaN(), 1.0f, h));
    Tab<Point3> nowhere;
    nowhere.AppendItem(Point3(std::numeric_limits<float>::infinity(), 0, 0));
    EXPECT_FALSE(vdb.PointsSRToVolume(nowhere, 1.0f, 1.0f, h));
    EXPECT_FALSE(vdb.MeshPointsSingleRadius(three, 1.0f, 0.0f, out, 0.0f, false));
    EXPECT_FALSE(vdb.PointsSRToVolume(three, 1.0f, 1.0f, 999999));
    EXPECT_EQ(ActiveCount(h), 0u);

    // No points is valid input. The grid call succeeds, and the mesh call replaces the old cube
    // with an empty mesh.
    Tab<Point3> none;
    EXPECT_TRUE(vdb.PointsSRToVolume(none, 1.0f, 1.0f, h));
    EXPECT_TRUE(vdb.MeshPointsSingleRadius(none, 1.0f, 0.5f, out, 0.0f, false));
    EXPECT_EQ(out.getNumFaces(), 0);
}

TEST(VoxelParticles, MeshAroundOnePointIsASphere) {
    Tab<Point3> points;
    const Point3 c(1, 2, 3);
    points.AppendItem(c);
    Mesh out;
    ASSERT_TRUE(TheVDBInterface().MeshPointsSingleRadius(points, 5.0f, 1.0f, out, 0.0f, false));
    ASSERT_GT(out.getNumFaces(), 100);
    // Half a voxel of tolerance around the radius.
    for (const Point3& v : out.verts)
        ASSERT_NEAR((v - c).Length(), 5.0f, 0.5f);
}

TEST(VoxelParticles, TableTestMatchesOnePointTests) {
    VDBInterface& vdb = TheVDBInterface();
    const int h = Prepare(0.2f);
    Mesh cube = Cube(Point3(-1, -1, -1), 2.0f);
    Matrix3 tm;
    ASSERT_TRUE(vdb.MeshToVolume(cube, 0.2f, h, tm));
    std::mt19937 random(3);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    Tab<Point3> values;
    // Sized up front because the table of pointers keeps the addresses of its elements, which a
    // growing vector would move.
    std::vector<Point3> store(5000);
    Tab<Point3*> pointers;
    for (Point3& p : store) {
        p = Point3(u(random), u(random), u(random));
        values.AppendItem(p);
        pointers.AppendItem(&p);
    }
    // Only the table of values gets this extra point, at index 5000. A point that is not a number
    // must come out as outside.
    values.AppendItem(Point3(std::numeric_limits<float>::quiet_NaN(), 0, 0));
    // Starts with the wrong size and every bit set, so stale bits would show up as points inside.
    BitArray byValue(100), byPointer;
    byValue.SetAll();
    ASSERT_TRUE(vdb.TestPointsInsideLevelSet(h, values, byValue));
    ASSERT_TRUE(vdb.TestPointsInsideLevelSet(h, pointers, byPointer));
    ASSERT_EQ(byValue.GetSize(), 5001);
    EXPECT_FALSE(byValue[5000]);
    ASSERT_EQ(byPointer.GetSize(), 5000);
    // An empty pointer is a point nowhere: outside, and no sphere.
    Tab<Point3*> holed = pointers;
    holed[7] = nullptr;
    BitArray byHoled;
    ASSERT_TRUE(vdb.TestPointsInsideLevelSet(h, holed, byHoled));
    EXPECT_FALSE(byHoled[7]);
    EXPECT_EQ(byHoled[8], byPointer[8]);
    // The refusal must leave the grid alone, because the loop below still compares against it.
    EXPECT_FALSE(vdb.PointsSRToVolume(holed, 0.5f, 0.2f, h));
    for (int i = 0; i < 5000; ++i) {
        bool one = false;
        ASSERT_TRUE(vdb.TestPointInsideLevelSet(h, store[size_t(i)], one));
        ASSERT_EQ(byValue[i], one) << i;
        ASSERT_EQ(byPointer[i], one) << i;
    }
    Tab<Point3> none;
    EXPECT_TRUE(vdb.TestPointsInsideLevelSet(h, none, byValue));
    // An empty table shrinks the result to nothing instead of leaving the 5001 old bits.
    EXPECT_EQ(byValue.GetSize(), 0);
    EXPECT_FALSE(vdb.TestPointsInsideLevelSet(999999, none, byValue));
}
