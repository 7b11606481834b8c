#include "Alembic/AbcGeom/OPoints.h"

namespace Alembic::AbcGeom {

OPointsSchema::OPointsSchema(OCompoundProperty iParent, const std::string& iName, const Arguments& iArgs)
    : OGeomBaseSchema(iParent, iName, iArgs) {
    if (!getPtr())
        return;
    const ErrorHandler::Policy policy = getErrorHandlerPolicy();
    MetaData md;
    SetGeometryScope(md, kVaryingScope);
    m_positionsProperty = OP3fArrayProperty(*this, "P", md, m_timeSamplingIndex, policy);
    m_idsProperty = OUInt64ArrayProperty(*this, ".pointIds", md, m_timeSamplingIndex, policy);
}

void OPointsSchema::set(const Sample& iSamp) {
    safeCall(*this, [&] {
        ABCA_ASSERT(getPtr(), "Invalid points schema");
        const size_t n = getNumSamples();
        m_positionsProperty.set(iSamp.getPositions());
        m_idsProperty.set(iSamp.getIds());
        setBounds(iSamp.getSelfBounds(), iSamp.getPositions());
        setOptional(m_velocitiesProperty, ".velocities", iSamp.getVelocities(), n);
        setOptionalParam(m_widthsParam, ".widths", iSamp.getWidths(), n);
    });
}

void OPointsSchema::setFromPrevious() {
    safeCall(*this, [&] {
        m_positionsProperty.setFromPrevious();
        m_idsProperty.setFromPrevious();
        m_selfBoundsProperty.setFromPrevious();
        if (m_velocitiesProperty.getPtr())
            m_velocitiesProperty.setFromPrevious();
        if (m_widthsParam.valid())
            m_widthsParam.setFromPrevious();
    });
}

} // namespace Alembic::AbcGeom
