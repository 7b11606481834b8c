// CreateMask: thresholds, the point each voxel samples the map at, and refusals that keep every grid.

#include "meshtools/voxeltool/sample_context.h"
#include "meshtools/voxeltool/tests/voxel_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace voxel_test;

namespace {

// A map of one value everywhere that notes what it was asked at.
class ConstantMap : public Texmap {
public:
    explicit ConstantMap(float value) : value_(value) {}
    Class_ID ClassID() override { return Class_ID(0x7e57, 0x3a5c); }
    // Copies what it needs out of the context during the call. Each call overwrites the last one's
    // values, so they describe a single voxel only when samples has grown by one.
    float EvalMono(ShadeContext& sc) override {
        ++samples;
        p = sc.P();
        uvw = sc.UVW(1);
        relBox = sc.PObjRelBox();
        rayDiam = sc.RayDiam();
        time = sc.CurTime();
        return value_;
    }
    int samples = 0;
    Point3 p, uvw, relBox;
    float rayDiam = 0;
    TimeValue time = -1;

private:
    float value_;
};

// A source with one active voxel at ijk, and an empty target.
struct Grids {
    explicit Grids(const openvdb::Coord& ijk) : source(Prepare(1.0f)), target(Prepare(1.0f)) {
        // A single active voxel means one map sample for each successful CreateMask call.
        TheVDBInterface().Grid(source)->tree().setValueOn(ijk, -0.5f);
    }
    float TargetAt(const openvdb::Coord& ijk) const {
        return TheVDBInterface().Grid(target)->tree().getValue(ijk);
    }
    // Members are initialised in this order, so the source grid is prepared before the target.
    int source, target;
};

} // namespace

TEST(VoxelMasks, ThresholdsScaleTheMapAboveThem) {
    // With threshold 0.5 a map value of 0.75 gives (0.75 - 0.5) / (1 - 0.5) = 0.5. The expected
    // values treat -0.5 as 0, leaving 0.3 unchanged, and 1.5 as 1, where 1.25 gives the plain
    // difference 0.25.
    const struct {
        float threshold, map, value;
    } cases[] = {{0.5f, 0.75f, 0.5f},  {0.5f, 0.25f, 0.0f}, {-0.5f, 0.3f, 0.3f},
                 {1.5f, 1.25f, 0.25f}, {1.5f, 0.75f, 0.0f}, {0.0f, 1.0f, 1.0f}};
    const openvdb::Coord ijk(1, 1, 1);
    for (const auto& c : cases) {
        Grids g(ijk);
        ConstantMap map(c.map);
        Matrix3 tm;
        ASSERT_TRUE(TheVDBInterface().CreateMask(g.source, 1.0f, tm, c.threshold, &map, 0, g.target));
        EXPECT_FLOAT_EQ(g.TargetAt(ijk), c.value) << c.threshold << " " << c.map;
        // The voxel stays active even where the mask value is 0, so the target keeps the source's
        // active voxels.
        EXPECT_EQ(TheVDBInterface().Grid(g.target)->activeVoxelCount(), 1u);
    }
}

TEST(VoxelMasks, EachVoxelSamplesTheMapAtItsScaledPoint) {
    Grids g(openvdb::Coord(2, 3, 4));
    ConstantMap map(1.0f);
    Matrix3 tm;
    ASSERT_TRUE(TheVDBInterface().CreateMask(g.source, 0.5f, tm, 0.0f, &map, 160, g.target));
    // Must hold before the recorded fields mean anything, since they keep their initial values
    // when the map is not asked.
    ASSERT_EQ(map.samples, 1);
    EXPECT_EQ(map.p, Point3(1.0f, 1.5f, 2.0f));
    EXPECT_EQ(map.uvw, map.p);
    // Each coordinate is twice the sample point less one: 2 * 1.5 - 1 = 2 for y.
    EXPECT_EQ(map.relBox, Point3(1.0f, 2.0f, 3.0f));
    EXPECT_NEAR(map.rayDiam, 0.00346f, 1e-5f);
    EXPECT_EQ(map.time, 160);

    // tm moves the sample point; the grid's own transform is not used.
    Matrix3 moved;
    // The scaled point is moved afterwards: 2 * 0.5 + 10 = 11 in x.
    moved.SetTrans(Point3(10, 0, 0));
    ASSERT_TRUE(TheVDBInterface().CreateMask(g.source, 0.5f, moved, 0.0f, &map, 0, g.target));
    EXPECT_EQ(map.p, Point3(11.0f, 1.5f, 2.0f));
}

TEST(VoxelMasks, RefusalsLeaveBothGrids) {
    VDBInterface& vdb = TheVDBInterface();
    const openvdb::Coord ijk(1, 2, 3);
    Grids g(ijk);
    // A marker voxel away from the source's voxel. It would be lost if a refused call had already
    // cleared the target.
    vdb.Grid(g.target)->tree().setValueOn(openvdb::Coord(7, 7, 7), 0.25f);
    ConstantMap map(1.0f);
    Matrix3 tm;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(vdb.CreateMask(g.source, 1.0f, tm, 0.0f, &map, 0, g.source)); // would clear its own source
    EXPECT_FALSE(vdb.CreateMask(g.source, 1.0f, tm, 0.0f, nullptr, 0, g.target));
    EXPECT_FALSE(vdb.CreateMask(g.source, 1.0f, tm, nan, &map, 0, g.target));
    EXPECT_FALSE(vdb.CreateMask(g.source, 1.0f, tm, 0.0f, &map, 0, 987654));
    EXPECT_FALSE(vdb.CreateMask(987654, 1.0f, tm, 0.0f, &map, 0, g.target));
    // No sample was taken, so each refusal came before the map was evaluated.
    EXPECT_EQ(map.samples, 0);
    EXPECT_EQ(vdb.Grid(g.source)->activeVoxelCount(), 1u);
    EXPECT_FLOAT_EQ(vdb.Grid(g.target)->tree().getValue(openvdb::Coord(7, 7, 7)), 0.25f);
}
