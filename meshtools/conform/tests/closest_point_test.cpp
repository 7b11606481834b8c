// The closest-point search against CGAL's AABB tree, and its edge cases.

#include "meshtools/conform/targets/mesh_processing_wrapper.h"
#include "meshtools/conform/tests/target_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using conform_test::Soup;

// One row of the CGAL comparison. Targets and placements run in parallel: the test reads
// placements[i] for targets[i], so both lists must have the same length.
struct Case {
    const char* name;
    std::vector<Soup> targets;
    std::vector<Matrix3> placements;
};

// The twin sheets overlap, shifted by 0.5 in x and 1 in z, so queries around them must choose
// between two targets. The other rows have a single target.
std::vector<Case> Cases() {
    Soup twinA = conform_test::Grid(8, 2), twinB = conform_test::Grid(8, 2);
    return {
        {"bunny", {conform_test::DemoMesh("bunny00.off")}, {ScaleMatrix(Point3(10, 10, 10))}},
        {"elephant", {conform_test::DemoMesh("elephant.off")}, {RotateXMatrix(0.4f)}},
        {"flat", {conform_test::Grid(20, 4)}, {Matrix3::Identity}},
        {"one triangle", {conform_test::OneTriangle()}, {Matrix3::Identity}},
        {"twin", {twinA, twinB}, {Matrix3::Identity, TransMatrix(Point3(0.5f, 0, 1))}},
    };
}

// Merges a case's targets into one world-space soup, so a single CGAL tree gives the smallest
// distance over all of them. The engine gets the same targets as separate nodes and must reach the
// same minimum.
TEST(ConformClosest, DistancesEqualCgalsAabbTree) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        std::vector<INode*> nodes;
        Soup all; // every target in world space
        Box3 box;
        for (size_t i = 0; i < c.targets.size(); ++i) {
            ASSERT_FALSE(c.targets[i].faces.empty()) << "CGAL demo mesh missing";
            nodes.push_back(conform_test::MakeNode(c.targets[i], c.placements[i]));
            const Soup w = conform_test::WorldSoup(nodes.back());
            // Taken before this target's vertices are appended, because its faces count from zero.
            // With 3 vertices already present, face 0 1 2 becomes 3 4 5.
            const int base = int(all.verts.size());
            for (const Point3& p : w.verts) {
                all.verts.push_back(p);
                box += p;
            }
            for (const auto& f : w.faces)
                all.faces.push_back({f[0] + base, f[1] + base, f[2] + base});
        }
        const conform_test::CgalTree tree(all);

        MeshProcessingWrapper engine;
        Interval valid = FOREVER;
        ASSERT_TRUE(engine.Update(nodes, 0, valid, true, false));
        engine.Commit();
        // The fixed seed repeats the same queries from run to run, so a reported query index can
        // be looked up again.
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> u(-0.5f, 1.5f);
        // The added 1 keeps flat targets from confining the queries to their own plane. A sheet at
        // z = 0 has extent 0, which becomes 1, so z runs from -0.5 to 1.5 and points fall on both
        // sides.
        const Point3 size = box.pmax - box.pmin + Point3(1, 1, 1);
        for (int i = 0; i < 300; ++i) {
            const Point3 p = box.pmin + size * Point3(u(rng), u(rng), u(rng));
            float d = 0;
            Point3 n, dir;
            ASSERT_TRUE(engine.FindClosest(i, p, false, Point3(), false, d, n, dir));
            const double expected = tree.Distance(p);
            // The tolerance is absolute up to distance 1 and relative beyond it: 1e-4 at 0.3, but
            // 2e-3 at 20, since float error grows with the size of the result.
            ASSERT_NEAR(d, expected, 1e-4 * std::max(1.0, expected)) << "at query " << i;
            EXPECT_NEAR(dir.Length(), 1.0f, 1e-4f);
            // With a hint the answer is the same.
            float dh = 0;
            // Only the distance is compared here; n and dir are overwritten without a check.
            ASSERT_TRUE(engine.FindClosest(i, p, true, Point3(0, 0, -1), false, dh, n, dir));
            ASSERT_NEAR(dh, expected, 1e-4 * std::max(1.0, expected)) << "hinted query " << i;
        }
    }
}

TEST(ConformClosest, EdgeCases) {
    MeshProcessingWrapper none;
    float d = 0;
    Point3 n, dir;
    EXPECT_FALSE(none.FindClosest(0, Point3(), false, Point3(), false, d, n, dir));
    // d starts at 0, so this shows that a failed search still writes the distance. The value is
    // that of kConformMiss.
    EXPECT_EQ(d, 1e38f);

    INode* tri = conform_test::MakeNode(conform_test::OneTriangle());
    MeshProcessingWrapper engine;
    Interval valid = FOREVER;
    ASSERT_TRUE(engine.Update({tri}, 0, valid, false, false));
    engine.Commit();
    // The first flag to Update is false here, where the other tests pass true, so the face orders
    // are requested by this call before they are read below.
    engine.PrepareClosest();
    const NodeEntry& e = engine.Entry(0);
    ASSERT_TRUE(e.HasFaceOrders());
    // One triangle: bounds are its own, every bucket table stays zero.
    EXPECT_EQ(e.bounds_[0], 0.0f);
    EXPECT_EQ(e.bounds_[1], 2.0f);
    for (const auto& table : e.buckets_)
        for (int v : table)
            ASSERT_EQ(v, 0);

    // On the face: distance 0.
    ASSERT_TRUE(engine.FindClosest(0, Point3(0.5f, 0.5f, 0), false, Point3(), false, d, n, dir));
    EXPECT_EQ(d, 0.0f);
    // Beside the triangle in its plane.
    ASSERT_TRUE(engine.FindClosest(0, Point3(-1, 0.5f, 0), false, Point3(), false, d, n, dir));
    // The triangle starts at x = 0 and the query sits at x = -1 in the same plane, hence exactly
    // one unit.
    EXPECT_FLOAT_EQ(d, 1.0f);
    // Off the corner, out of the plane: the direction towards the closest point.
    ASSERT_TRUE(engine.FindClosest(0, Point3(-1, -1, 1), false, Point3(), false, d, n, dir));
    // The closest point is the corner at the origin. The offset to it from (-1, -1, 1) is (1, 1,
    // -1), whose length is the square root of 3.
    EXPECT_NEAR(d, std::sqrt(3.0f), 1e-6f);
    EXPECT_NEAR((dir - Point3(1, 1, -1).Normalize()).Length(), 0.0f, 1e-6f);
}

// The query lies at z = 0, midway between sheets at -1 and 1, so both are exactly 1 away. A later
// target may replace the best one only when it is strictly closer, so the order of the node list
// decides.
TEST(ConformClosest, TwoTargetsAtEqualDistanceKeepTheFirst) {
    INode* below = conform_test::MakeNode(conform_test::Grid(2, 2), TransMatrix(Point3(0, 0, -1)));
    INode* above = conform_test::MakeNode(conform_test::Grid(2, 2), TransMatrix(Point3(0, 0, 1)));
    MeshProcessingWrapper engine;
    Interval valid = FOREVER;
    ASSERT_TRUE(engine.Update({below, above}, 0, valid, true, false));
    engine.Commit();
    float d = 0;
    Point3 n, dir;
    ASSERT_TRUE(engine.FindClosest(0, Point3(0.1f, 0.1f, 0), false, Point3(), false, d, n, dir));
    EXPECT_FLOAT_EQ(d, 1.0f);
    EXPECT_EQ(dir.z, -1.0f);
}

} // namespace
