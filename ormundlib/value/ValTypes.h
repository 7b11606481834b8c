#pragma once
// Type codes, property bits and primitive kinds of the value tree, with their names.

#include "ormundlib/uvsolve_export.h"

#include <string>

namespace NOMD {

// The code is also the index of the type's name and of its storage alternative in CVal.
enum VALTYPES : int {
    VT_NONE = 0,
    VT_TABLE = 1,
    VT_INT = 2,
    VT_FLOAT = 3,
    VT_DOUBLE = 4,
    VT_STRING = 5,
    VT_BOOL = 6,
    VT_INTS = 7,
    VT_FLOATS = 8,
    VT_DOUBLES = 9,
    VT_STRINGS = 10,
    VT_BOOLS = 11,
    VT_BOX3D = 12,
    VT_VECTOR3D = 13,
    VT_MATRIX3D = 14,
    VT_BOX2D = 15,
    VT_UNKNOWN = 16, // what NameToType gives for a name it does not know
};

enum VALPROPS : int {
    noProp = 1,
    none = 2,
    addDefault = 4,
    discreet = 8,
    alwaysUpdate = 16,
};

constexpr VALPROPS operator|(VALPROPS a, VALPROPS b) {
    return VALPROPS(int(a) | int(b));
}
constexpr VALPROPS operator&(VALPROPS a, VALPROPS b) {
    return VALPROPS(int(a) & int(b));
}

enum PRIMTYPES : int {
    PRIM_DEFAULT = 0,
    PRIM_VERTEX = 1,
    PRIM_EDGE = 2,
    PRIM_TRIANGLE = 3,
    PRIM_POLYGON = 4,
    PRIM_ISLAND = 5,
    PRIM_ISLANDGROUP = 6,
};

// Name of a type code; "unknown" for any code outside 0..15.
UVSOLVE_EXPORT const char* TypeName(VALTYPES type);
// Exact, case-sensitive lookup; VT_UNKNOWN when no name matches.
UVSOLVE_EXPORT VALTYPES NameToType(const std::string& name);
// Name of the property at a bit position (0..4); "unknown" outside.
UVSOLVE_EXPORT const char* PropName(VALPROPS position);
// The property value (1 << position) of a name; 0 when no name matches.
UVSOLVE_EXPORT VALPROPS NameToProp(const std::string& name);
UVSOLVE_EXPORT std::string PrimTypeName(PRIMTYPES type);
UVSOLVE_EXPORT PRIMTYPES NameToPrimType(const std::string& name);

} // namespace NOMD
