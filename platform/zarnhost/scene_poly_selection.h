#pragma once
// A poly mesh's sub-object selection in the scene description: "selection": {"level": "object" |
// "vertex" | "edge" | "face", "vertices": [i, ...], "edges": [[a, b], ...], "faces": [i, ...]}; edges
// are named by their two vertices.

#include "platform/zarnhost/scene_json.h"
#include "platform/zpolymath/mnmesh.h"

namespace zarnhost {

// Checks the entry against the mesh and sets the level and the elements' selection flags; the mesh's
// edges are built first.
void ApplyPolySelection(const scenejson::json& j, const std::string& place, MNMesh& mesh);

} // namespace zarnhost
