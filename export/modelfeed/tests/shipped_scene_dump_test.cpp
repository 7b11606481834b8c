// A small scene goes through the block encoding and the converter's decoding, then through the
// producer and the translation processor; the dump of what the framework hands out must match the
// golden file. Set ZARN_UPDATE_GOLDEN=1 to rewrite it. Its program holds this test alone, so the ids
// drawn from the object id counter start at 1.

#include "export/modelfeed/model_feed.h"
#include "export/modelfeed/tests/model_dump.h"
#include "export/records/block_encoding.h"
#include "export/records/shipped_scene.h"
#include "platform/qvx/processor/translation_processor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using namespace FRW;

template <typename Record>
void Ship(ShippedScene& scene, const Record& record) {
    std::vector<std::byte> block(BlockSize(record));
    ASSERT_EQ(EncodeBlock(record, block.data()), block.data() + block.size());
    ASSERT_FALSE(AcceptBlock(scene, block, nullptr));
}

ZarnMaterialData Material(const WString& name, const WString& label, std::array<float, 4> diffuse,
                          const WString& document) {
    ZarnMaterialData m;
    m.name = name;
    m.descriptiveName = label;
    m.diffuseColor = diffuse;
    m.ambientColor = m.specularColor = {-1, -1, -1, 0};
    m.selfIllumColor = {-1, -1, -1, -1};
    m.shininess = 250;
    m.transparency = 0.25f;
    m.materialDocumentPath = document;
    return m;
}

ZarnNodeData Node(const WString& name, const WString& key, std::vector<WString> materials, float x) {
    ZarnNodeData n;
    n.name = name;
    n.reservedName = name + u" label";
    n.objectKey = key;
    n.transform = Matrix3(Point3(2, 0, 0), Point3(0, 0, 1), Point3(0, -1, 0), Point3(x, 5, 0.5f));
    n.materialNames = std::move(materials);
    return n;
}

void ShipScene(ShippedScene& scene) {
    // A square in two triangles, shown by three nodes: two with the same materials share one mesh,
    // the third names a material that was never shipped and gets a mesh of its own.
    ZarnMeshData box;
    box.name = u"Box";
    box.vertices = {Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0)};
    box.normals = {Point3(0, 0, 1)};
    box.faceVertexIndices = {0, 1, 2, 0, 2, 3};
    box.faceNormalIndices = {0, 0, 0, 0, 0, 0};
    box.faceCount = 2;
    box.mapChannels = {1, 2}; // channel 2 carries no coordinates
    box.mapVertices = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {}};
    box.mapFaceIndices = {{0, 1, 2, 0, 2, 3}, {0, 0, 0, 0, 0, 0}};
    box.materialFaceGroups = {{{0}, 0}, {{1}, 1}};

    ZarnMeshData tri;
    tri.name = u"Tri";
    tri.vertices = {Point3(0, 0, 0), Point3(0.5f, 0, 0), Point3(0, 0.5f, 0)};
    tri.faceVertexIndices = {0, 1, 2};
    tri.faceCount = 1;
    tri.doubleSided = 1;

    ZarnMaterialData red = Material(u"Red", u"Red Paint", {1, 0, 0, 0}, u"/docs/Red.mtlx");
    red.diffuseMap = u"Checker";
    ZarnMaterialData blue = Material(u"Blue", u"", {0, 0, 1, 0}, u"/docs/Blue.mtlx");

    QVXTextureMapData checker;
    checker.name = u"Checker";
    checker.imagePath = u"C:\\maps\\Checker.PNG";
    checker.hasTiling = 1;
    checker.tilingU = 2;
    checker.tilingV = 3;
    checker.wrapV = kWrapMirror;

    Ship(scene, ShippedExportSettings{4, kFormatGltf, 1});
    Ship(scene, Node(u"BoxA", u"Box", {u"Red", u"Blue"}, 10));
    Ship(scene, Node(u"BoxB", u"Box", {u"Red", u"Blue"}, 20));
    Ship(scene, Node(u"BoxC", u"Box", {u"Ghost", u"Blue"}, 30));
    Ship(scene, Node(u"Marker", u"", {}, 0));
    Ship(scene, Node(u"Tri", u"Tri", {}, -1));
    Ship(scene, box);
    Ship(scene, tri);
    Ship(scene, red);
    Ship(scene, blue);
    Ship(scene, checker);
    ASSERT_TRUE(scene.problems.empty());
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ShippedSceneDump, MatchesTheGoldenFile) {
    ShippedScene scene(u"1");
    ShipScene(scene);
    ASSERT_FALSE(testing::Test::HasFatalFailure());

    QVX::ZarnProducerOptions options;
    options.SetUnitType(QVX::kCentimeter);
    QVX::ModelFeed producer(scene.meshes, scene.solidBodies, scene.nodes, scene.materials, scene.textureMaps,
                            &scene.fileInfo, &options);
    producer.SetUvOriginType(QVX::IUniverse::kUVOriginUpperLeft);
    modelfeed_test::DumpConsumer dump;
    QVX::TranslationProcessor processor(&producer, &dump, nullptr);
    ASSERT_TRUE(processor.Process());

    const std::string golden = std::string(ZARN_TEST_DATA) + "/shipped_scene.dump";
    if (std::getenv("ZARN_UPDATE_GOLDEN"))
        std::ofstream(golden, std::ios::binary) << dump.Text();
    EXPECT_EQ(dump.Text(), ReadFile(golden));
}

} // namespace
