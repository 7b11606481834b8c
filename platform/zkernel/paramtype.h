#pragma once
// Type codes of parameters and of published-function values. Table types add TYPE_TAB; a value passed
// by value adds TYPE_BY_VAL.

using ParamType2 = int;

inline constexpr ParamType2 TYPE_FLOAT = 0;
inline constexpr ParamType2 TYPE_INT = 1;
inline constexpr ParamType2 TYPE_RGBA = 2; // colour
inline constexpr ParamType2 TYPE_POINT3 = 3;
inline constexpr ParamType2 TYPE_BOOL = 4; // integer-sized Boolean
inline constexpr ParamType2 TYPE_ANGLE = 5;
inline constexpr ParamType2 TYPE_PCNT_FRAC = 6;
inline constexpr ParamType2 TYPE_WORLD = 7;
inline constexpr ParamType2 TYPE_STRING = 8;
inline constexpr ParamType2 TYPE_FILENAME = 9;
inline constexpr ParamType2 TYPE_TIMEVALUE = 12;
inline constexpr ParamType2 TYPE_MTL = 14;
inline constexpr ParamType2 TYPE_TEXMAP = 15;
inline constexpr ParamType2 TYPE_BITMAP = 16;
inline constexpr ParamType2 TYPE_INODE = 17;
inline constexpr ParamType2 TYPE_REFTARG = 18;
inline constexpr ParamType2 TYPE_INDEX = 19; // zero-based inside the host, one-based in scripts
inline constexpr ParamType2 TYPE_MATRIX3 = 20;
inline constexpr ParamType2 TYPE_PBLOCK2 = 21;
inline constexpr ParamType2 TYPE_POINT4 = 22;
inline constexpr ParamType2 TYPE_FRGBA = 23; // colour with alpha
inline constexpr ParamType2 TYPE_POINT2 = 30;
inline constexpr ParamType2 TYPE_ENUM = 45;
inline constexpr ParamType2 TYPE_BITARRAY = 51; // a BitArray, passed by pointer
inline constexpr ParamType2 TYPE_CLASS = 52;    // a class descriptor
inline constexpr ParamType2 TYPE_MESH = 53;     // a triangle Mesh, passed by pointer
inline constexpr ParamType2 TYPE_VALUE = 64;    // a script value, handed over as it is
inline constexpr ParamType2 TYPE_VOID = 46;
inline constexpr ParamType2 TYPE_TSTR = 57;       // a host string object
inline constexpr ParamType2 TYPE_INTERFACE = 59;  // a published interface of an object
inline constexpr ParamType2 TYPE_STRING_ALT = 61; // the second string form scripts may answer with
inline constexpr ParamType2 TYPE_FPVALUE = 63;    // a value that carries its own type
inline constexpr ParamType2 TYPE_bool = 66;       // one-byte Boolean
inline constexpr ParamType2 TYPE_INT64 = 68;      // a 64-bit integer
inline constexpr ParamType2 TYPE_DWORD = TYPE_INT64;

inline constexpr ParamType2 TYPE_TAB = 0x800;
// By reference: the value points at the caller's storage, which the callee reads and writes.
inline constexpr ParamType2 TYPE_BR = 0x1000;
inline constexpr ParamType2 TYPE_BY_VAL = 0x2000;
inline constexpr ParamType2 TYPE_TSTR_BV = TYPE_TSTR | TYPE_BY_VAL;

// The type without its table and passing flags.
constexpr ParamType2 BaseType(ParamType2 type) {
    return type & ~(TYPE_TAB | TYPE_BR | TYPE_BY_VAL | 0x4000);
}
constexpr bool IsTabType(ParamType2 type) {
    return (type & TYPE_TAB) != 0;
}
constexpr bool IsByRefType(ParamType2 type) {
    return (type & TYPE_BR) != 0;
}
constexpr bool IsStringType(ParamType2 type) {
    const ParamType2 base = BaseType(type);
    return base == TYPE_STRING || base == TYPE_FILENAME || base == TYPE_TSTR || base == TYPE_STRING_ALT;
}
