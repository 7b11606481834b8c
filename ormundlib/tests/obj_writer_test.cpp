// The OBJ writers: number forms, the face line every polygon keeps, the blocks of an empty data,
// the layout writer's keywords and frame, a failed write that leaves the old file, and the reader
// reading back what the writer wrote.

#include "MeshFileTestUtil.h"
#include "ormundlib/mesh/MeshIDs.h"
#include "ormundlib/meshio/CMeshIO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <limits>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace NOMD;
using namespace NOMD::test;

namespace {

CMeshIO::IDs Ids(std::initializer_list<unsigned> l) {
    CMeshIO::IDs ids;
    for (const unsigned v : l)
        ids.push_back(v);
    return ids;
}

// The lines of the text from the first one starting with the prefix up to the one starting with end.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t a = text.find(from);
    const std::size_t b = text.find(to, a);
    return a == std::string::npos || b == std::string::npos ? std::string() : text.substr(a, b - a);
}

CMeshIO Triangle() {
    CMeshIO io;
    io.Clear();
    io.XYZCoords = {CVector3(0.1, 2, -3.25), CVector3(1234567.89, 0, 0), CVector3(0, 1, 0)};
    io.UVWCoords = {CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 1, 0)};
    io.PolyXYZIDs = {Ids({0, 1, 2})};
    io.PolyUVWIDs = {Ids({0, 0, 0})};
    return io;
}

} // namespace

TEST(ObjWriter, ShortestNumbersAndTheFaceForms) {
    CMeshIO io = Triangle();
    std::string text = io.ObjText();
    EXPECT_NE(text.find("\nv 0.1 2 -3.25\n"), std::string::npos);
    EXPECT_NE(text.find("\nv 1234567.89 0 0\n"), std::string::npos);
    EXPECT_NE(text.find("\nf 1/1 2/1 3/1 \n"), std::string::npos);
    // Every polygon keeps a face line, in the richest form it has: an unmapped polygon's positions,
    // a polygon whose texture corners do not match without them, normals where they pair.
    io.XYZCoords.emplace_back(5, 5, 5);
    io.PolyXYZIDs.push_back(Ids({0, 1, 2, 3}));
    io.PolyUVWIDs.push_back(Ids({0, 1, 2}));
    io.PolyXYZIDs.push_back(Ids({3, 2, 1}));
    io.PolyUVWIDs.push_back(CMeshIO::IDs());
    text = io.ObjText();
    EXPECT_NE(text.find("\nf 1 2 3 4 \n"), std::string::npos);
    EXPECT_NE(text.find("\nf 4 3 2 \n"), std::string::npos);
    io.NormalCoords = {CVector3(0, 0, 1)};
    io.PolyNormalIDs = {Ids({0, 0, 0}), Ids({0, 0, 0, 0}), Ids({0, 0})};
    text = io.ObjText();
    EXPECT_NE(text.find("\nf 1/1/1 2/1/1 3/1/1 \n"), std::string::npos);
    EXPECT_NE(text.find("\nf 1//1 2//1 3//1 4//1 \n"), std::string::npos);
    EXPECT_NE(text.find("\nf 4 3 2 \n"), std::string::npos);
}

TEST(ObjWriter, EmptyDataBlocks) {
    CMeshIO cleared;
    cleared.Clear();
    const std::string text = cleared.ObjText();
    EXPECT_EQ(text.rfind("#File written by VUDUZAZER. Compilation :", 0), 0u);
    EXPECT_NE(text.find("\nmtllib \n#begin vertices\n#end vertices\n\n#begin 0 textures vertices \n"
                        "#end 0 textures vertices \n\n#begin 0 normals \n#end 0 normals \n\n#begin 0 faces\n"
                        "#end 0 faces\n\n#begin properties\n#OQDPROPERTIES_00 table {}\n#end properties\n\n"
                        "#begin 0 fatal error vertex (that Ormund cannot handle)\n"
                        "#end 0 fatal error vertex (that Ormund cannot handle)\n\n"
                        "#begin 0 error vertex\n#end 0 error vertex\n"),
              std::string::npos)
        << text;
    // Data whose property value is no table writes no property block.
    EXPECT_EQ(CMeshIO().ObjText().find("properties"), std::string::npos);
}

