#include "ormundlib/value/ValTypes.h"

#include <array>

namespace NOMD {

namespace {
constexpr std::array<const char*, 16> kTypeNames = {
    "none",   "table",   "int",     "float", "double", "string",   "bool",     "ints",
    "floats", "doubles", "strings", "bools", "box3d",  "vector3d", "matrix3d", "box2d"};
constexpr std::array<const char*, 5> kPropNames = {"noProp", "none", "addDefault", "discreet",
                                                   "alwaysUpdate"};
constexpr std::array<const char*, 7> kPrimNames = {"Default", "Vertex", "Edge",       "Triangle",
                                                   "Polygon", "Island", "IslandGroup"};
constexpr const char* kUnknown = "unknown";
} // namespace

const char* TypeName(VALTYPES type) {
    const auto i = static_cast<unsigned>(type);
    return i < kTypeNames.size() ? kTypeNames[i] : kUnknown;
}

VALTYPES NameToType(const std::string& name) {
    for (std::size_t i = 0; i < kTypeNames.size(); ++i)
        if (name == kTypeNames[i])
            return VALTYPES(i);
    return VT_UNKNOWN;
}

const char* PropName(VALPROPS position) {
    const auto i = static_cast<unsigned>(position);
    return i < kPropNames.size() ? kPropNames[i] : kUnknown;
}

VALPROPS NameToProp(const std::string& name) {
    for (std::size_t i = 0; i < kPropNames.size(); ++i)
        if (name == kPropNames[i])
            return VALPROPS(1 << i);
    return VALPROPS(0);
}

std::string PrimTypeName(PRIMTYPES type) {
    const auto i = static_cast<unsigned>(type);
    return i >= 1 && i < kPrimNames.size() ? kPrimNames[i] : kPrimNames[0];
}

PRIMTYPES NameToPrimType(const std::string& name) {
    for (std::size_t i = 1; i < kPrimNames.size(); ++i)
        if (name == kPrimNames[i])
            return PRIMTYPES(i);
    return PRIM_DEFAULT;
}

} // namespace NOMD
