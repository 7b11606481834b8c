/*
 * Turns triangle meshes into OpenVDB level sets and level sets back into triangle meshes. The
 * exported workers check their arguments, run two shared helpers, one for each direction, and turn
 * the library's exceptions into a logged failure and false. Going in, a mesh is copied into point
 * and index lists, checked, converted into a grid of its own and then either merged into the
 * caller's grid or meshed again at once. The library polls an interrupter during that conversion,
 * and a cancelled one is thrown away whole.
 */
#include "meshtools/voxeltool/mesh_workers.h"

#include "meshtools/voxeltool/volume_checks.h"
#include "platform/win/services/keyboard.h"

#include <openvdb/tools/Composite.h>
#include <openvdb/tools/MeshToVolume.h>
#include <openvdb/tools/VolumeToMesh.h>

#include <cmath>

// The flag is read first, so after one thread has seen a stop the others skip the bail-out and
// keyboard calls. Relaxed order is enough because no other data is published through the flag.
bool VDBInterrupter::wasInterrupted(int) {
    if (flag_.load(std::memory_order_relaxed))
        return true;
    if (bailOut_ && bailOut_->ShouldBail()) {
        flag_.store(true, std::memory_order_relaxed);
        return true;
    }
    if ((GetAsyncKeyState(VK_ESCAPE) & 0x8000) == 0)
        return false;
    // GetAsyncKeyState reports the key whichever program has the focus, so Escape counts only
    // while the foreground window belongs to this process.
    DWORD owner = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &owner);
    if (owner != GetCurrentProcessId())
        return false;
    flag_.store(true, std::memory_order_relaxed);
    return true;
}

namespace voxeltool {

openvdb::FloatGrid::Ptr BuildLevelSetFromMesh(const Mesh& meshIn, const openvdb::math::Transform& transform,
                                              float halfWidth, const Matrix3& tm, const char* operation) {
    if (!ValidHalfWidth(halfWidth)) {
        ReportFailure(operation, "the half width must be a positive number");
        return nullptr;
    }
    std::vector<openvdb::Vec3s> points;
    points.reserve(meshIn.verts.size());
    openvdb::BBoxd box;
    for (const Point3& v : meshIn.verts) {
        const Point3 w = v * tm;
        if (!std::isfinite(w.x) || !std::isfinite(w.y) || !std::isfinite(w.z)) {
            ReportFailure(operation, "the mesh has a vertex that is not a finite point");
            return nullptr;
        }
        points.emplace_back(w.x, w.y, w.z);
        box.expand(openvdb::Vec3d(w.x, w.y, w.z));
    }
    const auto vertexCount = DWORD(points.size());
    std::vector<openvdb::Vec3I> triangles;
    triangles.reserve(meshIn.faces.size());
    for (const Face& f : meshIn.faces) {
        if (f.v[0] >= vertexCount || f.v[1] >= vertexCount || f.v[2] >= vertexCount) {
            ReportFailure(operation, "a face names a vertex the mesh does not have");
            return nullptr;
        }
        // Swapping the last two corners reverses the winding, (0, 1, 2) to (0, 2, 1);
        // MeshFromIsosurface reverses it again on the way out.
        triangles.emplace_back(f.v[0], f.v[2], f.v[1]);
    }
    // Without vertices the box is still inverted and its extents mean nothing, so an empty mesh
    // skips the estimate. A triangle that got this far has valid corners, hence a real box.
    if (!triangles.empty() &&
        EstimatedVoxels(box.extents(), transform.voxelSize()[0], halfWidth) > VoxelCountCap()) {
        ReportFailure(operation, "the conversion would span more voxels than allowed");
        return nullptr;
    }
    openvdb::initialize();
    // The interrupter keeps a bare pointer to bailOut, so bailOut must be declared first and
    // outlive it.
    const ZarnSDK::Util::BailOutManager bailOut;
    VDBInterrupter interrupter(&bailOut);
    auto grid = openvdb::tools::meshToLevelSet<openvdb::FloatGrid>(interrupter, transform, points, triangles,
                                                                   std::vector<openvdb::Vec4I>(), halfWidth);
    // A stopped conversion can still hand back a partly built grid, which must not reach the
    // caller. This reads the flag alone and does not poll again.
    if (interrupter.Interrupted())
        return nullptr;
    return grid;
}

void MeshFromIsosurface(const openvdb::FloatGrid& grid, Mesh& meshOut, const Matrix3* tm, float adaptivity,
                        bool relaxDisoriented) {
    openvdb::tools::VolumeToMesh mesher(0.0, adaptivity, relaxDisoriented);
    mesher(grid);
    const size_t pools = mesher.polygonPoolListSize();
    size_t faceCount = 0;
    // The faces are written through a running index without a bounds check, so this count must
    // match the put calls below: 3 triangles and 2 quads give 3 + 2 * 2 = 7 faces.
    for (size_t i = 0; i < pools; ++i)
        faceCount += mesher.polygonPoolList()[i].numTriangles() + 2 * mesher.polygonPoolList()[i].numQuads();

    const size_t vertexCount = mesher.pointListSize();
    meshOut.setNumVerts(int(vertexCount), FALSE);
    for (size_t i = 0; i < vertexCount; ++i) {
        const openvdb::Vec3s& p = mesher.pointList()[i];
        const Point3 point(p.x(), p.y(), p.z());
        meshOut.verts[i] = tm ? point * *tm : point;
    }
    meshOut.setNumFaces(int(faceCount), FALSE);
    size_t at = 0;
    auto put = [&](unsigned a, unsigned b, unsigned c, DWORD edges) {
        Face& f = meshOut.faces[at++];
        f.setVerts(a, b, c);
        f.smGroup = 1;
        f.flags = edges;
    };
    for (size_t i = 0; i < pools; ++i) {
        const openvdb::tools::PolygonPool& pool = mesher.polygonPoolList()[i];
        for (size_t t = 0; t < pool.numTriangles(); ++t) {
            const openvdb::Vec3I& tri = pool.triangle(t);
            put(tri[0], tri[2], tri[1], 7);
        }
        for (size_t q = 0; q < pool.numQuads(); ++q) {
            const openvdb::Vec4I& quad = pool.quad(q);
            // The quad 0-1-2-3 is split along 0-2 with its winding reversed. In both halves the
            // third edge is that diagonal, and 3 lacks the third bit that 7 sets for a whole
            // triangle.
            put(quad[0], quad[3], quad[2], 3);
            put(quad[2], quad[1], quad[0], 3);
        }
    }
    meshOut.InvalidateGeomCache();
}

} // namespace voxeltool

