#pragma once
// Stand-ins that present a producer's object in another length unit: positions and
// translations are multiplied by a factor, and the object reports the target unit.
// Everything else is the original's answer.

#include "platform/qvx/api/model.h"
#include "platform/qvx/api/polygon_mesh.h"

#include <memory>
#include <optional>

namespace QVX::Processing {

struct UnitScale {
    double factor = 1.0;
    UnitTypeEnum target = kUnitUnknown;
};

// A scaled stand-in for the object when it is of a kind that carries lengths, else null.
std::unique_ptr<IObject> MakeUnitScaled(IObject& original, const UnitScale& scale);

} // namespace QVX::Processing
