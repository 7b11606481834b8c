// The octree's exact tests against CGAL's exact predicates, and how the tree is built and walked.

#include "meshtools/weightkit/collision/octree.h"

#include <CGAL/Bbox_3.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/intersections.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace ZarnSDK::shapecoreBind::Collision;
using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;

Kernel::Point_3 Exact(const Point& p) {
    return {p.x, p.y, p.z};
}
CGAL::Bbox_3 Exact(const AABB& b) {
    return {b.lo.x, b.lo.y, b.lo.z, b.hi.x, b.hi.y, b.hi.z};
}

// Coordinates on a grid of eighths, so that touching happens often and exactly.
Point GridPoint(std::mt19937& random) {
    std::uniform_int_distribution<int> step(-4, 12);
    return {step(random) / 8.0, step(random) / 8.0, step(random) / 8.0};
}

TEST(Collision, OverlapTestsAgreeWithExactPredicates) {
    std::mt19937 random(7);
    const AABB box({0, 0, 0}, {1, 0.5, 0.75});
    int touching = 0, hits = 0;
    for (int i = 0; i < 20000; ++i) {
        const Triangle t(GridPoint(random), GridPoint(random), GridPoint(random));
        const Segment s(GridPoint(random), GridPoint(random));
        const bool triangleHit =
            CGAL::do_intersect(Kernel::Triangle_3(Exact(t.p0), Exact(t.p1), Exact(t.p2)), Exact(box));
        const Kernel::Segment_3 exactSegment(Exact(s.start), Exact(s.end));
        const bool segmentHit =
            s.start == s.end ? box.contains(s.start) : CGAL::do_intersect(exactSegment, Exact(box));
        // Degenerate triangles are not what the tree holds.
        if (!CGAL::collinear(Exact(t.p0), Exact(t.p1), Exact(t.p2))) {
            ASSERT_EQ(overlaps(t, box), triangleHit) << i;
        }
        ASSERT_EQ(overlaps(s, box), segmentHit) << i;
        hits += triangleHit;
        const bool onFace = s.end.x == 1.0 || s.end.y == 0.5 || s.end.z == 0.0;
        touching += segmentHit && onFace;
    }
    EXPECT_GT(hits, 1000);
    EXPECT_GT(touching, 100);
}

