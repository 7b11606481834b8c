// The handles the abstract interfaces hand out. Each is a small view on a record of the archive
// tree; every handle keeps the tree alive, so the file is completed when the last handle goes.

#include "platform/alembic/storage/Handles.h"

namespace Alembic::Storage {

namespace {

using TreePtr = std::shared_ptr<ArchiveTree>;
using Alembic::Util::index_t;

// Runs a call that writes; any failure marks the archive as failed before it propagates.
template <class F>
auto guarded(ArchiveTree& iTree, F&& iCall) -> decltype(iCall()) {
    // Errors from fail are already marked; this also covers others, such as a failed allocation or
    // an exception from the storage. The original exception goes on to the caller.
    try {
        return iCall();
    } catch (...) {
        iTree.markFailed();
        throw;
    }
}

// Counts itself on its record for as long as it lives. Several handles may point to one record,
// and it gets its closing number when the last of them goes. Copying is barred because a copy
// would lower the count without having raised it.
template <class Rec>
class Handle {
public:
    Handle(TreePtr iTree, Rec* iRec) : m_tree(std::move(iTree)), m_rec(iRec) { ++m_rec->liveHandles; }
    // The body runs before m_tree is destroyed, so the record still exists here even when this is
    // the last owner of the tree. A record opened again and released later gets a new, higher
    // number: release A, then B, then A again, and the order is B, A.
    ~Handle() { m_tree->release(*m_rec); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

protected:
    TreePtr m_tree;
    Rec* m_rec;
};

// Holds the tree but no record, so it does not affect the order in which siblings are written.
// Several may exist for one tree and all act on the same state.
class AwImpl final : public AbcA::ArchiveWriter {
public:
    explicit AwImpl(TreePtr iTree) : m_tree(std::move(iTree)) {}

    const std::string& getName() const override { return m_tree->fileName(); }
    const AbcA::MetaData& getMetaData() const override { return m_tree->metaData(); }
    AbcA::ObjectWriterPtr getTop() override;
    uint32_t addTimeSampling(const AbcA::TimeSampling& iTs) override {
        return guarded(*m_tree, [&] { return m_tree->addTimeSampling(iTs); });
    }
    AbcA::TimeSamplingPtr getTimeSampling(uint32_t iIndex) override { return m_tree->timeSampling(iIndex); }
    uint32_t getNumTimeSamplings() override { return m_tree->numTimeSamplings(); }
    index_t getMaxNumSamplesForTimeSamplingIndex(uint32_t iIndex) override {
        return m_tree->maxNumSamples(iIndex);
    }
    void markFailed() override { m_tree->markFailed(); }
    // Other handles keep the tree alive after this, but their writing calls then throw because the
    // tree is closed.
    void close() override { m_tree->closeNow(); }

private:
    TreePtr m_tree;
};

class CpwImpl;

// A view of one object record. Looking up children returns references into the tree, while
// getChild, createChild and getParent make new handles, which count towards the release order.
class OwImpl final : public AbcA::ObjectWriter, Handle<ObjectRec> {
public:
    using Handle::Handle;

