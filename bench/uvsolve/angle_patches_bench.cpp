// Angle patches of a wavy 1000 x 1000 quad grid (1M polygons, 25 degrees): the growth alone and the
// whole segmentation with its merges and border edges, both against CGAL's region growing by
// plane fit on the same polygons with the same angle. Goal: at most 1.5 times CGAL.

#include "bench/ratio_reporter.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/progress/CProgress.h"
#include "ormundlib/selection/AnglePatches.h"
#include "ormundlib/tests/MeshGenerators.h"

#include <CGAL/Shape_detection/Region_growing/Region_growing.h>
#include <CGAL/Shape_detection/Region_growing/Region_growing_on_polygon_mesh.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>

#include <cmath>
#include <memory>
#include <numbers>

using namespace NOMD;

namespace {

using Kernel = CGAL::Simple_cartesian<double>;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
using NeighborQuery = CGAL::Shape_detection::Polygon_mesh::One_ring_neighbor_query<Mesh>;
using PlaneRegion = CGAL::Shape_detection::Polygon_mesh::Least_squares_plane_fit_region<Kernel, Mesh>;
using RegionGrowing = CGAL::Shape_detection::Region_growing<Mesh::Face_range, NeighborQuery, PlaneRegion>;

constexpr unsigned kSide = 1000;
constexpr double kDegrees = 25;
// CGAL refits its plane to the whole region at every growth step, so an unbounded distance costs
// it time quadratic in the region; this bound keeps its regions near the patches' size.
constexpr double kDistance = 0.5;

const test::SSoup& Soup() {
    static const test::SSoup soup = [] {
        test::SSoup s = test::QuadGrid(kSide, kSide);
        for (CVector3& p : s.positions)
            p.z = 6 * std::sin(p.x / 23) * std::cos(p.y / 31);
        return s;
    }();
    return soup;
}

const CSubMesh& Island() {
    static const std::unique_ptr<CMultiMeshUV> mesh = [] {
        auto m = std::make_unique<CMultiMeshUV>();
        CProgress progress;
        m->Build(progress, Soup().positions, Soup().polygons);
        return m;
    }();
    return *mesh->GetUpdatedIsland(0);
}

const Mesh& CgalMesh() {
    static const std::unique_ptr<Mesh> mesh = [] {
        auto m = std::make_unique<Mesh>();
        for (const CVector3& p : Soup().positions)
            m->add_vertex(Kernel::Point_3(p.x, p.y, p.z));
        for (const CMeshUV::VertIDs& poly : Soup().polygons) {
            std::vector<Mesh::Vertex_index> loop;
            for (unsigned k = 0; k < poly.size(); ++k)
                loop.emplace_back(poly[k]);
            m->add_face(loop);
        }
        return m;
    }();
    return *mesh;
}

void AnglePatchGrowth(benchmark::State& state) {
    const CSubMesh& island = Island();
    PatchList patches;
    for (auto _ : state) {
        GrowAnglePatches(island, kDegrees * std::numbers::pi / 180, patches, true);
        benchmark::DoNotOptimize(patches.data());
    }
    state.counters["patches"] = double(patches.size());
}

void AnglePatchSegmentation(benchmark::State& state) {
    const CSubMesh& island = Island();
    CProgress progress;
    std::vector<unsigned> edges;
    for (auto _ : state) {
        edges.clear();
        SegmentPatchesByPolyNum(island, progress, edges, kDegrees * std::numbers::pi / 180, 50);
        benchmark::DoNotOptimize(edges.data());
    }
    state.counters["edges"] = double(edges.size());
}

void CgalRegionGrowing(benchmark::State& state) {
    const Mesh& mesh = CgalMesh();
    std::vector<std::vector<std::size_t>> regions;
    for (auto _ : state) {
        NeighborQuery neighbors(mesh);
        PlaneRegion region(mesh, kDistance, kDegrees, 1, get(CGAL::vertex_point, mesh));
        RegionGrowing growing(faces(mesh), neighbors, region);
        regions.clear();
        growing.detect(std::back_inserter(regions));
        benchmark::DoNotOptimize(regions.data());
    }
    state.counters["patches"] = double(regions.size());
}

} // namespace

BENCHMARK(AnglePatchGrowth)->Unit(benchmark::kMillisecond);
BENCHMARK(AnglePatchSegmentation)->Unit(benchmark::kMillisecond);
BENCHMARK(CgalRegionGrowing)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"AnglePatchGrowth", "CgalRegionGrowing", bench::AtMost(1.5)},
                                 {"AnglePatchSegmentation", "CgalRegionGrowing", bench::AtMost(1.5)}});
}
