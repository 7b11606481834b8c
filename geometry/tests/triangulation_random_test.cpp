// Generated polygons through both engine variants: valid diagonal sets everywhere, areas that add up
// on planar input (against mapbox earcut), and identical serial and parallel output.

#include "geometry/quat.h"
#include "geometry/tests/message_capture.h"
#include "geometry/tests/triangulation_checks.h"
#include "geometry/triangulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using triangulation_checks::ValidDiagonals;

// The kind decides how the corners are made and which checks apply. Convex, Concave and Tangled
// samples keep their flat outline and get area checks; the other three leave it empty and are held
// to valid, identical diagonal sets alone.
enum class Kind { Convex, Concave, Tangled, NonPlanar, Degenerate, WithNaN };

struct Sample {
    Kind kind;
    std::vector<Point3> corners;
    std::vector<std::pair<double, double>> flat; // planar kinds: the corners in their own plane
};

// One engine feeds every draw, so a sample depends on all the draws made before it. Adding or
// reordering a draw changes the polygons that follow.
class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    Sample Make(Kind kind) {
        Sample s{kind, {}, {}};
        const int n = Int(4, 14);
        switch (kind) {
        case Kind::Convex:
        case Kind::Concave:
        case Kind::Tangled:
        case Kind::NonPlanar:
        case Kind::WithNaN: {
            // Tangled starts from n + 2 points, so 6 to 16, while the others get a star outline of
            // n corners. Radii down to 0.3 are what let the non-convex kinds have dents.
            s.flat = kind == Kind::Tangled ? Untangled(n + 2) : Star(n, kind == Kind::Convex ? 1.0 : 0.3);
            const Quat q = RandomRotation();
            const Point3 offset(Real(-5, 5), Real(-5, 5), Real(-5, 5));
            const double scale = std::pow(10.0, Real(-2, 2));
            // Scale, rotation and offset go into the corners alone. The flat outline keeps its
            // unit size, so the area checks do not depend on where or how large the polygon sits
            // in space.
            for (const auto& [x, y] : s.flat) {
                const double z = kind == Kind::NonPlanar ? Real(-0.6, 0.6) : 0.0;
                s.corners.push_back(Rotate(q, Point3(x * scale, y * scale, z * scale)) + offset);
            }
            // Spoils a single coordinate of a single corner. The index is in range because Star
            // returned exactly n corners for this kind.
            if (kind == Kind::WithNaN)
                s.corners[Int(0, n - 1)][Int(0, 2)] = std::numeric_limits<float>::quiet_NaN();
            // Every planar polygon, slivers and all, has its areas checked.
            if (kind == Kind::NonPlanar || kind == Kind::WithNaN)
                s.flat.clear();
            break;
        }
        case Kind::Degenerate:
            s.corners = Degenerate(n);
            break;
        }
        return s;
    }

