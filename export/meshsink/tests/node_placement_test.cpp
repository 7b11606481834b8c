// Node placements as TRS matrices and what they cannot carry as a remainder for the vertices: the
// node's matrix after the remainder gives every point the place the placement gave it.

#include "export/meshsink/node_placement.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QVX;

namespace {

using Vec = std::array<double, 3>;

// Column-major values of a placement: the linear part given in rows, then the translation.
std::vector<double> Placement(const LinearMap& rows, const Vec& t) {
    std::vector<double> values(16, 0.0);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            values[std::size_t(c * 4 + r)] = rows(r, c);
    values[12] = t[0];
    values[13] = t[1];
    values[14] = t[2];
    values[15] = 1;
    return values;
}

LinearMap Rows(std::array<double, 9> m) {
    LinearMap map;
    map.m = m;
    return map;
}

Vec Transform(const std::vector<double>& values, const Vec& p) {
    if (values.empty())
        return p;
    Vec out{};
    for (int r = 0; r < 3; ++r)
        out[std::size_t(r)] = values[std::size_t(r)] * p[0] + values[std::size_t(4 + r)] * p[1] +
                              values[std::size_t(8 + r)] * p[2] + values[std::size_t(12 + r)];
    return out;
}

Vec Apply(const LinearMap& map, const Vec& p) {
    return {map(0, 0) * p[0] + map(0, 1) * p[1] + map(0, 2) * p[2],
            map(1, 0) * p[0] + map(1, 1) * p[1] + map(1, 2) * p[2],
            map(2, 0) * p[0] + map(2, 1) * p[1] + map(2, 2) * p[2]};
}

TEST(NodePlacement, OnlyTrsMatricesAreWrittenAndPointsKeepTheirPlace) {
    const double c = std::cos(0.7853981633974483), s = std::sin(0.7853981633974483);
    const LinearMap rotation = Rows({c, -s, 0, s, c, 0, 0, 0, 1});
    // A parent scaled (1, 3, 1) over a child turned 45 degrees: a shear.
    const LinearMap sheared = Rows({c, -s, 0, 3 * s, 3 * c, 0, 0, 0, 1});
    const struct {
        const char* what;
        std::vector<double> own;
        LinearMap inherited;
        bool keptAsItIs; // the very values, with no remainder
        bool baked;      // the vertices carry a remainder
    } cases[] = {
        {"none", {}, {}, true, false},
        {"turned, scaled and moved",
         Placement(Rows({2 * c, -3 * s, 0, 2 * s, 3 * c, 0, 0, 0, 4}), {1, 2, 3}),
         {},
         true,
         false},
        {"mirrored", Placement(Rows({1, 0, 0, 0, 1, 0, 0, 0, -1}), {0, 0, 5}), {}, true, false},
        {"sheared", Placement(sheared, {5, 0, 0}), {}, false, true},
        {"one axis scaled to nothing",
         Placement(Rows({1, 0, 0, 0, 0, 0, 0, 0, 1}), {0, 1, 0}),
         {},
         false,
         true},
        {"everything scaled to nothing",
         Placement(Rows({0, 0, 0, 0, 0, 0, 0, 0, 0}), {1, 2, 3}),
         {},
         false,
         true},
        {"sheared and mirrored",
         Placement(Rows({c, -s, 0, 3 * s, 3 * c, 0, 0, 0, -1}), {0, 0, 0}),
         {},
         false,
         true},
        {"under a remainder", Placement(rotation, {0, 1, 0}), Rows({1, 0.5, 0, 0, 1, 0, 0, 0, 1}), false,
         true},
        {"a remainder under no placement", {}, Rows({1, 0.5, 0, 0, 1, 0, 0, 0, 1}), false, true},
    };
    const Vec points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-2, 3, 0.5}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        const NodePlacement placed = PlaceNode(t.own, t.inherited);
        EXPECT_TRUE(placed.matrix.empty() || IsTrsMatrix(placed.matrix));
        if (t.keptAsItIs) {
            EXPECT_EQ(placed.matrix, t.own);
        }
        EXPECT_EQ(!placed.remainder.IsIdentity(), t.baked);
        for (const Vec& p : points) {
            const Vec want = Apply(t.inherited, Transform(t.own, p));
            const Vec got = Transform(placed.matrix, Apply(placed.remainder, p));
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[std::size_t(k)], want[std::size_t(k)], 1e-12);
        }
    }
}

TEST(NodePlacement, ABakedCopyMovesPositionsAndTurnsNormals) {
    MeshRecord record;
    record.name = "box";
    PrimitiveStreams& s = record.wholeStreams;
    s.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    s.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    s.indices = {0, 1, 2};
    record.vertexView = 7;
    LinearMap shear;
    shear(2, 0) = 1; // z grows with x
    const auto baked = BakeIntoCopy(record, shear);
    EXPECT_EQ(baked->name, "box");
    EXPECT_EQ(baked->vertexView, -1);
    EXPECT_EQ(baked->wholeStreams.positions, (std::vector<float>{0, 0, 0, 1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(baked->wholeStreams.upperBounds, (std::array<double, 3>{1, 1, 1}));
    // The plane z = 0 becomes z = x: its normal (-1, 0, 1) / sqrt 2.
    EXPECT_NEAR(baked->wholeStreams.normals[0], -std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(baked->wholeStreams.normals[2], std::sqrt(0.5), 1e-6);
    EXPECT_EQ(record.wholeStreams.normals[0], 0.0f) << "the original is untouched";
    // Flattened along y: positions collapse, normals of the plane keep a direction.
    LinearMap flat;
    flat(2, 2) = 0;
    const auto squashed = BakeIntoCopy(record, flat);
    EXPECT_EQ(squashed->wholeStreams.upperBounds[2], 0.0);
    EXPECT_NEAR(squashed->wholeStreams.normals[2], 1.0, 1e-6);
}

} // namespace
