// Triangulation of many small faces in both engine variants, face by face and spread over the TBB
// pool the way a host triangulates a mesh, and of single large polygons of 1,000 to 10,000 corners
// (stars, stars of deep spikes, spirals, combs and a convex one) against mapbox earcut, run through its
// Python module, the form in which the machine ships it.

#include "bench/ratio_reporter.h"
#include "geometry/triangulation.h"

#include <Python.h>
#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <sys/resource.h>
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

// The processor time of the process so far, every thread's, in seconds.
double ProcessSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

template <bool Parallel>
void BM_ManyFaces(benchmark::State& state) {
    const Faces& faces = ManyFaces();
    const std::size_t count = faces.start.size() - 1;
    std::vector<int> diag(10);
    const double cpu = ProcessSeconds();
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
    state.counters["cpu_s"] = (ProcessSeconds() - cpu) / double(state.iterations());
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
    const double cpu = ProcessSeconds();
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
    // The pool's threads' time together: beside the serial run's, what sharing the faces out costs
    // in work, whatever share of the machine the threads got.
    state.counters["cpu_s"] = (ProcessSeconds() - cpu) / double(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_ManyFacesAcrossThePool)
    ->Name("ManyFaces/parallelAcrossThePool")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// Large polygons in the xy plane, each simple: stars, stars of deep spikes, spirals, combs and the
// outlines of random mazes, all concave, and a convex one.

// Corners at even angles, radii from minRadius to 1.
std::vector<Point3> Star(int n, double minRadius) {
    std::mt19937 rng(n);
    std::uniform_real_distribution<double> r(minRadius, 1.0);
    std::vector<Point3> p;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        const double radius = r(rng);
        p.emplace_back(radius * std::cos(a), radius * std::sin(a), 0.0);
    }
    return p;
}
std::vector<Point3> Star(int n) {
    return Star(n, 0.5);
}
// Every other corner near the centre.
std::vector<Point3> Spikes(int n) {
    std::vector<Point3> p = Star(n, 0.9);
    for (int i = 0; i < n; i += 2)
        p[i] = p[i] * 0.05f;
    return p;
}

// A strip wound five times about the centre: out along one side, back along the other.
std::vector<Point3> Spiral(int n) {
    std::vector<Point3> p;
    const int half = n / 2;
    const double turns = 5 * 2 * std::numbers::pi;
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < half; ++i) {
            const double t = (side == 0 ? i : half - 1 - i) / double(half - 1);
            const double r = 0.1 + 0.9 * t + (side == 0 ? 0.0 : 0.1);
            p.emplace_back(r * std::cos(t * turns), r * std::sin(t * turns), 0.0);
        }
    return p;
}

// A bar with n / 4 teeth of random depths along one side: the long edge under the teeth is what the
// searches from the gaps between them meet.
std::vector<Point3> Comb(int n) {
    std::mt19937 rng(n);
    std::uniform_real_distribution<double> depth(2.0, 10.0), width(0.3, 0.7);
    std::vector<Point3> p;
    const int teeth = (n - 2) / 4;
    for (int k = 0; k < teeth; ++k) {
        const double x = k, d = depth(rng);
        p.emplace_back(x, 0.0, 0.0);
        p.emplace_back(x, d, 0.0);
        p.emplace_back(x + width(rng), d, 0.0);
        p.emplace_back(x + 0.75, 0.0, 0.0);
    }
    p.emplace_back(double(teeth), -1.0, 0.0);
    p.emplace_back(0.0, -1.0, 0.0);
    return p;
}

// An ellipse: every corner convex.
std::vector<Point3> Round(int n) {
    std::vector<Point3> p;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        p.emplace_back(std::cos(a), 0.6 * std::sin(a), 0.0);
    }
    return p;
}