private:
    // Both ends are included, so Int(0, 2) picks among three coordinates.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }

    // Corners at sorted random angles around the origin; radii from minRadius to 1 (1: convex).
    std::vector<std::pair<double, double>> Star(int n, double minRadius) {
        std::vector<double> angles;
        // Corner i stays inside its own sector of the circle, so the angles come out ascending
        // without a sort. Neighbours are 0.2 to 1.8 sectors apart; with n = 4 the widest gap is
        // 162 degrees, below the 180 that would leave the origin outside.
        for (int i = 0; i < n; ++i)
            angles.push_back((i + Real(0.1, 0.9)) * 2 * std::numbers::pi / n);
        // Squashing along y turns the circle into an ellipse, which keeps a convex outline convex.
        const double stretch = Real(0.3, 1.0);
        std::vector<std::pair<double, double>> p;
        for (const double a : angles) {
            const double r = minRadius >= 1 ? 1.0 : Real(minRadius, 1.0);
            p.emplace_back(r * std::cos(a), stretch * r * std::sin(a));
        }
        return p;
    }

    // Random points, uncrossed.
    std::vector<std::pair<double, double>> Untangled(int n) {
        std::vector<std::pair<double, double>> p;
        for (int i = 0; i < n; ++i)
            p.emplace_back(Real(-1, 1), Real(-1, 1));
        triangulation_checks::Untangle(p);
        return p;
    }

    // Four normal deviates scaled to unit length give a uniformly distributed rotation. Rotate
    // relies on that unit length.
    Quat RandomRotation() {
        std::normal_distribution<float> g;
        Quat q(g(rng_), g(rng_), g(rng_), g(rng_));
        q.Normalize();
        return q;
    }
    // Rotates by the cross product form p + 2w(u x p) + 2u x (u x p), where u is the vector part
    // of q; ^ is the cross product.
    static Point3 Rotate(const Quat& q, const Point3& p) {
        const Point3 u(q.x, q.y, q.z);
        return p + ((u ^ p) * (2 * q.w)) + ((u ^ (u ^ p)) * 2.0f);
    }

    std::vector<Point3> Degenerate(int n) {
        std::vector<Point3> p;
        switch (Int(0, 3)) {
        case 0: // every corner on one line, in any order
            for (int i = 0; i < n; ++i) {
                const double t = Real(-1, 1);
                p.emplace_back(t, 2 * t, -t);
            }
            break;
        case 1: // a convex outline with repeated corners
            for (int i = 0; i < n; ++i) {
                // The integer division gives corners 2k and 2k + 1 the same angle. With n = 5 the
                // angles are 0, 0, 72, 72 and 144 degrees.
                const double a = 2 * std::numbers::pi * (i / 2) / n;
                p.emplace_back(std::cos(a), std::sin(a), 0.0);
            }
            break;
        case 2: // one point
            p.assign(n, Point3(0.5f, -0.25f, 3.0f));
            break;
        default: // a square with flat corners on its edges and a spike folding back
            p = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {3, 2, 0}, {2, 2, 0}, {0, 2, 0}, {0, 1, 0}};
            // Cuts the list to n corners, at most 8. The spike out to (3, 2) comes back only from
            // n = 6 on; with n = 5 the outline ends at its tip.
            p.resize(std::min<std::size_t>(p.size(), std::max(4, n)));
            break;
        }
        return p;
    }

    std::mt19937 rng_;
};

// Half the absolute sum of the cross products of neighbouring corners, the last one pairing with
// the first. The unit square sums to 2 and gives 1, in either winding.
double ShoelaceArea(const std::vector<std::pair<double, double>>& p) {
    double s = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const auto& [x0, y0] = p[i];
        const auto& [x1, y1] = p[(i + 1) % p.size()];
        s += x0 * y1 - x1 * y0;
    }
    return std::fabs(s) / 2;
}

// Exchanges text files with a Python script: one line per polygon going out, an area and a
// triangle count coming back. An empty result means the command failed, which the caller sees as a
// size mismatch.
std::vector<double> EarcutAreas(const std::vector<const Sample*>& planar) {
    const std::string in = std::string(ZARN_BINARY_DIR) + "/earcut_input.txt";
    const std::string out = std::string(ZARN_BINARY_DIR) + "/earcut_output.txt";
    {
        // The inner scope closes the file, and so flushes it, before the script reads it.
        std::ofstream f(in);
        // 17 significant digits carry a double through text unchanged, so both sides measure the
        // same outline.
        f.precision(17);
        for (const Sample* s : planar) {
            f << s->flat.size();
            for (const auto& [x, y] : s->flat)
                f << ' ' << x << ' ' << y;
            f << '\n';
        }
    }
    const std::string cmd =
        "/usr/bin/python3 " + std::string(ZARN_TEST_DATA) + "/earcut_areas.py < " + in + " > " + out;
    if (std::system(cmd.c_str()) != 0)
        return {};
    std::vector<double> areas;
    std::ifstream f(out);
    double a;
    int triangles;
    // The triangle count is read just to reach the next area.
    while (f >> a >> triangles)
        areas.push_back(a);
    return areas;
}

} // namespace

