// Large polygons of many shapes through both engine variants: the diagonals must stay exactly the ones
// the engine has always chosen. Each case's list is held as a hash of the diagonals, taken from the
// engine before its large-polygon searches were sped up.

#include "geometry/quat.h"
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

enum class Shape { Star, Spiky, Spiral, Comb, Flats, Bumpy, Snapped, Bridged, Stairs, Even };

struct Case {
    Shape shape;
    int corners;
    unsigned seed;
    std::uint64_t hash;
};

class Maker {
public:
    explicit Maker(unsigned seed) : rng_(seed) {}

    std::vector<Point3> Make(Shape shape, int n) {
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
        }
        return Place(p);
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

const Case kCases[] = {
    {Shape::Star, 60, 1, 2580195568477284121ull},       {Shape::Star, 300, 2, 6736370128436251111ull},
    {Shape::Star, 1500, 3, 15036059610996675551ull},    {Shape::Star, 4000, 4, 9050993857399729476ull},
    {Shape::Spiky, 300, 5, 11790351175589243888ull},    {Shape::Spiky, 1500, 6, 6868086174375729988ull},
    {Shape::Spiral, 400, 7, 3325829029426900428ull},    {Shape::Spiral, 1600, 8, 7117318579648431984ull},
    {Shape::Comb, 402, 9, 731574661505432229ull},       {Shape::Comb, 1202, 10, 2157054910949574716ull},
    {Shape::Flats, 300, 11, 16544089475327230895ull},   {Shape::Flats, 1500, 12, 15196991474689452930ull},
    {Shape::Bumpy, 200, 13, 9942253824156297530ull},    {Shape::Bumpy, 1000, 14, 5058475949041870689ull},
    {Shape::Snapped, 300, 15, 15289621541068344928ull}, {Shape::Snapped, 1500, 16, 14660449637325547509ull},
    {Shape::Bridged, 400, 17, 12814243163841843721ull}, {Shape::Bridged, 2000, 18, 16023362841742898688ull},
    {Shape::Stairs, 300, 19, 16334501244369534186ull},  {Shape::Stairs, 1500, 20, 5243351863008154731ull},
    {Shape::Even, 1000, 21, 2195687579493940901ull},    {Shape::Even, 5000, 22, 14290103821855102700ull},
    {Shape::Spiral, 6000, 23, 3367533968727407184ull},  {Shape::Comb, 2002, 24, 6233548234834873694ull},
    {Shape::Comb, 4002, 25, 8183835363764923978ull},    {Shape::Even, 2000, 26, 12808356228150783088ull},
    {Shape::Even, 10000, 27, 17490437440934892220ull},  {Shape::Comb, 8002, 28, 8054577314382736942ull},
    {Shape::Spiky, 3000, 29, 13783259691950685326ull},
};

TEST(LargePolygons, DiagonalsStayAsTheEngineHasAlwaysChosenThem) {
    for (const Case& c : kCases) {
        const std::vector<Point3> p = Maker(c.seed).Make(c.shape, c.corners);
        SCOPED_TRACE("shape " + std::to_string(int(c.shape)) + ", " + std::to_string(p.size()) + " corners");
        const std::vector<int> serial = Diagonals<false>(p);
        ASSERT_EQ(serial.size(), 2 * (p.size() - 3));
        EXPECT_EQ(Hash(serial), c.hash);
        EXPECT_EQ(Diagonals<true>(p), serial);
    }
}

// Calls on many threads at once, each thread's run kept from one polygon to the next, and calls made
// while a parallel call on the same thread waits for its loops.
TEST(LargePolygons, CallsOnManyThreadsAtOnceKeepTheirDiagonals) {
    std::vector<const Case*> cases;
    for (const Case& c : kCases)
        if (c.corners > 2048 && c.corners <= 5000)
            cases.push_back(&c);
    ASSERT_GE(cases.size(), 4u);
    std::vector<std::uint64_t> hashes(2 * cases.size() * 2, 0);
    tbb::parallel_for(std::size_t(0), hashes.size(), [&](std::size_t i) {
        const Case& c = *cases[i / 2 % cases.size()];
        const std::vector<Point3> p = Maker(c.seed).Make(c.shape, c.corners);
        hashes[i] = Hash(i % 2 ? Diagonals<true>(p) : Diagonals<false>(p));
    });
    for (std::size_t i = 0; i < hashes.size(); ++i)
        EXPECT_EQ(hashes[i], cases[i / 2 % cases.size()]->hash) << i;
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
