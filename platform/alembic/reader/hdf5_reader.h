#pragma once
// Reading archives of the HDF5 storage into the reader's tree.

#include "platform/alembic/reader/archive_reader.h"

namespace abcread {

// True when the file starts with the HDF5 signature.
bool IsHdf5File(const std::string& iFileName);
void ReadHdf5Archive(const std::string& iFileName, Archive& oArchive);

} // namespace abcread
