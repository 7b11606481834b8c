// A 1000 x 1000 quad grid (1M faces) as a selected poly node: caching it for the snapping modes (as made,
// so that caching builds its edges, and with the edges the poly keeps), the first hover after a cache
// (which bins the mesh in the window) and a hover hit test at the window's centre, against one Eigen
// pass over the same positions computing every face's normal.

#include "bench/ratio_reporter.h"
#include "meshtools/anchorset/pivot_data.h"
#include "platform/zkernel/cmdmode.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/viewports.h"
#include "platform/zpolymath/polyobject.h"

#include <Eigen/Dense>

#include <cmath>

namespace {

// Times PivotData's caching and hover hit testing on a wavy grid, next to a plain Eigen loop over
// the same vertices. A single fixture builds the two nodes, the matrices for the loop and the
// viewport that the hit tests look through. The benchmarks fetch it before their timed loops
// start, so building it costs them nothing. It calls the core interface, which main therefore
// starts before it runs the benchmarks.
constexpr int kSide = 1000;

struct Fixture {
    Fixture() {
        PolyObject* obj = CreateEditablePolyObject();
        MNMesh& m = obj->GetMesh();
        // 1000 quads in a row need 1001 vertices, so the mesh has 1,002,001 vertices for its
        // 1,000,000 faces.
        const int n = kSide + 1;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                m.NewVert(Point3(float(i), float(j), 0.5f * std::sin(0.05f * i) * std::cos(0.07f * j)));
        // Corners run counter-clockwise seen from +z: the first face is 0, 1, 1002, 1001.
        for (int j = 0; j < kSide; ++j)
            for (int i = 0; i < kSide; ++i)
                m.NewFace({j * n + i, j * n + i + 1, (j + 1) * n + i + 1, (j + 1) * n + i});
        // Columns keep the mesh's vertex order, so the corner indices copied below address them
        // directly.
        positions.resize(3, m.VNum());
        for (int i = 0; i < m.VNum(); ++i)
            positions.col(i) = Eigen::Vector3f(m.P(i).x, m.P(i).y, m.P(i).z);
        corners.resize(4, m.FNum());
        for (int f = 0; f < m.FNum(); ++f)
            for (int k = 0; k < 4; ++k)
                corners(k, f) = m.f[size_t(f)].vtx[size_t(k)];
        node = GetCOREInterface()->CreateObjectNode(obj);
        PolyObject* withEdges = CreateEditablePolyObject();
        // Edges are filled in on a copy, which leaves the first node's mesh as it was made.
        withEdges->GetMesh() = m;
        withEdges->GetMesh().FillInMesh();
        nodeWithEdges = GetCOREInterface()->CreateObjectNode(withEdges);
        GetCOREInterface()->SelectNode(node);
        // The camera looks at the middle of the grid, so the centre pixel the hit tests use, (640,
        // 360) of 1280 x 720, lies over the mesh.
        ZarnSDK::ViewportCamera camera;
        camera.width = 1280;
        camera.height = 720;
        camera.eye = Point3(500, -300, 600);
        camera.target = Point3(500, 500, 0);
        ZarnSDK::Viewports::Get().Set({camera});
    }
    INode* node = nullptr;
    INode* nodeWithEdges = nullptr;
    Eigen::Matrix3Xf positions;
    Eigen::Matrix4Xi corners;
};

Fixture& TheFixture() {
    // Built on the first call, after main has started the core; an object at namespace scope would
    // be built before main.
    static Fixture fixture;
    return fixture;
}

void FaceNormalsEigen(benchmark::State& state) {
    Fixture& f = TheFixture();
    Eigen::Matrix3Xf normals(3, f.corners.cols());
    for (auto _ : state) {
        for (Eigen::Index i = 0; i < f.corners.cols(); ++i) {
            // The normal is the cross product of the face's diagonals, corner 0 to 2 and corner 1
            // to 3. For a flat unit quad, (1, 1, 0) x (-1, 1, 0) = (0, 0, 2), normalized to (0, 0,
            // 1).
            const Eigen::Vector3f d1 = f.positions.col(f.corners(2, i)) - f.positions.col(f.corners(0, i));
            const Eigen::Vector3f d2 = f.positions.col(f.corners(3, i)) - f.positions.col(f.corners(1, i));
            normals.col(i) = d1.cross(d2).normalized();
        }
        benchmark::DoNotOptimize(normals.data());
    }
}

void Cache(benchmark::State& state, INode* node) {
    // Lives across iterations, so each pass after the first caches over the previous result.
    anchorset::PivotData data;
    for (auto _ : state) {
        data.CacheNode(node);
        benchmark::DoNotOptimize(data.faceNormals.data());
    }
}

void CacheNode(benchmark::State& state) {
    Cache(state, TheFixture().node);
}

void CacheNodeWithEdges(benchmark::State& state) {
    Cache(state, TheFixture().nodeWithEdges);
}

void FirstHover(benchmark::State& state) {
    Fixture& f = TheFixture();
    anchorset::PivotData data;
    ViewExp view;
    for (auto _ : state) {
        state.PauseTiming();
        // Caching again before each hit test makes every timed one a first hover; the pause keeps
        // the caching out of the time.
        data.CacheNode(f.node);
        state.ResumeTiming();
        data.HitTest(&view, IPoint2(640, 360), true, true, 8);
        benchmark::DoNotOptimize(data.hover.kind);
    }
}

void HoverHitTest(benchmark::State& state) {
    Fixture& f = TheFixture();
    anchorset::PivotData data;
    // Cached once, so only the first iteration is a hover straight after a cache and the later
    // ones reuse what it left.
    data.CacheNode(f.node);
    ViewExp view;
    for (auto _ : state) {
        data.HitTest(&view, IPoint2(640, 360), true, true, 8);
        benchmark::DoNotOptimize(data.hover.kind);
    }
}

BENCHMARK(FaceNormalsEigen)->Unit(benchmark::kMillisecond);
BENCHMARK(CacheNode)->Unit(benchmark::kMillisecond);
BENCHMARK(CacheNodeWithEdges)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstHover)->Unit(benchmark::kMillisecond);
BENCHMARK(HoverHitTest)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    StartCOREInterface();
    return bench::RunWithRatios(argc, argv,
                                {{"CacheNode", "FaceNormalsEigen", bench::AtMost(3)},
                                 {"CacheNodeWithEdges", "FaceNormalsEigen", bench::AtMost(3)},
                                 {"FirstHover", "FaceNormalsEigen", bench::AtMost(3)},
                                 {"HoverHitTest", "FaceNormalsEigen", bench::AtMost(3)},
                                 // A hover answers within a frame.
                                 {"FirstHover", "", bench::AtMost(0.016)},
                                 {"HoverHitTest", "", bench::AtMost(0.016)}});
}
