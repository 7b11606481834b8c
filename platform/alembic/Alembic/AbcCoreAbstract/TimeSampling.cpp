/*
 * Checks and compares the rules that place samples in time: a type, giving samples and duration
 * per cycle, plus a list of stored times. Constructors that take values from the caller reject bad
 * ones by throwing, so no invalid object comes into being.
 */
#include "Alembic/AbcCoreAbstract/TimeSampling.h"

#include <cfloat>
#include <cmath>
#include <string>

namespace Alembic::AbcCoreAbstract {

namespace {
// The finite test rejects NaN and infinity, and the second rejects zero and negative durations.
void checkTimePerCycle(chrono_t iTimePerCycle) {
    ABCA_ASSERT(std::isfinite(iTimePerCycle) && iTimePerCycle > 0.0,
                "Time per cycle must be a finite value above 0, not " + std::to_string(iTimePerCycle));
}
} // namespace

TimeSamplingType::TimeSamplingType(chrono_t iTimePerCycle) : m_timePerCycle(iTimePerCycle) {
    checkTimePerCycle(iTimePerCycle);
}

TimeSamplingType::TimeSamplingType(uint32_t iNumSamplesPerCycle, chrono_t iTimePerCycle)
    : m_numSamplesPerCycle(iNumSamplesPerCycle), m_timePerCycle(iTimePerCycle) {
    // The acyclic count is reserved as a marker, so it can not serve as a real number of samples.
    ABCA_ASSERT(iNumSamplesPerCycle > 0 && iNumSamplesPerCycle != AcyclicNumSamples(),
                "A cyclic time sampling needs between 1 and 4294967294 samples per cycle");
    checkTimePerCycle(iTimePerCycle);
}

TimeSamplingType::TimeSamplingType(AcyclicFlag)
    : m_numSamplesPerCycle(AcyclicNumSamples()), m_timePerCycle(AcyclicTimePerCycle()) {}

chrono_t TimeSamplingType::AcyclicTimePerCycle() {
    return DBL_MAX / 32.0;
}

// Acyclic types are equal whatever their duration. Otherwise durations may differ by up to 1e-9,
// so 0.041666667 equals 1.0 / 24.0.
bool TimeSamplingType::operator==(const TimeSamplingType& o) const {
    if (m_numSamplesPerCycle != o.m_numSamplesPerCycle)
        return false;
    return isAcyclic() || std::fabs(m_timePerCycle - o.m_timePerCycle) <= 1e-9;
}

TimeSampling::TimeSampling() : m_storedTimes{0.0} {}

TimeSampling::TimeSampling(chrono_t iTimePerCycle, chrono_t iStartTime)
    : m_type(iTimePerCycle), m_storedTimes{iStartTime} {
    validate();
}

TimeSampling::TimeSampling(const TimeSamplingType& iType, const std::vector<chrono_t>& iStoredTimes)
    : m_type(iType), m_storedTimes(iStoredTimes) {
    validate();
}

void TimeSampling::validate() const {
    // Comes first because front() and back() below need at least one element.
    ABCA_ASSERT(!m_storedTimes.empty(), "A time sampling needs at least one stored time");
    // An acyclic sampling may store any number of times from one up.
    if (!m_type.isAcyclic())
        ABCA_ASSERT(m_storedTimes.size() == m_type.getNumSamplesPerCycle(),
                    "A time sampling with " + std::to_string(m_type.getNumSamplesPerCycle()) +
                        " samples per cycle needs as many stored times, not " +
                        std::to_string(m_storedTimes.size()));
    for (size_t i = 0; i < m_storedTimes.size(); ++i) {
        ABCA_ASSERT(std::isfinite(m_storedTimes[i]), "Stored times must be finite");
        // Equal neighbours are refused too, so no two samples share a time.
        ABCA_ASSERT(i == 0 || m_storedTimes[i] > m_storedTimes[i - 1],
                    "Stored times must be strictly increasing");
    }
    // The span must be strictly shorter than the cycle. With a cycle of 1.0, times 0.0 and 0.5
    // pass, but 0.0 and 1.0 fail, as 1.0 is where the next cycle begins.
    if (m_type.isCyclic())
        ABCA_ASSERT(m_storedTimes.back() - m_storedTimes.front() < m_type.getTimePerCycle(),
                    "The stored times of a cyclic time sampling must lie within one cycle");
}

// Stored times are compared exactly, without the tolerance that the type allows its duration.
bool TimeSampling::operator==(const TimeSampling& o) const {
    return m_type == o.m_type && m_storedTimes == o.m_storedTimes;
}

} // namespace Alembic::AbcCoreAbstract
