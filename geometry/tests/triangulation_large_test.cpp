// Large polygons of many shapes through both engine variants: diagonals that are diagonals, the same
// from both variants and from calls on many threads at once, and on simple planar polygons triangles
// that cover the polygon exactly once, at every size. The ear clipping builder's own ears are held as
// hashes, taken before its large polygons were sped up.

#include "geometry/quat.h"
#include "geometry/tests/triangulation_checks.h"
#include "geometry/triangulation.h"

#include <gtest/gtest.h>
#include <tbb/parallel_for.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using triangulation_checks::CoversOnce;
using triangulation_checks::Flat;
using triangulation_checks::ValidDiagonals;

enum class Shape {
    Star,
    Spiky,
    Spiral,
    Comb,
    Flats,
    Bumpy,
    Snapped,
    Bridged,
    Stairs,
    Even,
    Maze,
    Tangle,
    Round
};

const char* Name(Shape s) {
    static const char* const names[] = {"star",  "spiky star", "spiral",  "comb",   "flats",
                                        "bumpy", "snapped",    "bridged", "stairs", "even star",
                                        "maze",  "untangled",  "round"};
    return names[static_cast<int>(s)];
}

class Maker {
public:
    explicit Maker(unsigned seed) : rng_(seed) {}

    // The shape turned, moved and scaled as a whole.
    std::vector<Point3> Make(Shape shape, int n) { return Place(Outline(shape, n)); }

    // The shape as made, in the xy plane but for Bumpy.
    std::vector<Point3> Outline(Shape shape, int n) {
        std::vector<Point3> p;
        switch (shape) {
        case Shape::Star:
            p = Star(n, 0.5, 0);
            break;
        case Shape::Spiky:
            p = Star(n, 0.05, 0);
            break;
        case Shape::Spiral:
            p = Spiral(n);
            break;
        case Shape::Comb:
            p = Comb(n);
            break;
        case Shape::Flats: // a corner on the middle of every edge, and some repeated corners
            for (const Point3& c : Star(n / 2, 0.4, 0)) {
                if (!p.empty()) {
                    p.push_back((p.back() + c) * 0.5f);
                    if (Int(0, 9) == 0)
                        p.push_back(p.back());
                }
                p.push_back(c);
            }
            break;
        case Shape::Bumpy:
            p = Star(n, 0.5, 0.3);
            break;
        case Shape::Bridged:
            p = Bridged(n);
            break;
        case Shape::Stairs:
            p = Stairs(n);
            break;
        case Shape::Even: // the benchmark's star: even angles, radii from 0.5 to 1
            for (int i = 0; i < n; ++i) {
                const double a = 2 * std::numbers::pi * i / n, r = Real(0.5, 1.0);
                p.emplace_back(r * std::cos(a), r * std::sin(a), 0.0);
            }
            break;
        case Shape::Snapped: // coordinates on a coarse lattice: collinear runs and exact ties
            for (Point3 c : Star(n, 0.3, 0)) {
                c.x = std::round(c.x * 40) / 40;
                c.y = std::round(c.y * 40) / 40;
                if (p.empty() || !(p.back() == c))
                    p.push_back(c);
            }
            break;
        case Shape::Maze:
            p = Maze(n);
            break;
        case Shape::Tangle:
            p = Untangled(n);
            break;
        case Shape::Round: // convex
            for (int i = 0; i < n; ++i) {
                const double a = (i + Real(0.2, 0.8)) * 2 * std::numbers::pi / n;
                p.emplace_back(std::cos(a), 0.6 * std::sin(a), 0.0);
            }
            break;
        }
        return p;
    }

