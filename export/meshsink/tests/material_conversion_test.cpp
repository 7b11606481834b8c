// Material documents converted into glTF materials: core fields, extensions, the settings node,
// the version rule, which shaders are converted, and the texture files they give.

#include "export/meshsink/tests/material_fixtures.h"

#include <MaterialXCore/Library.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

using namespace meshsink_test;

namespace {

namespace fs = std::filesystem;

// An empty value or node leaves its attribute out. An input may carry both: the node then names
// the texture and the value stays beside it as the factor. Nothing is escaped, so the strings must
// not hold characters that are special in XML.
std::string Input(const std::string& name, const std::string& type, const std::string& value,
                  const std::string& node = "") {
    std::string text = "    <input name=\"" + name + "\" type=\"" + type + "\"";
    if (!value.empty())
        text += " value=\"" + value + "\"";
    if (!node.empty())
        text += " nodename=\"" + node + "\"";
    return text + " />\n";
}

std::string Flags(std::initializer_list<const char*> on) {
    std::string inputs;
    for (const char* flag : on)
        inputs += Input(flag, "boolean", "true");
    return inputs;
}

// The folder has to be declared before the conversion: members are built in that order and the
// conversion takes the folder's path. On the way out the conversion goes first, while its folder
// still exists. One fixture can convert several documents, whose materials gather in the same
// model.
struct Fixture {
    explicit Fixture(const std::string& name, bool binary = false, int uvOrigin = 1)
        : folder(name), conversion(folder.path, binary, uvOrigin) {}

    // Writes the document as `file` in the folder and converts it.
    int Convert(const std::string& document, const std::string& file = "M.mtlx") {
        WriteText(folder / file, document);
        // Gives the index of a material in the model, the later one when the document yields two,
        // or -1 when it yields none. Errors in the document come out as exceptions.
        return conversion.Convert(folder / file);
    }
    tinygltf::Model& model() { return conversion.gltf.model; }

