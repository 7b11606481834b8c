// Material documents exported through the converter program as the export plug-in ships them:
// five documents on five cards, written to .gltf and .glb, checked by the Khronos validator, by
// their material JSON and by the pixels of the merged textures.

#include "export/meshsink/tests/material_fixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb_image.h>

#include <cstdlib>
#include <fstream>

using namespace meshsink_test;
using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// Each name serves as the node name, the material name, the base name of the .mtlx file and the
// key that MaterialNamed looks up in the output. A name added here therefore needs a document of
// that name in the test data, and the count of 5 checked in the test has to follow.
const char* const kMaterials[] = {"Plain", "Textured", "MetalRough", "Layered", "Unlit"};

// A unit square of two triangles with one UV channel and one material.
FRW::ZarnMeshData Card() {
    FRW::ZarnMeshData mesh;
    mesh.name = u"Card";
    mesh.vertices = {Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0)};
    // One normal serves the whole card: the six zeros in faceNormalIndices point every triangle
    // corner at it.
    mesh.normals = {Point3(0, 0, 1)};
    mesh.mapChannels = {1};
    mesh.mapVertices = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    // The triangles 0, 1, 2 and 0, 2, 3 share the diagonal from corner 0 to corner 2. Both run
    // counter-clockwise seen from +z, which agrees with the normal.
    mesh.faceVertexIndices = {0, 1, 2, 0, 2, 3};
    mesh.faceNormalIndices = {0, 0, 0, 0, 0, 0};
    // The UVs are listed in the same order as the corners, so the vertex indices can serve as UV
    // indices too.
    mesh.mapFaceIndices = {mesh.faceVertexIndices};
    mesh.faceCount = 2;
    mesh.materialFaceGroups = {{{0, 1}, 0}};
    return mesh;
}

// Ships one card per material document in `documents` and answers the converter's exit status.
int Export(const fs::path& output, const fs::path& documents, int uvOriginFlag) {
    // All nodes share the single mesh through the object key "Card", and each finds its material
    // by name. The node's material name and the material's own name must therefore stay the same
    // string.
    FRW::ZarnNodeList nodes;
    std::vector<FRW::ZarnMaterialData> materials;
    float x = 0;
    for (const char* name : kMaterials) {
        const std::u16string wide = UTF16String::FromUTF8(name).ToStdString();
        auto node = std::make_shared<FRW::ZarnNodeData>();
        node->name = node->reservedName = wide;
        node->objectKey = u"Card";
        // The cards stand at x = 0, 2, 4, 6 and 8. Each is one unit wide, so a gap of one unit
        // keeps them apart.
        node->transform.SetTrans(Point3(x++ * 2, 0, 0));
        node->visibility = 1;
        node->materialNames = {wide};
        nodes.push_back(node);
        FRW::ZarnMaterialData& material = materials.emplace_back();
        material.name = wide;
        // This grey is the same for every material and differs from the base colours expected of
        // Plain and Unlit, so those checks fail if the colour is taken from here instead of from
        // the document.
        material.diffuseColor = {0.5f, 0.5f, 0.5f, 1};
        material.materialDocumentPath =
            UTF16String::FromUTF8((documents / (std::string(name) + ".mtlx")).string()).ToStdString();
    }
    return ExportThroughConverter(output, nodes, {std::make_shared<FRW::ZarnMeshData>(Card())}, materials,
                                  FRW::ShippedExportSettings{5, FRW::kFormatGltf, uvOriginFlag});
}

// Binary mode keeps the bytes as they are on disk, which the offsets into a .glb and the image
// decoder depend on. A file that cannot be opened reads as an empty string.
std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The document's JSON and, for a .glb, its binary chunk.
json DocumentJson(const fs::path& file, std::string* bin = nullptr) {
    const std::string bytes = FileText(file);
    if (file.extension() != ".glb")
        return json::parse(bytes);
    // Copying the four bytes avoids a misaligned read. The value comes out in the host's byte
    // order, so this relies on a little-endian machine, as GLB stores its numbers that way.
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    // A GLB starts with a 12-byte header, then the JSON chunk: its length at 12, its type at 16,
    // its text from 20. The binary chunk follows with the same 8-byte head. With 100 bytes of
    // JSON, its length is at 120 and its data starts at 128.
    const std::uint32_t jsonLength = u32(12);
    // Without a binary chunk that holds data, the caller's string is left as it was.
    if (bin && bytes.size() > 28 + jsonLength)
        *bin = bytes.substr(28 + jsonLength, u32(20 + jsonLength));
    return json::parse(bytes.substr(20, jsonLength));
}

