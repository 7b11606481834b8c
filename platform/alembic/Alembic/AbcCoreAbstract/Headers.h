/*
 * Bundles the name, metadata and, for properties, the kind, data type and time sampling, so that
 * callers can decide how to treat an item from its header alone. These are plain values with no
 * checks of their own, but copies of a property header share one time sampling object.
 */
#pragma once
// What is known about an object or a property before reading any sample.

#include "Alembic/AbcCoreAbstract/DataType.h"
#include "Alembic/AbcCoreAbstract/MetaData.h"
#include "Alembic/AbcCoreAbstract/TimeSampling.h"

#include <string>

namespace Alembic::AbcCoreAbstract {

class ObjectHeader {
public:
    ObjectHeader() = default;
    // Leaves the full name empty until setFullName() is called. Neither name is derived from the
    // other.
    ObjectHeader(const std::string& iName, const MetaData& iMetaData)
        : m_name(iName), m_metaData(iMetaData) {}
    ObjectHeader(const std::string& iName, const std::string& iFullName, const MetaData& iMetaData)
        : m_name(iName), m_fullName(iFullName), m_metaData(iMetaData) {}

    const std::string& getName() const { return m_name; }
    void setName(const std::string& iName) { m_name = iName; }
    const std::string& getFullName() const { return m_fullName; }
    void setFullName(const std::string& iFullName) { m_fullName = iFullName; }
    const MetaData& getMetaData() const { return m_metaData; }
    // Lets the owner of a non-const header add pairs in place.
    MetaData& getMetaData() { return m_metaData; }

private:
    std::string m_name;
    std::string m_fullName;
    MetaData m_metaData;
};

enum PropertyType { kCompoundProperty = 0, kScalarProperty = 1, kArrayProperty = 2 };

// The constructor used decides which fields mean something: a compound has no time sampling, and
// its data type stays unknown with extent 0.
class PropertyHeader {
public:
    // A default header counts as scalar, but its unknown data type equals that of no typed
    // property.
    PropertyHeader() = default;
    // A compound property.
    PropertyHeader(const std::string& iName, const MetaData& iMetaData)
        : m_name(iName), m_propertyType(kCompoundProperty), m_metaData(iMetaData) {}
    // A scalar or array property.
    PropertyHeader(const std::string& iName, PropertyType iPropType, const MetaData& iMetaData,
                   const DataType& iDataType, const TimeSamplingPtr& iTimeSampling)
        : m_name(iName), m_propertyType(iPropType), m_metaData(iMetaData), m_dataType(iDataType),
          m_timeSampling(iTimeSampling) {}

    const std::string& getName() const { return m_name; }
    PropertyType getPropertyType() const { return m_propertyType; }
    bool isScalar() const { return m_propertyType == kScalarProperty; }
    bool isArray() const { return m_propertyType == kArrayProperty; }
    bool isCompound() const { return m_propertyType == kCompoundProperty; }
    bool isSimple() const { return !isCompound(); }
    const MetaData& getMetaData() const { return m_metaData; }
    const DataType& getDataType() const { return m_dataType; }
    const TimeSamplingPtr& getTimeSampling() const { return m_timeSampling; }
    // Changes only which sampling this header points to, not the sampling object itself.
    void setTimeSampling(const TimeSamplingPtr& iTimeSampling) { m_timeSampling = iTimeSampling; }

private:
    std::string m_name;
    PropertyType m_propertyType = kScalarProperty;
    MetaData m_metaData;
    DataType m_dataType;
    TimeSamplingPtr m_timeSampling;
};

} // namespace Alembic::AbcCoreAbstract