    TempFolder folder;
    Conversion conversion;
};

// Alpha is the red channel of the opacity, but a green below 1 is enough for blending: opacity 1,
// 0.5, 1 gives alpha 1 and still BLEND. A known mode in the settings node wins over the one
// derived from the opacity.
TEST(MaterialConversion, BaseColourOpacityAndAlphaMode) {
    const struct {
        const char* name;
        std::string inputs, settings;
        // The expected products are made in float and widened to double, because 0.8f * 0.5f and
        // 0.8 * 0.5 are different numbers and the comparison is exact. Factors are held to the
        // range 0 to 1: 2 becomes 1 and -1 becomes 0. In the last case 3e38 * 2 is past the
        // largest float, about 3.4e38, and must still come out as 1, while the blue 3e38 * 0 stays
        // 0.
        std::array<double, 4> factor;
        const char* alphaMode;
        // Null leaves the warning check out; it does not claim that the case ran without warnings.
        const char* warning;
    } cases[] = {
        {"base scales the colour",
         Input("base", "float", "0.5") + Input("base_color", "color3", "0.8, 0.2, 0.2"),
         "",
         {0.8f * 0.5f, 0.2f * 0.5f, 0.2f * 0.5f, 1},
         "OPAQUE",
         nullptr},
        {"red opacity", Input("opacity", "color3", "0.5, 1, 1"), "", {1, 1, 1, 0.5}, "BLEND", nullptr},
        {"green opacity", Input("opacity", "color3", "1, 0.5, 1"), "", {1, 1, 1, 1}, "BLEND", nullptr},
        {"mask stays",
         Input("opacity", "color3", "0.5, 0.5, 0.5"),
         Input("alpha_mode", "string", "MASK"),
         {1, 1, 1, 0.5},
         "MASK",
         nullptr},
        {"unknown alpha mode",
         "",
         Input("alpha_mode", "string", "CUTOUT"),
         {1, 1, 1, 1},
         "OPAQUE",
         "Warning: Unknown alpha mode, OPAQUE used instead: CUTOUT"},
        {"out of range",
         Input("base_color", "color3", "2, -1, 0.5"),
         "",
         {1, 0, 0.5, 1},
         "OPAQUE",
         "Warning: A value out of range was clamped: baseColorFactor"},
        {"overflowing product",
         Input("base", "float", "3e38") + Input("base_color", "color3", "2, 2, 0"),
         "",
         {1, 1, 0, 1},
         "OPAQUE",
         "Warning: A value out of range was clamped: baseColorFactor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so that the material is number 0 and no earlier warning can
        // satisfy the check below.
        Fixture f("base_colour");
        const std::string settings = c.settings.empty() ? "" : SettingsNode(c.settings);
        ASSERT_EQ(f.Convert(MaterialDocument("Wall", c.inputs, settings)), 0);
        const tinygltf::Material& m = f.conversion.Material(0);
        EXPECT_EQ(m.name, "Wall");
        EXPECT_EQ(m.pbrMetallicRoughness.baseColorFactor,
                  std::vector<double>(c.factor.begin(), c.factor.end()));
        EXPECT_EQ(m.alphaMode, c.alphaMode);
        EXPECT_EQ(m.pbrMetallicRoughness.baseColorTexture.index, -1);
        if (c.warning) {
            EXPECT_TRUE(f.conversion.Warned(c.warning));
        }
    }
}

// Weight times colour gives the emission; when its largest channel is above 1, that channel
// becomes the strength and the colour is divided by it. Weight 3 and colour 0.5, 0.25, 0 make 1.5,
// 0.75, 0: strength 1.5 and factor 1, 0.5, 0. A colour alone counts with full weight and a weight
// alone with white, so emission 2 is white at strength 2. With neither the factor is black.
TEST(MaterialConversion, MetallicRoughnessAndEmission) {
    const struct {
        const char* name;
        std::string inputs;
        std::vector<double> emissive;
        std::string strength; // the emissive-strength extension, "" for none
    } cases[] = {
        {"colour only", Input("emission_color", "color3", "0, 1, 0"), {0, 1, 0}, ""},
        {"strength only", Input("emission", "float", "2"), {1, 1, 1}, R"({"emissiveStrength":2.0})"},
        {"neither", "", {0, 0, 0}, ""},
        {"strong colour",
         Input("emission", "float", "3") + Input("emission_color", "color3", "0.5, 0.25, 0"),
         {1, 0.5, 0},
         R"({"emissiveStrength":1.5})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f("emission");
        ASSERT_EQ(f.Convert(MaterialDocument("M", c.inputs)), 0);
        EXPECT_EQ(f.conversion.Material(0).emissiveFactor, c.emissive);
        // The extension is compared as JSON text, so the order of the keys and the form of the
        // numbers count too; a material without it gives an empty string.
        EXPECT_EQ(f.conversion.Extension(0, "KHR_materials_emissive_strength"), c.strength);
    }
    Fixture f("metal_rough");
    ASSERT_EQ(f.Convert(MaterialDocument("M", Input("metalness", "float", "1.5") +
                                                  Input("specular_roughness", "float", "0.25"))),
              0);
    EXPECT_EQ(f.conversion.Material(0).pbrMetallicRoughness.metallicFactor, 1.0);
    EXPECT_EQ(f.conversion.Material(0).pbrMetallicRoughness.roughnessFactor, 0.25);
    EXPECT_TRUE(f.conversion.Warned("Warning: A value out of range was clamped: metallicFactor"));
}

// Coat, sheen and transmission appear from their inputs alone, and a coat of weight 0 gives
// nothing. Specular stays out without its flag in the settings node, even with a weight given. A
// flagged ior without an input falls back to 1.5, and one below 1 is raised to 1. The specular
// colour is not held to 1: its green of 2 stays.
TEST(MaterialConversion, Extensions) {
    // Unlit does not suppress the others: a coat or an ior beside it is still written, with a
    // warning.
    const std::string unlit = SettingsNode(Flags({"khr_materials_unlit"}));
    const struct {
        const char* name;
        std::string inputs, nodes;
        const char* extension;
        // An extension without properties is {}, not an empty string. Numbers are floats widened
        // to double, so 0.3 reads 0.30000001192092896. A transmission depth of 0 becomes
        // 1.1920928955078125e-07, the float epsilon, because glTF wants an attenuation distance
        // above 0, and a thickness of -2 becomes 0.
        std::string json; // "" when the extension must be absent
        // The runs of 26 and 34 blanks belong to the messages and have to match the converter's
        // text. An empty string skips the check.
        std::string warning;
    } cases[] = {
        {"no coat", Input("coat", "float", "0"), "", "KHR_materials_clearcoat", "", ""},
        {"coat", Input("coat", "float", "0.5") + Input("coat_roughness", "float", "0.25"), "",
         "KHR_materials_clearcoat", R"({"clearcoatFactor":0.5,"clearcoatRoughnessFactor":0.25})", ""},
        {"coat on unlit", Input("coat", "float", "1"), unlit, "KHR_materials_clearcoat",
         R"({"clearcoatFactor":1.0,"clearcoatRoughnessFactor":0.0})",
         "Warning: KHR_materials_clearcoat must not be used on a material that also" + std::string(26, ' ') +
             "uses KHR_materials_pbrSpecularGlossiness/KHR_materials_unlit."},
        {"sheen weight", Input("sheen", "float", "0.5"), "", "KHR_materials_sheen",
         R"({"sheenColorFactor":[0.5,0.5,0.5],"sheenRoughnessFactor":0.0})", ""},
        {"sheen colour", Input("sheen", "float", "0.5") + Input("sheen_color", "color3", "1, 0, 0"), "",
         "KHR_materials_sheen", R"({"sheenColorFactor":[0.5,0.0,0.0],"sheenRoughnessFactor":0.0})", ""},
        {"transmission on unlit", Input("transmission", "float", "0.3"), unlit, "KHR_materials_transmission",
         R"({"transmissionFactor":0.30000001192092896})", ""},
        {"specular flagged", Input("specular", "float", "0.5") + Input("specular_color", "color3", "1, 2, 0"),
         SettingsNode(Flags({"khr_materials_specular"})), "KHR_materials_specular",
         R"({"specularColorFactor":[1.0,2.0,0.0],"specularFactor":0.5})", ""},
        {"specular not flagged", Input("specular", "float", "0.5"), "", "KHR_materials_specular", "", ""},
        {"ior", Input("specular_IOR", "float", "1.25"), SettingsNode(Flags({"khr_materials_ior"})),
         "KHR_materials_ior", R"({"ior":1.25})", ""},
        {"ior below one", Input("specular_IOR", "float", "0.5"), SettingsNode(Flags({"khr_materials_ior"})),
         "KHR_materials_ior", R"({"ior":1.0})", "Warning: A value out of range was clamped: ior"},
        {"ior on unlit", "", SettingsNode(Flags({"khr_materials_ior", "khr_materials_unlit"})),
         "KHR_materials_ior", R"({"ior":1.5})",
         "Warning: KHR_materials_ior must" + std::string(26, ' ') +
             "not be used on a material that also uses "
             "KHR_materials_pbrSpecularGlossiness/KHR_materials_unlit."},
        {"volume without transmission",
         Input("transmission_depth", "float", "0") + Input("transmission_color", "color3", "1, 0.5, 0.25"),
         SettingsNode(Flags({"khr_materials_volume"}) + Input("thicknessFactor", "float", "-2")),
         "KHR_materials_volume",
         R"({"attenuationColor":[1.0,0.5,0.25],"attenuationDistance":1.1920928955078125e-07,"thicknessFactor":0.0})",
         "Warning: KHR_materials_volume appears" + std::string(34, ' ') +
             "without an accompanying KHR_materials_transmission extension."},
        {"volume with nothing to say", "", SettingsNode(Flags({"khr_materials_volume"})),
         "KHR_materials_volume", "{}", ""},
        {"unlit", "", unlit, "KHR_materials_unlit", "{}", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f("extensions");
        ASSERT_EQ(f.Convert(MaterialDocument("M", c.inputs, c.nodes)), 0);
        EXPECT_EQ(f.conversion.Extension(0, c.extension), c.json);
        const auto& used = f.model().extensionsUsed;
        // The document's list must name the extension once when the material has it and not at all
        // when it does not, since glTF readers go by that list.
        EXPECT_EQ(std::count(used.begin(), used.end(), c.extension), c.json.empty() ? 0 : 1);
        if (!c.warning.empty()) {
            EXPECT_TRUE(f.conversion.Warned(c.warning));
        }
    }
}

// Three documents share one model, so a setting carried over from A would show in B or C. A's
// specular flag comes without inputs and gives the defaults, white and 1; B sets only unlit and
// must not get a specular extension.
TEST(MaterialConversion, SettingsNodeOfEachDocumentAlone) {
    Fixture f("settings");
    const std::string settings = SettingsNode(
        Input("alpha_mode", "string", "MASK") + Input("alpha_cutoff", "float", "0.3") +
        Input("doubleSided", "boolean", "true") + Flags({"khr_materials_unlit", "khr_materials_specular"}));
    ASSERT_EQ(f.Convert(MaterialDocument("A", "", settings), "A.mtlx"), 0);
    ASSERT_EQ(f.Convert(MaterialDocument("B", "", SettingsNode(Flags({"khr_materials_unlit"}))), "B.mtlx"),
              1);
    // Only the node named gltf20Settings counts.
    ASSERT_EQ(
        f.Convert(MaterialDocument("C", "", SettingsNode(Flags({"khr_materials_unlit"}), "other")), "C.mtlx"),
        2);
    const tinygltf::Material& a = f.conversion.Material(0);
    EXPECT_EQ(a.alphaMode, "MASK");
    EXPECT_EQ(a.alphaCutoff, 0.30000001192092896);
    EXPECT_TRUE(a.doubleSided);
    EXPECT_EQ(f.conversion.Extension(0, "KHR_materials_specular"),
              R"({"specularColorFactor":[1.0,1.0,1.0],"specularFactor":1.0})");
    EXPECT_EQ(f.conversion.Extension(1, "KHR_materials_specular"), "");
    EXPECT_EQ(f.conversion.Extension(1, "KHR_materials_unlit"), "{}");
    EXPECT_EQ(f.conversion.Extension(2, "KHR_materials_unlit"), "");
    // C's node says nothing about this setting, so a true here could only have been left over from
    // A.
    EXPECT_FALSE(f.conversion.Material(2).doubleSided);
    const auto& used = f.model().extensionsUsed;
    EXPECT_EQ(std::count(used.begin(), used.end(), "KHR_materials_unlit"), 1);
}

// The major number is compared before the minor: 2.37 is not older than 1.38 although 37 is less
// than 38, and 0.99 is older although 99 is more. Newer documents are accepted without the notice.
TEST(MaterialConversion, VersionRule) {
    const struct {
        const char* version;
        bool upgraded;
    } cases[] = {{"1.38", false}, {"1.37", true},  {"1.39", false}, {"2.37", false},
                 {"2.38", false}, {"2.40", false}, {"0.99", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        Fixture f("versions");
        // An old document's value carried by a parameter element.
        const std::string parameter = "    <parameter name=\"base\" type=\"float\" value=\"0.5\" />\n";
        // The parameter element goes where the inputs usually stand. MaterialX 1.38 has only
        // inputs, so the 0.5 counts once the upgrade has turned the parameter into one.
        ASSERT_EQ(f.Convert(MaterialDocument("M", parameter, "", c.version)), 0);
        const std::string notice =
            std::string("got document version: ") + c.version + ", upgrading to 1.38...";
        const auto warnings = f.conversion.Warnings();
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), notice), c.upgraded ? 1 : 0);
        // The value is checked for 1.37 alone; 0.99 only has to give the notice. The notice is
        // found through Warnings(), yet the first event's severity must be information.
        if (c.upgraded && std::string(c.version) == "1.37") {
            EXPECT_EQ(f.conversion.events.EventAt(0)->EventSeverity(), Event::kSeverityInformation);
            EXPECT_EQ(f.conversion.Material(0).pbrMetallicRoughness.baseColorFactor[0], 0.5);
        }
    }
}

TEST(MaterialConversion, ShadersOfTheFirstMaterialNodeThatHasOne) {
    // The node named Empty has no shader and is passed over. First gives both of its shaders,
    // front and then back, and the search ends there, so S3 never becomes a material.
    Fixture f("shaders");
    const std::string document = R"(<?xml version="1.0"?>
<materialx version="1.38">
  <surfacematerial name="Empty" type="material" />
  <surfacematerial name="First" type="material">
    <input name="surfaceshader" type="surfaceshader" nodename="S1" />
    <input name="backsurfaceshader" type="surfaceshader" nodename="S2" />
  </surfacematerial>
  <surfacematerial name="Second" type="material">
    <input name="surfaceshader" type="surfaceshader" nodename="S3" />
  </surfacematerial>
  <standard_surface name="S1" type="surfaceshader"><input name="base" type="float" value="0.1" /></standard_surface>
  <standard_surface name="S2" type="surfaceshader"><input name="base" type="float" value="0.2" /></standard_surface>
  <standard_surface name="S3" type="surfaceshader" />
</materialx>
)";
    // Materials 0 and 1 come from this one document, and the index returned is that of the back
    // shader's.
    EXPECT_EQ(f.Convert(document), 1);
    ASSERT_EQ(f.model().materials.size(), 2u);
    // The name is that of the material node, not of its shader S1.
    EXPECT_EQ(f.conversion.Material(0).name, "First");
    EXPECT_EQ(f.conversion.Material(1).pbrMetallicRoughness.baseColorFactor[0], double(0.2f));

    // A shader of another kind is not converted: the result is -1 and no material is added.
    const std::string other = R"(<materialx version="1.38"><surfacematerial name="M" type="material">
      <input name="surfaceshader" type="surfaceshader" nodename="U" /></surfacematerial>
      <UsdPreviewSurface name="U" type="surfaceshader" /></materialx>)";
    EXPECT_EQ(f.Convert(other, "other.mtlx"), -1);
    EXPECT_EQ(f.model().materials.size(), 2u);
}

