// The OBJ reader: the cases of its rules and of the faults it mends as one table, the line forms
// (CR LF, joined lines, comments) and the property line.

#include "MeshFileTestUtil.h"
#include "ormundlib/mesh/MeshIDs.h"
#include "ormundlib/meshio/CMeshIO.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>
#include <vector>

using namespace NOMD;
using namespace NOMD::test;

namespace {

using U = std::vector<unsigned>;

// One row of the table: the code ReadObjFile must return and, optionally, a look at the data it
// read. Rows that expect a failure mostly leave check empty.
struct SCase {
    const char* name;
    int code;
    std::function<void(const CMeshIO&)> check;
};

const char* const kTri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
const char* const kTriUV = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n";

// Two C strings cannot be joined with +, so the rows that start from kTri itself go through here.
std::string Cat(const char* a, const char* b) {
    return std::string(a) + b;
}

// Writes the text to the same in.obj on every call, replacing the one before, and returns the
// reader's code. The folder must outlive the call; io is filled in place.
int Read(CTempFolder& dir, const std::string& text, CMeshIO& io) {
    const std::string path = dir / "in.obj";
    WriteFile(path, text);
    return io.ReadObjFile(path);
}

} // namespace

// The codes group the refusals: 2 for positions, 3 for texture coordinates, 4 for normals, 5 for a
// malformed face and 7 for the property line; 0 is success.
TEST(ObjReader, CasesAndMendedFaults) {
    const std::string tri = kTri, triUV = kTriUV;
    const std::vector<std::pair<std::string, SCase>> cases = {
        {tri + "f 1 2 3\n",
         {"plain positions: texture coordinates copy them", 0,
          [](const CMeshIO& io) {
              // The text has no vt line, so the three coordinates are made by the reader.
              EXPECT_EQ(io.UVWCoords.size(), 3u);
              EXPECT_EQ(IDsOf(io.PolyUVWIDs[0]), IDsOf(io.PolyXYZIDs[0]));
              EXPECT_EQ(io.UVWCoords[1], io.XYZCoords[1]);
          }}},
        {Cat(kTri, "v 5 5 5\nf 1 2 3\n"),
         {"an unused position: one texture coordinate per used position", 0,
          [](const CMeshIO& io) {
              // The fourth position stays in the list although no face uses it, but no texture
              // coordinate is made for it.
              EXPECT_EQ(io.XYZCoords.size(), 4u);
              EXPECT_EQ(io.UVWCoords.size(), 3u);
          }}},
        {triUV + "f -1/-1 -2/-2 -3/-3\n",
         {"relative indices", 0,
          [](const CMeshIO& io) {
              // Relative indices count back from the last entry read: with three positions, -1
              // means the third, stored as the zero-based id 2.
              EXPECT_EQ(IDsOf(io.PolyXYZIDs[0]), (U{2, 1, 0}));
              EXPECT_EQ(IDsOf(io.PolyUVWIDs[0]), (U{2, 1, 0}));
          }}},
        {tri + "f 1 2 4\n", {"a position past those read", 2, {}}},
        {triUV + "f 1/1 2/2 3/4\n", {"a texture coordinate past those read", 3, {}}},
        {tri + "f 1/1/1/1 2 3\n", {"three slashes", 5, {}}},
        {tri + "f \n", {"a face without corners", 5, {}}},
        {tri + "f 1//1 2//2 3//3\nvn 0 0 1\nvn 0 1 0\nvn 1 0 0\nf 1//1 2//2 3//3\n",
         {"normals count from the first vn line", 0,
          [](const CMeshIO& io) {
              // Two faces but one entry: the face ahead of the first vn line adds no normals, so
              // this list does not run parallel to the polygons here.
              ASSERT_EQ(io.PolyNormalIDs.size(), 1u);
              EXPECT_EQ(IDsOf(io.PolyNormalIDs[0]), (U{0, 1, 2}));
          }}},
        {tri + "vn 0 0 1\nf 1//1 2//2 3//2\nf 1//1 2//2 3//3\n", {"a normal past those read", 4, {}}},
        // Indices outside the lists never become ids.
        {tri + "f 0 1 2\n", {"position index 0", 2, {}}},
        {tri + "f -4 1 2\n", {"below 1 after the relative rule", 2, {}}},
        {tri + "f 2147483648 1 2\n", {"past int", 2, {}}},
        {tri + "f -2147483649 1 2\n", {"past int, negative", 2, {}}},
        {triUV + "f 1/0 2/1 3/2\n", {"texture index 0", 3, {}}},
        {tri + "vn 0 0 1\nf 1//-2 2//1 3//1\n", {"normal below 1 after the relative rule", 4, {}}},
        {tri + "f 1 x 3\n", {"a corner without a position", 2, {}}},
        // Numbers that are not finite are refused where the list reads them.
        {"v nan 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", {"a NaN position", 2, {}}},
        {"v 1e400 0 0\n", {"a position past the double range", 2, {}}},
        {"vt inf 0\n", {"an infinite texture coordinate", 3, {}}},
        {"vn 0 -inf 0\n", {"an infinite normal", 4, {}}},
        // The refusal names the line, the entry and the value.
        {"v 0 0 0\nv 1 -1e80 0\n",
         {"a position past the engine's limit", 2,
          [](const CMeshIO& io) {
              // Lines and entries are both counted from 1 in the message.
              EXPECT_EQ(
                  io.ReadProblem,
                  "line 2: position 2 has the coordinate -1e+80, beyond the 1e70 the engine computes with");
          }}},
        {"v 0 0 0\nvt 0 0\nvt nan 1\n",
         {"the NaN texture coordinate named", 3,
          [](const CMeshIO& io) {
              EXPECT_EQ(io.ReadProblem,
                        "line 3: texture coordinate 2 has the coordinate nan, not a finite number");
          }}},
        {tri + "f 1 2 9\n",
         {"the face corner past the positions named", 2,
          [](const CMeshIO& io) {
              // The corner is quoted as the file wrote it, 9, not as the zero-based id 8.
              EXPECT_EQ(io.ReadProblem,
                        "line 4: the face corner 9 names a position the file does not hold (3 so far)");
          }}},
        {"v 1e-400 +2 -3\n",
         {"below the range reads as 0; signs", 0,
          [](const CMeshIO& io) { EXPECT_EQ(io.XYZCoords[0], CVector3(0, 2, -3)); }}},
        {"vt 0.5 0.25\nvt 7\nvt 1 2 3\n",
         {"texture coordinates of two, one and three numbers", 0,
          [](const CMeshIO& io) {
              // A missing third number reads as 0. A line with a single number gives all zeros, so
              // its 7 is not kept.
              EXPECT_EQ(io.UVWCoords[0], CVector3(0.5, 0.25, 0));
              EXPECT_EQ(io.UVWCoords[1], CVector3(0, 0, 0));
              EXPECT_EQ(io.UVWCoords[2], CVector3(1, 2, 3));
          }}},
        {"v 1 2 \\\n3\n",
         {"a trailing backslash joins the next line", 0,
          [](const CMeshIO& io) {
              // The two lines must make one position; the ASSERT also guards the access to entry 0
              // below.
              ASSERT_EQ(io.XYZCoords.size(), 1u);
              EXPECT_EQ(io.XYZCoords[0], CVector3(1, 2, 3));
          }}},
        {"mtllib C:\\models\\a.mtl\nv 1 2 3\n",
         {"a backslash inside a line joins nothing", 0,
          [](const CMeshIO& io) {
              // Only a backslash at the end of a line joins, so the path survives whole and the v
              // line after it is still read as its own.
              EXPECT_EQ(io.MaterialLib, "C:\\models\\a.mtl");
              EXPECT_EQ(io.XYZCoords.size(), 1u);
          }}},
        {tri + "o part.1\nusemtl a.mtl\ng left arm.2\ns 4\nf 1 2 3\nusemtl\nf 1 2 3\n",
         {"names verbatim", 0,
          [](const CMeshIO& io) {
              // The keys are polygon indices: a name set before the first face is filed under 0.
              // The bare usemtl between the faces files an empty name under 1, which ends a.mtl
              // there.
              EXPECT_EQ(io.Objects.at(0), "part.1");
              EXPECT_EQ(io.Materials.at(0), "a.mtl");
              EXPECT_EQ(io.Groups.at(0), "left arm.2");
              EXPECT_EQ(io.SmoothingGroups.at(0), "4");
              EXPECT_EQ(io.Materials.at(1), "");
          }}},
        {Cat(kTri, "v\t1\t1\t1\nf\t1 2\t3  # a comment\n"),
         {"tabs and a comment after the corners", 0,
          [](const CMeshIO& io) {
              // Tabs separate the keyword and the numbers just as spaces do.
              EXPECT_EQ(io.XYZCoords[3], CVector3(1, 1, 1));
              EXPECT_EQ(IDsOf(io.PolyXYZIDs[0]), (U{0, 1, 2}));
          }}},
        {"v -0.5 -0.5 0\nv 0.5 -0.5 0\nv 0.5 0.5 0\nv -0.5 0.5 0\nv -0.5 -0.5 3\nv 0.5 -0.5 3\nv 0.5 0.5 3\n"
         "v -0.5 0.5 3\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 6/3 5/4\nf 2/1 3/2 7/3 6/4\n",
         {"fewer texture coordinates than positions are kept", 0,
          [](const CMeshIO& io) {
              // Eight positions share four texture coordinates, so the list must not be padded to
              // the length of the positions.
              EXPECT_EQ(io.UVWCoords.size(), 4u);
              EXPECT_EQ(IDsOf(io.PolyUVWIDs[1]), (U{0, 1, 2, 3}));
          }}},
        {tri + "vt 0 0\nf 1 2 3\nf 1/1 2/1 3\n",
         {"corners without texture share one per position", 0,
          [](const CMeshIO& io) {
              // Texture ids 1, 2, 3 made for positions 0, 1, 2 in order of first use, after the one read.
              EXPECT_EQ(io.UVWCoords.size(), 4u);
              EXPECT_EQ(IDsOf(io.PolyUVWIDs[0]), (U{1, 2, 3}));
              // Corners that name a coordinate use it, here id 0 twice; the third falls back on id
              // 3, already made for position 2 by the first face.
              EXPECT_EQ(IDsOf(io.PolyUVWIDs[1]), (U{0, 0, 3}));
          }}},
        {tri + "#OQDPROPERTIES_00 table {Mesh table {VertsUVW table {Selected ints {0 2 }}}}\nf 1 2 3\n",
         {"the property line", 0,
          [](const CMeshIO& io) {
              // The dotted path walks the nested tables of the line, one name for each level.
              EXPECT_EQ(io.Props.GetInts("Mesh.VertsUVW.Selected"), (std::vector<int>{0, 2}));
          }}},
        {tri + "#OQDPROPERTIES_00 table {Mesh table {\nf 1 2 3\n", {"a cut property line", 7, {}}},
        {tri + "#OQDPROPERTIES_00 int 5\n", {"a property line that is no table", 7, {}}},
        {tri + "#OQDPROPERTIES_00 table {} trailing\n", {"text after the property value", 7, {}}},
        {tri + "#OQDPROPERTIES_00 table {A doubles { r 99999999999 0 } }\n",
         {"a property run past what the line can hold", 7, {}}},
        {tri + "v " + std::string(1 << 20, ' ') + "4 5 6\nf -1 1 2\n",
         {"a long line", 0, [](const CMeshIO& io) { EXPECT_EQ(io.XYZCoords[3], CVector3(4, 5, 6)); }}},
    };
    CTempFolder dir("objreader");
    for (const auto& [text, c] : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object for each case, so data from one text cannot satisfy the checks of the
        // next.
        CMeshIO io;
        // EXPECT rather than ASSERT lets the remaining cases run after a mismatch; the trace above
        // names the failing one.
        EXPECT_EQ(Read(dir, text, io), c.code);
        // Calling an empty std::function throws, so rows without a check are skipped.
        if (c.check)
            c.check(io);
    }
}

