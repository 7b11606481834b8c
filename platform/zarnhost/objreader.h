#pragma once
// Wavefront OBJ files as meshes: positions, texture coordinates (map channel 1), normals, polygons,
// smoothing groups ("s") and material ids (each "usemtl" name gets the next id, from 0, in the order
// first used). Other statements are ignored.

#include "platform/zarnhost/meshdesc.h"
#include "platform/zarnhost/zarnhost_scene_export.h"

#include <filesystem>
#include <string>

namespace zarnhost {

// Reads the file into `mesh`; false with "file:line: problem" in `error` when it cannot be read or is
// malformed (bad numbers, indices outside the file's lists, faces with fewer than 3 corners).
ZARNHOST_SCENE_EXPORT bool ReadObj(const std::filesystem::path& file, MeshDescription& mesh,
                                   std::string& error);

} // namespace zarnhost
