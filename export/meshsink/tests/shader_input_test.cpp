// Reading inputs of material documents: values, texture nodes and their files, samplers and
// placement, and the helper that converts real-world placement.

#include "export/meshsink/gltf_document.h"
#include "export/meshsink/materials/materialx_helper.h"
#include "export/meshsink/materials/shader_input.h"
#include "export/meshsink/tests/material_fixtures.h"

#include <MaterialXFormat/XmlIo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

using namespace meshsink_test;
namespace mx = MaterialX;

namespace {

namespace fs = std::filesystem;

// A document of one node "N" with these inputs and further nodes, read into memory.
mx::NodePtr NodeOf(const std::string& inputs, const std::string& nodes = "",
                   const std::string& category = "krvl:bitmap") {
    // The further nodes are siblings of "N" in the document, which lets an input of "N" reach them
    // through its nodename. The default category suits the placement tests, which read the inputs
    // straight from "N".
    mx::DocumentPtr doc = mx::createDocument();
    mx::readFromXmlString(doc, "<materialx version=\"1.38\"><" + category + " name=\"N\" type=\"color3\">" +
                                   inputs + "</" + category + ">" + nodes + "</materialx>");
    // Without this list the document would be destroyed on return and the node would lose its
    // parent, and with it the way to connected nodes. The list grows with each call and lasts
    // until the program ends.
    static std::vector<mx::DocumentPtr> keep; // nodes hold their document weakly
    keep.push_back(doc);
    return doc->getNode("N");
}

// Holds what a read needs besides the node, so that a test names only the input, its default and
// the folder. Events pile up over all reads of one Reader: a test that compares the whole list
// needs a fresh Reader, or must know that earlier reads were silent.
struct Reader {
    EventManager events;
    TextureOutputs outputs;
    int uvOrigin = 1;
    template <typename T>
    ShaderInputInfo<T> Read(const mx::NodePtr& node, const std::string& name, const T& defaultValue,
                            const fs::path& folder = {}, int unit = 0) {
        return ReadShaderInput<T>({&events, uvOrigin, &outputs}, node, name,
                                  UTF16String::FromUTF8(folder.string()), defaultValue, unit);
    }
    // Gives the texts in the order they were posted, so the last entry belongs to the latest read
    // that had something to report.
    std::vector<std::string> Messages() const {
        std::vector<std::string> messages;
        for (std::size_t i = 0; i < events.EventCount(); ++i)
            messages.push_back(events.EventAt(i)->Message().ToUTF8Std());
        return messages;
    }
};

TEST(MaterialXHelper, PlacementCases) {
    // With uv origin 1 the offset is scaled and negated: 0.25 * 2 gives -0.5 and 0.5 * 2 gives -1.
    // With origin 2 it is only negated. A real-world scale is a size, converted to centimeters and
    // inverted: 2 cm gives 0.5, and 1 m is 100 cm and gives 0.01. A real-world offset of 0.5 m
    // gives -50. An input without a value, like the last uv_scale, counts as absent.
    const struct {
        const char* inputs;
        int uvOrigin;
        std::array<float, 2> offset, scale;
        float rotation;
    } cases[] = {
        {"", 1, {0, 0}, {1, 1}, 0},
        {R"(<input name="uv_scale" type="vector2" value="2, 4"/>)", 1, {0, 0}, {2, 4}, 0},
        {R"(<input name="uv_offset" type="vector2" value="0.25, 0.5"/><input name="uv_scale" type="vector2" value="2, 2"/>)",
         1,
         {-0.5f, -1},
         {2, 2},
         0},
        {R"(<input name="uv_offset" type="vector2" value="0.25, 0.5"/><input name="uv_scale" type="vector2" value="2, 2"/>)",
         2,
         {-0.25f, -0.5f},
         {2, 2},
         0},
        {R"(<input name="realworld_scale" type="vector2" unit="centimeter" value="2, 2"/>)",
         1,
         {0, 0},
         {0.5f, 0.5f},
         0},
        {R"(<input name="realworld_scale" type="vector2" unit="meter" value="1, 1"/>)",
         1,
         {0, 0},
         {0.01f, 0.01f},
         0},
        {R"(<input name="realworld_offset" type="vector2" unit="meter" value="0.5, 0"/>)",
         2,
         {-50, 0},
         {1, 1},
         0},
        {R"(<input name="rotation_angle" type="float" value="90"/><input name="uv_scale" type="vector2"/>)",
         1,
         {0, 0},
         {1, 1},
         90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inputs);
        // Each case needs a helper of its own because the uv origin is handed over in Initialize.
        MaterialXHelper helper(nullptr);
        ASSERT_TRUE(helper.Initialize(MaterialXLibrariesFolder(), 11, 13, c.uvOrigin));
        const TextureTransform t = helper.GetTextureTransform(NodeOf(c.inputs));
        // Scales and offsets are computed, hence the comparison with a float tolerance; the
        // rotation is passed through in degrees and compared exactly.
        EXPECT_FLOAT_EQ(t.offset[0], c.offset[0]);
        EXPECT_FLOAT_EQ(t.offset[1], c.offset[1]);
        EXPECT_FLOAT_EQ(t.scale[0], c.scale[0]);
        EXPECT_FLOAT_EQ(t.scale[1], c.scale[1]);
        EXPECT_EQ(t.rotation, c.rotation);
    }
    MaterialXHelper helper(nullptr);
    ASSERT_TRUE(helper.Initialize(MaterialXLibrariesFolder(), 11, 13, 1));
    // Ties the numbers given to Initialize to units: 11 comes first and is the target, 13 comes
    // second and is the source.
    EXPECT_EQ(helper.TargetUnit(), "centimeter");
    EXPECT_EQ(helper.SourceUnit(), "meter");
    // No unit, an unknown unit, a value of another type: the library's type errors.
    for (const char* inputs : {R"(<input name="realworld_scale" type="vector2" value="1, 1"/>)",
                               R"(<input name="realworld_scale" type="vector2" unit="parsec" value="1, 1"/>)",
                               R"(<input name="uv_scale" type="float" value="2"/>)"})
        EXPECT_THROW(helper.GetTextureTransform(NodeOf(inputs)), mx::ExceptionTypeError) << inputs;
}

TEST(MaterialXHelper, LibraryFolders) {
    TempFolder folder("helper_folders");
    EventManager events;
    // Both helpers share one event manager. The folder that does not exist is reported by the
    // return value alone, which is why the count further down is one and not two.
    MaterialXHelper missing(&events);
    EXPECT_FALSE(missing.Initialize((folder / "none").string(), 11, 13, 1));
    EXPECT_FALSE(missing.IsInitialized());

    // A folder without libraries: warned about, still ready.
    MaterialXHelper empty(&events);
    EXPECT_TRUE(empty.Initialize(folder.path.string(), 11, 13, 1));
    ASSERT_EQ(events.EventCount(), 1u);
    EXPECT_EQ(events.EventAt(0)->Message().ToUTF8Std(),
              "Could not find MaterialX libraries " + folder.path.string());

    // Backslashes count as slashes (the folder must exist as given, so it is a relative name here).
    fs::create_directories(folder / "a\\b");
    const fs::path saved = fs::current_path();
    // The working directory belongs to the whole process. It is put back right after Initialize,
    // before the ASSERT that could leave the test early.
    fs::current_path(folder.path);
    MaterialXHelper slashes(nullptr);
    EXPECT_TRUE(slashes.Initialize("a\\b", 11, 13, 1));
    fs::current_path(saved);
    ASSERT_EQ(slashes.SearchPath().size(), 1u);
    // The search path keeps the converted spelling, not the name that was passed in.
    EXPECT_EQ(slashes.SearchPath()[0].asString(), "a/b");

    const UTF8String libraries = MaterialXLibrariesFolder();
    EXPECT_TRUE(fs::exists(fs::path(libraries.ToStdString()) / "stdlib"));
}

TEST(ShaderInput, ValuesAndWhyATextureIsMissing) {
    TempFolder folder("shader_values");
    // The flag hasInput tells whether the input element exists, not whether it has a value. The
    // value falls back to the default 0.25 when the input carries none, and a texture link that
    // fails does not disturb a value standing beside it, as the 0.5 of "unknown category" shows.
    // Category names are matched with their case, so "Image" is as unknown as "constant".
    const struct {
        const char* name;
        std::string inputs, nodes;
        std::vector<std::string> warnings;
        bool hasInput;
        float value;
    } cases[] = {
        {"absent", "", "", {"Warning: Invalid shader node:base"}, false, 0.25f},
        {"value only", R"(<input name="base" type="float" value="0.75"/>)", "", {}, true, 0.75f},
        {"unknown category",
         R"(<input name="base" type="float" value="0.5" nodename="C"/>)",
         R"(<constant name="C" type="float"/>)",
         {"Warning: Unknown category."},
         true,
         0.5f},
        {"category in another case",
         R"(<input name="base" type="float" nodename="C"/>)",
         R"(<Image name="C" type="float"/>)",
         {"Warning: Unknown category."},
         true,
         0.25f},
        {"no file",
         R"(<input name="base" type="float" nodename="T"/>)",
         R"(<image name="T" type="float"/>)",
         {"Warning: No file parameter present."},
         true,
         0.25f},
        {"empty file",
         R"(<input name="base" type="float" nodename="T"/>)",
         TextureNode("image", "T", "float", ""),
         {"Warning:  Path empty."},
         true,
         0.25f},
        {"missing file",
         R"(<input name="base" type="float" nodename="T"/>)",
         TextureNode("image", "T", "float", "missing.png"),
         {"Warning: file doesn't exist"},
         true,
         0.25f},
        {"normal map without in",
         R"(<input name="base" type="float" nodename="B"/>)",
         R"(<normalmap name="B" type="vector3"><input name="scale" type="float" value="0.5"/></normalmap>)",
         {"No input to normal map."},
         true,
         0.25f},
        {"normal map without texture",
         R"(<input name="base" type="float" nodename="B"/>)",
         R"(<normalmap name="B" type="vector3"><input name="in" type="vector3"/></normalmap>)",
         {"Warning: No connected texture for normalmap."},
         true,
         0.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reader reader;
        const auto info = reader.Read<float>(NodeOf(c.inputs, c.nodes), "base", 0.25f, folder.path);
        // The whole list is compared, so each way of missing a texture must post exactly its one
        // message and nothing after it.
        EXPECT_EQ(reader.Messages(), c.warnings);
        EXPECT_EQ(info.hasInput, c.hasInput);
        EXPECT_EQ(info.value, c.value);
        EXPECT_FALSE(info.HasImage());
        // The name stays empty even for "missing.png", because the file was not found. A file that
        // is found but cannot be decoded keeps its name, as a later test shows.
        EXPECT_TRUE(info.fileName.IsEmpty());
    }
    // Without an event manager: the same record, nothing posted.
    const auto quiet = ReadShaderInput<float>({}, NodeOf(""), "base", u"", 0.25f);
    EXPECT_EQ(quiet.value, 0.25f);
}

TEST(ShaderInput, ValuesOfTheWrongTypeAreErrors) {
    Reader reader;
    // The inputs fail in different ways: a color3 read as a float, text that is no number, and a
    // float that is fine itself but links to a texture whose uvtiling has one number where two are
    // needed.
    for (const char* inputs : {R"(<input name="base" type="color3" value="1, 1, 1"/>)",
                               R"(<input name="base" type="float" value="abc"/>)",
                               R"(<input name="base" type="float" nodename="T"/>)"}) {
        const std::string nodes = TextureNode("tiledimage", "T", "float", "x.png", "",
                                              R"(<input name="uvtiling" type="vector2" value="1"/>)");
        // No folder is passed to the read, so the file has to lie in the working directory.
        // Without it the third case would stop at the missing file with a warning and would not
        // get as far as the tiling.
        WriteImage("x.png", 1, 1, Fill(1, 1, {1, 2, 3, 4}));
        EXPECT_THROW(reader.Read<float>(NodeOf(inputs, nodes), "base", 0.0f), mx::ExceptionTypeError)
            << inputs;
        // Reached after a failed expectation as well, since EXPECT_THROW does not leave the loop,
        // so no image is left behind for other tests.
        fs::remove("x.png");
    }
    EXPECT_EQ(
        reader.Read<std::string>(NodeOf(R"(<input name="m" type="string" value="MASK"/>)"), "m", "").value,
        "MASK");
    EXPECT_TRUE(
        reader.Read<bool>(NodeOf(R"(<input name="b" type="boolean" value="true"/>)"), "b", false).value);
    EXPECT_EQ(reader
                  .Read<mx::Vector3>(NodeOf(R"(<input name="v" type="vector3" value="0, 1, 0"/>)"), "v",
                                     mx::Vector3(0, 0, 1))
                  .value,
              mx::Vector3(0, 1, 0));
}

TEST(ShaderInput, TextureFilesTheirFlagsSamplerAndPlacement) {
    TempFolder folder("shader_textures");
    WriteImage(folder / "wood.png", 4, 2, Fill(4, 2, {10, 20, 30, 255}));
    // The vaddressmode input has no value on purpose: it must be read as an empty string instead
    // of taking over the mode of the other axis.
    const std::string sampler = R"(<input name="filtertype" type="string" value="closest"/>
        <input name="uaddressmode" type="string" value="clamp"/><input name="vaddressmode" type="string"/>
        <input name="uv_index" type="integer" value="1"/>)";
    const std::string tiled =
        TextureNode("tiledimage", "T", "color3", "wood.png", "gamma22",
                    sampler + R"(<input name="uvtiling" type="vector2" value="2, 3"/>)");
    Reader reader;
    // The same texture is read for two inputs to show that colorSlot depends on the input's name.
    // It is set for base_color and not for emission_color, while everything else comes out equal.
    for (const char* name : {"base_color", "emission_color"}) {
        const std::string inputs =
            "<input name=\"" + std::string(name) + "\" type=\"color3\" nodename=\"T\"/>";
        const auto info =
            reader.Read<mx::Color3>(NodeOf(inputs, tiled), name, mx::Color3(1, 1, 1), folder.path);
        ASSERT_TRUE(info.HasImage()) << name;
        EXPECT_EQ(info.fileName, u"wood.png");
        EXPECT_EQ(info.image.width, 4);
        // Set by the colour space "gamma22" that the texture node's file input carries.
        EXPECT_TRUE(info.image.gamma22);
        EXPECT_EQ(info.image.colorSlot, std::string(name) == "base_color");
        EXPECT_EQ(info.settings.filterType, "closest");
        EXPECT_EQ(info.settings.uAddressMode, "clamp");
        EXPECT_EQ(info.settings.vAddressMode, "");
        EXPECT_EQ(info.settings.texCoord, 1);
        // A tiledimage node has its uvtiling taken over as the scale, unchanged, and gets no
        // offset.
        EXPECT_EQ(info.settings.scale, (std::array<float, 2>{2, 3}));
        EXPECT_EQ(info.settings.offset, (std::array<float, 2>{0, 0}));
    }
    // Must come before the reads below, as the last of them posts a warning to the same Reader.
    EXPECT_TRUE(reader.Messages().empty());

    // A bitmap node takes its placement from the helper, replacing the tiling.
    const std::string bitmap = TextureNode("krvl:bitmap", "T", "color3", "wood.png", "",
                                           R"(<input name="uvtiling" type="vector2" value="2, 3"/>
        <input name="uv_scale" type="vector2" value="4, 4"/><input name="rotation_angle" type="float" value="45"/>)");
    const auto placed =
        reader.Read<mx::Color3>(NodeOf(R"(<input name="base_color" type="color3" nodename="T"/>)", bitmap),
                                "base_color", mx::Color3(1, 1, 1), folder.path);
    // The node carries both placements. The helper's uv_scale of 4, 4 wins over the uvtiling of 2,
    // 3, and no product of the two is formed.
    EXPECT_EQ(placed.settings.scale, (std::array<float, 2>{4, 4}));
    EXPECT_EQ(placed.settings.rotation, 45);
    EXPECT_FALSE(placed.image.gamma22); // no colour space on the file input

    // A normal map: its scale, and everything else from the image node behind it.
    const std::string chain =
        R"(<normalmap name="B" type="vector3"><input name="in" type="vector3" nodename="T"/>
        <input name="scale" type="float" value="0.5"/></normalmap>)" +
        TextureNode("image", "T", "vector3", "wood.png", "", sampler);
    const auto normal =
        reader.Read<mx::Vector3>(NodeOf(R"(<input name="normal" type="vector3" nodename="B"/>)", chain),
                                 "normal", mx::Vector3(0, 0, 1), folder.path, 11);
    // The scale belongs to the normalmap node "B", while the filter and the texture coordinate set
    // come from "T", reached through the input "in" of "B".
    EXPECT_EQ(normal.settings.normalScale, 0.5f);
    EXPECT_EQ(normal.settings.filterType, "closest");
    EXPECT_EQ(normal.settings.texCoord, 1);
    EXPECT_TRUE(normal.HasImage());

