// Import from the host's arrays and Export back to arrays, through the entry object.

#include "ImportFixtures.h"
#include "ormundlib/api/COrmundAPI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

using namespace NOMD;
using namespace NOMD::test;

namespace {

CRef Table() {
    return CRef(VT_TABLE, none);
}

// The presence of "Data", even as an empty table, is what requests the arrays. With `imported`
// set, the coordinates come back in the order the host passed them in. Without it, they follow the
// mesh's own vertex numbering, and PolySizes and PolyUVWIDs come along to read them by.
CRef ExportArrays(COrmundAPI& api, bool imported) {
    CRef p = Table();
    p->Add("Data", CRef(VT_TABLE, none));
    if (imported)
        p->Add("Data.UseImportedUVWPolygons", CRef(true, none));
    return api.Do("Export", p);
}

// Bit for bit.
void ExpectSameDoubles(const std::vector<double>& a, const std::vector<double>& b) {
    // A failed ASSERT leaves only this helper, not the calling test, but it keeps the loop from
    // reading past the shorter vector.
    ASSERT_EQ(a.size(), b.size());
    // Comparing bytes tells 0.0 from -0.0, which == would treat as equal.
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof(double)), 0) << i;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

// The engine first holds a good Cube24. Each case then imports a Cube14 with one thing spoiled,
// which must come back as an error entry instead of an exception, and the earlier coordinates must
// still export bit for bit.
TEST(ImportArrays, BadInputIsAnErrorEntryAndChangesNothing) {
    // The message's first line is the list's, the second names the entry and its value.
    struct SCase {
        const char* name;
        // Applied to a fresh Cube14: 6 quads with 24 corners, 8 positions and 14 texture
        // coordinates. The ids and counts in the expected details follow from these numbers.
        std::function<void(SArrays&)> spoil;
        // 2 for faults in the polygons or positions, 3 for faults in the texture arrays or the
        // unmapped list. It also selects the expected first line of the message.
        int code;
        // Only a part of the message. For example, a last size of 5 gives 5 * 4 + 5 = 25 corners
        // against 24 ids, and unmapping one quad leaves 20 mapped corners while 24 texture ids
        // remain.
        const char* detail;
    } cases[] = {
        {"negative size", [](SArrays& a) { a.sizes[1] = -4; }, 2, "PolySizes[1] is -4"},
        {"sizes past the position ids", [](SArrays& a) { a.sizes[5] = 5; }, 2,
         "the polygons have 25 corners, PolyXYZIDs 24 ids"},
        {"position ids left over", [](SArrays& a) { a.xyzIDs.push_back(0); }, 2,
         "the polygons have 24 corners, PolyXYZIDs 25 ids"},
        {"negative position id", [](SArrays& a) { a.xyzIDs[3] = -1; }, 2,
         "PolyXYZIDs[3] is -1, not an id below 8"},
        {"position id past the positions", [](SArrays& a) { a.xyzIDs[3] = 8; }, 2,
         "PolyXYZIDs[3] is 8, not an id below 8"},
        {"positions not in triples", [](SArrays& a) { a.xyz.pop_back(); }, 2,
         "holds 23 numbers, not whole triples"},
        {"NaN position", [](SArrays& a) { a.xyz[4] = kNaN; }, 2,
         "position 1 has the coordinate nan, not a finite number"},
        {"infinite position", [](SArrays& a) { a.xyz[4] = -kInf; }, 2, "position 1 has the coordinate -inf"},
        {"huge position", [](SArrays& a) { a.xyz[7] = 1e80; }, 2,
         "position 2 has the coordinate 1e+80, beyond the 1e70 the engine computes with"},
        {"no polygon", [](SArrays& a) { a.sizes.clear(), a.xyzIDs.clear(), a.uvwIDs.clear(); }, 2,
         "there is no polygon"},
        {"texture id past the coordinates", [](SArrays& a) { a.uvwIDs[7] = 14; }, 3, "PolyUVWIDs[7] is 14"},
        {"negative texture id", [](SArrays& a) { a.uvwIDs[7] = -2; }, 3, "PolyUVWIDs[7] is -2"},
        {"texture ids short", [](SArrays& a) { a.uvwIDs.pop_back(); }, 3, "PolyUVWIDs 23 ids"},
        {"texture coordinates not in triples", [](SArrays& a) { a.uvw.push_back(0); }, 3,
         "not whole triples"},
        {"infinite texture coordinate", [](SArrays& a) { a.uvw[2] = kInf; }, 3,
         "texture coordinate 0 has the coordinate inf"},
        {"unmapped id past the polygons", [](SArrays& a) { a.unmapped = {6}; }, 3, "UnmappedPolyIDs[0] is 6"},
        {"unmapped polygon keeping its texture ids", [](SArrays& a) { a.unmapped = {2}; }, 3,
         "the mapped polygons have 20 corners, PolyUVWIDs 24 ids"},
    };
    COrmundAPI api;
    ASSERT_FALSE(COrmundAPI::HasError(api.Do("Import", Cube24().Params())));
    // The reference comes from a different cube than the one the cases import, so a partly applied
    // import would show up as a difference.
    const std::vector<double> before = ExportArrays(api, false)->GetDoubles("Data.CoordsUVW");
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SArrays a = Cube14();
        c.spoil(a);
        const CRef r = api.Do("Import", a.Params());
        // An import that was accepted would read as code 0 and fail here.
        EXPECT_EQ(COrmundAPI::GetErrorCode(r), c.code);
        const std::string msg = COrmundAPI::GetErrorString(r);
        // Takes the first line with its newline. If there were no newline, npos + 1 wraps to 0 and
        // the empty string fails the comparison.
        EXPECT_EQ(msg.substr(0, msg.find('\n') + 1),
                  c.code == 2 ? "Something is wrong with the polygon list \n"
                              : "Something is wrong with the polygon texture list \n");
        EXPECT_NE(msg.find(c.detail), std::string::npos) << msg;
        EXPECT_EQ(msg.back(), '\n');
        EXPECT_EQ(r->GetTable().Size(), 1u); // "Error" alone
        ExpectSameDoubles(ExportArrays(api, false)->GetDoubles("Data.CoordsUVW"), before);
    }
    // A missing array, or one of another type, is the value tree's failure.
    CRef missing = Cube14().Params();
    missing->Remove("Data.CoordsXYZ", true);
    EXPECT_THROW(api.Do("Import", missing), CVal::CExNotFound);
    // 24 floats match the count of the 8 positions, so only the element type is wrong.
    CRef floats = Cube14().Params();
    floats->Add("Data.CoordsXYZ", CRef(std::vector<float>(24, 0.0f), none));
    EXPECT_THROW(api.Do("Import", floats), CVal::CExBadType);
    // Imports that end in an exception must leave the mesh alone too.
    ExpectSameDoubles(ExportArrays(api, false)->GetDoubles("Data.CoordsUVW"), before);
}

