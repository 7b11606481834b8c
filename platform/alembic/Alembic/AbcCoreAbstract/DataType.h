#pragma once
// A plain data type and how many of it make one element (3 for a point, 16 for a matrix).

#include "Alembic/AbcCoreAbstract/ForwardDeclarations.h"

#include <ostream>

namespace Alembic::AbcCoreAbstract {

class DataType {
public:
    DataType() = default;
    explicit DataType(PlainOldDataType iPod, uint8_t iExtent = 1) : m_pod(iPod), m_extent(iExtent) {}

    PlainOldDataType getPod() const { return m_pod; }
    uint8_t getExtent() const { return m_extent; }
    void setPod(PlainOldDataType iPod) { m_pod = iPod; }
    void setExtent(uint8_t iExtent) { m_extent = iExtent; }
    size_t getNumBytes() const { return PODNumBytes(m_pod) * m_extent; }

    bool operator==(const DataType&) const = default;

private:
    PlainOldDataType m_pod = kUnknownPOD;
    uint8_t m_extent = 0;
};

// "float32_t[3]" style, as the tools print it.
inline std::ostream& operator<<(std::ostream& os, const DataType& dt) {
    os << PODName(dt.getPod());
    if (dt.getExtent() > 1)
        os << "[" << static_cast<int>(dt.getExtent()) << "]";
    return os;
}

} // namespace Alembic::AbcCoreAbstract
