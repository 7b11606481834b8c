/*
 * Pins down the triangulation code with small polygons whose answers can be worked out by hand:
 * the diagonals the builders pick, the triangles GetTriangles walks out of them, and the messages,
 * exceptions or false returns on bad input. Local helpers wrap a corner list in a view or span,
 * prefill the output with -7 and hand it back, so a test can compare exact diagonals or see that
 * nothing was written. Diagonals are flat pairs of polygon positions, n - 3 pairs for n corners.
 * The last tests exercise the supporting pieces directly: vertex removal, the slot set, corner
 * classes and sector tests.
 */
#include "geometry/tests/message_capture.h"
#include "geometry/triangulate_slots.h"
#include "geometry/triangulation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using namespace ZarnSDK;

namespace {

const std::vector<Point3> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
// An L of area 3, counterclockwise seen from +z, whose one reflex corner is corner 3 at (1, 1).
const std::vector<Point3> kLHexagon = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};

std::vector<Point3> RegularPolygon(int n) {
    std::vector<Point3> p;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        p.emplace_back(std::cos(a), std::sin(a), 0.0);
    }
    return p;
}

// The view points into the vector, which has to outlive it.
BufferProxy<const Point3> View(const std::vector<Point3>& p) {
    return {p.data(), p.size(), sizeof(Point3)};
}

// Needs at least three corners, since the unsigned size would wrap below that. The empty first
// argument means there is no index list: corner i is vertex i.
std::vector<int> Find(const std::vector<Point3>& p) {
    std::vector<int> d(2 * (p.size() - 3), -7);
    FindDiagonals({}, View(p), d.data());
    return d;
}
std::vector<int> BestConvex(const std::vector<Point3>& p) {
    std::vector<int> d(2 * (p.size() - 3), -7);
    BestConvexDiagonals({}, View(p), d.data());
    return d;
}

