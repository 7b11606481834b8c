// Building a mesh from polygon soups: the fixture table of small inputs, the construction details and
// the rejection of unusable input.

#include "MeshTestUtil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace NOMD;
using namespace NOMD::test;
using ::testing::ElementsAreArray;

namespace {

struct SCounts {
    unsigned verts, edges, tris, polys;
};

std::ostream& operator<<(std::ostream& os, const SCounts& c) {
    return os << c.verts << " verts, " << c.edges << " edges, " << c.tris << " tris, " << c.polys << " polys";
}

bool operator==(const SCounts& a, const SCounts& b) {
    return a.verts == b.verts && a.edges == b.edges && a.tris == b.tris && a.polys == b.polys;
}

SCounts Counts(const CMeshUV& m) {
    return {m.GetVertNB(), m.GetEdgeNB(), m.GetTriNB(), m.GetPolyNB()};
}

struct SFixture {
    const char* name;
    SSoup soup;
    std::vector<int> buildCodes; // after Build
    SCounts built;
    std::vector<int> repairCodes; // after repairing every edge
    SCounts repaired;
};

const std::vector<CVector3> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

std::vector<SFixture> Fixtures() {
    return {
        {"convex quad", {kSquare, Loops({{0, 1, 2, 3}})}, {}, {4, 5, 2, 1}, {}, {4, 5, 2, 1}},
        {"quads sharing a side",
         {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}},
          Loops({{0, 1, 4, 3}, {1, 2, 5, 4}})},
         {},
         {6, 9, 4, 2},
         {},
         {6, 9, 4, 2}},
        // One edge 0-1 shared by three quads fanning out around it: repair makes one edge per quad
        // and splits both ends into one vertex per quad.
        {"three quads on one edge",
         {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 1}, {0, 0, 1}, {1, -1, 0}, {0, -1, 0}},
          Loops({{0, 1, 2, 3}, {1, 0, 5, 4}, {0, 1, 6, 7}})},
         {},
         {8, 13, 6, 3},
         {0},
         {12, 15, 6, 3}},
        // The second quad runs the shared side the same way; the orientation pass flips it.
        {"opposite orientation",
         {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}},
          Loops({{0, 1, 4, 3}, {4, 1, 2, 5}})},
         {},
         {6, 9, 4, 2},
         {},
         {6, 9, 4, 2}},
        {"bow-tie",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}, Loops({{0, 1, 2}, {0, 3, 4}})},
         {},
         {5, 6, 2, 2},
         {},
         {6, 6, 2, 2}},
        // Detached into three fresh vertices; the input vertex goes in the clean-up.
        {"1-vertex polygon", {{{0, 0, 0}}, Loops({{0}})}, {4, 7}, {3, 3, 1, 1}, {4, 7}, {3, 3, 1, 1}},
        {"2-vertex polygon",
         {{{0, 0, 0}, {1, 0, 0}}, Loops({{0, 1}})},
         {5, 7},
         {3, 3, 1, 1},
         {5, 7},
         {3, 3, 1, 1}},
        {"repeated vertex", {kSquare, Loops({{0, 1, 2, 1}})}, {3, 7}, {4, 5, 2, 1}, {3, 7}, {4, 5, 2, 1}},
        // The triangle comes first with the edge 1-3; the quad then takes the other diagonal.
        {"existing diagonal",
         {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 1, 1}}, Loops({{1, 3, 4}, {0, 1, 2, 3}})},
         {},
         {5, 8, 3, 2},
         {},
         {7, 8, 3, 2}},
        // The quad comes first with the diagonal 1-3; the triangle's side 1-3 is an edge of its own.
        {"side along a diagonal",
         {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 1, 1}}, Loops({{0, 1, 2, 3}, {1, 3, 4}})},
         {},
         {5, 8, 3, 2},
         {},
         {7, 8, 3, 2}},
        {"unused position",
         {{{0, 0, 0}, {5, 5, 5}, {1, 0, 0}, {0, 1, 0}}, Loops({{0, 2, 3}})},
         {7},
         {3, 3, 1, 1},
         {7},
         {3, 3, 1, 1}},
        {"no polygon", {kSquare, {}}, {7}, {0, 0, 0, 0}, {7}, {0, 0, 0, 0}},
        // Three quads closed into a band with a half twist: no orientation fits, so one edge keeps two
        // triangles running it the same way and the repair cuts it apart.
        {"Moebius band",
         {{{1, 0, -0.3},
           {-0.5, 0.87, -0.3},
           {-0.5, -0.87, -0.3},
           {1, 0, 0.3},
           {-0.5, 0.87, 0.3},
           {-0.5, -0.87, 0.3}},
          Loops({{0, 1, 4, 3}, {1, 2, 5, 4}, {2, 3, 0, 5}})},
         {},
         {6, 12, 6, 3},
         {1},
         {8, 13, 6, 3}},
    };
}

TEST(MeshBuild, FixtureTable) {
    for (const SFixture& f : Fixtures()) {
        SCOPED_TRACE(f.name);
        CMeshUV m;
        Build(m, f.soup);
        EXPECT_THAT(ErrorCodes(m), ElementsAreArray(f.buildCodes));
        EXPECT_EQ(Counts(m), f.built);
        EXPECT_TRUE(MeshInvariants(m));
        m.CutEdges(AllEdgeIDs(m), true);
        EXPECT_THAT(ErrorCodes(m), ElementsAreArray(f.repairCodes));
        EXPECT_EQ(Counts(m), f.repaired);
        EXPECT_TRUE(MeshInvariants(m));
        m.SortVertEdges();
        EXPECT_TRUE(MeshInvariants(m, true));
        const unsigned before = m.GetErrors().ErrorsNB();
        m.CheckTopology();
        EXPECT_EQ(m.GetErrors().ErrorsNB(), before) << m.GetErrors().Msg();
    }
}

} // namespace
