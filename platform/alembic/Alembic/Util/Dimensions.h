/*
 * Keeps the extents in a vector whose length is the rank.
 */
#pragma once
// The shape of an array sample: one extent per rank.

#include <cstddef>
#include <vector>

namespace Alembic::Util {

class Dimensions {
public:
    Dimensions() = default;
    explicit Dimensions(size_t iSingle) : m_vector{iSingle} {}

    size_t rank() const { return m_vector.size(); }
    void setRank(size_t iRank) { m_vector.resize(iRank, 0); }
    size_t& operator[](size_t i) { return m_vector[i]; }
    size_t operator[](size_t i) const { return m_vector[i]; }
    const size_t* rootPtr() const { return m_vector.data(); }

    // Product of the extents: {2, 3} gives 6 and an extent of 0 gives 0. Rank 0 is answered
    // separately, since the empty product would be 1.
    size_t numPoints() const {
        if (m_vector.empty())
            return 0;
        size_t n = 1;
        for (size_t d : m_vector)
            n *= d;
        return n;
    }

    bool operator==(const Dimensions&) const = default;

private:
    std::vector<size_t> m_vector;
};

} // namespace Alembic::Util