    // In the plane through `origin` with the axes u and v (u x v its normal): the corners as the engine
    // reads them, and the same corners in the plane's coordinates.
    std::vector<Point3> InPlane(const std::vector<Point3>& outline, triangulation_checks::Flat& flat) {
        std::normal_distribution<double> g;
        double q[4] = {g(rng_), g(rng_), g(rng_), g(rng_)};
        const double len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (double& x : q)
            x /= len;
        const auto [w, x, y, z] = q;
        // The rotation's first two columns.
        const double u[3] = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)};
        const double v[3] = {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)};
        const double origin[3] = {Real(-2, 2), Real(-2, 2), Real(-2, 2)};
        const double scale = Real(0.5, 2);
        std::vector<Point3> p;
        flat.clear();
        for (const Point3& c : outline) {
            Point3 r;
            for (int k = 0; k < 3; ++k)
                r[k] = static_cast<float>(origin[k] + scale * (c.x * u[k] + c.y * v[k]));
            p.push_back(r);
            const double d[3] = {r.x - origin[0], r.y - origin[1], r.z - origin[2]};
            flat.emplace_back((d[0] * u[0] + d[1] * u[1] + d[2] * u[2]) / scale,
                              (d[0] * v[0] + d[1] * v[1] + d[2] * v[2]) / scale);
        }
        return p;
    }

