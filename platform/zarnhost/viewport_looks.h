#pragma once
// How the host draws each viewport of a scene description: the "background" of a viewport entry (a
// colour [r, g, b] or an image file, relative to the scene file) and its "bloom" settings, which the
// viewport's view settings hand to view fragments.

#include "platform/zarnhost/scene_json.h"
#include "platform/zarnhost/zarnhost_scene_export.h"
#include "platform/zpassgraph/viewport_view_setting.h"

#include <filesystem>
#include <string>
#include <vector>

namespace zarnhost {

struct ZARNHOST_SCENE_EXPORT ViewportLook {
    float background[3] = {0.0f, 0.0f, 0.0f};
    std::string backgroundImage; // a path; empty: the colour
    ZarnSDK::Graphics::BloomSettings bloom;
};

// The looks of the "viewports" list, one per entry.
std::vector<ViewportLook> ReadViewportLooks(const scenejson::json& list, const std::string& place,
                                            const std::filesystem::path& sceneFolder);

// The looks of the host's viewports, set with the viewports by the scene loader.
ZARNHOST_SCENE_EXPORT std::vector<ViewportLook>& ViewportLooks();
// The look of viewport i (the default look when the scene gave none).
ZARNHOST_SCENE_EXPORT ViewportLook ViewportLookOf(int i);

} // namespace zarnhost