TEST(ObjWriter, LayoutKeywordsFrameAndNormals) {
    CMeshIO io = Triangle();
    io.MaterialLib = "v 1 2";
    io.Materials[0] = "v 3 4";
    io.PolyUVWIDs = {Ids({0, 1, 2})};
    // Without a box no frame; the engine's all-zero box is a box like any other.
    std::string text = io.LayoutObjText(std::nullopt);
    EXPECT_NE(text.find("\nmtllib v 1 2\n"), std::string::npos);
    EXPECT_NE(text.find("\nusemtl v 3 4\n"), std::string::npos);
    EXPECT_EQ(Between(text, "#begin vertices", "#end vertices"),
              "#begin vertices\nv 0 0 0\nv 1 0 0\nv 0 1 0\n");
    EXPECT_NE(text.find("\nf 1 2 3 \n#end 1 faces"), std::string::npos);
    text = io.LayoutObjText(CBox2D(0, 2, 0, 1));
    EXPECT_NE(text.find("\nv 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\n#end vertices"), std::string::npos);
    EXPECT_NE(text.find("\nf 4 5 6 7\n"), std::string::npos);
    // "//" only names a normal that is written: the frame's joins the others.
    io.NormalCoords = {CVector3(0, 0, 1)};
    io.PolyNormalIDs = {Ids({0, 0, 0})};
    text = io.LayoutObjText(CBox2D(0, 2, 0, 1));
    EXPECT_NE(text.find("\nvn 0 0 1\nvn 0 0 1\n#end 1 normals"), std::string::npos);
    EXPECT_NE(text.find("\nf 1//1 2//1 3//1 \n"), std::string::npos);
    EXPECT_NE(text.find("\nf 4//2 5//2 6//2 7//2\n"), std::string::npos);
    // A box with a NaN bound frames nothing.
    EXPECT_EQ(io.LayoutObjText(CBox2D(0, std::nan(""), 0, 1)).find("\nf 4"), std::string::npos);
}

TEST(ObjWriter, AFailedWriteLeavesTheOldFile) {
    CTempFolder dir("objwrite");
    const CMeshIO io = Triangle();
    EXPECT_EQ(io.WriteObjFile(dir / "missing/out.obj"), 1);
    const std::string path = dir / "out.obj";
    WriteFile(path, "old bytes");
    // A write that fails after the file was opened: the file size limit of a child process.
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(io.WriteObjFile(path));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadFile(path), "old bytes");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
    EXPECT_EQ(io.WriteObjFile(path, std::nullopt), 0);
    EXPECT_EQ(ReadFile(path), io.LayoutObjText(std::nullopt));
}

TEST(ObjWriter, WrittenThenReadKeepsEverything) {
    CMeshIO io;
    io.Clear();
    std::mt19937 random(7);
    std::uniform_real_distribution<double> any(-1e6, 1e6);
    for (int i = 0; i < 200; ++i) {
        io.XYZCoords.emplace_back(any(random), any(random) * 1e-9, std::nextafter(1.0, 2.0) * i);
        io.UVWCoords.emplace_back(any(random) * 1e-7, 0.1 * i, -0.0);
        io.NormalCoords.emplace_back(0, 0, 1.0 / (i + 1));
    }
    for (unsigned p = 0; p < 60; ++p) {
        io.PolyXYZIDs.push_back(Ids({p, p + 1, p + 2, p + 3}));
        io.PolyUVWIDs.push_back(Ids({p + 3, p + 2, p + 1, p}));
        io.PolyNormalIDs.push_back(Ids({p, p, p, p}));
    }
    io.MaterialLib = "lib.mtl";
    io.Objects = {{0, "body.1"}};
    io.Materials = {{0, "a:b"}, {10, "c.d"}};
    io.Groups = {{0, "left arm"}, {30, "right"}};
    io.SmoothingGroups = {{0, "1"}, {20, "off"}};
    io.Props.Add("Mesh.VertsUVW.Selected", CRef(std::vector<int>{1, 5}, none));
    io.Props.Add("Mesh.Maps.Heat.Data", CRef(std::vector<double>{0.1, 1e-300}, none));
    CTempFolder dir("objroundtrip");
    ASSERT_EQ(io.WriteObjFile(dir / "a.obj"), 0);
    CMeshIO back;
    ASSERT_EQ(back.ReadObjFile(dir / "a.obj"), 0);
    EXPECT_EQ(back.XYZCoords, io.XYZCoords);
    EXPECT_EQ(back.UVWCoords, io.UVWCoords);
    EXPECT_EQ(back.NormalCoords, io.NormalCoords);
    ASSERT_EQ(back.PolyXYZIDs.size(), io.PolyXYZIDs.size());
    for (std::size_t p = 0; p < io.PolyXYZIDs.size(); ++p) {
        EXPECT_EQ(IDsOf(back.PolyXYZIDs[p]), IDsOf(io.PolyXYZIDs[p]));
        EXPECT_EQ(IDsOf(back.PolyUVWIDs[p]), IDsOf(io.PolyUVWIDs[p]));
        EXPECT_EQ(IDsOf(back.PolyNormalIDs[p]), IDsOf(io.PolyNormalIDs[p]));
    }
    EXPECT_EQ(back.MaterialLib, io.MaterialLib);
    EXPECT_EQ(back.Objects, io.Objects);
    EXPECT_EQ(back.Materials, io.Materials);
    EXPECT_EQ(back.Groups, io.Groups);
    EXPECT_EQ(back.SmoothingGroups, io.SmoothingGroups);
    EXPECT_EQ(back.Props, io.Props);
}
