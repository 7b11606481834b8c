/*
 * Writes curve samples so that all properties of the schema advance together, one sample per call.
 * Positions, vertex counts and the type property exist from construction, while optional pieces
 * are created inside set() when first given. setFromPrevious() repeats whatever exists by then.
 */
#include "Alembic/AbcGeom/OCurves.h"

namespace Alembic::AbcGeom {

OCurvesSchema::OCurvesSchema(OCompoundProperty iParent, const std::string& iName, const Arguments& iArgs)
    : OGeomBaseSchema(iParent, iName, iArgs) {
    if (!getPtr())
        return;
    const ErrorHandler::Policy policy = getErrorHandlerPolicy();
    m_positionsProperty = createPositions(kVertexScope);
    m_nVerticesProperty = OInt32ArrayProperty(*this, "nVertices", m_timeSamplingIndex, policy);
    m_basisAndTypeProperty =
        OScalarProperty(*this, "curveBasisAndType", DataType(kUint8POD, 4), m_timeSamplingIndex, policy);
}

void OCurvesSchema::set(const Sample& iSamp) {
    safeCall(*this, "OCurvesSchema::set()", [&] {
        ABCA_ASSERT(getPtr(), "Invalid curves schema");
        // Read before positions are set, because getNumSamples() counts their samples. If widths
        // first appear in the fifth call, n is 4: four empty samples are padded in and the fifth
        // is the real one. Read later, n would be 5 and widths would run one sample ahead.
        const size_t n = getNumSamples();
        if (n == 0)
            ABCA_ASSERT(iSamp.getPositions() && iSamp.getCurvesNumVertices(),
                        "Sample 0 must have valid data for all mesh components");
        SetOrRepeat(m_positionsProperty, iSamp.getPositions());
        SetOrRepeat(m_nVerticesProperty, iSamp.getCurvesNumVertices());
        // Cubic, non-periodic, Bezier gives 0, 0, 1, 1; the basis fills both of the last two
        // bytes. These fields have no "not given" state, so defaults are stored rather than the
        // previous values repeated.
        const uint8_t basisAndType[4] = {
            static_cast<uint8_t>(iSamp.getType()), static_cast<uint8_t>(iSamp.getWrap()),
            static_cast<uint8_t>(iSamp.getBasis()), static_cast<uint8_t>(iSamp.getBasis())};
        m_basisAndTypeProperty.set(basisAndType);
        setBoundsOrRepeat(iSamp.getSelfBounds(), iSamp.getPositions());
        setOptionalParam(m_widthsParam, "width", iSamp.getWidths(), n);
        setOptionalParam(m_uvsParam, "uv", iSamp.getUVs(), n);
        setOptionalParam(m_normalsParam, "N", iSamp.getNormals(), n);
        // Once such an array exists, a sample without it stores an empty array instead of
        // repeating the last one.
        setOptional(m_positionWeightsProperty, "w", iSamp.getPositionWeights(), n);
        setOptional(m_ordersProperty, ".orders", iSamp.getOrders(), n);
        setOptional(m_knotsProperty, ".knots", iSamp.getKnots(), n);
        setOptional(m_velocitiesProperty, ".velocities", iSamp.getVelocities(), n);
    });
}

void OCurvesSchema::setFromPrevious() {
    safeCall(*this, "OCurvesSchema::setFromPrevious", [&] {
        RepeatExisting(m_positionsProperty, m_nVerticesProperty, m_basisAndTypeProperty, m_selfBoundsProperty,
                       m_widthsParam, m_uvsParam, m_normalsParam, m_positionWeightsProperty, m_ordersProperty,
                       m_knotsProperty, m_velocitiesProperty);
    });
}

} // namespace Alembic::AbcGeom
