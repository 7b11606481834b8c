// The layout measures against CGAL's exact predicates: orientations and segment contacts that plain
// doubles get wrong, flips, border crossings and island overlaps of scattered and folded layouts
// counted by brute force, the distortion of known maps, and OBJ layouts as uvsolve-run writes them.

#include "MeshFileTestUtil.h"
#include "ormundlib/quality/ExactPredicates.h"
#include "ormundlib/quality/LayoutMeasures.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/intersections.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>

using namespace NOMD;
using namespace NOMD::test;

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;

K::Point_2 P(const CVector2& p) {
    return {p.x, p.y};
}

int CgalOrient(const CVector2& a, const CVector2& b, const CVector2& c) {
    return int(CGAL::orientation(P(a), P(b), P(c)));
}

// A grid island of n x n squares over [x, x + s] x [y, y + s], flat in 3D as in UV.
void AddGrid(SLayoutMesh& l, unsigned n, double x, double y, double s) {
    const int first = int(l.uv.size() / 2), firstXYZ = int(l.xyz.size() / 3);
    for (unsigned j = 0; j <= n; ++j)
        for (unsigned i = 0; i <= n; ++i) {
            l.uv.insert(l.uv.end(), {x + s * i / n, y + s * j / n});
            l.xyz.insert(l.xyz.end(), {double(i), double(j), 0.0});
        }
    auto at = [&](unsigned i, unsigned j) { return int(j * (n + 1) + i); };
    for (unsigned j = 0; j < n; ++j)
        for (unsigned i = 0; i < n; ++i)
            for (const int c :
                 {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)}) {
                l.uvIDs.push_back(first + c);
                l.xyzIDs.push_back(firstXYZ + c);
            }
}

CVector2 UV(const SLayoutMesh& l, int id) {
    return {l.uv[2 * std::size_t(id)], l.uv[2 * std::size_t(id) + 1]};
}

// Closed segments, either of them possibly a point.
bool CgalSegmentsMeet(const CVector2& a, const CVector2& b, const CVector2& c, const CVector2& d) {
    if (a == b && c == d)
        return a == c;
    if (a == b)
        return K::Segment_2(P(c), P(d)).has_on(P(a));
    if (c == d)
        return K::Segment_2(P(a), P(b)).has_on(P(c));
    return CGAL::do_intersect(K::Segment_2(P(a), P(b)), K::Segment_2(P(c), P(d)));
}

// The measures by brute force with CGAL: flips against the majority, crossing border pairs per
// island, meeting island pairs (any two triangles of different islands that intersect).
struct SBrute {
    std::size_t flips = 0, crossings = 0, overlaps = 0;
};

SBrute Brute(const SLayoutMesh& l) {
    const std::size_t T = l.uvIDs.size() / 3;
    std::vector<int> island(l.uv.size() / 2);
    std::iota(island.begin(), island.end(), 0);
    std::function<int(int)> find = [&](int x) {
        return island[std::size_t(x)] == x ? x : island[std::size_t(x)] = find(island[std::size_t(x)]);
    };
    for (std::size_t t = 0; t < T; ++t)
        for (int k = 1; k < 3; ++k)
            island[std::size_t(find(l.uvIDs[3 * t + std::size_t(k)]))] = find(l.uvIDs[3 * t]);
    SBrute b;
    std::size_t pos = 0, neg = 0;
    std::vector<K::Triangle_2> tris;
    for (std::size_t t = 0; t < T; ++t) {
        tris.emplace_back(P(UV(l, l.uvIDs[3 * t])), P(UV(l, l.uvIDs[3 * t + 1])),
                          P(UV(l, l.uvIDs[3 * t + 2])));
        pos += tris.back().orientation() == CGAL::COUNTERCLOCKWISE;
        neg += tris.back().orientation() == CGAL::CLOCKWISE;
    }
    b.flips = std::min(pos, neg);
    std::map<std::pair<int, int>, int> uses;
    for (std::size_t t = 0; t < T; ++t)
        for (int k = 0; k < 3; ++k) {
            const int a = l.uvIDs[3 * t + std::size_t(k)], c = l.uvIDs[3 * t + std::size_t((k + 1) % 3)];
            ++uses[{std::min(a, c), std::max(a, c)}];
        }
    std::vector<std::pair<int, int>> border;
    for (const auto& [e, n] : uses)
        if (n != 2)
            border.push_back(e);
    for (std::size_t i = 0; i < border.size(); ++i)
        for (std::size_t j = i + 1; j < border.size(); ++j) {
            const auto [a, c] = border[i];
            const auto [d, e] = border[j];
            if (find(a) != find(d))
                continue;
            const int shared = (a == d || a == e) + (c == d || c == e);
            if (shared == 2)
                continue;
            if (shared == 0) {
                b.crossings += CgalSegmentsMeet(UV(l, a), UV(l, c), UV(l, d), UV(l, e));
                continue;
            }
            if (UV(l, a) == UV(l, c) || UV(l, d) == UV(l, e))
                continue;
            // A common end: they share more when the intersection is a segment.
            const K::Segment_2 si(P(UV(l, a)), P(UV(l, c))), sj(P(UV(l, d)), P(UV(l, e)));
            const auto x = CGAL::intersection(si, sj);
            b.crossings += x && boost::get<K::Segment_2>(&*x) != nullptr;
        }
    // Two triangles meet when their sides do or one holds a corner of the other.
    auto corners = [&](std::size_t t) {
        return std::array<CVector2, 3>{UV(l, l.uvIDs[3 * t]), UV(l, l.uvIDs[3 * t + 1]),
                                       UV(l, l.uvIDs[3 * t + 2])};
    };
    auto trianglesMeet = [&](std::size_t s, std::size_t t) {
        const auto p = corners(s), q = corners(t);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (CgalSegmentsMeet(p[i], p[(i + 1) % 3], q[j], q[(j + 1) % 3]))
                    return true;
        if (!tris[s].is_degenerate() && !tris[s].has_on_unbounded_side(P(q[0])))
            return true;
        return !tris[t].is_degenerate() && !tris[t].has_on_unbounded_side(P(p[0]));
    };
    std::set<std::pair<int, int>> meeting;
    for (std::size_t s = 0; s < T; ++s)
        for (std::size_t t = s + 1; t < T; ++t) {
            const int is = find(l.uvIDs[3 * s]), it = find(l.uvIDs[3 * t]);
            if (is == it || meeting.count({std::min(is, it), std::max(is, it)}))
                continue;
            if (trianglesMeet(s, t))
                meeting.insert({std::min(is, it), std::max(is, it)});
        }
    b.overlaps = meeting.size();
    return b;
}

