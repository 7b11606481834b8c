#pragma once
// Meshes for the binding tests: OFF files, boxes and tubes, and an OpenGL context for the thread.

#include "meshtools/weightkit/binding/bind_interface.h"
#include "meshtools/weightkit/binding/bind_records.h"
#include "meshtools/weightkit/voxelizer/gl_loader.h"
#include "platform/zgpudriver/offscreen_context.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace weightkit_test {

struct TriMesh {
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<std::uint32_t, 3>> triangles;
};

// Triangles of an OFF file (polygons become fans); throws on a malformed file.
TriMesh ReadOff(const std::filesystem::path& file);
// CGAL's demo meshes, unpacked at configure time.
std::filesystem::path CgalMesh(const std::string& name);

// An axis-aligned box of 12 triangles wound counter-clockwise seen from outside.
TriMesh Box(const std::array<float, 3>& lo, const std::array<float, 3>& hi);
// A box split into n^3 cells' worth of surface grid points (vertices on the faces), closed.
TriMesh GridBox(const std::array<float, 3>& lo, const std::array<float, 3>& hi, int n);
TriMesh Join(const TriMesh& a, const TriMesh& b);
// The closed surface of a set of unit cells scaled by `size`: the faces between filled and empty
// cells, two triangles each, wound counter-clockwise seen from outside.
TriMesh CellMesh(const std::vector<std::array<int, 3>>& cells, float size);
// Cells of an axis-aligned block.
void AddBlock(std::vector<std::array<int, 3>>& cells, std::array<int, 3> lo, std::array<int, 3> hi);
void WriteOff(const TriMesh& mesh, const std::filesystem::path& file);

ZarnSDK::shapecoreBind::BindMesh ToBindMesh(const TriMesh& mesh);

// A chain of joints "joint0", "joint1", ... through the centroids of equal slabs of the mesh's
// vertices along one axis.
ZarnSDK::shapecoreBind::BindSkeleton SlabChain(const TriMesh& mesh, int joints, int axis);

// A progress sink that shows nothing and never cancels.
class QuietProgress : public ZarnSDK::shapecoreBind::IProgress {
public:
    void begin(const char*, std::uint32_t, std::uint32_t) override { ++begins; }
    void end() override { ++ends; }
    void setRange(std::uint32_t, std::uint32_t) override {}
    bool update(std::uint32_t) override { return false; }
    bool isCancelled() override { return cancelled; }
    int begins = 0, ends = 0; // begin and end come from the calling thread only
    bool cancelled = false;
};

// Identity rotation at the position, row-major with the translation in elements 3, 7 and 11.
std::array<double, 16> JointAt(double x, double y, double z);

// Gives the test an OpenGL context on its thread, or skips it where the machine has none.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override {
        context_ = std::make_unique<zgpu::OffscreenContext>();
        if (!context_->valid())
            GTEST_SKIP() << "no OpenGL: " << context_->problem();
        ASSERT_TRUE(ZarnSDK::shapecoreBind::loadOpenGL());
    }
    std::unique_ptr<zgpu::OffscreenContext> context_;
};

} // namespace weightkit_test
