// The handles the abstract interfaces hand out. Each is a small view on a record of the
// archive state; every handle keeps the state alive, so the file is completed when the last
// handle goes.

#include "platform/alembic/storage/Handles.h"

namespace Alembic::Storage {

namespace {

using StatePtr = std::shared_ptr<ArchiveTree>;
using Alembic::Util::index_t;

// Runs a call on the state; any failure marks the archive as failed before it propagates.
template <class F>
auto guarded(ArchiveTree& iState, F&& iCall) -> decltype(iCall()) {
    try {
        return iCall();
    } catch (...) {
        iState.markFailed();
        throw;
    }
}

template <class Rec>
class Handle {
public:
    Handle(StatePtr iState, Rec* iRec) : m_state(std::move(iState)), m_rec(iRec) { ++m_rec->liveHandles; }
    ~Handle() { m_state->release(*m_rec); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

protected:
    StatePtr m_state;
    Rec* m_rec;
};

class AwImpl final : public AbcA::ArchiveWriter {
public:
    explicit AwImpl(StatePtr iState) : m_state(std::move(iState)) {}

    const std::string& getName() const override { return m_state->fileName(); }
    const AbcA::MetaData& getMetaData() const override { return m_state->metaData(); }
    AbcA::ObjectWriterPtr getTop() override;
    uint32_t addTimeSampling(const AbcA::TimeSampling& iTs) override {
        return guarded(*m_state, [&] { return m_state->addTimeSampling(iTs); });
    }
    AbcA::TimeSamplingPtr getTimeSampling(uint32_t iIndex) override { return m_state->timeSampling(iIndex); }
    uint32_t getNumTimeSamplings() override { return m_state->numTimeSamplings(); }
    index_t getMaxNumSamplesForTimeSamplingIndex(uint32_t iIndex) override {
        return m_state->maxNumSamples(iIndex);
    }
    void markFailed() override { m_state->markFailed(); }

private:
    StatePtr m_state;
};

class CpwImpl;

class OwImpl final : public AbcA::ObjectWriter, Handle<ObjectRec> {
public:
    using Handle::Handle;

    const AbcA::ObjectHeader& getHeader() const override { return m_rec->header; }
    AbcA::ArchiveWriterPtr getArchive() override { return std::make_shared<AwImpl>(m_state); }
    AbcA::ObjectWriterPtr getParent() override {
        return m_rec->parent ? std::make_shared<OwImpl>(m_state, m_rec->parent) : nullptr;
    }
    AbcA::CompoundPropertyWriterPtr getProperties() override;
    size_t getNumChildren() override { return m_rec->children.size(); }
    const AbcA::ObjectHeader& getChildHeader(size_t i) override {
        return guarded(*m_state, [&]() -> const AbcA::ObjectHeader& {
            ABCA_ASSERT(i < m_rec->children.size(),
                        "Out of range index in getChildHeader: " + std::to_string(i));
            return m_rec->children[i]->header;
        });
    }
    const AbcA::ObjectHeader* getChildHeader(const std::string& iName) override {
        auto found = m_rec->childIndex.find(iName);
        return found == m_rec->childIndex.end() ? nullptr : &m_rec->children[found->second]->header;
    }
    AbcA::ObjectWriterPtr getChild(const std::string& iName) override {
        auto found = m_rec->childIndex.find(iName);
        if (found == m_rec->childIndex.end())
            return nullptr;
        return std::make_shared<OwImpl>(m_state, m_rec->children[found->second].get());
    }
    AbcA::ObjectWriterPtr createChild(const AbcA::ObjectHeader& iHeader) override {
        ObjectRec& child =
            guarded(*m_state, [&]() -> ObjectRec& { return m_state->createObject(*m_rec, iHeader); });
        return std::make_shared<OwImpl>(m_state, &child);
    }
};

AbcA::ObjectWriterPtr AwImpl::getTop() {
    return std::make_shared<OwImpl>(m_state, &m_state->top());
}

template <class Interface>
class PropertyHandle : public Interface, protected Handle<PropRec> {
public:
    using Handle::Handle;

    const AbcA::PropertyHeader& getHeader() const override { return m_rec->header; }
    AbcA::ObjectWriterPtr getObject() override { return std::make_shared<OwImpl>(m_state, m_rec->object); }
    AbcA::CompoundPropertyWriterPtr getParent() override;
};

template <class Interface>
class SampledProperty final : public PropertyHandle<Interface> {
public:
    using PropertyHandle<Interface>::PropertyHandle;
    using Sample = std::conditional_t<std::is_same_v<Interface, AbcA::ScalarPropertyWriter>, const void*,
                                      const AbcA::ArraySample&>;

