// Meshes to level sets and back, the refusals made before a grid changes, and the cancel.

#include "meshtools/voxeltool/mesh_workers.h"
#include "meshtools/voxeltool/tests/voxel_fixtures.h"
#include "meshtools/voxeltool/volume_checks.h"
#include "platform/win/services/keyboard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>

using namespace voxel_test;

namespace {

// Distance from p to the surface of the axis-aligned box [lo, lo + side].
float BoxSurfaceDistance(const Point3& p, const Point3& lo, float side) {
    // The point relative to the box's centre, so both faces of an axis can be handled by one
    // absolute value.
    const float c[3] = {p.x - lo.x - side / 2, p.y - lo.y - side / 2, p.z - lo.z - side / 2};
    // Outside the box the distance is the root of the summed squares of the positive excesses.
    // Inside, each excess is negative and the largest one belongs to the nearest face. For the box
    // from 0 to 1, (1.1, 0.5, 0.5) gives 0.1 and the centre gives 0.5.
    float outside = 0, inside = -1e30f;
    for (float v : c) {
        const float d = std::fabs(v) - side / 2;
        outside += std::max(d, 0.0f) * std::max(d, 0.0f);
        inside = std::max(inside, d);
    }
    return outside > 0 ? std::sqrt(outside) : std::fabs(inside);
}

// Every edge is shared by exactly two faces.
bool Closed(const Mesh& mesh) {
    std::map<std::pair<DWORD, DWORD>, int> edges;
    for (const Face& f : mesh.faces)
        for (int i = 0; i < 3; ++i) {
            // Neighbouring faces run along a shared edge in opposite directions, so the smaller
            // index goes first to give both the same key.
            DWORD a = f.v[i], b = f.v[(i + 1) % 3];
            ++edges[{std::min(a, b), std::max(a, b)}];
        }
    for (const auto& [edge, count] : edges)
        if (count != 2)
            return false;
    // A mesh without faces does not count as closed, so an empty result cannot pass.
    return !edges.empty();
}

} // namespace

TEST(VoxelMeshWorkers, RemeshedCubeIsClosedAndOnTheCube) {
    const Point3 lo(-3, 1, 2);
    Mesh cube = Cube(lo, 10.0f);
    Mesh out = Cube(Point3(0, 0, 0), 1.0f); // old content is replaced
    ASSERT_TRUE(TheVDBInterface().MeshToVolumeToMesh(cube, 1.0f, out, 0.0f, false));
    ASSERT_GT(out.getNumFaces(), 100);
    EXPECT_TRUE(Closed(out));
    for (const Point3& v : out.verts)
        ASSERT_LT(BoxSurfaceDistance(v, lo, 10.0f), 1.0f) << v.x << " " << v.y << " " << v.z;
    int quadHalves = 0;
    for (const Face& f : out.faces) {
        ASSERT_EQ(f.smGroup, 1u);
        // Flags 7 show all three edges and 3 hide one. A quad becomes two triangles that both hide
        // the shared diagonal, so the number of such triangles must be even.
        ASSERT_TRUE(f.flags == 7 || f.flags == 3);
        quadHalves += f.flags == 3;
    }
    EXPECT_EQ(quadHalves % 2, 0);
}

TEST(VoxelMeshWorkers, MeshToVolumeWorksInTheGridsWorldUnits) {
    VDBInterface& vdb = TheVDBInterface();
    // Voxel 22 lies at 22 * 0.05 = 1.1. A distance left in voxel units would read 2 there instead
    // of 0.1, and the background would be 3 instead of 0.15.
    const int h = Prepare(0.05f);
    Mesh cube = Cube(Point3(0, 0, 0), 1.0f);
    Matrix3 tm;
    ASSERT_TRUE(vdb.MeshToVolume(cube, 0.05f, h, tm));
    auto grid = vdb.Grid(h);
    auto acc = grid->getConstAccessor();
    // The voxel at (1.1, 0.5, 0.5), 0.1 outside the face x = 1, holds a distance of 0.1 in world units.
    const openvdb::Coord ijk(22, 10, 10);
    EXPECT_NEAR(acc.getValue(ijk), 0.1f, 0.01f) << ijk;
    EXPECT_FLOAT_EQ(grid->background(), 0.15f);
}

