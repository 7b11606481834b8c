#pragma once
// Material library files (.zmt): JSON in the scene description's syntax for maps and materials, with
// "library" listing the library's materials in order (the others are what they use). Names two
// materials share become distinct keys, each with its "name".

#include "platform/zarnhost/zarnhost_scene_export.h"
#include "platform/zkernel/mtl.h"

#include <filesystem>
#include <string>
#include <vector>

class MtlBaseLib;

namespace zarnhost {

// The library's materials, or false with the file, the place in it and the problem (nothing is made).
ZARNHOST_SCENE_EXPORT bool ReadMaterialLibrary(const std::filesystem::path& file,
                                               std::vector<RefHolder<Mtl>>& materials, std::string& error);

// The library's text; false, with the material and parameter that the syntax cannot hold, when it holds
// something a library file cannot keep (a map of another class, a non-finite value, ...).
ZARNHOST_SCENE_EXPORT bool MaterialLibraryText(const MtlBaseLib& lib, std::string& text, std::string& error);

// Writes through a temporary file beside the target and a rename: a failed save leaves the old file.
ZARNHOST_SCENE_EXPORT bool WriteMaterialLibrary(const MtlBaseLib& lib, const std::filesystem::path& file,
                                                std::string& error);

// The material editor reads and writes libraries with the two above.
ZARNHOST_SCENE_EXPORT void InstallMaterialLibraryFormat();

} // namespace zarnhost
