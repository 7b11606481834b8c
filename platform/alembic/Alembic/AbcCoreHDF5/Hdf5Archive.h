#pragma once
// The HDF5 storage: objects and compounds are HDF5 groups, scalar samples attributes and array
// samples datasets (equal content of one data type and extent hard-linked: readers check a
// dataset's file type against the property's). Property headers and the archive's attributes,
// its version among them, are written when the archive closes: a file without them is not an
// archive, so a failed write is never taken for a good one. The file is built in memory and
// written to disk as it closes.

#include "platform/alembic/storage/ArchiveTree.h"

#include <hdf5.h>

#include <map>
#include <tuple>

namespace Alembic::AbcCoreHDF5 {

using namespace Alembic::Storage;

class Hdf5Archive final : public ArchiveTree {
public:
    Hdf5Archive(const std::string& iFileName, const AbcA::MetaData& iMetaData);
    ~Hdf5Archive() override { close(); }

    const std::string& fileName() const override { return m_fileName; }

private:
    void objectCreated(ObjectRec& iObject) override;
    void propertyCreated(PropRec& iProp) override;
    void storeChange(PropRec& iProp, uint64_t iIndex, const SampleContent& iContent) override;
    void storeRepeat(PropRec& iProp, uint64_t iIndex) override;
    void finishFile() override;
    void abandonFile() noexcept override;

    hid_t check(hid_t iResult, const std::string& iWhat) const;
    hid_t createGroup(hid_t iParent, const std::string& iName);
    hid_t groupOf(PropRec& iCompound);
    hid_t objectGroup(ObjectRec& iObject);
    // Where sample iIndex of a property goes: its compound's group, or its ".smpi" group.
    std::pair<hid_t, std::string> sampleLocation(PropRec& iProp, uint64_t iIndex);
    void writeScalar(PropRec& iProp, hid_t iLoc, const std::string& iName, const std::string& iBytes);
    void writeArray(PropRec& iProp, hid_t iLoc, const std::string& iName, const SampleContent& iContent);
    void writeDims(PropRec& iProp, hid_t iLoc, const std::string& iName, const Dimensions& iDims);
    void writeAttribute(hid_t iLoc, const std::string& iName, hid_t iType, const std::vector<hsize_t>& iShape,
                        const void* iData);
    void writeString(hid_t iLoc, const std::string& iName, const std::string& iText);
    void finishCompound(PropRec& iCompound);

    std::string m_fileName;
    hid_t m_file = -1;
    int m_fd = -1; // the file on disk, written when the archive closes
    std::vector<hid_t> m_open; // groups, closed when the archive closes
    struct DatasetKey {
        SampleKey content;
        int pod;
        int extent;
        bool operator<(const DatasetKey& o) const {
            return std::tie(pod, extent, content) < std::tie(o.pod, o.extent, o.content);
        }
    };
    std::map<DatasetKey, std::string> m_datasets; // content -> path of the dataset that holds it
};

} // namespace Alembic::AbcCoreHDF5