// The written name is the document's file name without .mtlx, then basecolortexture, then the
// extension of the format. Wall.xml keeps its xml but loses the dot, and a document named only
// .mtlx adds nothing in front. A JPEG source stays JPEG, with the ending .jpeg, until an opacity
// brings in alpha, which JPEG cannot hold; then a PNG is written.
TEST(MaterialConversion, MergedTextureNamesAndKinds) {
    const struct {
        const char* name;
        const char* document;
        const char* source;
        std::string opacity;
        const char* written;
    } cases[] = {
        {"jpeg source", "M_Wall.mtlx", "wood.jpg", "", "M_Wallbasecolortexture.jpeg"},
        {"png source", "M_Wall.mtlx", "wood.png", "", "M_Wallbasecolortexture.png"},
        {"jpeg source with opacity", "M_Wall.mtlx", "wood.jpg", Input("opacity", "color3", "0.5, 0.5, 0.5"),
         "M_Wallbasecolortexture.png"},
        {"document named otherwise", "Wall.xml", "wood.png", "", "Wallxmlbasecolortexture.png"},
        {"document named only .mtlx", ".mtlx", "wood.png", "", "basecolortexture.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f("merged_names");
        WriteImage(f.folder / c.source, 2, 2, Fill(2, 2, {200, 100, 50, 255}));
        const std::string inputs = Input("base_color", "color3", "", "T") + c.opacity;
        ASSERT_EQ(f.Convert(MaterialDocument("M", inputs, TextureNode("tiledimage", "T", "color3", c.source)),
                            c.document),
                  0);
        ASSERT_EQ(f.model().images.size(), 1u);
        EXPECT_EQ(f.model().images[0].uri, c.written);
        EXPECT_TRUE(fs::exists(f.folder / c.written));
        EXPECT_EQ(f.conversion.Material(0).pbrMetallicRoughness.baseColorTexture.index, 0);
    }
}

// Each map here fills its slot alone, so the output is named after the source and not after the
// document. UV origin 2 copies the file; origin 1 turns its rows upside down.
TEST(MaterialConversion, SingleTexturesKeepTheirNameAndAreCopiedOrFlipped) {
    const Pixels rows = {1, 2, 3, 255, 4, 5, 6, 255}; // 1 x 2: top row, bottom row
    for (int uvOrigin : {1, 2}) {
        SCOPED_TRACE(uvOrigin);
        Fixture f("single_textures", false, uvOrigin);
        fs::create_directories(f.folder / "maps");
        WriteImage(f.folder / "maps" / "glow.png", 1, 2, rows);
        // The base name holds a blank and a dot. Both are dropped from the output's name, while
        // the last .png stays as the extension.
        WriteImage(f.folder / "maps" / "bump map.tga.png", 1, 2, rows);
        // The normal map is reached through two links: the input names B, a normalmap node, and
        // the in of B names the image N.
        const std::string nodes =
            TextureNode("image", "T", "color3", "maps/glow.png") +
            R"(<normalmap name="B" type="vector3"><input name="in" type="vector3" nodename="N"/></normalmap>)" +
            TextureNode("image", "N", "vector3", "maps/bump map.tga.png");
        ASSERT_EQ(
            f.Convert(MaterialDocument(
                "M", Input("emission_color", "color3", "1, 1, 1", "T") + Input("normal", "vector3", "", "B"),
                nodes)),
            0);
        const tinygltf::Material& m = f.conversion.Material(0);
        // A material holds a texture index, the texture an image index and the image the uri. With
        // at(), an unset index of -1 turns into a huge number and throws instead of reading
        // outside the list.
        const auto uri = [&](int texture) {
            return f.model().images.at(std::size_t(f.model().textures.at(std::size_t(texture)).source)).uri;
        };
        EXPECT_EQ(uri(m.emissiveTexture.index), "glow.png");
        EXPECT_EQ(uri(m.normalTexture.index), "bumpmaptga.png"); // sanitised
        const Pixels expected = uvOrigin == 2 ? rows : Pixels{4, 5, 6, 255, 1, 2, 3, 255};
        EXPECT_EQ(ReadImage(f.folder / "glow.png"), expected);
        // Equal pixels could also come from decoding and encoding again, so the raw bytes are
        // compared as well.
        if (uvOrigin == 2) { // byte for byte
            std::ifstream a(f.folder / "glow.png", std::ios::binary),
                b(f.folder / "maps" / "glow.png", std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}),
                      std::string(std::istreambuf_iterator<char>(b), {}));
        }
    }
    // A TGA source is written as PNG under its own base name.
    Fixture f("tga");
    // A header of 18 bytes and one pixel of 4. The pixel's 10, 20, 30 is read back below as 30,
    // 20, 10, with red and blue changing places. With a single row, the flip of UV origin 1 makes
    // no difference.
    const unsigned char tga[18 + 4] = {0, 0, 2, 0, 0, 0,  0, 0,  0,  0,  0,
                                       0, 1, 0, 1, 0, 32, 8, 10, 20, 30, 255};
    std::ofstream(f.folder / "wood grain.tga", std::ios::binary)
        .write(reinterpret_cast<const char*>(tga), sizeof tga);
    ASSERT_EQ(f.Convert(MaterialDocument("M", Input("emission", "float", "1", "T"),
                                         TextureNode("image", "T", "float", "wood grain.tga"))),
              0);
    EXPECT_EQ(f.model().images.at(0).uri, "woodgrain.png");
    EXPECT_EQ(ReadImage(f.folder / "woodgrain.png"), (Pixels{30, 20, 10, 255}));
}

