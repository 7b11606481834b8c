#pragma once
// The stop test of the island kernels: the engine owning the island's mesh decides; an island
// outside an engine (a test, a tool) has no one to ask and runs on.

#include "ormundlib/engine/COrmund.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/util/CEx.h"

namespace NOMD {

// The kernels ask once a step: a mesh outside an engine is found so without raising.
inline bool MeshStopAsked(const CMultiMeshUV& mesh) {
    const COrmund* engine = FindOwnerOrmund(mesh);
    if (!engine)
        return false;
    try {
        return engine->ShouldStop();
    } catch (const CEx&) {
        return false;
    }
}

inline bool IslandStopAsked(const CSubMesh& island) {
    return MeshStopAsked(island.GetMesh());
}

} // namespace NOMD
