#pragma once
// SpookyHash V2, 128-bit, seeds (0, 0): the property and object hashes.

#include "Alembic/Util/Digest.h"

#include <cstddef>
#include <cstdint>

namespace Alembic::Util {

Digest SpookyHash128(const void* iData, size_t iNumBytes);

// The final mixing step on its own; property hashes fold sample digests with it.
void SpookyShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3);

} // namespace Alembic::Util
