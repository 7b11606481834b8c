#pragma once
// Host glTF and physical materials as material documents.

#include <MaterialXCore/Document.h>

class Mtl;

namespace sceneship {

// Adds the material's nodes to the document: a "surfacematerial" node, its "standard_surface" shader with
// the material's values and maps, and for glTF materials the settings node. Materials of other classes add
// nothing.
void TranslateMaterialToDocument(Mtl* material, const MaterialX::DocumentPtr& document);

} // namespace sceneship
