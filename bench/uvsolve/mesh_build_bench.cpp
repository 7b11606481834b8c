// Building the UV mesh from polygon soups (a 1000 x 1000 quad grid, a closed quad sphere and a pole of
// valence 65536) against OpenMesh's add_face and CGAL's polygon_soup_to_polygon_mesh: time and peak
// heap. "Build" is the mesh construction alone, "Import" adds the edge repair and the fan sort the
// engine runs on import.

#include "bench/ratio_reporter.h"
#include "ormundlib/progress/CProgress.h"
#include "ormundlib/tests/MeshGenerators.h"

#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <numeric>

using namespace NOMD;
using namespace NOMD::test;

// Heap in use and its high-water mark, for the peak memory of each run.
namespace {
// Both are atomic because any thread may allocate. gInUse rises and falls with each block; gPeak
// only climbs until Measure sets it back.
std::atomic<std::size_t> gInUse{0}, gPeak{0};

void* Allocate(std::size_t n) {
    // malloc(0) may return null, which the next check would take for exhausted memory, so a zero
    // request asks for one byte.
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    // Counts the block's usable size, not n: Release can read the same figure from the pointer
    // alone, so the two cancel out exactly.
    const std::size_t now = gInUse += malloc_usable_size(p);
    // A failed exchange reloads peak with the current mark, so the loop ends once this thread has
    // stored now or another has stored at least as much.
    for (std::size_t peak = gPeak; now > peak && !gPeak.compare_exchange_weak(peak, now);) {
    }
    return p;
}

void Release(void* p) {
    if (p) {
        // The size must be read before free, while the block is still valid.
        gInUse -= malloc_usable_size(p);
        std::free(p);
    }
}
} // namespace

// Replacing the global operators makes the libraries' allocations through new count as well as the
// engine's; direct malloc calls bypass the counters.
void* operator new(std::size_t n) {
    return Allocate(n);
}
void* operator new[](std::size_t n) {
    return Allocate(n);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
// The size passed in goes unused, since the counters work in usable sizes, which can be larger
// than the request.
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}

namespace {

using Point = CGAL::Simple_cartesian<double>::Point_3;

// One input in the form each contender takes, converted beforehand so that no conversion falls
// into a timed run.
struct SInput {
    SSoup soup;
    std::vector<Point> points;
    std::vector<std::vector<std::size_t>> polygons;
    std::vector<OpenMesh::Vec3f> omPoints;
};

// The first call builds all three inputs, whichever is asked for, and they live until exit. Their
// heap is therefore part of the base that Measure subtracts.
const SInput& Input(int which) {
    static const auto make = [](SSoup s) {
        SInput in{std::move(s), {}, {}, {}};
        for (const CVector3& p : in.soup.positions) {
            in.points.emplace_back(p.x, p.y, p.z);
            in.omPoints.emplace_back(float(p.x), float(p.y), float(p.z));
        }
        for (const CMeshUV::VertIDs& l : in.soup.polygons) {
            in.polygons.emplace_back();
            for (unsigned i = 0; i < l.size(); ++i)
                in.polygons.back().push_back(l[i]);
        }
        return in;
    };
    static const SInput grid = make(QuadGrid(1000, 1000));
    static const SInput sphere = make(QuadSphere(300));
    static const SInput pole = make(Pole(65536, true));
    return which == 0 ? grid : which == 1 ? sphere : pole;
}

// Runs build once per iteration; reports the peak heap above what was in use before it.
template <class Build>
void Measure(benchmark::State& state, Build build) {
    // Fetched ahead of the loop, so generating the inputs is not timed.
    const SInput& in = Input(int(state.range(0)));
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t base = gInUse;
        // Drops the mark left by earlier runs. With 300 MB in use before and a high of 420 MB
        // during the build, the run counts 120 MB.
        gPeak = base;
        // The mesh is local to build, so its destruction is timed too and its memory is back
        // before the next iteration takes its base.
        build(in);
        peak = std::max(peak, gPeak - base);
    }
    state.counters["peak_MB"] = double(peak) / (1 << 20);
    state.counters["polygons"] = double(in.soup.polygons.size());
}

void Build(benchmark::State& state) {
    Measure(state, [](const SInput& in) {
        CMeshUV m;
        CProgress progress;
        m.Build(progress, in.soup.positions, in.soup.polygons);
        benchmark::DoNotOptimize(m.GetEdgeNB());
    });
}

void Import(benchmark::State& state) {
    Measure(state, [](const SInput& in) {
        CMeshUV m;
        CProgress progress;
        m.Build(progress, in.soup.positions, in.soup.polygons);
        // The edge count is known only after Build, so the list of all edge ids, 0 to count - 1,
        // is made here and its cost belongs to the import.
        std::vector<unsigned> all(m.GetEdgeNB());
        std::iota(all.begin(), all.end(), 0u);
        m.CutEdges(all, true);
        m.SortVertEdges();
        benchmark::DoNotOptimize(m.GetVertNB());
    });
}

void OpenMeshAddFace(benchmark::State& state) {
    Measure(state, [](const SInput& in) {
        OpenMesh::PolyMesh_ArrayKernelT<> om;
        std::vector<OpenMesh::VertexHandle> v;
        v.reserve(in.omPoints.size());
        // Vertices are added in soup order, so v[i] is the handle of soup vertex i, which the
        // polygons' indices rely on.
        for (const auto& p : in.omPoints)
            v.push_back(om.add_vertex(p));
        std::vector<OpenMesh::VertexHandle> face;
        for (const auto& l : in.polygons) {
            // clear keeps the capacity, so one buffer serves every polygon without a fresh
            // allocation each time.
            face.clear();
            for (const std::size_t i : l)
                face.push_back(v[i]);
            om.add_face(face);
        }
        benchmark::DoNotOptimize(om.n_edges());
    });
}

void CgalSoupToMesh(benchmark::State& state) {
    Measure(state, [](const SInput& in) {
        CGAL::Surface_mesh<Point> sm;
        CGAL::Polygon_mesh_processing::polygon_soup_to_polygon_mesh(in.points, in.polygons, sm);
        benchmark::DoNotOptimize(sm.number_of_edges());
    });
}

} // namespace

// 0: 1000 x 1000 quad grid, 1: quad sphere of 6 x 300 x 300 quads, 2: double pole of valence 65536.
BENCHMARK(Build)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Import)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
// Registers under the function's name plus the argument, as in OpenMeshAddFace/0; the patterns in
// main match on these names, so a renamed function needs its pattern changed too.
BENCHMARK(OpenMeshAddFace)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CgalSoupToMesh)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"Build/*", "OpenMeshAddFace/*", bench::AtMost(1.5)},
                                 {"Build/* peak_MB", "OpenMeshAddFace/* peak_MB", bench::AtMost(2)},
                                 {"Build/*", "CgalSoupToMesh/*", bench::AtMost(1.5)},
                                 {"Import/*", "OpenMeshAddFace/*", bench::AtMost(2)},
                                 {"Import/*", "CgalSoupToMesh/*", bench::AtMost(2)}});
}
