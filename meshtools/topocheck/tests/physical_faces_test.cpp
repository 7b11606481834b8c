// Validating a texture channel's faces with the geometric faces as physical faces: the split texture
// edges are welded back only where the faces are neighbours on the object.

#include "meshtools/topocheck/tests/topocheck_support.h"

using namespace topocheck_test;

namespace {

// A box; front and back share one square of the texture, and so do right and left. In the texture,
// right lies beside front and left beside back along the same edge of the square, so every texture
// edge of these four faces is used twice in one direction.
const Polygons kGeometric = {
    {0, 3, 2, 1}, // bottom
    {4, 5, 6, 7}, // top
    {0, 1, 5, 4}, // front
    {1, 2, 6, 5}, // right
    {2, 3, 7, 6}, // back
    {3, 0, 4, 7}, // left
};
const Polygons kTexture = {
    {6, 7, 8, 9}, {10, 11, 12, 13}, {0, 1, 2, 3}, {1, 4, 5, 2}, {0, 1, 2, 3}, {1, 4, 5, 2},
};
constexpr int kFront = 2, kRight = 3, kBack = 4, kLeft = 5;

// Pairs of faces that an interior edge of the repaired texture faces joins.
std::set<std::pair<int, int>> JoinedFaces(const Validator& v) {
    std::set<std::pair<int, int>> joined;
    for (const Record& r : EdgeTable(v))
        if (r[1] != -1)
            joined.insert({std::min(r[0], r[1]), std::max(r[0], r[1])});
    return joined;
}

TEST(PhysicalFaces, BoxWithTextureSeamsWeldsOnlyAcrossObjectNeighbours) {
    const FaceLists texture = Lists(kTexture, 14);
    const FaceLists geometric = Lists(kGeometric, 8);

    auto guided = Make(texture);
    guided->SetPhysicalSpaceFaces(geometric.corners, geometric.vertexCount);
    const Counts counts = Remediate(*guided);
    EXPECT_EQ(counts.edges, 8u); // the four edges of each stacked square, each used once too often
    ExpectConsistent(*guided, 6, true);
    // Front and right meet at the object's edge 1-5, back and left at 3-7: both are welded.
    EXPECT_EQ(JoinedFaces(*guided), (std::set<std::pair<int, int>>{{kFront, kRight}, {kBack, kLeft}}));
    // Every texture edge that joins two faces lies on an edge the two faces share on the object.
    const Polygons repaired = WorkingFaces(*guided, 6);
    for (const Record& r : EdgeTable(*guided)) {
        if (r[1] == -1)
            continue;
        const auto& a = kGeometric[r[0]];
        const auto& b = kGeometric[r[1]];
        EXPECT_EQ(a[r[2]], b[(r[3] + 1) % b.size()]);
        EXPECT_EQ(a[(r[2] + 1) % a.size()], b[r[3]]);
    }

    // Without the object's faces the single-face texture islands are never welded.
    auto unguided = Make(texture);
    EXPECT_EQ(Remediate(*unguided), counts);
    EXPECT_TRUE(JoinedFaces(*unguided).empty());
}

} // namespace
