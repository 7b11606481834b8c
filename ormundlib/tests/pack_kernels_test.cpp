// The packer's kernels: segment crossings, outline cuts, the hull against CGAL's convex hull, the
// narrowest direction against CGAL's minimum strip, the interval sets against Boost.ICL on random
// runs, and the sliced free area's rasterising and fitting.

#include "ormundlib/kernels/SelectionGeometry.h"
#include "ormundlib/pack/CIntervalSet.h"
#include "ormundlib/pack/CSlicedArea.h"
#include "ormundlib/pack/SPackShape.h"
#include "ormundlib/transform/CTransform2.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/convex_hull_2.h>
#include <CGAL/min_quadrilateral_2.h>
#include <boost/icl/interval_set.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace NOMD;
using namespace NOMD::NFinalPack;

namespace {

SPackShape Polygon(const std::vector<CVector2>& p) {
    SPackShape s;
    for (std::size_t i = 0; i < p.size(); ++i)
        s.segments.emplace_back(p[i], p[(i + 1) % p.size()]);
    return s;
}

SPackShape Rect(double x0, double y0, double x1, double y1) {
    return Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

std::vector<std::pair<double, double>> Members(const CIntervalSet& s) {
    std::vector<std::pair<double, double>> out;
    for (const SInterval& i : s.GetMembers()) {
        EXPECT_EQ(i.bounds, SInterval::kLowerClosed);
        out.emplace_back(i.lower, i.upper);
    }
    return out;
}

using Pairs = std::vector<std::pair<double, double>>;

} // namespace

TEST(Segment2D, Codes) {
    struct SCase {
        CVector2 a, b, c, d;
        int code;
        CVector2 point;
    } cases[] = {
        {{0, 0}, {2, 0}, {1, -1}, {1, 1}, 0, {1, 0}},
        {{0, 0}, {2, 0}, {0, -1}, {0, 1}, 1, {0, 0}},  // at a
        {{0, 0}, {2, 0}, {2, -1}, {2, 1}, 2, {2, 0}},  // at b
        {{-1, 0}, {1, 0}, {0, 0}, {0, 1}, 3, {0, 0}},  // at c
        {{-1, 0}, {1, 0}, {0, -1}, {0, 0}, 4, {0, 0}}, // at d
        {{0, 0}, {2, 0}, {3, -1}, {3, 1}, -1, {}},
        {{0, 0}, {2, 0}, {1, 0}, {3, 0}, -2, {0, 0}}, // collinear, overlapping
    };
    for (const SCase& c : cases) {
        CVector2 p(9, 9);
        double t, u;
        EXPECT_EQ(SegmentIntersection2D(c.a, c.b, c.c, c.d, p, t, u), c.code);
        if (c.code != -1) {
            EXPECT_TRUE(p == c.point) << p.x << " " << p.y;
        }
    }
}

TEST(PackShape, BoxCrossSectionAndTransform) {
    SPackShape s = Rect(0, 0, 2, 1);
    EXPECT_EQ(s.GetBox().xmax, 2);
    std::vector<double> ys;
    EXPECT_FALSE(s.CrossSection(0.5, ys));
    EXPECT_EQ(ys, (std::vector<double>{0, 1}));
    EXPECT_TRUE(s.CrossSection(0, ys)); // through two corners
    EXPECT_FALSE(s.CrossSection(5, ys));
    EXPECT_TRUE(ys.empty());
    SPackShape t = s.Transformed(CTransform2(kPi / 2, CVector2(0, 0), 0, 0));
    EXPECT_FALSE(t.box.GetIsSet());
    EXPECT_NEAR(t.GetBox().ymax, 2, 1e-12);
    EXPECT_NEAR(t.GetBox().xmin, -1, 1e-12);
}

TEST(ConvexHull, SquareOrderAndCollinearPoints) {
    std::vector<CVector2> hull;
    ComputeConvexHull({{1, 1}, {0, 1}, {1, 0}, {0, 0}}, hull);
    // The first lowest corner starts, counter-clockwise.
    ASSERT_EQ(hull.size(), 4u);
    EXPECT_TRUE(hull[0] == CVector2(1, 0));
    EXPECT_TRUE(hull[1] == CVector2(1, 1));
    EXPECT_TRUE(hull[2] == CVector2(0, 1));
    EXPECT_TRUE(hull[3] == CVector2(0, 0));
    ComputeConvexHull({{0, 0}, {1, 1}}, hull);
    EXPECT_TRUE(hull.empty());
    EXPECT_EQ(ComputeMinWidthAngle({{3, 3}}), 0);
}

TEST(ConvexHull, AgreesWithCgalOnRandomClouds) {
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(-10, 10);
    for (int run = 0; run < 50; ++run) {
        std::vector<CVector2> pts;
        std::vector<K::Point_2> cpts;
        const int n = 3 + run * 4;
        for (int i = 0; i < n; ++i) {
            pts.emplace_back(coord(rng), coord(rng) * (run % 5 == 0 ? 0.1 : 1)); // some slivers
            cpts.emplace_back(pts.back().x, pts.back().y);
        }
        std::vector<CVector2> hull;
        ComputeConvexHull(pts, hull);
        std::vector<K::Point_2> expected;
        CGAL::convex_hull_2(cpts.begin(), cpts.end(), std::back_inserter(expected));
        ASSERT_EQ(hull.size(), expected.size()) << "run " << run;
        // CGAL starts at the leftmost point; compare as cycles.
        std::size_t at = 0;
        while (at < hull.size() && !(hull[at].x == expected[0].x() && hull[at].y == expected[0].y()))
            ++at;
        ASSERT_LT(at, hull.size());
        for (std::size_t i = 0; i < hull.size(); ++i) {
            const CVector2& h = hull[(at + i) % hull.size()];
            EXPECT_EQ(h.x, expected[i].x());
            EXPECT_EQ(h.y, expected[i].y());
        }

        // The narrowest direction, modulo pi, is that of CGAL's minimum strip.
        std::vector<K::Line_2> strip;
        CGAL::min_strip_2(expected.begin(), expected.end(), std::back_inserter(strip));
        ASSERT_EQ(strip.size(), 2u);
        const K::Vector_2 d = strip[0].to_vector();
        double cgal = std::atan2(d.y(), d.x());
        const double ours = ComputeMinWidthAngle(hull);
        EXPECT_GE(ours, kPi / 2);
        EXPECT_LT(ours, 3 * kPi / 2);
        const double diff = std::remainder(ours - cgal, kPi);
        EXPECT_NEAR(diff, 0, 1e-9) << "run " << run;
    }
}

TEST(ConvexHull, MinWidthOfRectangles) {
    for (const double turn : {0.0, kPi / 6}) {
        std::vector<CVector2> pts;
        const CTransform2 t(turn, CVector2(0, 0), 0, 0);
        for (const CVector2 p : {CVector2(0, 0), CVector2(4, 0), CVector2(4, 1), CVector2(0, 1)})
            pts.push_back(t.Apply(p));
        std::vector<CVector2> hull;
        ComputeConvexHull(pts, hull);
        EXPECT_NEAR(ComputeMinWidthAngle(hull), kPi + turn, 1e-12);
    }
}

TEST(IntervalSet, Cases) {
    CIntervalSet s;
    s.Add({0, 1});
    s.Add({1, 2});
    EXPECT_EQ(Members(s), (Pairs{{0, 2}}));
    s.Subtract({0.5, 1.5});
    EXPECT_EQ(Members(s), (Pairs{{0, 0.5}, {1.5, 2}}));
    s.Add({5, 5}); // empty
    EXPECT_EQ(s.Size(), 2u);
    s.Add({3, 4});
    EXPECT_EQ(s.OverlapRange(CIntervalSet()), (std::pair<std::size_t, std::size_t>{0, 0}));
    CIntervalSet probe;
    probe.Add({1.6, 3.5});
    EXPECT_EQ(s.OverlapRange(probe), (std::pair<std::size_t, std::size_t>{1, 3}));
    CIntervalSet cut;
    s.AddIntersection(cut, {0.25, 3.5});
    EXPECT_EQ(Members(cut), (Pairs{{0.25, 0.5}, {1.5, 2}, {3, 3.5}}));
    EXPECT_TRUE(CIntervalSet().GetHull().IsEmpty());
    EXPECT_EQ(s.GetHull(), (SInterval{0, 4, SInterval::kLowerClosed}));
}

TEST(IntervalSet, AgreesWithBoostIclOnRandomRuns) {
    using Icl = boost::icl::interval_set<double>;
    using II = boost::icl::interval<double>;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> end(0, 40), op(0, 2);
    for (int run = 0; run < 200; ++run) {
        CIntervalSet ours;
        Icl ref;
        for (int step = 0; step < 30; ++step) {
            // Ends on a coarse grid so that touching ends are frequent.
            double a = end(rng) / 2.0, b = end(rng) / 2.0;
            if (a > b)
                std::swap(a, b);
            const int o = op(rng);
            if (o == 0) {
                ours.Add({a, b});
                ref += II::right_open(a, b);
            } else if (o == 1) {
                ours.Subtract({a, b});
                ref -= II::right_open(a, b);
            } else {
                CIntervalSet next;
                ours.AddIntersection(next, {a, b});
                ours = next;
                ref &= II::right_open(a, b);
            }
            Pairs expected;
            for (const auto& i : ref)
                expected.emplace_back(boost::icl::lower(i), boost::icl::upper(i));
            ASSERT_EQ(Members(ours), expected) << "run " << run << " step " << step;
        }
    }
}

TEST(SlicedArea, SampleAndRasterize) {
    // A ring: two squares, the hole 1 wide, so slices narrower than the hole keep it open.
    SPackShape ring = Rect(0, 0, 3, 3);
    for (const auto& s : Rect(1, 1, 2, 2).segments)
        ring.segments.push_back(s);
    CIntervalSet t;
    EXPECT_FALSE(SampleShape(t, ring, 1.5, 0.5));
    EXPECT_EQ(Members(t), (Pairs{{0, 1}, {2, 3}}));
    // The same gap in a slice wider than it is closed.
    EXPECT_FALSE(SampleShape(t, ring, 1.5, 1.5));
    EXPECT_EQ(Members(t), (Pairs{{0, 3}}));
    // An open outline (one side missing) is crossed an odd number of times somewhere.
    SPackShape open = Rect(0, 0, 2, 1);
    open.segments.erase(open.segments.begin() + 2); // the top
    EXPECT_TRUE(SampleShape(t, open, 0.3, 0.5));

    CSlicedArea a;
    a.Rasterize(ring, 0.5, 0);
    EXPECT_EQ(a.slices.size(), 7u);
    EXPECT_EQ(a.box.xmax, 3);
    // A side that lies on a slice's left side belongs to the slice before: the slice starting at the
    // hole keeps it, the one ending at the hole's right side is covered whole, and the ring's right
    // side reaches into no slice past it.
    EXPECT_EQ(Members(a.slices[1]), (Pairs{{0, 3}}));
    EXPECT_EQ(Members(a.slices[2]), (Pairs{{0, 1}, {2, 3}}));
    EXPECT_EQ(Members(a.slices[3]), (Pairs{{0, 3}}));
    EXPECT_TRUE(a.slices[6].Empty());
    a.Rasterize(ring, 0.5, 0.4);
    EXPECT_EQ(a.slices.size(), 7u + 2u); // the margin reaches into one more slice, and one stays empty
    EXPECT_NEAR(a.box.xmax, 3.4, 1e-12);
    EXPECT_NEAR(a.box.ymax, 3.4, 1e-12);
    EXPECT_EQ(Members(a.slices[0]), (Pairs{{0, 3.4}}));
    EXPECT_EQ(Members(a.slices[6]), (Pairs{{0, 3.4}})); // past the outline, from its neighbour
    EXPECT_TRUE(a.slices.back().Empty());
    // A broken outline covers its box rather than nothing.
    a.Rasterize(open, 0.5, 0);
    for (const CIntervalSet& s : a.slices)
        EXPECT_EQ(Members(s), (Pairs{{0, 1}}));
}

TEST(SlicedArea, CoversThinTinyAndFoldedOutlinesWhole) {
    // What a slice covers is every y the outline reaches anywhere across the slice, however little
    // of it lies there.
    const auto cover = [](SPackShape shape, double width) {
        CSlicedArea a;
        a.Rasterize(shape, width, 0);
        return a;
    };
    // A sliver far thinner than the slice, tilted: its whole y range.
    SPackShape sliver;
    sliver.triangles.push_back({CVector2(0.3, 0), CVector2(0.3001, 0), CVector2(0.30005, 2)});
    EXPECT_EQ(Members(cover(sliver, 0.5).slices[0]), (Pairs{{0, 2}}));
    // The same outline by its segments, no triangles: the same cover.
    SPackShape byEdges = Polygon({{0.3, 0}, {0.3001, 0}, {0.30005, 2}});
    EXPECT_EQ(Members(cover(byEdges, 0.5).slices[0]), (Pairs{{0, 2}}));
    // A triangle clipped by the slice's sides: only what lies between them.
    SPackShape wide;
    wide.triangles.push_back({CVector2(0, 0), CVector2(4, 0), CVector2(0, 4)});
    const CSlicedArea w = cover(wide, 1);
    EXPECT_EQ(Members(w.slices[1]), (Pairs{{0, 3}}));
    EXPECT_EQ(Members(w.slices[3]), (Pairs{{0, 1}}));
    EXPECT_TRUE(w.slices[4].Empty()); // the corner at x = 4 lies on its left side
    // Two triangles folded over each other: their outline's crossings pair up around the overlap,
    // the triangles cover it.
    SPackShape fold;
    fold.triangles.push_back({CVector2(0, 0), CVector2(2, 0), CVector2(0, 2)});
    fold.triangles.push_back({CVector2(0, 1), CVector2(2, 1), CVector2(2, 3)});
    for (const auto& t : fold.triangles)
        for (int e = 0; e < 3; ++e)
            fold.segments.emplace_back(t[std::size_t(e)], t[std::size_t((e + 1) % 3)]);
    SPackShape foldEdges = fold;
    foldEdges.triangles.clear();
    const double x = 0.75; // the slice [0.5, 1): the first triangle up to 1.5, the second from 1 to 2
    EXPECT_EQ(Members(cover(fold, 0.5).slices[1]), (Pairs{{0, 2}}));
    CIntervalSet byCrossings;
    SampleShape(byCrossings, foldEdges, x, 0.01);
    EXPECT_EQ(Members(byCrossings).size(), 2u); // the overlap left out
}

TEST(SlicedArea, MarginReachesIntoEverySliceItTouches) {
    // Grown to the right by the margin, rounded up to whole slices, so that outlines side by side
    // keep at least the margin between them; one empty slice after.
    const struct {
        double margin;
        std::size_t grown;
    } cases[] = {{0, 0}, {0.1, 1}, {0.4, 1}, {0.5, 1}, {0.6, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.margin);
        SPackShape square = Rect(0, 0, 1, 1);
        CSlicedArea a;
        a.Rasterize(square, 0.5, c.margin);
        // The square itself takes two slices (its right side lies on the third one's left side).
        ASSERT_EQ(a.slices.size(), 3u + (c.margin > 0 ? c.grown + 1 : 0));
        for (std::size_t i = 0; i < 2 + c.grown; ++i)
            EXPECT_EQ(Members(a.slices[i]), (Pairs{{0, 1 + c.margin}})) << i;
        for (std::size_t i = 2 + c.grown; i < a.slices.size(); ++i)
            EXPECT_TRUE(a.slices[i].Empty()) << i;
    }
}

TEST(SlicedArea, PlacesOutlinesLowestFirst) {
    CSlicedArea area(CVector2(0, 0), 0.25);
    SPackShape square = Rect(10, 10, 11, 11);
    CSlicedArea s;
    s.Rasterize(square, 0.25, 0);
    // The first outline goes to the origin of a fresh area.
    area.ReserveSlices(s);
    EXPECT_EQ(area.slices.size(), s.slices.size());
    CVector2 at = area.FindBestPosition(s, 1.0);
    EXPECT_DOUBLE_EQ(at.x, -10);
    EXPECT_DOUBLE_EQ(at.y, -10);
    area.GrowBox(s, at);
    area.FitSliceCount();
    area.Occupy(s, at);
    EXPECT_EQ(Members(area.slices[0]), (Pairs{{1, CSlicedArea::kFreeTop}}));
    // A wide aspect puts the second one beside the first, a tall one on top of it.
    for (const double aspect : {4.0, 0.25}) {
        CSlicedArea copy = area;
        copy.ReserveSlices(s);
        const CVector2 p = copy.FindBestPosition(s, aspect);
        if (aspect > 1) {
            EXPECT_DOUBLE_EQ(p.x + 10, 1);
            EXPECT_DOUBLE_EQ(p.y + 10, 0);
        } else {
            EXPECT_DOUBLE_EQ(p.x + 10, 0);
            EXPECT_DOUBLE_EQ(p.y + 10, 1);
        }
    }
    // An outline wider than the slice limit allows has no position.
    CSlicedArea narrow(CVector2(0, 0), 0.25);
    narrow.sliceLimit = 2;
    narrow.ReserveSlices(s);
    EXPECT_EQ(narrow.FindBestPosition(s, 1.0).y, CSlicedArea::kFreeTop);
    // Occupying from left of the area skips the slices there.
    CSlicedArea left(CVector2(0, 0), 0.25);
    left.ReserveSlices(s);
    left.Occupy(s, CVector2(-10.5, -10));
    EXPECT_EQ(Members(left.slices[0]), (Pairs{{1, CSlicedArea::kFreeTop}}));
    EXPECT_EQ(Members(left.slices[2]), (Pairs{{0, CSlicedArea::kFreeTop}}));
}

TEST(SlicedArea, OccupyingClosesGapsNoTallerThanASlice) {
    // One bar over another on a fresh area leaves a gap between them.
    SPackShape square = Rect(0, 0, 1, 1);
    CSlicedArea bar;
    bar.Rasterize(square, 0.5, 0);
    for (const double gap : {0.25, 0.5, 0.75}) {
        CSlicedArea area(CVector2(0, 0), 0.5);
        area.ReserveSlices(bar);
        area.OccupyClosingGaps(bar, CVector2());
        area.OccupyClosingGaps(bar, CVector2(0, 1 + gap));
        const Pairs kept = gap > 0.5 ? Pairs{{1, 1 + gap}, {2 + gap, CSlicedArea::kFreeTop}}
                                     : Pairs{{2 + gap, CSlicedArea::kFreeTop}};
        EXPECT_EQ(Members(area.slices[0]), kept) << gap;
        // Plain Occupy keeps every gap.
        CSlicedArea plain(CVector2(0, 0), 0.5);
        plain.ReserveSlices(bar);
        plain.Occupy(bar, CVector2());
        plain.Occupy(bar, CVector2(0, 1 + gap));
        EXPECT_EQ(Members(plain.slices[0]), (Pairs{{1, 1 + gap}, {2 + gap, CSlicedArea::kFreeTop}})) << gap;
    }
}
