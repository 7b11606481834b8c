/*
 * Opens an archive by building an Hdf5Archive, which creates the file at once or throws, and
 * wrapping it in a writer handle.
 */
#include "Alembic/AbcCoreHDF5/Hdf5Archive.h"
#include "Alembic/AbcCoreHDF5/ReadWrite.h"
#include "platform/alembic/storage/Handles.h"

namespace Alembic::AbcCoreHDF5 {

AbcA::ArchiveWriterPtr WriteArchive::operator()(const std::string& iFileName,
                                                const AbcA::MetaData& iMetaData) const {
    return Alembic::Storage::MakeArchiveWriter(std::make_shared<Hdf5Archive>(iFileName, iMetaData));
}

} // namespace Alembic::AbcCoreHDF5