    const AbcA::ObjectHeader& getHeader() const override { return m_rec->header; }
    AbcA::ArchiveWriterPtr getArchive() override { return std::make_shared<AwImpl>(m_tree); }
    AbcA::ObjectWriterPtr getParent() override {
        // The top object has no parent record and gives null. Otherwise the new handle keeps the
        // parent from being released until it is dropped too.
        return m_rec->parent ? std::make_shared<OwImpl>(m_tree, m_rec->parent) : nullptr;
    }
    AbcA::CompoundPropertyWriterPtr getProperties() override;
    size_t getNumChildren() override { return m_rec->children.size(); }
    const AbcA::ObjectHeader& getChildHeader(size_t i) override {
        // A bad index throws outside guarded, so a failed lookup does not mark the archive as
        // failed.
        ABCA_ASSERT(i < m_rec->children.size(), "Out of range index in getChildHeader: " + std::to_string(i));
        return m_rec->children[i]->header;
    }
    const AbcA::ObjectHeader* getChildHeader(const std::string& iName) override {
        auto found = m_rec->childIndex.find(iName);
        // An unknown name gives null and is no error, which lets callers test for a child before
        // creating it.
        return found == m_rec->childIndex.end() ? nullptr : &m_rec->children[found->second]->header;
    }
    AbcA::ObjectWriterPtr getChild(const std::string& iName) override {
        auto found = m_rec->childIndex.find(iName);
        if (found == m_rec->childIndex.end())
            return nullptr;
        return std::make_shared<OwImpl>(m_tree, m_rec->children[found->second].get());
    }
    AbcA::ObjectWriterPtr createChild(const AbcA::ObjectHeader& iHeader) override {
        ObjectRec& child =
            guarded(*m_tree, [&]() -> ObjectRec& { return m_tree->createObject(*m_rec, iHeader); });
        return std::make_shared<OwImpl>(m_tree, &child);
    }
};

AbcA::ObjectWriterPtr AwImpl::getTop() {
    return std::make_shared<OwImpl>(m_tree, &m_tree->top());
}

// What scalar, array and compound properties share. The record base is protected, not private, so
// that the derived classes can reach m_tree and m_rec.
template <class Interface>
class PropertyHandle : public Interface, protected Handle<PropRec> {
public:
    using Handle::Handle;

    const AbcA::PropertyHeader& getHeader() const override { return m_rec->header; }
    AbcA::ObjectWriterPtr getObject() override { return std::make_shared<OwImpl>(m_tree, m_rec->object); }
    AbcA::CompoundPropertyWriterPtr getParent() override;
};

// One template serves scalar and array properties; they differ just in the sample type and the
// tree call chosen at compile time. The base depends on the template argument, so inherited
// members need this-> to be found.
template <class Interface>
class SampledProperty final : public PropertyHandle<Interface> {
public:
    using PropertyHandle<Interface>::PropertyHandle;
    using Sample = std::conditional_t<std::is_same_v<Interface, AbcA::ScalarPropertyWriter>, const void*,
                                      const AbcA::ArraySample&>;

    // A rejected sample, for example one of the wrong data type, marks the whole archive as
    // failed, even if the caller catches the exception.
    void setSample(Sample iSamp) override {
        guarded(*this->m_tree, [&] {
            if constexpr (std::is_same_v<Interface, AbcA::ScalarPropertyWriter>)
                this->m_tree->setScalarSample(*this->m_rec, iSamp);
            else
                this->m_tree->setArraySample(*this->m_rec, iSamp);
        });
    }
    void setFromPreviousSample() override {
        guarded(*this->m_tree, [&] { this->m_tree->setFromPrevious(*this->m_rec); });
    }
    // Includes repeats, whether or not the storage has been handed them.
    size_t getNumSamples() override { return this->m_rec->numSamples; }
    void setTimeSamplingIndex(uint32_t iIndex) override {
        guarded(*this->m_tree, [&] { this->m_tree->setTimeSamplingIndex(*this->m_rec, iIndex); });
    }
};

using SpwImpl = SampledProperty<AbcA::ScalarPropertyWriter>;
using ApwImpl = SampledProperty<AbcA::ArrayPropertyWriter>;

class CpwImpl final : public PropertyHandle<AbcA::CompoundPropertyWriter> {
public:
    using PropertyHandle::PropertyHandle;

