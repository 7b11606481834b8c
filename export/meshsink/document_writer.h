#pragma once
// Writes the glTF document: pretty-printed .gltf with its buffer in a .bin side file, or one .glb.

#include "export/meshsink/gltf_document.h"
#include "platform/qvx/api/events.h"

#include <string>
#include <string_view>

namespace QVX {

// Writes the output file (and for .gltf the buffer's side file, named after the output with
// ".bin") through the document's staging, which then moves them into place with the images staged
// before them, and answers whether every file is in place; `error` says why not, and then nothing
// of the export has replaced what the output folder held. Before writing,
// names are made valid UTF-8, URIs are percent-encoded and images that are neither referenced by
// URI nor placed in the buffer are left out with a warning, with the textures made from them.
bool WriteDocument(const UTF16String& outputPath, GltfDocument& document, bool binary,
                   const EventManager* events, std::string& error);

// A relative URI reference naming `path`: every byte except ASCII letters, digits, "-._~" and '/'
// as %XX.
std::string PercentEncodeUri(std::string_view path);

inline constexpr const char16_t* kUnplacedImageWarning =
    u"Warning: An image that is neither beside the file nor in its buffer was left out.";

} // namespace QVX
