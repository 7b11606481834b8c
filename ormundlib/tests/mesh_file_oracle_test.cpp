// The mesh files against outside readers and writers: our OBJ re-read by tinyobjloader and by
// assimp, a real OBJ (assimp's export of a CGAL demo mesh) carried through uvsolve-run, and the CGAL
// demo pig.stl against admesh's facet count and CGAL's welded positions, also as admesh writes it
// again in ASCII (indented) and binary with a "solid" header.

#include "MeshFileTestUtil.h"
#include "ormundlib/api/COrmundAPI.h"
#include "ormundlib/meshio/CMeshIO.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/IO/STL.h>
#include <tiny_obj_loader.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <regex>

using namespace NOMD;
using namespace NOMD::test;

namespace {

// CGAL_MESH_DIR is a macro set by the build, and the path carries no trailing slash, so users of
// it add their own.
const std::string kMeshes = CGAL_MESH_DIR;

// `assimp export` of a CGAL demo mesh: a real OBJ with normals, a material library and a material.
std::string AssimpObj(CTempFolder& dir, const std::string& off) {
    // Non-fatal checks are used because gtest's ASSERT macros need a function returning void. The
    // path is therefore returned even when the export failed, and the caller's own read then
    // reports it.
    std::string output;
    const std::string obj = dir / "real.obj";
    EXPECT_EQ(RunProgram({"/usr/bin/assimp", "export", kMeshes + "/" + off, obj}, output, dir / "assimp.log"),
              0)
        << output;
    return obj;
}

// Finds the first number after a label in a program's report. A colon is optional but white space
// before the digits is not: "Faces: 12" gives 12. The label is pasted into the regular expression,
// so characters special to it would act as such.
std::size_t Count(const std::string& output, const char* label) {
    std::smatch match;
    if (!std::regex_search(output, match, std::regex(std::string(label) + R"(\s*:?\s+(\d+))"))) {
        ADD_FAILURE() << "no " << label << " in: " << output;
        // The failure is already recorded here. The 0 just lets the caller finish its comparison.
        return 0;
    }
    return std::stoul(match[1]);
}

// Narrows to float and keeps the order, for comparing positions that passed through a format
// holding less than double precision.
std::vector<std::array<float, 3>> AsFloats(const std::vector<CVector3>& points) {
    std::vector<std::array<float, 3>> out;
    for (const CVector3& p : points)
        out.push_back({float(p.x), float(p.y), float(p.z)});
    return out;
}

} // namespace

