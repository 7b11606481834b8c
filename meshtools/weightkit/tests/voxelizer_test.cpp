// Boundary and interior voxelization: the closed cube, the bunny against an independent signed
// distance, the processor's answer when the graphics card cannot give one, winding numbers.

#include "meshtools/weightkit/tests/test_meshes.h"
#include "meshtools/weightkit/voxelizer/voxelizer.h"

#include "meshtools/weightkit/voxelizer/gl_wrappers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include <openvdb/openvdb.h>
#include <openvdb/tools/MeshToVolume.h>

namespace {

using namespace ZarnSDK::shapecoreBind;
using weightkit_test::GLTest;

using NoProgress = weightkit_test::QuietProgress;

size_t Count(const VoxelBitGrid& grid) {
    return grid.count();
}

class Voxelizer : public GLTest {};

// Of the 8 x 8 x 8 = 512 cells, the 6 x 6 x 6 = 216 inner ones do not touch the surface, so the
// boundary pass must set 512 - 216 = 296 and the interior pass must bring the count to 512.
TEST_F(Voxelizer, ClosedCubeFillsItsOuterLayerThenItsInside) {
    const BindMesh cube = weightkit_test::ToBindMesh(weightkit_test::Box({0, 0, 0}, {1, 1, 1}));
    NoProgress progress;
    for (const bool onGraphicsCard : {true, false}) {
        SCOPED_TRACE(onGraphicsCard ? "slices" : "winding numbers");
        VoxelBitGrid grid(8, 8, 8);
        voxelizeBoundary(&progress, cube, grid);
        EXPECT_EQ(Count(grid), 296u);
        for (std::uint32_t x = 1; x < 7; ++x)
            EXPECT_FALSE(grid.test(grid.index(x, 3, 4)));
        // The slicing route reports on stderr when it falls back to winding numbers, so empty
        // output shows that the graphics card really did the work in the first round.
        testing::internal::CaptureStderr();
        if (onGraphicsCard)
            voxelizeInterior(&progress, cube, grid, false, 0.2f);
        else
            voxelizeInteriorOnProcessor(&progress, cube, grid);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "");
        EXPECT_EQ(Count(grid), 512u);
    }
}

// OpenVDB's level set of the mesh at every cell centre of a grid over its bounds, in cells.
std::vector<float> SignedDistances(const BindMesh& mesh, std::uint32_t res) {
    openvdb::initialize();
    const Collision::Point size = (mesh.bounds.hi - mesh.bounds.lo) / double(res);
    // The transform below has one scale for all three axes, so the cells must be cubes.
    EXPECT_NEAR(size.x, size.y, 1e-9);
    EXPECT_NEAR(size.x, size.z, 1e-9);
    auto transform = openvdb::math::Transform::createLinearTransform(size.x);
    // Index (0, 0, 0) of the level set is placed at the centre of the first cell, half a cell in
    // from the low corner, so that whole indices sample cell centres.
    const Collision::Point first = mesh.bounds.lo + size * 0.5;
    transform->postTranslate(openvdb::Vec3d(first.x, first.y, first.z));
    std::vector<openvdb::Vec3s> points;
    for (const auto& v : mesh.vertices)
        points.emplace_back(v.position.x, v.position.y, v.position.z);
    std::vector<openvdb::Vec3I> triangles;
    for (const auto& t : mesh.triangles)
        triangles.emplace_back(t.a, t.b, t.c);
    const std::vector<openvdb::Vec4I> quads;
    // A narrow band; beyond it the level set keeps only the sign, which is all that is compared.
    auto sdf = openvdb::tools::meshToLevelSet<openvdb::FloatGrid>(*transform, points, triangles, quads, 3.0f);
    const auto accessor = sdf->getConstAccessor();
    std::vector<float> out(size_t(res) * res * res);
    // x runs fastest, then y, then z, so out[i] belongs to the same cell as bit i of the grid it
    // is compared with. Dividing by the cell size turns world distances into cells.
    for (std::uint32_t z = 0; z < res; ++z)
        for (std::uint32_t y = 0; y < res; ++y)
            for (std::uint32_t x = 0; x < res; ++x)
                out[x + res * (y + res * size_t(z))] =
                    accessor.getValue(openvdb::Coord(int(x), int(y), int(z))) / float(size.x);
    return out;
}

} // namespace

