#pragma once
// glTF images, textures and samplers of written texture files.

#include "export/meshsink/gltf_document.h"

#include <memory>
#include <string>

namespace QVX {

// The sampler settings of a texture node, as the document states them.
struct SamplerStrings {
    std::string filterType;
    std::string uAddressMode;
    std::string vAddressMode;
};

// Appends a glTF image of the written file, a sampler and a texture of them, and answers the
// texture's index. A .gltf image refers to the file beside it by `uri`; an embedded one is named
// after the file, and its bytes are queued on the record until the buffer holds them.
int RegisterTexture(GltfDocument& document, const std::string& fileName,
                    const std::shared_ptr<const std::string>& bytes, const SamplerStrings& samplerStrings,
                    MeshRecord& record, bool embed);

// Appends the texture's sampler: nearest filtering for "closest", else linear; clamp for "clamp",
// mirrored repeat for "mirror", else repeat. Names the texture after its source and sampler.
void CreateSampler(tinygltf::Model& model, tinygltf::Texture& texture, const SamplerStrings& samplerStrings);

} // namespace QVX
