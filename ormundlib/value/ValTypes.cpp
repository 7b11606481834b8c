/*
 * Maps the enumerations for types, properties and primitive kinds to their names and back. Each
 * table is indexed by the enumerator or bit position, so its order is part of the mapping, and
 * names without a match fall back to a default result.
 */
#include "ormundlib/value/ValTypes.h"

#include <array>

namespace NOMD {

namespace {
// Position equals the VALTYPES value, so a new type needs its name at the same place and a larger
// array size.
constexpr std::array<const char*, 16> kTypeNames = {
    "none",   "table",   "int",     "float", "double", "string",   "bool",     "ints",
    "floats", "doubles", "strings", "bools", "box3d",  "vector3d", "matrix3d", "box2d"};
constexpr std::array<const char*, 5> kPropNames = {"noProp", "none", "addDefault", "discreet",
                                                   "alwaysUpdate"};
constexpr std::array<const char*, 7> kPrimNames = {"Default", "Vertex", "Edge",       "Triangle",
                                                   "Polygon", "Island", "IslandGroup"};
constexpr const char* kUnknown = "unknown";

// Position of the name in the table from position `from` on, or -1.
template <std::size_t N>
int IndexOf(const std::array<const char*, N>& names, const std::string& name, std::size_t from = 0) {
    for (std::size_t i = from; i < N; ++i)
        if (name == names[i])
            return int(i);
    return -1;
}
} // namespace

const char* TypeName(VALTYPES type) {
    // A negative value becomes a large unsigned one and so fails the range check too.
    const auto i = static_cast<unsigned>(type);
    return i < kTypeNames.size() ? kTypeNames[i] : kUnknown;
}

VALTYPES NameToType(const std::string& name) {
    const int i = IndexOf(kTypeNames, name);
    return i < 0 ? VT_UNKNOWN : VALTYPES(i);
}

// Takes a bit position, not a mask: position 3 gives "discreet".
const char* PropName(VALPROPS position) {
    const auto i = static_cast<unsigned>(position);
    return i < kPropNames.size() ? kPropNames[i] : kUnknown;
}

VALPROPS NameToProp(const std::string& name) {
    const int i = IndexOf(kPropNames, name);
    // The position becomes a bit, so "discreet" at 3 gives 8; an unknown name gives 0, which
    // changes nothing when combined by '|'.
    return i < 0 ? VALPROPS(0) : VALPROPS(1 << i);
}

std::string PrimTypeName(PRIMTYPES type) {
    const auto i = static_cast<unsigned>(type);
    // Zero and values out of range both read as "Default".
    return i >= 1 && i < kPrimNames.size() ? kPrimNames[i] : kPrimNames[0];
}

PRIMTYPES NameToPrimType(const std::string& name) {
    const int i = IndexOf(kPrimNames, name, 1); // "Default" itself is no match
    return i < 0 ? PRIM_DEFAULT : PRIMTYPES(i);
}

} // namespace NOMD