// Checks both interior routes cell by cell against the signs of OpenVDB's distances.
// prepareForBind runs first, so that the distances and the grids are taken from the same bounds.
TEST_F(Voxelizer, BunnyInsideWhereTheLevelSetSaysSoOffTheSurface) {
    BindMesh bunny =
        weightkit_test::ToBindMesh(weightkit_test::ReadOff(weightkit_test::CgalMesh("bunny00.off")));
    BindSkeleton none;
    prepareForBind(bunny, none, BindKind::Geodesic);
    constexpr std::uint32_t res = 64;
    const auto distance = SignedDistances(bunny, res);
    NoProgress progress;
    // Kept apart from the grid under test, which gains interior cells and then no longer tells
    // which ones the surface set.
    VoxelBitGrid boundary(res, res, res);
    voxelizeBoundary(&progress, bunny, boundary);
    for (const bool onGraphicsCard : {true, false}) {
        SCOPED_TRACE(onGraphicsCard ? "slices" : "winding numbers");
        VoxelBitGrid grid(res, res, res);
        voxelizeBoundary(&progress, bunny, grid);
        if (onGraphicsCard)
            voxelizeInterior(&progress, bunny, grid, true, 0.2f);
        else
            voxelizeInteriorOnProcessor(&progress, bunny, grid);
        size_t inside = 0, wrong = 0;
        for (size_t i = 0; i < grid.size(); ++i) {
            // Cells the surface passes through, or passes within a cell of, are left to the boundary.
            if (boundary.test(i) || std::fabs(distance[i]) <= 1.0f)
                continue;
            inside += distance[i] < 0 ? 1 : 0;
            // Both kinds of error count: an inside cell left clear and an outside cell that was
            // filled.
            wrong += grid.test(i) != (distance[i] < 0) ? 1 : 0;
        }
        // Without enough inside cells compared, zero wrong cells would prove little.
        EXPECT_GT(inside, 10000u);
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(WindingNumber, OneInsideZeroOutsideMinusOneReversed) {
    const auto box = weightkit_test::Box({0, 0, 0}, {1, 1, 1});
    const BindMesh mesh = weightkit_test::ToBindMesh(box);
    const float centre[3] = {0.5f, 0.5f, 0.5f}, far[3] = {9, -7, 30};
    EXPECT_NEAR(windingNumber(mesh, centre), 1.0f, 1e-4f);
    EXPECT_NEAR(windingNumber(mesh, far), 0.0f, 1e-4f);
    // Swapping two corners of every triangle turns its winding round, which negates each signed
    // solid angle and so the sum.
    auto reversed = box;
    for (auto& t : reversed.triangles)
        std::swap(t[1], t[2]);
    EXPECT_NEAR(windingNumber(weightkit_test::ToBindMesh(reversed), centre), -1.0f, 1e-4f);
    // Exact equality holds here because a mesh without triangles returns 0 before any arithmetic.
    EXPECT_EQ(windingNumber(BindMesh(), centre), 0.0f);
}

TEST_F(Voxelizer, AThreadWithoutAContextDecidesOnTheProcessorAndSaysSo) {
    const BindMesh cube = weightkit_test::ToBindMesh(weightkit_test::Box({0, 0, 0}, {1, 1, 1}));
    NoProgress progress;
    VoxelBitGrid grid(8, 8, 8);
    voxelizeBoundary(&progress, cube, grid);
    testing::internal::CaptureStderr();
    // A current OpenGL context belongs to one thread, so the fixture's context does not count in
    // the new one. Joining first makes the message complete before the captured text is read.
    std::thread([&] { voxelizeInterior(&progress, cube, grid, false, 0.2f); }).join();
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::HasSubstr("no current OpenGL context of version 2.1; the interior is decided on the "
                                   "processor by winding numbers"));
    EXPECT_EQ(grid.count(), 512u);
}

TEST_F(Voxelizer, ShaderBuildFailuresAreReportedAndLeaveNothingBehind) {
    GL::ShaderLibrary library;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(library.addShader("Broken", GL_FRAGMENT_SHADER, "void main() { this is not glsl }"));
    const std::string log = testing::internal::GetCapturedStderr();
    // Only the prefix is compared, as the rest is the driver's own wording.
    EXPECT_EQ(log.rfind("[ Shader Broken ]: \n", 0), 0u) << log;
    EXPECT_TRUE(library.addShader("Vertex", GL_VERTEX_SHADER, "void main() { gl_Position = gl_Vertex; }"));
    EXPECT_FALSE(library.addShader("Vertex", GL_VERTEX_SHADER, "void main() { gl_Position = gl_Vertex; }"));
    EXPECT_FALSE(library.addShader("", GL_VERTEX_SHADER, "void main() {}"));
    // Unknown shader names are skipped, so this links with the vertex shader alone; the next
    // program has no shader left and fails.
    EXPECT_TRUE(library.addProgram("one", {"Vertex", "Missing"}));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(library.addProgram("none", {"Missing"}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "No shaders specified for shader program none\n");
    EXPECT_EQ(library.program("none"), nullptr);
    ASSERT_NE(library.program("one"), nullptr);
    EXPECT_TRUE(glIsProgram(library.program("one")->id()));
}

TEST_F(Voxelizer, FrameBufferRestoresTheViewportAndDrawsOnlyIntoAttachedTargets) {
    GL::FrameBuffer target;
    target.create(16, 8);
    GL::Texture2D texture;
    texture.create(GL_RGBA8, 16, 8, nullptr);
    GL::Texture2D wrongSize;
    wrongSize.create(GL_RGBA8, 4, 4, nullptr);
    EXPECT_FALSE(target.attachColour(1, wrongSize));
    EXPECT_TRUE(target.attachColour(0, texture));
    // An unusual viewport makes it plain whether unbind restores the old values or leaves the
    // target's 0, 0, 16, 8.
    glViewport(1, 2, 3, 4);
    target.bind(0);
    GLint viewport[4], draw = 0;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_DRAW_BUFFER, &draw);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 16, 8}));
    EXPECT_EQ(draw, GL_COLOR_ATTACHMENT0);
    target.unbind();
    // Slot 1 was refused for its size, so nothing is attached there and drawing must be switched
    // off.
    target.bind(1);
    glGetIntegerv(GL_DRAW_BUFFER, &draw);
    EXPECT_EQ(draw, GL_NONE);
    target.unbind();
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{1, 2, 3, 4}));
    EXPECT_TRUE(target.complete(0));
    // OpenGL keeps an error flag until it is read, so this one query covers the calls above.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
