#pragma once
// The stop test of the island kernels: the engine owning the island's mesh decides; an island
// outside an engine (a test, a tool) has no one to ask and runs on.

#include "ormundlib/engine/COrmund.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/util/CEx.h"

namespace NOMD {

inline bool MeshStopAsked(const CMultiMeshUV& mesh) {
    try {
        return mesh.GetOwnerOrmund().ShouldStop();
    } catch (const CEx&) {
        return false;
    }
}

inline bool IslandStopAsked(const CSubMesh& island) {
    return MeshStopAsked(island.GetMesh());
}

} // namespace NOMD
