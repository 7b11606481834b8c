#pragma once
// Opens an archive for writing in the HDF5 storage.

#include "Alembic/AbcCoreAbstract/All.h"

namespace Alembic::AbcCoreHDF5 {

class WriteArchive {
public:
    WriteArchive() = default;
    Alembic::AbcCoreAbstract::ArchiveWriterPtr
    operator()(const std::string& iFileName, const Alembic::AbcCoreAbstract::MetaData& iMetaData) const;
};

} // namespace Alembic::AbcCoreHDF5