TEST(ObjReader, CrLfReadsLikeLf) {
    const std::string lf = "mtllib a b.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nusemtl red\n"
                           "g top\nf 1/1 2/2 3/3\n#OQDPROPERTIES_00 table {Mesh table {VertsUVW table "
                           "{Selected ints {1 }}}}\n";
    std::string crlf;
    // Each line feed becomes CR LF and every other character passes unchanged, so the two texts
    // differ in nothing but their line ends.
    for (const char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    CTempFolder dir("crlf");
    CMeshIO a, b;
    // Both reads must succeed first, since two objects left empty by failures would also compare
    // equal.
    ASSERT_EQ(Read(dir, lf, a), 0);
    ASSERT_EQ(Read(dir, crlf, b), 0);
    // Comparing with the literal shows that the space in the name is kept; the next line then
    // shows that no carriage return clings to the other.
    EXPECT_EQ(a.MaterialLib, "a b.mtl");
    EXPECT_EQ(b.MaterialLib, a.MaterialLib);
    EXPECT_EQ(b.Materials, a.Materials);
    EXPECT_EQ(b.Groups, a.Groups);
    EXPECT_EQ(b.UVWCoords, a.UVWCoords);
    EXPECT_EQ(b.Props, a.Props);
}

TEST(ObjReader, MissingFileAndFolderAnswerCodeOneEmpty) {
    CTempFolder dir("objmissing");
    for (const std::string& path : {dir / "none.obj", dir.path.string()}) {
        CMeshIO io;
        // A position put in beforehand shows that a failed read still clears what the object held.
        io.XYZCoords.emplace_back(1, 2, 3);
        EXPECT_EQ(io.ReadObjFile(path), 1) << path;
        EXPECT_TRUE(io.XYZCoords.empty());
    }
}

TEST(ObjReader, LeavesTheNumericLocaleAlone) {
    // Copied into a string, because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // The platform must provide this locale; otherwise setlocale changes nothing and the
    // comparison below meets the old name.
    std::setlocale(LC_NUMERIC, "C.utf8");
    CTempFolder dir("objlocale");
    CMeshIO io;
    EXPECT_EQ(Read(dir, "v 0.5 1 2\n", io), 0);
    // The writer is run as well, so the check below covers both directions.
    EXPECT_EQ(io.WriteObjFile(dir / "out.obj"), 0);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C.utf8");
    // The locale belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    std::setlocale(LC_NUMERIC, before.c_str());
}
