// Triangulation of many small faces in both engine variants, face by face and spread over the TBB
// pool the way a host triangulates a mesh, and of single large polygons against mapbox earcut (run
// through its Python module, the form in which the machine ships it).

#include "bench/ratio_reporter.h"
#include "geometry/triangulation.h"

#include <Python.h>
#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

// Faces of 4 to 8 corners, convex, concave and slightly folded, stored one after another.
struct Faces {
    std::vector<Point3> corners;
    std::vector<std::size_t> start;
};

const Faces& ManyFaces() {
    static const Faces faces = [] {
        Faces f;
        std::mt19937 rng(42);
        std::uniform_real_distribution<float> u(0, 1);
        std::uniform_int_distribution<int> degree(4, 8);
        for (int k = 0; k < 1000000; ++k) {
            f.start.push_back(f.corners.size());
            const int n = degree(rng);
            const float minRadius = k % 3 == 0 ? 1.0f : 0.4f;
            const float fold = k % 5 == 0 ? 0.2f : 0.0f;
            const Point3 origin(u(rng) * 100, u(rng) * 100, u(rng) * 100);
            for (int i = 0; i < n; ++i) {
                const float a = (i + 0.2f + 0.6f * u(rng)) * 2 * std::numbers::pi_v<float> / n;
                const float r = minRadius + (1 - minRadius) * u(rng);
                f.corners.push_back(origin +
                                    Point3(r * std::cos(a), r * std::sin(a), fold * (u(rng) - 0.5f)));
            }
        }
        f.start.push_back(f.corners.size());
        return f;
    }();
    return faces;
}

template <bool Parallel>
void BM_ManyFaces(benchmark::State& state) {
    const Faces& faces = ManyFaces();
    const std::size_t count = faces.start.size() - 1;
    std::vector<int> diag(10);
    for (auto _ : state) {
        for (std::size_t k = 0; k < count; ++k) {
            const geo::span<const Point3> corners(faces.corners.data() + faces.start[k],
                                                  faces.start[k + 1] - faces.start[k]);
            geo::span<int> out(diag);
            const bool ok =
                Parallel ? ZarnSDK::BuildDiagonals(out, corners, true, ZarnSDK::kTriangulationVersion1)
                         : ZarnSDK::BuildDiagonalsST(out, corners, true, ZarnSDK::kTriangulationVersion1);
            benchmark::DoNotOptimize(ok);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
    state.counters["ns_per_face"] = benchmark::Counter(
        double(state.iterations() * count) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ManyFaces<false>)->Name("ManyFaces/serial")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ManyFaces<true>)->Name("ManyFaces/parallel")->Unit(benchmark::kMillisecond)->Iterations(1);

// The parallel variant over all faces at once, each task taking a run of faces on its own thread.
void BM_ManyFacesAcrossThePool(benchmark::State& state) {
    const Faces& faces = ManyFaces();
    const std::size_t count = faces.start.size() - 1;
    for (auto _ : state) {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, 1024),
                          [&](const tbb::blocked_range<std::size_t>& range) {
                              std::vector<int> diag(10);
                              for (std::size_t k = range.begin(); k != range.end(); ++k) {
                                  const geo::span<const Point3> corners(faces.corners.data() + faces.start[k],
                                                                        faces.start[k + 1] - faces.start[k]);
                                  geo::span<int> out(diag);
                                  benchmark::DoNotOptimize(ZarnSDK::BuildDiagonals(
                                      out, corners, true, ZarnSDK::kTriangulationVersion1));
                              }
                          });
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_ManyFacesAcrossThePool)
    ->Name("ManyFaces/parallelAcrossThePool")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// A concave star polygon of n corners in the xy plane.
std::vector<Point3> Star(int n) {
    std::mt19937 rng(n);
    std::uniform_real_distribution<double> r(0.5, 1.0);
    std::vector<Point3> p;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        const double radius = r(rng);
        p.emplace_back(radius * std::cos(a), radius * std::sin(a), 0.0);
    }
    return p;
}

void BM_LargePolygon(benchmark::State& state) {
    const auto p = Star(static_cast<int>(state.range(0)));
    std::vector<int> diag(2 * (p.size() - 3));
    for (auto _ : state) {
        geo::span<int> out(diag);
        benchmark::DoNotOptimize(ZarnSDK::BuildDiagonalsST(out, geo::span<const Point3>(p.data(), p.size()),
                                                           true, ZarnSDK::kTriangulationVersion1));
    }
}
BENCHMARK(BM_LargePolygon)
    ->Name("LargePolygon/engine")
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(3000)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

// mapbox_earcut.triangulate_float64 over the same polygon, from an embedded interpreter.
class Earcut {
public:
    Earcut() {
        PyConfig config;
        PyConfig_InitPythonConfig(&config);
        PyConfig_SetString(&config, &config.home, L"/usr");
        Py_InitializeFromConfig(&config);
        PyConfig_Clear(&config);
        PyObject* module = PyImport_ImportModule("mapbox_earcut");
        numpy_ = PyImport_ImportModule("numpy");
        if (module && numpy_)
            triangulate_ = PyObject_GetAttrString(module, "triangulate_float64");
        Py_XDECREF(module);
        PyErr_Clear();
    }
    bool Ready() const { return triangulate_ != nullptr; }

    // The (n, 2) float64 vertex array and the ring-end array of one ring; new references.
    std::pair<PyObject*, PyObject*> Arrays(const std::vector<Point3>& p) const {
        PyObject* list = PyList_New(static_cast<Py_ssize_t>(p.size()));
        for (std::size_t i = 0; i < p.size(); ++i)
            PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i),
                            Py_BuildValue("(dd)", double(p[i].x), double(p[i].y)));
        PyObject* vertices = PyObject_CallMethod(numpy_, "array", "(Os)", list, "float64");
        Py_DECREF(list);
        PyObject* rings =
            PyObject_CallMethod(numpy_, "array", "([n]s)", static_cast<Py_ssize_t>(p.size()), "uint32");
        return {vertices, rings};
    }
    PyObject* Run(PyObject* vertices, PyObject* rings) const {
        return PyObject_CallFunctionObjArgs(triangulate_, vertices, rings, nullptr);
    }

private:
    PyObject* numpy_ = nullptr;
    PyObject* triangulate_ = nullptr;
};

const Earcut& EarcutOnce() {
    static const Earcut earcut;
    return earcut;
}

void BM_LargePolygonEarcut(benchmark::State& state) {
    const Earcut& earcut = EarcutOnce();
    if (!earcut.Ready()) {
        state.SkipWithError("mapbox_earcut is not importable");
        return;
    }
    const auto p = Star(static_cast<int>(state.range(0)));
    const auto [vertices, rings] = earcut.Arrays(p);
    for (auto _ : state) {
        PyObject* result = earcut.Run(vertices, rings);
        if (!result) {
            state.SkipWithError("triangulate_float64 failed");
            break;
        }
        Py_DECREF(result);
    }
    Py_XDECREF(vertices);
    Py_XDECREF(rings);
}
BENCHMARK(BM_LargePolygonEarcut)
    ->Name("LargePolygon/earcut")
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(3000)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"ManyFaces/parallel", "ManyFaces/serial"},
                                 {"ManyFaces/parallelAcrossThePool", "ManyFaces/serial"},
                                 {"LargePolygon/engine/*", "LargePolygon/earcut/*"}});
}
