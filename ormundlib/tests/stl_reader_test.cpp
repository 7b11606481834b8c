// The STL reader: welding and its numbering, the kind told by the file's size (a binary header that
// starts with "solid"), indented and CR LF ASCII files, and the malformed cases.

#include "MeshFileTestUtil.h"
#include "ormundlib/meshio/CMeshIO.h"
#include "ormundlib/util/CEx.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace NOMD;
using namespace NOMD::test;

namespace {

using U = std::vector<unsigned>;

// Two triangles sharing the edge (1, 0, 0) - (0, 1, 0).
const char* const kAscii =
    "solid two\n"
    "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n"
    "endfacet\n"
    "facet normal 0 0 1\nouter loop\nvertex 1 0 0\nvertex 1 1 0\nvertex 0 1 0\nendloop\n"
    "endfacet\nendsolid two\n";

// Lays out a binary STL by hand: 80 header bytes, a 4-byte count, then 50 bytes for each triangle.
// The count is a parameter of its own and is not checked against the list, so a test can write a
// file whose count does not fit its size. Each inner vector must hold at least nine floats, since
// 36 bytes are read from it.
std::string Binary(const std::string& header, const std::vector<std::vector<float>>& triangles,
                   std::int32_t count) {
    std::string bytes(80, '\0');
    // A short header keeps its zero padding and a long one is cut at 80 bytes, so the count starts
    // at offset 80 either way.
    std::memcpy(bytes.data(), header.data(), std::min<std::size_t>(header.size(), 80));
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    for (const std::vector<float>& t : triangles) {
        const float normal[3] = {0, 0, 1};
        bytes.append(reinterpret_cast<const char*>(normal), 12);
        bytes.append(reinterpret_cast<const char*>(t.data()), 36);
        // Two more bytes end the record: 12 + 36 + 2 = 50. Two triangles thus give 84 + 2 * 50 =
        // 184 bytes.
        bytes.append(2, '\0');
    }
    return bytes;
}

const std::vector<std::vector<float>> kTwo = {{0, 0, 0, 1, 0, 0, 0, 1, 0}, {1, 0, 0, 1, 1, 0, 0, 1, 0}};

void ExpectTwoTriangles(const CMeshIO& io) {
    ASSERT_EQ(io.XYZCoords.size(), 4u);
    // Numbered in descending (x, y, z): (1, 1, 0), (1, 0, 0), (0, 1, 0), (0, 0, 0).
    EXPECT_EQ(io.XYZCoords[0], CVector3(1, 1, 0));
    EXPECT_EQ(io.XYZCoords[3], CVector3(0, 0, 0));
    ASSERT_EQ(io.PolyXYZIDs.size(), 2u);
    // The corners (0, 0, 0), (1, 0, 0), (0, 1, 0) become 3, 1, 2 in the descending numbering. Both
    // triangles name 1 and 2, which shows that the shared edge was welded: six corners, four
    // points.
    EXPECT_EQ(IDsOf(io.PolyXYZIDs[0]), (U{3, 1, 2}));
    EXPECT_EQ(IDsOf(io.PolyXYZIDs[1]), (U{1, 0, 2}));
    EXPECT_EQ(io.UVWCoords, io.XYZCoords);
    EXPECT_EQ(IDsOf(io.PolyUVWIDs[1]), IDsOf(io.PolyXYZIDs[1]));
}

// The lines indented, their words apart by runs of blanks and tabs, a blank at the end, CR LF.
std::string Indented(const std::string& text) {
    std::string out, line;
    for (const char c : text) {
        if (c != '\n') {
            line += c == ' ' ? std::string(" \t ") : std::string(1, c);
            continue;
        }
        // Only the "solid" line stays at the left margin. A line is written when its newline is
        // met, so text after the last newline would be lost.
        out += (line.rfind("solid", 0) == 0 ? "" : "    ") + line + " \r\n";
        line.clear();
    }
    return out;
}

std::string Thrown(CMeshIO& io, const std::string& path) {
    try {
        io.ReadStlFile(path);
    } catch (const CEx& e) {
        return e.what();
    }
    // A text that matches none of the expected messages, so a read that succeeds fails the
    // comparison and shows up in its output.
    return "(nothing thrown)";
}

} // namespace