    void setSample(Sample iSamp) override {
        guarded(*this->m_state, [&] {
            if constexpr (std::is_same_v<Interface, AbcA::ScalarPropertyWriter>)
                this->m_state->setScalarSample(*this->m_rec, iSamp);
            else
                this->m_state->setArraySample(*this->m_rec, iSamp);
        });
    }
    void setFromPreviousSample() override {
        guarded(*this->m_state, [&] { this->m_state->setFromPrevious(*this->m_rec); });
    }
    size_t getNumSamples() override { return this->m_rec->numSamples; }
    void setTimeSamplingIndex(uint32_t iIndex) override {
        guarded(*this->m_state, [&] { this->m_state->setTimeSamplingIndex(*this->m_rec, iIndex); });
    }
};

using SpwImpl = SampledProperty<AbcA::ScalarPropertyWriter>;
using ApwImpl = SampledProperty<AbcA::ArrayPropertyWriter>;

class CpwImpl final : public PropertyHandle<AbcA::CompoundPropertyWriter> {
public:
    using PropertyHandle::PropertyHandle;

    size_t getNumProperties() override { return m_rec->children.size(); }
    const AbcA::PropertyHeader& getPropertyHeader(size_t i) override {
        return guarded(*m_state, [&]() -> const AbcA::PropertyHeader& {
            ABCA_ASSERT(i < m_rec->children.size(),
                        "Out of range index in getPropertyHeader: " + std::to_string(i));
            return m_rec->children[i]->header;
        });
    }
    const AbcA::PropertyHeader* getPropertyHeader(const std::string& iName) override {
        auto found = m_rec->childIndex.find(iName);
        return found == m_rec->childIndex.end() ? nullptr : &m_rec->children[found->second]->header;
    }
    AbcA::BasePropertyWriterPtr getProperty(const std::string& iName) override {
        auto found = m_rec->childIndex.find(iName);
        if (found == m_rec->childIndex.end())
            return nullptr;
        return wrap(m_state, m_rec->children[found->second].get());
    }
    AbcA::ScalarPropertyWriterPtr createScalarProperty(const std::string& iName,
                                                       const AbcA::MetaData& iMetaData,
                                                       const AbcA::DataType& iDataType,
                                                       uint32_t iTsIndex) override {
        return std::make_shared<SpwImpl>(m_state, &create(AbcA::PropertyHeader(iName, AbcA::kScalarProperty,
                                                                               iMetaData, iDataType, nullptr),
                                                          iTsIndex));
    }
    AbcA::ArrayPropertyWriterPtr createArrayProperty(const std::string& iName,
                                                     const AbcA::MetaData& iMetaData,
                                                     const AbcA::DataType& iDataType,
                                                     uint32_t iTsIndex) override {
        return std::make_shared<ApwImpl>(
            m_state, &create(AbcA::PropertyHeader(iName, AbcA::kArrayProperty, iMetaData, iDataType, nullptr),
                             iTsIndex));
    }
    AbcA::CompoundPropertyWriterPtr createCompoundProperty(const std::string& iName,
                                                           const AbcA::MetaData& iMetaData) override {
        return std::make_shared<CpwImpl>(m_state, &create(AbcA::PropertyHeader(iName, iMetaData), 0));
    }

    static AbcA::BasePropertyWriterPtr wrap(const StatePtr& iState, PropRec* iRec) {
        switch (iRec->header.getPropertyType()) {
        case AbcA::kCompoundProperty:
            return std::make_shared<CpwImpl>(iState, iRec);
        case AbcA::kScalarProperty:
            return std::make_shared<SpwImpl>(iState, iRec);
        default:
            return std::make_shared<ApwImpl>(iState, iRec);
        }
    }

private:
    PropRec& create(const AbcA::PropertyHeader& iHeader, uint32_t iTsIndex) {
        return guarded(*m_state,
                       [&]() -> PropRec& { return m_state->createProperty(*m_rec, iHeader, iTsIndex); });
    }
};

template <class Interface>
AbcA::CompoundPropertyWriterPtr PropertyHandle<Interface>::getParent() {
    return m_rec->parent ? std::make_shared<CpwImpl>(m_state, m_rec->parent) : nullptr;
}

AbcA::CompoundPropertyWriterPtr OwImpl::getProperties() {
    return std::make_shared<CpwImpl>(m_state, &m_rec->top);
}

} // namespace

AbcA::ArchiveWriterPtr MakeArchiveWriter(std::shared_ptr<ArchiveTree> iTree) {
    return std::make_shared<AwImpl>(std::move(iTree));
}

} // namespace Alembic::Storage
