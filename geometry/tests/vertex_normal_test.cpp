/*
 * Checks how VertexNormal's chain of smoothing entries grows, merges on Normalize, copies and
 * answers GetNormal. Bits follows the next links and lists the masks, so one comparison covers
 * both the chain's order and its length.
 */
#include "geometry/vertex_normal.h"

#include <gtest/gtest.h>

using ZarnSDK::VertexNormal;

namespace {

std::vector<unsigned> Bits(const VertexNormal& v) {
    std::vector<unsigned> bits;
    for (const VertexNormal* e = &v; e; e = e->next.get())
        bits.push_back(e->smooth);
    return bits;
}

} // namespace

TEST(VertexNormal, SmoothingGroupsAddMergeAndNormalise) {
    VertexNormal v;
    v.AddNormal({0, 0, 2}, 1);
    v.AddNormal({1, 0, 0}, 6);
    v.AddNormal({0, 1, 0}, 8);
    v.AddNormal({0, 0, 1}, 3);
    v.AddNormal({1, 0, 0}, 12);
    EXPECT_EQ(Bits(v), (std::vector<unsigned>{3, 14, 8}));

    const VertexNormal copy = v;
    v.Normalize();
    EXPECT_EQ(Bits(v), (std::vector<unsigned>{3, 8}));
    // Normalize folds entry 14 into entry 3 over their shared bit 2 without widening the mask: 2 *
    // (1, 0, 0) joins (0, 0, 2) + (0, 0, 1), so input lengths act as weights.
    EXPECT_TRUE(v.GetNormal(1).Equals(Point3(2, 0, 3).Normalize(), 1e-6f));
    EXPECT_TRUE(v.GetNormal(8).Equals({0, 1, 0}, 1e-6f));
    EXPECT_TRUE(v.GetNormal(0).Equals({0, 1, 0}, 1e-6f)) << "no shared bit: the last entry";
    EXPECT_EQ(Bits(copy), (std::vector<unsigned>{3, 14, 8})) << "copies are deep";

    VertexNormal first;
    first.AddNormal({0, 0, 1}, 0);
    first.AddNormal({0, 1, 0}, 0);
    EXPECT_EQ(Bits(first).size(), 2u) << "bits 0 never match an initialised entry";

    VertexNormal cancel;
    cancel.AddNormal({0, 0, 1}, 1);
    cancel.AddNormal({0, 0, -1}, 1);
    cancel.Normalize();
    // The two normals sum to zero, which has no direction, so the x axis is expected instead.
    EXPECT_EQ(cancel.GetNormal(1), Point3(1, 0, 0));

    VertexNormal longChain;
    for (int i = 0; i < 10000; ++i)
        longChain.AddNormal({0, 0, 1}, 0);
}
