/*
 * Decides which clear cells of a grid lie inside a mesh by drawing the mesh from planes that step
 * along each axis in both directions. Plans lays out the six sweeps, Slice renders them and
 * collects their vote bits, and voxelizeInterior turns the bits into set cells. Two agreeing axes
 * settle a cell; a single one leaves it to a winding number or drops it. A problem met while
 * drawing discards the votes and hands the grid to the processor.
 */
#include "meshtools/weightkit/binding/weight_lists.h"
#include "meshtools/weightkit/voxelizer/gl_loader.h"
#include "meshtools/weightkit/voxelizer/slice_voxelizer.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <mutex>

namespace ZarnSDK::shapecoreBind {

namespace {

// One pass along an axis, looking towards its low end when down is set. Texel column c, row r of
// slice k stands for the cell origin + c * column + r * row + k * slice. In a 4 x 3 x 5 grid the
// first sweep starts at (3, 0, 4), so c = 1, r = 2, k = 1 is cell (2, 2, 3).
struct Sweep {
    bool down;
    std::array<float, 3> up;
    CellStep origin, column, row, slice;
    // Each sweep has its own bit, paired by axis: 1 and 2 for x, 4 and 8 for y, 16 and 32 for z.
    // The masks 3, 12 and 48 in voxelizeInterior depend on this pairing.
    std::uint8_t voteBit;
};

struct AxisPlan {
    int axis;
    // The grid axes along the image's width and height; one texel covers one cell.
    int columnAxis, rowAxis;
    GLsizei width, height;
    Sweep sweeps[2];
};

// The column steps must agree with the right-hand side of the view lookAt builds. Looking down x
// with y up, right is -z, so columns start at dz - 1 and step by -1; looking up x, right is +z and
// they start at 0.
std::vector<AxisPlan> Plans(int dx, int dy, int dz) {
    return {
        {0,
         2,
         1,
         dz,
         dy,
         {{true, {0, 1, 0}, {dx - 1, 0, dz - 1}, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0}, 1},
          {false, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, 2}}},
        {1,
         0,
         2,
         dx,
         dz,
         {{true, {0, 0, 1}, {dx - 1, dy - 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, -1, 0}, 4},
          {false, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 8}}},
        {2,
         0,
         1,
         dx,
         dy,
         {{true, {0, 1, 0}, {0, 0, dz - 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, 16},
          {false, {0, 1, 0}, {dx - 1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 32}}},
    };
}

int Step(const CellStep& s, int axis) {
    return axis == 0 ? s.x : axis == 1 ? s.y : s.z;
}

// Renders the slices of every axis into the vote grid; false, with the reason, when the graphics card
// failed to, so that nothing it produced is trusted.
bool Slice(SliceVoxelizer& slicer, const GpuMesh& gpu, const Collision::AABB& box, VoxelGrid& votes,
           std::string& problem) {
    const std::uint32_t dims[3] = {votes.dimX, votes.dimY, votes.dimZ};
    for (const AxisPlan& plan : Plans(int(dims[0]), int(dims[1]), int(dims[2]))) {
        const int a = plan.axis;
        slicer.setupTargets(plan.width, plan.height);
        problem = slicer.targetProblem();
        if (!problem.empty())
            return false;
        // Freshly made textures have undefined texels and slices are added to what is there, so
        // the sum has to start at zero.
        slicer.clearCurrent();
        const float lo = float(box.lo[a]), hi = float(box.hi[a]);
        const float s = (hi - lo) / float(dims[a]);
        for (const Sweep& sweep : plan.sweeps) {
            float eyeA = sweep.down ? hi : lo;
            std::array<float, 3> eye{0, 0, 0}, target{0, 0, 0};
            // The last slice puts the eye at about the end of the box; aiming 1e-4 beyond it
            // leaves a direction to look along.
            target[size_t(a)] = sweep.down ? lo - 1e-4f : hi + 1e-4f;
            const int c = plan.columnAxis, r = plan.rowAxis;
            // Where the view's right is the negative axis, world bounds swap and change sign: -2
            // to 3 becomes -3 to 2.
            const bool negated = Step(sweep.column, c) < 0;
            const float left = negated ? -float(box.hi[c]) : float(box.lo[c]);
            const float right = negated ? -float(box.lo[c]) : float(box.hi[c]);
            const Matrix4f projection = ortho(left, right, float(box.lo[r]), float(box.hi[r]), 0.0f, hi - lo);
            for (std::uint32_t k = 0; k < dims[a]; ++k) {
                // The eye moves before the test, so slice 0 of a downward sweep lies at hi - s,
                // the lower face of the top cell. Skipped planes still use up their k, which keeps
                // later slices on their own cells.
                eyeA += sweep.down ? -s : s;
                if (double(eyeA) < gpu.box.lo[a] || double(eyeA) > gpu.box.hi[a])
                    continue;
                eye[size_t(a)] = eyeA;
                slicer.renderSlice(int(k), gpu, lookAt(eye, target, sweep.up), projection);
                // A texel has 32 bits and sliceNumbers_ 32 entries, so a full batch must be read
                // back before another slice.
                if (slicer.pendingSlices() == 32)
                    slicer.flush(votes, sweep.origin, sweep.column, sweep.row, sweep.slice, sweep.voteBit);
            }
            // The remainder goes out here, because the next sweep has other steps and another vote
            // bit.
            slicer.flush(votes, sweep.origin, sweep.column, sweep.row, sweep.slice, sweep.voteBit);
        }
        if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
            char code[16];
            std::snprintf(code, sizeof code, "0x%04X", error);
            problem = std::string("OpenGL error ") + code + " while slicing";
            return false;
        }
    }
    return true;
}

// The grid is still as the caller passed it, since votes are kept apart until slicing has
// succeeded.
void FallBack(IProgress* progress, const BindMesh& mesh, VoxelBitGrid& grid, const std::string& problem) {
    std::cerr << "weightkit: " << problem
              << "; the interior is decided on the processor by winding numbers\n";
    voxelizeInteriorOnProcessor(progress, mesh, grid);
}

} // namespace

void voxelizeInterior(IProgress* progress, const BindMesh& mesh, VoxelBitGrid& grid, bool interiorFlag,
                      float windingThreshold) {
    if (mesh.vertices.empty() || mesh.triangles.empty() || grid.size() == 0)
        return;
    if (const std::string problem = openGLProblem(std::max({grid.dimX, grid.dimY, grid.dimZ}));
        !problem.empty())
        return FallBack(progress, mesh, grid, problem);
    while (glGetError() != GL_NO_ERROR) {
        // Errors left by the caller are not ours to report.
    }
    VoxelGrid votes(grid.dimX, grid.dimY, grid.dimZ);
    std::string problem;
    {
        SliceVoxelizer slicer;
        if (!slicer.initShaders())
            return FallBack(progress, mesh, grid, "the voxelizer's shaders do not build");
        // Mesh and box are shifted by the same centre, because Slice leaves the eye at zero on the
        // two axes it does not look along.
        const Collision::Point c = mesh.bounds.centre();
        const Point3 centre(c.x, c.y, c.z);
        const Collision::AABB box(mesh.bounds.lo - widen(centre), mesh.bounds.hi - widen(centre));
        glEnable(GL_CULL_FACE);
        GLfloat clear[4];
        // Clearing must write zero, which means no bits, so the present clear colour is kept and
        // put back after slicing.
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        glClearColor(0, 0, 0, 0);
        GpuMesh gpu(mesh, centre);
        glEnableClientState(GL_VERTEX_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        const bool sliced = Slice(slicer, gpu, box, votes, problem);
        glDisableClientState(GL_VERTEX_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
        glDisable(GL_CULL_FACE);
        if (!sliced)
            problem = problem.empty() ? "slicing failed" : problem;
    }
    if (!problem.empty())
        return FallBack(progress, mesh, grid, problem);

    std::vector<std::uint32_t> undecided;
    std::mutex undecidedLock;
    const long cells = static_cast<long>(grid.size());
#pragma omp parallel for schedule(static) num_threads(bindThreads())
    for (long i = 0; i < cells; ++i) {
        // An OpenMP loop cannot be left early, so after a cancel the remaining rounds pass without
        // work and their cells stay as they are.
        if (progress->isCancelled())
            continue;
        if (!grid.test(size_t(i))) {
            const std::uint8_t v = votes.cells[size_t(i)];
            // Both directions of one axis count once: v = 3 gives one axis, v = 5 gives x and y
            // and sets the cell.
            const int axes = ((v & 3) != 0) + ((v & 12) != 0) + ((v & 48) != 0);
            if (axes >= 2) {
                grid.set(size_t(i));
            } else if (axes == 1 && interiorFlag) {
                std::lock_guard<std::mutex> guard(undecidedLock);
                undecided.push_back(std::uint32_t(i));
            }
        }
        progress->update(std::uint32_t(i));
    }
    if (!interiorFlag || undecided.empty())
        return;
    const Collision::Point size =
        (mesh.bounds.hi - mesh.bounds.lo) / Collision::Point(grid.dimX, grid.dimY, grid.dimZ);
    // These are the mesh's own coordinates, not the centred ones, because windingNumber reads the
    // mesh itself.
    const Collision::Point first = mesh.bounds.lo + size / 2.0;
    const long count = static_cast<long>(undecided.size());
#pragma omp parallel for schedule(static) num_threads(bindThreads())
    for (long i = 0; i < count; ++i) {
        if (progress->isCancelled())
            continue;
        const std::uint32_t index = undecided[size_t(i)];
        // Undoes x + dimX * (y + dimY * z): in a 4 x 3 x 2 grid, index 17 is cell (1, 1, 1).
        const std::uint32_t x = index % grid.dimX, y = (index / grid.dimX) % grid.dimY,
                            z = index / (grid.dimX * grid.dimY);
        const Collision::Point centre = first + Collision::Point(x, y, z) * size;
        const float at[3] = {float(centre.x), float(centre.y), float(centre.z)};
        if (windingNumber(mesh, at) > windingThreshold)
            grid.set(index);
        progress->update(std::uint32_t(i));
    }
}

} // namespace ZarnSDK::shapecoreBind