TEST(Collision, SegmentCrossingsLieStrictlyBetweenTheEnds) {
    const Triangle t({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    struct Case {
        const char* what;
        Segment s;
        bool crosses;
    } cases[] = {
        {"through the interior", {{0.2, 0.2, -1}, {0.2, 0.2, 1}}, true},
        {"ends before the plane", {{0.2, 0.2, -1}, {0.2, 0.2, -0.5}}, false},
        {"starts beyond the plane", {{0.2, 0.2, 0.5}, {0.2, 0.2, 1}}, false},
        {"ends on the plane", {{0.2, 0.2, -1}, {0.2, 0.2, 0}}, false},
        {"starts at a corner", {{1, 0, 0}, {-1, 1, 1}}, false},
        {"through an edge", {{0.5, 0, -1}, {0.5, 0, 1}}, false},
        {"through a corner", {{0, 1, -1}, {0, 1, 1}}, false},
        {"beside the triangle", {{1, 1, -1}, {1, 1, 1}}, false},
        {"in the triangle's plane", {{-1, 0.2, 0}, {2, 0.2, 0}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(crosses(c.s, t), c.crosses) << c.what;
        const Segment reversed(c.s.end, c.s.start);
        EXPECT_EQ(crosses(reversed, t), c.crosses) << c.what << ", reversed";
    }
    // Against the exact predicate on segments off every edge, corner and end.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> u(-1.0, 2.0);
    for (int i = 0; i < 5000; ++i) {
        const Segment s({u(random), u(random), u(random)}, {u(random), u(random), u(random)});
        const bool exact = CGAL::do_intersect(Kernel::Segment_3(Exact(s.start), Exact(s.end)),
                                              Kernel::Triangle_3(Exact(t.p0), Exact(t.p1), Exact(t.p2)));
        ASSERT_EQ(crosses(s, t), exact) << i;
    }
}

// The published whole-line rule: the line through the segment against the triangle's edges, equal
// signs a hit, all three zero (the line in the triangle's plane) a hit as well.
bool WholeLineHits(const Segment& s, const Triangle& t) {
    const Point d = s.end - s.start;
    const Point m = glm::cross(d, s.start);
    const auto side = [&](const Point& u, const Point& v) {
        const double x = glm::dot(v - u, m) - glm::dot(glm::cross(u, v), d);
        return (x > 0) - (x < 0);
    };
    const int a = side(t.p1, t.p2), b = side(t.p2, t.p0), c = side(t.p0, t.p1);
    return a == b && b == c;
}

// Visibility from a vertex to a bone asks whether the segment between them passes through the
// surface; the whole-line rule answers for the line instead, and at the vertex's own corners by
// rounding alone.
TEST(Collision, VisibilityTakesTheSegmentNotTheWholeLine) {
    const Triangle t({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const struct {
        const char* what;
        Segment s;
        bool wholeLine, segment;
    } cases[] = {
        {"through the interior", {{0.2, 0.2, -1}, {0.2, 0.2, 1}}, true, true},
        {"ends before the triangle", {{0.2, 0.2, -1}, {0.2, 0.2, -0.5}}, true, false},
        {"in the triangle's plane", {{-1, 0.2, 0}, {2, 0.2, 0}}, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WholeLineHits(c.s, t), c.wholeLine) << c.what;
        EXPECT_EQ(crosses(c.s, t), c.segment) << c.what;
    }
    // Every vertex of a sphere sees a point near its centre, past none of its own triangles; the
    // whole-line rule reads the two zero signs at the shared corner as rounding leaves them.
    const int rings = 24, slices = 48;
    std::vector<Point> points{{0, 0, 1}};
    for (int r = 1; r < rings; ++r)
        for (int k = 0; k < slices; ++k) {
            const double theta = M_PI * r / rings, phi = 2 * M_PI * k / slices;
            points.push_back(
                {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)});
        }
    points.push_back({0, 0, -1});
    const auto at = [&](int r, int k) { return 1 + (r - 1) * slices + k % slices; };
    std::vector<std::array<int, 3>> triangles;
    for (int k = 0; k < slices; ++k) {
        triangles.push_back({0, at(1, k), at(1, k + 1)});
        triangles.push_back({at(rings - 1, k), int(points.size()) - 1, at(rings - 1, k + 1)});
        for (int r = 1; r + 1 < rings; ++r) {
            triangles.push_back({at(r, k), at(r + 1, k), at(r + 1, k + 1)});
            triangles.push_back({at(r, k), at(r + 1, k + 1), at(r, k + 1)});
        }
    }
    const Point inside(0.1, -0.05, 0.02);
    int pairs = 0, wholeLineHits = 0;
    for (const auto& tri : triangles) {
        const Triangle own(points[size_t(tri[0])], points[size_t(tri[1])], points[size_t(tri[2])]);
        for (const int corner : tri) {
            const Segment view(points[size_t(corner)], inside);
            ++pairs;
            wholeLineHits += WholeLineHits(view, own);
            ASSERT_FALSE(crosses(view, own)) << "corner " << corner;
        }
    }
    EXPECT_GT(wholeLineHits, pairs / 10) << wholeLineHits << " of " << pairs;
}

TEST(Collision, DistancesToSegments) {
    const Segment s({0, 0, 0}, {2, 0, 0});
    EXPECT_DOUBLE_EQ(s.distanceTo({1, 3, 0}), 3.0);
    EXPECT_DOUBLE_EQ(s.distanceTo({5, 4, 0}), 5.0);
    EXPECT_DOUBLE_EQ(s.distanceTo({-3, 0, 4}), 5.0);
    EXPECT_EQ(s.closestPoint({7, 1, 1}), Point(2, 0, 0));
    EXPECT_EQ(s.closestPoint({0.5, 1, 1}), Point(0.5, 0, 0));
    const Segment point({1, 1, 1}, {1, 1, 1});
    EXPECT_DOUBLE_EQ(point.distanceTo({1, 1, 4}), 3.0);
    EXPECT_EQ(point.closestPoint({0, 0, 0}), Point(1, 1, 1));
}

struct LeafCounter : OctreeLeafTraverser {
    bool enters(const Octant&) const override { return true; }
    void visitLeaf(const Octant& leaf) override {
        ++leaves;
        elements += leaf.elements().size();
        deepest = std::max<unsigned>(deepest, leaf.depth());
    }
    int leaves = 0;
    size_t elements = 0;
    unsigned deepest = 0;
};

TEST(Collision, BuildSplitsOnlyWhereElementsAre) {
    Octree tree;
    tree.setBounds(AABB({0, 0, 0}, {1, 1, 0}));
    // A flat box gets a tenth of its diagonal on each side of the flat axis.
    EXPECT_FLOAT_EQ(float(tree.box().lo.z), -float(std::sqrt(2.0) * 0.1));
    EXPECT_FLOAT_EQ(float(tree.box().hi.z), float(std::sqrt(2.0) * 0.1));
    tree.build(0, 3);
    ASSERT_EQ(tree.children().size(), 8u);
    for (const auto& child : tree.children())
        EXPECT_TRUE(child->isLeaf());

    tree.setBounds(AABB({0, 0, 0}, {1, 1, 1}));
    // A point on the face between two children is listed by both.
    tree.insert(std::make_unique<OctreeElement<Point>>(Point(0.5, 0.2, 0.2)));
    tree.insert(nullptr);
    EXPECT_EQ(tree.elementCount(), 1u);
    tree.build(0, 0);
    EXPECT_TRUE(tree.isLeaf());
    EXPECT_EQ(tree.elements().size(), 1u);
    tree.build(0, 2);
    LeafCounter counter;
    tree.accept(counter);
    EXPECT_EQ(counter.deepest, 2u);
    EXPECT_EQ(counter.elements, 2u);
    EXPECT_EQ(counter.leaves, 8 + 2 * 7);
    // A second build has nothing left in the root to distribute.
    tree.build(0, 2);
    LeafCounter again;
    tree.accept(again);
    EXPECT_EQ(again.leaves, 8);
    EXPECT_EQ(again.elements, 0u);
}

} // namespace
