#pragma once
// A borrowed view of one array sample: a pointer to the caller's values, their type and shape.

#include "Alembic/AbcCoreAbstract/DataType.h"

namespace Alembic::AbcCoreAbstract {

class ArraySample {
public:
    using Dimensions = Alembic::Util::Dimensions;

    // An invalid sample: "no data given".
    ArraySample() = default;
    ArraySample(const void* iData, const DataType& iDataType, const Dimensions& iDims)
        : m_data(iData), m_dataType(iDataType), m_dimensions(iDims) {}

    const void* getData() const { return m_data; }
    const DataType& getDataType() const { return m_dataType; }
    const Dimensions& getDimensions() const { return m_dimensions; }
    size_t size() const { return m_dimensions.numPoints(); }

    // A sample built from an empty vector has no data and counts as not given.
    bool valid() const { return m_data != nullptr && m_dataType.getPod() != kUnknownPOD; }
    explicit operator bool() const { return valid(); }

private:
    const void* m_data = nullptr;
    DataType m_dataType;
    Dimensions m_dimensions;
};

} // namespace Alembic::AbcCoreAbstract
