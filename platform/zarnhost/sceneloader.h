#pragma once
// The scene description file: a JSON file that builds the stand-in host's scene (see the README for its
// format). Loading replaces the current scene only when the whole file is sound; otherwise the error
// names the file, the place in it and the problem, and the current scene stays as it was.

#include "platform/zarnhost/zarnhost_scene_export.h"
#include "platform/zkernel/interval.h"

#include <filesystem>
#include <string>

namespace zarnhost {

struct SceneSummary {
    int nodes = 0;
    int hidden = 0;
    int selected = 0;
    int meshes = 0;    // distinct mesh objects
    int solids = 0;    // distinct solid-body objects
    int others = 0;    // distinct cameras, shapes, NURBS and particle systems
    int instanced = 0; // nodes that share their object with an earlier node
    int materials = 0;
    int maps = 0;
    Interval range;
};

ZARNHOST_SCENE_EXPORT bool LoadScene(const std::filesystem::path& file, std::string& error,
                                     SceneSummary* summary = nullptr);

// One line per fact, for people.
ZARNHOST_SCENE_EXPORT std::string DescribeScene(const std::filesystem::path& file,
                                                const SceneSummary& summary);

} // namespace zarnhost