// Twice the signed area of the triangle abc in the xy plane.
double Cross(const Point3& a, const Point3& b, const Point3& c) {
    return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

template <std::vector<Point3> (*Make)(int)>
void BM_Engine(benchmark::State& state) {
    const auto p = Make(static_cast<int>(state.range(0)));
    const int n = static_cast<int>(p.size());
    std::vector<int> diag(2 * (p.size() - 3));
    for (auto _ : state) {
        geo::span<int> out(diag);
        benchmark::DoNotOptimize(ZarnSDK::BuildDiagonalsST(out, geo::span<const Point3>(p.data(), p.size()),
                                                           true, ZarnSDK::kTriangulationVersion1));
    }
    // A fast wrong triangulation is no result: the triangles turned the other way round, and how much
    // the triangles' areas add up to beyond the polygon's.
    std::vector<int> tri(3 * (p.size() - 2));
    ZarnSDK::GetTriangles(n, geo::span<const int>(diag), geo::span<int>(tri));
    double polygon = 0, sum = 0;
    int reversed = 0;
    for (int i = 1; i + 1 < n; ++i)
        polygon += Cross(p[0], p[i], p[i + 1]) / 2;
    for (std::size_t t = 0; t < tri.size(); t += 3) {
        const double a = Cross(p[tri[t]], p[tri[t + 1]], p[tri[t + 2]]) / 2;
        sum += std::fabs(a);
        reversed += (polygon < 0 ? -a : a) < -1e-12 * std::fabs(polygon);
    }
    state.counters["reversed"] = reversed;
    state.counters["excess_area"] = sum / std::fabs(polygon) - 1;
}

#define ZARN_SHAPE_BENCH(FUNC, SHAPE, NAME)                                                                  \
    BENCHMARK(FUNC<SHAPE>)                                                                                   \
        ->Name(NAME)                                                                                         \
        ->Arg(1000)                                                                                          \
        ->Arg(2000)                                                                                          \
        ->Arg(5000)                                                                                          \
        ->Arg(10000)                                                                                         \
        ->Unit(benchmark::kMillisecond)

ZARN_SHAPE_BENCH(BM_Engine, Star, "Star/engine");
ZARN_SHAPE_BENCH(BM_Engine, Spikes, "Spikes/engine");
ZARN_SHAPE_BENCH(BM_Engine, Spiral, "Spiral/engine");
ZARN_SHAPE_BENCH(BM_Engine, Comb, "Comb/engine");
ZARN_SHAPE_BENCH(BM_Engine, Round, "Round/engine");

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

template <std::vector<Point3> (*Make)(int)>
void BM_Earcut(benchmark::State& state) {
    const Earcut& earcut = EarcutOnce();
    if (!earcut.Ready()) {
        state.SkipWithError("mapbox_earcut is not importable");
        return;
    }
    const auto p = Make(static_cast<int>(state.range(0)));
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
ZARN_SHAPE_BENCH(BM_Earcut, Star, "Star/earcut");
ZARN_SHAPE_BENCH(BM_Earcut, Spikes, "Spikes/earcut");
ZARN_SHAPE_BENCH(BM_Earcut, Spiral, "Spiral/earcut");
ZARN_SHAPE_BENCH(BM_Earcut, Comb, "Comb/earcut");
ZARN_SHAPE_BENCH(BM_Earcut, Round, "Round/earcut");

} // namespace

int main(int argc, char** argv) {
    std::vector<bench::Ratio> ratios = {
        // Each face on the calling thread, through the parallel variant: no faster, as its loops are
        // too short to share out.
        {"ManyFaces/parallel", "ManyFaces/serial"},
        // The faces spread over the pool.
        {"ManyFaces/parallelAcrossThePool", "ManyFaces/serial", bench::AtMost(0.25)},
        // The work the pool did for it.
        {"ManyFaces/parallelAcrossThePool cpu_s", "ManyFaces/serial cpu_s"}};
    for (const char* shape : {"Star", "Spikes", "Spiral", "Comb", "Round"}) {
        const std::string s = shape;
        ratios.push_back({s + "/engine/*", s + "/earcut/*", bench::AtMost(2)});
        ratios.push_back({s + "/engine/* reversed", "", bench::AtMost(0)});
        ratios.push_back({s + "/engine/* excess_area", "", bench::AtMost(1e-9)});
    }
    return bench::RunWithRatios(argc, argv, ratios);
}
