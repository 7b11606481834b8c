#pragma once
// Filling caller memory: id arrays and text buffers.

#include <cstdint>
#include <string_view>
#include <vector>

namespace Corvane {

// Writes the first min(total, count) ids and -1 up to count; returns the total.
int64_t fillIdArray(const std::vector<int64_t>& ids, int64_t* array, uint64_t count);

// Returns length + 1. A buffer that is too small receives a NUL-terminated prefix.
uint64_t copyToBuffer(std::string_view text, char* buffer, uint64_t size);

} // namespace Corvane
