#pragma once
// The stop test of the island kernels: the engine owning the island's mesh decides; an island
// outside an engine (a test, a tool) has no one to ask and runs on.

#include "ormundlib/engine/COrmund.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/util/CEx.h"

namespace NOMD {

// The kernels ask once a step: the owners are walked without raising for a mesh that has no engine.
inline bool MeshStopAsked(const CMultiMeshUV& mesh) {
    for (const CVal* node = &mesh; node->ParentIsSet();) {
        node = &node->GetParent();
        if (const auto* engine = dynamic_cast<const COrmund*>(node)) {
            try {
                return engine->ShouldStop();
            } catch (const CEx&) {
                return false;
            }
        }
    }
    return false;
}

inline bool IslandStopAsked(const CSubMesh& island) {
    return MeshStopAsked(island.GetMesh());
}

} // namespace NOMD
