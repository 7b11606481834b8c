#pragma once
// Reading one input of a material document's node: its value, and, when a texture node drives
// it, the texture file, its decoded image, its sampler and its placement. Problems are warnings;
// MaterialX type errors (a value of another type than the one read) pass to the caller.

#include "export/meshsink/materials/texture_image.h"
#include "export/meshsink/materials/texture_outputs.h"
#include "export/meshsink/materials/texture_registry.h"
#include "platform/qvx/api/events.h"

#include <MaterialXCore/Node.h>

#include <array>
#include <string>

namespace QVX {

// What travels with an exported texture image.
struct TextureSettings {
    std::string filterType;
    std::string uAddressMode;
    std::string vAddressMode;
    std::array<float, 2> offset{0, 0};
    std::array<float, 2> scale{1, 1};
    float rotation = 0; // degrees
    float normalScale = 1;
    int32_t texCoord = 0;

    SamplerStrings Sampler() const { return {filterType, uAddressMode, vAddressMode}; }
};

template <typename T>
struct ShaderInputInfo {
    UTF16String folder;   // relative texture paths are resolved against it
    UTF16String fileName; // of the resolved texture path, without folders
    TextureImage image;
    TextureSettings settings;
    T value{};
    bool hasInput = false;

    bool HasImage() const { return image.HasPixels(); }
};

// What every read of one conversion shares.
struct InputReadContext {
    const EventManager* events = nullptr;
    int uvOriginType = 1;
    TextureOutputs* outputs = nullptr; // decoded files and the sources read; may be null
};

// Exists for float, std::string, MaterialX::Color3, MaterialX::Vector3 and bool. A relative texture
// path is looked for in the document folder first, then in the working directory. `unitCode` is
// the scene unit for real-world texture placement.
template <typename T>
ShaderInputInfo<T> ReadShaderInput(const InputReadContext& context, const MaterialX::NodePtr& shaderNode,
                                   const std::string& inputName, const UTF16String& documentFolder,
                                   const T& defaultValue, int unitCode = 0);

} // namespace QVX
