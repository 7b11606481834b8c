// Import and Export with mesh files: a real example's texture coordinates and names, read failures
// that keep the old mesh and data, the position-polygon import, the property line written and read
// back, and truncated and corrupted files that give an error or a clean read, never a crash.

#include "EngineTestUtil.h"
#include "MeshFileTestUtil.h"
#include "ormundlib/islands/CDataMap.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/topo/CTopoErrors.h"
#include "ormundlib/util/CEx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace NOMD;
using namespace NOMD::test;

namespace {

using namespace MeshFlags;

// The tests below state this model's exact numbers: 8 positions, 4 texture coordinates, 5 quads, 2
// materials. Any edit to the example file has to be carried over to them.
const std::string kColumn = std::string(ZARN_SOURCE_DIR) + "/examples/models/column.obj";

// Builds an Import request for one file. A false argument leaves its key out of the table instead
// of storing false, so the task sees the option as not given. A failure may come back as an entry
// in the returned table or as a raised CEx, which passes through to the caller.
CRef ImportFile(COrmundAPI& api, const std::string& path, bool props = true, bool groups = true) {
    CRef p(VT_TABLE, none);
    p->Add("File.Path", CRef(path, none));
    p->Add("File.XYZUVW", CRef(true, none));
    if (props)
        p->Add("File.UVWProps", CRef(true, none));
    if (groups)
        p->Add("File.ImportGroups", CRef(true, none));
    return api.Do("Import", p);
}

// Sends an Export request that holds just a path and, if wanted, the property flag. The result is
// returned unchecked because some callers expect an error code in it.
CRef ExportFile(COrmundAPI& api, const std::string& path, bool props = true) {
    CRef p(VT_TABLE, none);
    p->Add("File.Path", CRef(path, none));
    if (props)
        p->Add("File.UVWProps", CRef(true, none));
    return api.Do("Export", p);
}

// No path is given, so the coordinates come back in the result table. They are ordered as
// imported, three doubles each: the column gives 12 numbers for its 4 texture coordinates although
// its mesh has 20 vertices.
std::vector<double> ImportedUVW(COrmundAPI& api) {
    CRef p(VT_TABLE, none);
    p->Add("Data.UseImportedUVWPolygons", CRef(true, none));
    return api.Do("Export", p)->GetDoubles("Data.CoordsUVW");
}

// Three quads sharing the edge of positions 2 and 3 (file indices 3 and 4).
const char* const kThreeOnAnEdge = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nv 0 2 0\nv 1 2 0\nv 0 1 1\nv 1 1 1\n"
                                   "f 1 2 4 3\nf 3 4 6 5\nf 4 3 7 8\n";

} // namespace

TEST(ImportFile, ColumnKeepsItsTextureCoordinatesAndNames) {
    COrmundAPI api;
    const CRef r = ImportFile(api, kColumn);
    ASSERT_FALSE(COrmundAPI::HasError(r)) << COrmundAPI::GetErrorString(r);
    const COrmund& e = EngineOf(api);
    EXPECT_EQ(e.GetMeshIO().XYZCoords.size(), 8u);
    ASSERT_EQ(e.GetMeshIO().UVWCoords.size(), 4u);
    // Three numbers per coordinate, the third being 0, so the order read here is (0,0), (0,1),
    // (1,1), (1,0).
    EXPECT_EQ(ImportedUVW(api), (std::vector<double>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}));
    // Each face uses the four texture coordinates at other positions: five islands of one quad.
    EXPECT_EQ(e.GetMesh().GetIslandNB(), 5u);
    // The mesh's list has "DefaultMat" in slot 0, ahead of the names that come from the file. It
    // is therefore one longer than the file data's own material list, which holds 2.
    EXPECT_EQ(e.GetMesh().GetStrings("MaterialsNames"),
              (std::vector<std::string>{"DefaultMat", "cap", "stone"}));
    // The values index the name list above: 2 is "stone" on the first four quads and 1 is "cap" on
    // the last.
    EXPECT_EQ(e.GetMesh().GetInts("MaterialsPolyIDs"), (std::vector<int>{2, 2, 2, 2, 1}));
    EXPECT_EQ(e.GetMesh().GetInts("SmoothingGroupsPolyIDs"), (std::vector<int>{1, 1, 1, 1, 0}));
}