TEST(StlReader, AsciiAndBinaryWeldTheSame) {
    CTempFolder dir("stl");
    const std::vector<std::pair<const char*, std::string>> files = {
        {"ascii", kAscii},
        {"ascii indented, CR LF, runs of blanks", Indented(kAscii)},
        {"ascii after blank lines", "\n  \n" + Indented(kAscii)},
        {"binary", Binary("made by a test", kTwo, 2)},
        {"binary whose header starts with solid", Binary("solid two", kTwo, 2)},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        WriteFile(dir / "a.stl", bytes);
        CMeshIO io;
        // Zero is the result of a read that worked; the same four points and two triangles are
        // then expected whatever the format.
        ASSERT_EQ(io.ReadStlFile(dir / "a.stl"), 0);
        ExpectTwoTriangles(io);
    }
}

TEST(StlReader, EmptyFiles) {
    CTempFolder dir("stlempty");
    // A negative count with no triangle data reads as an empty mesh, even under a header that
    // starts with "solid".
    for (const std::string& bytes :
         {Binary("", {}, 0), Binary("solid", {}, -5), std::string("solid x\nendsolid x\n")}) {
        WriteFile(dir / "a.stl", bytes);
        CMeshIO io;
        EXPECT_EQ(io.ReadStlFile(dir / "a.stl"), 0);
        EXPECT_TRUE(io.PolyXYZIDs.empty());
    }
    CMeshIO io;
    // A file that is not there is told by the return value 1, not by an exception, unlike
    // malformed content.
    EXPECT_EQ(io.ReadStlFile(dir / "none.stl"), 1);
}

TEST(StlReader, MalformedFilesRaise) {
    // A well-formed file of 184 bytes. One case below drops its last byte; another claims
    // 0x7FFFFFFF triangles, whose size at 50 bytes each does not fit in 32 bits.
    const std::string twoBinary = Binary("x", kTwo, 2);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"solidary\n", "File should begin with solid [name]."},
        {"solid\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nendloop\n", "A triangle should have 3 vertices."},
        {"solid\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 1 1 0\nvertex 1 1 1\nendloop\n",
         "A triangle should have 3 vertices."},
        {"solid\nouter loop\nvertex 0 0\n", "A vertex should have 3 coordinates."},
        {"solid\nouter loop\nvertex 0 nan 0\n", "STL vertex 1 has the coordinate nan, not a finite number"},
        {"solid\nouter loop\nvertex 0 0 0\nvertex 0 -1e90 0\n",
         "STL vertex 2 has the coordinate -1e+90, beyond"},
        {twoBinary.substr(0, twoBinary.size() - 1), "size does not match its triangle count"},
        {Binary("x", kTwo, 0x7FFFFFFF), "size does not match its triangle count"},
        {Binary("x", {{0, 0, 0, std::numeric_limits<float>::infinity(), 0, 0, 0, 1, 0}}, 1),
         "not a finite number"},
        {"", "too short"},
    };
    CTempFolder dir("stlbad");
    for (const auto& [bytes, message] : cases) {
        SCOPED_TRACE(message);
        WriteFile(dir / "a.stl", bytes);
        CMeshIO io;
        // Only a part of the message has to match, so the table can leave out wording that
        // follows, as after "beyond".
        EXPECT_NE(Thrown(io, dir / "a.stl").find(message), std::string::npos);
    }
}

TEST(StlReader, EndsolidAloneDoesNotStop) {
    CTempFolder dir("stlend");
    std::string text = kAscii;
    text.insert(text.find("facet", 20), "endsolid\n");
    WriteFile(dir / "a.stl", text);
    CMeshIO io;
    ASSERT_EQ(io.ReadStlFile(dir / "a.stl"), 0);
    EXPECT_EQ(io.PolyXYZIDs.size(), 2u);
}
