/*
 * Builds the inputs of the material tests and runs documents through ConvertMaterialXDocument into
 * a glTF model held in memory. The text builders nest: TextureNode and SettingsNode give elements
 * to pass as the `nodes` of MaterialDocument, and WriteText puts the result on disk for Convert to
 * read. A Conversion keeps its model, events and record between calls, so several documents gather
 * in one glTF document and their warnings add up. Convert also commits the output files, after
 * which ReadImage can check the textures.
 */
#include "export/meshsink/tests/material_fixtures.h"

#include "export/meshsink/materials/material_document.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb_image.h>
#include <stb_image_write.h>

#include <fstream>

namespace meshsink_test {

namespace fs = std::filesystem;

// Pixels are appended one by one, so a 3 x 2 image has 24 bytes. A width or height of zero gives
// an empty vector.
Pixels Fill(int width, int height, std::array<std::uint8_t, 4> rgba) {
    Pixels pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    return pixels;
}

void WriteImage(const fs::path& path, int width, int height, const Pixels& rgba) {
    const std::string extension = path.extension().string();
    // The extension is compared as written, so ".JPG" would get PNG data. JPEG drops the alpha
    // channel and is lossy even at quality 100, so exact pixel comparisons need PNG.
    const int written = extension == ".jpg" || extension == ".jpeg"
                            ? stbi_write_jpg(path.string().c_str(), width, height, 4, rgba.data(), 100)
                            : stbi_write_png(path.string().c_str(), width, height, 4, rgba.data(), width * 4);
    ASSERT_NE(written, 0) << path;
}

// Width and height may be null. When decoding fails they are left untouched, so a caller should
// look at the pixels first.
Pixels ReadImage(const fs::path& path, int* width, int* height) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* data = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
    if (!data)
        return {};
    Pixels pixels(data, data + std::size_t(w) * std::size_t(h) * 4);
    stbi_image_free(data);
    if (width)
        *width = w;
    if (height)
        *height = h;
    return pixels;
}

// The material finds its shader by name: "M" refers to the node "M_surface". The arguments are
// inserted without escaping, so they must already be valid XML text.
std::string MaterialDocument(const std::string& material, const std::string& shaderInputs,
                             const std::string& nodes, const std::string& version) {
    return "<?xml version=\"1.0\"?>\n<materialx version=\"" + version + "\">\n" +
           "  <surfacematerial name=\"" + material + "\" type=\"material\">\n" +
           "    <input name=\"surfaceshader\" type=\"surfaceshader\" nodename=\"" + material +
           "_surface\" />\n" + "  </surfacematerial>\n  <standard_surface name=\"" + material +
           "_surface\" type=\"surfaceshader\">\n" + shaderInputs + "  </standard_surface>\n" + nodes +
           "</materialx>\n";
}

std::string TextureNode(const std::string& category, const std::string& name, const std::string& type,
                        const std::string& file, const std::string& colorSpace, const std::string& inputs) {
    // Without a colour space the attribute is left out altogether, which is a different document
    // from one with an empty attribute.
    const std::string space = colorSpace.empty() ? "" : " colorspace=\"" + colorSpace + "\"";
    return "  <" + category + " name=\"" + name + "\" type=\"" + type + "\">\n" +
           "    <input name=\"file\" type=\"filename\"" + space + " value=\"" + file + "\" />\n" + inputs +
           "  </" + category + ">\n";
}

std::string SettingsNode(const std::string& inputs, const std::string& name) {
    return "  <gltf20_render_settings name=\"" + name + "\" type=\"gltf20_render_settings\">\n" + inputs +
           "  </gltf20_render_settings>\n";
}

// The stream is a temporary that closes at the end of the statement, so the file is complete when
// this returns. An existing file is replaced; the folder must already exist.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

Conversion::Conversion(fs::path folder, bool binaryOutput, int origin)
    : outputFolder(std::move(folder)), binary(binaryOutput), uvOrigin(origin) {
    // Uses the member, as the parameter has been moved from by now.
    gltf.files.SetMainFile(outputFolder / (binary ? "out.glb" : "out.gltf"));
}

Conversion::~Conversion() = default;

int Conversion::Convert(const fs::path& document) {
    const int material = ConvertMaterialXDocument(&events, document.string(), outputFolder.string(), gltf,
                                                  lengthUnit, record, binary, uvOrigin);
    // The images go where the tests look for them, as the written file would take them there.
    std::string problem;
    // A failed commit is reported as a test failure with its reason, yet the material index is
    // still returned.
    EXPECT_TRUE(gltf.files.Commit(problem)) << problem;
    return material;
}

// Collected anew from all events on each call, so it covers every document converted so far.
std::vector<std::string> Conversion::Warnings() const {
    std::vector<std::string> warnings;
    for (std::size_t i = 0; i < events.EventCount(); ++i) {
        const auto event = events.EventAt(i);
        if (event->EventType() == Event::kEventWarning)
            warnings.push_back(event->Message().ToUTF8Std());
    }
    return warnings;
}

// The whole message must match; a part of it is not enough.
bool Conversion::Warned(const std::string& message) const {
    for (const std::string& warning : Warnings())
        if (warning == message)
            return true;
    return false;
}

std::string Conversion::Extension(int material, const std::string& name) const {
    const auto& extensions = Material(material).extensions;
    const auto found = extensions.find(name);
    if (found == extensions.end())
        return "";
    // tinygltf's values as JSON, through a model holding just this material.
    tinygltf::Model model;
    model.asset.version = "2.0";
    tinygltf::Material only;
    // Only the extension asked for is copied, so nothing else of the material can affect the text.
    only.extensions[name] = found->second;
    model.materials.push_back(only);
    std::ostringstream out;
    // The two flags turn off indentation and binary output, leaving plain JSON text to parse.
    tinygltf::TinyGLTF().WriteGltfSceneToStream(&model, out, false, false);
    // Parsing and dumping again gives compact text with sorted keys, such as {"ior":1.5}, so tests
    // can compare strings whatever order the writer used.
    return nlohmann::json::parse(out.str())["materials"][0]["extensions"][name].dump();
}

} // namespace meshsink_test
