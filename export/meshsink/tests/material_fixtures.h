#pragma once
// Material documents, texture files and a conversion set-up for the material tests.

#include "export/meshsink/gltf_document.h"
#include "export/meshsink/tests/test_model.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace meshsink_test {

// RGBA pixels, rows top to bottom.
using Pixels = std::vector<std::uint8_t>;

// A w x h image of one colour.
Pixels Fill(int width, int height, std::array<std::uint8_t, 4> rgba);
// Writes a PNG, or a JPEG of quality 100 for ".jpg"/".jpeg", of four channels.
void WriteImage(const std::filesystem::path& path, int width, int height, const Pixels& rgba);
// Decodes to four channels; empty when the file does not decode.
Pixels ReadImage(const std::filesystem::path& path, int* width = nullptr, int* height = nullptr);

// A document as the export plug-in writes it: a material node named `material`, its
// standard_surface shader `material`_surface with `shaderInputs` (input elements) and `nodes`
// (further elements of the document).
std::string MaterialDocument(const std::string& material, const std::string& shaderInputs,
                             const std::string& nodes = "", const std::string& version = "1.38");
// A texture node of the category (a "file" input with the file and colour space, plus `inputs`).
std::string TextureNode(const std::string& category, const std::string& name, const std::string& type,
                        const std::string& file, const std::string& colorSpace = "",
                        const std::string& inputs = "");
// The settings node with these inputs.
std::string SettingsNode(const std::string& inputs, const std::string& name = "gltf20Settings");

void WriteText(const std::filesystem::path& path, const std::string& text);

// Converts documents into one glTF document as the consumer does, collecting the warnings.
struct Conversion {
    explicit Conversion(std::filesystem::path outputFolder, bool binary = false, int uvOrigin = 1);
    ~Conversion();
    int Convert(const std::filesystem::path& document);

    std::vector<std::string> Warnings() const; // messages of the warning events, in order
    bool Warned(const std::string& message) const;
    const tinygltf::Material& Material(int index) const {
        return gltf.model.materials.at(std::size_t(index));
    }
    // The material's extension as JSON text, "" when it has none.
    std::string Extension(int material, const std::string& name) const;

    std::filesystem::path outputFolder;
    bool binary;
    int uvOrigin;
    int lengthUnit = 11;
    EventManager events;
    GltfDocument gltf;
    MeshRecord record;
};

} // namespace meshsink_test