// Names belong to source files: A takes diffuse.png, B's different file of the same name becomes
// diffuse_1.png, and C, which uses A's file again, gets A's name back rather than a third one. The
// image list still has an entry for each document, four in all.
TEST(MaterialConversion, OutputNamesAreUniqueAndNeverASource) {
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        Fixture f("unique_names", binary);
        fs::create_directories(f.folder / "a");
        fs::create_directories(f.folder / "b");
        WriteImage(f.folder / "a" / "diffuse.png", 1, 1, Fill(1, 1, {255, 0, 0, 255}));
        WriteImage(f.folder / "b" / "diffuse.png", 1, 1, Fill(1, 1, {0, 255, 0, 255}));
        // The two rows differ, so a flipped copy written over this source would show in the check
        // below.
        WriteImage(f.folder / "glow.png", 1, 2, {1, 1, 1, 255, 2, 2, 2, 255}); // beside the output
        auto document = [](const char* name, const std::string& file, const char* input) {
            return MaterialDocument(name, Input(input, "color3", "1, 1, 1", "T"),
                                    TextureNode("image", "T", "color3", file));
        };
        ASSERT_EQ(f.Convert(document("A", "a/diffuse.png", "emission_color"), "A.mtlx"), 0);
        ASSERT_EQ(f.Convert(document("B", "b/diffuse.png", "emission_color"), "B.mtlx"), 1);
        ASSERT_EQ(f.Convert(document("C", "a/diffuse.png", "emission_color"), "C.mtlx"), 2);
        ASSERT_EQ(f.Convert(document("D", "glow.png", "emission_color"), "D.mtlx"), 3);
        std::vector<std::string> names;
        // Images meant for a .glb have no file for a uri to point to, so they are told apart by
        // name.
        for (const auto& image : f.model().images)
            names.push_back(binary ? image.name : image.uri);
        // Nothing is written beside a .glb, so only a .gltf steps aside from the source there.
        const std::string glow = binary ? "glow.png" : "glow_1.png";
        EXPECT_EQ(names, (std::vector<std::string>{"diffuse.png", "diffuse_1.png", "diffuse.png", glow}));
        // The source beside the output is untouched; nothing else was written there for a .glb.
        EXPECT_EQ(ReadImage(f.folder / "glow.png"), (Pixels{1, 1, 1, 255, 2, 2, 2, 255}));
        EXPECT_EQ(fs::exists(f.folder / "diffuse_1.png"), !binary);
        if (!binary) {
            EXPECT_EQ(ReadImage(f.folder / "diffuse.png"), Fill(1, 1, {255, 0, 0, 255}));
            EXPECT_EQ(ReadImage(f.folder / "diffuse_1.png"), Fill(1, 1, {0, 255, 0, 255}));
        } else {
            // Each file's bytes wait under its one name.
            std::set<std::string> queued;
            for (const auto& pending : f.conversion.record.pendingImages)
                queued.insert(pending.name);
            EXPECT_EQ(queued, (std::set<std::string>{"diffuse.png", "diffuse_1.png", "glow.png"}));
        }
    }
}