TEST(ImportFile, GroupsKeepTheirNamesAsKeys) {
    CTempFolder dir("groups");
    // The first group line carries two names, so its triangle belongs to both groups. The second
    // line names "body" again, which must extend the existing group and not start another: polygon
    // 0 is in both, polygon 1 in "body" alone.
    WriteFile(dir / "g.obj",
              "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\ng left.arm  body\nf 1 2 3\ng body\nf 1 3 4\n");
    COrmundAPI api;
    ASSERT_FALSE(COrmundAPI::HasError(ImportFile(api, dir / "g.obj")));
    const CMultiMeshUV& m = EngineOf(api).GetMesh();
    // A "." would nest the table: the key takes ":"; the file's own name stays as it was.
    EXPECT_EQ(m.GetInts("PolyGroups.left:arm"), (std::vector<int>{0}));
    EXPECT_EQ(m.GetInts("PolyGroups.body"), (std::vector<int>{0, 1}));
    EXPECT_EQ(m.GetTable("PolyGroups").Size(), 2u);
    // The file data keeps the whole text of the group line, both names and the double space
    // between them, where the mesh's table has one key per name.
    EXPECT_EQ(EngineOf(api).GetMeshIO().Groups.at(0), "left.arm  body");
}

TEST(ImportFile, NonManifoldObjNamesTheFilesVertices) {
    CTempFolder dir("nonmanifold");
    WriteFile(dir / "three.obj", kThreeOnAnEdge);
    COrmundAPI api;
    // The result must carry a warning and not an error, since the mesh was accepted after the
    // repair.
    const CRef r = ImportFile(api, dir / "three.obj");
    // The build separates the edge: the mesh is taken, the repair reported in the file's numbering.
    EXPECT_EQ(COrmundAPI::GetWarningCode(r), 6);
    const auto& errors = dynamic_cast<const CTopoErrors&>(r->Get("Warning.Topo3D"));
    // Errors of other types may stand in the list, so the loop searches by type and the flag makes
    // sure that at least one matching entry was seen.
    bool found = false;
    for (unsigned i = 0; i < errors.ErrorsNB(); ++i)
        if (errors.GetError(i).GetType() == CTopoError::NonManifoldEdge) {
            found = true;
            // Sorted because the order of the two ends does not matter here. The ids count from
            // zero: 2 and 3 are the file's indices 3 and 4.
            std::vector<int> ids = errors.GetError(i).GetImportedVertIDs();
            std::sort(ids.begin(), ids.end());
            EXPECT_EQ(ids, (std::vector<int>{2, 3}));
        }
    EXPECT_TRUE(found);
    // Each quad ends up as an island of its own once the shared edge has been separated.
    EXPECT_EQ(EngineOf(api).GetMesh().GetIslandNB(), 3u);
}

