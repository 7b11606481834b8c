#pragma once
// Names of document nodes and the copies of the images they refer to.

#include <MaterialXCore/Document.h>

#include <string>

namespace sceneship {

// A node of the document under a valid name not yet taken there ("Map", "Map2", ...); an empty name
// gives "node1", "node2", ...
MaterialX::NodePtr AddNamedNode(MaterialX::DocumentPtr document, const std::string& category,
                                const std::string& name, const std::string& type);

// A name the document library accepts: invalid characters (each byte of a non-ASCII character) become
// '_', and "M_" goes in front of one-character names and names that start with a digit. An empty name
// gives the fallback.
std::string MakeMaterialXName(const std::string& name, const std::string& fallback);

// Copies the image at path (UTF-8, absolute) into the folder of the document being written, once per
// export, under a free valid name that keeps the source's case, and replaces path by that file name.
// A copy that fails is reported and leaves path unchanged.
void CopyTextureToMaterialFolder(std::string& path);

// Forgets the copies of the finished export.
void ClearCopiedTextures();

} // namespace sceneship
