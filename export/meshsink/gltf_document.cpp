/*
 * Holds the shared operations on the glTF document being built and two path helpers. Accessors are
 * appended to the model and known by their index from then on, so entries must not be removed or
 * reordered while others refer to them. The two lookups only read: one tells whether a material
 * needs textures, the other finds a mesh already built for a material list.
 */
#include "export/meshsink/gltf_document.h"

#include "platform/qvx/api/io_util.h"
#include "platform/qvx/api/string_util.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>
#include <utility>

namespace QVX {

GltfDocument::GltfDocument() {
    // The single scene exists from the start, so scene 0 can be filled without a check.
    model.scenes.emplace_back();
    model.asset.version = "2.0";
}

int AddAccessor(tinygltf::Model& model, int componentType, int bufferView, int type, std::size_t count,
                const std::vector<double>& minValues, const std::vector<double>& maxValues,
                std::size_t byteOffset) {
    tinygltf::Accessor accessor;
    accessor.componentType = componentType;
    accessor.bufferView = bufferView;
    accessor.type = type;
    accessor.count = count;
    accessor.byteOffset = byteOffset;
    accessor.minValues = minValues;
    accessor.maxValues = maxValues;
    model.accessors.push_back(std::move(accessor));
    // Taken after the append, so the first accessor gets index 0.
    return NumericConverter::SizeToInt(model.accessors.size() - 1);
}

int AddAccessor(tinygltf::Model& model, int componentType, int bufferView, int type, std::size_t count,
                std::size_t byteOffset) {
    return AddAccessor(model, componentType, bufferView, type, count, {}, {}, byteOffset);
}

bool MaterialUsesTextures(const tinygltf::Model& model, int index) {
    // Also covers -1, the usual glTF library value for no material; the sign is tested before the
    // cast to an unsigned index.
    if (index < 0 || std::size_t(index) >= model.materials.size())
        return false;
    const tinygltf::Material& material = model.materials[std::size_t(index)];
    // A texture index of 0 is a real texture; tinygltf marks an unset slot with -1.
    if (material.pbrMetallicRoughness.baseColorTexture.index >= 0 ||
        material.pbrMetallicRoughness.metallicRoughnessTexture.index >= 0 ||
        material.normalTexture.index >= 0 || material.occlusionTexture.index >= 0 ||
        material.emissiveTexture.index >= 0)
        return true;
    // Built on the first call and kept, since tinygltf holds extensions as generic JSON values
    // that have to be searched by key.
    static const std::array<std::pair<const char*, std::vector<const char*>>, 5> kExtensionTextures = {{
        {"KHR_materials_clearcoat",
         {"clearcoatTexture", "clearcoatRoughnessTexture", "clearcoatNormalTexture"}},
        {"KHR_materials_sheen", {"sheenColorTexture", "sheenRoughnessTexture"}},
        {"KHR_materials_transmission", {"transmissionTexture"}},
        {"KHR_materials_specular", {"specularTexture", "specularColorTexture"}},
        {"KHR_materials_volume", {"thicknessTexture"}},
    }};
    for (const auto& [name, keys] : kExtensionTextures) {
        const auto extension = material.extensions.find(name);
        // Only an object can have texture members, so any other value is passed over.
        if (extension == material.extensions.end() || !extension->second.IsObject())
            continue;
        for (const char* key : keys)
            if (extension->second.Has(key))
                return true;
    }
    return false;
}

int FindMeshForMaterials(const std::vector<int>& materials, const MeshRecord* record) {
    if (!record)
        return -1;
    // The lists must agree in length and order: {2, 5} does not match {5, 2}.
    for (const auto& [mesh, built] : record->meshByMaterials)
        if (built == materials)
            return mesh;
    return -1;
}

UTF16String SanitizeFilePath(const UTF16String& path) {
    const UTF16String folder = StringUtil::ExtractBranchPath(path);
    std::u16string stem = StringUtil::ExtractFileNameNoExtension(path).ToStdString();
    // Drops characters rather than replacing them, so "My part-1.gltf" becomes "Mypart1.gltf", and
    // names that differ only in dropped characters become equal.
    std::erase_if(stem, [](char16_t c) {
        return !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                 c == u'_');
    });
    return IOUtil::AppendFilePath(folder, UTF16String(stem) + StringUtil::ExtractExtension(path));
}

UTF8String GetConsumerModuleDirectory() {
    const UTF8String folder = IOUtil::ModuleBase("meshsink");
    if (!folder.IsEmpty())
        return folder;
    // Linked into a program rather than loaded as the library: the program's folder.
    std::error_code ec;
    // On Linux this link names the running executable. The error_code overload reports failure
    // without throwing, and the caller then gets an empty string.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? UTF8String() : UTF8String(program.parent_path().string());
}

} // namespace QVX
