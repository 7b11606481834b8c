/*
 * Looks up size and name by type code, with a fallback for codes outside the table.
 */
#include "Alembic/Util/PlainOldDataType.h"

namespace Alembic::Util {

namespace {
struct PodInfo {
    const char* name;
    size_t bytes;
};
// Indexed by the enum value, so the rows must keep the enum's order.
const PodInfo kPods[kNumPlainOldDataTypes] = {
    {"bool_t", 1},
    {"uint8_t", 1},
    {"int8_t", 1},
    {"uint16_t", 2},
    {"int16_t", 2},
    {"uint32_t", 4},
    {"int32_t", 4},
    {"uint64_t", 8},
    {"int64_t", 8},
    {"float16_t", 2},
    {"float32_t", 4},
    {"float64_t", 8},
    {"string", sizeof(std::string)},
    {"wstring", sizeof(std::wstring)},
};
} // namespace

// kUnknownPOD is 127, past the table, and gives 0.
size_t PODNumBytes(PlainOldDataType iPod) {
    return iPod >= 0 && iPod < kNumPlainOldDataTypes ? kPods[iPod].bytes : 0;
}

const char* PODName(PlainOldDataType iPod) {
    return iPod >= 0 && iPod < kNumPlainOldDataTypes ? kPods[iPod].name : "UNKNOWN";
}

} // namespace Alembic::Util
