// The converter program fed by a test sender, as the export plug-in feeds it: a scene with nested
// nodes, an instance, material groups, two UV channels and a mesh without normals goes over the
// channel, and the written .gltf and .glb are checked by the Khronos validator and by assimp.

#include "export/meshsink/tests/test_model.h"
#include "platform/ferrow/tests/child_process.h"

#include <gtest/gtest.h>

#include <regex>

using namespace meshsink_test;

namespace {

namespace fs = std::filesystem;

FRW::ZarnNodeData Node(const char16_t* name, const char16_t* mesh, const Matrix3& transform,
                       const char16_t* parent = u"") {
    FRW::ZarnNodeData node;
    node.name = name;
    node.reservedName = name; // the display name
    node.objectKey = mesh;
    node.transform = transform;
    node.visibility = 1;
    node.parentName = parent;
    node.materialNames = {u"Red", u"Blue"};
    return node;
}

// A box of 12 triangles with a normal per face, two UV channels and two material groups.
FRW::ZarnMeshData Box() {
    FRW::ZarnMeshData mesh;
    mesh.name = u"Box_mesh";
    for (int i = 0; i < 8; ++i)
        mesh.vertices.emplace_back(float(i & 1), float(i >> 1 & 1), float(i >> 2 & 1));
    const std::uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                       {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    mesh.normals = {Point3(0, 0, -1), Point3(0, 0, 1),  Point3(0, -1, 0),
                    Point3(0, 1, 0),  Point3(-1, 0, 0), Point3(1, 0, 0)};
    mesh.mapChannels = {1, 2};
    mesh.mapVertices = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0.5f, 0.5f}, {0.25f, 0.75f}}};
    mesh.mapFaceIndices.resize(2);
    mesh.materialFaceGroups = {{{}, 0}, {{}, 1}};
    for (std::uint32_t q = 0; q < 6; ++q) {
        for (const auto& corners : {std::array{0, 1, 2}, std::array{0, 2, 3}}) {
            for (int c : corners) {
                mesh.faceVertexIndices.push_back(quads[q][c]);
                mesh.faceNormalIndices.push_back(q);
                mesh.mapFaceIndices[0].push_back(std::uint32_t(c));
                mesh.mapFaceIndices[1].push_back(q % 2);
            }
            mesh.materialFaceGroups[q < 3 ? 0 : 1].faces.push_back(mesh.faceCount++);
        }
    }
    return mesh;
}

// A 4 x 4 grid of quads in the z = 0 plane, without normals.
FRW::ZarnMeshData Plane() {
    FRW::ZarnMeshData mesh;
    mesh.name = u"Plane_mesh";
    for (int y = 0; y <= 4; ++y)
        for (int x = 0; x <= 4; ++x)
            mesh.vertices.emplace_back(float(x), float(y), 0.0f);
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
            const std::uint32_t v = y * 5 + x;
            mesh.faceVertexIndices.insert(mesh.faceVertexIndices.end(), {v, v + 1, v + 6, v, v + 6, v + 5});
            mesh.faceCount += 2;
        }
    }
    return mesh;
}

Matrix3 Translation(float x, float y, float z) {
    Matrix3 m;
    m.SetTrans(Point3(x, y, z));
    return m;
}

