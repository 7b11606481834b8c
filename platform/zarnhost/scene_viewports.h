#pragma once
// The scene description's "viewports": [{"size": [w, h], "eye": [...], "target": [...], "up": [...],
// "fov": degrees} or with "orthoWidth" in place of "fov"], the first one active.

#include "platform/zarnhost/scene_json.h"
#include "platform/zkernel/viewports.h"

#include <vector>

namespace zarnhost {

std::vector<ZarnSDK::ViewportCamera> ReadViewports(const scenejson::json& j, const std::string& place);

} // namespace zarnhost
