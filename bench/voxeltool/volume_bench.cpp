// MeshToVolume then VolumeToMesh of a sphere of about a million triangles at 512 voxels across, against
// the library's meshToLevelSet and VolumeToMesh on the same arrays; TestPointsInsideLevelSet over ten
// million points on all cores against one thread's box-sampler loop.

#include "bench/ratio_reporter.h"
#include "meshtools/voxeltool/vdb_interface.h"

#include <benchmark/benchmark.h>
#include <openvdb/tools/Interpolation.h>
#include <openvdb/tools/MeshToVolume.h>
#include <openvdb/tools/VolumeToMesh.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>

namespace {

constexpr int kRings = 500, kSegments = 1000; // 2 * 500 * 1000 = a million triangles
constexpr float kVoxel = 2.0f / 512.0f;       // the unit sphere 512 voxels across

// Rings 1 to 499 hold 1000 vertices each and the poles follow them, 499002 in all. The caps give 2
// * 1000 faces and the 498 bands between rings 2 * 1000 each, 998000 together.
Mesh MakeSphere() {
    Mesh m;
    m.setNumVerts((kRings - 1) * kSegments + 2);
    size_t at = 0;
    for (int r = 1; r < kRings; ++r) {
        const float theta = 3.14159265f * float(r) / float(kRings);
        for (int s = 0; s < kSegments; ++s) {
            const float phi = 2.0f * 3.14159265f * float(s) / float(kSegments);
            m.verts[at++] =
                Point3(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
        }
    }
    const auto north = DWORD(at), south = DWORD(at + 1);
    m.verts[at++] = Point3(0, 0, 1);
    m.verts[at++] = Point3(0, 0, -1);
    // Rings count from 1, since the poles are stored apart. The remainder closes the seam: v(1,
    // 1000) is v(1, 0), vertex 0.
    auto v = [](int r, int s) { return DWORD((r - 1) * kSegments + (s % kSegments)); };
    auto face = [&](DWORD a, DWORD b, DWORD c) {
        Face f;
        f.setVerts(a, b, c);
        m.faces.push_back(f);
    };
    // Every face is wound counterclockwise seen from outside; the south cap takes s + 1 before s
    // to keep that, as it is seen from below.
    for (int s = 0; s < kSegments; ++s) {
        face(north, v(1, s), v(1, s + 1));
        face(south, v(kRings - 1, s + 1), v(kRings - 1, s));
        for (int r = 1; r + 1 < kRings; ++r) {
            face(v(r, s), v(r + 1, s), v(r + 1, s + 1));
            face(v(r, s), v(r + 1, s + 1), v(r, s + 1));
        }
    }
    return m;
}

const Mesh& Sphere() {
    static const Mesh sphere = MakeSphere();
    return sphere;
}

// The mesh is copied once, before timing. Each iteration prepares its own volume and disposes of
// it, so both steps count in the time.
void BM_InterfaceMeshToVolumeToMesh(benchmark::State& state) {
    VDBInterface& vdb = TheVDBInterface();
    Mesh in = Sphere();
    Matrix3 tm;
    for (auto _ : state) {
        int h = -1;
        vdb.PrepareVolume(h, kVoxel, 3.0f);
        Mesh out;
        // A failed first conversion skips the second. SkipWithError does not leave the body, so
        // DisposeVolume still runs for this handle.
        if (!vdb.MeshToVolume(in, kVoxel, h, tm) || !vdb.VolumeToMesh(h, out, tm, 0.0f, false))
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(out.faces.data());
        vdb.DisposeVolume(h);
    }
    state.counters["triangles"] = double(in.getNumFaces());
}

void BM_LibraryMeshToLevelSetToMesh(benchmark::State& state) {
    openvdb::initialize();
    const Mesh& in = Sphere();
    std::vector<openvdb::Vec3s> points;
    for (const Point3& p : in.verts)
        points.emplace_back(p.x, p.y, p.z);
    std::vector<openvdb::Vec3I> triangles;
    // Swapping the last two corners reverses the winding: a face (a, b, c) goes in as (a, c, b).
    // These arrays are filled before the loop, so copying them out of the Mesh is not timed.
    for (const Face& f : in.faces)
        triangles.emplace_back(f.v[0], f.v[2], f.v[1]);
    const auto transform = openvdb::math::Transform::createLinearTransform(kVoxel);
    for (auto _ : state) {
        // The 3.0f is the half width of the narrow band in voxels, not in world units.
        auto grid = openvdb::tools::meshToLevelSet<openvdb::FloatGrid>(*transform, points, triangles, 3.0f);
        openvdb::tools::VolumeToMesh mesher(0.0, 0.0, false);
        mesher(*grid);
        benchmark::DoNotOptimize(mesher.pointListSize());
    }
}

constexpr int kPoints = 10'000'000;

// The volume and points shared by both inside tests. The points fill a cube of side 2.4, volume
// about 13.8, and the unit sphere takes about 4.19 of it, so roughly 30 percent fall inside. The
// volume is not disposed of here, because both benchmarks read it through handle.
struct InsideSetup {
    int handle = -1;
    Tab<Point3> points;
    InsideSetup() {
        VDBInterface& vdb = TheVDBInterface();
        vdb.PrepareVolume(handle, 0.01f, 3.0f);
        Mesh in = Sphere();
        Matrix3 tm;
        vdb.MeshToVolume(in, 0.01f, handle, tm);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> coordinate(-1.2f, 1.2f);
        points.SetCount(kPoints);
        for (Point3& p : points)
            p = Point3(coordinate(random), coordinate(random), coordinate(random));
    }
};

// The setup is built on the first call, which both benchmarks make before their timed loops, so
// its cost stays out of the figures.
const InsideSetup& Inside() {
    static const InsideSetup setup;
    return setup;
}

void BM_InterfaceTestPointsInside(benchmark::State& state) {
    const InsideSetup& setup = Inside();
    BitArray inside;
    for (auto _ : state) {
        TheVDBInterface().TestPointsInsideLevelSet(setup.handle, setup.points, inside);
        benchmark::DoNotOptimize(inside.NumberSet());
    }
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}

void BM_OneThreadBoxSampler(benchmark::State& state) {
    const InsideSetup& setup = Inside();
    auto grid = TheVDBInterface().Grid(setup.handle);
    std::vector<char> flags(static_cast<size_t>(kPoints));
    for (auto _ : state) {
        // wsSample takes world coordinates, maps them through the grid's transform and
        // interpolates between the eight surrounding voxels. A level set is negative inside, hence
        // the test against zero.
        openvdb::tools::GridSampler<openvdb::FloatTree, openvdb::tools::BoxSampler> sampler(
            grid->tree(), grid->transform());
        for (int i = 0; i < kPoints; ++i) {
            const Point3& p = setup.points[i];
            flags[size_t(i)] = sampler.wsSample(openvdb::Vec3d(p.x, p.y, p.z)) < 0.0f;
        }
        benchmark::DoNotOptimize(flags.data());
    }
}

} // namespace

BENCHMARK(BM_InterfaceMeshToVolumeToMesh)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LibraryMeshToLevelSetToMesh)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// Wall time is needed here: the work is spread over threads, and the default CPU time covers the
// calling thread alone.
BENCHMARK(BM_InterfaceTestPointsInside)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OneThreadBoxSampler)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
    // The inside tests on every core: a speed-up of at least 0.7 per core over one thread's sampler.
    const double cores = std::max(1u, std::thread::hardware_concurrency());
    // On 8 cores the second limit is 1 / 5.6, about 0.18 of the one-thread time.
    // hardware_concurrency may return 0 when the count is unknown, and the floor of 1 keeps the
    // divisor above zero.
    return bench::RunWithRatios(
        argc, argv,
        {{"BM_InterfaceMeshToVolumeToMesh", "BM_LibraryMeshToLevelSetToMesh", bench::AtMost(1.1)},
         {"BM_InterfaceTestPointsInside", "BM_OneThreadBoxSampler", bench::AtMost(1 / (0.7 * cores))}});
}
