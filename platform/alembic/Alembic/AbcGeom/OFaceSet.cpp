/*
 * Stores the faces of a set in ascending order together with its bounds. set() gives both
 * properties a sample on each successful call, so their counts stay equal, and the time sampling
 * setters change both for the same reason.
 */
#include "Alembic/AbcGeom/OFaceSet.h"

#include <algorithm>

namespace Alembic::AbcGeom {

OFaceSetSchema::OFaceSetSchema(OCompoundProperty iParent, const std::string& iName, const Arguments& iArgs)
    : OGeomBaseSchema(iParent, iName, iArgs) {
    if (getPtr())
        m_facesProperty = OInt32ArrayProperty(*this, ".faces", m_timeSamplingIndex, getErrorHandlerPolicy());
}

void OFaceSetSchema::set(const Sample& iSamp) {
    safeCall(*this, "OFaceSetSchema::set()", [&] {
        ABCA_ASSERT(getPtr(), "Invalid face set schema");
        const Int32ArraySample& faces = iSamp.getFaces();
        if (m_facesProperty.getNumSamples() == 0)
            ABCA_ASSERT(faces.valid(), "Sample 0 must have valid data for all faceset components");
        if (!faces.valid()) {
            m_facesProperty.setFromPrevious();
        } else if (std::is_sorted(faces.get(), faces.get() + faces.size())) {
            // Already ordered input, an empty but valid array included, is stored without a copy.
            m_facesProperty.set(faces);
        } else {
            // The caller's array is left untouched. Duplicates survive: 7, 2, 2 is stored as 2, 2,
            // 7. The vector has to live until set() returns, since the sample refers to its
            // memory.
            std::vector<int32_t> sorted(faces.get(), faces.get() + faces.size());
            std::sort(sorted.begin(), sorted.end());
            m_facesProperty.set(Int32ArraySample(sorted));
        }
        // Unlike faces, bounds are not repeated when left out, and no positions are at hand to
        // compute them from.
        m_selfBoundsProperty.set(iSamp.getSelfBounds());
    });
}

void OFaceSetSchema::setTimeSampling(uint32_t iIndex) {
    safeCall(*this, "OFaceSetSchema::setTimeSampling( uint32_t )", [&] {
        ABCA_ASSERT(getPtr(), "Invalid face set schema");
        // Updated along with the properties so that getTimeSamplingIndex() and getTimeSampling()
        // report what they use.
        m_timeSamplingIndex = iIndex;
        m_facesProperty.setTimeSampling(iIndex);
        m_selfBoundsProperty.setTimeSampling(iIndex);
    });
}

void OFaceSetSchema::setTimeSampling(const TimeSamplingPtr& iTime) {
    safeCall(*this, "OFaceSetSchema::setTimeSampling( TimeSamplingPtr )", [&] {
        Arguments args;
        args(iTime);
        // Turns the sampling into an index of this archive, then leaves the rest to the other
        // overload.
        setTimeSampling(ResolveTimeSamplingIndex(args, archivePtr()));
    });
}

void OFaceSetSchema::setFromPrevious() {
    safeCall(*this, "OFaceSetSchema::setFromPrevious",
             [&] { RepeatExisting(m_facesProperty, m_selfBoundsProperty); });
}

} // namespace Alembic::AbcGeom
