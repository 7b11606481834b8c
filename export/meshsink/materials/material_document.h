#pragma once
// Material documents to glTF materials.

#include "export/meshsink/gltf_document.h"
#include "platform/qvx/api/events.h"
#include "platform/qvx/api/geometry_math.h"

#include <string>

namespace QVX {

// Reads the document and appends one glTF material per standard_surface shader of its first
// material node that has one; answers the index of the last one appended, or -1 for none.
// Documents older than 1.38 are upgraded, with a notice. Errors of the document (a file that
// cannot be read or parsed, values of the wrong type, unknown units) are thrown.
int ConvertMaterialXDocument(const EventManager* events, const std::string& documentPath,
                             const std::string& outputFolder, GltfDocument& document, int lengthUnit,
                             MeshRecord& record, bool binary, int uvOriginType);

// A plain material of the colour, not a metal, named "fallback Material"; answers its index.
int AddFallbackMaterial(Color color, tinygltf::Model& model);

} // namespace QVX
