#include "Alembic/AbcGeom/ONuPatch.h"

namespace Alembic::AbcGeom {

ONuPatchSchema::ONuPatchSchema(OCompoundProperty iParent, const std::string& iName, const Arguments& iArgs)
    : OGeomBaseSchema(iParent, iName, iArgs) {
    if (!getPtr())
        return;
    const ErrorHandler::Policy policy = getErrorHandlerPolicy();
    const uint32_t ts = m_timeSamplingIndex;
    MetaData md;
    SetGeometryScope(md, kVertexScope);
    m_positionsProperty = OP3fArrayProperty(*this, "P", md, ts, policy);
    m_numUProperty = OInt32Property(*this, "nu", ts, policy);
    m_numVProperty = OInt32Property(*this, "nv", ts, policy);
    m_uOrderProperty = OInt32Property(*this, "uOrder", ts, policy);
    m_vOrderProperty = OInt32Property(*this, "vOrder", ts, policy);
    m_uKnotProperty = OFloatArrayProperty(*this, "uKnot", ts, policy);
    m_vKnotProperty = OFloatArrayProperty(*this, "vKnot", ts, policy);
}

void ONuPatchSchema::set(const Sample& iSamp) {
    safeCall(*this, [&] {
        ABCA_ASSERT(getPtr(), "Invalid NURBS patch schema");
        const size_t n = getNumSamples();
        if (n == 0)
            ABCA_ASSERT(iSamp.getPositions() && iSamp.getUKnot() && iSamp.getVKnot(),
                        "Sample 0 must have valid data for all mesh components");
        SetOrRepeat(m_positionsProperty, iSamp.getPositions());
        m_numUProperty.set(iSamp.getNu());
        m_numVProperty.set(iSamp.getNv());
        m_uOrderProperty.set(iSamp.getUOrder());
        m_vOrderProperty.set(iSamp.getVOrder());
        SetOrRepeat(m_uKnotProperty, iSamp.getUKnot());
        SetOrRepeat(m_vKnotProperty, iSamp.getVKnot());
        if (iSamp.getPositions() || !iSamp.getSelfBounds().isEmpty())
            setBounds(iSamp.getSelfBounds(), iSamp.getPositions());
        else
            m_selfBoundsProperty.setFromPrevious();
        setOptional(m_positionWeightsProperty, "w", iSamp.getPositionWeights(), n);
        setOptionalParam(m_normalsParam, "N", iSamp.getNormals(), n);
        setOptionalParam(m_uvsParam, "uv", iSamp.getUVs(), n);
        setOptional(m_velocitiesProperty, ".velocities", iSamp.getVelocities(), n);
    });
}

void ONuPatchSchema::setFromPrevious() {
    safeCall(*this, [&] {
        m_positionsProperty.setFromPrevious();
        for (OInt32Property* p : {&m_numUProperty, &m_numVProperty, &m_uOrderProperty, &m_vOrderProperty})
            p->setFromPrevious();
        m_uKnotProperty.setFromPrevious();
        m_vKnotProperty.setFromPrevious();
        m_selfBoundsProperty.setFromPrevious();
        if (m_positionWeightsProperty.getPtr())
            m_positionWeightsProperty.setFromPrevious();
        if (m_velocitiesProperty.getPtr())
            m_velocitiesProperty.setFromPrevious();
        if (m_normalsParam.valid())
            m_normalsParam.setFromPrevious();
        if (m_uvsParam.valid())
            m_uvsParam.setFromPrevious();
    });
}

} // namespace Alembic::AbcGeom