TEST(VoxelMeshWorkers, TwoMeshesMergeAsAUnion) {
    VDBInterface& vdb = TheVDBInterface();
    const int h = Prepare(0.1f);
    Mesh a = Cube(Point3(0, 0, 0), 2.0f);
    Mesh b = Cube(Point3(1, 1, 1), 2.0f); // overlaps a
    Matrix3 tm;
    ASSERT_TRUE(vdb.MeshToVolume(a, 0.1f, h, tm));
    // The second mesh is merged into what the grid already holds, so the points inside a alone
    // must still be inside afterwards.
    ASSERT_TRUE(vdb.MeshToVolume(b, 0.1f, h, tm));
    // Inside both, inside each alone, and in the overlap where both grids were active.
    for (const Point3& p : {Point3(0.3f, 0.3f, 0.3f), Point3(2.7f, 2.7f, 2.7f), Point3(1.5f, 1.5f, 1.5f),
                            Point3(1.9f, 1.9f, 1.9f), Point3(1.05f, 1.05f, 1.05f)})
        EXPECT_TRUE(InsideOf(h, p)) << p.x;
    // Past a's face at x = 2 and below b's start at y = 1, but within the bounding box of the two.
    EXPECT_FALSE(InsideOf(h, Point3(2.7f, 0.3f, 0.3f)));
}

TEST(VoxelMeshWorkers, RefusalsLeaveTheGridAsItWas) {
    VDBInterface& vdb = TheVDBInterface();
    const int h = Prepare(0.5f);
    Mesh cube = Cube(Point3(0, 0, 0), 2.0f);
    Matrix3 tm;
    ASSERT_TRUE(vdb.MeshToVolume(cube, 0.5f, h, tm));
    const auto before = ActiveCount(h);

    Mesh broken = cube;
    // The cube has 8 vertices, so 7 is the last valid index.
    broken.faces[3].v[1] = 8; // past the vertices
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each case must fail on its own account: the first four use the sound cube with a voxel size
    // that is unusable or not the grid's 0.5, the last a matching size with the broken mesh.
    const struct {
        const char* what;
        Mesh* mesh;
        float voxelSize;
    } cases[] = {{"voxel size 0", &cube, 0.0f},
                 {"negative voxel size", &cube, -0.5f},
                 {"not a number", &cube, nan},
                 {"not the grid's voxel size", &cube, 0.25f},
                 {"face past its vertices", &broken, 0.5f}};
    for (const auto& c : cases) {
        EXPECT_FALSE(vdb.MeshToVolume(*c.mesh, c.voxelSize, h, tm)) << c.what;
        EXPECT_EQ(ActiveCount(h), before) << c.what;
    }
    Mesh out;
    EXPECT_FALSE(vdb.MeshToVolumeToMesh(cube, 0.0f, out, 0.0f, false));
    EXPECT_FALSE(vdb.MeshToVolumeToMesh(broken, 0.5f, out, 0.0f, false));
    // The output mesh began empty, so this shows that a refused conversion puts no vertices in it.
    EXPECT_EQ(out.getNumVerts(), 0);

    // A unit cube at a tiny voxel size would be billions of voxels: refused before any memory is taken.
    Mesh unit = Cube(Point3(0, 0, 0), 1.0f);
    EXPECT_FALSE(vdb.MeshToVolumeToMesh(unit, 1e-4f, out, 0.0f, false));
    // The cap outlasts this call, so it has to be raised again before other tests run. The check
    // between the two calls is an EXPECT, which carries on after a failure and still reaches that
    // line.
    voxeltool::SetVoxelCountCap(1000);
    EXPECT_FALSE(vdb.MeshToVolume(cube, 0.5f, h, tm));
    voxeltool::SetVoxelCountCap(std::uint64_t(1) << 32);
    EXPECT_EQ(ActiveCount(h), before);
}

TEST(VoxelMeshWorkers, EmptyInputsGiveEmptyResults) {
    VDBInterface& vdb = TheVDBInterface();
    const int h = Prepare(1.0f);
    Mesh empty;
    Matrix3 tm;
    // An empty mesh is a success that adds nothing, unlike the malformed meshes that are refused.
    EXPECT_TRUE(vdb.MeshToVolume(empty, 1.0f, h, tm));
    EXPECT_EQ(ActiveCount(h), 0u);
    // Holds faces beforehand, so the zero counts show that the conversion cleared it.
    Mesh out = Cube(Point3(0, 0, 0), 1.0f);
    EXPECT_TRUE(vdb.VolumeToMesh(h, out, tm, 0.0f, false));
    EXPECT_EQ(out.getNumVerts(), 0);
    EXPECT_EQ(out.getNumFaces(), 0);
    EXPECT_FALSE(vdb.VolumeToMesh(424242, out, tm, 0.0f, false));
}

