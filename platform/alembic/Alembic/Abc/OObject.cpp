/*
 * Creates objects in the hierarchy, wraps existing ones and links instances to their targets. The
 * creating constructor goes through init(), and most other calls go through safeCall, so failures
 * mark the archive as failed and then follow the error policy. Wrappers returned from here share
 * the underlying writers and inherit the policy, but each keeps its own error log.
 */
#include "Alembic/Abc/OObject.h"

#include "Alembic/Abc/OSimpleProperty.h"

namespace Alembic::Abc {

namespace {

// The top object's header stands for its archive: one per archive, at a fixed address.
const ObjectHeader* ArchiveIdentity(AbcA::ObjectWriterPtr iObject) {
    // Climbs until an object has no parent: from /a/b to /a to the top object. The pointer is a
    // by-value parameter, so the caller's own pointer does not move.
    while (AbcA::ObjectWriterPtr parent = iObject->getParent())
        iObject = parent;
    return &iObject->getHeader();
}

} // namespace

OObject::OObject(OObject iParent, const std::string& iName, const Argument& iArg0, const Argument& iArg1,
                 const Argument& iArg2) {
    const Arguments args = GetArguments(iParent.getErrorHandlerPolicy(), iArg0, iArg1, iArg2);
    init(iParent, iName, args.getMetaData(), args.getErrorHandlerPolicy(), "OObject::init()");
}

void OObject::init(OObject& iParent, const std::string& iName, const MetaData& iMetaData,
                   ErrorHandler::Policy iPolicy, const char* iContext) {
    m_errorHandler.setPolicy(iPolicy);
    try {
        // On failure m_object stays null, which is how callers such as OSchemaObject detect it
        // under a no-op policy.
        ABCA_ASSERT(iParent.getPtr(), "Can not create object " + iName + " under an invalid object");
        m_object = iParent.getPtr()->createChild(ObjectHeader(iName, iMetaData));
    } catch (const std::exception& e) {
        // This object has no writer yet, so the archive to mark as failed comes from the parent.
        handleError(e, iParent.archivePtr(), iContext);
    }
}

OObject::OObject(AbcA::ObjectWriterPtr iPtr, WrapExistingFlag, const Argument& iArg0)
    : Base(GetArguments(ErrorHandler::kThrowPolicy, iArg0).getErrorHandlerPolicy()),
      m_object(std::move(iPtr)) {}

const ObjectHeader& OObject::getHeader() const {
    static const ObjectHeader kInvalid;
    return m_object ? m_object->getHeader() : kInvalid;
}

OArchive OObject::getArchive() {
    return safeCall(*this, "OObject::getArchive()", [&] {
        ABCA_ASSERT(m_object, "Invalid object");
        return OArchive(m_object->getArchive(), kWrapExisting, getErrorHandlerPolicy());
    });
}

OObject OObject::getParent() {
    return safeCall(*this, "OObject::getParent()", [&] {
        ABCA_ASSERT(m_object, "Invalid object");
        return OObject(m_object->getParent(), kWrapExisting, getErrorHandlerPolicy());
    });
}

OCompoundProperty OObject::getProperties() {
    return safeCall(*this, "OObject::getProperties()", [&] {
        ABCA_ASSERT(m_object, "Invalid object");
        return OCompoundProperty(m_object->getProperties(), kWrapExisting, getErrorHandlerPolicy());
    });
}

size_t OObject::getNumChildren() {
    return safeCall(*this, "OObject::getNumChildren()",
                    [&] { return m_object ? m_object->getNumChildren() : size_t(0); });
}

const ObjectHeader& OObject::getChildHeader(size_t i) {
    // Returns a reference and so does not use safeCall: an invalid object is reported to the
    // caller even under a no-op policy.
    ABCA_ASSERT(m_object, "Invalid object");
    return m_object->getChildHeader(i);
}

const ObjectHeader* OObject::getChildHeader(const std::string& iName) {
    return m_object ? m_object->getChildHeader(iName) : nullptr;
}

OObject OObject::getChild(size_t i) {
    return safeCall(*this, "OObject::getChild()", [&] {
        ABCA_ASSERT(m_object, "Invalid object");
        // The index is first turned into a name, since the child itself is fetched by name.
        return OObject(m_object->getChild(m_object->getChildHeader(i).getName()), kWrapExisting,
                       getErrorHandlerPolicy());
    });
}

OObject OObject::getChild(const std::string& iName) {
    return safeCall(*this, "OObject::getChild()", [&] {
        ABCA_ASSERT(m_object, "Invalid object");
        return OObject(m_object->getChild(iName), kWrapExisting, getErrorHandlerPolicy());
    });
}

bool OObject::addChildInstance(OObject iTarget, const std::string& iName) {
    // Every check runs before createChild, so a refused instance leaves no child behind. The
    // refusal still marks this object's archive as failed, and the call answers false under a
    // no-op policy.
    return safeCall(*this, "OObject::addChildInstance()", [&] {
        ABCA_ASSERT(m_object, "Invalid object");
        ABCA_ASSERT(iTarget.getPtr(), "Can not add instance " + iName + " of an invalid object");
        // Tops are compared by address because two archives can hold objects with the same path.
        ABCA_ASSERT(ArchiveIdentity(iTarget.getPtr()) == ArchiveIdentity(m_object),
                    "Can not add instance " + iName + ": the target " + iTarget.getFullName() +
                        " is in another archive");
        ABCA_ASSERT(iTarget.getMetaData().get("isInstance") != "1", "Can not add instance " + iName + " of " +
                                                                        iTarget.getFullName() +
                                                                        ", itself an instance");
        // Comparing paths is enough once both objects are known to share an archive. The walk
        // starts at this object itself: under /a/b the targets /a/b and /a are refused, while a
        // sibling /a/c passes.
        for (AbcA::ObjectWriterPtr up = m_object; up; up = up->getParent())
            ABCA_ASSERT(up->getHeader().getFullName() != iTarget.getFullName(),
                        "Can not add instance " + iName + " of its own ancestor " + iTarget.getFullName());

        MetaData md;
        // The instance is an ordinary child marked by this entry, the same one tested above to
        // refuse an instance of an instance. Its target is recorded only as a path, in the string
        // property ".instanceSource".
        md.set("isInstance", "1");
        AbcA::ObjectWriterPtr instance = m_object->createChild(ObjectHeader(iName, md));
        AbcA::ScalarPropertyWriterPtr source = instance->getProperties()->createScalarProperty(
            ".instanceSource", MetaData(), DataType(kStringPOD, 1), 0);
        const std::string path = iTarget.getFullName();
        // The sample is passed by address, so path has to be a named variable that lives through
        // the call.
        source->setSample(&path);
        return true;
    });
}

} // namespace Alembic::Abc