using namespace voxeltool;

bool MeshToVolumeWorker(const Mesh& meshIn, float voxelSize, float halfWidth, openvdb::FloatGrid::Ptr& grid,
                        const Matrix3& tm) {
    const char* operation = "MeshToVolume";
    if (!grid) {
        ReportFailure(operation, "no grid to convert into");
        return false;
    }
    if (!ValidVoxelSize(voxelSize)) {
        ReportFailure(operation, "the voxel size must be a positive number");
        return false;
    }
    if (!UsableLevelSet(*grid, operation))
        return false;
    const double own = grid->voxelSize()[0];
    // The tolerance is relative because the argument is a float and the grid's size a double: 0.1f
    // differs from 0.1 by about 1.5e-9, well inside 1e-7.
    if (std::fabs(own - double(voxelSize)) > 1e-6 * own) {
        ReportFailure(operation, "the voxel size is not the grid's");
        return false;
    }
    try {
        // Using the grid's own transform puts both grids on the same lattice, which the voxel by
        // voxel union relies on.
        auto converted = BuildLevelSetFromMesh(meshIn, grid->transform(), halfWidth, tm, operation);
        if (!converted)
            return false;
        // The union moves nodes out of converted, which is fine for a local. It is the first step
        // that writes to grid, so the refusals above leave that as it was.
        openvdb::tools::csgUnion(*grid, *converted, true, false);
        return true;
    } catch (const openvdb::Exception& e) {
        ReportFailure(operation, e.what());
        return false;
    }
}

bool VolumeToMeshWorker(const openvdb::FloatGrid::Ptr& grid, float, Mesh& meshOut, const Matrix3& tm,
                        float adaptivity, bool relaxDisoriented) {
    if (!grid || !std::isfinite(adaptivity))
        return false;
    try {
        MeshFromIsosurface(*grid, meshOut, &tm, adaptivity, relaxDisoriented);
        meshOut.ClearSpecifiedNormals();
        return true;
    } catch (const openvdb::Exception& e) {
        ReportFailure("VolumeToMesh", e.what());
        return false;
    }
}

bool MeshToVolumeToMeshWorker(const Mesh& meshIn, float voxelSize, float halfWidth, Mesh& meshOut,
                              float adaptivity, bool relaxDisoriented) {
    const char* operation = "MeshToVolumeToMesh";
    if (!ValidVoxelSize(voxelSize)) {
        ReportFailure(operation, "the voxel size must be a positive number");
        return false;
    }
    if (!std::isfinite(adaptivity))
        return false;
    try {
        auto transform = openvdb::math::Transform::createLinearTransform(voxelSize);
        auto grid = BuildLevelSetFromMesh(meshIn, *transform, halfWidth, Matrix3(), operation);
        if (!grid)
            return false;
        // meshIn has been copied and converted by now, so meshOut may be the same mesh.
        MeshFromIsosurface(*grid, meshOut, nullptr, adaptivity, relaxDisoriented);
        meshOut.ClearSpecifiedNormals();
        return true;
    } catch (const openvdb::Exception& e) {
        ReportFailure(operation, e.what());
        return false;
    }
}
