#pragma once
// Turns a Z-up source model into glTF's Y-up frame by rotating the scene's top nodes.

#include "platform/qvx/api/events.h"
#include "platform/qvx/api/geometry_math.h"

#include <tiny_gltf.h>

#include <vector>

namespace QVX {

// Nothing for a null up direction or +Y up. For +Z up, every top node's matrix becomes its own
// transform followed by the rotation that takes up to +Y and front to +Z; the front directions
// handled are +X, -X and -Y (a null front is taken perpendicular to up). Any other case is left
// unchanged with a warning.
void ConvertUpAxis(tinygltf::Model& model, const std::vector<int>& topNodes, const UnitVector& up,
                   const UnitVector& front, const EventManager* events);

inline constexpr const char16_t* kZUpFrontWarning =
    u"Warning: We met Z up but not X/-X/-Y front source model! Please contact QVX team to support this case.";
inline constexpr const char16_t* kNotYOrZUpWarning =
    u"Warning: We met not Y up or Z up source model! Please contact QVX team to support this case.";

} // namespace QVX
