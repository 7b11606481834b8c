// What an export carries, read back from the written file: where every vertex is, which material a
// face has, what the nodes are named and the colours and extensions of materials; through real
// processes, checked against the host's own scene where it has the answer.

#include "export/sceneship/tests/end_to_end.h"
#include "platform/zarnhost/sceneloader.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"
#include "platform/ztrimesh/triobject.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <set>

using namespace sceneship_test;

namespace {

using Vec = std::array<double, 3>;
using Mat = std::array<double, 16>; // column-major

// The two chunks of a binary glTF file: the parsed JSON, and the raw bytes that its buffer views
// point into.
struct Glb {
    nlohmann::json json;
    std::string bin;
};

// A GLB starts with a 12-byte header, and each chunk has an 8-byte header of length and type, so
// the JSON text starts at byte 20. With a JSON length of 100, the binary chunk's length is at byte
// 120 and its data at 128. The lengths are copied straight into integers, which relies on a
// little-endian machine, as GLB stores them in that order.
Glb ReadGlb(const fs::path& file) {
    const std::string bytes = ReadText(file);
    Glb glb;
    std::uint32_t jsonLength = 0, binLength = 0;
    // Anything shorter cannot hold both headers; the caller then gets a null JSON value and no
    // bytes.
    if (bytes.size() < 20)
        return glb;
    std::memcpy(&jsonLength, bytes.data() + 12, 4);
    glb.json = nlohmann::json::parse(bytes.substr(20, jsonLength));
    // The binary chunk is optional, so `bin` stays empty when the file ends after the JSON.
    if (bytes.size() >= 28 + jsonLength) {
        std::memcpy(&binLength, bytes.data() + 20 + jsonLength, 4);
        glb.bin = bytes.substr(28 + jsonLength, binLength);
    }
    return glb;
}

// Reads an accessor as three 32-bit floats per element from the GLB's own binary chunk, so it
// suits POSITION data and not indices.
std::vector<Vec> Positions(const Glb& glb, int accessorIndex) {
    const auto& accessor = glb.json["accessors"][std::size_t(accessorIndex)];
    const auto& view = glb.json["bufferViews"][accessor["bufferView"].get<std::size_t>()];
    // Without a stride the points are packed: three floats of 4 bytes are 12. With a stride of 24,
    // a view offset of 96 and an accessor offset of 12, point 2 is read at 96 + 12 + 48 = 156.
    const std::size_t stride = view.value("byteStride", std::size_t(12));
    const std::size_t start =
        view.value("byteOffset", std::size_t(0)) + accessor.value("byteOffset", std::size_t(0));
    std::vector<Vec> points;
    for (std::size_t i = 0; i < accessor["count"].get<std::size_t>(); ++i) {
        float xyz[3];
        std::memcpy(xyz, glb.bin.data() + start + i * stride, sizeof xyz);
        points.push_back({xyz[0], xyz[1], xyz[2]});
    }
    return points;
}

// A primitive's triangles, three corners each, through its index accessor.
std::vector<std::array<Vec, 3>> Triangles(const Glb& glb, const nlohmann::json& primitive) {
    const std::vector<Vec> points = Positions(glb, primitive["attributes"]["POSITION"].get<int>());
    const auto& accessor = glb.json["accessors"][primitive["indices"].get<std::size_t>()];
    const auto& view = glb.json["bufferViews"][accessor["bufferView"].get<std::size_t>()];
    const std::size_t start =
        view.value("byteOffset", std::size_t(0)) + accessor.value("byteOffset", std::size_t(0));
    const int type = accessor["componentType"].get<int>();
    // In glTF 5125 is an unsigned int and 5123 an unsigned short; the remaining index type is the
    // unsigned byte.
    const std::size_t size = type == 5125 ? 4 : type == 5123 ? 2 : 1;
    std::vector<std::array<Vec, 3>> triangles;
    // Takes the indices as a plain triangle list, not a strip or fan. The bound drops an
    // incomplete last group: 7 indices give 2 triangles.
    for (std::size_t i = 0; i + 2 < accessor["count"].get<std::size_t>(); i += 3) {
        std::array<Vec, 3> t;
        for (std::size_t k = 0; k < 3; ++k) {
            // Must start at zero, because the copy fills only the low 1 or 2 bytes for the smaller
            // index types.
            std::uint32_t index = 0;
            std::memcpy(&index, glb.bin.data() + start + (i + k) * size, size);
            // `at` throws on an index beyond the points, so a bad index ends the test instead of
            // reading stray memory.
            t[k] = points.at(index);
        }
        triangles.push_back(t);
    }
    return triangles;
}

// Reads the placement from `matrix` alone and gives the identity without one. Separate
// translation, rotation or scale properties are not looked at, so the world positions hold for
// files that place their nodes by matrix.
Mat NodeMatrix(const nlohmann::json& node) {
    Mat m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (node.contains("matrix"))
        for (std::size_t i = 0; i < 16; ++i)
            m[i] = node["matrix"][i].get<double>();
    return m;
}

// Row r of column c is at c * 4 + r. The product applies `b` first and then `a`, so a parent
// belongs on the left. For two pure translations, element 12 becomes the sum of both x offsets: 4
// and 1 give 5.
Mat Multiply(const Mat& a, const Mat& b) {
    // The braces zero the elements, which the loop then adds to.
    Mat p{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                p[std::size_t(c * 4 + r)] += a[std::size_t(k * 4 + r)] * b[std::size_t(c * 4 + k)];
    return p;
}

// Treats the point as having w = 1 and ignores the bottom row, so it fits affine matrices only;
// elements 12 to 14 are the translation.
Vec Apply(const Mat& m, const Vec& p) {
    return {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
            m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
}

// The world positions of every mesh vertex of the file, by the name of the nearest named node above.
void CollectWorld(const Glb& glb, std::size_t index, const Mat& parent, const std::string& name,
                  std::map<std::string, std::vector<Vec>>& world) {
    const auto& node = glb.json["nodes"][index];
    // The parent's matrix goes on the left, so that a vertex passes through its own node first and
    // then through each ancestor.
    const Mat here = Multiply(parent, NodeMatrix(node));
    // A node without a name takes the one handed down, which puts an unnamed mesh child's vertices
    // under the node above it.
    const std::string named = node.value("name", name);
    // A mesh shown by several nodes is added once per node, each time with that node's placement;
    // nodes with the same name share one list.
    if (node.contains("mesh"))
        for (const auto& primitive : glb.json["meshes"][node["mesh"].get<std::size_t>()]["primitives"])
            for (const Vec& p : Positions(glb, primitive["attributes"]["POSITION"].get<int>()))
                world[named].push_back(Apply(here, p));
    for (const auto& child : node.value("children", nlohmann::json::array()))
        CollectWorld(glb, child.get<std::size_t>(), here, named, world);
}

// Walks down from the roots of the first scene, so a node that this scene does not reach adds
// nothing. Vertices with no named node above them are listed under the empty name.
std::map<std::string, std::vector<Vec>> WorldPositions(const Glb& glb) {
    std::map<std::string, std::vector<Vec>> world;
    const Mat identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const auto& top : glb.json["scenes"][0]["nodes"])
        CollectWorld(glb, top.get<std::size_t>(), identity, "", world);
    return world;
}

// The host's world positions of the node's mesh vertices, in the file's Y-up frame.
std::vector<Vec> HostWorldPositions(const char16_t* name) {
    Interface* core = GetCOREInterface();
    INode* node = core->GetINodeByName(name);
    std::vector<Vec> points;
    // A missing node, like an object of another class further down, gives an empty list.
    // SamePlaces rejects empty lists, so neither can pass as a match.
    if (!node)
        return points;
    Object* object = node->EvalWorldState(0).obj;
    if (!object || object->ClassID() != triObjectClassID)
        return points;
    const Matrix3 world = node->GetObjTMAfterWSM(0);
    for (const Point3& v : static_cast<TriObject*>(object)->GetMesh().verts) {
        // The host multiplies a row vector by the matrix, hence the vertex on the left, unlike in
        // Apply.
        const Point3 p = v * world;
        points.push_back({p.x, p.z, -p.y}); // Z up becomes Y up
    }
    return points;
}

// Every point of one list has a point of the other within `tolerance`, both ways.
bool SamePlaces(const std::vector<Vec>& a, const std::vector<Vec>& b, double tolerance) {
    // Checks one direction only: every point of `from` must have a partner in `to`. The caller
    // needs both directions, since one alone would accept extra points in `to`. Places are
    // compared and not counts, so a corner that the file stores several times still matches the
    // host's single vertex.
    auto covered = [&](const std::vector<Vec>& from, const std::vector<Vec>& to) {
        for (const Vec& p : from) {
            bool found = false;
            for (const Vec& q : to)
                found |= std::abs(p[0] - q[0]) < tolerance && std::abs(p[1] - q[1]) < tolerance &&
                         std::abs(p[2] - q[2]) < tolerance;
            if (!found)
                return false;
        }
        return true;
    };
    // Empty lists are refused first, because two of them would cover each other without any point
    // being compared.
    return !a.empty() && !b.empty() && covered(a, b) && covered(b, a);
}

// A cube of side 2 standing on z = 0 and centred in x and y. The corners of each quad run
// counter-clockwise seen from outside, so the normals point outwards; keep that order when
// changing a face.
const nlohmann::json kBox = {
    {"vertices",
     {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 2}, {1, -1, 2}, {1, 1, 2}, {-1, 1, 2}}},
    {"faces", {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}}}};