void ExpectMatchesBrute(const SLayoutMesh& l) {
    const SLayoutMeasures m = MeasureLayout(l);
    const SBrute b = Brute(l);
    EXPECT_EQ(m.flips, b.flips);
    EXPECT_EQ(m.crossings, b.crossings);
    EXPECT_EQ(m.overlaps, b.overlaps);
}

} // namespace

TEST(ExactPredicates, OrientationAndContactsAgreeWithCgal) {
    // Points a few units in the last place off the line through (12, 12) and (24, 24), where the
    // rounded determinant gives the wrong sign or zero.
    const double base = 0.5, ulp = std::nextafter(base, 1.0) - base;
    const CVector2 q(12, 12), r(24, 24);
    unsigned checked = 0;
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j) {
            const CVector2 p(base + i * ulp, base + j * ulp);
            ASSERT_EQ(Orient2D(p, q, r), CgalOrient(p, q, r)) << i << " " << j;
            ++checked;
        }
    // Magnitudes at which the products overflow or underflow a double.
    const std::vector<std::array<CVector2, 3>> far = {
        {CVector2(1e160, 1e160), CVector2(3e160, 3e160), CVector2(2e160, 2e160 * (1 + 1e-15))},
        {CVector2(-1e300, 1e300), CVector2(1e300, -1e300), CVector2(1e-300, 1e-300)},
        {CVector2(1e-200, 0), CVector2(0, 1e-200), CVector2(5e-201, 5e-201)},
        {CVector2(1e-310, 0), CVector2(0, 1e-310), CVector2(3e-311, 3e-311)},
        {CVector2(1e30, 1e30), CVector2(1e30 + 1, 1e30), CVector2(1e30, 1e30 + 1)},
    };
    for (const auto& t : far)
        EXPECT_EQ(Orient2D(t[0], t[1], t[2]), CgalOrient(t[0], t[1], t[2]));
    // Segments on a small grid: many touch at ends, run along each other or pass through a corner.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(0, 4);
    auto grid = [&] { return CVector2(coord(rng) * 0.25, coord(rng) * 0.25); };
    for (int n = 0; n < 20000; ++n) {
        const CVector2 a = grid(), b = grid(), c = grid(), d = grid();
        const bool cgal = CGAL::do_intersect(K::Segment_2(P(a), P(b)), K::Segment_2(P(c), P(d)));
        ASSERT_EQ(SegmentsMeet(a, b, c, d), cgal) << a.x << "," << a.y << " " << b.x << "," << b.y << " "
                                                  << c.x << "," << c.y << " " << d.x << "," << d.y;
        if (!(a == b) && !(a == c)) {
            const auto x = CGAL::intersection(K::Segment_2(P(a), P(b)), K::Segment_2(P(a), P(c)));
            ASSERT_EQ(SegmentsFoldBack(a, b, c), x && boost::get<K::Segment_2>(&*x) != nullptr);
        }
        if (!K::Triangle_2(P(a), P(b), P(c)).is_degenerate()) {
            ASSERT_EQ(PointInTriangle(d, a, b, c),
                      !K::Triangle_2(P(a), P(b), P(c)).has_on_unbounded_side(P(d)));
        }
    }
}