// Four textures come from one file, each use with its own placement. Their indices do not follow
// the order of the inputs in the document: transmission gets 0, coat 1, coat roughness 2 and the
// coat normal 3.
TEST(MaterialConversion, TextureTransformsAndTextureInfo) {
    Fixture f("transforms");
    WriteImage(f.folder / "t.png", 1, 1, Fill(1, 1, {9, 9, 9, 255}));
    // The 90 degrees come out as 1.5707963705062866, half of pi as a float, inside the transform.
    // The uv_index becomes texCoord 1 in the texture info itself, outside the transform.
    const std::string placement =
        R"(<input name="rotation_angle" type="float" value="90" /><input name="uv_index" type="integer" value="1" />)";
    const std::string nodes =
        TextureNode("krvl:bitmap", "R", "float", "t.png", "", placement) +
        TextureNode("krvl:bitmap", "I", "float", "t.png") +
        R"(<normalmap name="B" type="vector3"><input name="in" type="vector3" nodename="I"/>
             <input name="scale" type="float" value="0.5"/></normalmap>)" +
        TextureNode("krvl:bitmap", "X", "float", "t.png", "",
                    R"(<input name="realworld_scale" type="vector2" unit="centimeter" value="0, 0.5" />)");
    const std::string inputs = Input("coat", "float", "1", "R") + Input("coat_roughness", "float", "0", "I") +
                               Input("coat_normal", "vector3", "", "B") +
                               Input("transmission", "float", "1", "X");
    ASSERT_EQ(f.Convert(MaterialDocument("M", inputs, nodes)), 0);
    EXPECT_EQ(
        f.conversion.Extension(0, "KHR_materials_clearcoat"),
        R"({"clearcoatFactor":1.0,"clearcoatNormalTexture":{"index":3,"scale":0.5,"texCoord":0},)"
        R"("clearcoatRoughnessFactor":0.0,"clearcoatRoughnessTexture":{"index":2,"texCoord":0},)"
        R"("clearcoatTexture":{"extensions":{"KHR_texture_transform":{"rotation":1.5707963705062866}},"index":1,"texCoord":1}})");
    // A real-world scale of 0 gives no number: that component is left out, with a warning.
    EXPECT_EQ(
        f.conversion.Extension(0, "KHR_materials_transmission"),
        R"({"transmissionFactor":1.0,"transmissionTexture":{"extensions":{"KHR_texture_transform":{"scale":[1.0,2.0]}},"index":0,"texCoord":0}})");
    // The scale is the inverse of the real-world scale: 1 / 0.5 = 2. Where the 0 gives no number
    // the neutral 1 is written, so the other component is kept.
    EXPECT_TRUE(f.conversion.Warned("Warning: A texture transform value that is not a number was left out."));
    const auto& used = f.model().extensionsUsed;
    EXPECT_EQ(std::count(used.begin(), used.end(), "KHR_texture_transform"), 1);
    // Uses of the same file are not merged into one texture; only the image file is shared.
    EXPECT_EQ(f.model().textures.size(), 4u);
    EXPECT_EQ(std::set<std::string>({f.model().images[0].uri, f.model().images[3].uri}).size(),
              1u); // one file

    // Without placement inputs there is nothing to transform, so the extension is missing from the
    // texture info and from the document's list alike.
    Fixture identity("identity");
    WriteImage(identity.folder / "t.png", 1, 1, Fill(1, 1, {9, 9, 9, 255}));
    ASSERT_EQ(identity.Convert(MaterialDocument("M", Input("coat", "float", "1", "T"),
                                                TextureNode("krvl:bitmap", "T", "float", "t.png"))),
              0);
    EXPECT_EQ(
        identity.conversion.Extension(0, "KHR_materials_clearcoat"),
        R"({"clearcoatFactor":1.0,"clearcoatRoughnessFactor":0.0,"clearcoatTexture":{"index":0,"texCoord":0}})");
    EXPECT_EQ(std::count(identity.model().extensionsUsed.begin(), identity.model().extensionsUsed.end(),
                         "KHR_texture_transform"),
              0);
}

