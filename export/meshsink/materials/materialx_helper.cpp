/*
 * Turns the placement inputs of a texture node into an offset, a scale and a rotation, with
 * real-world lengths brought to one target unit. Initialize comes first: it loads the MaterialX
 * definition libraries, builds the unit converter from them and stores the target unit and the UV
 * origin. GetTextureTransform then only reads that state and can serve several nodes. The
 * libraries are expected in a folder beside the consumer module.
 */
#include "export/meshsink/materials/materialx_helper.h"

#include "export/meshsink/consumer_events.h"
#include "export/meshsink/consumer_impl.h"
#include "export/meshsink/gltf_document.h"
#include "platform/qvx/api/io_util.h"

#include <MaterialXFormat/Util.h>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace mx = MaterialX;

namespace QVX {

namespace {

constexpr const char16_t* kNoLibrariesWarning = u"Could not find MaterialX libraries ";

// The node's own input of that name with a value, read as T; none when the node lacks it.
template <typename T>
std::optional<T> PlacementValue(const mx::NodePtr& node, const std::string& name) {
    // Asked first because getInputValue falls back to the default in the node's definition, which
    // would then pass for a value the node had stated itself.
    if (!node->getInput(name))
        return std::nullopt;
    const mx::ValuePtr value = node->getInputValue(name);
    if (!value)
        return std::nullopt;
    return value->asA<T>();
}

} // namespace

bool MaterialXHelper::Initialize(const UTF8String& librariesFolder, int sourceUnit, int targetUnit,
                                 int uvOriginType) {
    std::string generic = librariesFolder.ToStdString();
    if (!std::filesystem::exists(std::filesystem::path(generic)))
        return false;
    m_uvOriginType = uvOriginType;
    std::replace(generic.begin(), generic.end(), '\\', '/');
    m_searchPath.append(mx::FileSearchPath(generic, ";"));
    m_libraryFolders.push_back(mx::FilePath(generic));
    // When loading throws, the function returns with the converter still null and the unit names
    // at their defaults, so callers have to check the result before they use the transform.
    try {
        m_libraryDocument = mx::createDocument();
        m_loadedLibraryFiles = mx::loadLibraries(m_libraryFolders, m_searchPath, m_libraryDocument);
        if (m_loadedLibraryFiles.empty())
            PostConversionWarning(m_events, Event::kSeverityWarning, kNoLibrariesWarning,
                                  m_searchPath.asString(";"));
        m_initialized = true;
    } catch (const std::exception& error) {
        PostConversionWarning(m_events, Event::kSeverityWarning, kNoLibrariesWarning, error.what());
        return false;
    }
    // The converter knows the units that the loaded libraries define for "distance", so it can be
    // built only after loading.
    m_unitConverter =
        mx::LinearUnitConverter::create(m_libraryDocument->getChildOfType<mx::UnitTypeDef>("distance"));
    m_sourceUnit = LengthUnitName(sourceUnit);
    m_targetUnit = LengthUnitName(targetUnit);
    return m_initialized;
}

// With a "realworld_scale" of 2, a "realworld_offset" of 4 and no uv inputs, the scale is 1 / 2 =
// 0.5 and the offset is -(0 + 4) = -4, then 0.5 * -4 = -2. With UV origin type 2 the offset stays
// -4. A null node gives the identity transform.
TextureTransform MaterialXHelper::GetTextureTransform(const mx::NodePtr& node) const {
    TextureTransform transform;
    if (!node)
        return transform;
    mx::Vector2 worldScale(1, 1), uvScale(1, 1), worldOffset(0, 0), uvOffset(0, 0);
    // A real-world value in the unit its input names, converted into the target unit.
    auto realWorld = [&](const std::string& name, mx::Vector2& out) {
        // The unit comes from the input itself, so scale and offset may use different ones: 1 inch
        // becomes 2.54 when the target is the centimetre. Without a converter the number is taken
        // as it stands.
        if (const auto value = PlacementValue<mx::Vector2>(node, name))
            out = m_unitConverter
                      ? m_unitConverter->convert(*value, node->getInput(name)->getUnit(), m_targetUnit)
                      : *value;
    };
    realWorld("realworld_scale", worldScale);
    if (const auto value = PlacementValue<mx::Vector2>(node, "uv_scale"))
        uvScale = *value;
    const mx::Vector2 scale = uvScale / worldScale;
    realWorld("realworld_offset", worldOffset);
    if (const auto value = PlacementValue<mx::Vector2>(node, "uv_offset"))
        uvOffset = *value;
    mx::Vector2 offset = (uvOffset + worldOffset) * mx::Vector2(-1, -1);
    // The scale multiplies the already negated sum, component by component, so u and v may be
    // scaled differently.
    if (m_uvOriginType != 2)
        offset = scale * offset;
    transform.scale = {scale[0], scale[1]};
    transform.offset = {offset[0], offset[1]};
    if (const auto rotation = PlacementValue<float>(node, "rotation_angle"))
        transform.rotation = *rotation;
    return transform;
}

std::unique_ptr<MaterialXHelper> CreateMaterialXHelper(const EventManager* eventManager) {
    return std::make_unique<MaterialXHelper>(eventManager);
}

UTF8String MaterialXLibrariesFolder() {
    const UTF8String folder = IOUtil::AppendFilePath(GetConsumerModuleDirectory(), UTF8String("libraries"));
    if (!IOUtil::IsPathExisted(folder))
        throw GeneralException("Cannot find the MaterialX libraries.");
    return folder;
}

} // namespace QVX
