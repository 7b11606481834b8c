/*
 * Forwards archive calls to the shared writer m_archive through safeCall, which passes an
 * exception to the error handler and answers a default value if that does not throw. Calls that
 * change the archive or hand out its top object treat a missing writer as an error, while the
 * plain queries answer null or zero.
 */
#include "Alembic/Abc/OArchive.h"

#include "Alembic/Abc/OObject.h"

namespace Alembic::Abc {

namespace {
// getName() returns a reference, so its fallback must outlive the call.
const std::string kEmptyName;
}

const std::string& OArchive::getName() const {
    return m_archive ? m_archive->getName() : kEmptyName;
}

OObject OArchive::getTop() {
    return safeCall(*this, "OArchive::getTop()", [&] {
        ABCA_ASSERT(m_archive, "Invalid archive");
        // The new wrapper takes over the policy but starts with an empty error log of its own.
        return OObject(m_archive->getTop(), kWrapExisting, getErrorHandlerPolicy());
    });
}

uint32_t OArchive::addTimeSampling(const TimeSampling& iTs) {
    return safeCall(*this, "OArchive::addTimeSampling()", [&] {
        ABCA_ASSERT(m_archive, "Invalid archive");
        return m_archive->addTimeSampling(iTs);
    });
}

void OArchive::close() {
    safeCall(*this, "OArchive::close()", [&] {
        ABCA_ASSERT(m_archive, "Invalid archive");
        m_archive->close();
    });
}

TimeSamplingPtr OArchive::getTimeSampling(uint32_t iIndex) {
    return safeCall(*this, "OArchive::getTimeSampling()",
                    [&] { return m_archive ? m_archive->getTimeSampling(iIndex) : nullptr; });
}

uint32_t OArchive::getNumTimeSamplings() {
    return safeCall(*this, "OArchive::getNumTimeSamplings()",
                    [&] { return m_archive ? m_archive->getNumTimeSamplings() : 0u; });
}

index_t OArchive::getMaxNumSamplesForTimeSamplingIndex(uint32_t iIndex) {
    return safeCall(*this, "OArchive::getMaxNumSamplesForTimeSamplingIndex()", [&] {
        return m_archive ? m_archive->getMaxNumSamplesForTimeSamplingIndex(iIndex) : index_t(0);
    });
}

} // namespace Alembic::Abc
