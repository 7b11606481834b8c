#pragma once
// When the samples of a property were taken: uniform, cyclic or acyclic.

#include "Alembic/AbcCoreAbstract/ForwardDeclarations.h"

#include <vector>

namespace Alembic::AbcCoreAbstract {

class TimeSamplingType {
public:
    enum AcyclicFlag { kAcyclic };

    // Uniform, one sample per 1.0 of time.
    TimeSamplingType() = default;
    explicit TimeSamplingType(chrono_t iTimePerCycle);
    // Cyclic; one sample per cycle is uniform.
    TimeSamplingType(uint32_t iNumSamplesPerCycle, chrono_t iTimePerCycle);
    explicit TimeSamplingType(AcyclicFlag);

    bool isUniform() const { return m_numSamplesPerCycle == 1; }
    bool isCyclic() const { return m_numSamplesPerCycle > 1 && m_numSamplesPerCycle != AcyclicNumSamples(); }
    bool isAcyclic() const { return m_numSamplesPerCycle == AcyclicNumSamples(); }
    uint32_t getNumSamplesPerCycle() const { return m_numSamplesPerCycle; }
    chrono_t getTimePerCycle() const { return m_timePerCycle; }

    static uint32_t AcyclicNumSamples() { return 0xFFFFFFFFu; }
    // The time-per-cycle that marks an acyclic sampling in files.
    static chrono_t AcyclicTimePerCycle();

    bool operator==(const TimeSamplingType& o) const;

private:
    uint32_t m_numSamplesPerCycle = 1;
    chrono_t m_timePerCycle = 1.0;
};

class TimeSampling {
public:
    // Uniform from 0.0, one sample per 1.0: index 0 of every archive.
    TimeSampling();
    // Uniform from iStartTime.
    TimeSampling(chrono_t iTimePerCycle, chrono_t iStartTime);
    // Uniform: one stored time; cyclic: one per sample of the cycle; acyclic: one per sample.
    TimeSampling(const TimeSamplingType& iType, const std::vector<chrono_t>& iStoredTimes);

    const TimeSamplingType& getTimeSamplingType() const { return m_type; }
    size_t getNumStoredTimes() const { return m_storedTimes.size(); }
    const std::vector<chrono_t>& getStoredTimes() const { return m_storedTimes; }

    // Equal type, time per cycle within 1e-9 and identical stored times.
    bool operator==(const TimeSampling& o) const;

private:
    void validate() const;

    TimeSamplingType m_type;
    std::vector<chrono_t> m_storedTimes;
};

} // namespace Alembic::AbcCoreAbstract
