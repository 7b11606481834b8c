// Data maps between their mesh-based and island-based storage.

#include "IslandTestUtil.h"
#include "ormundlib/islands/CDataMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace NOMD;
using namespace NOMD::test;

namespace {

// Two islands, and one vertex (the last) that belongs to none.
CMultiMeshUV TwoIslands() {
    CMultiMeshUV m;
    // The first grid has 6 vertices and 2 quads, the second 4 vertices and 1 quad. With the lone
    // vertex added below, the mesh has 11 vertices, and that vertex has ID 10. Later tests rely on
    // island 0 having 6.
    Build(m, Join(QuadGrid(2, 1), QuadGrid(1, 1), CVector3(5, 0, 0)));
    m.AddVert(CVector3(9, 9, 9));
    return m;
}

CVal& Map(CMultiMeshUV& m, const char* name) {
    // The name is wrapped in a std::string because two C strings cannot be joined with +.
    return m.Set("Maps." + std::string(name));
}

TEST(DataMaps, TheMeshStartsWithThreeIslandBasedMaps) {
    CMultiMeshUV m = TwoIslands();
    // The maps hold no data in the mesh at first. No island has values for them either, so
    // gathering fills each with its default: 1 per polygon for Density, 0 per vertex for the other
    // two.
    NDataMap::MoveAllToMesh(m);
    EXPECT_EQ(Map(m, "Density").GetDoubles("Data"), std::vector<double>(m.GetPolyNB(), 1.0));
    EXPECT_EQ(Map(m, "Pin").GetDoubles("Data"), std::vector<double>(m.GetVertNB(), 0.0));
    EXPECT_EQ(Map(m, "Protect").GetDoubles("Data"), std::vector<double>(m.GetVertNB(), 0.0));
    EXPECT_EQ(Map(m, "Density").GetString("ScaleType"), "Log");
    EXPECT_EQ(Map(m, "Protect").GetDouble("MinValue"), -1.0);
}

TEST(DataMaps, RoundTripBetweenMeshAndIslands) {
    CMultiMeshUV m = TwoIslands();
    NDataMap::MoveToMesh(m, "Pin");
    std::vector<double>& pins = Map(m, "Pin").SetDoubles("Data");
    // Every vertex gets a different value, 0.1 up to 1.1, none of them the default 0, so a
    // mixed-up index would show.
    for (unsigned v = 0; v < pins.size(); ++v)
        pins[v] = 0.1 * (v + 1);
    // A copy, because the move below removes Data from the map and with it the array that pins
    // refers to.
    const std::vector<double> given = pins;
    NDataMap::MoveToIslands(m, "Pin");
    EXPECT_FALSE(Map(m, "Pin").Exists("Data"));
    // The second island is used because its own vertex numbers differ from the mesh's; GetVertIDs
    // translates from one to the other.
    const CSubMesh& island = Island(m, 1);
    ASSERT_TRUE(island.Exists("Pin"));
    const std::vector<double> own = island.GetDoubles("Pin");
    for (unsigned j = 0; j < island.GetVertNB(); ++j)
        EXPECT_EQ(own[j], given[island.GetVertIDs()[j]]);

    // The gathered view leaves the mesh as it is.
    const CRef view = NDataMap::GetMeshBased(m, "Pin");
    EXPECT_NE(view.GetPtr(), &Map(m, "Pin"));
    EXPECT_FALSE(Map(m, "Pin").Exists("Data"));
    EXPECT_TRUE(island.Exists("Pin"));

    NDataMap::MoveToMesh(m, "Pin");
    std::vector<double> expected = given;
    // It held 1.1, but no island could carry that value through the move.
    expected.back() = 0; // the vertex of no island comes back as the default
    EXPECT_EQ(Map(m, "Pin").GetDoubles("Data"), expected);
    // The view was gathered before this move and is a separate object, so it still holds its data.
    EXPECT_EQ(view->GetDoubles("Data"), expected);
    EXPECT_FALSE(island.Exists("Pin"));

    // A mesh-based map is its own mesh-based view.
    EXPECT_EQ(NDataMap::GetMeshBased(m, "Pin").GetPtr(), &Map(m, "Pin"));
}

TEST(DataMaps, IslandsHoldOnlyValuesThatDiffer) {
    struct SCase {
        const char* name;
        double value; // of every vertex of island 0
        bool stored;
    };
    // A value equal to the map's default is left out of the island. NaN compares unequal to
    // everything, so it counts as different and is stored.
    const std::vector<SCase> cases = {{"default", 0.0, false},
                                      {"other", 0.5, true},
                                      {"not a number", std::numeric_limits<double>::quiet_NaN(), true}};
    for (const SCase& c : cases) {
        CMultiMeshUV m = TwoIslands();
        NDataMap::MoveToMesh(m, "Pin");
        // One element fits neither island, so a leftover cannot pass for a fresh result. Island 1
        // stays at the default, so its entry must be removed in each case.
        for (unsigned i = 0; i < 2; ++i) // stale values, to be replaced or removed
            Island(m, i).Add("Pin", CRef(std::vector<double>{9}, none));
        for (const unsigned v : Island(m, 0).GetVertIDs())
            Map(m, "Pin").SetDoubles("Data")[v] = c.value;
        // Passes over the maps that are already island-based, where MoveToIslands on such a map
        // throws.
        NDataMap::MoveAllToIslands(m);
        EXPECT_EQ(Island(m, 0).Exists("Pin"), c.stored) << c.name;
        EXPECT_FALSE(Island(m, 1).Exists("Pin")) << c.name;
        // Comparing vectors that hold NaN would fail even for the right data.
        if (c.stored && !std::isnan(c.value)) {
            EXPECT_EQ(Island(m, 0).GetDoubles("Pin"), std::vector<double>(6, c.value)) << c.name;
        }
    }
}

TEST(DataMaps, Failures) {
    CMultiMeshUV m = TwoIslands();
    // Turns a call into the text of its CEx, or a fixed text if nothing is thrown, so each failure
    // is checked in one line. Other exception types pass through and fail the test.
    const auto message = [](auto f) {
        try {
            f();
        } catch (const CEx& e) {
            return std::string(e.what());
        }
        return std::string("no failure");
    };
    EXPECT_EQ(message([&] { NDataMap::MoveToIslands(m, "Pin"); }),
              "Cannot move the map to islands since map data is not present in mesh.");
    EXPECT_EQ(message([&] { NDataMap::CopyDataToIsland(Island(m, 0), m.GetRef("Maps.Pin"), "Pin"); }),
              "Cannot move the map to the island since it is currently island based.");
    EXPECT_THROW(NDataMap::MoveToMesh(m, "Missing"), CVal::CExNotFound);
    // An island stores a map's values under the map's name, so a map called SurfUV would collide
    // with the island's own entry.
    EXPECT_EQ(message([&] { NDataMap::MoveToIslands(m, "SurfUV"); }),
              "A data map cannot be named after an island member: 'SurfUV'.");
    NDataMap::MoveToMesh(m, "Pin");
    EXPECT_EQ(message([&] { NDataMap::MoveToMesh(m, "Pin"); }),
              "Cannot move the map to mesh: The map is already inside the mesh");

    // Kinds that cannot move: the island-based map stays island-based.
    Island(m, 0).Add("Protect", CRef(std::vector<double>(6, 0.25), none));
    // Kinds are matched with regard to case: "vertex" is unknown although "Vertex" is valid.
    // "PolygonNode" is known but cannot be transferred.
    for (const char* kind : {"vertex", "PolygonNode"}) {
        Map(m, "Protect").SetString("PrimType") = kind;
        const std::string text = message([&] { NDataMap::MoveToMesh(m, "Protect"); });
        // The refused move must leave both sides as they were: no Data in the mesh, and the values
        // still on the island.
        EXPECT_FALSE(Map(m, "Protect").Exists("Data")) << kind;
        EXPECT_TRUE(Island(m, 0).Exists("Protect")) << kind;
        if (std::string(kind) == "vertex") {
            EXPECT_EQ(text, "The PrimType is not handled: vertex");
            try {
                // Can be repeated because the first failure changed nothing. This time the file
                // and line carried by the exception are checked.
                NDataMap::MoveToMesh(m, "Protect");
            } catch (const CCodeEx& e) {
                EXPECT_EQ(e.file, "ormundlib/CDataMap");
                EXPECT_EQ(e.line, 78);
            }
        } else {
            EXPECT_EQ(text, "Transfer PolygonNode data from island(s) to mesh is not supported.");
        }
    }
    // Pin was moved to the mesh above, so its data is there and the kind is what stops the move.
    // The data must survive the refusal.
    Map(m, "Pin").SetString("PrimType") = "PolygonNode";
    EXPECT_EQ(message([&] { NDataMap::MoveToIslands(m, "Pin"); }),
              "Transfer PolygonNode data from mesh to island(s) is not supported.");
    EXPECT_TRUE(Map(m, "Pin").Exists("Data"));
}

TEST(DataMaps, MapValues) {
    const CDataMap defaults(addDefault);
    // Data and MaxValue have no default, so they are absent until given, while the other
    // parameters read here are filled in.
    EXPECT_FALSE(defaults.Exists("Data"));
    EXPECT_EQ(defaults.GetString("PrimType"), "Vertex");
    EXPECT_EQ(defaults.GetInt("Size"), 1);
    EXPECT_EQ(defaults.GetString("ScaleType"), "Normalized");
    EXPECT_FALSE(defaults.Exists("MaxValue"));

    CVal given(VT_TABLE, none);
    given.Add("PrimType", CRef(std::string("Polygon"), none));
    given.Add("Data", CRef(std::vector<int>{1, 2}, none));
    const CDataMap validated(given);
    // Building from a plain table converts entries to the declared types, ints to doubles here,
    // and adds the parameters left out.
    EXPECT_EQ(validated.GetDoubles("Data"), (std::vector<double>{1, 2}));
    EXPECT_EQ(validated.GetDouble("DefaultValue"), 0.0);
    // An entry the map does not declare is refused rather than ignored, with the not-found type
    // but a text of its own.
    given.Add("Colour", CRef(1, none));
    try {
        CDataMap refused(given);
        FAIL();
    } catch (const CVal::CExNotFound& e) {
        EXPECT_STREQ(e.what(), "Error: The parameter 'Colour' is not recognized.");
    }
}

} // namespace