TEST(TriangulationRandom, TenThousandPolygonsBothVariants) {
    Generator gen(20240611);
    std::vector<Sample> samples;
    const std::pair<Kind, int> mix[] = {{Kind::Convex, 2000},     {Kind::Concave, 1500},
                                        {Kind::Tangled, 2500},    {Kind::NonPlanar, 2000},
                                        {Kind::Degenerate, 1000}, {Kind::WithNaN, 1000}};
    for (const auto& [kind, count] : mix)
        for (int i = 0; i < count; ++i)
            samples.push_back(gen.Make(kind));
    ASSERT_EQ(samples.size(), 10000u);

    // Holds pointers into samples, which must not grow from here on. planar and ourAreas are
    // filled together, so index i means the same polygon in both.
    std::vector<const Sample*> planar;
    std::vector<double> ourAreas;
    int mismatches = 0, invalid = 0;
    MessageCapture capture;
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const Sample& s = samples[k];
        const int n = static_cast<int>(s.corners.size());
        const auto version = k % 2 ? ZarnSDK::kTriangulationVersion1 : ZarnSDK::kTriangulationVersion0;
        const geo::span<const Point3> corners(s.corners.data(), s.corners.size());
        // A polygon of n corners has n - 3 diagonals of two entries each. Both buffers start out
        // equal, so the comparison below also covers entries that a build left alone.
        std::vector<int> serial(2 * (n - 3), -1), parallel(2 * (n - 3), -1);
        geo::span<int> ss(serial), ps(parallel);
        // The true asks for diagonals on convex outlines as well; without it those builds return
        // false.
        const bool okS = ZarnSDK::BuildDiagonalsST(ss, corners, true, version);
        const bool okP = ZarnSDK::BuildDiagonals(ps, corners, true, version);
        if (okS != okP || serial != parallel) {
            ADD_FAILURE() << "polygon " << k << ": serial and parallel differ";
            if (++mismatches > 5)
                break;
            continue;
        }
        ASSERT_TRUE(okS) << "polygon " << k << " got no diagonals";
        const auto valid = ValidDiagonals(serial, n);
        if (!valid) {
            ADD_FAILURE() << "polygon " << k << ": " << valid.message();
            if (++invalid > 5)
                break;
            continue;
        }
        std::vector<int> tri(3 * (n - 2));
        ZarnSDK::GetTriangles(n, geo::span<const int>(serial), geo::span<int>(tri));
        if (!s.flat.empty()) {
            double sum = 0;
            // The signed areas of the triangles add up to the outline's signed area for any valid
            // diagonal set. Taking absolute values makes the sum too large as soon as a triangle
            // is flipped, which is how a diagonal outside the polygon shows up.
            for (int t = 0; t < n - 2; ++t) {
                const auto& [ax, ay] = s.flat[tri[3 * t]];
                const auto& [bx, by] = s.flat[tri[3 * t + 1]];
                const auto& [cx, cy] = s.flat[tri[3 * t + 2]];
                sum += std::fabs((bx - ax) * (cy - ay) - (by - ay) * (cx - ax)) / 2;
            }
            planar.push_back(&s);
            ourAreas.push_back(sum);
            EXPECT_NEAR(sum, ShoelaceArea(s.flat), 1e-6 * ShoelaceArea(s.flat)) << "polygon " << k;
        }
    }
    EXPECT_TRUE(MessageCapture::Lines().empty()) << "the walk found an inconsistent diagonal set";

    // Up to 6000 samples are planar; the bound keeps the comparison from passing on a nearly empty
    // list.
    EXPECT_GT(planar.size(), 4000u);
    const std::vector<double> earcut = EarcutAreas(planar);
    ASSERT_EQ(earcut.size(), planar.size()) << "mapbox earcut did not answer";
    int differ = 0;
    for (std::size_t i = 0; i < earcut.size() && differ < 5; ++i)
        if (std::fabs(ourAreas[i] - earcut[i]) > 1e-6 * earcut[i]) {
            ++differ;
            ADD_FAILURE() << "planar polygon " << i << ": area " << ourAreas[i] << " against earcut's "
                          << earcut[i];
        }
}