TEST(LayoutMeasures, CountsFlipsCrossingsAndOverlapsAsCgalDoes) {
    // Expected counts where the case fixes them; every case also against the brute-force count.
    struct SCase {
        const char* name;
        std::function<void(SLayoutMesh&)> build;
        std::optional<std::array<std::size_t, 3>> flipsCrossingsOverlaps;
    };
    const std::vector<SCase> cases = {
        {"one flat grid", [](SLayoutMesh& l) { AddGrid(l, 4, 0, 0, 1); }, {{0, 0, 0}}},
        {"apart", [](SLayoutMesh& l) { AddGrid(l, 3, 0, 0, 1), AddGrid(l, 3, 2, 0, 1); }, {{0, 0, 0}}},
        {"touching at a corner",
         [](SLayoutMesh& l) { AddGrid(l, 3, 0, 0, 1), AddGrid(l, 3, 1, 1, 1); },
         {{0, 0, 1}}},
        {"sides along each other",
         [](SLayoutMesh& l) { AddGrid(l, 3, 0, 0, 1), AddGrid(l, 2, 1, 0.25, 0.5); },
         {{0, 0, 1}}},
        {"one inside the other",
         [](SLayoutMesh& l) { AddGrid(l, 4, 0, 0, 1), AddGrid(l, 2, 0.3, 0.3, 0.2); },
         {{0, 0, 1}}},
        {"inside a single square",
         [](SLayoutMesh& l) { AddGrid(l, 1, 0, 0, 1), AddGrid(l, 1, 0.25, 0.25, 0.5); },
         {{0, 0, 1}}},
        {"mirrored island",
         [](SLayoutMesh& l) {
             AddGrid(l, 2, 0, 0, 1), AddGrid(l, 4, 3, 0, 1);
             for (std::size_t i = 0; i < 9; ++i)
                 l.uv[2 * i] = -l.uv[2 * i];
         },
         {{8, 0, 0}}},
        {"an interior vertex pushed across",
         [](SLayoutMesh& l) {
             AddGrid(l, 4, 0, 0, 1);
             l.uv[2 * 6] = 0.6; // vertex (1, 1) past its neighbours at x = 0.5
         },
         std::nullopt},
        {"a border vertex folded over",
         [](SLayoutMesh& l) {
             AddGrid(l, 4, 0, 0, 1);
             l.uv[2 * 2 + 1] = 0.6; // (2, 0) pulled up past two rows of the grid
         },
         std::nullopt},
        {"a corner onto a far side",
         [](SLayoutMesh& l) {
             AddGrid(l, 2, 0, 0, 1);
             l.uv[0] = 1, l.uv[1] = 0.5; // (0, 0) onto the right side's middle vertex
         },
         std::nullopt},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SLayoutMesh l;
        c.build(l);
        ExpectMatchesBrute(l);
        const SLayoutMeasures m = MeasureLayout(l);
        if (c.flipsCrossingsOverlaps) {
            EXPECT_EQ(m.flips, (*c.flipsCrossingsOverlaps)[0]);
            EXPECT_EQ(m.crossings, (*c.flipsCrossingsOverlaps)[1]);
            EXPECT_EQ(m.overlaps, (*c.flipsCrossingsOverlaps)[2]);
        } else {
            EXPECT_GT(m.flips + m.crossings, 0u);
        }
    }
}

TEST(LayoutMeasures, ScatteredAndJitteredIslandsMatchBruteForce) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> at(0, 4), size(0.2, 1.2), jitter(-0.15, 0.15);
    for (int round = 0; round < 6; ++round) {
        SLayoutMesh l;
        for (int i = 0; i < 12; ++i)
            AddGrid(l, 3, at(rng), at(rng), size(rng));
        if (round % 2)
            for (double& c : l.uv)
                c += jitter(rng) * 0.5;
        // Some vertices snapped onto others: touching ends and zero-length sides.
        for (std::size_t k = 0; k < 6; ++k) {
            const std::size_t a = rng() % (l.uv.size() / 2), b = rng() % (l.uv.size() / 2);
            l.uv[2 * a] = l.uv[2 * b], l.uv[2 * a + 1] = l.uv[2 * b + 1];
        }
        SCOPED_TRACE(round);
        ExpectMatchesBrute(l);
    }
}

