#pragma once
// Everything one Ogawa archive knows while it is written. Sample data goes to the file as it
// arrives; the object and property tree stays in memory and is written, children before
// parents, when the archive closes.

#include "Alembic/AbcCoreAbstract/All.h"
#include "Alembic/AbcCoreOgawa/OgawaFile.h"

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Alembic::AbcCoreOgawa {

namespace AbcA = Alembic::AbcCoreAbstract;
using Alembic::Util::Digest;
using Alembic::Util::Dimensions;
using Alembic::Util::index_t;

// Identical sample content shares one data block across the whole archive.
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

struct ObjectRec;

// Lifetime bookkeeping shared by objects and properties: siblings are written in the order in
// which their last handle was released, as the library itself does.
struct Handled {
    int liveHandles = 0;
    uint64_t closeSeq = 0;
};

struct PropRec : Handled {
    AbcA::PropertyHeader header;
    uint32_t timeSamplingIndex = 0;
    PropRec* parent = nullptr; // null for an object's top compound
    ObjectRec* object = nullptr;

    // compound
    std::vector<std::unique_ptr<PropRec>> children;
    std::unordered_map<std::string, size_t> childIndex;

    // scalar and array: numbers of samples, first and last changed, stored slots
    uint64_t numSamples = 0;
    uint64_t firstChanged = 0;
    uint64_t lastChanged = 0;
    std::vector<uint64_t> slots; // arrays: data and dimensions per slot
    SampleKey prevKey;
    uint64_t prevRef = kEmptyData;
    Dimensions prevDims;
    Digest prevDigest;
    Digest accumulated;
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

class ArchiveState {
public:
    ArchiveState(const std::string& iFileName, const AbcA::MetaData& iMetaData);
    // Completes the file, or, after an error, leaves it without its completion mark.
    ~ArchiveState();

    const std::string& fileName() const { return m_file.fileName(); }
    const AbcA::MetaData& metaData() const { return m_metaData; }
    ObjectRec& top() { return m_top; }

    uint32_t addTimeSampling(const AbcA::TimeSampling& iTs);
    AbcA::TimeSamplingPtr timeSampling(uint32_t iIndex) const;
    uint32_t numTimeSamplings() const { return static_cast<uint32_t>(m_timeSamplings.size()); }
    index_t maxNumSamples(uint32_t iIndex);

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

private:
    struct Block {
        uint64_t ref;
        uint64_t pointCount; // extent x points of the property that first wrote it
    };
    struct Finished {
        uint64_t ref;
        Digest hash;
    };

    [[noreturn]] void fail(const std::string& iWhat);
    void setValues(PropRec& iProp, const void* iValues, size_t iCount, const Dimensions& iDims);
    void addSample(PropRec& iProp, const void* iBytes, size_t iNumBytes, size_t iDigestBytes, int iPodClass,
                   uint64_t iKeyBytes, const Dimensions& iDims);
    uint64_t writeDims(const PropRec& iProp, const Dimensions& iDims);
    void foldDigest(PropRec& iProp, const Digest& iDigest);

    void finish();
    Finished finishProperty(PropRec& iProp);
    Finished finishObject(ObjectRec& iObject);
    std::vector<Finished> finishChildren(PropRec& iCompound);
    std::string propertyHeaderBytes(const PropRec& iProp);
    uint8_t metaDataIndex(const std::string& iSerialized);
    std::string timeSamplingTable() const;
    std::string indexedMetaDataTable() const;

    OgawaFile m_file;
    uint64_t m_fileVersionRef = kEmptyData;
    uint64_t m_libraryVersionRef = kEmptyData;
    AbcA::MetaData m_metaData;
    std::vector<AbcA::TimeSamplingPtr> m_timeSamplings;
    std::vector<uint32_t> m_maxSamples; // filled while the tree is written
    std::map<SampleKey, Block> m_blocks;
    std::map<std::string, uint8_t> m_metaDataIndex;
    std::vector<std::string> m_metaDataTable;
    ObjectRec m_top;
    uint64_t m_closeCounter = 0;
    bool m_failed = false;
};

} // namespace Alembic::AbcCoreOgawa
