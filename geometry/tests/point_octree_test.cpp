/*
 * Compares Point3Octree radius queries with a linear scan, then pins down limits, result order and
 * degenerate input. Query turns the tree's output array and count into a vector, Brute gives the
 * expected indices in ascending order, and Sorted removes the tree's traversal order where only
 * the set of hits matters. Random input uses a fixed seed.
 */
#include "geometry/point_octree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

std::vector<std::uint64_t> Query(const Point3Octree& tree, const Point3& p, float r) {
    std::unique_ptr<std::uint64_t[]> out;
    // Starts non-zero so that a query without hits passes only if LookUp writes the count itself.
    std::uint64_t count = 99;
    tree.LookUp(p, r, out, count);
    // An array is required even when nothing is found; the empty queries below pass through here
    // too.
    EXPECT_TRUE(out);
    return std::vector<std::uint64_t>(out.get(), out.get() + count);
}

std::vector<std::uint64_t> Brute(const std::vector<Point3>& pts, const Point3& p, float r) {
    std::vector<std::uint64_t> hits;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Point3 d = pts[i] - p;
        // Float addition is not associative, so summing y and x before z can decide whether a
        // borderline point counts as a hit.
        if ((d.y * d.y + d.x * d.x) + d.z * d.z < r * r)
            hits.push_back(i);
    }
    return hits;
}

std::vector<std::uint64_t> Sorted(std::vector<std::uint64_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

TEST(Point3Octree, RadiusQueriesMatchBruteForce) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-10, 10);
    std::normal_distribution<float> g(0, 0.2f);
    std::vector<Point3> pts;
    for (int i = 0; i < 20000; ++i)
        pts.emplace_back(u(rng), u(rng), u(rng) * 0.01f);
    for (int c = 0; c < 5; ++c) { // tight clusters
        const Point3 centre(u(rng), u(rng), u(rng));
        for (int i = 0; i < 2000; ++i)
            pts.push_back(centre + Point3(g(rng), g(rng), g(rng)));
    }
    pts.insert(pts.end(), 500, pts[17]); // exact repeats
    // The depth limit may change the shape of the tree but not the answer, so each depth faces the
    // same expected sets.
    for (const int depth : {0, 3, 8, 1000}) {
        const Point3Octree tree(pts.data(), static_cast<int>(pts.size()), depth);
        for (int q = 0; q < 150; ++q) {
            // Every tenth query sits exactly on a stored point; the others stay near the thin
            // slab, with z within 0.2.
            const Point3 p = q % 10 == 0 ? pts[q] : Point3(u(rng), u(rng), u(rng) * 0.02f);
            const float r = q % 3 == 0 ? 0.05f : q % 3 == 1 ? 1.0f : 6.0f;
            const auto hits = Query(tree, p, r);
            EXPECT_EQ(Sorted(hits), Brute(pts, p, r)) << "depth " << depth << " query " << q;
        }
    }
}

TEST(Point3Octree, BoundariesOrderAndDegenerateInput) {
    // Fewer than 40 points: one leaf, tested in index order; the radius itself is excluded.
    std::vector<Point3> line;
    for (int i = 0; i < 30; ++i)
        line.emplace_back(float(i), 0.0f, 0.0f);
    const Point3Octree small(line.data(), 30, 10);
    EXPECT_THAT(Query(small, {10, 0, 0}, 2.0f), ::testing::ElementsAre(9, 10, 11));
    EXPECT_THAT(Query(small, {10, 0, 0}, 2.0001f), ::testing::ElementsAre(8, 9, 10, 11, 12));
    EXPECT_TRUE(Query(small, {100, 100, 100}, 1.0f).empty());

    // A point on the box centre goes to the upper half of every axis: octant 7, last in the results.
    std::vector<Point3> grid;
    // x alternates between -1 and 1 and y cycles through -1, 0 and 1, so the box centre is the
    // origin, which is added as point 60.
    for (int i = 0; i < 60; ++i)
        grid.emplace_back(i % 2 ? 1.0f : -1.0f, float(i % 3) - 1, 0.0f);
    grid.emplace_back(0.0f, 0.0f, 0.0f);
    const Point3Octree split(grid.data(), static_cast<int>(grid.size()), 0);
    const auto all = Query(split, {0, 0, 0}, 10.0f);
    ASSERT_EQ(all.size(), grid.size());
    const auto centre = std::find(all.begin(), all.end(), 60u);
    const auto inLast = [&](std::uint64_t i) { return grid[i].x >= 0 && grid[i].y >= 0 && grid[i].z >= 0; };
    // Whatever is listed from point 60 onward must share its octant, which shows that octant was
    // visited last.
    EXPECT_TRUE(std::all_of(centre, all.end(), inLast));

    // Many identical points with an unbounded depth limit: the build stops and every point is found.
    const std::vector<Point3> same(100000, Point3(1.5f, -2, 3));
    // Splitting can never separate equal points, so the build needs a stopping rule other than the
    // depth limit.
    Point3Octree deep(same.data(), static_cast<int>(same.size()), 1 << 30);
    EXPECT_EQ(Query(deep, {1.5f, -2, 3}, 1e-3f).size(), same.size());

    Point3Octree moved(std::move(deep));
    EXPECT_EQ(Query(moved, {1.5f, -2, 3}, 1.0f).size(), same.size());
    // Move assignment replaces the old contents: only the points at distance 0 and 1 lie within
    // 1.5.
    moved = Point3Octree(line.data(), 30, 2);
    EXPECT_EQ(Query(moved, {0, 0, 0}, 1.5f).size(), 2u);

    // A null array counts as no points even though the count says 5.
    const Point3Octree empty(nullptr, 5, 4);
    EXPECT_TRUE(Query(empty, {0, 0, 0}, 1.0f).empty());
}
