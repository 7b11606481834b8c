#pragma once
// Solid bodies of the modelling kit as framework B-rep bodies.

#include "platform/qvx/api/brep_data.h"

#include <memory>

class IwObject;

namespace QVX {

// The framework body presenting a kit body; null for a kit object that is not a body, and, in this
// build, for every object: bodies have no adapter yet.
std::unique_ptr<IBrep> CreateBodyObject(IwObject* object);

} // namespace QVX
