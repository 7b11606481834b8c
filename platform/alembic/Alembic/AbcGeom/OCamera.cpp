/*
 * Stores each camera sample as a single value of sixteen doubles, so a sample is written or
 * repeated whole, never field by field.
 */
#include "Alembic/AbcGeom/OCamera.h"

namespace Alembic::AbcGeom {

OCameraSchema::OCameraSchema(OCompoundProperty iParent, const std::string& iName, const Arguments& iArgs)
    : OSchemaWithParams(iParent, iName, iArgs) {
    // Without a schema pointer there is nothing to attach to, and m_coreProperty stays
    // default-constructed.
    if (getPtr())
        m_coreProperty = OScalarProperty(*this, ".core", DataType(kFloat64POD, 16), m_timeSamplingIndex,
                                         getErrorHandlerPolicy());
}

void OCameraSchema::set(const CameraSample& iSamp) {
    safeCall(*this, "OCameraSchema::set()", [&] { m_coreProperty.set(iSamp.getCoreValues()); });
}

void OCameraSchema::setFromPrevious() {
    safeCall(*this, "OCameraSchema::setFromPrevious", [&] { m_coreProperty.setFromPrevious(); });
}

} // namespace Alembic::AbcGeom
