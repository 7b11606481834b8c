/*
 * Puts a new OgawaArchive under shared ownership and passes it to MakeArchiveWriter, whose result
 * is the caller's handle; an exception from opening propagates unchanged.
 */
#include "Alembic/AbcCoreOgawa/OgawaArchive.h"
#include "Alembic/AbcCoreOgawa/ReadWrite.h"
#include "platform/alembic/storage/Handles.h"

namespace Alembic::AbcCoreOgawa {

AbcA::ArchiveWriterPtr WriteArchive::operator()(const std::string& iFileName,
                                                const AbcA::MetaData& iMetaData) const {
    return Alembic::Storage::MakeArchiveWriter(std::make_shared<OgawaArchive>(iFileName, iMetaData));
}

} // namespace Alembic::AbcCoreOgawa
