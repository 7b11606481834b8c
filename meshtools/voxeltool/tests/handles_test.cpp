// Handles, the reset notification, clones and the published descriptor.

#include "meshtools/voxeltool/tests/voxel_fixtures.h"
#include "platform/zkernel/notify.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace voxel_test;

// Traced from a = 5: b is 6, the next handle is 7 although 5 is free again, and after the reset
// comes 8, because the reset drops the grids but not the counter. Only differences are compared,
// since other tests in the process may have taken numbers before.
TEST(VoxelHandles, NumbersRiseAndAreNeverReused) {
    VDBInterface& vdb = TheVDBInterface();
    const int a = Prepare(1.0f);
    const int b = Prepare(1.0f);
    EXPECT_EQ(b, a + 1);
    EXPECT_TRUE(vdb.DisposeVolume(a));
    EXPECT_FALSE(vdb.DisposeVolume(a));
    EXPECT_EQ(Prepare(1.0f), b + 1);

    BroadcastNotification(NOTIFY_SYSTEM_POST_RESET);
    EXPECT_EQ(vdb.HandleCount(), 0);
    EXPECT_FALSE(vdb.ClearVolume(b));
    EXPECT_EQ(Prepare(1.0f), b + 2);
}

TEST(VoxelHandles, PrepareRefusesSizesThatAreNoPositiveNumbers) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each row has one bad value beside a good one, so a wrongly accepted row points to the check
    // that let it through.
    const struct {
        float voxelSize, halfWidth;
    } cases[] = {{0.0f, 3.0f}, {-0.5f, 3.0f}, {nan, 3.0f}, {inf, 3.0f},
                 {1.0f, 0.0f}, {1.0f, -2.0f}, {1.0f, nan}};
    for (const auto& c : cases) {
        // A caller's old value: a refused call must not write to the handle.
        int handle = -7;
        EXPECT_FALSE(TheVDBInterface().PrepareVolume(handle, c.voxelSize, c.halfWidth)) << c.voxelSize;
        EXPECT_EQ(handle, -7);
    }
}

TEST(VoxelHandles, PreparedGridIsAnEmptyLevelSetOfThatVoxelSize) {
    auto grid = TheVDBInterface().Grid(Prepare(0.25f, 4.0f));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->getGridClass(), openvdb::GRID_LEVEL_SET);
    EXPECT_DOUBLE_EQ(grid->voxelSize()[0], 0.25);
    // The background is the half width times the voxel size: 4 * 0.25 = 1.
    EXPECT_FLOAT_EQ(grid->background(), 1.0f);
    EXPECT_EQ(grid->activeVoxelCount(), 0u);
}

TEST(VoxelHandles, CloneIsIndependent) {
    VDBInterface& vdb = TheVDBInterface();
    const int source = Prepare(0.5f);
    Mesh cube = Cube(Point3(0, 0, 0), 2.0f);
    Matrix3 tm;
    ASSERT_TRUE(vdb.MeshToVolume(cube, 0.5f, source, tm));
    int clone = -1;
    ASSERT_TRUE(vdb.CloneVolume(source, clone));
    EXPECT_NE(clone, source);
    // Taken before the clone is cleared. The later check that it is above 0 keeps two empty grids
    // from passing as independent.
    const auto before = ActiveCount(source);
    ASSERT_TRUE(vdb.ClearVolume(clone));
    EXPECT_EQ(ActiveCount(source), before);
    EXPECT_GT(before, 0u);
    EXPECT_FALSE(vdb.CloneVolume(987654, clone));
}

TEST(VoxelHandles, PublishedAsCoreInterfaceWithItsTables) {
    VDBInterface& vdb = TheVDBInterface();
    FPInterface* core = GetCOREInterface(OPENVDB_INTERFACE_ID);
    ASSERT_EQ(core, &vdb);
    FPInterfaceDesc* desc = core->GetDesc();
    EXPECT_EQ(desc->internal_name, WStr(u"OpenVDBInterface"));
    ASSERT_EQ(desc->functions.size(), 21u);
    EXPECT_EQ(desc->functions[20].internal_name, WStr(u"TestPointsInsideLevelSet"));
    const struct {
        int id;
        size_t count;
        const char16_t* last;
    } enums[] = {{22, 3, u"intersection"}, {23, 3, u"mean"}, {24, 4, u"staggered"}};
    for (const auto& e : enums) {
        const FPEnum* found = desc->GetEnum(e.id);
        ASSERT_TRUE(found) << e.id;
        ASSERT_EQ(found->items.size(), e.count);
        EXPECT_EQ(found->items.back().name, WStr(e.last));
        // Codes run from 0, so the last of four items has code 3.
        EXPECT_EQ(found->items.back().code, int(e.count - 1));
    }
}