    // A file that does not decode: warned about, everything else still read.
    WriteText(folder / "broken.png", "no image");
    const auto broken = reader.Read<mx::Color3>(
        NodeOf(R"(<input name="base_color" type="color3" nodename="T"/>)",
               TextureNode("tiledimage", "T", "color3", "broken.png", "",
                           sampler + R"(<input name="uvtiling" type="vector2" value="5, 5"/>)")),
        "base_color", mx::Color3(1, 1, 1), folder.path);
    // The file exists, so its name is kept and the sampler and tiling are read as usual; only the
    // image stays empty. A caller has to ask HasImage and cannot conclude from a file name that
    // there are pixels.
    EXPECT_FALSE(broken.HasImage());
    EXPECT_EQ(broken.fileName, u"broken.png");
    EXPECT_EQ(broken.settings.scale, (std::array<float, 2>{5, 5}));
    EXPECT_EQ(broken.settings.uAddressMode, "clamp");
    EXPECT_EQ(reader.Messages().back(), "Warning: there was a problem loading the image data");
}

TEST(ShaderInput, TheDocumentFolderIsSearchedBeforeTheWorkingDirectory) {
    TempFolder documents("shader_documents"), work("shader_work");
    // The images differ in size so that the width tells which file was read: 1 is the document
    // folder's t.png, 2 the working directory's t.png, and 3 the file that only the working
    // directory has.
    WriteImage(documents / "t.png", 1, 1, Fill(1, 1, {1, 1, 1, 255}));
    WriteImage(work / "t.png", 2, 2, Fill(2, 2, {2, 2, 2, 255}));
    WriteImage(work / "only_here.png", 3, 3, Fill(3, 3, {3, 3, 3, 255}));
    const fs::path saved = fs::current_path();
    fs::current_path(work.path);
    Reader reader;
    auto read = [&](const std::string& file) {
        return reader.Read<float>(NodeOf(R"(<input name="base" type="float" nodename="T"/>)",
                                         TextureNode("image", "T", "float", file)),
                                  "base", 1.0f, documents.path);
    };
    // The widths are collected first and checked after the working directory is restored. The
    // three reads cover a name found in both folders, where the document folder wins, a name it
    // lacks, which falls back to the working directory, and an absolute path, which is taken as it
    // is although the document folder has a file of that name.
    const int fromDocuments = read("t.png").image.width;
    const int fromWork = read("only_here.png").image.width;
    const int absolute = read((work / "t.png").string()).image.width;
    fs::current_path(saved);
    EXPECT_EQ(fromDocuments, 1);
    EXPECT_EQ(fromWork, 3);
    EXPECT_EQ(absolute, 2);
}

} // namespace
