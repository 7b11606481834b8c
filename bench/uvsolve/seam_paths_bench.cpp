// The shortest seam path across a quad-grid island of about 100k and 1M edges, corner to opposite
// corner (nearly every vertex settled), against Boost.Graph's Dijkstra over the same weights on the
// same vertices and edges. Goal: at most 1.5 times Boost.

#include "bench/ratio_reporter.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/progress/CProgress.h"
#include "ormundlib/tests/MeshGenerators.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <limits>
#include <map>
#include <memory>
#include <random>

using namespace NOMD;

namespace {

using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, boost::no_property,
                                    boost::property<boost::edge_weight_t, double>>;

// n x n quads, triangulated: 3 n^2 edges of which n^2 diagonals the paths never use.
struct SIsland {
    CMultiMeshUV mesh;
    std::vector<double> weights;
    Graph graph;
    unsigned start = 0, target = 0;

    explicit SIsland(unsigned n) {
        const test::SSoup grid = test::QuadGrid(n, n);
        CProgress progress;
        mesh.Build(progress, grid.positions, grid.polygons);
        const CSubMesh& island = *mesh.GetUpdatedIsland(0);
        // Lengths scaled by a random factor per edge, so that the paths wander.
        island.ComputeSeamWeights(weights, 0, 0, 0, "", true, {}, true, true, {}, 0.9);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> spread(0.5, 2.0);
        for (double& w : weights)
            w *= spread(rng);
        graph = Graph(island.GetVertNB());
        for (unsigned e = 0; e < island.GetEdgeNB(); ++e) {
            const CEdgeUV& edge = island.GetEdge(e);
            if (!(edge.flags & MeshFlags::kEdgeDiagonal))
                boost::add_edge(island.GetVertSubID(edge.origin), island.GetVertSubID(edge.dest), weights[e],
                                graph);
        }
        start = island.GetVertSubID(0);
        target = island.GetVertSubID((n + 1) * (n + 1) - 1);
    }
    const CSubMesh& Island() const { return *mesh.GetUpdatedIsland(0); }
};

// Sides of about 100k and 1M edges.
unsigned Side(long edges) {
    return unsigned(std::sqrt(double(edges) / 3));
}

const SIsland& IslandOf(long edges) {
    static std::map<long, std::unique_ptr<SIsland>> islands;
    auto& island = islands[edges];
    if (!island)
        island = std::make_unique<SIsland>(Side(edges));
    return *island;
}

void SeamPath(benchmark::State& state) {
    const SIsland& s = IslandOf(state.range(0));
    CSubMesh::IDs path;
    for (auto _ : state) {
        path.clear();
        s.Island().FindShortestPath(s.start, s.target, s.weights, path, true, false);
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["edges"] = double(s.Island().GetEdgeNB());
    state.counters["path"] = double(path.size());
}

void BoostDijkstra(benchmark::State& state) {
    const SIsland& s = IslandOf(state.range(0));
    std::vector<double> dist(boost::num_vertices(s.graph));
    std::vector<Graph::vertex_descriptor> pred(dist.size());
    for (auto _ : state) {
        boost::dijkstra_shortest_paths(s.graph, s.start,
                                       boost::distance_map(dist.data()).predecessor_map(pred.data()));
        benchmark::DoNotOptimize(dist[s.target]);
    }
}

} // namespace

BENCHMARK(SeamPath)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BoostDijkstra)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, {{"SeamPath/*", "BoostDijkstra/*", bench::AtMost(1.5)}});
}
