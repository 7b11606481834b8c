/*
 * Creates the properties of a NURBS patch and writes its samples. The constructor makes those that
 * each patch has, while weights, normals, uv and velocities are left to the optional helpers in
 * set(). Each sample after the first may leave out arrays, which then repeat, but the counts and
 * orders are written anew every time.
 */
#include "Alembic/AbcGeom/ONuPatch.h"

namespace Alembic::AbcGeom {

ONuPatchSchema::ONuPatchSchema(OCompoundProperty iParent, const std::string& iName, const Arguments& iArgs)
    : OGeomBaseSchema(iParent, iName, iArgs) {
    // Without an underlying compound there is nothing to attach properties to, so the members keep
    // their empty defaults and set() fails its first assertion.
    if (!getPtr())
        return;
    const ErrorHandler::Policy policy = getErrorHandlerPolicy();
    const uint32_t ts = m_timeSamplingIndex;
    m_positionsProperty = createPositions(kVertexScope);
    m_numUProperty = OInt32Property(*this, "nu", ts, policy);
    m_numVProperty = OInt32Property(*this, "nv", ts, policy);
    m_uOrderProperty = OInt32Property(*this, "uOrder", ts, policy);
    m_vOrderProperty = OInt32Property(*this, "vOrder", ts, policy);
    m_uKnotProperty = OFloatArrayProperty(*this, "uKnot", ts, policy);
    m_vKnotProperty = OFloatArrayProperty(*this, "vKnot", ts, policy);
}

void ONuPatchSchema::set(const Sample& iSamp) {
    safeCall(*this, "ONuPatchSchema::set()", [&] {
        ABCA_ASSERT(getPtr(), "Invalid NURBS patch schema");
        // Must be read before the positions are written, because the count comes from their
        // property. Read after that on the first call, it would be 1 instead of 0, and left out
        // knots would take the repeat branch with nothing to repeat.
        const size_t n = getNumSamples();
        if (n == 0)
            ABCA_ASSERT(iSamp.getPositions(), "Sample 0 must have valid data for all mesh components");
        SetOrRepeat(m_positionsProperty, iSamp.getPositions());
        // Plain integers have no "not given" state: a later sample that leaves them at their
        // default stores 0, not the previous value.
        m_numUProperty.set(iSamp.getNu());
        m_numVProperty.set(iSamp.getNv());
        m_uOrderProperty.set(iSamp.getUOrder());
        m_vOrderProperty.set(iSamp.getVOrder());
        // Knots may be left out of the first sample too: it stores them empty.
        if (n == 0) {
            m_uKnotProperty.set(OrEmpty(iSamp.getUKnot()));
            m_vKnotProperty.set(OrEmpty(iSamp.getVKnot()));
        } else {
            SetOrRepeat(m_uKnotProperty, iSamp.getUKnot());
            SetOrRepeat(m_vKnotProperty, iSamp.getVKnot());
        }
        setBoundsOrRepeat(iSamp.getSelfBounds(), iSamp.getPositions());
        setOptional(m_positionWeightsProperty, "w", iSamp.getPositionWeights(), n);
        setOptionalParam(m_normalsParam, "N", iSamp.getNormals(), n);
        setOptionalParam(m_uvsParam, "uv", iSamp.getUVs(), n);
        setOptional(m_velocitiesProperty, ".velocities", iSamp.getVelocities(), n);
    });
}

void ONuPatchSchema::setFromPrevious() {
    safeCall(*this, "ONuPatchSchema::setFromPrevious", [&] {
        RepeatExisting(m_positionsProperty, m_numUProperty, m_numVProperty, m_uOrderProperty,
                       m_vOrderProperty, m_uKnotProperty, m_vKnotProperty, m_selfBoundsProperty,
                       m_positionWeightsProperty, m_normalsParam, m_uvsParam, m_velocitiesProperty);
    });
}

} // namespace Alembic::AbcGeom
