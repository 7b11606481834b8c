#pragma once
// What the shipped export settings mean to the framework.

#include "platform/qvx/api/universe.h"

#include <cstdint>

namespace Convhost {

// The host's system unit code to the unit the producer declares; inches for 0 and for every
// code it does not know.
QVX::UnitTypeEnum FrameworkUnitForShippedUnit(int32_t unitCode);

// Texture coordinates start at the image's top left exactly when the flag is 1.
QVX::IUniverse::TextureUVOriginTypeEnum UvOriginForShippedFlag(int32_t uvOriginFlag);

} // namespace Convhost