// Starts the converter, ships the scene to it and answers its exit status.
int Export(const fs::path& output) {
    FRW::ZarnNodeList nodes = {
        std::make_shared<FRW::ZarnNodeData>(Node(u"Root", u"", Matrix3())),
        std::make_shared<FRW::ZarnNodeData>(Node(u"Box", u"Box_mesh", Translation(0, 0, 5), u"Root")),
        std::make_shared<FRW::ZarnNodeData>(Node(u"Box copy", u"Box_mesh", Translation(3, 0, 0), u"Root")),
        std::make_shared<FRW::ZarnNodeData>(Node(u"Plane", u"Plane_mesh", Translation(0, 0, -1), u"Box")),
    };
    nodes[2]->isInstance = 1;
    nodes[0]->childNames = {u"Box", u"Box copy"};
    nodes[1]->childNames = {u"Plane"};
    const FRW::ZarnMeshList meshes = {std::make_shared<FRW::ZarnMeshData>(Box()),
                                      std::make_shared<FRW::ZarnMeshData>(Plane())};
    std::vector<FRW::ZarnMaterialData> materials(2);
    materials[0].name = u"Red";
    materials[0].diffuseColor = {1, 0, 0, 1};
    materials[1].name = u"Blue";
    materials[1].diffuseColor = {0, 0, 1, 1};

    return ExportThroughConverter(output, nodes, meshes, materials,
                                  FRW::ShippedExportSettings{5, FRW::kFormatGltf, 1});
}

std::size_t TriangleCount(const tinygltf::Model& model) {
    std::size_t count = 0;
    for (const auto& mesh : model.meshes)
        for (const auto& primitive : mesh.primitives)
            count += model.accessors.at(std::size_t(primitive.indices)).count / 3;
    return count;
}

// The "Faces:" count of `assimp info`.
std::size_t AssimpFaceCount(const fs::path& file) {
    ferrow_test::ChildProcess assimp({"/usr/bin/assimp", "info", file.string()});
    const std::string output = assimp.Output();
    EXPECT_EQ(assimp.Wait(), 0) << output;
    std::smatch match;
    if (!std::regex_search(output, match, std::regex(R"(\nFaces:\s+(\d+))"))) {
        ADD_FAILURE() << "no face count in: " << output;
        return 0;
    }
    return std::stoul(match[1]);
}

TEST(ConverterExport, WritesValidGltfAndGlbFromAShippedScene) {
    TempFolder folder("converter");
    for (const char* name : {"scene.gltf", "scene.glb"}) {
        SCOPED_TRACE(name);
        const fs::path output = folder / name;
        ASSERT_EQ(Export(output), 0);
        EXPECT_TRUE(fs::exists(output.string() + ".log"));
        if (output.extension() == ".gltf") {
            EXPECT_TRUE(fs::exists(folder / "scene.bin"));
        }

        ExpectValid(output);

        const tinygltf::Model model = LoadGltf(output);
        // The box is shown twice with the same materials: one glTF mesh with a primitive per
        // material group, and the plane; 12 + 32 triangles.
        ASSERT_EQ(model.meshes.size(), 2u);
        EXPECT_EQ(TriangleCount(model), 44u);
        EXPECT_EQ(AssimpFaceCount(output), 44u);
        const auto& box = model.meshes[0].name == "Box_mesh" ? model.meshes[0] : model.meshes[1];
        EXPECT_EQ(box.primitives.size(), 2u);
        // Two UV channels: 24 bytes of position and normal, 8 per channel.
        const int boxPositions = box.primitives[0].attributes.at("POSITION");
        EXPECT_EQ(model.bufferViews.at(std::size_t(model.accessors.at(std::size_t(boxPositions)).bufferView))
                      .byteStride,
                  40u);

        // The host is Z up: the box node's +Z translation lands on glTF +Y.
        bool found = false;
        for (int top : model.scenes.at(0).nodes) {
            const tinygltf::Node& node = model.nodes.at(std::size_t(top));
            if (node.name != "Box")
                continue;
            found = true;
            const auto origin = MapPoint(node, {0, 0, 0});
            EXPECT_NEAR(origin[0], 0, 1e-9);
            EXPECT_NEAR(origin[1], 5, 1e-9);
            EXPECT_NEAR(origin[2], 0, 1e-9);
        }
        EXPECT_TRUE(found);
    }
}

TEST(ConverterExport, AnOutputThatCannotBeWrittenExitsMinusOne) {
    TempFolder folder("converter_unwritable");
    EXPECT_EQ(Export(folder / "missing" / "scene.glb"), 255);
}

} // namespace
