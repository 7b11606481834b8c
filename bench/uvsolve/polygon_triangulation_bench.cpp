// Building the UV mesh from one convex 20,000-gon (a circle) at radii from 1e-3 to 1e5, against CGAL's
// triangulate_faces on the same polygon: the time should not depend on the scale.

#include "bench/ratio_reporter.h"
#include "ormundlib/mesh/CMeshUV.h"
#include "ormundlib/progress/CProgress.h"

#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>

#include <cmath>
#include <vector>

using namespace NOMD;

namespace {

using Kernel = CGAL::Simple_cartesian<double>;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;

constexpr unsigned kCorners = 20000;

// Argument k: radius 10^(k - 3).
std::vector<CVector3> Circle(int k) {
    const double radius = std::pow(10.0, k - 3), pi = 3.14159265358979323846;
    std::vector<CVector3> points;
    for (unsigned i = 0; i < kCorners; ++i)
        points.emplace_back(radius * std::cos(2 * pi * i / kCorners),
                            radius * std::sin(2 * pi * i / kCorners), 0);
    return points;
}

void ConvexPolygon(benchmark::State& state) {
    const std::vector<CVector3> points = Circle(int(state.range(0)));
    std::vector<CMeshUV::VertIDs> polygons(1);
    for (unsigned i = 0; i < kCorners; ++i)
        polygons[0].push_back(i);
    for (auto _ : state) {
        CMeshUV m;
        CProgress progress;
        m.Build(progress, points, polygons);
        benchmark::DoNotOptimize(m.GetTriNB());
    }
}

void CgalTriangulateFace(benchmark::State& state) {
    const std::vector<CVector3> points = Circle(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m;
        std::vector<Mesh::Vertex_index> v;
        for (const CVector3& p : points)
            v.push_back(m.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
        m.add_face(v);
        state.ResumeTiming();
        CGAL::Polygon_mesh_processing::triangulate_faces(m);
        benchmark::DoNotOptimize(m.number_of_faces());
    }
}

} // namespace

// Radii 1e-3, 1, 1e3 and 1e5.
BENCHMARK(ConvexPolygon)->Arg(0)->Arg(3)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CgalTriangulateFace)->Arg(0)->Arg(3)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    // Well under a second at every scale, and no scale dearer than radius 1.
    return bench::RunWithRatios(argc, argv,
                                {{"ConvexPolygon/*", "", bench::AtMost(0.5)},
                                 {"ConvexPolygon/*", "ConvexPolygon/3", bench::AtMost(1.5)},
                                 {"ConvexPolygon/*", "CgalTriangulateFace/*", bench::AtMost(2)}});
}