// The decoded pixels of the image that a texture index names.
Pixels TexturePixels(const json& doc, int texture, const fs::path& folder, const std::string& bin) {
    // A texture does not hold its image itself: its "source" is the index into "images".
    const json& image =
        doc["images"][std::size_t(doc["textures"][std::size_t(texture)]["source"].get<int>())];
    std::string encoded;
    if (image.contains("uri")) {
        encoded = FileText(folder / image["uri"].get<std::string>());
    } else {
        // The view's offset counts from the start of the binary chunk. glTF lets a zero byteOffset
        // be left out, hence the default.
        const json& view = doc["bufferViews"][std::size_t(image["bufferView"].get<int>())];
        encoded = bin.substr(view.value("byteOffset", 0u), view["byteLength"].get<std::size_t>());
    }
    int w = 0, h = 0, n = 0;
    // The last argument asks for four channels whatever the file stores, so the result can be
    // compared with RGBA pixels directly. The file's own channel count lands in n and is not used.
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(encoded.data()),
                                          int(encoded.size()), &w, &h, &n, 4);
    // An image that does not decode gives no pixels, so the caller's comparison fails instead of
    // reading through a null pointer.
    if (!data)
        return {};
    Pixels pixels(data, data + w * h * 4);
    stbi_image_free(data);
    return pixels;
}

// Rows swapped, for 2 x 2 images.
Pixels Flipped(const Pixels& p) {
    // A row is 2 pixels of 4 bytes, so the second row starts at byte 8. For mergedBase the result
    // begins with 0, 0, 0, 120.
    Pixels out(p.begin() + 8, p.end());
    out.insert(out.end(), p.begin(), p.begin() + 8);
    return out;
}

// Answers a copy of the material. An unknown name is recorded as a failure and gives a null value,
// without ending the test here.
json MaterialNamed(const json& doc, const std::string& name) {
    for (const json& material : doc["materials"])
        if (material["name"] == name)
            return material;
    ADD_FAILURE() << "no material " << name;
    return {};
}

