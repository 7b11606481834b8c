/*
 * Creates compound properties under a parent or wraps existing writers, and forwards queries to
 * the shared writer m_property. Creation failures and those inside safeCall go to the error
 * handler, whereas the getPropertyHeader overloads bypass it and let exceptions reach the caller.
 */
#include "Alembic/Abc/OCompoundProperty.h"

#include "Alembic/Abc/OObject.h"

namespace Alembic::Abc {

const PropertyHeader& InvalidHeader() {
    // Built on the first call and kept until the program ends, so references to it stay valid
    // after the property is gone.
    static const PropertyHeader kInvalid;
    return kInvalid;
}

uint32_t ResolveTimeSamplingIndex(const Arguments& iArgs, const ArchiveWriterPtr& iArchive) {
    // An index is passed through unchecked; only a sampling given by pointer needs the archive, so
    // a null archive matters only in that case.
    if (!iArgs.getTimeSampling())
        return iArgs.getTimeSamplingIndex();
    ABCA_ASSERT(iArchive, "No archive to add the time sampling to");
    return iArchive->addTimeSampling(*iArgs.getTimeSampling());
}

OCompoundProperty::OCompoundProperty(OCompoundProperty iParent, const std::string& iName,
                                     const Argument& iArg0, const Argument& iArg1, const Argument& iArg2) {
    // The parent's policy applies unless an argument overrides it.
    const Arguments args = GetArguments(iParent.getErrorHandlerPolicy(), iArg0, iArg1, iArg2);
    m_errorHandler.setPolicy(args.getErrorHandlerPolicy());
    try {
        ABCA_ASSERT(iParent.getPtr(), "Can not create property " + iName + " under an invalid compound");
        m_property = iParent.getPtr()->createCompoundProperty(iName, args.getMetaData());
    } catch (const std::exception& e) {
        // The parent's archive is marked as failed because m_property is still null here, so this
        // wrapper's own archivePtr() would give nothing to mark.
        handleError(e, iParent.archivePtr(), "OCompoundProperty::init()");
    }
}

OCompoundProperty::OCompoundProperty(AbcA::CompoundPropertyWriterPtr iPtr, WrapExistingFlag,
                                     const Argument& iArg0)
    : Base(GetArguments(ErrorHandler::kThrowPolicy, iArg0).getErrorHandlerPolicy()),
      m_property(std::move(iPtr)) {}

size_t OCompoundProperty::getNumProperties() {
    return safeCall(*this, "OCompoundProperty::getNumProperties()",
                    [&] { return m_property ? m_property->getNumProperties() : size_t(0); });
}

const PropertyHeader& OCompoundProperty::getPropertyHeader(size_t i) {
    // A reference leaves no default value to answer with, so an invalid compound is reported here
    // outside the error handler, whatever the policy. The lookup by name can answer null instead.
    ABCA_ASSERT(m_property, "Invalid compound property");
    return m_property->getPropertyHeader(i);
}

const PropertyHeader* OCompoundProperty::getPropertyHeader(const std::string& iName) {
    return m_property ? m_property->getPropertyHeader(iName) : nullptr;
}

OObject OCompoundProperty::getObject() {
    return safeCall(*this, "OCompoundProperty::getObject()", [&] {
        ABCA_ASSERT(m_property, "Invalid compound property");
        return OObject(m_property->getObject(), kWrapExisting, getErrorHandlerPolicy());
    });
}

OCompoundProperty OCompoundProperty::getParent() {
    return safeCall(*this, "OCompoundProperty::getParent()", [&] {
        ABCA_ASSERT(m_property, "Invalid compound property");
        return OCompoundProperty(m_property->getParent(), kWrapExisting, getErrorHandlerPolicy());
    });
}

ArchiveWriterPtr OCompoundProperty::archivePtr() const {
    return m_property ? m_property->getObject()->getArchive() : nullptr;
}

} // namespace Alembic::Abc
