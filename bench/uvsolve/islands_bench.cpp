// Rebuilding the islands of a soup of disjoint triangles (every triangle an island, the worst case
// for per-island cost) at 10^4, 10^5 and 10^6 triangles, against CGAL's connected_components on the
// same soup; the time per triangle should stay flat as the soup grows.

#include "bench/ratio_reporter.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/progress/CProgress.h"

#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>

#include <map>
#include <memory>

using namespace NOMD;

namespace {

using Kernel = CGAL::Simple_cartesian<double>;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;

CVector3 Corner(unsigned t, unsigned c) {
    const double x = 2.0 * (t % 1000), y = 2.0 * (t / 1000);
    return {x + (c == 1), y + (c == 2), 0};
}

const CMultiMeshUV& Ours(unsigned n) {
    static std::map<unsigned, std::unique_ptr<CMultiMeshUV>> meshes;
    auto& m = meshes[n];
    if (!m) {
        std::vector<CVector3> positions;
        std::vector<CMeshUV::VertIDs> polygons;
        for (unsigned t = 0; t < n; ++t) {
            CMeshUV::VertIDs ids;
            for (unsigned c = 0; c < 3; ++c) {
                ids.push_back(unsigned(positions.size()));
                positions.push_back(Corner(t, c));
            }
            polygons.push_back(ids);
        }
        m = std::make_unique<CMultiMeshUV>();
        CProgress progress;
        m->Build(progress, positions, polygons);
    }
    return *m;
}

const Mesh& Cgal(unsigned n) {
    static std::map<unsigned, std::unique_ptr<Mesh>> meshes;
    auto& m = meshes[n];
    if (!m) {
        m = std::make_unique<Mesh>();
        for (unsigned t = 0; t < n; ++t) {
            Mesh::Vertex_index v[3];
            for (unsigned c = 0; c < 3; ++c) {
                const CVector3 p = Corner(t, c);
                v[c] = m->add_vertex(Kernel::Point_3(p.x, p.y, p.z));
            }
            m->add_face(v[0], v[1], v[2]);
        }
    }
    return *m;
}

void RebuildIslands(benchmark::State& state) {
    CMultiMeshUV& m = const_cast<CMultiMeshUV&>(Ours(unsigned(state.range(0))));
    for (auto _ : state) {
        m.RebuildIslands();
        benchmark::DoNotOptimize(m.GetIslandNB());
    }
    state.SetComplexityN(state.range(0));
    state.counters["islands"] = double(m.GetIslandNB());
}

void CgalConnectedComponents(benchmark::State& state) {
    const Mesh& m = Cgal(unsigned(state.range(0)));
    for (auto _ : state) {
        std::vector<std::size_t> component(m.number_of_faces());
        const auto map = CGAL::make_property_map(component);
        const std::size_t n = CGAL::Polygon_mesh_processing::connected_components(m, map);
        benchmark::DoNotOptimize(n);
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(RebuildIslands)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Complexity(benchmark::oN);
BENCHMARK(CgalConnectedComponents)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Complexity(benchmark::oN);

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, {{"RebuildIslands/*", "CgalConnectedComponents/*"}});
}
