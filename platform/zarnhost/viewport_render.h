#pragma once
// One redraw of the active viewport, as the host's viewport pipeline draws it: the background and
// scene fragments, then every loaded view fragment in turn (each finds the background fragment as
// "BackgroundFragmentForBloom" in its parameter table), written to a PNG file.

#include "platform/zarnhost/zarnhost_scene_export.h"

#include <string>

namespace zarnhost {

// False, with the reason, when there is no device, an image cannot be read or the file not written
// (an existing file then stays as it was).
ZARNHOST_SCENE_EXPORT bool RenderViewport(const std::string& pngPath, std::string& error);

} // namespace zarnhost