private:
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }

    // Corners at increasing angles, radii from minRadius to 1, heights up to `bump`.
    std::vector<Point3> Star(int n, double minRadius, double bump) {
        std::vector<Point3> p;
        for (int i = 0; i < n; ++i) {
            const double a = (i + Real(0.1, 0.9)) * 2 * std::numbers::pi / n;
            const double r = Real(minRadius, 1.0);
            p.emplace_back(r * std::cos(a), r * std::sin(a), bump * std::sin(7 * a) * Real(0.5, 1.0));
        }
        return p;
    }

    // A strip wound three times about the centre: out along one side, back along the other.
    std::vector<Point3> Spiral(int n) {
        std::vector<Point3> p;
        const int half = n / 2;
        const double turns = 3 * 2 * std::numbers::pi;
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < half; ++i) {
                const double t = (side == 0 ? i : half - 1 - i) / double(half - 1);
                const double a = t * turns + Real(-0.002, 0.002);
                const double r = 0.1 + 0.9 * t + (side == 0 ? 0.0 : 0.12);
                p.emplace_back(r * std::cos(a), r * std::sin(a), 0.0);
            }
        return p;
    }

    // A bar with teeth of random depths along one side.
    std::vector<Point3> Comb(int n) {
        std::vector<Point3> p;
        const int teeth = (n - 2) / 4;
        for (int k = 0; k < teeth; ++k) {
            const double x = k, depth = Real(2.0, 10.0);
            p.emplace_back(x, 0.0, 0.0);
            p.emplace_back(x, depth, 0.0);
            p.emplace_back(x + Real(0.3, 0.7), depth, 0.0);
            p.emplace_back(x + 0.75, 0.0, 0.0);
        }
        p.emplace_back(double(teeth), -1.0, 0.0);
        p.emplace_back(0.0, -1.0, 0.0);
        return p;
    }

    // A star with a round hole, joined to it by a bridge of no width: out along the bridge, the hole the
    // other way round, and back, so that both ends of the bridge are repeated corners.
    std::vector<Point3> Bridged(int n) {
        const int outer = n / 2, inner = n - outer - 2;
        std::vector<Point3> p = Star(outer, 0.6, 0);
        p.push_back(p.front());
        for (int i = 0; i <= inner; ++i) {
            const double a = -2 * std::numbers::pi * (i % inner) / inner + Real(0.0, 0.001);
            p.emplace_back(0.3 * std::cos(a), 0.3 * std::sin(a), 0.0);
        }
        p.back() = p[outer + 1];
        return p;
    }

    // Steps of random widths and heights up and then down again, with corners in the middle of some
    // treads: right angles, collinear runs and edges of many lengths.
    std::vector<Point3> Stairs(int n) {
        std::vector<Point3> p;
        double x = 0, y = 0;
        const auto add = [&](double px, double py) {
            if (Int(0, 3) == 0)
                p.emplace_back((x + px) * 0.5, (y + py) * 0.5, 0.0);
            x = px;
            y = py;
            p.emplace_back(x, y, 0.0);
        };
        p.emplace_back(0.0, 0.0, 0.0);
        while (static_cast<int>(p.size()) < n / 2) {
            add(x, y + Real(0.2, 1.0));
            add(x + Real(0.2, 1.0), y);
        }
        while (static_cast<int>(p.size()) < n - 4 && y > 1) {
            add(x + Real(0.2, 1.0), y);
            add(x, std::max(1.0, y - Real(0.2, 1.0)));
        }
        add(x, 0.0);
        return p;
    }

    // The outline of a random tree of corridors on a k x k grid of rooms: every room on the tree, so
    // that no two corridors touch at a corner. A simple polygon with right angles only, of about n
    // corners.
    std::vector<Point3> Maze(int n) {
        const int k = std::max(2, static_cast<int>(std::sqrt(n / 2.4)));
        const int side = 2 * k - 1;
        std::vector<char> filled(static_cast<std::size_t>(side * side), 0);
        const auto cell = [&](int i, int j) -> char& {
            return filled[static_cast<std::size_t>(j * side + i)];
        };
        // A random depth-first tree from room (0, 0).
        std::vector<char> seen(static_cast<std::size_t>(k * k), 0);
        std::vector<std::pair<int, int>> stack = {{0, 0}};
        seen[0] = 1;
        cell(0, 0) = 1;
        while (!stack.empty()) {
            const auto [i, j] = stack.back();
            std::vector<std::pair<int, int>> ways;
            for (const auto& [di, dj] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int a = i + di, b = j + dj;
                if (a >= 0 && a < k && b >= 0 && b < k && !seen[static_cast<std::size_t>(b * k + a)])
                    ways.emplace_back(a, b);
            }
            if (ways.empty()) {
                stack.pop_back();
                continue;
            }
            const auto [a, b] = ways[static_cast<std::size_t>(Int(0, static_cast<int>(ways.size()) - 1))];
            seen[static_cast<std::size_t>(b * k + a)] = 1;
            cell(2 * a, 2 * b) = 1;
            cell(i + a, j + b) = 1; // the corridor between the two rooms
            stack.emplace_back(a, b);
        }
        // Walk the boundary with the filled cells on the left, from the corner (0, 0) of cell (0, 0).
        const auto in = [&](int i, int j) { return i >= 0 && j >= 0 && i < side && j < side && cell(i, j); };
        const auto boundary = [&](int px, int py, int dx, int dy) {
            const int lx = dx == 1 ? px : dx == -1 ? px - 1 : dy == 1 ? px - 1 : px;
            const int ly = dx == 1 ? py : dx == -1 ? py - 1 : dy == 1 ? py : py - 1;
            const int rx = dx == 1 ? px : dx == -1 ? px - 1 : dy == 1 ? px : px - 1;
            const int ry = dx == 1 ? py - 1 : dx == -1 ? py : dy == 1 ? py : py - 1;
            return in(lx, ly) && !in(rx, ry);
        };
        std::vector<Point3> p = {Point3(0, 0, 0)};
        int x = 0, y = 0, dx = 1, dy = 0;
        do {
            x += dx;
            y += dy;
            // A right turn, straight on or a left turn: the one edge with the cells on its left.
            const int turns[3][2] = {{dy, -dx}, {dx, dy}, {-dy, dx}};
            for (const auto& t : turns)
                if (boundary(x, y, t[0], t[1])) {
                    if (t[0] != dx || t[1] != dy)
                        p.emplace_back(double(x), double(y), 0.0);
                    dx = t[0];
                    dy = t[1];
                    break;
                }
        } while (x != 0 || y != 0);
        p.pop_back(); // (0, 0) again
        return p;
    }

    // Random points in single precision, uncrossed.
    std::vector<Point3> Untangled(int n) {
        Flat flat;
        for (int i = 0; i < n; ++i)
            flat.emplace_back(float(Real(-1, 1)), float(Real(-1, 1)));
        triangulation_checks::Untangle(flat);
        std::vector<Point3> p;
        for (const auto& [x, y] : flat)
            p.emplace_back(x, y, 0.0);
        return p;
    }

    // Turned, moved and scaled as a whole.
    std::vector<Point3> Place(std::vector<Point3> p) {
        std::normal_distribution<float> g;
        Quat q(g(rng_), g(rng_), g(rng_), g(rng_));
        q.Normalize();
        const Point3 u(q.x, q.y, q.z);
        const Point3 offset(Real(-5, 5), Real(-5, 5), Real(-5, 5));
        const float scale = static_cast<float>(std::pow(10.0, Real(-2, 2)));
        for (Point3& c : p) {
            const Point3 s = c * scale;
            c = s + ((u ^ s) * (2 * q.w)) + ((u ^ (u ^ s)) * 2.0f) + offset;
        }
        return p;
    }

    std::mt19937 rng_;
};