// Returns an empty string when f throws nothing. Exceptions other than std::invalid_argument pass
// through and fail the test.
std::string ThrownText(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(GetTriangles, QuadFollowsTheGivenDiagonalOrder) {
    std::vector<int> tri(6);
    const std::vector<int> d13 = {1, 3}, d31 = {3, 1};
    GetTriangles(4, geo::span<const int>(d13), geo::span<int>(tri));
    // The first triangle starts at the diagonal's first corner and runs forward to its second: 1,
    // 2, 3. The other side follows from the second corner, across the end: 3, 0, 1. Reversing the
    // pair swaps the two triangles.
    EXPECT_THAT(tri, ElementsAre(1, 2, 3, 3, 0, 1));
    GetTriangles(4, geo::span<const int>(d31), geo::span<int>(tri));
    EXPECT_THAT(tri, ElementsAre(3, 0, 1, 1, 2, 3));
}

TEST(GetTriangles, WalksSortedDiagonalsInEveryElementType) {
    {
        const std::vector<int> d = {0, 2, 0, 3, 0, 4};
        std::vector<int> tri(12);
        GetTriangles(6, geo::span<const int>(d), geo::span<int>(tri));
        EXPECT_THAT(tri, ElementsAre(0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5));
    }
    {
        // Through a mutable span the diagonals are put in order in place: smaller corner first,
        // and here with index gaps of 2, 2 and 3. The walk then cuts off corner 1 with 0-2, corner
        // 3 with 2-4 and corner 4 with 2-5, which leaves 0, 2, 5 as the last triangle.
        std::vector<unsigned short> d = {4, 2, 0, 2, 5, 2};
        std::vector<unsigned short> tri(12);
        GetTriangles(static_cast<unsigned short>(6), geo::span<unsigned short>(d),
                     geo::span<unsigned short>(tri));
        EXPECT_THAT(d, ElementsAre(0, 2, 2, 4, 2, 5));
        EXPECT_THAT(tri, ElementsAre(0, 1, 2, 2, 3, 4, 2, 4, 5, 0, 2, 5));
    }
    {
        std::vector<std::size_t> d = {4, 2, 0, 2, 5, 2};
        std::vector<std::size_t> tri(12);
        GetTriangles(std::size_t(6), geo::span<const std::size_t>(d), geo::span<std::size_t>(tri));
        EXPECT_THAT(d, ElementsAre(4, 2, 0, 2, 5, 2)) << "the copying overload leaves the caller's span";
        EXPECT_THAT(tri, ElementsAre(0, 1, 2, 2, 3, 4, 2, 4, 5, 0, 2, 5));
    }
}

// Below degree 3 both spans are filled to their full length, whatever it is, with no size check.
// Degree 3 needs no diagonals and yields its one triangle.
TEST(GetTriangles, SmallDegreesFillWithAllBitsSet) {
    std::vector<std::size_t> tri(5, 3);
    std::vector<std::size_t> d(1, 3);
    GetTriangles(std::size_t(2), geo::span<std::size_t>(d), geo::span<std::size_t>(tri));
    EXPECT_THAT(tri, ::testing::Each(std::size_t(-1)));
    EXPECT_THAT(d, ::testing::Each(std::size_t(-1)));
    std::vector<int> t3(3);
    GetTriangles(3, geo::span<const int>(), geo::span<int>(t3));
    EXPECT_THAT(t3, ElementsAre(0, 1, 2));
}

TEST(GetTriangles, RejectsBadSpansAndCornersBeforeWriting) {
    std::vector<int> tri(4, 9);
    const std::vector<int> two = {0, 2};
    // Degree 5 needs 4 diagonal entries and 9 triangle entries. Both spans are wrong here, so the
    // text also shows that the diagonals are checked first.
    EXPECT_EQ(ThrownText([&] { GetTriangles(5, geo::span<const int>(two), geo::span<int>(tri)); }),
              "ZarnSDK::GetTriangles : Diag is incorrectly sized. It must be (degree - 3) * 2.");
    const std::vector<int> four = {0, 2, 0, 3};
    EXPECT_EQ(ThrownText([&] { GetTriangles(5, geo::span<const int>(four), geo::span<int>(tri)); }),
              "ZarnSDK::GetTriangles : Out_tri is incorrectly sized. It must be (degree - 2) * 3.");
    // A 64-bit degree whose doubled size wraps to the span's count is still refused.
    std::vector<std::size_t> none, tri64(3);
    // The degree is 2^63 + 3. Less 3 and doubled it is 2^64, which wraps to 0, the size of the
    // empty diagonal span.
    EXPECT_THROW(
        GetTriangles(std::size_t(1) << 63 | 3, geo::span<std::size_t>(none), geo::span<std::size_t>(tri64)),
        std::invalid_argument);

    // 5 is the first number past the corners 0 to 4. The mutable overload sorts in place, so the
    // unchanged copy proves that the range check runs before the sort.
    const std::vector<std::vector<int>> outside = {{0, 2, 0, 5}, {-1, 2, 0, 3}, {0, 2, 0, 99}};
    for (const auto& d : outside) {
        std::vector<int> copy = d, t(9, 9);
        EXPECT_EQ(ThrownText([&] { GetTriangles(5, geo::span<int>(copy), geo::span<int>(t)); }),
                  "ZarnSDK::GetTriangles : Diag holds a corner outside the polygon.");
        EXPECT_EQ(copy, d);
        EXPECT_THAT(t, ::testing::Each(9));
    }
}

TEST(GetTriangles, ReportsCrossingDiagonals) {
    MessageCapture capture;
    // Corner 1 lies between 0 and 2 while corner 4 does not, so 1-4 and 0-2 cross. The walk
    // reports this and still writes corners within the polygon.
    const std::vector<int> crossing = {1, 4, 0, 2};
    std::vector<int> tri(9, 0);
    GetTriangles(5, geo::span<const int>(crossing), geo::span<int>(tri));
    ASSERT_FALSE(MessageCapture::Lines().empty());
    EXPECT_EQ(MessageCapture::Lines().front(), L"GetTriangles: Error in diagonals.\n");
    for (const int c : tri)
        EXPECT_TRUE(c >= 0 && c < 5);
}

// 3, 1 becomes 1, 3, repeated pairs stay, and 1, 3 comes before 0, 3, so the order is not by first
// corner. The unpaired 7 keeps its place.
TEST(SortPolygonDiagonals, OrdersPairsAndLeavesAnOddTail) {
    std::vector<int> d = {3, 1, 0, 3, 1, 3, 7};
    SortPolygonDiagonals(geo::span<int>(d));
    EXPECT_THAT(d, ElementsAre(1, 3, 1, 3, 0, 3, 7));
}

TEST(ConvexBuilders, QuadRuleNeedsMoreThanOnePercent) {
    // The square's diagonals are equally long, and a tie goes to 1-3.
    EXPECT_THAT(BestConvex(kSquare), ElementsAre(1, 3));
    EXPECT_THAT(Find(kSquare), ElementsAre(1, 3));
    // A kite whose 0-2 diagonal is shorter in length than its 1-3 diagonal by the given fraction.
    const auto kite = [](double shorter) {
        // Diagonal 0-2 has length 2h = 1 - shorter, while 1-3 has length 1. At 0.005 the lengths
        // are 0.995 and 1, too close to leave the default; at 0.02 they are 0.98 and 1, and 0-2
        // wins.
        const double h = (1 - shorter) / 2;
        return std::vector<Point3>{{-h, 0.0, 0.0}, {0.0, -0.5, 0.0}, {h, 0.0, 0.0}, {0.0, 0.5, 0.0}};
    };
    EXPECT_THAT(BestConvex(kite(0.005)), ElementsAre(1, 3));
    EXPECT_THAT(BestConvex(kite(0.02)), ElementsAre(0, 2));
}

TEST(ConvexBuilders, HexagonAlternatesAndSorts) {
    // 1-3 cuts off corner 2, 3-5 corner 4 and 1-5 corner 0, leaving the triangle 1, 3, 5.
    EXPECT_THAT(BestConvex(RegularPolygon(6)), ElementsAre(1, 3, 3, 5, 1, 5));
    const auto pentagon = RegularPolygon(5);
    // A strictly convex outline gets the same answer from both functions.
    EXPECT_EQ(Find(pentagon), BestConvex(pentagon));
    std::vector<DPoint3> dp;
    for (const Point3& p : RegularPolygon(6))
        dp.emplace_back(p);
    std::vector<int> d(6);
    BestConvexDiagonals({}, BufferProxy<const DPoint3>(dp.data(), dp.size(), sizeof(DPoint3)), d.data());
    EXPECT_THAT(d, ElementsAre(1, 3, 3, 5, 1, 5));
}

TEST(FindDiagonals, ClipsEarsOfConcaveAndFlatPolygons) {
    // 4-0 cuts off corner 5, 0-2 corner 1, and 3-0 splits the remaining quad. The pairs keep the
    // direction in which they were found, unlike the sorted output of the convex builder.
    EXPECT_THAT(Find(kLHexagon), ElementsAre(4, 0, 0, 2, 3, 0));
    // Millimetre-sized faces keep their ears: the tolerances shrink with polygons below unit size.
    std::vector<Point3> tiny;
    for (const Point3& p : kLHexagon)
        tiny.push_back(p * 0.001f + Point3(3, 4, 5));
    EXPECT_THAT(Find(tiny), ElementsAre(4, 0, 0, 2, 3, 0));
    // A flat corner (corner 1 on the line of its neighbours) sends a convex outline to ear clipping.
    const std::vector<Point3> flat = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
    const auto d = Find(flat);
    // The exact diagonals are left open; the test asks for corners in range and a result that
    // differs from the convex builder's.
    EXPECT_NE(d, BestConvex(flat));
    EXPECT_THAT(d, ::testing::Each(::testing::AllOf(::testing::Ge(0), ::testing::Lt(5))));
}

TEST(FindDiagonals, ReadsCornersThroughTheIndexView) {
    const std::vector<Point3> shuffled = {kLHexagon[3], kLHexagon[0], kLHexagon[5],
                                          kLHexagon[1], kLHexagon[4], kLHexagon[2]};
    // Entry i names where corner i of the L ended up: shuffled[1] is corner 0, shuffled[3] is
    // corner 1. The expected diagonals equal those of the unshuffled L because they count
    // positions in the polygon, not vertices.
    const std::vector<int> order = {1, 3, 5, 0, 4, 2};
    std::vector<int> d(6);
    FindDiagonals(BufferProxy<const int>(order.data(), order.size(), sizeof(int)), View(shuffled), d.data());
    EXPECT_THAT(d, ElementsAre(4, 0, 0, 2, 3, 0));
}

TEST(FindDiagonals, PrintsItsMessagesAndWritesNothing) {
    struct Case {
        const char* name;
        std::vector<int> indices;
        bool nullVertices;
        bool nullDiag;
        const wchar_t* expected;
    };
    const std::vector<Case> cases = {
        {"null vertices at degree 3",
         {0, 1, 2},
         true,
         false,
         L"FindDiagonals error: invalid mesh vertices.\n"},
        {"null vertices", {}, true, false, L"FindDiagonals error: invalid mesh vertices.\n"},
        {"null diag", {}, false, true, L"FindDiagonals error: diag pointer nullptr.\n"},
        {"index outside the vertices",
         {0, 1, 2, 6},
         false,
         false,
         L"FindDiagonals error: invalid mesh vertices.\n"},
        {"negative index", {0, -1, 2, 3}, false, false, L"FindDiagonals error: invalid mesh vertices.\n"},
    };
    for (const Case& c : cases) {
        for (const bool convexBuilder : {false, true}) {
            // A new capture for each call, so the one-element match below also rules out a second
            // message.
            MessageCapture capture;
            std::vector<int> d(6, -7);
            const BufferProxy<const int> idx(c.indices.empty() ? nullptr : c.indices.data(),
                                             c.indices.size());
            const BufferProxy<const Point3> v(c.nullVertices ? nullptr : kLHexagon.data(), kLHexagon.size());
            int* out = c.nullDiag ? nullptr : d.data();
            convexBuilder ? BestConvexDiagonals(idx, v, out) : FindDiagonals(idx, v, out);
            EXPECT_THAT(MessageCapture::Lines(), ElementsAre(c.expected)) << c.name;
            EXPECT_THAT(d, ::testing::Each(-7)) << c.name;
        }
    }
    // Three corners with good pointers are no error: nothing is printed and nothing is written.
    MessageCapture capture;
    std::vector<int> d(2, -7);
    FindDiagonals({}, BufferProxy<const Point3>(kSquare.data(), 3), d.data());
    EXPECT_TRUE(MessageCapture::Lines().empty());
    EXPECT_THAT(d, ElementsAre(-7, -7));
}

namespace {

// diag is handed back on failure too, so that a test can look for entries still at -7.
struct BuildResult {
    bool ok;
    std::vector<int> diag;
};

BuildResult Build(const std::vector<Point3>& p, bool forConvex, bool parallel,
                  TriangulationVersionType version = kTriangulationVersion1) {
    // For three corners or fewer the buffer still gets two entries, which avoids the unsigned wrap
    // and leaves room to notice a stray write.
    std::vector<int> d(p.size() > 3 ? 2 * (p.size() - 3) : 2, -7);
    geo::span<int> span(d);
    const geo::span<const Point3> corners(p.data(), p.size());
    const bool ok = parallel ? BuildDiagonals(span, corners, forConvex, version)
                             : BuildDiagonalsST(span, corners, forConvex, version);
    return {ok, d};
}

} // namespace

TEST(BuildDiagonals, ConvexEarlyStopAndFallbacks) {
    for (const bool parallel : {false, true}) {
        // A triangle has no diagonals to give, so the result is false even when convex outlines
        // are asked for.
        EXPECT_FALSE(Build({kSquare[0], kSquare[1], kSquare[2]}, true, parallel).ok);
        const auto tri = Build({kSquare[0], kSquare[1], kSquare[2]}, true, parallel);
        EXPECT_THAT(tri.diag, ElementsAre(-7, -7));
        // Without forConvex a convex outline stops the build early and returns false; with it the
        // convex builder's diagonals come back.
        EXPECT_FALSE(Build(kSquare, false, parallel).ok);
        const auto square = Build(kSquare, true, parallel);
        EXPECT_TRUE(square.ok);
        EXPECT_THAT(square.diag, ElementsAre(1, 3));
        const auto pentagon = RegularPolygon(5);
        EXPECT_FALSE(Build(pentagon, false, parallel).ok);
        EXPECT_EQ(Build(pentagon, true, parallel).diag, BestConvex(pentagon));
        // Four coincident corners behave like a convex quad: false without forConvex, the default
        // 1-3 with it.
        const std::vector<Point3> same(4, Point3(1, 2, 3));
        EXPECT_FALSE(Build(same, false, parallel).ok);
        EXPECT_THAT(Build(same, true, parallel).diag, ElementsAre(1, 3));
        for (const auto version : {kTriangulationVersion0, kTriangulationVersion1}) {
            const auto l = Build(kLHexagon, false, parallel, version);
            EXPECT_TRUE(l.ok);
            std::vector<int> tri(12);
            MessageCapture capture;
            GetTriangles(6, geo::span<const int>(l.diag), geo::span<int>(tri));
            EXPECT_TRUE(MessageCapture::Lines().empty());
            double area = 0;
            for (int k = 0; k < 4; ++k) {
                const Point3 e1 = kLHexagon[tri[3 * k + 1]] - kLHexagon[tri[3 * k]];
                const Point3 e2 = kLHexagon[tri[3 * k + 2]] - kLHexagon[tri[3 * k]];
                // The z of the cross product is twice the triangle's signed area. The absolute
                // areas add up to 3 only if no triangle is flipped. Cutting across the notch with
                // 2-4, for example, would give 0.5 for the outer triangle plus 3.5 for the rest, 4
                // in all.
                area += std::fabs((e1 ^ e2).z) / 2;
            }
            EXPECT_NEAR(area, 3.0, 1e-6) << "a diagonal leaves the L shape";
        }
    }
}

// Seen from above the outline is convex, but corners 4 and 5 are raised to 1.5. forConvex is false
// here, so a true result shows that the early stop did not apply.
TEST(BuildDiagonals, NonPlanarPolygonNeverStopsEarly) {
    // A convex outline folded along its 0-3 line.
    const std::vector<Point3> folded = {{0, 0, 0}, {1, -1, 0},  {2, -1, 0},
                                        {3, 0, 0}, {2, 1, 1.5}, {1, 1, 1.5}};
    for (const bool parallel : {false, true}) {
        const auto r = Build(folded, false, parallel);
        EXPECT_TRUE(r.ok);
        EXPECT_THAT(r.diag, ::testing::Each(::testing::AllOf(::testing::Ge(0), ::testing::Lt(6))));
    }
}

TEST(BuildDiagonals, RefusesSpansItCannotFill) {
    const auto hexagon = RegularPolygon(6);
    const geo::span<const Point3> corners(hexagon.data(), hexagon.size());
    // A hexagon needs 2 * (6 - 3) = 6 entries, so this span is one short.
    std::vector<int> small(5, -7);
    geo::span<int> smallSpan(small);
    EXPECT_FALSE(BuildDiagonals(smallSpan, corners, true, kTriangulationVersion1));
    EXPECT_FALSE(BuildDiagonalsST(smallSpan, corners, true, kTriangulationVersion1));
    EXPECT_THAT(small, ::testing::Each(-7));
    // The count is right here; the null pointer alone has to cause the refusal.
    geo::span<int> nullSpan(nullptr, 6);
    EXPECT_FALSE(BuildDiagonals(nullSpan, corners, true, kTriangulationVersion1));

    // 65537 corners cannot be numbered in 16 bits.
    const auto big = RegularPolygon(65537);
    // The span has the right size, so the numbering is the one thing wrong: the last corner is
    // 65536, and 16 bits end at 65535.
    std::vector<unsigned short> d16(2 * (big.size() - 3), 7);
    geo::span<unsigned short> span16(d16);
    EXPECT_FALSE(BuildDiagonalsST(span16, geo::span<const Point3>(big.data(), big.size()), true,
                                  kTriangulationVersion1));
    EXPECT_THAT(d16, ::testing::Each(7));

    const std::vector<int> bad = {0, 1, 2, 6};
    std::vector<int> d(2, -7);
    geo::span<int> dSpan(d);
    EXPECT_FALSE(
        BuildDiagonals(dSpan, geo::span<const int>(bad), View(kLHexagon), true, kTriangulationVersion1));
    // The answer is 1, 3, which are positions in this index list; the vertices they stand for are
    // 4 and 2.
    const std::vector<int> good = {5, 4, 3, 2};
    EXPECT_TRUE(
        BuildDiagonalsST(dSpan, geo::span<const int>(good), View(kLHexagon), true, kTriangulationVersion1));
    EXPECT_THAT(d, ElementsAre(1, 3));
}

TEST(BuildDiagonals, SixteenBitFormMatchesTheIntForm) {
    const auto p = RegularPolygon(9);
    std::vector<unsigned short> d16(12);
    geo::span<unsigned short> s16(d16);
    ASSERT_TRUE(
        BuildDiagonals(s16, geo::span<const Point3>(p.data(), p.size()), true, kTriangulationVersion0));
    // Both calls use the parallel form and the same version, so the element type is the one
    // difference.
    const auto d32 = Build(p, true, true, kTriangulationVersion0).diag;
    EXPECT_EQ(std::vector<int>(d16.begin(), d16.end()), d32);
}

TEST(PolygonDefinition, RemoveVerticesAcrossTheEnd) {
    ComputeTriangulation::PolygonDefinition p;
    p.Resize(6);
    for (int i = 0; i < 6; ++i) {
        p.m_vertices[i] = 10 + i;
        p.m_edges[i] = 20 + i;
        p.m_angleTypes[i] = static_cast<TriangulationHelpers::AngleType>(i % 3);
    }
    ComputeTriangulation::PolygonDefinition copy = p;
    // Removing two from position 5 wraps round and takes vertices 15 and 10. Edge i leaves vertex
    // i, so kEdgesLeaving drops 25 and 20 with them. The result is the new position of the vertex
    // after the gap, here 11 at 0.
    EXPECT_EQ(p.RemoveVertices(5, 2, TriangulationHelpers::kEdgesLeaving), 0);
    EXPECT_THAT(p.m_vertices, ElementsAre(11, 12, 13, 14));
    EXPECT_THAT(p.m_edges, ElementsAre(21, 22, 23, 24));
    EXPECT_EQ(p.m_angleTypes.size(), 4u);
    // kEdgesEntering drops the edges that lead into vertices 11 and 12, which are 20 and 21.
    // Vertex 10 is then followed by edge 22, which enters 13. The result 1 is where 13 now stands.
    EXPECT_EQ(copy.RemoveVertices(1, 2, TriangulationHelpers::kEdgesEntering), 1);
    EXPECT_THAT(copy.m_vertices, ElementsAre(10, 13, 14, 15));
    EXPECT_THAT(copy.m_edges, ElementsAre(22, 23, 24, 25));
    // A count of zero removes nothing and is answered with -1.
    EXPECT_EQ(copy.RemoveVertices(0, 0, TriangulationHelpers::kEdgesLeaving), -1);

    ComputeTriangulation::PolygonDefinition moved;
    moved = std::move(copy);
    EXPECT_EQ(moved.GetNumberOfVertices(), 4);
    // Move assignment empties its source and resets the plane index, so the source is read after
    // the move on purpose. Move construction, checked below, leaves its source as it was.
    EXPECT_EQ(copy.GetNumberOfVertices(), 0);
    EXPECT_EQ(copy.m_planeIndex, -1);
    ComputeTriangulation::PolygonDefinition movedFrom(std::move(moved));
    EXPECT_EQ(moved.GetNumberOfVertices(), 4) << "move construction copies";
}

// Sizes on both sides of the summary's word of 4096 slots, against a plain list of flags.
TEST(SlotSet, FindsTheFirstMemberInRingOrderAsAPlainListWould) {
    std::mt19937 rng(7);
    for (const int slots : {1, 63, 64, 65, 4095, 4096, 4097, 9000}) {
        for (const unsigned sparsity : {4u, 64u}) {
            shapecore::SlotSet set;
            set.Reset(slots);
            std::vector<char> plain(slots, 0);
            // Reference answer for the half-open range from, to: the lowest flagged slot, or -1
            // when there is none.
            const auto first = [&](int from, int to) {
                for (int k = from; k < to; ++k)
                    if (plain[k])
                        return k;
                return -1;
            };
            std::uniform_int_distribution<int> slot(0, slots - 1);
            for (int step = 0; step < 3000; ++step) {
                const int k = slot(rng);
                // Mostly removals, so that long empty stretches come up.
                const bool add = rng() % sparsity == 0;
                set.Set(k, add);
                plain[k] = add;
                // The range holds at least one slot, because 1 is added to the drawn length, and
                // it is clipped to the end of the set.
                const int from = slot(rng), to = std::min(slots, from + slot(rng) + 1);
                ASSERT_EQ(set.Scan(from, to), first(from, to)) << slots << " " << from << " " << to;
                // Ring order searches from the start slot to the end and then from 0 up to the
                // start. With 65 slots, slot 3 as the sole member and a start at 10, the first
                // part finds nothing and the second gives 3. An empty set gives -1.
                const int ring = first(from, slots) >= 0 ? first(from, slots) : first(0, from);
                ASSERT_EQ(set.FirstFrom(from), ring) << slots << " " << from;
                ASSERT_EQ(set.Has(k), add);
            }
        }
    }
}

TEST(TriangulationHelpers, CornerClassesAndSectors) {
    using namespace TriangulationHelpers;
    const std::vector<int> edges = {0, 1, 2, 3};
    const std::vector<Point3> dirs = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    const std::vector<float> lens(4, 1.0f);
    // Corner c lies between edge c - 1 and edge c, so corner 0 also tests the wrap to edge 3.
    // Turning the normal over makes the same left turns reflex.
    for (int c = 0; c < 4; ++c) {
        LogicalType lt;
        EXPECT_EQ(ComputePolygonCornerAngleType(lt, c, edges, dirs, lens, {0, 0, 1}, 0.9999f, 1e-4f),
                  kConvex);
        EXPECT_EQ(ComputePolygonCornerAngleType(lt, c, edges, dirs, lens, {0, 0, -1}, 0.9999f, 1e-4f),
                  kReflex);
    }
    // Edges 0 and 1 point the same way, so corner 1 between them does not turn.
    const std::vector<Point3> straight = {{1, 0, 0}, {1, 0, 0}, {-1, 0, 0}};
    LogicalType lt;
    EXPECT_EQ(ComputePolygonCornerAngleType(lt, 1, {0, 1, 2}, straight, {1, 1, 2}, {0, 0, 1}, 0.9999f, 1e-4f),
              kFlat);

    // A spike: out along x for 3 and back for 2, where the sides part (down on both sides).
    const std::vector<Point3> spike = {{0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {-1, 0, 0}};
    const std::vector<float> spikeLens = {1, 3, 2, 1, 1};
    EXPECT_EQ(
        ComputePolygonCornerAngleType(lt, 2, {0, 1, 2, 3, 4}, spike, spikeLens, {0, 0, 1}, 0.9999f, 1e-4f),
        kReflex);
    EXPECT_EQ(lt, kFoldBack);

    float metric;
    // The vector lies exactly on the sector's first side. The last argument decides whether a side
    // counts as inside, and the metric is 1 for such an exact match.
    EXPECT_TRUE(IsVectorBetween(metric, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0.9f, kOrdinary, true));
    EXPECT_FALSE(IsVectorBetween(metric, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0.9f, kOrdinary, false));
    EXPECT_FLOAT_EQ(metric, 1.0f);
    const Point3 diag = Point3(1, 1, 0).Normalize();
    EXPECT_TRUE(IsVectorBetween(metric, diag, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0.9999f, kOrdinary, false));
    EXPECT_FALSE(IsVectorBetween(metric, -diag, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0.9999f, kOrdinary, false));
    // With kFoldBack the same two sides accept the opposite direction, which the ordinary sector
    // above refuses.
    EXPECT_TRUE(IsVectorBetween(metric, -diag, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0.9999f, kFoldBack, false));

    Point3 normal;
    const std::vector<int> idx = {0, 1, 2, 3};
    ComputePolygonNormal(normal, idx.data(), kSquare.data(), 4);
    // The square runs counterclockwise seen from +z, so its normal points along +z.
    EXPECT_TRUE(normal.Equals({0, 0, 1}, 1e-7f));
}
