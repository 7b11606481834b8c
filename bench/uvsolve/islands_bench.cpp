// Rebuilding the islands of a soup of disjoint triangles (every triangle an island, the worst case
// for per-island cost) at 10^4, 10^5 and 10^6 triangles, against CGAL's connected_components on the
// same soup; the time per triangle should stay flat as the soup grows. Then the memory: the resident
// growth of building the soup (and a 1000 x 1000 quad grid, one island) against GetMemSize, and
// what an island costs beyond the plain mesh.

#include "bench/ratio_reporter.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/progress/CProgress.h"

#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>

#include <cstdio>
#include <malloc.h>
#include <map>
#include <memory>
#include <unistd.h>

using namespace NOMD;

namespace {

using Kernel = CGAL::Simple_cartesian<double>;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;

// Triangles stand 1000 to a row, 2 apart with legs of length 1, so no two touch. Corner 1 of
// triangle 1001 is (3, 2, 0): column 1 and row 1 give (2, 2), and the corner adds 1 to x.
CVector3 Corner(unsigned t, unsigned c) {
    const double x = 2.0 * (t % 1000), y = 2.0 * (t / 1000);
    return {x + (c == 1), y + (c == 2), 0};
}

struct SSoupInput {
    std::vector<CVector3> positions;
    std::vector<CMeshUV::VertIDs> polygons;
};

// Each corner gets a vertex of its own: two triangles give the polygons 0, 1, 2 and 3, 4, 5. With
// no shared vertex, each triangle is an island.
SSoupInput Soup(unsigned n) {
    SSoupInput s;
    for (unsigned t = 0; t < n; ++t) {
        CMeshUV::VertIDs ids;
        for (unsigned c = 0; c < 3; ++c) {
            ids.push_back(unsigned(s.positions.size()));
            s.positions.push_back(Corner(t, c));
        }
        s.polygons.push_back(ids);
    }
    return s;
}

// Kept per size, so a mesh is built on the first request and later calls reuse it. The benchmark
// asks for it before its loop, which leaves the build untimed.
const CMultiMeshUV& Ours(unsigned n) {
    static std::map<unsigned, std::unique_ptr<CMultiMeshUV>> meshes;
    auto& m = meshes[n];
    if (!m) {
        const SSoupInput in = Soup(n);
        m = std::make_unique<CMultiMeshUV>();
        CProgress progress;
        m->Build(progress, in.positions, in.polygons);
    }
    return *m;
}

SSoupInput Grid(unsigned n) {
    SSoupInput s;
    for (unsigned j = 0; j <= n; ++j)
        for (unsigned i = 0; i <= n; ++i)
            s.positions.emplace_back(double(i), double(j), 0.0);
    for (unsigned j = 0; j < n; ++j)
        for (unsigned i = 0; i < n; ++i) {
            CMeshUV::VertIDs l;
            for (const unsigned id :
                 {j * (n + 1) + i, j * (n + 1) + i + 1, (j + 1) * (n + 1) + i + 1, (j + 1) * (n + 1) + i})
                l.push_back(id);
            s.polygons.push_back(l);
        }
    return s;
}

// Resident bytes of the process, after the allocator gave back what it could.
double ResidentBytes() {
    // Pages freed earlier may otherwise stay resident, and a build that reuses them would show too
    // little growth.
    malloc_trim(0);
    long pages = 0, resident = 0;
    // The first two fields of statm are the total and the resident size, both in pages, hence the
    // factor of the page size below. If the file cannot be opened or parsed, the result is 0.
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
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
    // The cached mesh itself is rebuilt, not a copy. The cast is legal because Ours created the
    // object as non-const.
    CMultiMeshUV& m = const_cast<CMultiMeshUV&>(Ours(unsigned(state.range(0))));
    for (auto _ : state) {
        m.RebuildIslands();
        benchmark::DoNotOptimize(m.GetIslandNB());
    }
    // The triangle count is what the linear fit requested at registration is made against.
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

// 0: the soup of 10^6 disjoint triangles, 1: a 1000 x 1000 quad grid.
void IslandMemory(benchmark::State& state) {
    const SSoupInput in = state.range(0) == 0 ? Soup(1000000) : Grid(1000);
    double resident = 0, plain = 0, memSize = 0, islands = 0;
    for (auto _ : state) {
        {
            // The plain mesh lives in a block of its own so that it is destroyed before the second
            // baseline is taken. Its growth is read while it still exists.
            const double before = ResidentBytes();
            CMeshUV m;
            CProgress progress;
            m.Build(progress, in.positions, in.polygons);
            plain = ResidentBytes() - before;
        }
        const double before = ResidentBytes();
        auto m = std::make_unique<CMultiMeshUV>();
        CProgress progress;
        m->Build(progress, in.positions, in.polygons);
        resident = ResidentBytes() - before;
        memSize = double(m->GetMemSize());
        islands = double(m->GetIslandNB());
    }
    state.counters["resident_MB"] = resident / (1 << 20);
    state.counters["GetMemSize_MB"] = memSize / (1 << 20);
    state.counters["islands"] = islands;
    // The extra memory over the plain mesh is shared out among the islands: 100,000,000 bytes more
    // for the soup's 10^6 islands would be 100 bytes each. The grid is one island, for which such
    // a share says nothing.
    if (islands > 1)
        state.counters["bytes_per_island"] = (resident - plain) / islands;
}

} // namespace

// One pass is enough, as the memory counters matter here and not the time.
BENCHMARK(IslandMemory)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RebuildIslands)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Complexity(benchmark::oN);
// The same sizes as for RebuildIslands, 10^4, 10^5 and 10^6, so that each of its runs finds an
// anchor.
BENCHMARK(CgalConnectedComponents)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Complexity(benchmark::oN);

int main(int argc, char** argv) {
    // The star stands for the same text on both sides, so a size is compared with the anchor of
    // that size. The second pair compares two counters of one run: GetMemSize may differ from the
    // resident growth by a fifth either way.
    return bench::RunWithRatios(
        argc, argv,
        {{"RebuildIslands/*", "CgalConnectedComponents/*", bench::AtMost(5)},
         {"IslandMemory/* GetMemSize_MB", "IslandMemory/* resident_MB", bench::Between(0.8, 1.2)}});
}
