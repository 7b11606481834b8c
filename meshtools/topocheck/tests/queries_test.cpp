// Queries outside the object's counts, runs after a remediation, and Find's vertex count beside
// non-manifold edges.

#include "meshtools/topocheck/tests/topocheck_support.h"

#include <climits>

using namespace topocheck_test;

namespace {

// A fin (three faces on edge 0-1) on two triangles and a bow-tie at vertex 3.
const Polygons kFinAndBowTie = {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}, {3, 5, 6}};

TEST(Queries, IndicesOutsideTheCountsAnswerNothing) {
    const FaceLists lists = Lists(kFinAndBowTie);
    auto v = Make(lists);
    // Before any run there is no edge data.
    EXPECT_EQ(v->GetNumberOfManifoldEdges(), 0u);
    EXPECT_EQ(v->GetManifoldEdgesForFace(0), nullptr);
    EXPECT_TRUE(v->GetFacesAtVertex(0).empty());
    Remediate(*v);
    const int vertices = v->GetNumberOfManifoldVertices();
    const int edges = static_cast<int>(v->GetNumberOfManifoldEdges());
    for (const std::uint64_t face : {std::uint64_t{4}, std::uint64_t{1} << 40, ~std::uint64_t{0}}) {
        EXPECT_EQ(v->GetNumberOfManifoldVerticesForFace(face), 0u);
        EXPECT_EQ(v->GetManifoldVerticesForFace(face), nullptr);
    }
    for (const int face : {-1, 4, INT_MAX, INT_MIN})
        EXPECT_EQ(v->GetManifoldEdgesForFace(face), nullptr);
    for (const int edge : {-1, edges, INT_MAX})
        EXPECT_EQ(v->GetEdgeDataforManifoldEdge(edge), nullptr);
    for (const int vertex : {-1, vertices, INT_MAX}) {
        EXPECT_TRUE(v->GetFacesAtVertex(vertex).empty());
        EXPECT_TRUE(v->GetFaceCornersAtVertex(vertex).empty());
    }
    EXPECT_EQ(v->GetSourceVertex(static_cast<std::uint64_t>(vertices)), -1);
    EXPECT_EQ(v->GetSourceVertex(~std::uint64_t{0}), -1);
    // The last valid indices still answer.
    EXPECT_NE(v->GetEdgeDataforManifoldEdge(edges - 1), nullptr);
    EXPECT_GE(v->GetSourceVertex(static_cast<std::uint64_t>(vertices - 1)), 0);
}

TEST(Queries, RunsAfterARemediationChangeNothingAndAnswerItsCounts) {
    const FaceLists lists = Lists(kFinAndBowTie);
    auto v = Make(lists);
    const Counts counts = Remediate(*v);
    const Polygons faces = WorkingFaces(*v, 4);
    const auto table = EdgeTable(*v);
    const auto sources = SourceMap(*v);
    const auto detected = Copy(v->GetDetectedNonManifoldVertexIndices());
    EXPECT_EQ(Find(*v), counts);
    EXPECT_EQ(Remediate(*v), counts);
    EXPECT_EQ(Find(*v), counts);
    EXPECT_EQ(WorkingFaces(*v, 4), faces);
    EXPECT_EQ(EdgeTable(*v), table);
    EXPECT_EQ(SourceMap(*v), sources);
    EXPECT_EQ(Copy(v->GetDetectedNonManifoldVertexIndices()), detected);
    ExpectConsistent(*v, 4, true);
}

TEST(Queries, FindsVertexCountIsTheLengthOfTheDetectedList) {
    // A Find that meets a non-manifold edge looks at no vertex, so a bow-tie beside it is not counted.
    const struct {
        const char* name;
        Polygons input;
        Counts found;
        std::vector<int> detected;
    } cases[] = {
        {"bow-tie alone", {{4, 5, 6}, {4, 7, 8}}, {1, 0}, {4}},
        {"edge shared the same way, and a bow-tie", {{0, 1, 2}, {0, 1, 3}, {4, 5, 6}, {4, 7, 8}}, {0, 1}, {}},
        // Two fans that meet at vertex 0 only through a doubly used edge: the repair leaves vertex 0
        // with two fans.
        {"fans joined by a doubly used edge", {{0, 1, 2}, {0, 2, 3}, {0, 1, 4}, {0, 5, 6}}, {0, 1}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FaceLists lists = Lists(c.input);
        auto found = Make(lists);
        const Counts counts = Find(*found);
        EXPECT_EQ(counts, c.found);
        const std::vector<int> detected = Copy(found->GetDetectedNonManifoldVertexIndices());
        EXPECT_EQ(detected, c.detected);
        EXPECT_EQ(counts.vertices, detected.size());
        // Find changes nothing, and a second one answers the same.
        EXPECT_EQ(WorkingFaces(*found, FaceCount(lists)), c.input);
        EXPECT_FALSE(found->IsTopologyAltered());
        EXPECT_EQ(Find(*found), c.found);
        // A Remediate afterwards repairs as on a fresh object.
        auto fresh = Make(lists);
        EXPECT_EQ(Remediate(*found), Remediate(*fresh));
        EXPECT_EQ(WorkingFaces(*found, FaceCount(lists)), WorkingFaces(*fresh, FaceCount(lists)));
        EXPECT_EQ(EdgeTable(*found), EdgeTable(*fresh));
    }
}

TEST(Queries, AFindWithoutNonManifoldEdgesCompletesTheQueries) {
    auto v = Make(Lists({{0, 1, 2}, {2, 1, 3}}));
    EXPECT_EQ(Find(*v), (Counts{0, 0}));
    EXPECT_EQ(v->GetNumberOfManifoldEdges(), 5u);
    ExpectConsistent(*v, 2, true);
    EXPECT_EQ(Copy(v->GetFacesAtVertex(1)), (std::vector<int>{1, 0}));
    EXPECT_FALSE(v->IsTopologyAltered());
}

} // namespace
