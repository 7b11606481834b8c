/*
 * Turns texture images into files beside a .gltf or bytes for a .glb, and registers them as glTF
 * textures. Both ExportTextureImage overloads end in Export, which builds a key from the content's
 * identity, its orientation and its extension. A key already held by the shared TextureOutputs
 * goes straight to RegisterTexture; otherwise WriteContent claims a name and writes or copies the
 * image, and only a success is remembered. FillTextureInfo and AddTextureTransform then describe
 * the texture's UV set, normal scale and placement in the material's objects.
 */
#include "export/meshsink/materials/texture_export.h"

#include "export/meshsink/materials/texture_registry.h"
#include "platform/qvx/api/io_util.h"
#include "platform/qvx/api/string_util.h"

#include <cmath>
#include <system_error>

namespace QVX {

namespace fs = std::filesystem;

namespace {

constexpr float kRadianRatio = 0.017453292f; // degrees to radians

// Gives different spellings of one path the same text, so that they lead to the same content key;
// a path that cannot be resolved is used as given.
std::string CanonicalText(const UTF16String& path) {
    std::error_code ec;
    const fs::path given(path.ToUTF8Std());
    const fs::path canonical = fs::weakly_canonical(given, ec);
    return (ec ? given : canonical).string();
}

std::string LowerExtension(const std::string& fileName) {
    return StringUtil::ExtractExtension(UTF8String(fileName)).ToLower().ToStdString();
}

// The bytes are held by shared pointer, so the remembered entry and the registered texture can
// refer to one buffer.
std::shared_ptr<const std::string> ReadBack(const fs::path& path) {
    TextureImage scratch;
    if (!ReadImageFileBytes(scratch, path))
        return nullptr;
    return std::make_shared<const std::string>(std::move(scratch.encodedBytes));
}

// Writes the content for `folder` under a name of its own: staged for a .gltf, in scratch space to be
// read back for a .glb. The file name, or empty when it could not be written.
std::string WriteContent(MaterialContext& context, const std::string& wanted, const fs::path& folder,
                         bool copy, const TextureImage* source, const ImageMaker& make,
                         std::shared_ptr<const std::string>& bytes) {
    TextureOutputs& outputs = context.gltf.textures;
    OutputFiles& files = context.gltf.files;
    // A .glb's images are placed nowhere, so they cannot cover a source.
    const std::string name = outputs.ClaimName(wanted, context.binary ? fs::path() : folder);
    // A .glb needs only the bytes, so an unchanged source is read directly and no scratch file is
    // made.
    if (copy && context.binary) {
        bytes = ReadBack(fs::path(source->sourcePath.ToUTF8Std()));
        return bytes ? name : std::string();
    }
    std::string problem;
    // The scratch file takes the extension of the claimed name because WriteTextureImage chooses
    // its encoder by extension.
    const fs::path target = context.binary ? files.Scratch(fs::path(name).extension().string(), problem)
                                           : files.Stage(folder / name, problem);
    if (target.empty())
        return {};
    std::string writeError;
    // `make` runs only here, so content that Export finds under its key costs no merge. An
    // unreadable source or an image without pixels gives false with `writeError` still empty,
    // which leads to a warning and not to a failed export.
    const bool written = copy ? CopyTextureFile(fs::path(source->sourcePath.ToUTF8Std()), target, &writeError)
                              : !WriteTextureImage(make(), UTF16String::FromUTF8(target.string()),
                                                   context.uvOriginType != 2, &writeError)
                                     .empty();
    // An image that could not be written, unlike one that could not be read, fails the whole export.
    if (!writeError.empty())
        files.Fail("cannot write " + (context.binary ? files.MainFile() : folder / name).string() + ": " +
                   writeError);
    if (context.binary) {
        bytes = written ? ReadBack(target) : nullptr;
        std::error_code ec;
        fs::remove(target, ec); // staged only to be read back
        return bytes ? name : std::string();
    }
    if (!written) {
        // Nothing was written at the staged path, so its entry is withdrawn before the caller is
        // told of the failure.
        files.Unstage(folder / name);
        return {};
    }
    return name;
}

int Export(MaterialContext& context, const std::string& fileName, const TextureSettings& settings,
           bool copyAllowed, const std::string& identity, const ImageMaker& make,
           const TextureImage* source) {
    const UTF16String wantedPath = SanitizeFilePath(
        IOUtil::AppendFilePath(UTF16String::FromUTF8(context.outputFolder), UTF16String::FromUTF8(fileName)));
    const int32_t kind = ImageKindOfPath(UTF16String::FromUTF8(fileName));
    std::string wanted = StringUtil::ExtractFileName(wantedPath).ToUTF8Std();
    if (kind == kImageKindOther)
        wanted = StringUtil::ReplaceExtension(UTF8String(wanted).ToUTF16(), u".png").ToUTF8Std();
    // A copy keeps the file's row order and encoding, so it needs a UV origin that asks for no
    // flip (2) and a format that is not about to be replaced by PNG.
    const bool copy = copyAllowed && source && context.uvOriginType == 2 && kind != kImageKindOther;
    // Orientation and extension belong to the key because one source can give different files. A
    // copied "/t/Wood.PNG" has the key "file:/t/Wood.PNG|copied|.png"; the same image encoded
    // again without a flip has "|kept|" there, and so gets a file of its own.
    const std::string key = identity +
                            (copy                        ? "|copied|"
                             : context.uvOriginType == 2 ? "|kept|"
                                                         : "|flipped|") +
                            LowerExtension(wanted);

    TextureOutputs& outputs = context.gltf.textures;
    // The sampler is not part of the key: a hit reuses the file but still appends a texture, so
    // two materials can sample one image differently.
    if (const TextureOutputs::Written* written = outputs.Find(key))
        return RegisterTexture(context.gltf, written->fileName, written->bytes, settings.Sampler(),
                               context.record, context.binary);
    std::shared_ptr<const std::string> bytes;
    const std::string name =
        WriteContent(context, wanted, fs::path(context.outputFolder), copy, source, make, bytes);
    // A failure is not remembered, so a later request for the same content tries again.
    if (name.empty()) {
        Warn(context, u"Warning: The texture image could not be written: ", wanted);
        return -1;
    }
    outputs.Remember(key, {name, bytes});
    return RegisterTexture(context.gltf, name, bytes, settings.Sampler(), context.record, context.binary);
}

// The component, or its identity value with a warning when it is not a number.
float Finite(MaterialContext& context, float value, float identity) {
    if (std::isfinite(value))
        return value;
    Warn(context, u"Warning: A texture transform value that is not a number was left out.");
    return identity;
}

} // namespace

int ExportTextureImage(MaterialContext& context, const std::string& fileName, const TextureSettings& settings,
                       const std::string& identity, const ImageMaker& make) {
    // Without a source file there is nothing to copy, so the result of `make` is always encoded.
    return Export(context, fileName, settings, false, identity, make, nullptr);
}

int ExportTextureImage(MaterialContext& context, const std::string& fileName, const TextureImage& image,
                       const TextureSettings& settings, bool copyAllowed) {
    // Capturing `image` by reference is enough, since `make` is called, if at all, before Export
    // returns.
    return Export(
        context, fileName, settings, copyAllowed, "file:" + CanonicalText(image.sourcePath),
        [&image] { return image; }, &image);
}

// The identity holds only the operation and the sources in order, so anything else that changes
// the merged pixels has to be part of `operation`. For the operation "x", a gamma-encoded colour
// map "/t/a.png" and a map without pixels, it is "merge:x|/t/a.png*gc|-". The two flags are
// included because the same file can be read in different ways.
std::string MergeIdentity(const char* operation, std::initializer_list<const TextureImage*> sources) {
    std::string identity = std::string("merge:") + operation;
    for (const TextureImage* source : sources) {
        identity += '|';
        if (source->HasPixels())
            identity += CanonicalText(source->sourcePath) + (source->gamma22 ? "*g" : "*l") +
                        (source->colorSlot ? "c" : "n");
        else
            identity += '-';
    }
    return identity;
}

std::string MergedImageExtension(std::initializer_list<const TextureImage*> decidingMaps, bool needsAlpha) {
    if (needsAlpha)
        return ".png";
    // Maps without pixels have no say, so a list with none loaded ends in ".jpeg". JPEG stores no
    // alpha, which is why `needsAlpha` is settled first.
    for (const TextureImage* map : decidingMaps)
        if (map->HasPixels() && map->kind != kImageKindJpeg)
            return ".png";
    return ".jpeg";
}

void AddTextureTransform(MaterialContext& context, tinygltf::ExtensionMap& extensions,
                         const TextureSettings& settings) {
    // Values are checked before they are compared with the identity: a NaN offset becomes 0 here
    // and then counts as no offset at all.
    const float offset[2] = {Finite(context, settings.offset[0], 0), Finite(context, settings.offset[1], 0)};
    const float scale[2] = {Finite(context, settings.scale[0], 1), Finite(context, settings.scale[1], 1)};
    const float rotation = Finite(context, settings.rotation, 0);
    tinygltf::Value::Object transform;
    if (offset[0] != 0 || offset[1] != 0)
        transform["offset"] = tinygltf::Value(
            tinygltf::Value::Array{tinygltf::Value(double(offset[0])), tinygltf::Value(double(offset[1]))});
    if (scale[0] != 1 || scale[1] != 1)
        transform["scale"] = tinygltf::Value(
            tinygltf::Value::Array{tinygltf::Value(double(scale[0])), tinygltf::Value(double(scale[1]))});
    // The setting is in degrees and the extension takes radians: 90 becomes about 1.5708.
    if (rotation != 0)
        transform["rotation"] = tinygltf::Value(double(rotation * kRadianRatio));
    // Leaving here keeps an identity placement from marking the model as a user of the extension.
    if (transform.empty())
        return;
    UseExtension(context.Model(), "KHR_texture_transform");
    extensions["KHR_texture_transform"] = tinygltf::Value(std::move(transform));
}

void FillTextureInfo(MaterialContext& context, int texture, const TextureSettings& settings, bool withScale,
                     tinygltf::Value::Object& target) {
    target.emplace("index", tinygltf::Value(texture));
    target.emplace("texCoord", tinygltf::Value(settings.texCoord));
    // NaN differs from 1, so it reaches Finite, is warned about and comes back as 1; the member is
    // then left out, as for a plain scale of 1.
    if (const float scale =
            withScale && settings.normalScale != 1.0f ? Finite(context, settings.normalScale, 1) : 1.0f;
        scale != 1.0f)
        target.emplace("scale", tinygltf::Value(double(scale)));
    // Collected in a map of its own, so that no empty "extensions" object is written when there is
    // no transform.
    tinygltf::ExtensionMap extensions;
    AddTextureTransform(context, extensions, settings);
    if (!extensions.empty())
        target.emplace("extensions",
                       tinygltf::Value(tinygltf::Value::Object(extensions.begin(), extensions.end())));
}

template <typename T>
void WriteTextureInfo(MaterialContext& context, const ShaderInputInfo<T>& info,
                      tinygltf::Value::Object& target) {
    const int texture =
        ExportTextureImage(context, info.fileName.ToUTF8Std(), info.image, info.settings, true);
    if (texture >= 0)
        FillTextureInfo(context, texture, info.settings, true, target);
}

// The template's body is visible only in this source file, so each input type used elsewhere needs
// an instantiation here, or linking fails.
template void WriteTextureInfo(MaterialContext&, const ShaderInputInfo<float>&, tinygltf::Value::Object&);
template void WriteTextureInfo(MaterialContext&, const ShaderInputInfo<MaterialX::Color3>&,
                               tinygltf::Value::Object&);
template void WriteTextureInfo(MaterialContext&, const ShaderInputInfo<MaterialX::Vector3>&,
                               tinygltf::Value::Object&);

} // namespace QVX
