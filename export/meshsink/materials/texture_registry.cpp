/*
 * Adds written textures to the glTF model as an image, a sampler and a texture. They are appended
 * in that order because the texture refers to the other two by index, which is the size of the
 * list less one just after the append.
 */
#include "export/meshsink/materials/texture_registry.h"

#include "export/meshsink/materials/texture_image.h"
#include "platform/qvx/api/string_util.h"

namespace QVX {

namespace {

int WrapMode(const std::string& addressMode) {
    if (addressMode == "clamp")
        return TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
    if (addressMode == "mirror")
        return TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT;
    return TINYGLTF_TEXTURE_WRAP_REPEAT;
}

} // namespace

// `texture.source` must be set beforehand, as it goes into the name: source 3 with sampler 5 gives
// "texture_source3_sampler5". Equal settings are not merged; each call appends a sampler.
void CreateSampler(tinygltf::Model& model, tinygltf::Texture& texture, const SamplerStrings& strings) {
    tinygltf::Sampler sampler;
    sampler.magFilter = sampler.minFilter =
        strings.filterType == "closest" ? TINYGLTF_TEXTURE_FILTER_NEAREST : TINYGLTF_TEXTURE_FILTER_LINEAR;
    sampler.wrapS = WrapMode(strings.uAddressMode);
    sampler.wrapT = WrapMode(strings.vAddressMode);
    model.samplers.push_back(std::move(sampler));
    texture.sampler = NumericConverter::SizeToInt(model.samplers.size() - 1);
    texture.name =
        "texture_source" + std::to_string(texture.source) + "_sampler" + std::to_string(texture.sampler);
}

int RegisterTexture(GltfDocument& document, const std::string& fileName,
                    const std::shared_ptr<const std::string>& bytes, const SamplerStrings& samplerStrings,
                    MeshRecord& record, bool embed) {
    tinygltf::Model& model = document.model;
    tinygltf::Image image;
    if (embed) {
        image.name = fileName;
        // No buffer view is known yet; -1 stays unless the file's bytes were placed earlier.
        image.bufferView = -1;
        const int32_t kind = ImageKindOfPath(UTF16String::FromUTF8(fileName));
        if (kind == kImageKindJpeg)
            image.mimeType = "image/jpeg";
        else if (kind == kImageKindPng)
            image.mimeType = "image/png";
        // Bytes already in the buffer are shared through their existing view; otherwise they are
        // queued with the record.
        if (const auto placed = document.embeddedImageViews.find(fileName);
            placed != document.embeddedImageViews.end())
            image.bufferView = placed->second;
        else
            record.pendingImages.push_back({fileName, bytes, kind});
    } else {
        image.uri = fileName;
    }
    model.images.push_back(std::move(image));

    tinygltf::Texture texture;
    texture.source = NumericConverter::SizeToInt(model.images.size() - 1);
    CreateSampler(model, texture, samplerStrings);
    model.textures.push_back(std::move(texture));
    return NumericConverter::SizeToInt(model.textures.size() - 1);
}

} // namespace QVX
