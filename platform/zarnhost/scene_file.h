#pragma once
// Scene files (.zsc): the scene as chunks. Every object that the nodes reach through their objects,
// materials and references is written by class with its own chunks and its references; each node with
// its name, parent, world transform at time 0, object and material.

#include "platform/zarnhost/zarnhost_scene_export.h"

#include <filesystem>
#include <string>

namespace zarnhost {

// Writes through a temporary file and a rename: a failed save leaves the old file as it was.
ZARNHOST_SCENE_EXPORT bool SaveSceneFile(const std::filesystem::path& file, std::string& error);

// Replaces the scene with the file's, or refuses a file that breaks off, holds a count beyond its
// lists, names a class the host does not know or an object its class cannot read, and then leaves the
// current scene as it was.
ZARNHOST_SCENE_EXPORT bool OpenSceneFile(const std::filesystem::path& file, std::string& error);

} // namespace zarnhost