std::uint64_t Hash(const std::vector<int>& values) {
    std::uint64_t h = 14695981039346656037ull;
    for (const int v : values) {
        h ^= static_cast<std::uint32_t>(v);
        h *= 1099511628211ull;
    }
    return h;
}

// The diagonals of one engine variant, or an empty list when it wrote none.
template <bool Parallel>
std::vector<int> Diagonals(const std::vector<Point3>& p) {
    std::vector<int> d(2 * (p.size() - 3), -1);
    geo::span<int> out(d);
    const geo::span<const Point3> corners(p.data(), p.size());
    const bool ok = Parallel ? ZarnSDK::BuildDiagonals(out, corners, true, ZarnSDK::kTriangulationVersion1)
                             : ZarnSDK::BuildDiagonalsST(out, corners, true, ZarnSDK::kTriangulationVersion1);
    return ok ? d : std::vector<int>{};
}

std::vector<int> Triangles(const std::vector<int>& diagonals, int n) {
    std::vector<int> tri(3 * static_cast<std::size_t>(n - 2));
    ZarnSDK::GetTriangles(n, geo::span<const int>(diagonals), geo::span<int>(tri));
    return tri;
}

struct Case {
    Shape shape;
    int corners;
};

// Simple polygons, flat corners and repeated corners among them, at sizes from a few corners to ten
// thousand; each in the xy plane as made and in a plane turned in space.
const Case kSimple[] = {
    {Shape::Star, 12},    {Shape::Star, 100},    {Shape::Star, 1000},   {Shape::Star, 2000},
    {Shape::Star, 5000},  {Shape::Star, 10000},  {Shape::Even, 1000},   {Shape::Even, 10000},
    {Shape::Spiky, 40},   {Shape::Spiky, 3000},  {Shape::Spiky, 10000}, {Shape::Spiral, 30},
    {Shape::Spiral, 400}, {Shape::Spiral, 1000}, {Shape::Spiral, 5000}, {Shape::Spiral, 10000},
    {Shape::Comb, 42},    {Shape::Comb, 402},    {Shape::Comb, 2002},   {Shape::Comb, 8002},
    {Shape::Maze, 60},    {Shape::Maze, 1000},   {Shape::Maze, 10000},  {Shape::Tangle, 8},
    {Shape::Tangle, 20},  {Shape::Tangle, 40},   {Shape::Flats, 300},   {Shape::Flats, 1500},
    {Shape::Stairs, 300}, {Shape::Stairs, 1500}, {Shape::Bridged, 400}, {Shape::Bridged, 2000},
    {Shape::Round, 1000}, {Shape::Round, 10000},
};

TEST(LargePolygons, SimplePolygonsAreCoveredExactlyOnceAtEverySize) {
    unsigned seed = 1;
    for (const Case& c : kSimple)
        for (const bool turned : {false, true}) {
            Maker maker(seed++);
            const std::vector<Point3> outline = maker.Outline(c.shape, c.corners);
            Flat flat;
            std::vector<Point3> p;
            if (turned) {
                p = maker.InPlane(outline, flat);
            } else {
                p = outline;
                for (const Point3& q : p)
                    flat.emplace_back(q.x, q.y);
            }
            const int n = static_cast<int>(p.size());
            SCOPED_TRACE(std::string(Name(c.shape)) + ", " + std::to_string(n) + " corners" +
                         (turned ? ", turned" : ""));
            const std::vector<int> serial = Diagonals<false>(p);
            ASSERT_TRUE(ValidDiagonals(serial, n));
            EXPECT_EQ(Diagonals<true>(p), serial);
            EXPECT_TRUE(CoversOnce(flat, Triangles(serial, n)));
        }
}

