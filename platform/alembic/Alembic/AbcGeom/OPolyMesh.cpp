/*
 * Creates the properties of a polygon mesh, writes its samples and keeps its face sets. The first
 * sample has to bring the full topology; after that a caller may pass only what changed, for
 * instance new positions on fixed faces. Face sets are kept in a map by name, apart from the
 * sampling: neither set() nor setFromPrevious() touches them.
 */
#include "Alembic/AbcGeom/OPolyMesh.h"

namespace Alembic::AbcGeom {

OPolyMeshSchema::OPolyMeshSchema(OCompoundProperty iParent, const std::string& iName, const Arguments& iArgs)
    : OGeomBaseSchema(iParent, iName, iArgs) {
    if (!getPtr())
        return;
    const ErrorHandler::Policy policy = getErrorHandlerPolicy();
    m_positionsProperty = createPositions(kVertexScope);
    m_indicesProperty = OInt32ArrayProperty(*this, ".faceIndices", m_timeSamplingIndex, policy);
    m_countsProperty = OInt32ArrayProperty(*this, ".faceCounts", m_timeSamplingIndex, policy);
}

void OPolyMeshSchema::set(const Sample& iSamp) {
    safeCall(*this, "OPolyMeshSchema::set()", [&] {
        ABCA_ASSERT(getPtr(), "Invalid mesh schema");
        // Read before the positions are written, as their property supplies the count; the check
        // for the first sample depends on it.
        const size_t n = getNumSamples();
        if (n == 0)
            ABCA_ASSERT(iSamp.getPositions() && iSamp.getFaceIndices() && iSamp.getFaceCounts(),
                        "Sample 0 must have valid data for all mesh components");
        SetOrRepeat(m_positionsProperty, iSamp.getPositions());
        SetOrRepeat(m_indicesProperty, iSamp.getFaceIndices());
        SetOrRepeat(m_countsProperty, iSamp.getFaceCounts());
        setBoundsOrRepeat(iSamp.getSelfBounds(), iSamp.getPositions());
        setOptional(m_velocitiesProperty, ".velocities", iSamp.getVelocities(), n);
        setOptionalParam(m_uvsParam, "uv", iSamp.getUVs(), n);
        setOptionalParam(m_normalsParam, "N", iSamp.getNormals(), n);
    });
}

void OPolyMeshSchema::setFromPrevious() {
    safeCall(*this, "OPolyMeshSchema::setFromPrevious", [&] {
        RepeatExisting(m_positionsProperty, m_indicesProperty, m_countsProperty, m_selfBoundsProperty,
                       m_velocitiesProperty, m_uvsParam, m_normalsParam);
    });
}

OFaceSet& OPolyMeshSchema::createFaceSet(const std::string& iFaceSetName) {
    safeCall(*this, "OPolyMeshSchema::createFaceSet()", [&] {
        ABCA_ASSERT(getPtr(), "Invalid mesh schema");
        // Checked before the assignment below, which would otherwise replace the face set already
        // stored under that name.
        ABCA_ASSERT(!hasFaceSet(iFaceSetName), "Already have a face set named: " + iFaceSetName);
        m_faceSets[iFaceSetName] = OFaceSet(getObject(), iFaceSetName, getErrorHandlerPolicy());
    });
    // The reference points into the map and stays good while other face sets are added, but not
    // after reset(). If nothing was stored under the name, the lookup inserts an empty face set.
    return m_faceSets[iFaceSetName];
}

OFaceSet OPolyMeshSchema::getFaceSet(const std::string& iFaceSetName) const {
    auto found = m_faceSets.find(iFaceSetName);
    // An unknown name gives an empty face set and, unlike the lookup in createFaceSet(), adds no
    // entry.
    return found == m_faceSets.end() ? OFaceSet() : found->second;
}

void OPolyMeshSchema::getFaceSetNames(std::vector<std::string>& oFaceSetNames) const {
    oFaceSetNames.clear();
    // The map is ordered, so names come out sorted, not in the order of creation.
    for (const auto& entry : m_faceSets)
        oFaceSetNames.push_back(entry.first);
}

} // namespace Alembic::AbcGeom