TEST(LayoutMeasures, DistortionOfKnownMaps) {
    // One right isosceles triangle in 3D mapped to UV as itself, scaled by 7 (angles kept), and
    // stretched by 2 along u.
    SLayoutMesh l;
    l.xyz = {0, 0, 5, 1, 0, 5, 0, 1, 5};
    l.xyzIDs = {0, 1, 2};
    l.uvIDs = {0, 1, 2};
    l.uv = {0, 0, 7, 0, 0, 7};
    SLayoutMeasures m = MeasureLayout(l);
    EXPECT_NEAR(m.angleMean, 0, 1e-12);
    EXPECT_NEAR(m.areaMean, 0, 1e-12);
    l.uv = {0, 0, 2, 0, 0, 1};
    m = MeasureLayout(l);
    // Angles 90, 45, 45 become 90, atan(1/2), atan(2).
    const double e = std::fabs(std::atan(0.5) - M_PI / 4);
    EXPECT_NEAR(m.angleMean, 2 * e / 3, 1e-12);
    EXPECT_NEAR(m.angleMax, e, 1e-12);
    // Two islands of different UV scale have no area distortion; two triangles of one island with
    // UV areas 1 : 3 against 3D areas 1 : 1 have |0.5 - 1| and |1.5 - 1|.
    SLayoutMesh two;
    AddGrid(two, 1, 0, 0, 1), AddGrid(two, 1, 5, 5, 3);
    EXPECT_NEAR(MeasureLayout(two).areaMean, 0, 1e-12);
    SLayoutMesh uneven;
    uneven.xyz = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    uneven.uv = {0, 0, 1, 0, 1, 3, 0, 1};
    uneven.xyzIDs = uneven.uvIDs = {0, 1, 2, 0, 2, 3};
    // UV areas 1.5 and 0.5 of 2: shares 0.75 and 0.25 against 0.5 each.
    EXPECT_NEAR(MeasureLayout(uneven).areaMean, 0.5, 1e-12);
}

TEST(LayoutMeasures, HostileCoordinatesAndBadIds) {
    SLayoutMesh l;
    AddGrid(l, 3, 0, 0, 1);
    AddGrid(l, 3, 1e160, -1e160, 1e150);
    // Just below the first island's bottom side, 1e-300 away from it.
    AddGrid(l, 3, 1e-300, -1e-300, 1e-305);
    ExpectMatchesBrute(l);
    const SLayoutMeasures far = MeasureLayout(l);
    EXPECT_EQ(far.islands, 3u);
    EXPECT_EQ(far.flips + far.crossings + far.overlaps, 0u);
    // The tiny island's UV areas underflow to zero: counted as degenerate, never as flipped.
    l.uv[2] = std::nan("");
    l.uv[5] = HUGE_VAL;
    const SLayoutMeasures bad = MeasureLayout(l);
    EXPECT_GE(bad.degenerate, 2u);
    EXPECT_TRUE(std::isfinite(bad.angleMean) && std::isfinite(bad.areaMean));
    SLayoutMesh wrong = l;
    wrong.uvIDs[4] = int(l.uv.size());
    EXPECT_THROW(MeasureLayout(wrong), std::invalid_argument);
    wrong = l;
    wrong.xyzIDs.pop_back();
    EXPECT_THROW(MeasureLayout(wrong), std::invalid_argument);
}

TEST(LayoutMeasures, ReadsObjLayouts) {
    CTempFolder dir("layoutobj");
    const std::string path = dir / "quad.obj";
    {
        // A quad concave in UV at its first corner: the fan from corner 0 would fold, the one from
        // corner 1 does not. A face without texture corners and one on curved coordinates are left out.
        std::ofstream out(path);
        out << "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
               "vt 0.4 0.4\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0 0 0.5\n"
               "f 1/1 2/2 3/3 4/4\nf 1 2 3\nf 1/5 2/2 3/3\n";
    }
    SLayoutMesh l;
    std::string error;
    ASSERT_TRUE(ReadObjLayout(path, l, error)) << error;
    EXPECT_EQ(l.uvIDs.size(), 6u);
    const SLayoutMeasures m = MeasureLayout(l);
    EXPECT_EQ(m.flips + m.degenerate + m.crossings, 0u);
    {
        std::ofstream out(path);
        out << "v 0 0 0\nvt 0 0\nf 1/1 2/1 1/1\n";
    }
    EXPECT_FALSE(ReadObjLayout(path, l, error));
    EXPECT_NE(error.find("line 3"), std::string::npos) << error;
    EXPECT_FALSE(ReadObjLayout(dir / "none.obj", l, error));
}
