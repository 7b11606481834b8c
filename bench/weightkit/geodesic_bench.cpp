// Geodesic distance propagation over the sparse voxels of CGAL's man at resolution 64, every bone,
// against Boost.Graph's Dijkstra from the same sources over the same graph and weights, both spread
// over the bones on all processors.

#include "bench/ratio_reporter.h"
#include "meshtools/weightkit/binding/strategies.h"
#include "meshtools/weightkit/binding/weight_lists.h"
#include "meshtools/weightkit/tests/test_meshes.h"

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <algorithm>
#include <cfloat>
#include <iostream>
#include <memory>

namespace {

using namespace ZarnSDK::shapecoreBind;
namespace C = ZarnSDK::shapecoreBind::Collision;

constexpr int kJoints = 16;
constexpr int kResolution = 64;

using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                    boost::property<boost::edge_weight_t, float>>;

// Inputs shared by both benchmarks, built once. The constructor's order matters because each stage
// feeds the next: mesh and skeleton give the octree, the octree and grids give the sparse voxels
// and leaves, and these give the voxels of each bone. gl is the first member, so the context is
// created before the other members and destroyed after them.
struct Volume {
    Volume() {
        // loadOpenGL is tried only on a valid context. When either fails, the build prints the
        // reason and goes on.
        if (!gl.valid() || !loadOpenGL())
            std::cerr << "no OpenGL (" << gl.problem() << "): the interior is voxelized on the processor\n";
        const auto off = weightkit_test::ReadOff(weightkit_test::CgalMesh("man.off"));
        mesh = weightkit_test::ToBindMesh(off);
        skeleton = weightkit_test::SlabChain(off, kJoints, 2);
        prepareForBind(mesh, skeleton, BindKind::Geodesic);
        Algorithm::buildOctree(&quiet, mesh, skeleton, kResolution, octree);
        BindTimer timer;
        computeVoxelGrids(&quiet, mesh, kResolution, true, grids, timer);
        extractSparseVoxels(octree, grids, voxels, leaves);
        identifyBoneVoxels(&quiet, voxels, skeleton, octree, leaves, bones);
        // Distances are filled here as well, so BM_BoostDijkstra has distances[0] to compare with
        // even when the propagation benchmark is filtered out of the run.
        computeGeodesicDistances(&quiet, voxels, bones, 4.0f);
        // The same graph: an edge to every inside or surface neighbour, four times as long into the surface.
        graph = std::make_unique<Graph>(voxels.size());
        // Graph vertices are numbered by voxel index. The comparison in BM_BoostDijkstra relies on
        // vertex i being voxels[i].
        for (const auto& v : voxels) {
            const C::Point from = v.leaf->box().centre();
            for (const SparseVoxel* n : v.neighbours) {
                // A neighbour of kind 0 gets no edge, so no path can enter it.
                if (n->kind == 0)
                    continue;
                const C::Point to = n->leaf->box().centre();
                const Point3 step = Point3(float(to.x), float(to.y), float(to.z)) -
                                    Point3(float(from.x), float(from.y), float(from.z));
                // The factor depends on the voxel entered, not the one left: a step of length 0.5
                // costs 2.0 into a voxel of kind 2 and 0.5 into one of kind 1. It must equal the
                // 4.0f given to computeGeodesicDistances, or the two sides solve different
                // problems.
                boost::add_edge(v.index, n->index, step.Length() * (n->kind == 2 ? 4.0f : 1.0f), *graph);
            }
        }
    }
    zgpu::OffscreenContext gl;
    weightkit_test::QuietProgress quiet;
    BindMesh mesh;
    BindSkeleton skeleton;
    C::Octree octree;
    std::vector<VoxelGrid> grids;
    VoxelList voxels;
    LeafMap leaves;
    BoneVoxelSets bones;
    std::unique_ptr<Graph> graph;
};

Volume& Shared() {
    // Built on the first call. Both benchmarks call this before their timed loop, so the set-up is
    // not measured.
    static Volume v;
    return v;
}

void BM_GeodesicPropagation(benchmark::State& state) {
    Volume& v = Shared();
    for (auto _ : state) {
        computeGeodesicDistances(&v.quiet, v.voxels, v.bones, 4.0f);
        benchmark::DoNotOptimize(v.voxels.data());
    }
    state.counters["voxels"] = double(v.voxels.size());
    state.counters["edges"] = double(boost::num_edges(*v.graph));
}
// Wall time is measured because the work runs on several threads, whose processor time the main
// thread's clock would miss.
BENCHMARK(BM_GeodesicPropagation)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BoostDijkstra(benchmark::State& state) {
    Volume& v = Shared();
    const long bones = long(v.bones.size());
    const size_t n = boost::num_vertices(*v.graph);
    // Shared by the threads without a lock, because just the one that gets b == 0 touches it.
    float worst = 0;
    for (auto _ : state) {
#pragma omp parallel for schedule(static) num_threads(bindThreads())
        for (long b = 0; b < bones; ++b) {
            std::vector<std::size_t> sources;
            for (const SparseVoxel* s : v.bones[size_t(b)])
                sources.push_back(s->index);
            // A bone without voxels has no source to start from. If that is bone 0, nothing is
            // compared.
            if (sources.empty())
                continue;
            // Each bone has its own arrays, so the threads write to no common result.
            std::vector<float> distance(n);
            std::vector<Graph::vertex_descriptor> previous(n);
            const Graph& g = *v.graph;
            // All sources start at 0 in a single run, so a vertex ends with the distance to its
            // nearest source. Unreached vertices stay at FLT_MAX, which closed_plus treats as
            // infinity instead of adding to it.
            boost::dijkstra_shortest_paths(
                g, sources.begin(), sources.end(),
                boost::make_iterator_property_map(previous.begin(), boost::get(boost::vertex_index, g)),
                boost::make_iterator_property_map(distance.begin(), boost::get(boost::vertex_index, g)),
                boost::get(boost::edge_weight, g), boost::get(boost::vertex_index, g), std::less<float>(),
                boost::closed_plus<float>(FLT_MAX), FLT_MAX, 0.0f, boost::default_dijkstra_visitor());
            benchmark::DoNotOptimize(distance.data());
            if (b == 0) {
                // The same answers, to rounding.
                for (size_t i = 0; i < n; ++i)
                    if (distance[i] < FLT_MAX)
                        worst = std::max(worst, std::fabs(distance[i] - v.voxels[i].distances[0]));
            }
        }
    }
    // Reported for reading; a large value does not fail the run.
    state.counters["largest_difference"] = worst;
}
BENCHMARK(BM_BoostDijkstra)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"BM_GeodesicPropagation", "BM_BoostDijkstra", bench::AtMost(2)}});
}
