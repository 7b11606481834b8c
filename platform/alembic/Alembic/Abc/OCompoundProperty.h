#pragma once
// A property that groups other properties.

#include "Alembic/Abc/Base.h"

namespace Alembic::Abc {

class OObject;

// The header of an invalid property: empty.
const PropertyHeader& InvalidHeader();

class OCompoundProperty : public Base {
public:
    OCompoundProperty() = default;
    // Creates a compound under iParent. Arguments: metadata and an error policy.
    OCompoundProperty(OCompoundProperty iParent, const std::string& iName, const Argument& iArg0 = Argument(),
                      const Argument& iArg1 = Argument(), const Argument& iArg2 = Argument());
    OCompoundProperty(AbcA::CompoundPropertyWriterPtr iPtr, WrapExistingFlag,
                      const Argument& iArg0 = Argument());

    // An invalid property has an empty header.
    const PropertyHeader& getHeader() const { return m_property ? m_property->getHeader() : InvalidHeader(); }
    const std::string& getName() const { return getHeader().getName(); }
    const MetaData& getMetaData() const { return getHeader().getMetaData(); }

    size_t getNumProperties();
    const PropertyHeader& getPropertyHeader(size_t i);
    // Null when there is no property of that name.
    const PropertyHeader* getPropertyHeader(const std::string& iName);

    OObject getObject();
    OCompoundProperty getParent();

    AbcA::CompoundPropertyWriterPtr getPtr() const { return m_property; }
    void reset() { m_property.reset(); }
    bool valid() const { return m_property != nullptr && m_errorHandler.valid(); }
    explicit operator bool() const { return valid(); }

    ArchiveWriterPtr archivePtr() const;

protected:
    AbcA::CompoundPropertyWriterPtr m_property;
};

// The archive-wide index of a sampling given by index or by pointer (added when new).
uint32_t ResolveTimeSamplingIndex(const Arguments& iArgs, const ArchiveWriterPtr& iArchive);

} // namespace Alembic::Abc
