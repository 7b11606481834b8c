// A 1M-vertex grid cast onto a 1M-triangle bumpy target: rays through the engine against raw
// rtcIntersect1 on the same scene and rays, and closest points against CGAL's AABB tree.

#include "bench/ratio_reporter.h"
#include "meshtools/conform/targets/mesh_processing_wrapper.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"
#include "platform/ztrimesh/triobject.h"

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using K = CGAL::Simple_cartesian<double>;
using Tri = K::Triangle_3;
using Tree =
    CGAL::AABB_tree<CGAL::AABB_traits<K, CGAL::AABB_triangle_primitive<K, std::vector<Tri>::iterator>>>;

// Builds one bumpy mesh and hands it both to the conform engine, as a scene node, and to CGAL, as
// a list of triangles. A grid of points above it supplies the ray origins and, thinned out, the
// closest-point queries. The fixture is made on the first call to Data, ahead of the timed loops,
// and all four benchmarks then share it. main sets the engine's ray rate against raw Embree's and
// its closest-point time against CGAL's.
constexpr int kTargetSide = 708; // 2 × 707² ≈ 1M triangles
constexpr int kGridSide = 1000;  // 1M vertices
constexpr int kClosestQueries = 20000;

// Stays within -0.3 to 0.3, well below the ray origins at z = 2.
float Height(float x, float y) {
    return 0.3f * std::sin(3 * x) * std::cos(2 * y);
}

struct Fixture {
    Fixture() {
        TriObject* tri = CreateNewTriObject();
        Mesh& m = tri->GetMesh();
        const int n = kTargetSide;
        m.setNumVerts(n * n);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const float x = 10.0f * (float(i) / float(n - 1) - 0.5f),
                            y = 10.0f * (float(j) / float(n - 1) - 0.5f);
                m.verts[size_t(j * n + i)] = Point3(x, y, Height(x, y));
            }
        // Must match what the loop below fills in: 2 × 707 × 707 = 999,698 faces.
        m.setNumFaces(2 * (n - 1) * (n - 1));
        size_t f = 0;
        for (int j = 0; j + 1 < n; ++j)
            for (int i = 0; i + 1 < n; ++i) {
                // Corners of one grid cell: for i = j = 0 they are 0, 1, 709 and 708. Both
                // triangles share the diagonal a-c and wind counter-clockwise seen from above.
                const DWORD a = DWORD(j * n + i), b = a + 1, c = a + DWORD(n) + 1, d = a + DWORD(n);
                m.faces[f++].setVerts(a, b, c);
                m.faces[f++].setVerts(a, c, d);
            }
        for (const auto& face : m.faces) {
            auto P = [&](int k) {
                const Point3& v = m.verts[face.v[k]];
                return K::Point_3(v.x, v.y, v.z);
            };
            tris.emplace_back(P(0), P(1), P(2));
        }
        node = GetCOREInterface()->CreateObjectNode(tri);
        Interval valid = FOREVER;
        engine.Update({node}, 0, valid, true, false);
        // BM_RawIntersect traces the scene that Update and Commit leave in the engine, so both ray
        // benchmarks meet the same geometry.
        engine.Commit();
        // The tree's primitives refer to tris through iterators, so tris must not grow or be
        // reallocated from here on.
        tree = std::make_unique<Tree>(tris.begin(), tris.end());
        tree->accelerate_distance_queries();
        // The origins span -4.5 to 4.5 in x and y, inside the target's -5 to 5, so every downward
        // ray has surface beneath it.
        for (int j = 0; j < kGridSide; ++j)
            for (int i = 0; i < kGridSide; ++i)
                origins.emplace_back(9.0f * (float(i) / float(kGridSide - 1) - 0.5f),
                                     9.0f * (float(j) / float(kGridSide - 1) - 0.5f), 2.0f);
    }

    INode* node = nullptr;
    MeshProcessingWrapper engine;
    std::vector<Tri> tris;
    // Declared after tris, so it is destroyed before the triangles it refers to.
    std::unique_ptr<Tree> tree;
    std::vector<Point3> origins;
};

Fixture& Data() {
    static Fixture f;
    return f;
}

const Point3 kDown(0, 0, -1);

void BM_Intersect(benchmark::State& state) {
    Fixture& f = Data();
    for (auto _ : state) {
        int hits = 0;
        for (const Point3& o : f.origins) {
            float t = 0;
            Point3 n;
            hits += f.engine.Intersect(o, kDown, t, n, false) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    // The counter is scaled by the iteration count and divided by the time: a million rays in a
    // 0.5 s iteration reads as 2 million per second.
    state.counters["rays_per_s"] =
        benchmark::Counter(double(f.origins.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RawIntersect(benchmark::State& state) {
    Fixture& f = Data();
    for (auto _ : state) {
        int hits = 0;
        for (const Point3& o : f.origins) {
            RTCIntersectContext ctx;
            rtcInitIntersectContext(&ctx);
            RTCRayHit rh{};
            // Filled in the order of Embree's struct: origin, near limit, direction, time, far
            // limit, mask, id and flags.
            rh.ray = {o.x, o.y, o.z, 0.0f, kDown.x, kDown.y, kDown.z, 0.0f, 1e38f, 0xFFFFFFFFu, 0, 0};
            // Embree leaves geomID alone on a miss, so without this the zeroed struct would count
            // as a hit on geometry 0.
            rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
            rtcIntersect1(f.engine.Scene(), &ctx, &rh);
            hits += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["rays_per_s"] =
        benchmark::Counter(double(f.origins.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// Every 50th grid vertex, spread over the whole grid.
template <class Query>
void Closest(benchmark::State& state, Query query) {
    Fixture& f = Data();
    // 1,000,000 / 20,000 = 50. kClosestQueries must not exceed the number of origins, or the step
    // would be 0 and the loop below would never end.
    const size_t step = f.origins.size() / kClosestQueries;
    for (auto _ : state) {
        double sum = 0;
        for (size_t i = 0; i < f.origins.size(); i += step)
            sum += query(f, f.origins[i]);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_FindClosest(benchmark::State& state) {
    Closest(state, [](Fixture& f, const Point3& p) {
        float d = 0;
        Point3 n, dir;
        f.engine.FindClosest(-1, p, false, Point3(), false, d, n, dir);
        return double(d);
    });
}

// Returns the z of the closest point where BM_FindClosest returns a distance. The sums only keep
// the results in use and are not comparable.
void BM_CgalClosest(benchmark::State& state) {
    Closest(state,
            [](Fixture& f, const Point3& p) { return f.tree->closest_point(K::Point_3(p.x, p.y, p.z)).z(); });
}

BENCHMARK(BM_Intersect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawIntersect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindClosest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CgalClosest)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Has to come before the benchmarks, because the fixture creates its node through
    // GetCOREInterface.
    StartCOREInterface();
    return bench::RunWithRatios(
        argc, argv,
        {{"BM_Intersect rays_per_s", "BM_RawIntersect rays_per_s", bench::AtLeast(0.8)},
         {"BM_FindClosest", "BM_CgalClosest", bench::AtMost(2)}});
}
