#pragma once
// The plain data types a property sample can hold, with their sizes and names.

#include <Imath/half.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace Alembic::Util {

using ::int16_t;
using ::int32_t;
using ::int64_t;
using ::int8_t;
using ::uint16_t;
using ::uint32_t;
using ::uint64_t;
using ::uint8_t;
using float16_t = half;
using float32_t = float;
using float64_t = double;
using chrono_t = float64_t;
using index_t = int64_t;
using string = std::string;
using wstring = std::wstring;

// One byte per value, so arrays of it are plain arrays (unlike std::vector<bool>).
class bool_t {
public:
    bool_t() = default;
    bool_t(bool iValue) : m_value(iValue ? 1 : 0) {}
    operator bool() const { return m_value != 0; }
    bool asBool() const { return m_value != 0; }

private:
    uint8_t m_value = 0;
};
static_assert(sizeof(bool_t) == 1);

// The codes are part of the file format.
enum PlainOldDataType {
    kBooleanPOD = 0,
    kUint8POD,
    kInt8POD,
    kUint16POD,
    kInt16POD,
    kUint32POD,
    kInt32POD,
    kUint64POD,
    kInt64POD,
    kFloat16POD,
    kFloat32POD,
    kFloat64POD,
    kStringPOD,
    kWstringPOD,
    kNumPlainOldDataTypes,
    kUnknownPOD = 127
};

// Bytes of one value in memory; strings count the size of the string object.
size_t PODNumBytes(PlainOldDataType iPod);
const char* PODName(PlainOldDataType iPod);

} // namespace Alembic::Util