// One real mesh goes in through the Import task and out twice, as arrays and as a file. The file
// is then parsed by tinyobjloader and compared with the arrays for UVs and polygon sizes, and with
// a direct CMeshIO read of the source for positions and normals.
TEST(MeshFileOracle, OurObjReadByTinyobjloaderAndAssimp) {
    CTempFolder dir("oracleobj");
    const std::string real = AssimpObj(dir, "pig.off");
    COrmundAPI api;
    CRef import(VT_TABLE, none);
    import->Add("File.Path", CRef(real, none));
    import->Add("File.XYZUVW", CRef(true, none));
    ASSERT_FALSE(COrmundAPI::HasError(api.Do("Import", import)));
    CRef data(VT_TABLE, none);
    // The empty Data table asks Export for arrays in its answer. The later call has File.Path
    // instead and writes a file.
    data->Add("Data", CRef(VT_TABLE, none));
    const CRef arrays = api.Do("Export", data);
    const std::vector<double> uvw = arrays->GetDoubles("Data.CoordsUVW");
    const std::vector<int> sizes = arrays->GetInts("Data.PolySizes");
    CRef file(VT_TABLE, none);
    file->Add("File.Path", CRef(dir / "ours.obj", none));
    ASSERT_FALSE(COrmundAPI::HasError(api.Do("Export", file)));

    // Read straight from assimp's file, so the expected positions do not pass through the Import
    // and Export tasks.
    CMeshIO source;
    ASSERT_EQ(source.ReadObjFile(real), 0);
    tinyobj::ObjReader reader;
    tinyobj::ObjReaderConfig config;
    // tinyobjloader would otherwise split the polygons, and the sizes compared below would turn
    // into threes.
    config.triangulate = false;
    ASSERT_TRUE(reader.ParseFromFile(dir / "ours.obj", config)) << reader.Error();
    const tinyobj::attrib_t& attrib = reader.GetAttrib();
    ASSERT_EQ(attrib.vertices.size(), 3 * source.XYZCoords.size());
    // tinyobjloader's own number parser may miss the nearest double by an ulp or so.
    for (std::size_t i = 0; i < source.XYZCoords.size(); ++i) {
        // The parser's arrays are flat, three numbers per vertex, so vertex i starts at 3 * i.
        // EXPECT_DOUBLE_EQ accepts a difference of up to 4 ulps.
        EXPECT_DOUBLE_EQ(attrib.vertices[3 * i], source.XYZCoords[i].x);
        EXPECT_DOUBLE_EQ(attrib.vertices[3 * i + 1], source.XYZCoords[i].y);
        EXPECT_DOUBLE_EQ(attrib.vertices[3 * i + 2], source.XYZCoords[i].z);
    }
    EXPECT_EQ(attrib.normals.size(), 3 * source.NormalCoords.size());
    // Our array has three numbers per UV point and OBJ readers keep two. Nine values stand for
    // three points and so for 2 * 9 / 3 = 6 texture coordinates.
    ASSERT_EQ(attrib.texcoords.size(), 2 * uvw.size() / 3);
    for (std::size_t i = 0; i < uvw.size() / 3; ++i) {
        EXPECT_DOUBLE_EQ(attrib.texcoords[2 * i], uvw[3 * i]);
        EXPECT_DOUBLE_EQ(attrib.texcoords[2 * i + 1], uvw[3 * i + 1]);
    }
    ASSERT_EQ(reader.GetShapes().size(), 1u);
    const tinyobj::mesh_t& mesh = reader.GetShapes()[0].mesh;
    ASSERT_EQ(mesh.num_face_vertices.size(), sizes.size());
    for (std::size_t f = 0; f < sizes.size(); ++f)
        EXPECT_EQ(int(mesh.num_face_vertices[f]), sizes[f]);
    // A spot check on the first corner that normals are still attached to corners. tinyobjloader's
    // indices start at 0, as do those in PolyNormalIDs.
    EXPECT_EQ(mesh.indices[0].normal_index, int(source.PolyNormalIDs[0][0]));

    std::string info;
    ASSERT_EQ(RunProgram({"/usr/bin/assimp", "info", dir / "ours.obj"}, info, dir / "info.log"), 0) << info;
    // The leading line break ties the label to the start of a line, so the word inside another
    // line of the report is not taken.
    EXPECT_EQ(Count(info, "\nFaces"), sizes.size());
}

// The same mesh through the command line program, with the results read back by our own reader. A
// second run on the output must then reproduce it.
TEST(MeshFileOracle, RealObjThroughUvsolveRun) {
    CTempFolder dir("oraclerun");
    const std::string real = AssimpObj(dir, "pig.off");
    std::string output;
    ASSERT_EQ(
        RunProgram({UVSOLVE_RUN, real, "-o", dir / "out.obj", "--layout", dir / "layout.obj", "--props"},
                   output, dir / "run.log"),
        0)
        << output;
    EXPECT_NE(output.find("Import: done"), std::string::npos) << output;
    EXPECT_NE(output.find(" polygons in 1 island"), std::string::npos) << output;
    CMeshIO in, out, layout;
    ASSERT_EQ(in.ReadObjFile(real), 0);
    ASSERT_EQ(out.ReadObjFile(dir / "out.obj"), 0);
    ASSERT_EQ(layout.ReadObjFile(dir / "layout.obj"), 0);
    // Exact comparison of doubles: positions and normals must come through reading, solving and
    // writing without a changed bit of value.
    EXPECT_EQ(out.XYZCoords, in.XYZCoords);
    EXPECT_EQ(out.NormalCoords, in.NormalCoords);
    EXPECT_EQ(out.PolyXYZIDs.size(), in.PolyXYZIDs.size());
    // assimp names the library after the OBJ it writes, real.obj, and the output must keep that
    // reference rather than one derived from out.obj.
    EXPECT_EQ(out.MaterialLib, "real.mtl");
    EXPECT_EQ(out.Materials, in.Materials);
    EXPECT_TRUE(out.Props.Exists("Mesh.SymPlane"));
    // The layout file stores the UVs as its vertex positions, so the two lists must match entry
    // for entry.
    EXPECT_EQ(layout.XYZCoords, out.UVWCoords);
    // The output read back in gives the same file again.
    ASSERT_EQ(RunProgram({UVSOLVE_RUN, dir / "out.obj", "-o", dir / "again.obj", "--props"}, output,
                         dir / "r2.log"),
              0)
        << output;
    // Compared as whole files, so number formatting, line order and the stored properties have to
    // be stable as well.
    EXPECT_EQ(ReadFile(dir / "again.obj"), ReadFile(dir / "out.obj"));
}

