/*
 * Gives the output side one shared base for single-value and array properties, holding a shared
 * pointer to the abstract writer and an error policy. A property is either created under a
 * compound, where create() resolves the arguments and a callback picks the kind of writer, or
 * wrapped around a writer that already exists. Later writes run inside safeCall and reach the
 * writer through live(), which turns an empty property into an error. OObject.h comes in only
 * after the classes, because just one method body needs it.
 */
#pragma once
// Scalar and array properties: one value (of extent elements) or one array per sample.

#include "Alembic/Abc/OCompoundProperty.h"

namespace Alembic::Abc {

template <class WRITER_PTR>
class OSimplePropertyT : public Base {
public:
    using writer_ptr = WRITER_PTR;

    OSimplePropertyT() = default;
    // Wraps an existing writer without creating anything. The policy is to throw unless iArg0
    // names another, and a null iPtr gives a property for which valid() is false.
    OSimplePropertyT(WRITER_PTR iPtr, WrapExistingFlag, const Argument& iArg0 = Argument())
        : Base(GetArguments(ErrorHandler::kThrowPolicy, iArg0).getErrorHandlerPolicy()),
          m_property(std::move(iPtr)) {}

    // An invalid property has an empty header.
    const PropertyHeader& getHeader() const { return m_property ? m_property->getHeader() : InvalidHeader(); }
    const std::string& getName() const { return getHeader().getName(); }
    PropertyType getPropertyType() const { return getHeader().getPropertyType(); }
    const MetaData& getMetaData() const { return getHeader().getMetaData(); }
    const DataType& getDataType() const { return getHeader().getDataType(); }
    TimeSamplingPtr getTimeSampling() const { return getHeader().getTimeSampling(); }

    // An empty property reports 0 samples here, whereas the setters below raise an error for it.
    size_t getNumSamples() {
        return safeCall(*this, context("OScalarProperty::getNumSamples()", "OArrayProperty::getNumSamples()"),
                        [&] { return m_property ? m_property->getNumSamples() : size_t(0); });
    }
    // Repeats the previous sample.
    void setFromPrevious() {
        safeCall(*this, context("OScalarProperty::setFromPrevious()", "OArrayProperty::setFromPrevious()"),
                 [&] { live()->setFromPreviousSample(); });
    }
    void setTimeSampling(uint32_t iIndex) {
        safeCall(*this,
                 context("OScalarProperty::setTimeSampling( uint32_t )",
                         "OArrayProperty::setTimeSampling( uint32_t )"),
                 [&] { live()->setTimeSamplingIndex(iIndex); });
    }
    // Turns the pointer into an index in the property's archive, then goes the same way as the
    // index overload.
    void setTimeSampling(const TimeSamplingPtr& iTime) {
        safeCall(*this,
                 context("OScalarProperty::setTimeSampling( TimeSamplingPtr )",
                         "OArrayProperty::setTimeSampling( TimeSamplingPtr )"),
                 [&] {
                     Arguments args;
                     args(iTime);
                     // live() is evaluated before the argument, so an empty property fails there
                     // and ResolveTimeSamplingIndex never sees the null archive that archivePtr()
                     // would return.
                     live()->setTimeSamplingIndex(ResolveTimeSamplingIndex(args, archivePtr()));
                 });
    }

    // The body stands at the end of the file, where OObject is a complete type.
    OObject getObject();
    // Call only while a writer is held, since m_property is used directly. The parent takes over
    // this property's error policy.
    OCompoundProperty getParent() {
        return OCompoundProperty(m_property->getParent(), kWrapExisting, getErrorHandlerPolicy());
    }

    WRITER_PTR getPtr() const { return m_property; }
    void reset() { m_property.reset(); }
    // Needs both a writer and an error handler that is still valid, so holding a pointer is not
    // enough.
    bool valid() const { return m_property != nullptr && m_errorHandler.valid(); }
    explicit operator bool() const { return valid(); }

    // Goes from the property to its object and on to the archive. Null for an empty property, so
    // callers must allow for that.
    ArchiveWriterPtr archivePtr() const {
        return m_property ? m_property->getObject()->getArchive() : nullptr;
    }

protected:
    // Errors name the call as the scalar or the array property's own.
    static constexpr const char* context(const char* iScalarCall, const char* iArrayCall) {
        // The choice is made on the pointer type: the scalar writer gets the first text and every
        // other WRITER_PTR the second.
        return std::is_same_v<WRITER_PTR, AbcA::ScalarPropertyWriterPtr> ? iScalarCall : iArrayCall;
    }