TEST(MaterialConversion, ErrorsOfADocumentAreThrown) {
    // The documents fail for different reasons: text cut off inside a tag, two numbers given for
    // one float, and a real-world scale without its unit attribute. The same kind of input with a
    // unit converts in the transform test.
    const struct {
        const char* name;
        std::string document;
    } cases[] = {
        {"malformed", "<materialx version=\"1.38\"><surfacematerial"},
        {"wrong value type", MaterialDocument("M", Input("base", "float", "0.5, 0.5"))},
        {"missing unit",
         MaterialDocument("M", Input("base", "float", "", "T"),
                          TextureNode("krvl:bitmap", "T", "float", "t.png", "",
                                      R"(<input name="realworld_scale" type="vector2" value="1, 1" />)"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f("document_errors");
        // The image exists, so a missing texture cannot be what makes the conversion throw.
        WriteImage(f.folder / "t.png", 1, 1, Fill(1, 1, {9, 9, 9, 255}));
        EXPECT_THROW(f.Convert(c.document), std::exception);
    }
    // Calls the conversion directly, because the fixture's own Convert would first write the file
    // that has to be missing.
    Fixture f("missing_document");
    EXPECT_THROW(f.conversion.Convert(f.folder / "none.mtlx"), MaterialX::ExceptionFileMissing);
}

} // namespace
