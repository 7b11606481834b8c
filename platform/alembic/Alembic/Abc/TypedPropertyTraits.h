/*
 * Describes each value type by a small struct of compile-time facts, which the typed samples and
 * properties take as their template parameter. No object of such a struct is needed, as all its
 * members are static or types. The data type decides whether a stored property matches, while the
 * interpretation is only recorded in metadata.
 */
#pragma once
// The value types of typed properties: plain data type, extent and interpretation.

#include "Alembic/Abc/Foundation.h"

namespace Alembic::Abc {

// VAL must occupy exactly EXTENT values of POD, because samples are passed on as untyped pointers.
// EXTENT must also fit the uint8_t that DataType stores, so at most 255. INTERP must be a string,
// never null, since its first character is read to see whether it is empty.
#define ALEMBIC_ABC_DECLARE_TYPE_TRAITS(VAL, POD, EXTENT, INTERP, PTDEF)                                     \
    struct PTDEF {                                                                                           \
        static constexpr PlainOldDataType pod_enum = POD;                                                    \
        static constexpr int extent = EXTENT;                                                                \
        using value_type = VAL;                                                                              \
        static const char* interpretation() { return INTERP; }                                               \
        static DataType dataType() { return DataType(POD, EXTENT); }                                         \
    }

// Single values have extent 1 and an empty interpretation, so creating such a property adds
// nothing to its metadata.
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(bool_t, kBooleanPOD, 1, "", BooleanTPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(uint8_t, kUint8POD, 1, "", Uint8TPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(int8_t, kInt8POD, 1, "", Int8TPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(uint16_t, kUint16POD, 1, "", Uint16TPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(int16_t, kInt16POD, 1, "", Int16TPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(uint32_t, kUint32POD, 1, "", Uint32TPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(int32_t, kInt32POD, 1, "", Int32TPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(uint64_t, kUint64POD, 1, "", Uint64TPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(int64_t, kInt64POD, 1, "", Int64TPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(float16_t, kFloat16POD, 1, "", Float16TPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(float32_t, kFloat32POD, 1, "", Float32TPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(float64_t, kFloat64POD, 1, "", Float64TPTraits);
// The extent counts strings, not characters: one std::string is one element, whatever its length.
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(std::string, kStringPOD, 1, "", StringTPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(std::wstring, kWstringPOD, 1, "", WstringTPTraits);

// From here several types share a data type. V2f, P2f and N2f are all two float32 values, told
// apart only by the interpretation.
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(V2i, kInt32POD, 2, "vector", V2iTPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(V2f, kFloat32POD, 2, "vector", V2fTPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(V2d, kFloat64POD, 2, "vector", V2dTPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(V3i, kInt32POD, 3, "vector", V3iTPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(V3f, kFloat32POD, 3, "vector", V3fTPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(V3d, kFloat64POD, 3, "vector", V3dTPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(P2f, kFloat32POD, 2, "point", P2fTPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(P2d, kFloat64POD, 2, "point", P2dTPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(P3f, kFloat32POD, 3, "point", P3fTPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(P3d, kFloat64POD, 3, "point", P3dTPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(N2f, kFloat32POD, 2, "normal", N2fTPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(N3f, kFloat32POD, 3, "normal", N3fTPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(N3d, kFloat64POD, 3, "normal", N3dTPTraits);
// A box is two corner points of three coordinates each, hence 6.
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(Box3f, kFloat32POD, 6, "box", Box3fTPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(Box3d, kFloat64POD, 6, "box", Box3dTPTraits);
// The extent is rows times columns: 3 x 3 = 9 here and 4 x 4 = 16 below, so one M44d takes 16 x 8
// = 128 bytes.
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(M33f, kFloat32POD, 9, "matrix", M33fTPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(M33d, kFloat64POD, 9, "matrix", M33dTPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(M44f, kFloat32POD, 16, "matrix", M44fTPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(M44d, kFloat64POD, 16, "matrix", M44dTPTraits);
// Same data type as C4f below, with only "quat" against "rgba" to separate them.
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(Quatf, kFloat32POD, 4, "quat", QuatfTPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(Quatd, kFloat64POD, 4, "quat", QuatdTPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(C3f, kFloat32POD, 3, "rgb", C3fTPTraits);
ALEMBIC_ABC_DECLARE_TYPE_TRAITS(C4f, kFloat32POD, 4, "rgba", C4fTPTraits);

} // namespace Alembic::Abc
