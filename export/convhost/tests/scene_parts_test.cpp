// The converter's own producer and consumers over a received scene of solid bodies: the IGES file
// read back by the kernel's IGES reader, and the glTF file's meshes.

#include "export/convhost/conversion_run.h"
#include "export/convhost/converter_entry.h"
#include "export/convhost/scene_parts.h"
#include "export/modelfeed/qvx_zarn_file.h"
#include "platform/qvx/testing/iges_contents.h"
#include "platform/zsolidtools/body_makers.h"

#include <tiny_gltf.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace Convhost;

namespace {

// Seven bodies side by side along X, placed in world space as the export leaves them; in metres.
FRW::ShippedScene SolidScene(std::int32_t format) {
    using namespace zsolid;
    // The bodies are made in the context that QvxZarnFile hands out. One local to this function
    // would be gone by the time the returned scene is converted.
    IwContext& context = *QVX::QvxZarnFile::GetContext();
    // The order matters: the index sets each body's place and key. The box is 0 and stays at the
    // origin; the sheet is 6 and starts at x = 18.
    std::vector<std::unique_ptr<IwBrep>> bodies;
    bodies.push_back(MakeBoxBody(context, 1, 2, 3));
    bodies.push_back(MakeCylinderBody(context, 0.5, 2));
    bodies.push_back(MakeSphereBody(context, 0.5));
    bodies.push_back(MakeConeBody(context, 0.5, 0, 1));
    bodies.push_back(MakeRevolvedBody(context, {{0, 0}, {0.4, 0.5}, {0.2, 1}, {0, 1.5}}, 360, true));
    bodies.push_back(MakeExtrudedBody(context, {{0, 0}, {0.8, 0}, {0.8, 0.5}, {0, 0.7}}, 1, true));
    bodies.push_back(MakeNurbsBody(
        context, 2, 1, {{{0, 0, 0}, {0, 1, 0}}, {{0.5, 0, 1}, {0.5, 1, 1}}, {{1, 0, 0}, {1, 1, 0}}},
        {{1, 1}, {2, 2}, {1, 1}}));
    FRW::ShippedScene scene(u"0");
    scene.settings = {5, format, format == FRW::kFormatGltf ? 1 : 0};
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        IwAxis2Placement place({3.0 * static_cast<double>(i), 0, 0}, {1, 0, 0}, {0, 1, 0});
        // Must come before the body is moved into the scene below, which leaves this pointer
        // empty.
        EXPECT_EQ(bodies[i]->Transform(place), IW_SUCCESS);
        // Index 0 gives Body_a and index 6 gives Body_g.
        const std::u16string key = u"Body_" + std::u16string(1, static_cast<char16_t>(u'a' + i));
        scene.solidBodies[key] = std::shared_ptr<IwBrep>(std::move(bodies[i]));
        auto node = FRW::MakeZarnNodeData();
        node->name = u"Node" + key;
        node->objectKey = key;
        // Applying this shift a second time would put the sheet at 36 to 37 m instead of 18 to 19
        // m, which the bounds check on the IGES file would catch.
        node->transform.SetTrans(Point3(3.0f * static_cast<float>(i), 0, 0)); // the body has it already
        scene.nodes.push_back(node);
    }
    // Set by hand, since no end block arrives for a scene built in memory.
    scene.complete = true;
    return scene;
}

struct Scratch {
    Scratch() : folder(fs::temp_directory_path() / ("convhost_solids_" + std::to_string(::getpid()))) {
        fs::create_directories(folder);
    }
    ~Scratch() { fs::remove_all(folder); }
    fs::path folder;
};

// The request is derived from the scene's settings, so the format given to SolidScene decides
// which writer runs, not the extension of the output.
ConversionResult Convert(const FRW::ShippedScene& scene, const fs::path& output) {
    SceneParts parts(scene);
    return RunConversion(QVX::UTF16String::FromUTF8(output.string()), RequestFor(scene), parts);
}

TEST(SceneParts, SolidBodiesReachAnIgesFileInTheScenesUnit) {
    Scratch scratch;
    const FRW::ShippedScene scene = SolidScene(FRW::kFormatIges);
    const fs::path output = scratch.folder / "solids.igs";
    ASSERT_EQ(Convert(scene, output), ConversionResult::Translated);

    const QVX::Testing::IgesContents read = QVX::Testing::ReadIgesContents(output);
    EXPECT_EQ(read.unit, 6) << "metres";
    // Faces in the order the bodies are made: box, cylinder, sphere, cone (side and base),
    // revolved body, extrusion (one smooth side and two caps) and sheet, 17 in all.
    EXPECT_EQ(read.faces, 6 + 3 + 1 + 2 + 1 + 3 + 1);
    // Bounds hold the three minima, then the three maxima. The box is 1 wide and centred on x = 0,
    // hence -0.5; its depth of 2 gives -1.0 in Y below.
    EXPECT_NEAR(read.bounds[0], -0.5, 1e-4) << "the box's left side";
    EXPECT_NEAR(read.bounds[3], 19.0, 1e-4) << "the sheet's right side, 18 m along";
    EXPECT_NEAR(read.bounds[5], 3.0, 1e-4) << "the box's top";
    EXPECT_NEAR(read.bounds[1], -1.0, 1e-4);
}

TEST(SceneParts, SolidBodiesReachAGltfFileAsMeshesInMetres) {
    Scratch scratch;
    const FRW::ShippedScene scene = SolidScene(FRW::kFormatGltf);
    const fs::path output = scratch.folder / "solids.glb";
    ASSERT_EQ(Convert(scene, output), ConversionResult::Translated);

    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    std::string error, warning;
    ASSERT_TRUE(loader.LoadBinaryFromFile(&model, &error, &warning, output.string())) << error;
    // One mesh for each body, with none merged or dropped.
    ASSERT_EQ(model.meshes.size(), 7u);
    double top = -1e30;
    for (const auto& mesh : model.meshes) {
        const auto& positions = model.accessors.at(mesh.primitives.at(0).attributes.at("POSITION"));
        // More than three vertices means more than a single triangle, so the body was really
        // meshed.
        EXPECT_GT(positions.count, 3u) << mesh.name;
        top = std::max(top, positions.maxValues.at(2)); // Z-up: the root node turns the scene
    }
    EXPECT_NEAR(top, 3.0, 1e-3) << "the box stands 3 m tall";
}

} // namespace
