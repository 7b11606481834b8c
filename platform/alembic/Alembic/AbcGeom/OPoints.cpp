/*
 * Creates the properties of a point cloud and writes its samples. Positions, identifiers and
 * bounds get a value of their own on every set() and are not repeated from the sample before;
 * velocities and widths go through the optional helpers.
 */
#include "Alembic/AbcGeom/OPoints.h"

namespace Alembic::AbcGeom {

OPointsSchema::OPointsSchema(OCompoundProperty iParent, const std::string& iName, const Arguments& iArgs)
    : OGeomBaseSchema(iParent, iName, iArgs) {
    if (!getPtr())
        return;
    const ErrorHandler::Policy policy = getErrorHandlerPolicy();
    m_positionsProperty = createPositions(kVaryingScope);
    MetaData md;
    SetGeometryScope(md, kVaryingScope);
    m_idsProperty = OUInt64ArrayProperty(*this, ".pointIds", md, m_timeSamplingIndex, policy);
}

void OPointsSchema::set(const Sample& iSamp) {
    safeCall(*this, "OPointsSchema::set()", [&] {
        ABCA_ASSERT(getPtr(), "Invalid points schema");
        // Taken before the positions are written, since writing them raises the count that the
        // optional helpers need.
        const size_t n = getNumSamples();
        m_positionsProperty.set(OrEmpty(iSamp.getPositions()));
        m_idsProperty.set(OrEmpty(iSamp.getIds()));
        // Set rather than repeated, in line with the positions: a cloud that becomes empty must
        // not keep the box of its earlier points.
        m_selfBoundsProperty.set(BoundsOf(iSamp.getSelfBounds(), iSamp.getPositions()));
        setOptional(m_velocitiesProperty, ".velocities", iSamp.getVelocities(), n);
        setOptionalParam(m_widthsParam, ".widths", iSamp.getWidths(), n);
    });
}

void OPointsSchema::setFromPrevious() {
    safeCall(*this, "OPointsSchema::setFromPrevious", [&] {
        RepeatExisting(m_positionsProperty, m_idsProperty, m_selfBoundsProperty, m_velocitiesProperty,
                       m_widthsParam);
    });
}

} // namespace Alembic::AbcGeom
