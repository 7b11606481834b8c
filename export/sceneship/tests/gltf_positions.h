#pragma once
// The vertex positions an exported binary glTF file holds for the mesh of a name, read back with
// TinyGLTF.

#include <tiny_gltf.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace sceneship_test {

// Every primitive's positions, in order; empty when the file does not read or has no such mesh.
inline std::vector<std::array<float, 3>> ExportedPositions(const std::filesystem::path& file,
                                                           const std::string& meshName) {
    tinygltf::TinyGLTF reader;
    tinygltf::Model model;
    std::string error, warning;
    std::vector<std::array<float, 3>> points;
    if (!reader.LoadBinaryFromFile(&model, &error, &warning, file.string()))
        return points;
    for (const auto& mesh : model.meshes) {
        if (mesh.name != meshName)
            continue;
        for (const auto& primitive : mesh.primitives) {
            const auto& accessor = model.accessors[size_t(primitive.attributes.at("POSITION"))];
            const auto& view = model.bufferViews[size_t(accessor.bufferView)];
            const auto* data = reinterpret_cast<const float*>(model.buffers[size_t(view.buffer)].data.data() +
                                                              view.byteOffset + accessor.byteOffset);
            const size_t stride = view.byteStride ? view.byteStride / sizeof(float) : 3;
            for (size_t i = 0; i < accessor.count; ++i)
                points.push_back({data[i * stride], data[i * stride + 1], data[i * stride + 2]});
        }
    }
    return points;
}

} // namespace sceneship_test