TEST(ImportFile, ReadFailuresKeepTheOldMeshAndData) {
    CTempFolder dir("readfail");
    // Two positions and a face that names a third: the index is out of range for what has been
    // read so far.
    WriteFile(dir / "beyond.obj", "v 0 0 0\nv 1 0 0\nf 1 2 3\n");
    WriteFile(dir / "props.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n#OQDPROPERTIES_00 table {\n");
    // The content is a valid OBJ triangle, so the refusal can rest on the extension alone.
    WriteFile(dir / "a.kvx", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // Binary STL layout: an 80 byte header, a 4 byte little-endian triangle count, set to 1
    // through byte 80, and one record of 50 bytes. Read as OBJ text it yields no polygon, which is
    // the error expected for it.
    std::string binary(84, '\0');
    binary[80] = 1;
    binary += std::string(50, '\x7f');
    WriteFile(dir / "binary.Stl", binary); // not a spelling the STL reader is chosen for: read as OBJ
    WriteFile(dir / "bad.stl", "solid x\nouter loop\nvertex 1 2\n");
    const std::string advice = "Try to re-export your mesh file";
    // Each case holds the path, the expected error code and the start of the message. Code 0
    // stands for a failure that is raised as a CEx and not returned in the result table.
    const std::vector<std::tuple<std::string, int, std::string>> cases = {
        {dir / "missing.obj", 1, "File not found: " + (dir / "missing.obj")},
        {dir / "beyond.obj", 2,
         "Something is wrong with the polygon list \nline 3: the face corner 3 names a position the file "
         "does not "
         "hold (2 so far)\n" +
             advice},
        {dir / "props.obj", 7, "Something is wrong with the property line \n"},
        {dir / "a.kvx", 8, "File format not supported: " + (dir / "a.kvx")},
        {dir / "binary.Stl", 2,
         "Something is wrong with the polygon list \nthe file holds no polygon\n" + advice},
        {dir / "bad.stl", 0, "A vertex should have 3 coordinates."},
    };
    // One engine serves all the cases. As none of them may change it, every failure is measured
    // against the same column import.
    COrmundAPI api;
    ASSERT_FALSE(COrmundAPI::HasError(ImportFile(api, kColumn)));
    COrmund& e = EngineOf(api);
    const CMultiMeshUV* mesh = &e.GetMesh();
    const SMeshState state = StateOf(e.GetMesh());
    for (const auto& [path, code, message] : cases) {
        SCOPED_TRACE(path);
        std::string text;
        // Both ways of failing end in the same text variable, so the message comparison below
        // serves returned and raised errors alike.
        try {
            const CRef r = ImportFile(api, path);
            EXPECT_EQ(COrmundAPI::GetErrorCode(r), code);
            text = COrmundAPI::GetErrorString(r);
        } catch (const CEx& ex) {
            EXPECT_EQ(code, 0) << "raised";
            text = ex.what();
        }
        // Compared as a prefix: the expected text may stop early, as for the property line, where
        // the parser's own detail can follow.
        EXPECT_EQ(text.substr(0, message.size()), message);
        // The address shows that the mesh was not replaced, the state comparison that it was not
        // altered in place. The two counts after them are the column's and show that the file data
        // was kept along with it.
        EXPECT_EQ(&e.GetMesh(), mesh);
        EXPECT_TRUE(StateOf(e.GetMesh()) == state);
        EXPECT_EQ(e.GetMeshIO().UVWCoords.size(), 4u);
        EXPECT_EQ(e.GetMeshIO().Materials.size(), 2u);
    }
}

TEST(ImportFile, PositionPolygonsStartAtTheOriginAndNormalise) {
    CTempFolder dir("xyz");
    // The quad spans x from 2 to 6 and y from 1 to 3. The odd texture coordinate 9 9 would show up
    // in the result if the import took it in place of the positions.
    WriteFile(dir / "q.obj", "v 2 1 0\nv 6 1 0\nv 6 3 0\nv 2 3 0\nvt 9 9\nf 1/1 2/1 3/1 4/1\n");
    // The three points differ in z alone, so their extent in x and y is zero, and dividing by it
    // would give infinities or NaN.
    WriteFile(dir / "flat.obj", "v 1 1 0\nv 1 1 1\nv 1 1 2\nf 1 2 3\n");
    for (const bool normalise : {false, true}) {
        COrmundAPI api;
        CRef p(VT_TABLE, none);
        p->Add("File.Path", CRef(dir / "q.obj", none));
        p->Add("File.XYZ", CRef(true, none));
        if (normalise)
            p->Add("NormalizeUVW", CRef(true, none));
        ASSERT_FALSE(COrmundAPI::HasError(api.Do("Import", p)));
        // One factor serves both axes, taken from the larger extent: 1 / 4 = 0.25 turns the 4 by 2
        // quad into 1 by 0.5 and keeps its proportions.
        const double s = normalise ? 0.25 : 1.0;
        EXPECT_EQ(ImportedUVW(api),
                  (std::vector<double>{0, 0, 0, 4 * s, 0, 0, 4 * s, 2 * s, 0, 0, 2 * s, 0}));
        // A layout without extent keeps its size.
        p->Set("File.Path") = CVal(dir / "flat.obj", none);
        // The request is reused with another path, so the normalise flag of this round still
        // applies to the flat layout.
        ASSERT_FALSE(COrmundAPI::HasError(api.Do("Import", p)));
        for (const double c : ImportedUVW(api))
            EXPECT_TRUE(std::isfinite(c));
    }
}

TEST(ExportFile, PropertiesWrittenAndReadBack) {
    CTempFolder dir("props");
    COrmundAPI api;
    // An empty result table means neither error nor warning, so the mesh still has the vertex
    // numbering of the arrays that the lines below rely on.
    ASSERT_EQ(ImportInto(api, Cube14())->GetTable().Size(), 0u);
    CMultiMeshUV& m = EngineOf(api).GetMesh();
    m.GetVert(1).flags |= kSelected;
    m.GetVert(4).flags |= kVertPinned;
    // Edges are looked up by their end vertices. Both must exist before they are used as indices,
    // hence the two assertions.
    const unsigned e01 = m.GetEdgeID(0, 1), e23 = m.GetEdgeID(2, 3);
    ASSERT_NE(e01, kNoID);
    ASSERT_NE(e23, kNoID);
    m.GetEdge(e01).flags |= kSelected | kEdgeConstrainedH;
    m.GetEdge(e23).flags |= kEdgeConstrainedV;
    // SetFlags takes the whole flag word, so the present flags are merged in to avoid dropping
    // them.
    m.GetIsland(0)->SetFlags(m.GetIsland(0)->GetFlags() | kSelected);
    m.SetBool("SymPlane.Enabled") = true;
    // 0.125 and the 0.5 below have exact binary forms, so they can be compared without a tolerance
    // after the trip through text.
    m.SetDouble("SymPlane.Threshold") = 0.125;
    m.SetVector3D("SymPlane.Point") = CVector3(0.5, 0, 0);
    std::vector<double> heat(m.GetVertNB());
    // Multiples of 0.1 mostly have no exact binary form. The exact comparison of the map further
    // down thus holds only if the file carries enough digits to restore each double.
    for (std::size_t i = 0; i < heat.size(); ++i)
        heat[i] = 0.1 * double(i);
    CRef map(std::make_unique<CDataMap>(addDefault).release());
    map->SetString("PrimType") = "Vertex";
    map->Add("Data", CRef(heat, none));
    // This request holds a map and no mesh arrays, so it adds to the mesh in place and the
    // reference m and the flags set above stay valid.
    CRef data(VT_TABLE, none);
    data->Add("Data.Maps.Heat", map);
    ASSERT_FALSE(COrmundAPI::HasError(api.Do("Import", data)));

    const std::string path = dir / "cube.obj";
    ASSERT_FALSE(COrmundAPI::HasError(ExportFile(api, path)));

    // A second engine reads the file, so whatever is found in it can have come from the file
    // alone.
    COrmundAPI back;
    const CRef r = ImportFile(back, path);
    ASSERT_FALSE(COrmundAPI::HasError(r)) << COrmundAPI::GetErrorString(r);
    CMultiMeshUV& n = EngineOf(back).GetMesh();
    ASSERT_EQ(n.GetVertNB(), m.GetVertNB());
    for (unsigned v = 0; v < m.GetVertNB(); ++v) {
        // The mask limits the comparison to the two flags set above; other flags may differ
        // between the meshes.
        EXPECT_EQ(n.GetVert(v).flags & (kSelected | kVertPinned),
                  m.GetVert(v).flags & (kSelected | kVertPinned))
            << v;
        EXPECT_EQ(n.GetVert(v).GetUVW(), m.GetVert(v).GetUVW()) << v;
    }
    // Looked up afresh in the second mesh, as its edge numbers need not match those of the first.
    const unsigned f01 = n.GetEdgeID(0, 1), f23 = n.GetEdgeID(2, 3);
    ASSERT_NE(f01, kNoID);
    EXPECT_TRUE(n.GetEdge(f01).HasFlags(kSelected | kEdgeConstrainedH));
    EXPECT_TRUE(n.GetEdge(f23).HasFlags(kEdgeConstrainedV));
    EXPECT_TRUE(n.GetIsland(0)->HasFlags(kSelected));
    EXPECT_TRUE(n.GetBool("SymPlane.Enabled"));
    EXPECT_EQ(n.GetDouble("SymPlane.Threshold"), 0.125);
    EXPECT_EQ(n.GetVector3D("SymPlane.Point"), CVector3(0.5, 0, 0));
    // Map values are held by the islands. They have to be gathered into the mesh before they can
    // be read as one array, and are moved back before the export below.
    NDataMap::MoveAllToMesh(n);
    EXPECT_EQ(n.GetDoubles("Maps.Heat.Data"), heat);
    NDataMap::MoveAllToIslands(n);
    // The file's texture polygons are the mesh's: the second export equals the first.
    CTempFolder dir2("props2");
    ASSERT_FALSE(COrmundAPI::HasError(ExportFile(back, dir2 / "cube.obj")));
    // A comparison of the whole text also catches losses and reorderings in properties that were
    // not checked one by one above.
    EXPECT_EQ(ReadFile(dir2 / "cube.obj"), ReadFile(path));
}

TEST(ExportFile, PropertyMapsAreSizeChecked) {
    CTempFolder dir("propmaps");
    COrmundAPI api;
    ASSERT_FALSE(COrmundAPI::HasError(ImportFile(api, kColumn)));
    ASSERT_FALSE(COrmundAPI::HasError(ExportFile(api, dir / "c.obj")));
    std::string text = ReadFile(dir / "c.obj");
    // The pin map of 20 vertices given 3 values.
    const std::size_t at = text.find("Data doubles { r 20 0 }");
    // If the writer ever spells the map in another way, the test stops here and does not go on to
    // import an undamaged file.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string("Data doubles { r 20 0 }").size(), "Data doubles {0 0 0 }");
    WriteFile(dir / "bad.obj", text);
    const CMultiMeshUV* mesh = &EngineOf(api).GetMesh();
    // A wrong map size is raised and not returned as an error entry, so reaching the line after
    // the import is itself a failure.
    try {
        ImportFile(api, dir / "bad.obj");
        ADD_FAILURE() << "nothing raised";
    } catch (const CEx& e) {
        EXPECT_NE(std::string(e.what()).find("has incorrect size"), std::string::npos) << e.what();
    }
    // The map is refused after the file's polygons were readable, yet neither the mesh nor the
    // file data may have been exchanged by then.
    EXPECT_EQ(&EngineOf(api).GetMesh(), mesh);
    EXPECT_EQ(EngineOf(api).GetMeshIO().UVWCoords.size(), 4u);
}

TEST(ExportFile, FormatsPathsAndTheLayout) {
    CTempFolder dir("exportpaths");
    COrmundAPI api;
    ASSERT_FALSE(COrmundAPI::HasError(ImportFile(api, kColumn)));
    const CRef kvx = ExportFile(api, dir / "a.kvx");
    EXPECT_EQ(COrmundAPI::GetErrorCode(kvx), 5);
    EXPECT_EQ(COrmundAPI::GetErrorString(kvx), "File format not supported: nothing was written.");
    // The refusal has to come before the file is opened for writing, or an empty file would be
    // left behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "a.kvx"));
    EXPECT_EQ(COrmundAPI::GetErrorCode(ExportFile(api, dir / "none/a.obj")), 1);
    EXPECT_FALSE(COrmundAPI::HasError(ExportFile(api, "")));
    // Without the property flag no property line: the imported one would tell an older state.
    ASSERT_FALSE(COrmundAPI::HasError(ExportFile(api, dir / "plain.obj", false)));
    EXPECT_EQ(ReadFile(dir / "plain.obj").find("#OQDPROPERTIES_00"), std::string::npos);

    CRef p(VT_TABLE, none);
    p->Add("File.Path", CRef(dir / "layout.obj", none));
    p->Add("File.UVWInXYZ.CroppingBox", CRef(CBox2D(0, 1, 0, 1), none));
    ASSERT_FALSE(COrmundAPI::HasError(api.Do("Export", p)));
    CMeshIO layout;
    // Read with the file reader directly, so the counts below are those of the written file and
    // not of a mesh built from it.
    ASSERT_EQ(layout.ReadObjFile(dir / "layout.obj"), 0);
    // Twenty UV vertices and the frame's four; five quads and the frame.
    EXPECT_EQ(layout.XYZCoords.size(), 24u);
    EXPECT_EQ(layout.PolyXYZIDs.size(), 6u);
    EXPECT_EQ(layout.Materials.at(0), "stone");
}

// Every prefix of the files, and copies with bytes changed: an error entry, a clean read or a CEx,
// and after a failure the engine as it was.
TEST(ImportFile, TruncatedAndCorruptedFiles) {
    CTempFolder dir("sweep");
    COrmundAPI source;
    ASSERT_FALSE(COrmundAPI::HasError(ImportFile(source, kColumn)));
    ASSERT_FALSE(COrmundAPI::HasError(ExportFile(source, dir / "column.obj")));
    std::string binary(84, '\0');
    // Two triangles are announced in the count at byte 80. With the records appended below the
    // file is 84 + 2 * 50 = 184 bytes long.
    binary[80] = 2;
    const float tris[2][12] = {{0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0}};
    for (const auto& t : tris) {
        // A record is 12 floats, the normal and three corners, which makes 48 bytes, followed by 2
        // attribute bytes. Copying the floats as they lie in memory gives the little-endian order
        // of the format on a little-endian host.
        binary.append(reinterpret_cast<const char*>(t), 48);
        binary.append(2, '\0');
    }
    const std::vector<std::pair<std::string, std::string>> files = {
        {"column.obj", ReadFile(dir / "column.obj")},
        {"two.stl", "solid two\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
                    "   vertex 0 1 0\n  endloop\n endfacet\nendsolid two\n"},
        {"two_binary.stl", binary},
    };
    COrmundAPI api;
    ASSERT_FALSE(COrmundAPI::HasError(ImportFile(api, kColumn)));
    COrmund& e = EngineOf(api);
    // The fixed seed, used without a distribution, gives the same variants on every run, so a
    // failure can be reproduced.
    std::mt19937 random(11);
    unsigned reads = 0, failures = 0;
    for (const auto& [name, bytes] : files) {
        std::vector<std::string> variants;
        // Keeps the number of prefixes near 150 for long files. The 184 byte STL has step 1 and is
        // cut at every length; a file of 3000 bytes would have step 20.
        const std::size_t step = std::max<std::size_t>(1, bytes.size() / 150);
        for (std::size_t n = 0; n < bytes.size(); n += step)
            variants.push_back(bytes.substr(0, n));
        for (int i = 0; i < 150; ++i) {
            std::string flipped = bytes;
            // Up to three bytes differ: a position may be drawn twice, or a byte may get the value
            // it already had.
            for (int k = 0; k < 3; ++k)
                flipped[random() % flipped.size()] = char(random() % 256);
            variants.push_back(flipped);
        }
        for (const std::string& variant : variants) {
            WriteFile(dir / name, variant);
            // Taken anew for each variant because one that reads cleanly replaces the mesh, and
            // the next failure must keep that newer one.
            const CMultiMeshUV* before = &e.GetMesh();
            const std::size_t uvBefore = e.GetMeshIO().UVWCoords.size();
            bool failed = false;
            try {
                failed = COrmundAPI::HasError(ImportFile(api, dir / name));
            } catch (const CEx&) {
                failed = true;
            }
            ++reads;
            if (failed) {
                ++failures;
                EXPECT_EQ(&e.GetMesh(), before);
                EXPECT_EQ(e.GetMeshIO().UVWCoords.size(), uvBefore);
            }
        }
    }
    // Both outcomes must occur. Without any failure the checks above would not have run, and
    // without any clean read the sweep would say nothing about variants that are accepted.
    EXPECT_GT(failures, 0u);
    EXPECT_LT(failures, reads);
}