// Polygons that are not simple or not planar still get diagonals that do not cross.
TEST(LargePolygons, OtherPolygonsGetValidDiagonals) {
    const Case cases[] = {{Shape::Bumpy, 200},    {Shape::Bumpy, 1000}, {Shape::Snapped, 300},
                          {Shape::Snapped, 1500}, {Shape::Star, 3000},  {Shape::Spiral, 1600},
                          {Shape::Comb, 1202},    {Shape::Bridged, 600}};
    unsigned seed = 100;
    for (const Case& c : cases) {
        const std::vector<Point3> p = Maker(seed++).Make(c.shape, c.corners);
        const int n = static_cast<int>(p.size());
        SCOPED_TRACE(std::string(Name(c.shape)) + ", " + std::to_string(n) + " corners, placed");
        const std::vector<int> serial = Diagonals<false>(p);
        EXPECT_TRUE(ValidDiagonals(serial, n));
        EXPECT_EQ(Diagonals<true>(p), serial);
    }
}

// Calls on many threads at once, each thread's run kept from one polygon to the next, and calls made
// while a parallel call on the same thread waits for its loops.
TEST(LargePolygons, CallsOnManyThreadsAtOnceKeepTheirDiagonals) {
    const Case cases[] = {
        {Shape::Star, 4000}, {Shape::Spiral, 3000}, {Shape::Comb, 4002}, {Shape::Bumpy, 2500}};
    std::vector<std::vector<Point3>> polygons;
    std::vector<std::uint64_t> expected;
    unsigned seed = 200;
    for (const Case& c : cases) {
        polygons.push_back(Maker(seed++).Make(c.shape, c.corners));
        expected.push_back(Hash(Diagonals<false>(polygons.back())));
    }
    std::vector<std::uint64_t> hashes(4 * polygons.size(), 0);
    tbb::parallel_for(std::size_t(0), hashes.size(), [&](std::size_t i) {
        const std::vector<Point3>& p = polygons[i / 2 % polygons.size()];
        hashes[i] = Hash(i % 2 ? Diagonals<true>(p) : Diagonals<false>(p));
    });
    for (std::size_t i = 0; i < hashes.size(); ++i)
        EXPECT_EQ(hashes[i], expected[i / 2 % polygons.size()]) << i;
}

// The ear clipping builder alone over polygons of many corners, in single and double precision: the
// ears must be the ones it has always clipped.
struct EarCase {
    Shape shape;
    int corners;
    unsigned seed;
    std::uint64_t single, dual;
};

template <class P>
std::uint64_t EarHash(const std::vector<P>& p) {
    std::vector<int> d(2 * (p.size() - 3), -1);
    ZarnSDK::FindDiagonals({}, ZarnSDK::BufferProxy<const P>(p.data(), p.size(), sizeof(P)), d.data());
    return Hash(d);
}

TEST(LargePolygons, EarsStayAsTheBuilderHasAlwaysClippedThem) {
    const EarCase cases[] = {
        {Shape::Star, 500, 31, 8905729265216788489ull, 8393241248695481725ull},
        {Shape::Spiky, 800, 32, 4216002297493067272ull, 6772948854206645651ull},
        {Shape::Snapped, 600, 33, 6048265777502412803ull, 2360505131117012593ull},
        {Shape::Flats, 400, 34, 11895163276771662691ull, 12929065974771377893ull},
        {Shape::Bumpy, 300, 35, 14702835551608875759ull, 11067404366783403711ull},
        {Shape::Comb, 1002, 36, 7759949858590003413ull, 11622916288021216453ull},
        {Shape::Bridged, 600, 37, 14283508680026036277ull, 10285078875308448197ull},
        {Shape::Stairs, 500, 38, 2286267966765924400ull, 12858285130881367813ull},
        {Shape::Spiral, 800, 39, 1018399498242114239ull, 13338573483807075616ull},
    };
    for (const EarCase& c : cases) {
        const std::vector<Point3> p = Maker(c.seed).Make(c.shape, c.corners);
        SCOPED_TRACE("shape " + std::to_string(int(c.shape)) + ", " + std::to_string(p.size()) + " corners");
        EXPECT_EQ(EarHash(p), c.single);
        EXPECT_EQ(EarHash(std::vector<DPoint3>(p.begin(), p.end())), c.dual);
    }
}

} // namespace
