#pragma once
// MurmurHash3, x64 128-bit variant with seed 0: the content key of every sample.

#include "Alembic/Util/Digest.h"

#include <cstddef>

namespace Alembic::Util {

Digest MurmurHash3_x64_128(const void* iData, size_t iNumBytes);

} // namespace Alembic::Util