// Each bad call must exit with 1 and name the file or option at fault. The files are prepared so
// that one defect shows at a time, and a correct task at the end shows that the value text itself
// is accepted.
TEST(MeshFileOracle, UvsolveRunErrors) {
    CTempFolder dir("runerrors");
    // One vertex but a face that refers to vertices 2 and 3, so the file parses and the polygon
    // list is what fails.
    WriteFile(dir / "beyond.obj", "v 0 0 0\nf 1 2 3\n");
    WriteFile(dir / "tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    struct SCase {
        std::vector<std::string> args;
        std::string message;
    };
    // Several cases rely on what is absent: none.obj and the folder "no" are not created, and
    // neither is tri.stl, so the --cut message has to appear without that file being there.
    const std::vector<SCase> cases = {
        {{}, "uvsolve-run: usage: uvsolve-run IN.obj|IN.stl"},
        {{dir / "none.obj"}, dir / "none.obj" + ": File not found: " + dir / "none.obj"},
        {{dir / "beyond.obj"}, dir / "beyond.obj" + ": Something is wrong with the polygon list"},
        {{dir / "tri.obj", "-o", dir / "no/out.obj"},
         dir / "no/out.obj" + ": Failed to open file for writing, please check access rights."},
        {{dir / "tri.obj", "--task", "Select={"}, dir / "tri.obj" + ": Select: the parameters do not read"},
        {{dir / "tri.obj", "--task", "Dance"}, dir / "tri.obj" + ": Dance: "},
        {{dir / "tri.obj", "--frobnicate"}, "uvsolve-run: unknown option --frobnicate"},
        {{dir / "tri.obj", "-o"}, "uvsolve-run: -o needs a value"},
        {{dir / "tri.stl", "--cut"}, dir / "tri.stl" + ": --cut reads the polygons of an OBJ file only"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(message);
        // The argument list starts with the program itself. An empty args then means a call
        // without arguments, which must print the usage.
        std::vector<std::string> argv{UVSOLVE_RUN};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string output;
        EXPECT_EQ(RunProgram(argv, output, dir / "run.log"), 1);
        // Looks for the message anywhere in the output, so an entry may be just the start of a
        // longer text, as with "Dance: ".
        EXPECT_NE(output.find(message), std::string::npos) << output;
    }
    // A task given its parameters in the value text: Export's index table.
    std::string output;
    EXPECT_EQ(RunProgram({UVSOLVE_RUN, dir / "tri.obj", "--task",
                          "Export={IndexTable.VertexIDsToIslandIDs bool true }"},
                         output, dir / "run.log"),
              0)
        << output;
    EXPECT_NE(output.find("Export: done"), std::string::npos) << output;
}

// Starts a long run in the background, sends SIGINT once the log shows the import done, and checks
// that the program ends in order: exit code 1, a message naming the stopped task, and no output
// file.
TEST(MeshFileOracle, UvsolveRunStopsOnCtrlC) {
    CTempFolder dir("runstop");
    std::string grid;
    // Gives 101 * 101 = 10201 vertices and 10000 quads.
    const int n = 100;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            grid += "v " + std::to_string(i) + " " + std::to_string(j) + " 0\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // OBJ indices start at 1 and a row holds n + 1 vertices. For j = 1, i = 0 this is 102,
            // and the quad reads 102 103 204 203, counter-clockwise.
            const int a = j * (n + 1) + i + 1;
            grid += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + n + 2) +
                    " " + std::to_string(a + n + 1) + "\n";
        }
    WriteFile(dir / "grid.obj", grid);
    std::vector<std::string> args{UVSOLVE_RUN, dir / "grid.obj", "-o", dir / "out.obj"};
    // Tasks enough to be interrupted among them.
    for (int t = 0; t < 3000; ++t) {
        args.push_back("--task");
        args.push_back("Export={IndexTable.VertexIDsToIslandIDs bool true }");
    }
    // The program keeps running while the test goes on, so its log file is the channel through
    // which the test follows it.
    const pid_t pid = SpawnProgram(args, dir / "run.log");
    // Must end the test on failure: kill with a pid of 0 or -1 would signal the test's own process
    // group or far more. The wait that follows sleeps 10 ms up to 6000 times, about a minute.
    ASSERT_GT(pid, 0);
    // Interrupted once the import is done, when the handler is surely in place.
    for (int wait = 0; wait < 6000 && ReadFile(dir / "run.log").find("Import: done") == std::string::npos;
         ++wait)
        ::usleep(10000);
    ::kill(pid, SIGINT);
    // An exit code of 1 shows that the signal was handled and the program left by itself.
    EXPECT_EQ(WaitProgram(pid), 1);
    const std::string output = ReadFile(dir / "run.log");
    EXPECT_NE(output.find(dir / "grid.obj" + ": Export: stopped"), std::string::npos)
        << output.substr(0, 2000);
    // The output was asked for with -o, but an interrupted run must not leave one.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.obj"));
}