    size_t getNumProperties() override { return m_rec->children.size(); }
    const AbcA::PropertyHeader& getPropertyHeader(size_t i) override {
        ABCA_ASSERT(i < m_rec->children.size(),
                    "Out of range index in getPropertyHeader: " + std::to_string(i));
        return m_rec->children[i]->header;
    }
    const AbcA::PropertyHeader* getPropertyHeader(const std::string& iName) override {
        auto found = m_rec->childIndex.find(iName);
        return found == m_rec->childIndex.end() ? nullptr : &m_rec->children[found->second]->header;
    }
    AbcA::BasePropertyWriterPtr getProperty(const std::string& iName) override {
        auto found = m_rec->childIndex.find(iName);
        if (found == m_rec->childIndex.end())
            return nullptr;
        // Makes a further handle on the same record, so writing through it continues the samples
        // already set.
        return wrap(m_tree, m_rec->children[found->second].get());
    }
    AbcA::ScalarPropertyWriterPtr createScalarProperty(const std::string& iName,
                                                       const AbcA::MetaData& iMetaData,
                                                       const AbcA::DataType& iDataType,
                                                       uint32_t iTsIndex) override {
        // The header goes in with a null time sampling; createProperty checks iTsIndex and fills
        // in the matching one.
        return std::make_shared<SpwImpl>(
            m_tree, &create(AbcA::PropertyHeader(iName, AbcA::kScalarProperty, iMetaData, iDataType, nullptr),
                            iTsIndex));
    }
    AbcA::ArrayPropertyWriterPtr createArrayProperty(const std::string& iName,
                                                     const AbcA::MetaData& iMetaData,
                                                     const AbcA::DataType& iDataType,
                                                     uint32_t iTsIndex) override {
        return std::make_shared<ApwImpl>(
            m_tree, &create(AbcA::PropertyHeader(iName, AbcA::kArrayProperty, iMetaData, iDataType, nullptr),
                            iTsIndex));
    }
    AbcA::CompoundPropertyWriterPtr createCompoundProperty(const std::string& iName,
                                                           const AbcA::MetaData& iMetaData) override {
        // The 0 is a filler, since createProperty does not read the index for a compound.
        return std::make_shared<CpwImpl>(m_tree, &create(AbcA::PropertyHeader(iName, iMetaData), 0));
    }

    // Chooses the handle class from the type in the record's header, so that a caller can cast the
    // result to the matching writer interface.
    static AbcA::BasePropertyWriterPtr wrap(const TreePtr& iTree, PropRec* iRec) {
        switch (iRec->header.getPropertyType()) {
        case AbcA::kCompoundProperty:
            return std::make_shared<CpwImpl>(iTree, iRec);
        case AbcA::kScalarProperty:
            return std::make_shared<SpwImpl>(iTree, iRec);
        default:
            return std::make_shared<ApwImpl>(iTree, iRec);
        }
    }

private:
    // The one way from this class into createProperty, so a bad name, a duplicate or an invalid
    // type marks the archive as failed for all three kinds.
    PropRec& create(const AbcA::PropertyHeader& iHeader, uint32_t iTsIndex) {
        return guarded(*m_tree,
                       [&]() -> PropRec& { return m_tree->createProperty(*m_rec, iHeader, iTsIndex); });
    }
};

// Defined after CpwImpl because make_shared needs the complete class. An object's top compound has
// no parent record and gives null.
template <class Interface>
AbcA::CompoundPropertyWriterPtr PropertyHandle<Interface>::getParent() {
    return m_rec->parent ? std::make_shared<CpwImpl>(m_tree, m_rec->parent) : nullptr;
}

AbcA::CompoundPropertyWriterPtr OwImpl::getProperties() {
    // The top compound is a record of its own with its own handle count, so holding it does not
    // hold the object's record open, though it does keep the tree alive.
    return std::make_shared<CpwImpl>(m_tree, &m_rec->top);
}

} // namespace

// The writer shares the tree with whoever else holds it; a pointer the caller keeps also delays
// the tree's destruction, and with it the completion of the file unless close is called.
AbcA::ArchiveWriterPtr MakeArchiveWriter(std::shared_ptr<ArchiveTree> iTree) {
    return std::make_shared<AwImpl>(std::move(iTree));
}

} // namespace Alembic::Storage
