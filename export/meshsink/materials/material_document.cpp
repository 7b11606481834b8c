/*
 * Turns a MaterialX document into glTF materials, or makes a plain material from a single colour.
 * ConvertMaterialXDocument reads the file, upgrades it if it is older, then looks for the first
 * material node with a standard_surface shader and runs the converters on it. They share one
 * MaterialContext, which refers to the material being built, so the material moves into the model
 * only after the last of them. Both entry points answer with an index into the model's materials.
 */
#include "export/meshsink/materials/material_document.h"

#include "export/meshsink/consumer_events.h"
#include "export/meshsink/materials/material_converters.h"
#include "platform/qvx/api/string_util.h"

#include <MaterialXCore/Material.h>
#include <MaterialXFormat/XmlIo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace mx = MaterialX;

namespace QVX {

namespace {

// The file name without ".mtlx" (in any letter case) when it ends with it.
std::string DocumentBaseName(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    const std::string kExtension = ".mtlx";
    if (name.size() >= kExtension.size()) {
        // Only this copy is lowered, so the name keeps its own case: "Oak.MTLX" gives "Oak". The
        // cast is needed because tolower is undefined for negative char values.
        std::string tail = name.substr(name.size() - kExtension.size());
        for (char& c : tail)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (tail == kExtension)
            name.resize(name.size() - kExtension.size());
    }
    return name;
}

// Documents older than 1.38 are brought up to it; newer ones are read as they are.
void UpgradeIfOlder(const EventManager* events, const mx::DocumentPtr& document) {
    const auto [major, minor] = document->getVersionIntegers();
    // Pairs compare the major number first and the minor one only on a tie, so (1, 37) comes
    // before (1, 38) and (2, 0) after both.
    if (std::pair(major, minor) >= std::pair(mx::MATERIALX_MAJOR_VERSION, mx::MATERIALX_MINOR_VERSION))
        return;
    PostConversionWarning(events, Event::kSeverityInformation,
                          u"got document version: " +
                              UTF16String::FromUTF8(std::to_string(major) + "." + std::to_string(minor)) +
                              u", upgrading to 1.38...");
    document->upgradeVersion();
}

} // namespace

int ConvertMaterialXDocument(const EventManager* events, const std::string& documentPath,
                             const std::string& outputFolder, GltfDocument& document, int lengthUnit,
                             MeshRecord& record, bool binary, int uvOriginType) {
    const std::filesystem::path path(documentPath);
    mx::DocumentPtr mtlx = mx::createDocument();
    mx::XmlReadOptions options;
    options.upgradeVersion = false; // the version is judged below, as the file states it
    mx::readFromXmlFile(mtlx, documentPath, mx::FileSearchPath(), &options);
    // An upgrade can rewrite nodes, so it has to be done before they are looked up below.
    UpgradeIfOlder(events, mtlx);

    for (const mx::NodePtr& materialNode : mtlx->getNodesOfType(mx::MATERIAL_TYPE_STRING)) {
        bool converted = false;
        for (const mx::NodePtr& shader :
             mx::getShaderNodes(materialNode, mx::SURFACE_SHADER_TYPE_STRING, "")) {
            if (shader->getCategory() != "standard_surface")
                continue;
            tinygltf::Material material;
            material.name = materialNode->getName();
            // The values are matched to the fields of MaterialContext by position, so a change in
            // the order of either must be made in both.
            MaterialContext context{events,       mtlx,
                                    shader,       document,
                                    material,     UTF16String::FromUTF8(path.parent_path().string()),
                                    outputFolder, DocumentBaseName(path),
                                    record,       binary,
                                    lengthUnit,   uvOriginType};
            // ConvertSpecular, ConvertIor and ConvertVolume act only on extensions already listed
            // and placed on the material, so the render settings come first. ConvertVolume also
            // warns if the transmission extension is absent, so ConvertTransmission must run
            // before it.
            ConvertRenderSettings(context);
            ConvertEmission(context);
            ConvertNormalMap(context);
            ConvertTransmission(context);
            ConvertBaseColor(context);
            ConvertMetallicRoughness(context);
            ConvertClearcoat(context);
            ConvertSheen(context);
            ConvertSpecular(context);
            ConvertIor(context);
            ConvertVolume(context);
            document.model.materials.push_back(std::move(material));
            converted = true;
        }
        // The search ends with the first material node that gave something. If the model held 3
        // materials and this node has two matching shaders, the model now holds 5 and the answer
        // is 4.
        if (converted)
            return NumericConverter::SizeToInt(document.model.materials.size() - 1);
    }
    return -1;
}

int AddFallbackMaterial(Color color, tinygltf::Model& model) {
    tinygltf::Material material;
    material.name = "fallback Material";
    // glTF takes fractions of one; a colour outside them is limited to them.
    auto fraction = [](double value) { return std::isnan(value) ? 1.0 : std::clamp(value, 0.0, 1.0); };
    material.pbrMetallicRoughness.baseColorFactor = {
        fraction(color.FractionRed()), fraction(color.FractionGreen()), fraction(color.FractionBlue()),
        fraction(color.FractionAlpha())};
    // The colour is a diffuse one: shown as glTF's default metal, it would show as almost black.
    material.pbrMetallicRoughness.metallicFactor = 0;
    model.materials.push_back(std::move(material));
    return NumericConverter::SizeToInt(model.materials.size() - 1);
}

} // namespace QVX