    // Creates a property under iParent. Arguments: metadata, a time sampling (index or pointer)
    // and an error policy.
    template <class CREATE>
    void create(OCompoundProperty& iParent, const std::string& iName, const Argument& iArg0,
                const Argument& iArg1, const Argument& iArg2, const Argument& iArg3, CREATE&& iCreate) {
        // The parent's policy is the starting point, so a property inherits it unless one of the
        // arguments brings its own.
        const Arguments args = GetArguments(iParent.getErrorHandlerPolicy(), iArg0, iArg1, iArg2, iArg3);
        // Set before the try block, so that a failure during creation is already handled under the
        // new policy.
        m_errorHandler.setPolicy(args.getErrorHandlerPolicy());
        try {
            // Must come before the time sampling is resolved, as that step needs the archive of a
            // valid parent.
            ABCA_ASSERT(iParent.getPtr(), "Can not create property " + iName + " under an invalid compound");
            const uint32_t index = ResolveTimeSamplingIndex(args, iParent.archivePtr());
            // Assigned only once the writer exists. If anything above throws and the policy lets
            // the program go on, m_property stays null and valid() is false.
            m_property = iCreate(iParent.getPtr(), args.getMetaData(), index);
        } catch (const std::exception& e) {
            // The archive is taken from the parent because this property has no writer yet to
            // reach it through.
            handleError(e, iParent.archivePtr(),
                        context("OScalarProperty::init()", "OArrayProperty::init()"));
        }
    }

    // Throws on an empty property, so call it inside a safeCall lambda, where the error falls
    // under the property's policy.
    const WRITER_PTR& live() const {
        ABCA_ASSERT(m_property, "Invalid property");
        return m_property;
    }

    WRITER_PTR m_property;
};

class OScalarProperty : public OSimplePropertyT<AbcA::ScalarPropertyWriterPtr> {
public:
    using OSimplePropertyT::OSimplePropertyT;
    OScalarProperty() = default;
    OScalarProperty(OCompoundProperty iParent, const std::string& iName, const DataType& iDataType,
                    const Argument& iArg0 = Argument(), const Argument& iArg1 = Argument(),
                    const Argument& iArg2 = Argument(), const Argument& iArg3 = Argument()) {
        // create() runs the lambda before it returns, so capturing the constructor's arguments by
        // reference is sound. The index ts is already resolved by then.
        create(iParent, iName, iArg0, iArg1, iArg2, iArg3,
               [&](const AbcA::CompoundPropertyWriterPtr& p, const MetaData& md, uint32_t ts) {
                   return p->createScalarProperty(iName, md, iDataType, ts);
               });
    }

    // iSample points at extent values of the property's type.
    void set(const void* iSample) {
        safeCall(*this, "OScalarProperty::set()", [&] { live()->setSample(iSample); });
    }
};

class OArrayProperty : public OSimplePropertyT<AbcA::ArrayPropertyWriterPtr> {
public:
    using OSimplePropertyT::OSimplePropertyT;
    OArrayProperty() = default;
    OArrayProperty(OCompoundProperty iParent, const std::string& iName, const DataType& iDataType,
                   const Argument& iArg0 = Argument(), const Argument& iArg1 = Argument(),
                   const Argument& iArg2 = Argument(), const Argument& iArg3 = Argument()) {
        // Differs from the scalar constructor only in the writer call. Here iDataType describes
        // one element, and the number of elements comes with each sample.
        create(iParent, iName, iArg0, iArg1, iArg2, iArg3,
               [&](const AbcA::CompoundPropertyWriterPtr& p, const MetaData& md, uint32_t ts) {
                   return p->createArrayProperty(iName, md, iDataType, ts);
               });
    }

    void set(const ArraySample& iSample) {
        safeCall(*this, "OArrayProperty::set()", [&] { live()->setSample(iSample); });
    }
};

} // namespace Alembic::Abc

#include "Alembic/Abc/OObject.h"

namespace Alembic::Abc {

template <class WRITER_PTR>
OObject OSimplePropertyT<WRITER_PTR>::getObject() {
    return OObject(m_property->getObject(), kWrapExisting, getErrorHandlerPolicy());
}

} // namespace Alembic::Abc