// Adds to the end-to-end fixture a single step from scene JSON to a parsed GLB. `sceneFile`
// remembers the last scene written, so that a test can load the very same file into the host in
// its own process.
class ExportContents : public EndToEnd {
protected:
    // Writes the scene, exports it to a .glb and reads the file back.
    Glb Export(const nlohmann::json& scene, const std::string& name) {
        const fs::path file = root / (name + ".json");
        std::ofstream(file) << scene.dump();
        const fs::path output = root / "out" / (name + ".glb");
        const ProgramRun run = Host(file.string(), {"--export", output.string()});
        // This must be EXPECT, since GoogleTest's ASSERT macros cannot be used in a function that
        // returns a value; a failed run therefore still goes on to the read below.
        EXPECT_EQ(run.exitCode, 0) << run.output;
        ExpectValid(output);
        sceneFile = file;
        return ReadGlb(output);
    }
    fs::path sceneFile;
};

// The export runs in a separate process. Afterwards the same scene file is loaded into this one,
// and the host's evaluated vertices serve as the reference for the positions read from the GLB.
TEST_F(ExportContents, ShearedAndCollapsedPlacementsAreValidAndKeepEveryVertexWhereTheHostHasIt) {
    // Sheared: the turn makes the box's x and y axes (0.707, 0.707) and (-0.707, 0.707), and the
    // parent's threefold y makes them (0.707, 2.121) and (-0.707, 2.121). Their dot product is 4
    // and not 0, so one translation, rotation and scale cannot express the placement. Flat drops
    // z, which leaves the eight corners on four places, and Line leaves them on two, at x = -2 and
    // x = 2.
    const nlohmann::json scene = {
        {"units", "meters"},
        {"meshes", {{"box", kBox}}},
        {"nodes",
         {
             // A parent scaled (1, 3, 1) over a child turned 45 degrees: the child's world is sheared.
             {{"name", "Stretched"},
              {"scale", {1, 3, 1}},
              {"children",
               {{{"name", "Sheared"}, {"mesh", "box"}, {"rotation", {0, 0, 45}}, {"position", {4, 0, 0}}}}}},
             // Singular: a box pressed flat, and one pressed onto a line.
             {{"name", "Flat"}, {"mesh", "box"}, {"matrix", {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 5, 0}}}},
             {{"name", "Line"}, {"mesh", "box"}, {"matrix", {{2, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, -5, 0}}}},
             {{"name", "Mirrored"}, {"mesh", "box"}, {"scale", {1, -1, 1}}, {"rotation", {30, 0, 0}}},
             {{"name", "Plain"}, {"mesh", "box"}, {"position", {-4, 0, 1}}},
         }}};
    const Glb glb = Export(scene, "placements");
    const auto world = WorldPositions(glb);

    std::string error;
    ASSERT_TRUE(zarnhost::LoadScene(sceneFile, error)) << error;
    for (const char16_t* name : {u"Sheared", u"Flat", u"Line", u"Mirrored", u"Plain"}) {
        const std::string utf8 = WStr(name).ToUTF8();
        SCOPED_TRACE(utf8);
        // Ends the test when the node is absent from the file, before `at` below would throw.
        ASSERT_TRUE(world.count(utf8));
        EXPECT_TRUE(SamePlaces(world.at(utf8), HostWorldPositions(name), 1e-5));
    }
    // The core interface is shared by the whole process, so the loaded scene would otherwise still
    // be there for later tests.
    GetCOREInterface()->ResetScene();
}

} // namespace