TEST(VoxelMeshWorkers, EscapeOverTheHostCancelsAndLeavesTheGrid) {
    VDBInterface& vdb = TheVDBInterface();
    const int h = Prepare(0.1f);
    Mesh cube = Cube(Point3(0, 0, 0), 2.0f);
    Matrix3 tm;
    // The simulated keyboard keeps its state between tests, so it is reset before use and again
    // once the pressed Escape is no longer wanted.
    ZarnSDK::Keyboard::Reset();
    ZarnSDK::Keyboard::Press(VK_ESCAPE);
    EXPECT_FALSE(vdb.MeshToVolume(cube, 0.1f, h, tm));
    EXPECT_EQ(ActiveCount(h), 0u);
    // With another application in front the key is not ours.
    ZarnSDK::Keyboard::SetHostInFront(false);
    // Escape is still held down here. Only the host's loss of the foreground differs from the
    // cancelled call above.
    EXPECT_TRUE(vdb.MeshToVolume(cube, 0.1f, h, tm));
    ZarnSDK::Keyboard::Reset();
    EXPECT_GT(ActiveCount(h), 0u);
}

TEST(VoxelMeshWorkers, TheHostsBailOutStopsTheRunningConversionsOnly) {
    ZarnSDK::Keyboard::Reset();
    // Must be alive when the request is made below, because RequestBailOut reports whether a
    // conversion was running.
    const ZarnSDK::Util::BailOutManager running;
    VDBInterrupter interrupter(&running);
    EXPECT_FALSE(interrupter.wasInterrupted());
    EXPECT_TRUE(ZarnSDK::Util::BailOutManager::RequestBailOut()); // one was running
    EXPECT_TRUE(interrupter.wasInterrupted());
    // The interruption persists: a second query, now with a progress value, still reports it.
    EXPECT_TRUE(interrupter.wasInterrupted(50));
    // A conversion started after the request runs to its end.
    const ZarnSDK::Util::BailOutManager later;
    VDBInterrupter next(&later);
    EXPECT_FALSE(next.wasInterrupted());
    const int h = Prepare(0.1f);
    Mesh cube = Cube(Point3(0, 0, 0), 2.0f);
    Matrix3 tm;
    EXPECT_TRUE(TheVDBInterface().MeshToVolume(cube, 0.1f, h, tm));
}

TEST(VoxelMeshWorkers, InsideTestsOfDemoMeshesAgreeWithCgal) {
    for (const char* name : {"bunny00.off", "elephant.off"}) {
        Mesh mesh = DemoMesh(name);
        // GTEST_SKIP returns from the whole test, so a missing first file also leaves the second
        // one untested.
        if (mesh.faces.empty())
            GTEST_SKIP() << "CGAL demo data missing";
        CgalInside oracle(mesh);
        openvdb::BBoxd box;
        for (const Point3& v : mesh.verts)
            box.expand(openvdb::Vec3d(v.x, v.y, v.z));
        // Scaled to the mesh, with 200 voxels along the diagonal of its bounding box, so models of
        // different size get a similar resolution.
        const float voxel = float(box.extents().length() / 200.0);
        const int h = Prepare(voxel);
        Matrix3 tm;
        ASSERT_TRUE(TheVDBInterface().MeshToVolume(mesh, voxel, h, tm)) << name;
        // A fixed seed keeps the sample points the same from run to run.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        int tested = 0;
        for (int i = 0; i < 3000; ++i) {
            const openvdb::Vec3d q =
                box.min() + box.extents() * openvdb::Vec3d(u(random), u(random), u(random));
            const Point3 p(float(q.x()), float(q.y()), float(q.z()));
            // Close to the surface the sampled level set and the exact mesh may disagree about the
            // side, so points within two voxels are left out.
            if (oracle.Distance(p) < 2.0 * voxel)
                continue;
            ++tested;
            ASSERT_EQ(InsideOf(h, p), oracle(p) == 1) << name << " at " << p.x << " " << p.y << " " << p.z;
        }
        // Guards against a test that passes because nearly all of its 3000 points were skipped.
        EXPECT_GT(tested, 1000);
    }
}
