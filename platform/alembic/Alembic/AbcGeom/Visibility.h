#pragma once
// The standard visibility property "visible" of an object: -1 deferred, 0 hidden, 1 visible.

#include "Alembic/AbcGeom/Foundation.h"

namespace Alembic::AbcGeom {

enum ObjectVisibility { kVisibilityDeferred = -1, kVisibilityHidden = 0, kVisibilityVisible = 1 };

using OVisibilityProperty = OCharProperty;

// Creates "visible" among the object's own properties (beside its schema).
OVisibilityProperty CreateVisibilityProperty(OObject& iObject, uint32_t iTimeSamplingIndex);
OVisibilityProperty CreateVisibilityProperty(OObject& iObject, const TimeSamplingPtr& iTimeSampling);

} // namespace Alembic::AbcGeom
