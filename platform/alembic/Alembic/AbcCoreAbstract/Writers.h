#pragma once
// The storage-independent writer interfaces that each storage (Ogawa, HDF5) implements.
// Handles share ownership: an archive is completed and closed when the last handle to it,
// or to anything inside it, is released.

#include "Alembic/AbcCoreAbstract/ArraySample.h"
#include "Alembic/AbcCoreAbstract/Headers.h"

namespace Alembic::AbcCoreAbstract {

class ArchiveWriter : public std::enable_shared_from_this<ArchiveWriter> {
public:
    virtual ~ArchiveWriter() = default;

    virtual const std::string& getName() const = 0;
    virtual const MetaData& getMetaData() const = 0;
    virtual ObjectWriterPtr getTop() = 0;

    // Equal samplings share one index; index 0 is the default uniform sampling.
    virtual uint32_t addTimeSampling(const TimeSampling& iTs) = 0;
    virtual TimeSamplingPtr getTimeSampling(uint32_t iIndex) = 0;
    virtual uint32_t getNumTimeSamplings() = 0;
    virtual index_t getMaxNumSamplesForTimeSamplingIndex(uint32_t iIndex) = 0;

    // An archive on which an error was raised is not marked complete when it closes, so no
    // reader takes the partial file for a good one.
    virtual void markFailed() = 0;
    // Completes and closes the file now and throws when it could not be written (a full disk, a file
    // size limit): the last handle's release can only print such a failure. Handles still held can
    // write nothing more. Closing twice does nothing.
    virtual void close() = 0;

    ArchiveWriterPtr asArchivePtr() { return shared_from_this(); }
};

class ObjectWriter : public std::enable_shared_from_this<ObjectWriter> {
public:
    virtual ~ObjectWriter() = default;

    virtual const ObjectHeader& getHeader() const = 0;
    virtual ArchiveWriterPtr getArchive() = 0;
    virtual ObjectWriterPtr getParent() = 0;
    virtual CompoundPropertyWriterPtr getProperties() = 0;

    virtual size_t getNumChildren() = 0;
    virtual const ObjectHeader& getChildHeader(size_t i) = 0;
    virtual const ObjectHeader* getChildHeader(const std::string& iName) = 0;
    virtual ObjectWriterPtr getChild(const std::string& iName) = 0;
    // Throws "Already have an Object named: <name>" for a name in use.
    virtual ObjectWriterPtr createChild(const ObjectHeader& iHeader) = 0;

    ObjectWriterPtr asObjectPtr() { return shared_from_this(); }
};

class BasePropertyWriter : public std::enable_shared_from_this<BasePropertyWriter> {
public:
    virtual ~BasePropertyWriter() = default;

    virtual const PropertyHeader& getHeader() const = 0;
    virtual ObjectWriterPtr getObject() = 0;
    virtual CompoundPropertyWriterPtr getParent() = 0;

    bool isScalar() const { return getHeader().isScalar(); }
    bool isArray() const { return getHeader().isArray(); }
    bool isCompound() const { return getHeader().isCompound(); }
    ScalarPropertyWriterPtr asScalarPtr();
    ArrayPropertyWriterPtr asArrayPtr();
    CompoundPropertyWriterPtr asCompoundPtr();
};

class ScalarPropertyWriter : public BasePropertyWriter {
public:
    // iSamp points at extent values of the property's type (std::string / std::wstring for strings).
    virtual void setSample(const void* iSamp) = 0;
    virtual void setFromPreviousSample() = 0;
    virtual size_t getNumSamples() = 0;
    virtual void setTimeSamplingIndex(uint32_t iIndex) = 0;
};

class ArrayPropertyWriter : public BasePropertyWriter {
public:
    virtual void setSample(const ArraySample& iSamp) = 0;
    virtual void setFromPreviousSample() = 0;
    virtual size_t getNumSamples() = 0;
    virtual void setTimeSamplingIndex(uint32_t iIndex) = 0;
};

class CompoundPropertyWriter : public BasePropertyWriter {
public:
    virtual size_t getNumProperties() = 0;
    virtual const PropertyHeader& getPropertyHeader(size_t i) = 0;
    virtual const PropertyHeader* getPropertyHeader(const std::string& iName) = 0;
    virtual BasePropertyWriterPtr getProperty(const std::string& iName) = 0;

    virtual ScalarPropertyWriterPtr createScalarProperty(const std::string& iName, const MetaData& iMetaData,
                                                         const DataType& iDataType,
                                                         uint32_t iTimeSamplingIndex) = 0;
    virtual ArrayPropertyWriterPtr createArrayProperty(const std::string& iName, const MetaData& iMetaData,
                                                       const DataType& iDataType,
                                                       uint32_t iTimeSamplingIndex) = 0;
    virtual CompoundPropertyWriterPtr createCompoundProperty(const std::string& iName,
                                                             const MetaData& iMetaData) = 0;
};

inline ScalarPropertyWriterPtr BasePropertyWriter::asScalarPtr() {
    return std::dynamic_pointer_cast<ScalarPropertyWriter>(shared_from_this());
}
inline ArrayPropertyWriterPtr BasePropertyWriter::asArrayPtr() {
    return std::dynamic_pointer_cast<ArrayPropertyWriter>(shared_from_this());
}
inline CompoundPropertyWriterPtr BasePropertyWriter::asCompoundPtr() {
    return std::dynamic_pointer_cast<CompoundPropertyWriter>(shared_from_this());
}

} // namespace Alembic::AbcCoreAbstract
