// Render styles to glTF materials: each style's material document is converted the first time
// the style is asked for, and a style without a usable document gets a plain material of its
// colour. Whatever goes wrong with one document stays with that style.

#include "export/meshsink/consumer_events.h"
#include "export/meshsink/consumer_impl.h"
#include "export/meshsink/materials/material_document.h"
#include "platform/qvx/api/io_util.h"
#include "platform/qvx/api/string_util.h"
#include "platform/qvx/extension/materialx_document.h"

namespace QVX {

namespace {

// What a failed conversion may have added, to be taken back.
struct ModelSizes {
    explicit ModelSizes(const tinygltf::Model& model, const MeshRecord& record)
        : images(model.images.size()), textures(model.textures.size()), samplers(model.samplers.size()),
          materials(model.materials.size()), extensionsUsed(model.extensionsUsed.size()),
          pendingImages(record.pendingImages.size()) {}

    // Truncates each list to the length it had on construction, so a model with 3 images before
    // and 5 after loses the last two. This holds only while a conversion appends: an entry it
    // removed, reordered or changed in place would not come back.
    void Restore(tinygltf::Model& model, MeshRecord& record) const {
        model.images.resize(images);
        model.textures.resize(textures);
        model.samplers.resize(samplers);
        model.materials.resize(materials);
        model.extensionsUsed.resize(extensionsUsed);
        record.pendingImages.resize(pendingImages);
    }

    std::size_t images, textures, samplers, materials, extensionsUsed, pendingImages;
};

FileException DocumentError(const UTF16String& path, const std::string& message, int code) {
    FileException error("Material document " + path.ToUTF8Std() + ": " + message);
    error.SetReporter(kRoleConsumer);
    error.SetFileName(path);
    error.SetErrorCode(code);
    return error;
}

} // namespace

// Returns the material index for the style, or -1 when the id names no render style or the style
// has neither a convertible document nor a diffuse colour. Later requests for the same style get
// the stored index.
int GLTFConsumerImpl::MaterialIndexForStyle(const UTF8String& styleId, MeshRecord& record) {
    const auto found = objectsById.find(styleId);
    const auto* style =
        found == objectsById.end() ? nullptr : dynamic_cast<const IRenderStyle*>(found->second);
    // An id that belongs to another kind of object ends here too, because the cast then gives
    // null.
    if (!style)
        return -1;
    const UTF8String id = style->Id();
    if (const auto cached = document.materialsByStyle.find(id); cached != document.materialsByStyle.end())
        return cached->second;

    // Stays empty when the style has no document extension data; that is no error, so nothing is
    // posted and the colour is used.
    UTF16String path;
    ExtensionDataContent content;
    if (style->ExtensionDataByTypeId(MaterialXDocumentExtensionId, content) == kValueSpecified)
        path = MaterialXDocumentExtensionData::MaterialXDocument(content).DocumentName();
    const bool exists = !path.IsEmpty() && IOUtil::IsFileExisted(path);
    if (!path.IsEmpty() && !exists)
        PostConsumerException(events, DocumentError(path, "the file does not exist", 1));

    int result = -1;
    if (exists) {
        const LocaleHelper classicNumbers("");
        // The sizes must be taken before the conversion starts to append.
        const ModelSizes before(document.model, record);
        try {
            result = ConvertMaterialXDocument(events, path.ToUTF8Std(),
                                              StringUtil::ExtractBranchPath(outputPath).ToUTF8Std(), document,
                                              lengthUnit, record, binaryOutput, uvOriginType);
        } catch (const std::exception& error) {
            PostConsumerException(events, DocumentError(path, error.what(), 2));
            result = -1;
        }
        // Reached both after an exception and after a plain -1, so either kind of failure is
        // rolled back.
        if (result == -1)
            before.Restore(document.model, record);
    }
    // Must come after the rollback, which would otherwise cut off the material added here.
    if (result == -1) {
        Color color;
        if (style->DiffuseColor(color) == kValueSpecified)
            result = AddFallbackMaterial(color, document.model);
    }
    // A result of -1 is not stored, so such a style goes through all the steps again at the next
    // request.
    if (result != -1)
        document.materialsByStyle.emplace(id, result);
    return result;
}

} // namespace QVX