// Compares our STL reader with two others on one file: admesh for the facet count, CGAL for the
// points and the triangles. Then admesh's rewritten copies must read back to the same mesh.
TEST(MeshFileOracle, PigStlAgainstAdmeshAndCgal) {
    CTempFolder dir("oraclestl");
    const std::string pig = kMeshes + "/pig.stl";
    CMeshIO ours;
    ASSERT_EQ(ours.ReadStlFile(pig), 0);

    std::string report;
    ASSERT_EQ(RunProgram({"/usr/bin/admesh", "-c", "--write-ascii-stl=" + (dir / "ascii.stl"),
                          "--write-binary-stl=" + (dir / "binary.stl"), pig},
                         report, dir / "admesh.log"),
              0)
        << report;
    EXPECT_EQ(Count(report, "Number of facets"), ours.PolyXYZIDs.size());

    using Point = CGAL::Exact_predicates_inexact_constructions_kernel::Point_3;
    std::vector<Point> points;
    std::vector<std::array<std::size_t, 3>> triangles;
    // STL repeats the position at each corner. CGAL merges equal ones into points and lets the
    // triangles index them, which is the form our reader yields too.
    ASSERT_TRUE(CGAL::IO::read_STL(pig, points, triangles));
    EXPECT_EQ(triangles.size(), ours.PolyXYZIDs.size());
    std::vector<CVector3> cgal;
    for (const Point& p : points)
        cgal.emplace_back(p.x(), p.y(), p.z());
    // The arguments are swapped inside the comparison, so this sorts in descending order of x,
    // then y, then z. That is the order in which ReadStlFile leaves its positions, and the lists
    // can be compared directly.
    std::sort(cgal.begin(), cgal.end(), [](const CVector3& a, const CVector3& b) {
        return std::tie(b.x, b.y, b.z) < std::tie(a.x, a.y, a.z);
    });
    EXPECT_EQ(cgal, ours.XYZCoords);
    // Triangle for triangle, corner for corner, the same points.
    std::size_t differing = 0;
    // Bounded by both lists, because the size check above does not stop the test. The points array
    // keeps CGAL's own order, so the original triangle indices stay valid for it.
    for (std::size_t t = 0; t < triangles.size() && t < ours.PolyXYZIDs.size(); ++t)
        for (unsigned k = 0; k < 3; ++k) {
            const Point& p = points[triangles[t][k]];
            // Counts mismatches so that a wrong mesh gives one failure with a number instead of
            // thousands of messages.
            differing += !(ours.XYZCoords[ours.PolyXYZIDs[t][k]] == CVector3(p.x(), p.y(), p.z()));
        }
    EXPECT_EQ(differing, 0u);

    // admesh's rewrites: ASCII with indented lines, binary with a header made to start with "solid".
    std::string binary = ReadFile(dir / "binary.stl");
    // Replaces 11 bytes with 11 others, so the length and the data after the 80-byte header stay
    // put. A reader that takes "solid" as proof of ASCII would fail on this file.
    binary.replace(0, 11, "solid admes");
    WriteFile(dir / "binary.stl", binary);
    // Makes sure the premise holds: the first line break is directly followed by an indented facet
    // line.
    ASSERT_EQ(ReadFile(dir / "ascii.stl").find("\n  facet normal"), ReadFile(dir / "ascii.stl").find('\n'));
    for (const char* name : {"ascii.stl", "binary.stl"}) {
        SCOPED_TRACE(name);
        CMeshIO again;
        ASSERT_EQ(again.ReadStlFile(dir / name), 0);
        ASSERT_EQ(again.PolyXYZIDs.size(), ours.PolyXYZIDs.size());
        // Binary STL stores 32-bit floats and the ASCII copy a limited number of digits, so the
        // positions are compared at float precision.
        EXPECT_EQ(AsFloats(again.XYZCoords), AsFloats(ours.XYZCoords));
        // Equal index lists mean that welding and sorting numbered the vertices the same way in
        // each copy.
        for (std::size_t t = 0; t < ours.PolyXYZIDs.size(); ++t)
            EXPECT_EQ(IDsOf(again.PolyXYZIDs[t]), IDsOf(ours.PolyXYZIDs[t]));
    }
}