namespace {

// The ids 2 and 7 tell the two rules apart: by slot id they give Green and Blue, while modulo 3
// they would give Blue and Green.
TEST_F(ExportContents, AFacePicksTheSubMaterialWhoseSlotCarriesItsId) {
    // Slots with the ids 0, 2 and 7; faces with those ids, and with 1 and 9, which no slot has: they
    // take the slot at the id modulo the slot count (1 and 0).
    nlohmann::json materials = {{"Multi",
                                 {{"type", "multi"},
                                  {"subs",
                                   {{{"id", 0}, {"material", "Red"}},
                                    {{"id", 2}, {"material", "Green"}},
                                    {{"id", 7}, {"material", "Blue"}}}}}}};
    for (const auto& [name, colour] :
         std::map<std::string, Vec>{{"Red", {1, 0, 0}}, {"Green", {0, 1, 0}}, {"Blue", {0, 0, 1}}})
        materials[name] = {{"type", "gltf"}, {"params", {{"baseColor", colour}}}};
    // One triangle per face, side by side along x.
    nlohmann::json vertices = nlohmann::json::array(), faces = nlohmann::json::array();
    const int ids[] = {0, 2, 7, 1, 9};
    // Face f covers x from 3f to 3f + 1, leaving a gap of 2 before the next, so a vertex's x alone
    // tells which face it belongs to.
    for (int f = 0; f < 5; ++f) {
        vertices.push_back({3 * f, 0, 0});
        vertices.push_back({3 * f + 1, 0, 0});
        vertices.push_back({3 * f, 1, 0});
        faces.push_back({3 * f, 3 * f + 1, 3 * f + 2});
    }
    const nlohmann::json scene = {
        {"units", "meters"},
        {"materials", materials},
        {"meshes", {{"strip", {{"vertices", vertices}, {"faces", faces}, {"materialIds", ids}}}}},
        // An instance shares the mesh, and so the faces' slots.
        {"nodes",
         {{{"name", "Strip"}, {"mesh", "strip"}, {"material", "Multi"}},
          {{"name", "Again"}, {"mesh", "strip"}, {"material", "Multi"}, {"position", {0, 10, 0}}}}}};
    const Glb glb = Export(scene, "material_ids");
    // Ids 0, 2 and 7 match a slot; 1 % 3 = 1 is the second slot, Green, and 9 % 3 = 0 the first,
    // Red.
    const char* expected[] = {"Red", "Green", "Blue", "Green", "Red"}; // by face, left to right
    std::map<int, std::set<std::string>> materialsOfFace;
    for (const auto& mesh : glb.json["meshes"])
        for (const auto& primitive : mesh["primitives"]) {
            const std::string material =
                glb.json["materials"][primitive["material"].get<std::size_t>()].value("name", "");
            // Dividing x by 3 recovers the face: face 2 has x = 6 and 7, giving 2.01 and 2.34,
            // both floored to 2. The added 0.01 keeps a rounded 5.99999 from falling to face 1.
            // The second node is moved along y only, so its x values lead to the same faces.
            for (const Vec& p : Positions(glb, primitive["attributes"]["POSITION"].get<int>()))
                materialsOfFace[int(std::floor(p[0] / 3 + 0.01))].insert(material);
        }
    ASSERT_EQ(materialsOfFace.size(), 5u);
    // The set must hold exactly one name, so a face that got different materials in the two nodes
    // fails as well.
    for (int f = 0; f < 5; ++f)
        EXPECT_EQ(materialsOfFace[f], std::set<std::string>{expected[f]})
            << "face " << f << " with id " << ids[f];
    EXPECT_EQ(WorldPositions(glb).size(), 2u) << "both nodes show the strip";
}

TEST_F(ExportContents, NodesCarryTheHostsNamesMadeUnique) {
    const nlohmann::json triangle = {{"vertices", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {"faces", {{0, 1, 2}}}};
    nlohmann::json nodes = nlohmann::json::array();
    std::multiset<std::string> expected;
    // Deep: a chain of thirty.
    nlohmann::json chain = {{"name", "Level29"}, {"mesh", "tri"}};
    // Built from the innermost level outwards, because each node's JSON must already contain its
    // child.
    for (int level = 28; level >= 0; --level)
        chain = {{"name", "Level" + std::to_string(level)}, {"mesh", "tri"}, {"children", {chain}}};
    nodes.push_back(chain);
    for (int level = 0; level < 30; ++level)
        expected.insert("Level" + std::to_string(level));
    // Wide, named alike, and instances of one mesh with one material.
    for (int i = 0; i < 40; ++i) {
        // All forty ask for the same name: the first keeps Box, and the one at i = 3 is expected
        // as Box_3.
        nodes.push_back({{"name", "Box"}, {"mesh", "tri"}, {"position", {i, 0, 0}}});
        expected.insert(i == 0 ? "Box" : "Box_" + std::to_string(i));
    }
    for (int i = 0; i < 10; ++i) {
        // These names are already distinct, so they must arrive unchanged, space included, even
        // though the ten nodes share one mesh and one material.
        nodes.push_back({{"name", "Plain " + std::to_string(i)}, {"mesh", "plain"}, {"material", "Grey"}});
        expected.insert("Plain " + std::to_string(i));
    }
    for (const char* name : {"Kiste_ä", "箱"}) {
        nodes.push_back({{"name", name}, {"mesh", "tri"}});
        expected.insert(name);
    }
    const nlohmann::json scene = {
        {"units", "meters"},
        {"materials", {{"Grey", {{"type", "standard"}, {"params", {{"diffuse", {0.5, 0.5, 0.5}}}}}}}},
        {"meshes", {{"tri", triangle}, {"plain", triangle}}},
        {"nodes", nodes}};
    const Glb glb = Export(scene, "names");
    std::multiset<std::string> named, placing;
    for (const auto& node : glb.json["nodes"]) {
        if (node.contains("name"))
            named.insert(node["name"].get<std::string>());
        if (node.contains("mesh")) {
            EXPECT_FALSE(node.contains("name")) << "the node above names what the mesh shows";
        }
    }
    // Compares the complete collection, 30 + 40 + 10 + 2 = 82 names, so a further named node in
    // the file, such as a root, would fail too.
    EXPECT_EQ(named, expected);
    EXPECT_EQ(std::set<std::string>(named.begin(), named.end()).size(), named.size()) << "unique";
}

TEST_F(ExportContents, PolyFacesReachTheFileCutIntoTrianglesThatCoverThemOnce) {
    // Faces in the host's xy plane, counter-clockwise: a concave hexagon that a fan from its first
    // corner would cut wrongly, and stars of 1,000 and 10,000 corners.
    const auto face = [](const std::vector<std::array<double, 2>>& corners) {
        nlohmann::json vertices = nlohmann::json::array(), indices = nlohmann::json::array();
        for (const auto& [x, y] : corners) {
            // The size before the push is the index of the vertex about to be added, so the face
            // lists its corners in the order given.
            indices.push_back(vertices.size());
            vertices.push_back({x, y, 0});
        }
        return nlohmann::json{{"kind", "poly"}, {"vertices", vertices}, {"faces", {indices}}};
    };
    const auto star = [](int n) {
        std::vector<std::array<double, 2>> corners;
        for (int i = 0; i < n; ++i) {
            // The angle grows with every corner and the radius stays positive, so the outline
            // never crosses itself and runs counter-clockwise. Odd corners lie at radius 10 and
            // even ones between 3 and 9, which makes the outline concave many times over.
            const double a = 2 * std::numbers::pi * i / n, r = i % 2 ? 1.0 : 0.6 + 0.3 * std::sin(7.0 * i);
            corners.push_back({10 * r * std::cos(a), 10 * r * std::sin(a)});
        }
        return corners;
    };
    const std::map<std::string, std::vector<std::array<double, 2>>> faces = {
        {"Notch", {{0, 3}, {0, 0}, {3, 0}, {3, 3}, {2, 3}, {1.5, 0.5}}},
        {"Star1000", star(1000)},
        {"Star10000", star(10000)}};
    nlohmann::json meshes, nodes = nlohmann::json::array();
    for (const auto& [name, corners] : faces) {
        meshes[name] = face(corners);
        nodes.push_back({{"name", name}, {"mesh", name}});
    }
    const Glb glb = Export({{"units", "meters"}, {"meshes", meshes}, {"nodes", nodes}}, "poly_faces");
    // The mesh hangs on a child of the named node, so the name is taken from the parent and the
    // mesh index from the child.
    std::map<std::string, std::size_t> meshOfNode;
    for (const auto& node : glb.json["nodes"])
        for (const auto& child : node.value("children", nlohmann::json::array()))
            if (glb.json["nodes"][child.get<std::size_t>()].contains("mesh"))
                meshOfNode[node.value("name", "")] = glb.json["nodes"][child.get<std::size_t>()]["mesh"];
    for (const auto& [name, corners] : faces) {
        SCOPED_TRACE(name);
        double area = 0;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const auto& [x0, y0] = corners[i];
            const auto& [x1, y1] = corners[(i + 1) % corners.size()];
            // The shoelace formula, which is positive for counter-clockwise corners; the modulo
            // above closes the outline from the last corner to the first. Notch gives (9 + 3 - 3.5
            // + 4.5) / 2 = 6.5.
            area += (x0 * y1 - x1 * y0) / 2;
        }
        ASSERT_TRUE(meshOfNode.count(name));
        // The triangles' area vectors add up to the face's whatever the cut; along that sum each must
        // point the same way, and their lengths add up to the face's area.
        std::vector<Vec> areas;
        Vec total{0, 0, 0};
        for (const auto& primitive : glb.json["meshes"][meshOfNode[name]]["primitives"])
            for (const auto& [a, b, c] : Triangles(glb, primitive)) {
                // Half the cross product of two edges is a vector along the triangle's normal, as
                // long as its area is large.
                const Vec u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
                areas.push_back({(u[1] * v[2] - u[2] * v[1]) / 2, (u[2] * v[0] - u[0] * v[2]) / 2,
                                 (u[0] * v[1] - u[1] * v[0]) / 2});
                for (int k = 0; k < 3; ++k)
                    total[k] += areas.back()[k];
            }
        // The direction of the sum serves as the face's normal, so the check does not depend on
        // how the host's axes are turned in the file.
        const double length = std::sqrt(total[0] * total[0] + total[1] * total[1] + total[2] * total[2]);
        EXPECT_NEAR(length, area, 1e-5 * area);
        // A fan over Notch from its first corner shows why the sum above is not enough: its signed
        // areas 4.5, 4.5, 0 and -2.5 still total 6.5. Their absolute values add up to 11.5, and
        // one triangle is reversed, which the two checks below catch.
        double sum = 0;
        int reversed = 0;
        for (const Vec& a : areas) {
            const double along = (a[0] * total[0] + a[1] * total[1] + a[2] * total[2]) / length;
            sum += std::fabs(along);
            // The small margin, scaled by the face's area, keeps slivers whose sign is mere
            // rounding from counting as reversed.
            reversed += along < -1e-9 * area;
        }
        const std::size_t count = areas.size();
        // A simple polygon of n corners cut without new vertices gives n - 2 triangles: 4 for
        // Notch and 998 for the star of 1,000.
        EXPECT_EQ(count, corners.size() - 2);
        EXPECT_EQ(reversed, 0) << "triangles turned the other way round";
        EXPECT_NEAR(sum, area, 1e-5 * area) << "the triangles' areas add up to more than the face's";
    }
}

TEST_F(ExportContents, AStandardMaterialShowsItsColourAndSheenComesFromTheSceneFile) {
    const nlohmann::json triangle = {{"vertices", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {"faces", {{0, 1, 2}}}};
    const nlohmann::json scene = {
        {"units", "meters"},
        {"materials",
         {{"Red", {{"type", "standard"}, {"params", {{"diffuse", {0.8, 0.1, 0.1}}}}}},
          {"Velvet",
           {{"type", "gltf"},
            {"params", {{"enableSheen", true}, {"sheenColor", {0.2, 0.4, 0.6}}, {"sheenRoughness", 0.3}}},
            {"delegate", {{"sheen", 0.5}}}}}}},
        {"meshes", {{"tri", triangle}}},
        {"nodes",
         {{{"name", "Painted"}, {"mesh", "tri"}, {"material", "Red"}},
          {{"name", "Cloth"}, {"mesh", "tri"}, {"material", "Velvet"}, {"position", {2, 0, 0}}}}}};
    const Glb glb = Export(scene, "colours");
    // Keyed by name for lookup. Indexing this map adds an empty entry for an unknown name, which
    // is why each lookup below comes after an ASSERT on the count.
    std::map<std::string, nlohmann::json> materials;
    for (const auto& material : glb.json["materials"])
        materials[material.value("name", "")] = material;
    // A standard material has no translation: the fallback shows its diffuse colour, as no metal.
    ASSERT_TRUE(materials.count("fallback Material"));
    const auto& pbr = materials["fallback Material"]["pbrMetallicRoughness"];
    const std::vector<double> colour = pbr["baseColorFactor"];
    ASSERT_EQ(colour.size(), 4u);
    // The colour must arrive as the scene file gives it, without a colour space conversion.
    EXPECT_NEAR(colour[0], 0.8, 1e-6);
    EXPECT_NEAR(colour[1], 0.1, 1e-6);
    EXPECT_NEAR(colour[2], 0.1, 1e-6);
    // glTF takes a missing metallicFactor as 1, so the same default here makes an omitted factor
    // fail.
    EXPECT_EQ(pbr.value("metallicFactor", 1.0), 0.0);
    // The sheen weight scales the sheen colour.
    ASSERT_TRUE(materials.count("Velvet"));
    const auto& sheen = materials["Velvet"]["extensions"]["KHR_materials_sheen"];
    const std::vector<double> sheenColour = sheen["sheenColorFactor"];
    ASSERT_EQ(sheenColour.size(), 3u);
    // The weight of 0.5 halves each channel: 0.2, 0.4 and 0.6 become 0.1, 0.2 and 0.3. The
    // roughness of 0.3 must stay unscaled.
    EXPECT_NEAR(sheenColour[0], 0.1, 1e-6);
    EXPECT_NEAR(sheenColour[1], 0.2, 1e-6);
    EXPECT_NEAR(sheenColour[2], 0.3, 1e-6);
    EXPECT_NEAR(sheen["sheenRoughnessFactor"].get<double>(), 0.3, 1e-6);
    // glTF requires every extension that a file uses to be listed at the top level as well as on
    // the material.
    EXPECT_NE(std::find(glb.json["extensionsUsed"].begin(), glb.json["extensionsUsed"].end(),
                        "KHR_materials_sheen"),
              glb.json["extensionsUsed"].end());
}

} // namespace
