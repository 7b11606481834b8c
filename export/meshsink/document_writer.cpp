/*
 * Writes a finished GltfDocument as one .glb, or as a .gltf with a .bin beside it when there is
 * buffer data. WriteDocument first tidies the model in place, then has SerializeModel produce the
 * JSON, and only then writes files, since the JSON must already state the buffer's size and name.
 * All files go through the document's OutputFiles: each is staged, and one Commit or Discard
 * decides for the whole set. Failures while writing travel as a text in `error`, where the first
 * one is kept.
 */
#include "export/meshsink/document_writer.h"

#include "export/meshsink/consumer_events.h"
#include "platform/qvx/api/string_util.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>

namespace QVX {

namespace fs = std::filesystem;

namespace {

// Images are placed by the material code itself: tinygltf writes none.
bool KeepImageAsIs(const std::string*, const std::string*, const tinygltf::Image*, bool, std::string*,
                   void*) {
    return false;
}

std::string ValidUtf8(const std::string& text) {
    return UTF16String::FromUTF8(text).ToUTF8Std();
}

// The JSON library throws on invalid UTF-8 when it parses and when it dumps, so this has to run
// before SerializeModel.
void MakeNamesValidUtf8(tinygltf::Model& model) {
    auto fix = [](auto& objects) {
        for (auto& object : objects)
            object.name = ValidUtf8(object.name);
    };
    fix(model.accessors);
    fix(model.animations);
    fix(model.bufferViews);
    fix(model.materials);
    fix(model.meshes);
    fix(model.nodes);
    fix(model.textures);
    fix(model.images);
    fix(model.skins);
    fix(model.samplers);
    fix(model.cameras);
    fix(model.scenes);
    fix(model.lights);
}

// Points a texture reference at the texture's new index, or clears it when the texture is gone.
template <typename Info>
void RemapTextureInfo(Info& info, const std::vector<int>& textureMap) {
    // A negative index means no texture is referenced.
    if (info.index < 0)
        return;
    // An index past the end of the map counts as a texture that is gone.
    const int mapped = std::size_t(info.index) < textureMap.size() ? textureMap[std::size_t(info.index)] : -1;
    // Resetting the whole struct also puts its other settings, such as the texture coordinate set,
    // back to their defaults.
    if (mapped < 0)
        info = Info();
    else
        info.index = mapped;
}

// Handles extension members that are objects with a numeric "index", one level below the
// extension; deeper nesting is not searched.
void RemapExtensionTextures(tinygltf::ExtensionMap& extensions, const std::vector<int>& textureMap) {
    for (auto& [name, extension] : extensions) {
        if (!extension.IsObject())
            continue;
        auto& members = extension.Get<tinygltf::Value::Object>();
        for (auto member = members.begin(); member != members.end();) {
            tinygltf::Value& value = member->second;
            if (!value.IsObject() || !value.Has("index") || !value.Get("index").IsNumber()) {
                ++member;
                continue;
            }
            const int index = value.Get("index").GetNumberAsInt();
            const int mapped =
                index >= 0 && std::size_t(index) < textureMap.size() ? textureMap[std::size_t(index)] : -1;
            if (mapped < 0) {
                // erase answers the following member, so the loop must not advance by itself here.
                member = members.erase(member);
                continue;
            }
            value.Get<tinygltf::Value::Object>()["index"] = tinygltf::Value(mapped);
            ++member;
        }
    }
}

// Leaves out the images nothing can load, with the textures made from them and the material
// references to those textures. Answers how many images went.
std::size_t DropUnplacedImages(tinygltf::Model& model) {
    // Maps old image indices to new ones, -1 for those left out: if the middle one of three images
    // has no place, the map is 0, -1, 1.
    std::vector<int> imageMap(model.images.size(), -1);
    std::vector<tinygltf::Image> images;
    for (std::size_t i = 0; i < model.images.size(); ++i) {
        // An image can be loaded from a URI or from a buffer view; with neither, it goes.
        if (model.images[i].uri.empty() && model.images[i].bufferView < 0)
            continue;
        imageMap[i] = static_cast<int>(images.size());
        images.push_back(std::move(model.images[i]));
    }
    // Counted before the assignment below, while the old list still has its full length; moving
    // elements out does not shorten it.
    const std::size_t dropped = model.images.size() - images.size();
    model.images = std::move(images); // the kept ones were moved out, dropped or not
    if (dropped == 0)
        return 0;

    // The same scheme for textures, whose indices shift once one of them is left out.
    std::vector<int> textureMap(model.textures.size(), -1);
    std::vector<tinygltf::Texture> textures;
    for (std::size_t t = 0; t < model.textures.size(); ++t) {
        tinygltf::Texture& texture = model.textures[t];
        // A texture without a source is kept as it is; only one whose image went is dropped.
        if (texture.source >= 0) {
            texture.source =
                std::size_t(texture.source) < imageMap.size() ? imageMap[std::size_t(texture.source)] : -1;
            if (texture.source < 0)
                continue;
        }
        textureMap[t] = static_cast<int>(textures.size());
        textures.push_back(std::move(texture));
    }
    model.textures = std::move(textures);
    // Material references go last because they need the complete texture map.
    for (auto& material : model.materials) {
        RemapTextureInfo(material.pbrMetallicRoughness.baseColorTexture, textureMap);
        RemapTextureInfo(material.pbrMetallicRoughness.metallicRoughnessTexture, textureMap);
        RemapTextureInfo(material.normalTexture, textureMap);
        RemapTextureInfo(material.occlusionTexture, textureMap);
        RemapTextureInfo(material.emissiveTexture, textureMap);
        RemapExtensionTextures(material.extensions, textureMap);
    }
    return dropped;
}

// The model's JSON with the buffer described by `byteLength` and `uri` (none for the .glb's own).
std::string SerializeModel(tinygltf::Model& model, const BinaryBuffer& buffer, const std::string& uri,
                           bool binary) {
    // The bytes stay where they are: tinygltf would copy or base64 them.
    const bool hasBuffer = !buffer.IsEmpty();
    if (hasBuffer)
        model.buffers.emplace_back();
    tinygltf::TinyGLTF gltf;
    gltf.SetImageWriter(&KeepImageAsIs, nullptr);
    std::ostringstream out;
    // The flags turn off pretty printing and binary output: the text is parsed again at once, and
    // WriteGlb builds the .glb container itself.
    gltf.WriteGltfSceneToStream(&model, out, false, false);
    if (hasBuffer)
        model.buffers.pop_back();

    nlohmann::json json = nlohmann::json::parse(out.str());
    // tinygltf writes an object with nothing in it, a scene without nodes say, as null.
    for (auto& [key, entries] : json.items())
        if (entries.is_array())
            for (auto& entry : entries)
                if (entry.is_null())
                    entry = nlohmann::json::object();
    if (hasBuffer) {
        nlohmann::json& entry = json["buffers"][0];
        entry["byteLength"] = buffer.Size();
        // In a .glb, a first buffer without a URI refers to the file's binary chunk.
        if (binary)
            entry.erase("uri");
        else
            entry["uri"] = PercentEncodeUri(uri);
    }
    // Written to a stream, tinygltf gives every image a buffer view and a MIME type, but no URI.
    for (std::size_t i = 0; i < model.images.size(); ++i) {
        // Images without a URI live in the buffer and keep the view tinygltf wrote. JSON entries
        // and model images share the same order, so one index serves both.
        if (model.images[i].uri.empty())
            continue;
        nlohmann::json& image = json["images"][i];
        image["uri"] = PercentEncodeUri(model.images[i].uri);
        image.erase("bufferView");
        image.erase("mimeType");
    }
    // -1 gives compact text on one line, 2 an indented text.
    return json.dump(binary ? -1 : 2);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Writes the pieces one after another into a new file at `path`; errors name the file as `shownAs`.
class OutputFile {
public:
    // Holds a reference to `error`, which must outlive this object. An empty path leaves the file
    // closed, and every later call then answers false.
    OutputFile(const fs::path& path, const std::string& shownAs, std::string& error)
        : m_path(shownAs), m_error(error) {
        if (path.empty())
            return; // no place to write to; `error` says why
        m_file.reset(std::fopen(path.c_str(), "wb"));
        if (!m_file)
            Fail();
    }

    bool Write(const void* bytes, std::size_t size) {
        // After a failure the file is gone and later writes do nothing, so callers may ignore each
        // result and rely on Close at the end.
        if (m_file && size > 0 && std::fwrite(bytes, 1, size, m_file.get()) != size)
            Fail();
        return m_file != nullptr;
    }
    bool Write(const std::string& text) { return Write(text.data(), text.size()); }
    bool WriteU32(uint32_t value) {
        // Lowest byte first on every machine, as the .glb format requires: 2 becomes 02 00 00 00.
        unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                  static_cast<unsigned char>(value >> 16),
                                  static_cast<unsigned char>(value >> 24)};
        return Write(bytes, 4);
    }

    // Flushes and closes; only now is a full disk certain to show.
    bool Close() {
        if (!m_file)
            return false;
        if (std::fflush(m_file.get()) != 0) {
            Fail();
            return false;
        }
        // release() gives up ownership before closing; otherwise the destructor would close the
        // same file a second time.
        if (std::fclose(m_file.release()) != 0) {
            Fail();
            return false;
        }
        return true;
    }

private:
    void Fail() {
        // Only the first failure is reported. The message is built before the reset because
        // closing the file can change errno.
        if (m_error.empty())
            m_error = "cannot write " + m_path + ": " + std::strerror(errno);
        m_file.reset();
    }

    std::string m_path;
    std::string& m_error;
    std::unique_ptr<std::FILE, FileCloser> m_file;
};

// Writes the file's bytes into the place the export's staging gives for `path`.
bool WriteGlb(OutputFiles& files, const std::string& path, const std::string& json, const BinaryBuffer& bin,
              std::string& error) {
    // Chunks must end on a multiple of 4: 10 bytes need 2 more, and the outer % 4 turns the 4 that
    // a length of 12 would give into 0.
    const std::size_t jsonPadding = (4 - json.size() % 4) % 4;
    const std::size_t binPadding = (4 - bin.Size() % 4) % 4;
    // 12 bytes of file header plus 8 per chunk header. With 10 bytes of JSON and 6 of buffer, that
    // is 12 + 8 + 12 + 8 + 8 = 48.
    const uint64_t total =
        12 + 8 + json.size() + jsonPadding + (bin.IsEmpty() ? 0 : 8 + bin.Size() + binPadding);
    // The format stores lengths in 32 bits. Checking here, before anything is staged, also means
    // the casts below lose nothing.
    if (total > 0xFFFFFFFFull) {
        error = "cannot write " + path + ": a .glb file holds at most 4 GiB";
        return false;
    }
    OutputFile file(files.Stage(path, error), path, error);
    file.Write("glTF", 4);
    file.WriteU32(2);
    file.WriteU32(static_cast<uint32_t>(total));
    // The chunk length includes the padding, as it does for the binary chunk.
    file.WriteU32(static_cast<uint32_t>(json.size() + jsonPadding));
    file.WriteU32(0x4E4F534A); // "JSON"
    file.Write(json);
    // Spaces keep the chunk valid JSON, while the binary chunk is filled with zeros.
    file.Write(std::string(jsonPadding, ' '));
    if (!bin.IsEmpty()) {
        file.WriteU32(static_cast<uint32_t>(bin.Size() + binPadding));
        file.WriteU32(0x004E4942); // "BIN"
        // A failed write makes the sink answer false, which stops the remaining pieces; the
        // failure itself comes out of Close.
        bin.WriteTo([&](const void* bytes, std::size_t size) { return file.Write(bytes, size); });
        file.Write(std::string(binPadding, '\0'));
    }
    return file.Close();
}

// The .bin holds exactly the buffer's bytes, so its size equals the "byteLength" in the JSON.
bool WriteBin(OutputFiles& files, const std::string& path, const BinaryBuffer& bin, std::string& error) {
    OutputFile file(files.Stage(path, error), path, error);
    bin.WriteTo([&](const void* bytes, std::size_t size) { return file.Write(bytes, size); });
    return file.Close();
}

bool WriteText(OutputFiles& files, const std::string& path, const std::string& text, std::string& error) {
    OutputFile file(files.Stage(path, error), path, error);
    file.Write(text);
    return file.Close();
}

} // namespace

// Expects a plain path: a '%' in it becomes "%25", so encoding twice changes the result. Slashes
// stay, which keeps folders in relative URIs working.
std::string PercentEncodeUri(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because bytes of 128 and above would otherwise give negative table indices. A
    // space becomes "%20", and the two UTF-8 bytes C3 A9 become "%C3%A9".
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~' || c == '/') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

bool WriteDocument(const UTF16String& outputPath, GltfDocument& document, bool binary,
                   const EventManager* events, std::string& error) {
    MakeNamesValidUtf8(document.model);
    // Must come before serialising, so that the JSON holds the new indices.
    if (DropUnplacedImages(document.model) > 0)
        PostConsumerWarning(events, kUnplacedImageWarning);

    const std::string path = outputPath.ToUTF8Std();
    // A bare file name, since a .gltf resolves URIs relative to its own folder: "out/part.gltf"
    // refers to "part.bin".
    const std::string binName =
        StringUtil::ExtractFileNameNoExtension(UTF8String(path)).ToStdString() + ".bin";
    const std::string json = SerializeModel(document.model, document.buffer, binName, binary);
    OutputFiles& files = document.files;
    // A main file set earlier is kept.
    if (files.MainFile().empty())
        files.SetMainFile(path);
    bool written = false;
    if (binary) {
        written = WriteGlb(files, path, json, document.buffer, error);
    } else {
        const std::string folder = StringUtil::ExtractBranchPath(UTF8String(path)).ToStdString();
        // An empty buffer needs no .bin. If writing the .bin fails, the .gltf is not attempted.
        written =
            (document.buffer.IsEmpty() ||
             WriteBin(files, folder.empty() ? binName : folder + "/" + binName, document.buffer, error)) &&
            WriteText(files, path, json, error);
    }
    // Nothing reaches the output folder unless every file of the export is complete.
    if (!written || !files.Commit(error)) {
        // Reached after a failed Commit as well as after a failed write.
        files.Discard();
        return false;
    }
    return true;
}

} // namespace QVX
