/*
 * Builds the "visible" char property in the object's own compound, with the object's error policy;
 * the two overloads differ in naming the time sampling by index or by pointer.
 */
#include "Alembic/AbcGeom/Visibility.h"

namespace Alembic::AbcGeom {

OVisibilityProperty CreateVisibilityProperty(OObject& iObject, uint32_t iTimeSamplingIndex) {
    return OVisibilityProperty(iObject.getProperties(), "visible", iTimeSamplingIndex,
                               iObject.getErrorHandlerPolicy());
}

OVisibilityProperty CreateVisibilityProperty(OObject& iObject, const TimeSamplingPtr& iTimeSampling) {
    return OVisibilityProperty(iObject.getProperties(), "visible", iTimeSampling,
                               iObject.getErrorHandlerPolicy());
}

} // namespace Alembic::AbcGeom
