/*
 * Reads one shader input in stages: the constant value, the node connected to it, the texture file
 * behind that node, the decoded image, and then sampler and placement. A stage that finds nothing
 * usable warns and returns what was gathered so far, so callers check HasImage() before they use
 * the texture part. Decoded files and source paths are shared between reads through the context's
 * outputs, when there are any. Real-world placement is handed to a MaterialXHelper that is created
 * for the one read.
 */
#include "export/meshsink/materials/shader_input.h"

#include "export/meshsink/consumer_events.h"
#include "export/meshsink/materials/materialx_helper.h"
#include "platform/qvx/api/enums.h"

#include <filesystem>
#include <system_error>

namespace mx = MaterialX;

namespace QVX {

namespace fs = std::filesystem;

namespace {

void Warn(const InputReadContext& context, const char16_t* message, const std::string& suffix = {}) {
    PostConversionWarning(context.events, Event::kSeverityWarning, message, suffix);
}

// The input's value as T; a text that does not parse is a type error like a value of another type.
template <typename T>
T ValueOf(const mx::InputPtr& input) {
    const mx::ValuePtr value = input->getValue();
    if (!value)
        throw mx::ExceptionTypeError("Invalid value '" + input->getValueString() + "' of type '" +
                                     input->getType() + "' for input " + input->getName());
    return value->asA<T>();
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    // The overload with an error code does not throw on a file system error, so a path that cannot
    // be examined counts as missing.
    return fs::exists(path, ec);
}

// The texture path, in the document folder first; empty when it is in neither place.
fs::path ResolveTexturePath(const std::string& stored, const UTF16String& documentFolder) {
    const fs::path given(stored);
    // Joining with an absolute path discards the folder, so an absolute texture path is already
    // found by the first test. The second test matters for paths relative to the working
    // directory.
    const fs::path inFolder = fs::path(documentFolder.ToUTF8Std()) / given;
    if (Exists(inFolder))
        return inFolder;
    if (Exists(given))
        return given;
    return {};
}

// For these categories the helper supplies offset, scale and rotation; "image" and "tiledimage"
// keep the scale read from "uvtiling".
bool TakesPlacementFromHelper(const std::string& category) {
    return category == "krvl:bitmap" || category == "krvl:normal_map" || category == "normalmap";
}

} // namespace

// Gives the default value and hasInput false when the node or the input is missing. An input that
// has only a connection counts as present but keeps the default value, so callers can tell
// "absent" from "driven by a texture".
template <typename T>
ShaderInputInfo<T> ReadShaderInput(const InputReadContext& context, const mx::NodePtr& shaderNode,
                                   const std::string& inputName, const UTF16String& documentFolder,
                                   const T& defaultValue, int unitCode) {
    ShaderInputInfo<T> info;
    info.folder = documentFolder;
    info.value = defaultValue;
    const mx::InputPtr input = shaderNode ? shaderNode->getInput(inputName) : nullptr;
    if (!input) {
        Warn(context, kMissingInputWarning, inputName);
        return info;
    }
    info.hasInput = true;
    if (input->hasValueString())
        info.value = ValueOf<T>(input);

    // No connected node means a plain constant, which is a normal case and gets no warning.
    const mx::NodePtr connected = input->getConnectedNode();
    if (!connected)
        return info;
    const std::string& category = connected->getCategory();
    mx::NodePtr textureNode;
    if (category == "image" || category == "tiledimage" || category == "krvl:bitmap" ||
        category == "krvl:normal_map") {
        textureNode = connected;
    } else if (category == "normalmap") {
        // Read before the texture is looked up, so the scale is kept even when one of the returns
        // below is taken.
        if (const mx::InputPtr scale = connected->getInput("scale"); scale && scale->hasValueString())
            info.settings.normalScale = ValueOf<float>(scale);
        const mx::InputPtr in = connected->getInput("in");
        if (!in) {
            Warn(context, u"No input to normal map.");
            return info;
        }
        // The category of this node is not tested; what matters from here on is that it has a
        // "file" input.
        textureNode = in->getConnectedNode();
        if (!textureNode) {
            Warn(context, u"Warning: No connected texture for normalmap.");
            return info;
        }
    } else {
        Warn(context, u"Warning: Unknown category.");
        return info;
    }

    const mx::InputPtr file = textureNode->getInput("file");
    if (!file) {
        Warn(context, u"Warning: No file parameter present.");
        return info;
    }
    const std::string& stored = file->getValueString();
    if (stored.empty()) {
        Warn(context, u"Warning:  Path empty.");
        return info;
    }
    const fs::path resolved = ResolveTexturePath(stored, documentFolder);
    if (resolved.empty()) {
        Warn(context, u"Warning: file doesn't exist");
        return info;
    }
    // Keeps "wood.png" of "maps/wood.png"; it is set only once the file has been found, so an
    // empty name means that no texture was resolved.
    info.fileName = UTF16String::FromUTF8(resolved.filename().string());
    const bool gamma22 = file->hasColorSpace() && file->getColorSpace() == "gamma22";
    const bool colorSlot = inputName == "base_color" || inputName == "base";
    // Noted before decoding, so a file that exists but cannot be decoded is still recorded as a
    // source.
    if (context.outputs)
        context.outputs->NoteSource(resolved);
    LoadTextureImage(info.image, resolved, gamma22, colorSlot,
                     context.outputs ? &context.outputs->decodes : nullptr);
    // No return here: the settings are still read, but HasImage() stays false. With a reason from
    // the loader two warnings appear, the reason first.
    if (!info.image.HasPixels()) {
        if (!info.image.problem.empty())
            Warn(context, u"Warning: image not read: ", info.image.problem);
        Warn(context, u"Warning: there was a problem loading the image data");
    }

    TextureSettings& settings = info.settings;
    const std::pair<const char*, std::string*> samplerInputs[] = {
        {"filtertype", &settings.filterType},
        {"uaddressmode", &settings.uAddressMode},
        {"vaddressmode", &settings.vAddressMode},
    };
    // An input that exists replaces the string even when its own value is empty; a missing one
    // leaves the empty default.
    for (const auto& [name, target] : samplerInputs)
        if (const mx::InputPtr samplerInput = textureNode->getInput(name))
            *target = samplerInput->getValueString();
    // Provisional for the categories the helper handles: its scale replaces this one below, even
    // when it is the identity because the node has no scale inputs of its own.
    if (const mx::InputPtr tiling = textureNode->getInput("uvtiling"); tiling && tiling->hasValueString()) {
        const mx::Vector2 scale = ValueOf<mx::Vector2>(tiling);
        settings.scale = {scale[0], scale[1]};
    }
    if (const mx::InputPtr uvIndex = textureNode->getInput("uv_index"); uvIndex && uvIndex->hasValueString())
        settings.texCoord = ValueOf<int>(uvIndex);

    if (TakesPlacementFromHelper(category)) {
        // Throws when the folder is missing, and that exception leaves this function, unlike a
        // failed Initialize, which just skips the placement.
        const UTF8String libraries = MaterialXLibrariesFolder();
        const std::unique_ptr<MaterialXHelper> helper = CreateMaterialXHelper(context.events);
        // A helper without its libraries has no unit converter: the placement stays as read.
        if (helper->Initialize(libraries, unitCode, kCentimeter, context.uvOriginType)) {
            // Takes the texture node and not the connected one: for a "normalmap" the placement
            // inputs sit on the node behind "in".
            const TextureTransform transform = helper->GetTextureTransform(textureNode);
            settings.offset = transform.offset;
            settings.scale = transform.scale;
            settings.rotation = transform.rotation;
        }
    }
    return info;
}

// The template body is visible only in this file, so each value type needs a line here. Reading a
// further type, such as int, compiles elsewhere but fails to link until its instantiation is
// added.
template ShaderInputInfo<float> ReadShaderInput(const InputReadContext&, const mx::NodePtr&,
                                                const std::string&, const UTF16String&, const float&, int);
template ShaderInputInfo<std::string> ReadShaderInput(const InputReadContext&, const mx::NodePtr&,
                                                      const std::string&, const UTF16String&,
                                                      const std::string&, int);
template ShaderInputInfo<mx::Color3> ReadShaderInput(const InputReadContext&, const mx::NodePtr&,
                                                     const std::string&, const UTF16String&,
                                                     const mx::Color3&, int);
template ShaderInputInfo<mx::Vector3> ReadShaderInput(const InputReadContext&, const mx::NodePtr&,
                                                      const std::string&, const UTF16String&,
                                                      const mx::Vector3&, int);
template ShaderInputInfo<bool> ReadShaderInput(const InputReadContext&, const mx::NodePtr&,
                                               const std::string&, const UTF16String&, const bool&, int);

} // namespace QVX
