/*
 * Checks the OBJ reader from both ends. Small texts go through a temporary file into ReadObj, and
 * the resulting mesh description is compared field by field, then turned into a triangle mesh. A
 * second table of faulty texts must each be refused with an error made of the file's path, the
 * line and the cause.
 */
#include "platform/zarnhost/objreader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

// The name depends only on the process id, so a second call overwrites the first file; each test
// removes its file before writing another. Binary mode keeps the \r\n in the text as written.
std::filesystem::path Write(const std::string& text) {
    const auto file =
        std::filesystem::temp_directory_path() / ("zarn_obj_" + std::to_string(::getpid()) + ".obj");
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

} // namespace

TEST(ObjReader, ReadsPolygonsChannelsNormalsAndMaterials) {
    const auto file = Write("# a quad and a triangle\r\n"
                            "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0 0.5 0.5 0.5\n"
                            "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                            "vn 0 0 1\n"
                            "o thing\ng group\nmtllib x.mtl\n"
                            "usemtl red\ns 2\nf 1/1/1 2/2/1 3/3/1 4/4/1\n"
                            "usemtl blue\ns off\nf -4/-4/-1 -2/-2/-1 -1/-1/-1\n"
                            "usemtl red\nf 1/1/1 3/3/1 4/4/1\n");
    zarnhost::MeshDescription mesh;
    std::string error;
    ASSERT_TRUE(zarnhost::ReadObj(file, mesh, error)) << error;
    ASSERT_EQ(mesh.verts.size(), 4u);
    ASSERT_EQ(mesh.polygons.size(), 3u);
    EXPECT_EQ(mesh.polygons[0].v.size(), 4u);
    // Negative indices count back from the last element read so far: with four vertices, -4, -2
    // and -1 become 0, 2 and 3.
    EXPECT_EQ(mesh.polygons[1].v, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(mesh.polygons[0].smGroup, 2u);
    EXPECT_EQ(mesh.polygons[1].smGroup, 0u);
    EXPECT_EQ(mesh.polygons[1].matId, 1);
    // Ids go by first use of a name: red is 0, blue is 1, and the second usemtl red finds 0 again.
    EXPECT_EQ(mesh.polygons[2].matId, 0);
    ASSERT_EQ(mesh.channels.count(1), 1u);
    EXPECT_EQ(mesh.channels[1].faces[1], (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(mesh.normals.size(), 1u);
    EXPECT_TRUE(mesh.Check().empty()) << mesh.Check();

    Mesh tri;
    mesh.ToMesh(tri);
    // The quad gives two triangles and the two triangles one each, so 4 faces.
    EXPECT_EQ(tri.getNumFaces(), 4);
    ASSERT_NE(tri.GetSpecifiedNormals(), nullptr);
    EXPECT_EQ(tri.GetSpecifiedNormals()->GetNumFaces(), 4);
    EXPECT_EQ(tri.faces[0].getEdgeVis(2), 0); // the diagonal inside the quad is hidden
    std::filesystem::remove(file);
}

TEST(ObjReader, MalformedFilesNameTheLine) {
    struct Case {
        std::string text;
        std::string error;
    };
    // Indices are 1-based in the file, so 0 is refused, and with one vertex -2 would land before
    // the first. The message quotes the index as written, even one too large for 32 bits.
    const Case cases[] = {
        {"v 0 0\n", ":1: too few coordinates"},
        {"v 0 0 x\n", ":1: not a finite number: x"},
        {"v 0 0 1e999\n", ":1: not a finite number: 1e999"},
        {"v 0 0 nan\n", ":1: not a finite number: nan"},
        {"v 0 0 0\nv 1 0 0\nf 1 2\n", ":3: a face needs at least 3 corners"},
        {"v 0 0 0\nf 1 2 3\n", ":2: vertex index 2 is out of range"},
        {"v 0 0 0\nf 0 1 1\n", ":2: vertex index 0 is out of range"},
        {"v 0 0 0\nf -2 1 1\n", ":2: vertex index -2 is out of range"},
        {"v 0 0 0\nf 1 1 99999999999999\n", ":2: vertex index 99999999999999 is out of range"},
        {"v 0 0 0\nvt 0 0\nf 1/1 1/2 1/1\n", ":3: texture index 2 is out of range"},
        {"v 0 0 0\nvt 0 0\nf 1/1 1 1/1\n", ":3: texture indices on some corners only"},
        {"v 0 0 0\nf 1//1 1 1\n", ":2: normal index 1 is out of range"},
        {"vn 0 0 1 1\n", ":1: too many coordinates"},
        {"s x\n", ":1: bad smoothing group: x"},
    };
    for (const auto& c : cases) {
        const auto file = Write(c.text);
        zarnhost::MeshDescription mesh;
        std::string error;
        EXPECT_FALSE(zarnhost::ReadObj(file, mesh, error)) << c.text;
        // The whole message is compared, so the path must come first, just as it was passed in.
        EXPECT_EQ(error, file.string() + c.error);
        std::filesystem::remove(file);
    }
    zarnhost::MeshDescription mesh;
    std::string error;
    EXPECT_FALSE(zarnhost::ReadObj("/nonexistent/a.obj", mesh, error));
    EXPECT_EQ(error, "/nonexistent/a.obj: cannot be opened");
}
