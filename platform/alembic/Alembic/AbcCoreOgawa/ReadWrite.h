#pragma once
// Opens an archive for writing in the Ogawa storage.

#include "Alembic/AbcCoreAbstract/All.h"

namespace Alembic::AbcCoreOgawa {

class WriteArchive {
public:
    WriteArchive() = default;
    // Creates (or truncates) the file; throws "Could not open file: ..." when that fails.
    // The metadata gains "_ai_AlembicVersion" unless it already has one.
    Alembic::AbcCoreAbstract::ArchiveWriterPtr
    operator()(const std::string& iFileName, const Alembic::AbcCoreAbstract::MetaData& iMetaData) const;
};

} // namespace Alembic::AbcCoreOgawa
