// uvsolve-run --seams on CGAL demo meshes without UVs: the cut leaves only disk islands, which
// unfold and pack with no flipped triangle and no overlap (CGAL's triangle tests on the layout), in
// an OBJ that tinyobjloader reads.

#include "MeshFileTestUtil.h"
#include "SeamTestUtil.h"

#include <CGAL/box_intersection_d.h>
#include <CGAL/intersections.h>
#include <tiny_obj_loader.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <numeric>
#include <set>

using namespace NOMD;
using namespace NOMD::test;

namespace {

struct SLayout {
    std::vector<CgalKernel::Point_2> uv;
    std::vector<std::array<int, 3>> tris; // texture vertex ids
};

SLayout ReadLayout(const std::string& path) {
    tinyobj::ObjReader reader;
    tinyobj::ObjReaderConfig config;
    config.triangulate = true;
    EXPECT_TRUE(reader.ParseFromFile(path, config)) << reader.Error();
    SLayout l;
    const auto& t = reader.GetAttrib().texcoords;
    for (std::size_t i = 0; i + 1 < t.size(); i += 2)
        l.uv.emplace_back(t[i], t[i + 1]);
    for (const auto& shape : reader.GetShapes())
        for (std::size_t f = 0; f + 2 < shape.mesh.indices.size(); f += 3)
            l.tris.push_back({shape.mesh.indices[f].texcoord_index, shape.mesh.indices[f + 1].texcoord_index,
                              shape.mesh.indices[f + 2].texcoord_index});
    return l;
}

// Per component of the texture mesh (triangles joined through texture edges): V - E + F.
std::vector<int> EulerCharacteristics(const SLayout& l) {
    std::vector<int> parent(l.uv.size());
    std::iota(parent.begin(), parent.end(), 0);
    const auto find = [&](int x) {
        while (parent[x] != x)
            x = parent[x] = parent[parent[x]];
        return x;
    };
    std::set<std::pair<int, int>> edges;
    for (const auto& t : l.tris)
        for (int k = 0; k < 3; ++k) {
            const int a = t[k], b = t[(k + 1) % 3];
            edges.insert({std::min(a, b), std::max(a, b)});
            parent[find(a)] = find(b);
        }
    std::map<int, int> chi;
    std::set<int> used;
    for (const auto& t : l.tris) {
        ++chi[find(t[0])];
        used.insert(t.begin(), t.end());
    }
    for (const int v : used)
        ++chi[find(v)];
    for (const auto& e : edges)
        --chi[find(e.first)];
    std::vector<int> out;
    for (const auto& [root, c] : chi)
        out.push_back(c);
    return out;
}

// Pairs of triangles sharing no texture vertex whose interiors meet, and triangles turned clockwise.
void CheckLayout(const SLayout& l, const std::string& name) {
    using Triangle = CgalKernel::Triangle_2;
    using Box = CGAL::Box_intersection_d::Box_with_handle_d<double, 2, std::size_t,
                                                            CGAL::Box_intersection_d::ID_EXPLICIT>;
    std::vector<Triangle> tris;
    std::vector<Box> boxes;
    unsigned flipped = 0;
    for (std::size_t i = 0; i < l.tris.size(); ++i) {
        tris.emplace_back(l.uv[l.tris[i][0]], l.uv[l.tris[i][1]], l.uv[l.tris[i][2]]);
        flipped += tris.back().orientation() != CGAL::COUNTERCLOCKWISE;
        boxes.emplace_back(tris.back().bbox(), i);
    }
    EXPECT_EQ(flipped, 0u) << name;
    unsigned overlaps = 0;
    CGAL::box_self_intersection_d(boxes.begin(), boxes.end(), [&](const Box& a, const Box& b) {
        const auto& ta = l.tris[a.handle()];
        const auto& tb = l.tris[b.handle()];
        for (const int x : ta)
            for (const int y : tb)
                if (x == y)
                    return;
        overlaps += CGAL::do_intersect(tris[a.handle()], tris[b.handle()]);
    });
    EXPECT_EQ(overlaps, 0u) << name;
    for (const auto& p : l.uv) {
        EXPECT_GE(p.x(), -1e-9) << name;
        EXPECT_LE(p.x(), 1 + 1e-9) << name;
        EXPECT_GE(p.y(), -1e-9) << name;
        EXPECT_LE(p.y(), 1 + 1e-9) << name;
    }
}

} // namespace