namespace {
// The callback is a plain function with no state of its own, so it records into this global, which
// the test clears before each import.
std::vector<double> gProgress;
void Progress(double p) {
    gProgress.push_back(p);
}
} // namespace

TEST(ImportArrays, ProgressRisesFromZeroToOne) {
    COrmundAPI api;
    api.RegisterUpdateProgressCallback(&Progress);
    gProgress.clear();
    SArrays grid = SeamedGrid(12, 9, 4);
    ASSERT_FALSE(COrmundAPI::HasError(api.Do("Import", grid.Params())));
    // Has to be an ASSERT: front() and back() below need a report to read.
    ASSERT_GT(gProgress.size(), 100u); // a report per polygon over the seams at least
    EXPECT_EQ(gProgress.front(), 0.0);
    EXPECT_EQ(gProgress.back(), 1.0);
    for (std::size_t i = 1; i < gProgress.size(); ++i)
        ASSERT_GE(gProgress[i], gProgress[i - 1]) << i;
    // The same with the host's triangulation.
    grid.TriangulateQuads();
    // Without this, the second import's first report would be compared with the closing 1.0 of the
    // first.
    gProgress.clear();
    ASSERT_FALSE(COrmundAPI::HasError(api.Do("Import", grid.Params())));
    for (std::size_t i = 1; i < gProgress.size(); ++i)
        ASSERT_GE(gProgress[i], gProgress[i - 1]) << i;
    EXPECT_EQ(gProgress.back(), 1.0);
}

