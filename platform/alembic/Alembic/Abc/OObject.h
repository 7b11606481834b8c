#pragma once
// An object of the archive's hierarchy, with its properties and children.

#include "Alembic/Abc/OArchive.h"
#include "Alembic/Abc/OCompoundProperty.h"

namespace Alembic::Abc {

class OObject : public Base {
public:
    OObject() = default;
    // Creates a child of iParent. Arguments: metadata and an error policy.
    OObject(OObject iParent, const std::string& iName, const Argument& iArg0 = Argument(),
            const Argument& iArg1 = Argument(), const Argument& iArg2 = Argument());
    OObject(AbcA::ObjectWriterPtr iPtr, WrapExistingFlag, const Argument& iArg0 = Argument());

    const ObjectHeader& getHeader() const;
    const std::string& getName() const { return getHeader().getName(); }
    const std::string& getFullName() const { return getHeader().getFullName(); }
    const MetaData& getMetaData() const { return getHeader().getMetaData(); }

    OArchive getArchive();
    OObject getParent();
    OCompoundProperty getProperties();

    size_t getNumChildren();
    const ObjectHeader& getChildHeader(size_t i);
    const ObjectHeader* getChildHeader(const std::string& iName);
    OObject getChild(size_t i);
    OObject getChild(const std::string& iName);

    // Adds a child that stands for iTarget: same archive, not itself an instance, and not this
    // object or one of its ancestors.
    bool addChildInstance(OObject iTarget, const std::string& iName);

    AbcA::ObjectWriterPtr getPtr() const { return m_object; }
    void reset() { m_object.reset(); }
    bool valid() const { return m_object != nullptr && m_errorHandler.valid(); }
    explicit operator bool() const { return valid(); }

    ArchiveWriterPtr archivePtr() const { return m_object ? m_object->getArchive() : nullptr; }

protected:
    // Creates the child iName of iParent; an error names the call iContext.
    void init(OObject& iParent, const std::string& iName, const MetaData& iMetaData,
              ErrorHandler::Policy iPolicy, const char* iContext);

    AbcA::ObjectWriterPtr m_object;
};

} // namespace Alembic::Abc
