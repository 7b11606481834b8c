#pragma once
// Texture placement of a material document's texture nodes in glTF terms. Nodes may state their
// placement in real-world lengths; the helper loads the standard definition libraries for their
// distance units and converts such values into one target unit.

#include "platform/qvx/api/events.h"

#include <MaterialXCore/Unit.h>
#include <MaterialXFormat/File.h>

#include <array>
#include <memory>
#include <set>
#include <string>

namespace QVX {

struct TextureTransform {
    std::array<float, 2> offset{0, 0}; // u, v
    std::array<float, 2> scale{1, 1};
    float rotation = 0; // degrees
};

class MaterialXHelper {
public:
    explicit MaterialXHelper(const EventManager* eventManager) : m_events(eventManager) {}
    MaterialXHelper(const MaterialXHelper&) = delete;
    MaterialXHelper& operator=(const MaterialXHelper&) = delete;

    // Loads the libraries of the folder (";" separates several; backslashes count as slashes) and
    // takes the units by their framework codes. False, without a converter, when the folder does
    // not exist or loading throws; a folder without libraries only warns.
    bool Initialize(const UTF8String& librariesFolder, int sourceUnit, int targetUnit, int uvOriginType);

    // The node's "uv_scale" over its "realworld_scale" in the target unit, its offsets negated
    // (scaled as well unless the UV origin is the upper left) and its "rotation_angle". Inputs
    // the node itself lacks count as identity. MaterialX type errors (a value of another type, a
    // unit the libraries do not know) pass to the caller.
    TextureTransform GetTextureTransform(const MaterialX::NodePtr& node) const;

    bool IsInitialized() const { return m_initialized; }
    const std::string& SourceUnit() const { return m_sourceUnit; }
    const std::string& TargetUnit() const { return m_targetUnit; }
    const MaterialX::FileSearchPath& SearchPath() const { return m_searchPath; }

private:
    std::string m_sourceUnit = "meter";
    std::string m_targetUnit = "meter";
    MaterialX::LinearUnitConverterPtr m_unitConverter;
    MaterialX::FilePathVec m_libraryFolders;
    MaterialX::FileSearchPath m_searchPath;
    MaterialX::DocumentPtr m_libraryDocument;
    std::set<std::string> m_loadedLibraryFiles;
    const EventManager* m_events;
    bool m_initialized = false;
    int m_uvOriginType = 1;
};

std::unique_ptr<MaterialXHelper> CreateMaterialXHelper(const EventManager* eventManager);

// The "libraries" folder beside the consumer module; throws GeneralException when it is missing.
UTF8String MaterialXLibrariesFolder();

} // namespace QVX
