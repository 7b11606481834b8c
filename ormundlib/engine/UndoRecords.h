#pragma once
// The records a task keeps to undo and redo its work.

#include "ormundlib/math/CVector3.h"

#include <cstdint>

namespace NOMD {

// A vertex's UVW, the vertex named by its island and its position there.
struct SUVWUndo {
    std::int32_t island;
    std::int32_t vert;
    CVector3 before;
    CVector3 after;
};

// An element's flag word.
struct SPropUndo {
    enum KIND : std::uint8_t { kTri = 0, kEdge = 1, kVert = 2, kIsland = 3 };
    std::uint8_t kind;
    std::uint32_t id; // for an island its index
    std::uint32_t before;
    std::uint32_t after;
};

} // namespace NOMD