TEST(SeamsRun, UnwrapsMeshesWithoutUVsIntoDisks) {
    CTempFolder dir("seamsrun");
    // The elephant is closed with three handles: the tree and network finders find nothing on it at
    // their defaults, and Manufactured sees one patch but cuts the handles; all end in disks.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"elephant.off", "organic"},      {"mannequin-devil.off", "organic"}, {"fandisk.off", "manufactured"},
        {"elephant.off", "manufactured"}, {"elephant.off", "tree"},           {"elephant.off", "network"}};
    for (const auto& [mesh, kind] : cases) {
        SCOPED_TRACE(mesh + " " + kind);
        const SSoup soup = ReadOffSoup(DemoMesh(mesh));
        ASSERT_FALSE(soup.polygons.empty());
        const std::string in = dir / (mesh + ".obj"), out = dir / (mesh + "." + kind + ".obj");
        WriteObjSoup(soup, in);
        std::string output;
        ASSERT_EQ(RunProgram({UVSOLVE_RUN, in, "-o", out, "--seams", kind}, output, dir / "run.log"), 0)
            << output;
        EXPECT_NE(output.find("Pack: done"), std::string::npos) << output;
        EXPECT_EQ(output.find("found no seam") != std::string::npos, kind == "tree" || kind == "network")
            << output;
        const SLayout layout = ReadLayout(out);
        EXPECT_EQ(layout.tris.size(), soup.polygons.size());
        for (const int chi : EulerCharacteristics(layout))
            EXPECT_EQ(chi, 1) << "an island that is not a disk";
        CheckLayout(layout, mesh);
    }
    // The devil cut through a Select task of its own: disks only.
    const SSoup devil = ReadOffSoup(DemoMesh("mannequin-devil.off"));
    WriteObjSoup(devil, dir / "devil.obj");
    std::string cut;
    ASSERT_EQ(RunProgram({UVSOLVE_RUN, dir / "devil.obj", "-o", dir / "devil.cut.obj", "--cut", "--task",
                          "Select={PrimType string \"Edge\" Organic table {} Select bool true "
                          "ReturnEdgesSel bool true }"},
                         cut, dir / "run.log"),
              0)
        << cut;
    const std::vector<int> chi = EulerCharacteristics(ReadLayout(dir / "devil.cut.obj"));
    EXPECT_FALSE(chi.empty());
    for (const int c : chi)
        EXPECT_EQ(c, 1) << "an island that is not a disk";

    // An unknown kind is refused.
    std::string output;
    EXPECT_EQ(
        RunProgram({UVSOLVE_RUN, dir / "elephant.off.obj", "--seams", "blobby"}, output, dir / "run.log"), 1);
    EXPECT_NE(output.find("unknown seam finder blobby"), std::string::npos) << output;
}

TEST(SeamsRun, AnIslandThatIsNoDiskIsLeftAsItIs) {
    // A closed cube whose file UVs make each face an island of its own: the finder sees six disks and
    // cuts nothing, and the cut, on the positions, joins them into one closed island again. It is
    // named, and neither unfolded nor packed: its texture corners keep the positions they started at.
    CTempFolder dir("seamsrun-closed");
    {
        std::ofstream cube(dir / "cube.obj");
        cube << "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
                "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                "f 4/1 3/2 2/3 1/4\nf 5/1 6/2 7/3 8/4\nf 1/1 2/2 6/3 5/4\nf 2/1 3/2 7/3 6/4\n"
                "f 3/1 4/2 8/3 7/4\nf 4/1 1/2 5/3 8/4\n";
    }
    std::string output;
    ASSERT_EQ(RunProgram({UVSOLVE_RUN, dir / "cube.obj", "-o", dir / "out.obj", "--seams", "manufactured"},
                         output, dir / "run.log"),
              0)
        << output;
    EXPECT_NE(output.find("1 island(s) the seams leave are not disks (0)"), std::string::npos) << output;
    tinyobj::ObjReader reader;
    ASSERT_TRUE(reader.ParseFromFile(dir / "out.obj")) << reader.Error();
    const auto& xyz = reader.GetAttrib().vertices;
    const auto& uv = reader.GetAttrib().texcoords;
    for (const auto& shape : reader.GetShapes())
        for (const auto& corner : shape.mesh.indices) {
            EXPECT_EQ(uv[2 * std::size_t(corner.texcoord_index)], xyz[3 * std::size_t(corner.vertex_index)]);
            EXPECT_EQ(uv[2 * std::size_t(corner.texcoord_index) + 1],
                      xyz[3 * std::size_t(corner.vertex_index) + 1]);
        }
}
