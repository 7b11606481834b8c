// Small meshes whose detection and repair are worked out by hand: counts, the faces' vertices after the
// repair, the source of every vertex, the edge table with its numbering, and the fans at vertices.

#include "meshtools/topocheck/tests/topocheck_support.h"

using namespace topocheck_test;

namespace {

struct Case {
    const char* name;
    Polygons input;
    bool collapse;
    Counts found, remediated;
    Polygons repaired;         // the faces' working vertices after the repair
    std::vector<int> sources;  // GetSourceVertex of every working vertex after the repair
    std::vector<Record> edges; // the edge table after the repair
    bool altered;
};

const Case kCases[] = {
    {"single triangle",
     {{0, 1, 2}},
     false,
     {0, 0},
     {0, 0},
     {{0, 1, 2}},
     {0, 1, 2},
     {{0, -1, 0, -1}, {0, -1, 1, -1}, {0, -1, 2, -1}},
     false},
    // Side A is the face in which the edge runs from the lower vertex to the higher: here the second,
    // although the first face numbers the edge.
    {"edge shared both ways",
     {{1, 0, 2}, {0, 1, 3}},
     false,
     {0, 0},
     {0, 0},
     {{1, 0, 2}, {0, 1, 3}},
     {0, 1, 2, 3},
     {{1, 0, 0, 0}, {0, -1, 1, -1}, {0, -1, 2, -1}, {1, -1, 1, -1}, {1, -1, 2, -1}},
     false},
    // Only the later face is detached; nothing welds the two back, so they share nothing.
    {"edge shared the same way",
     {{0, 1, 2}, {0, 1, 3}},
     false,
     {0, 1},
     {0, 1},
     {{0, 1, 2}, {4, 5, 3}},
     {0, 1, 2, 3, 0, 1},
     {{0, -1, 0, -1}, {0, -1, 1, -1}, {0, -1, 2, -1}, {1, -1, 0, -1}, {1, -1, 1, -1}, {1, -1, 2, -1}},
     true},
    // The two uses in the over-used direction are detached, the opposite face keeps the vertices.
    {"three faces on an edge, both ways",
     {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}},
     false,
     {0, 1},
     {0, 1},
     {{5, 6, 2}, {1, 0, 3}, {7, 8, 4}},
     {0, 1, 2, 3, 4, 0, 1, 0, 1},
     {{0, -1, 0, -1},
      {0, -1, 1, -1},
      {0, -1, 2, -1},
      {1, -1, 0, -1},
      {1, -1, 1, -1},
      {1, -1, 2, -1},
      {2, -1, 0, -1},
      {2, -1, 1, -1},
      {2, -1, 2, -1}},
     true},
    // Without an opposite use the first face stays on the edge.
    {"three faces on an edge, one way",
     {{0, 1, 2}, {0, 1, 3}, {0, 1, 4}},
     false,
     {0, 2},
     {0, 2},
     {{0, 1, 2}, {5, 6, 3}, {7, 8, 4}},
     {0, 1, 2, 3, 4, 0, 1, 0, 1},
     {{0, -1, 0, -1},
      {0, -1, 1, -1},
      {0, -1, 2, -1},
      {1, -1, 0, -1},
      {1, -1, 1, -1},
      {1, -1, 2, -1},
      {2, -1, 0, -1},
      {2, -1, 1, -1},
      {2, -1, 2, -1}},
     true},
    // The fan with the smallest outgoing edge keeps the vertex; the other gets vertex 5.
    {"bow-tie",
     {{0, 1, 2}, {0, 3, 4}},
     false,
     {1, 0},
     {1, 0},
     {{0, 1, 2}, {5, 3, 4}},
     {0, 1, 2, 3, 4, 0},
     {{0, -1, 0, -1}, {0, -1, 1, -1}, {0, -1, 2, -1}, {1, -1, 0, -1}, {1, -1, 1, -1}, {1, -1, 2, -1}},
     true},
    // A repeated corner gets a vertex of its own, so the topology is altered with nothing non-manifold.
    {"repeated corner",
     {{0, 0, 1, 2}},
     false,
     {0, 0},
     {0, 0},
     {{0, 3, 1, 2}},
     {0, 1, 2, 0},
     {{0, -1, 0, -1}, {0, -1, 1, -1}, {0, -1, 2, -1}, {0, -1, 3, -1}},
     true},
    {"repeated corner collapsed",
     {{0, 0, 1, 2}},
     true,
     {0, 0},
     {0, 0},
     {{0, 1, 2}},
     {0, 1, 2},
     {{0, -1, 0, -1}, {0, -1, 1, -1}, {0, -1, 2, -1}},
     true},
    // The corner before the first is the last one.
    {"repeat across the face's end",
     {{2, 0, 1, 2}},
     false,
     {0, 0},
     {0, 0},
     {{3, 0, 1, 2}},
     {0, 1, 2, 2},
     {{0, -1, 0, -1}, {0, -1, 1, -1}, {0, -1, 2, -1}, {0, -1, 3, -1}},
     true},
    // A triangle collapsed below three corners keeps its index and no corner.
    {"triangle collapsed to nothing",
     {{0, 0, 1}, {1, 2, 3}},
     true,
     {0, 0},
     {0, 0},
     {{}, {1, 2, 3}},
     {0, 1, 2, 3},
     {{1, -1, 0, -1}, {1, -1, 1, -1}, {1, -1, 2, -1}},
     true},
};