TEST(ExportArrays, RoundTripInBothNumberings) {
    COrmundAPI api;
    SArrays cube = Cube14();
    // Coordinates with every bit used, so that any rounding would show.
    for (std::size_t i = 0; i < cube.uvw.size(); ++i)
        cube.uvw[i] = std::nextafter(cube.uvw[i] + 1.0 / 3.0, 2.0) * (i % 3 == 2 ? 1e-7 : 1.0);
    ASSERT_FALSE(COrmundAPI::HasError(api.Do("Import", cube.Params())));

    // In the imported numbering the host's own polygon arrays still fit the coordinates, and no
    // PolySizes are sent back.
    const CRef imported = ExportArrays(api, true);
    EXPECT_FALSE(COrmundAPI::HasError(imported));
    ExpectSameDoubles(imported->GetDoubles("Data.CoordsUVW"), cube.uvw);
    EXPECT_FALSE(imported->Exists("Data.PolySizes"));

    const CRef internal = ExportArrays(api, false);
    EXPECT_EQ(internal->GetInts("Data.PolySizes"), cube.sizes);
    // These ids index the exported coordinates and may differ from the host's, so the arrays can't
    // be compared directly. Polygon and corner order is kept, so corner c is compared through both
    // id lists: an id of 5 reads numbers 15 to 17.
    const std::vector<int> ids = internal->GetInts("Data.PolyUVWIDs");
    const std::vector<double> coords = internal->GetDoubles("Data.CoordsUVW");
    ASSERT_EQ(ids.size(), cube.uvwIDs.size());
    ASSERT_EQ(coords.size() % 3, 0u);
    // Corner by corner, the mesh vertex carries its imported coordinate.
    for (std::size_t c = 0; c < ids.size(); ++c)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(coords[3 * std::size_t(ids[c]) + k], cube.uvw[3 * std::size_t(cube.uvwIDs[c]) + k]);
    EXPECT_TRUE(internal->GetInts("Data.SelectedVertIDs").empty());

    // Texture coordinates alone come back in, in either numbering, and go out unchanged.
    CRef again = Table();
    // With no flag the array is read in the mesh's numbering, so it has to be the one exported
    // that way. The second import sets UseImportedUVWPolygons and passes the host's order instead.
    again->Add("Data.CoordsUVW", CRef(coords, none));
    EXPECT_FALSE(COrmundAPI::HasError(api.Do("Import", again)));
    again->Add("Data.CoordsUVW", CRef(cube.uvw, none));
    again->Add("Data.UseImportedUVWPolygons", CRef(true, none));
    EXPECT_FALSE(COrmundAPI::HasError(api.Do("Import", again)));
    ExpectSameDoubles(ExportArrays(api, true)->GetDoubles("Data.CoordsUVW"), cube.uvw);
    ExpectSameDoubles(ExportArrays(api, false)->GetDoubles("Data.CoordsUVW"), coords);
}

TEST(ExportArrays, IndexTablesReframingAndRefusals) {
    COrmundAPI api;
    SArrays cube = Cube24();
    // Gives the first texture coordinate known values for the reframing further down.
    cube.uvw[0] = 1, cube.uvw[1] = 0.5, cube.uvw[2] = 0.3;
    ASSERT_FALSE(COrmundAPI::HasError(api.Do("Import", cube.Params())));

    CRef tables = Table();
    tables->Add("IndexTable.VertexIDsToIslandIDs", CRef(true, none));
    tables->Add("IndexTable.PolygonIDsToIslandIDs", CRef(true, none));
    tables->Add("Data", CRef(VT_TABLE, none)); // index tables win: nothing else is exported
    const CRef r = api.Do("Export", tables);
    ASSERT_EQ(r->GetTable().Size(), 1u);
    ASSERT_EQ(r->GetTable("IndexTable").Size(), 2u);
    EXPECT_EQ(r->GetInts("IndexTable.PolygonIDsToIslandIDs"), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    const std::vector<int> vertIslands = r->GetInts("IndexTable.VertexIDsToIslandIDs");
    ASSERT_EQ(vertIslands.size(), 24u);
    // Each face of this cube is an island with four vertices of its own, so vertex 9 lies on
    // island 9 / 4 = 2.
    for (int v = 0; v < 24; ++v)
        EXPECT_EQ(vertIslands[std::size_t(v)], v / 4);

    CRef reframed = Table();
    reframed->Add("Data.UseImportedUVWPolygons", CRef(true, none));
    reframed->Add("ReframeBox", CRef(CBox2D(0, 2, 0, 1), none));
    const std::vector<double> uvw = api.Do("Export", reframed)->GetDoubles("Data.CoordsUVW");
    // The box spans 0 to 2 in x and 0 to 1 in y, and is mapped to the unit square: x = (1 - 0) / 2
    // = 0.5, y = (0.5 - 0) / 1 = 0.5. The third number, 0.3, is not touched.
    EXPECT_EQ(std::vector<double>(uvw.begin(), uvw.begin() + 3), (std::vector<double>{0.5, 0.5, 0.3}));
    // An axis of no extent gives 0.
    reframed->Add("ReframeBox", CRef(CBox2D(0, 2, 1, 1), none));
    EXPECT_EQ(api.Do("Export", reframed)->GetDoubles("Data.CoordsUVW")[1], 0.0);

    // An empty request is thrown as a CEx, not returned as an error entry. ADD_FAILURE does not
    // leave the test, so the check after this block runs either way.
    try {
        api.Do("Export", Table());
        ADD_FAILURE() << "nothing to export was accepted";
    } catch (const CEx& e) {
        EXPECT_STREQ(e.what(), "Exporting task parameters doesn't specify anything to export.");
    }
    // A File.Path entry alone gets past the refusal above: the call returns normally and reports
    // no error.
    CRef noPath = Table();
    noPath->Add("File.Path", CRef(std::string(), none));
    const CRef nothing = api.Do("Export", noPath);
    EXPECT_FALSE(COrmundAPI::HasError(nothing));
}
