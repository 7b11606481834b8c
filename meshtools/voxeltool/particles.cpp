// Spheres around points into level sets and meshes, and the inside tests.

#include "meshtools/voxeltool/mesh_workers.h"
#include "meshtools/voxeltool/vdb_interface.h"
#include "meshtools/voxeltool/volume_checks.h"

#include <openvdb/tools/Interpolation.h>
#include <openvdb/tools/ParticlesToLevelSet.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

using namespace voxeltool;

namespace {

// The particle list the library's rasteriser reads.
class MyParticleList {
public:
    using PosType = openvdb::Vec3R;
    struct Particle {
        openvdb::Vec3R position;
        openvdb::Vec3R velocity;
        openvdb::Real radius;
    };

    // Both scales are applied when a particle is read, not when it is stored, so changing one
    // affects the whole list; at 1.0 the stored values pass through.
    openvdb::Real radiusScale = 1.0;
    openvdb::Real velocityScale = 1.0;
    std::vector<Particle> particles;

    size_t size() const { return particles.size(); }
    void getPos(size_t n, openvdb::Vec3R& xyz) const { xyz = particles[n].position; }
    void getPosRad(size_t n, openvdb::Vec3R& xyz, openvdb::Real& radius) const {
        xyz = particles[n].position;
        radius = radiusScale * particles[n].radius;
    }
    void getPosRadVel(size_t n, openvdb::Vec3R& xyz, openvdb::Real& radius, openvdb::Vec3R& velocity) const {
        getPosRad(n, xyz, radius);
        velocity = velocityScale * particles[n].velocity;
    }
    // The attribute is the particle's own index, matching the Index32 attribute type
    // RasterizeParticlesToLevelSet gives the rasteriser.
    void getAtt(size_t n, openvdb::Index32& att) const { att = openvdb::Index32(n); }
};

// The point of entry i; null for an empty pointer.
const Point3* At(const Tab<Point3>& points, int i) {
    return &points[i];
}
// This entry may be null, so callers test the result. The overload above returns the address of a
// table element, which lets the templates below take either kind of table.
const Point3* At(const Tab<Point3*>& points, int i) {
    return points[i];
}

bool Finite(const Point3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The particles of a point table with one radius or one each; false (with a log entry) for points or
// radii that are not finite numbers and for counts that differ.
template <class Points>
bool BuildParticles(const Points& points, const Tab<float>* radii, float radius, const char* operation,
                    MyParticleList& list) {
    // Compared before anything else because the loop indexes radii by the points' count.
    if (radii && radii->Count() != points.Count())
        return false;
    list.particles.reserve(size_t(points.Count()));
    for (int i = 0; i < points.Count(); ++i) {
        const Point3* p = At(points, i);
        const float r = radii ? (*radii)[i] : radius;
        // The null test must precede the dereference. A refusal leaves the earlier particles in
        // list, so the caller must drop it.
        if (!p || !Finite(*p) || !std::isfinite(r)) {
            ReportFailure(operation, "a point or radius is missing or not a finite number");
            return false;
        }
        list.particles.push_back({openvdb::Vec3R(p->x, p->y, p->z), openvdb::Vec3R(0.0), openvdb::Real(r)});
    }
    return true;
}

// Refuses stamping that would span more voxels than allowed around the particles.
bool WithinCap(const MyParticleList& list, const openvdb::FloatGrid& grid, const char* operation) {
    if (list.particles.empty())
        return true;
    openvdb::BBoxd box;
    for (const auto& p : list.particles) {
        // BuildParticles lets negative radii through; the absolute value keeps each sphere's box
        // the right way round.
        const double r = std::fabs(p.radius);
        box.expand(p.position - openvdb::Vec3d(r));
        box.expand(p.position + openvdb::Vec3d(r));
    }
    const double voxel = grid.voxelSize()[0];
    // One box covers all spheres, gaps included: radius 1 at x = 0 and x = 100 gives extents of
    // 102 by 2 by 2. The background is a world distance, so dividing by the voxel size yields the
    // half width in voxels, for example 1.0 / 0.25 = 4.
    if (EstimatedVoxels(box.extents(), voxel, grid.background() / voxel) <= VoxelCountCap())
        return true;
    ReportFailure(operation, "the spheres would span more voxels than allowed");
    return false;
}

// The grid is judged before the empty list is let through, so an unusable grid fails even with no
// particles. Both checks come before the first write to the grid.
bool RasterizeParticlesToLevelSet(const MyParticleList& list, openvdb::FloatGrid& grid,
                                  const char* operation) {
    if (!UsableLevelSet(grid, operation) || !WithinCap(list, grid, operation))
        return false;
    // The library's point partitioner reads past an empty list; no particles leave the grid as it is.
    if (list.particles.empty())
        return true;
    openvdb::initialize();
    // No interrupter is passed, so unlike the mesh conversion this one cannot be stopped by
    // Escape.
    openvdb::tools::ParticlesToLevelSet<openvdb::FloatGrid, openvdb::Index32> raster(grid);
    raster.rasterizeSpheres(list);
    // With an attribute type the rasteriser works in a separate grid, and finalize is what unites
    // the result with the target; without it the spheres would not appear. False skips pruning.
    raster.finalize(false);
    return true;
}

// Interpolates the eight voxels around the world position. Strictly negative is inside, so a point
// exactly on the surface, sampled as 0, is not.
template <class Sampler>
bool Inside(const Sampler& sampler, const Point3& p) {
    // A point that is no number is nowhere, so not inside.
    return Finite(p) && sampler.wsSample(openvdb::Vec3d(p.x, p.y, p.z)) < 0.0f;
}

} // namespace

// Shared by the PointsSRToVolume and PointsMRToVolume overloads. A non-null radii selects one
// radius for each point and the log name; radius is then ignored. The spheres join whatever the
// grid already holds.
template <class Points>
bool VDBInterface::StampPoints(const Points& points, const Tab<float>* radii, float radius, int gridHandle) {
    const char* name = radii ? "PointsMRToVolume" : "PointsSRToVolume";
    auto grid = Grid(gridHandle);
    MyParticleList list;
    if (!grid || !BuildParticles(points, radii, radius, name, list))
        return false;
    return Guarded(name, [&] { return RasterizeParticlesToLevelSet(list, *grid, name); });
}

// Rasterises into a temporary grid and meshes that, so no handle is involved. With no points the
// grid stays empty, and the call succeeds with an empty mesh.
template <class Points>
bool VDBInterface::MeshPoints(const Points& points, const Tab<float>* radii, float radius, float voxelSize,
                              Mesh& meshOut, float adaptivity, bool relaxDisoriented) {
    const char* name = radii ? "MeshPointsMultiRadius" : "MeshPointsSingleRadius";
    MyParticleList list;
    if (!ValidVoxelSize(voxelSize)) {
        ReportFailure(name, "the voxel size must be a positive number");
        return false;
    }
    if (!std::isfinite(adaptivity) || !BuildParticles(points, radii, radius, name, list))
        return false;
    return Guarded(name, [&] {
        openvdb::initialize();
        // The half width is 3 voxels, so at voxel size 0.1 the background is 0.3 world units.
        auto grid = openvdb::createLevelSet<openvdb::FloatGrid>(voxelSize, 3.0f);
        if (!RasterizeParticlesToLevelSet(list, *grid, name))
            return false;
        MeshFromIsosurface(*grid, meshOut, nullptr, adaptivity, relaxDisoriented);
        return true;
    });
}

template <class Points>
bool VDBInterface::TestPoints(int gridHandle, const Points& locations, BitArray& insideVolumeOut) {
    auto grid = Grid(gridHandle);
    if (!grid)
        return false;
    const int n = locations.Count();
    insideVolumeOut.SetSize(n);
    // The loop sets bits and never clears one, so all must start at 0.
    insideVolumeOut.ClearAll();
    // Each task writes whole 64-bit words of the answer, so that no two share one. Its own accessor
    // keeps the last nodes visited, so the eight corners of a sample mostly cost one descent.
    const int words = (n + 63) / 64;
    // A range of 16 words or fewer is not split further, so up to 1024 points run as one task.
    tbb::parallel_for(tbb::blocked_range<int>(0, words, 16), [&](const tbb::blocked_range<int>& range) {
        const openvdb::FloatGrid::ConstAccessor accessor = grid->getConstAccessor();
        openvdb::tools::GridSampler<openvdb::FloatGrid::ConstAccessor, openvdb::tools::BoxSampler> sampler(
            accessor, grid->transform());
        // The last word may be partial: 130 points take (130 + 63) / 64 = 3 words, and the third
        // stops at 130 rather than 192.
        const int end = std::min(n, range.end() * 64);
        for (int i = range.begin() * 64; i < end; ++i)
            if (const Point3* p = At(locations, i); p && Inside(sampler, *p)) // a missing point is nowhere
                insideVolumeOut.Set(i);
    });
    return true;
}

// The unnamed float is not read: the grid behind the handle already fixes the voxel size.
bool VDBInterface::PointsSRToVolume(Tab<Point3>& points, float radius, float, int gridHandle) {
    return StampPoints(points, nullptr, radius, gridHandle);
}
bool VDBInterface::PointsSRToVolume(Tab<Point3*>& points, float radius, float, int gridHandle) {
    return StampPoints(points, nullptr, radius, gridHandle);
}
bool VDBInterface::PointsMRToVolume(Tab<Point3>& points, Tab<float>& radii, float, int gridHandle) {
    return StampPoints(points, &radii, 0.0f, gridHandle);
}
bool VDBInterface::PointsMRToVolume(Tab<Point3*>& points, Tab<float>& radii, float, int gridHandle) {
    return StampPoints(points, &radii, 0.0f, gridHandle);
}
bool VDBInterface::MeshPointsSingleRadius(Tab<Point3>& points, float radius, float voxelSize, Mesh& meshOut,
                                          float adaptivity, bool relaxDisoriented) {
    return MeshPoints(points, nullptr, radius, voxelSize, meshOut, adaptivity, relaxDisoriented);
}
bool VDBInterface::MeshPointsSingleRadius(Tab<Point3*>& points, float radius, float voxelSize, Mesh& meshOut,
                                          float adaptivity, bool relaxDisoriented) {
    return MeshPoints(points, nullptr, radius, voxelSize, meshOut, adaptivity, relaxDisoriented);
}
bool VDBInterface::MeshPointsMultiRadius(Tab<Point3>& points, Tab<float>& radii, float voxelSize,
                                         Mesh& meshOut, float adaptivity, bool relaxDisoriented) {
    return MeshPoints(points, &radii, 0.0f, voxelSize, meshOut, adaptivity, relaxDisoriented);
}
bool VDBInterface::MeshPointsMultiRadius(Tab<Point3*>& points, Tab<float>& radii, float voxelSize,
                                         Mesh& meshOut, float adaptivity, bool relaxDisoriented) {
    return MeshPoints(points, &radii, 0.0f, voxelSize, meshOut, adaptivity, relaxDisoriented);
}

// The return value says whether the handle has a grid; the inside answer goes to insideVolumeOut,
// which stays untouched when there is none.
bool VDBInterface::TestPointInsideLevelSet(int gridHandle, Point3 location, bool& insideVolumeOut) {
    auto grid = Grid(gridHandle);
    if (!grid)
        return false;
    openvdb::tools::GridSampler<openvdb::FloatTree, openvdb::tools::BoxSampler> sampler(grid->tree(),
                                                                                        grid->transform());
    insideVolumeOut = Inside(sampler, location);
    return true;
}
bool VDBInterface::TestPointsInsideLevelSet(int gridHandle, const Tab<Point3*>& locations,
                                            BitArray& insideVolumeOut) {
    return TestPoints(gridHandle, locations, insideVolumeOut);
}
bool VDBInterface::TestPointsInsideLevelSet(int gridHandle, const Tab<Point3>& locations,
                                            BitArray& insideVolumeOut) {
    return TestPoints(gridHandle, locations, insideVolumeOut);
}
