#pragma once
// Texture images of the materials as files beside a .gltf or inside a .glb, registered as glTF
// textures: written once per content for the whole export, never over a file the export reads.

#include "export/meshsink/materials/material_context.h"

#include <functional>
#include <initializer_list>

namespace QVX {

using ImageMaker = std::function<TextureImage()>;

// Writes the image that `make` gives under the file name (sanitised, ".png" for kinds other than
// PNG and JPEG) into the output folder, or into the .glb, flipped vertically unless the UV origin
// is the upper left, and registers it; answers the texture index, or -1 with a warning when the
// image could not be written. `identity` names the content: content exported before is not made
// again, and keeps its first file.
int ExportTextureImage(MaterialContext& context, const std::string& fileName, const TextureSettings& settings,
                       const std::string& identity, const ImageMaker& make);
// A texture of one file, under its own name; with `copyAllowed`, the upper-left UV origin and a
// PNG or JPEG source, the file goes unchanged.
int ExportTextureImage(MaterialContext& context, const std::string& fileName, const TextureImage& image,
                       const TextureSettings& settings, bool copyAllowed);

// What a merge of these images into a new one is named by for ExportTextureImage.
std::string MergeIdentity(const char* operation, std::initializer_list<const TextureImage*> sources);

// ".jpeg" when no deciding map is a loaded image of another kind than JPEG and `needsAlpha` is
// false, else ".png".
std::string MergedImageExtension(std::initializer_list<const TextureImage*> decidingMaps, bool needsAlpha);

// The texture's "KHR_texture_transform" in the extension map, when its placement is not the
// identity; values that are not numbers count as identity, with a warning.
void AddTextureTransform(MaterialContext& context, tinygltf::ExtensionMap& extensions,
                         const TextureSettings& settings);

// Writes "index", "texCoord", "scale" (with `withScale`, when the normal scale is not 1) and
// "extensions" (the transform) of an exported texture into a texture-info object, leaving the
// members it holds already.
void FillTextureInfo(MaterialContext& context, int texture, const TextureSettings& settings, bool withScale,
                     tinygltf::Value::Object& target);

// Exports the input's image under its own file name and fills the texture-info object with it.
// Nothing is written when the image cannot be exported.
template <typename T>
void WriteTextureInfo(MaterialContext& context, const ShaderInputInfo<T>& info,
                      tinygltf::Value::Object& target);

// Points a core texture reference at the texture, with its UV set and transform; a texture of -1
// leaves the reference as it is.
template <typename Reference>
void SetTextureReference(MaterialContext& context, int texture, const TextureSettings& settings,
                         Reference& reference) {
    if (texture < 0)
        return;
    reference.index = texture;
    reference.texCoord = settings.texCoord;
    AddTextureTransform(context, reference.extensions, settings);
}

// An input's image as a core texture reference, exported under its own file name. False when it
// could not be exported.
template <typename Info, typename Reference>
bool SetTextureReference(MaterialContext& context, const Info& info, Reference& reference) {
    const int texture =
        ExportTextureImage(context, info.fileName.ToUTF8Std(), info.image, info.settings, true);
    SetTextureReference(context, texture, info.settings, reference);
    return texture >= 0;
}

} // namespace QVX
