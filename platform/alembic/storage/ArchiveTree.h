#pragma once
// What an archive being written knows, whatever its storage: the object and property tree,
// the time samplings, and for each property which samples changed. A storage (Ogawa, HDF5)
// derives from ArchiveTree, stores the samples it is handed and writes the tree when the
// archive closes.

#include "Alembic/AbcCoreAbstract/All.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Alembic::Storage {

namespace AbcA = Alembic::AbcCoreAbstract;
using Alembic::Util::Digest;
using Alembic::Util::Dimensions;
using Alembic::Util::index_t;

// Identical content has an equal key, and storages keep it once.
struct SampleKey {
    uint64_t numBytes = 0;
    int podClass = 0; // every non-string type shares one class; strings and wide strings have their own
    Digest digest;

    bool operator==(const SampleKey&) const = default;
    bool operator<(const SampleKey& o) const {
        if (numBytes != o.numBytes)
            return numBytes < o.numBytes;
        if (podClass != o.podClass)
            return podClass < o.podClass;
        return digest < o.digest;
    }
};

enum PodClass { kNumericClass = 0, kStringClass = 1, kWstringClass = 2 };

// What a storage keeps per record.
struct StorageData {
    virtual ~StorageData() = default;
};

// Siblings are written in the order in which their last handle was released, as the library
// itself does.
struct Handled {
    int liveHandles = 0;
    uint64_t closeSeq = 0;
    std::unique_ptr<StorageData> storage;
};

struct ObjectRec;

struct PropRec : Handled {
    AbcA::PropertyHeader header;
    uint32_t timeSamplingIndex = 0;
    PropRec* parent = nullptr; // null for an object's top compound
    ObjectRec* object = nullptr;

    // compound
    std::vector<std::unique_ptr<PropRec>> children;
    std::unordered_map<std::string, size_t> childIndex;

    // scalar and array: sample count, first and last sample that changed
    uint64_t numSamples = 0;
    uint64_t firstChanged = 0;
    uint64_t lastChanged = 0;
    SampleKey prevKey;
    Dimensions prevDims;
    Digest prevDigest;
    Digest accumulated; // the fold of every sample's digest, for the property hash
    bool scalarLike = true;
    bool homogenous = true;
};

struct ObjectRec : Handled {
    AbcA::ObjectHeader header;
    ObjectRec* parent = nullptr;
    PropRec top;
    std::vector<std::unique_ptr<ObjectRec>> children;
    std::unordered_map<std::string, size_t> childIndex;
};

// One sample as the files hold it: values little-endian, strings each followed by a NUL, wide
// strings as 32-bit code units.
struct SampleContent {
    const void* bytes;
    size_t numBytes;
    SampleKey key;
    Dimensions dims;
    uint64_t pointCount; // extent x points
};

class ArchiveTree {
public:
    // The metadata gains "_ai_AlembicVersion" unless it has one.
    explicit ArchiveTree(const AbcA::MetaData& iMetaData);
    virtual ~ArchiveTree() = default;

    virtual const std::string& fileName() const = 0;
    const AbcA::MetaData& metaData() const { return m_metaData; }
    ObjectRec& top() { return m_top; }

    uint32_t addTimeSampling(const AbcA::TimeSampling& iTs);
    AbcA::TimeSamplingPtr timeSampling(uint32_t iIndex) const;
    uint32_t numTimeSamplings() const { return static_cast<uint32_t>(m_timeSamplings.size()); }
    // The most samples of any property on that sampling; a constant property counts once.
    index_t maxNumSamples(uint32_t iIndex) const;

    ObjectRec& createObject(ObjectRec& iParent, const AbcA::ObjectHeader& iHeader);
    PropRec& createProperty(PropRec& iParent, const AbcA::PropertyHeader& iHeader, uint32_t iTsIndex);
    void setTimeSamplingIndex(PropRec& iProp, uint32_t iTsIndex);

    void setScalarSample(PropRec& iProp, const void* iSamp);
    void setArraySample(PropRec& iProp, const AbcA::ArraySample& iSamp);
    void setFromPrevious(PropRec& iProp);

    void release(Handled& iRec) {
        if (--iRec.liveHandles == 0)
            iRec.closeSeq = ++m_closeCounter;
    }
    void markFailed() { m_failed = true; }
    // Completes the file now and throws what kept it from being written; handles still held can no
    // longer write. A second call does nothing.
    void closeNow();

    // Child positions in the order the children were released.
    template <class Rec>
    static std::vector<size_t> CloseOrder(const std::vector<std::unique_ptr<Rec>>& iChildren);

protected:
    // The storage's part of creating an object or a property.
    virtual void objectCreated(ObjectRec&) {}
    virtual void propertyCreated(PropRec&) {}
    // A sample that differs from the one before, at sample index iIndex.
    virtual void storeChange(PropRec& iProp, uint64_t iIndex, const SampleContent& iContent) = 0;
    // A repeat, at sample index iIndex, of the last change; stored once a later change follows.
    virtual void storeRepeat(PropRec& iProp, uint64_t iIndex) = 0;
    virtual void finishFile() = 0;
    virtual void abandonFile() noexcept = 0;

    // Completes the file, or, after an error or when the last handle goes while an exception
    // propagates, leaves it without the mark of a complete archive. Storages call it from their
    // destructors.
    void close() noexcept;

    const std::vector<AbcA::TimeSamplingPtr>& timeSamplings() const { return m_timeSamplings; }
    [[noreturn]] void fail(const std::string& iWhat);

private:
    void setValues(PropRec& iProp, const void* iValues, size_t iCount, const Dimensions& iDims);
    void addSample(PropRec& iProp, const void* iBytes, size_t iNumBytes, size_t iDigestBytes, int iPodClass,
                   uint64_t iKeyBytes, const Dimensions& iDims);
    void foldDigest(PropRec& iProp, const Digest& iDigest);
    void checkSampleFits(const PropRec& iProp);
    void checkOpen();

    AbcA::MetaData m_metaData;
    std::vector<AbcA::TimeSamplingPtr> m_timeSamplings;
    ObjectRec m_top;
    uint64_t m_closeCounter = 0;
    bool m_failed = false;
    bool m_closed = false;
    int m_uncaughtAtOpen;
};

template <class Rec>
std::vector<size_t> ArchiveTree::CloseOrder(const std::vector<std::unique_ptr<Rec>>& iChildren) {
    std::vector<size_t> order(iChildren.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return iChildren[a]->closeSeq < iChildren[b]->closeSeq; });
    return order;
}

// The library's data layout is little-endian; so is every host this builds for.
void PutDigest(std::string& ioOut, const Digest& iDigest);
template <class T>
void Put(std::string& ioOut, T iValue) {
    ioOut.append(reinterpret_cast<const char*>(&iValue), sizeof(T));
}

} // namespace Alembic::Storage
