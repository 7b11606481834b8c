#pragma once

#include "Alembic/AbcCoreAbstract/ArraySample.h"
#include "Alembic/AbcCoreAbstract/DataType.h"
#include "Alembic/AbcCoreAbstract/Headers.h"
#include "Alembic/AbcCoreAbstract/MetaData.h"
#include "Alembic/AbcCoreAbstract/TimeSampling.h"
#include "Alembic/AbcCoreAbstract/Writers.h"

// The library's release as major*10000 + minor*100 + patch; archives record it.
#define ALEMBIC_LIBRARY_VERSION 10808

namespace Alembic::AbcCoreAbstract {
// "Alembic 1.8.8 (built <date> <time>)", recorded in every archive's metadata.
std::string GetLibraryVersion();
} // namespace Alembic::AbcCoreAbstract
