#pragma once
// What every converter of one material document shares: the document and the standard_surface
// node being converted, the glTF material under construction and where its textures go.

#include "export/meshsink/gltf_document.h"
#include "export/meshsink/materials/shader_input.h"

#include <MaterialXCore/Document.h>

#include <string>

namespace QVX {

struct MaterialContext {
    const EventManager* events = nullptr;
    MaterialX::DocumentPtr document;
    MaterialX::NodePtr shader; // the standard_surface node
    GltfDocument& gltf;
    tinygltf::Material& material;
    UTF16String documentFolder; // texture files named in the document are resolved against it
    std::string outputFolder;   // UTF-8; texture images of a .gltf are written there
    std::string baseName;       // the document's file name without ".mtlx"
    MeshRecord& record;         // embedded images wait on it
    bool binary = false;
    int lengthUnit = 11;
    int uvOriginType = 1; // 2 keeps the rows of images; anything else flips them when written

    tinygltf::Model& Model() { return gltf.model; }
    InputReadContext Reads() { return {events, uvOriginType, &gltf.textures}; }

    // An input of `node`, the shader node by default.
    template <typename T>
    ShaderInputInfo<T> Read(const std::string& name, const T& defaultValue, int unitCode = 0,
                            const MaterialX::NodePtr& node = nullptr) {
        return ReadShaderInput<T>(Reads(), node ? node : shader, name, documentFolder, defaultValue,
                                  unitCode);
    }
};

// A material or texture warning of severity 2.
void Warn(const MaterialContext& context, const char16_t* message, const std::string& suffix = {});

// The value limited to [low, high], with a warning naming it when it was outside; a value that is
// not a number gives `fallback`, also with a warning.
double LimitFactor(const MaterialContext& context, const char* name, float value, float low, float high,
                   float fallback);

// Whether an extension is listed in `extensionsUsed`; Use lists it once.
bool IsExtensionUsed(const tinygltf::Model& model, const std::string& name);
void UseExtension(tinygltf::Model& model, const std::string& name);

} // namespace QVX
