#pragma once
// The writer handles of the abstract interfaces over an archive tree of any storage.

#include "platform/alembic/storage/ArchiveTree.h"

namespace Alembic::Storage {

AbcA::ArchiveWriterPtr MakeArchiveWriter(std::shared_ptr<ArchiveTree> iTree);

} // namespace Alembic::Storage
