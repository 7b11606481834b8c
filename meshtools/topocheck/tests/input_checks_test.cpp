// Lists that do not describe faces over their vertex range are refused before anything is kept, with
// the host SDK's range exception naming the face and corner.

#include "meshtools/topocheck/tests/topocheck_support.h"
#include "platform/zarnutil/exceptions.h"

#include <string>

using namespace topocheck_test;

namespace {

// Builds a validator and returns the text of its range exception, or "accepted" if it throws none.
// No expected message occurs in "accepted", so a wrongly accepted list fails the caller's search.
// An exception of another type is not caught and fails the test itself.
std::string Refusal(const std::vector<int>& corners, const std::vector<int>& offsets, std::uint64_t vertices,
                    bool nullCorners = false, bool collapse = false) {
    try {
        // The null variant keeps the real corner count, so the span claims corners it has no
        // memory for.
        Validator v(nullCorners ? geo::span<const int>(nullptr, corners.size())
                                : geo::span<const int>(corners),
                    geo::span<const int>(offsets), vertices, collapse);
    } catch (const ZarnSDK::Util::OutOfRangeException& e) {
        return e.what();
    }
    return "accepted";
}

TEST(InputChecks, MalformedFaceListsAreRefusedNamingTheFaceAndCorner) {
    // Each row breaks one rule. Offsets {0, 4, 3, 6} make face 1 run from 4 back to 3. In the last
    // row the corner is valid and only the count, 2^32 = 4294967296, is refused.
    const struct {
        std::vector<int> corners, offsets;
        std::uint64_t vertices;
        std::string expected;
    } cases[] = {
        {{0, 1, 2}, {1, 3}, 3, "face 0, corner 0: the face offsets start at 1, not at 0"},
        {{0, 1, 2, 0, 2, 3},
         {0, 4, 3, 6},
         4,
         "face 1: its corners end at offset 3, before they start at offset 4"},
        {{0, 1, 2}, {0, 3, 5}, 3, "face 1: the face offsets end at 5, but the corner list holds 3 corners"},
        {{0, 1, 2, 3}, {0, 3}, 4, "face 0: the face offsets end at 3, but the corner list holds 4 corners"},
        {{0, 1, 2, 0, 7, 1}, {0, 3, 6}, 4, "face 1, corner 1: vertex index 7 lies outside [0, 4)"},
        {{0, -1, 2}, {0, 3}, 3, "face 0, corner 1: vertex index -1 lies outside [0, 3)"},
        {{}, {}, 0, "the face offsets are empty"},
        {{0}, {0, 1}, 1ull << 32, "the vertex count 4294967296 is more than 32-bit vertex indices can name"},
    };
    for (const auto& c : cases) {
        const std::string message = Refusal(c.corners, c.offsets, c.vertices);
        EXPECT_NE(message.find("RemediateNonManifoldGeometry: "), std::string::npos) << message;
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    }
    // Offsets and vertex count are valid here, so the null pointer alone causes the refusal. In
    // the check after it, the bad index is reported as corner 2, its place in the input, although
    // the repeated 0 before it could collapse.
    EXPECT_NE(Refusal({0, 1, 2}, {0, 3}, 3, true).find("the corner list is null but counts 3 corners"),
              std::string::npos);
    // The collapse flag changes nothing about what is checked.
    EXPECT_NE(Refusal({0, 0, 5}, {0, 3}, 3, false, true).find("face 0, corner 2: vertex index 5"),
              std::string::npos);
}

TEST(InputChecks, EmptyMeshAndDegenerateFacesAreAccepted) {
    // No faces; a face without corners; faces of one and two corners; a vertex repeated out of
    // sequence; faces of mixed sizes.
    const std::vector<FaceLists> meshes = {
        Lists({}),
        Lists({{}, {0, 1, 2}}),
        Lists({{0}, {1, 2}, {0, 1, 2}}),
        Lists({{0, 1, 0, 2}, {1, 0, 3}}),
        Lists({{0, 1, 2, 3, 4}, {0, 4, 5}, {4, 3, 6, 5}, {1, 0, 5, 7, 8, 9}}),
        Lists({{0, 1, 0, 1}, {1, 0, 1, 0}}),
    };
    // No counts are expected here: the runs must finish without an exception and the repaired
    // object must be consistent, with and without collapsing. Find and Remediate use separate
    // validators, so each meets the raw input.
    for (const FaceLists& lists : meshes) {
        for (bool collapse : {false, true}) {
            auto v = Make(lists, collapse);
            Find(*v);
            auto repaired = Make(lists, collapse);
            Remediate(*repaired);
            ExpectConsistent(*repaired, FaceCount(lists), false);
        }
    }
}

TEST(InputChecks, PhysicalListsOfAnotherLayoutAreRefusedAndTheOldOneKept) {
    const FaceLists lists = Lists({{0, 1, 2}, {0, 1, 3}});
    auto v = Make(lists);
    const std::vector<int> physical = {0, 1, 2, 3, 4, 5};
    // Six different vertices for six corners mean that the two faces share nothing physically,
    // although both use the edge 0-1 in the same direction.
    v->SetPhysicalSpaceFaces(physical, 6);
    const struct {
        std::vector<int> corners;
        int vertices;
        bool null;
        std::string expected;
    } cases[] = {
        {{0, 1, 2, 3, 4}, 6, false, "physical faces: the list holds 5 corners, but the faces have 6"},
        {{0, 1, 2, 3, 4, 6},
         6,
         false,
         "physical faces: face 1, corner 2: vertex index 6 lies outside [0, 6)"},
        {{0, 1, 2, 3, 4, 5}, -1, false, "physical faces: the vertex count -1 is negative"},
        {{0, 1, 2, 3, 4, 5}, 6, true, "physical faces: the corner list is null but counts 6 corners"},
    };
    // All cases run against the same validator, so a refused call that had already replaced part
    // of the stored list would show in the repair below.
    for (const auto& c : cases) {
        try {
            v->SetPhysicalSpaceFaces(c.null ? geo::span<const int>(nullptr, c.corners.size())
                                            : geo::span<const int>(c.corners),
                                     c.vertices);
            // Reached only if the call did not throw.
            ADD_FAILURE() << "accepted: " << c.expected;
        } catch (const ZarnSDK::Util::OutOfRangeException& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
    // The physical faces set first still guide the repair: the two faces are no physical neighbours.
    EXPECT_EQ(Remediate(*v), (Counts{0, 1}));
    // The second face gets new vertices 4 and 5 in place of 0 and 1, numbered after the four input
    // vertices, and keeps vertex 3.
    EXPECT_EQ(WorkingFaces(*v, 2), (Polygons{{0, 1, 2}, {4, 5, 3}}));
}

} // namespace
