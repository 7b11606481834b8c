#pragma once
// The interior pass's working object on the graphics card: render targets, shaders, and the slices
// rendered since the last read-back, 32 of them packed into the bits of one RGBA8 texel.

#include "meshtools/weightkit/binding/voxel_grid.h"
#include "meshtools/weightkit/collision/geometry.h"
#include "meshtools/weightkit/voxelizer/gl_wrappers.h"
#include "meshtools/weightkit/voxelizer/voxelizer.h"

#include <string>

namespace ZarnSDK::shapecoreBind {

struct GpuMesh {
    GpuMesh(const BindMesh& mesh, const Point3& centre);
    ~GpuMesh();
    GpuMesh(const GpuMesh&) = delete;
    GpuMesh& operator=(const GpuMesh&) = delete;

    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLuint indexCount = 0;
    Collision::AABB box = Collision::AABB::empty;
};

struct CellStep {
    int x = 0, y = 0, z = 0;
};

class SliceVoxelizer {
public:
    bool initShaders();
    void setupTargets(GLsizei width, GLsizei height);
    // Why the targets cannot be drawn into, or empty when they can.
    std::string targetProblem();
    void renderSlice(int slice, const GpuMesh& mesh, const Matrix4f& view, const Matrix4f& projection);
    void flush(VoxelGrid& votes, CellStep origin, CellStep column, CellStep row, CellStep slice,
               std::uint8_t voteBit);
    void clearCurrent();
    int pendingSlices() const { return pending_; }

private:
    GL::FrameBuffer frameBuffer_;
    GL::Texture2D accumulation_[2];
    GL::Texture2D slice_;
    GL::RenderBuffer depth_;
    int current_ = 0;
    GL::ShaderLibrary shaders_;
    std::vector<std::uint8_t> readBack_;
    int pending_ = 0;
    int sliceNumbers_[32] = {};
};

} // namespace ZarnSDK::shapecoreBind
