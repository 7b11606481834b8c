#pragma once
// The Ogawa storage: sample data goes to the file as it arrives; the groups of properties and
// objects, children before parents, and the archive's tables follow when it closes.

#include "Alembic/AbcCoreOgawa/OgawaFile.h"
#include "platform/alembic/storage/ArchiveTree.h"

#include <map>

namespace Alembic::AbcCoreOgawa {

using namespace Alembic::Storage;

class OgawaArchive final : public ArchiveTree {
public:
    OgawaArchive(const std::string& iFileName, const AbcA::MetaData& iMetaData);
    ~OgawaArchive() override { close(); }

    const std::string& fileName() const override { return m_file.fileName(); }

private:
    struct Block {
        uint64_t ref;
        uint64_t pointCount; // extent x points of the property that first wrote it
    };
    struct Finished {
        uint64_t ref;
        Digest hash;
    };

    void propertyCreated(PropRec& iProp) override;
    void storeChange(PropRec& iProp, uint64_t iIndex, const SampleContent& iContent) override;
    void storeRepeat(PropRec& iProp, uint64_t iIndex) override;
    void finishFile() override;
    void abandonFile() noexcept override { m_file.abandon(); }

    uint64_t writeDims(const PropRec& iProp, const Dimensions& iDims);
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
    std::map<SampleKey, Block> m_blocks;
    std::map<std::string, uint8_t> m_metaDataIndex;
    std::vector<std::string> m_metaDataTable;
};

} // namespace Alembic::AbcCoreOgawa