class CaseTables : public ::testing::TestWithParam<Case> {};

TEST_P(CaseTables, FindThenRemediate) {
    const Case& c = GetParam();
    const FaceLists lists = Lists(c.input);
    const int faces = FaceCount(lists);

    auto found = Make(lists, c.collapse);
    EXPECT_EQ(Find(*found), c.found);
    // Find repairs nothing: the faces are the preprocessed input.
    if (c.found.edges != 0) {
        EXPECT_TRUE(Copy(found->GetDetectedNonManifoldVertexIndices()).empty());
        EXPECT_EQ(found->GetNumberOfManifoldEdges(), 0u);
        EXPECT_EQ(found->GetManifoldEdgesForFace(0), nullptr);
    } else {
        ExpectConsistent(*found, faces, false);
    }

    auto repaired = Make(lists, c.collapse);
    EXPECT_EQ(Remediate(*repaired), c.remediated);
    EXPECT_EQ(WorkingFaces(*repaired, faces), c.repaired);
    EXPECT_EQ(SourceMap(*repaired), c.sources);
    EXPECT_EQ(EdgeTable(*repaired), c.edges);
    EXPECT_EQ(repaired->IsTopologyAltered(), c.altered);
    ExpectConsistent(*repaired, faces, true);
    for (int f = 0; f < faces; ++f) {
        const bool empty = c.repaired[f].empty();
        EXPECT_EQ(repaired->GetManifoldVerticesForFace(f) == nullptr, empty) << "face " << f;
        EXPECT_EQ(repaired->GetManifoldEdgesForFace(f) == nullptr, empty) << "face " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Meshes, CaseTables, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

TEST(CaseTables, BowTieVertexIsTheDetectedOneAndKeepsItsFirstFan) {
    const FaceLists lists = Lists({{0, 1, 2}, {0, 3, 4}});
    auto found = Make(lists);
    EXPECT_EQ(Find(*found), (Counts{1, 0}));
    EXPECT_EQ(Copy(found->GetDetectedNonManifoldVertexIndices()), std::vector<int>{0});
    EXPECT_EQ(Copy(found->GetFacesAtVertex(0)), (std::vector<int>{0, 1}));

    auto repaired = Make(lists);
    Remediate(*repaired);
    EXPECT_EQ(Copy(repaired->GetDetectedNonManifoldVertexIndices()), std::vector<int>{0});
    EXPECT_EQ(Copy(repaired->GetFacesAtVertex(0)), std::vector<int>{0});
    EXPECT_EQ(Copy(repaired->GetFacesAtVertex(5)), std::vector<int>{1});
    EXPECT_EQ(Copy(repaired->GetFaceCornersAtVertex(5)), std::vector<int>{0});
}

TEST(CaseTables, ClosedFanEndsWhereItStarted) {
    // Four triangles round vertex 0, listed out of rotational order.
    const FaceLists lists = Lists({{0, 1, 2}, {0, 3, 4}, {0, 2, 3}, {0, 4, 1}});
    auto v = Make(lists);
    EXPECT_EQ(Find(*v), (Counts{0, 0}));
    EXPECT_EQ(Copy(v->GetFacesAtVertex(0)), (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(Copy(v->GetFaceCornersAtVertex(0)), (std::vector<int>{0, 0, 0, 0}));
    // An outer vertex sits on two faces between two boundary edges.
    EXPECT_EQ(Copy(v->GetFacesAtVertex(2)), (std::vector<int>{2, 0}));
    EXPECT_EQ(Copy(v->GetFaceCornersAtVertex(2)), (std::vector<int>{1, 2}));
}

TEST(CaseTables, OpenFanRunsFromOneBoundaryToTheOther) {
    // The smallest outgoing edge at vertex 0 lies on the middle face, so the walk goes both ways.
    const FaceLists lists = Lists({{0, 2, 3}, {0, 1, 2}, {0, 3, 4}});
    auto v = Make(lists);
    EXPECT_EQ(Find(*v), (Counts{0, 0}));
    EXPECT_EQ(Copy(v->GetFacesAtVertex(0)), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(EdgeTable(*v)[0], (Record{0, 1, 0, 2})); // 0 -> 2 in face 0, 2 -> 0 in face 1
}

TEST(CaseTables, IdenticalPhysicalListChangesNoResult) {
    const FaceLists lists = Lists({{0, 1, 2}, {0, 1, 3}, {0, 4, 5}, {2, 1, 6}});
    for (bool remediate : {false, true}) {
        auto plain = Make(lists), withPhysical = Make(lists);
        withPhysical->SetPhysicalSpaceFaces(lists.corners, lists.vertexCount);
        const Counts a = remediate ? Remediate(*plain) : Find(*plain);
        const Counts b = remediate ? Remediate(*withPhysical) : Find(*withPhysical);
        EXPECT_EQ(a, b);
        EXPECT_EQ(WorkingFaces(*plain, 4), WorkingFaces(*withPhysical, 4));
        EXPECT_EQ(EdgeTable(*plain), EdgeTable(*withPhysical));
        EXPECT_EQ(SourceMap(*plain), SourceMap(*withPhysical));
    }
}

} // namespace