TEST(MaterialExport, FiveDocumentsToGltfAndGlb) {
    TempFolder folder("material_export");
    const fs::path documents = folder / "TempMaterialX";
    fs::create_directories(documents);
    for (const char* name : kMaterials)
        fs::copy_file(fs::path(ZARN_TEST_DATA) / "materials" / (std::string(name) + ".mtlx"),
                      documents / (std::string(name) + ".mtlx"));
    // The four images are the sources of the two merged textures. Their pixels all differ within
    // an image, so a swapped row or column shows up in the comparison.
    const Pixels albedo = {200, 100, 50, 255, 10, 20, 30, 255, 0, 0, 0, 255, 255, 255, 255, 255};
    const Pixels alpha = {255, 255, 255, 255, 0, 0, 0, 255, 90, 120, 150, 255, 30, 60, 90, 255};
    const Pixels metal = {0, 0, 0, 255, 64, 64, 64, 255, 128, 128, 128, 255, 255, 255, 255, 255};
    const Pixels rough = {255, 255, 255, 255, 200, 200, 200, 255, 100, 100, 100, 255, 0, 0, 0, 255};
    WriteImage(documents / "albedo.png", 2, 2, albedo);
    WriteImage(documents / "alpha.png", 2, 2, alpha);
    WriteImage(documents / "metal.png", 2, 2, metal);
    WriteImage(documents / "rough.png", 2, 2, rough);
    // Colour comes from albedo and alpha from the grey value of the alpha image, replacing
    // albedo's 255. Its third pixel 90, 120, 150 becomes 120, which is both its green value and
    // its mean.
    const Pixels mergedBase = {200, 100, 50, 255, 10, 20, 30, 0, 0, 0, 0, 120, 255, 255, 255, 60};
    // glTF reads roughness from green and metalness from blue. The second pixel takes 200 from
    // rough and 64 from metal, giving 255, 200, 64, 255; red and alpha are expected to be 255
    // throughout.
    const Pixels mergedMetalRough = {255, 255, 0,   255, 255, 200, 64,  255,
                                     255, 100, 128, 255, 255, 0,   255, 255};

    // The converter's temporary files go to a folder of the test's own; what was there stays.
    const fs::path temp = folder / "tmp";
    fs::create_directories(temp);
    // A file the converter did not make, there to show that tidying up does not empty the whole
    // folder.
    WriteText(temp / "someone_elses.txt", "keep");
    const char* savedTemp = std::getenv("TMPDIR");
    // The text is copied before setenv, which may invalidate what getenv returned. Later savedTemp
    // is only tested for null.
    const std::string restore = savedTemp ? savedTemp : "";
    setenv("TMPDIR", temp.string().c_str(), 1);

    const struct {
        const char* file;
        int uvOriginFlag; // 1: rows kept, 0: flipped
    } runs[] = {{"scene.gltf", 0}, {"scene.glb", 1}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.file);
        // Each run gets a folder named after its extension, such as out/gltf/scene.gltf, so that
        // the listing further down holds the files of that run alone.
        const fs::path out = folder / "out" / fs::path(run.file).extension().string().substr(1) / run.file;
        fs::create_directories(out.parent_path());
        ASSERT_EQ(Export(out, documents, run.uvOriginFlag), 0);
        ExpectValid(out);

        std::string bin;
        const json doc = DocumentJson(out, &bin);
        ASSERT_EQ(doc["materials"].size(), 5u);
        const bool binary = out.extension() == ".glb";

        const json plain = MaterialNamed(doc, "Plain");
        // The comparison is exact, so the long digits matter: they are the floats nearest to 0.4
        // and 0.1, widened to double. Comparing the whole object also rules out a texture on this
        // material.
        EXPECT_EQ(plain["pbrMetallicRoughness"],
                  json::parse(
                      R"({"baseColorFactor":[0.4000000059604645,0.10000000149011612,0.10000000149011612,1.0],
                                  "metallicFactor":0.0,"roughnessFactor":0.5})"));
        EXPECT_FALSE(plain.contains("extensions"));

        const json textured = MaterialNamed(doc, "Textured");
        EXPECT_EQ(textured["alphaMode"], "BLEND");
        const int base = textured["pbrMetallicRoughness"]["baseColorTexture"]["index"];
        const Pixels expectedBase = run.uvOriginFlag == 1 ? mergedBase : Flipped(mergedBase);
        EXPECT_EQ(TexturePixels(doc, base, out.parent_path(), bin), expectedBase);

        const json metalRough = MaterialNamed(doc, "MetalRough");
        const json& mr = metalRough["pbrMetallicRoughness"]["metallicRoughnessTexture"];
        EXPECT_EQ(mr["extensions"], json::parse(R"({"KHR_texture_transform":{"scale":[2.0,2.0]}})"));
        const Pixels expectedMr = run.uvOriginFlag == 1 ? mergedMetalRough : Flipped(mergedMetalRough);
        EXPECT_EQ(TexturePixels(doc, mr["index"], out.parent_path(), bin), expectedMr);
        // The sampler is reached through the texture that refers to it, not through the material.
        const json& sampler =
            doc["samplers"]
               [std::size_t(doc["textures"][std::size_t(mr["index"].get<int>())]["sampler"].get<int>())];
        // 9729 is linear filtering, 33071 clamps to the edge and 33648 repeats mirrored. The two
        // wrap modes differ, so exchanging S and T would be noticed.
        EXPECT_EQ(sampler, json::parse(R"({"magFilter":9729,"minFilter":9729,"wrapS":33071,"wrapT":33648})"));

        // The whole set of extensions is compared, so an extra one fails as well as a missing one.
        // These factors are exact in binary, which is why they need no long digits like those of
        // Plain.
        EXPECT_EQ(MaterialNamed(doc, "Layered")["extensions"], json::parse(R"({
            "KHR_materials_clearcoat": {"clearcoatFactor": 0.75, "clearcoatRoughnessFactor": 0.125},
            "KHR_materials_ior": {"ior": 1.5},
            "KHR_materials_sheen": {"sheenColorFactor": [0.5, 0.25, 0.125], "sheenRoughnessFactor": 0.375},
            "KHR_materials_specular": {"specularColorFactor": [1.0, 1.0, 0.5], "specularFactor": 0.625},
            "KHR_materials_transmission": {"transmissionFactor": 0.5},
            "KHR_materials_volume": {"attenuationColor": [1.0, 0.5, 0.25], "attenuationDistance": 2.0,
                                     "thicknessFactor": 0.25}})"));
        const json unlit = MaterialNamed(doc, "Unlit");
        EXPECT_EQ(unlit["extensions"], json::parse(R"({"KHR_materials_unlit": {}})"));
        EXPECT_EQ(unlit["pbrMetallicRoughness"]["baseColorFactor"], json::parse("[0.25, 0.5, 1.0, 1.0]"));

        // Written beside the .gltf, or inside the .glb with nothing beside it.
        std::set<std::string> files;
        for (const auto& entry : fs::directory_iterator(out.parent_path()))
            files.insert(entry.path().filename().string());
        if (binary) {
            EXPECT_EQ(files, (std::set<std::string>{"scene.glb", "scene.glb.log"}));
            for (const json& image : doc["images"]) {
                EXPECT_TRUE(image.contains("bufferView"));
                EXPECT_FALSE(image.contains("uri"));
            }
        } else {
            EXPECT_EQ(files, (std::set<std::string>{"scene.gltf", "scene.bin", "scene.gltf.log",
                                                    "Texturedbasecolortexture.png",
                                                    "MetalRoughmetallicroughnesstex.png"}));
        }
        // Four source images end up as two: albedo with alpha, and metal with rough.
        EXPECT_EQ(doc["images"].size(), 2u);
        EXPECT_EQ(doc["textures"].size(), 2u);
        // The documents and their images are read, never written.
        EXPECT_EQ(ReadImage(documents / "albedo.png"), albedo);
    }
    // Checked after both runs, so leftovers of either one are found.
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(temp))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"someone_elses.txt"}));
    // A variable that was unset is removed again instead of being left empty. Testing the pointer,
    // not the copied text, keeps the two cases apart.
    if (savedTemp)
        setenv("TMPDIR", restore.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

} // namespace
