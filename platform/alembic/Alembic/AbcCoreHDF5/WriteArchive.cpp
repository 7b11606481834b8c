#include "Alembic/AbcCoreHDF5/ReadWrite.h"

namespace Alembic::AbcCoreHDF5 {

Alembic::AbcCoreAbstract::ArchiveWriterPtr
WriteArchive::operator()(const std::string& iFileName, const Alembic::AbcCoreAbstract::MetaData&) const {
    // Refused before any file exists, so nothing empty is left behind under the name.
    ABCA_THROW("HDF5 archives can not be written yet: " + iFileName);
}

} // namespace Alembic::AbcCoreHDF5
