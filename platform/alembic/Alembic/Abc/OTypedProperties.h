/*
 * Binds the untyped scalar and array properties to one C++ value type, described by a traits
 * struct. On creation the traits supply the data type, and their interpretation is added to the
 * caller's metadata. On wrapping, the existing header is compared with the traits instead. set()
 * then accepts only the matching value or sample type and passes it on to the untyped base. The
 * aliases at the end name a scalar and an array class for each traits struct.
 */
#pragma once
// Properties of one value type, which record its interpretation in their metadata.

#include "Alembic/Abc/OSimpleProperty.h"
#include "Alembic/Abc/TypedArraySample.h"

#include <sstream>

namespace Alembic::Abc {

namespace detail {

// Reads only the metadata out of the arguments and returns it with the interpretation added. The
// constructors pass the result on as a fourth argument, next to the originals, which still carry
// the time sampling and policy. It starts from the caller's pairs, so they travel along, but a
// caller's own "interpretation" is overwritten when the type has one.
inline MetaData WithInterpretation(const Argument& iArg0, const Argument& iArg1, const Argument& iArg2,
                                   const char* iInterpretation) {
    MetaData md = GetArguments(ErrorHandler::kThrowPolicy, iArg0, iArg1, iArg2).getMetaData();
    // Plain numbers and strings have no interpretation. Setting an empty one would still add the
    // key, and would wipe out a value the caller gave under it.
    if (iInterpretation[0] != '\0')
        md.set("interpretation", iInterpretation);
    return md;
}

// Wrapping an existing property as another type than it holds is an error.
template <class TRAITS>
void CheckTypeMatches(const PropertyHeader& iHeader, bool iArray) {
    // Only the kind, plain type and extent count. The interpretation is not compared, so a
    // property written as V3f can be wrapped as P3f.
    if (iHeader.isArray() == iArray && iHeader.getDataType() == TRAITS::dataType())
        return;
    // Wrapping a three-float property as V2f, for example, reads "Property P holds float32_t[3],
    // not float32_t[2]".
    std::ostringstream os;
    os << "Property " << iHeader.getName() << " holds " << (iHeader.isArray() ? "an array of " : "")
       << iHeader.getDataType() << ", not " << (iArray ? "an array of " : "") << TRAITS::dataType();
    ABCA_THROW(os.str());
}

} // namespace detail

// Adds no state to the untyped property, just compile-time knowledge of the value type.
template <class TRAITS>
class OTypedScalarProperty : public OScalarProperty {
public:
    using traits_type = TRAITS;
    using value_type = typename TRAITS::value_type;

    static const char* getInterpretation() { return TRAITS::interpretation(); }
    // Lets a caller test a header before wrapping, with the same rule as CheckTypeMatches: a
    // float32 header of extent 3 matches V3f, P3f, N3f and C3f alike.
    static bool matches(const PropertyHeader& iHeader) {
        return iHeader.isScalar() && iHeader.getDataType() == TRAITS::dataType();
    }

    OTypedScalarProperty() = default;
    // Arguments: metadata, a time sampling (index or pointer) and an error policy.
    OTypedScalarProperty(OCompoundProperty iParent, const std::string& iName,
                         const Argument& iArg0 = Argument(), const Argument& iArg1 = Argument(),
                         const Argument& iArg2 = Argument())
        : OScalarProperty(iParent, iName, TRAITS::dataType(), iArg0, iArg1, iArg2,
                          detail::WithInterpretation(iArg0, iArg1, iArg2, TRAITS::interpretation())) {}
    // Throws when the property holds another type.
    OTypedScalarProperty(AbcA::ScalarPropertyWriterPtr iPtr, WrapExistingFlag iFlag,
                         const Argument& iArg0 = Argument())
        : OScalarProperty(iPtr, iFlag, iArg0) {
        // A null writer has no header to check and simply gives an invalid property. The base is
        // already built here, so a mismatch is handled under the policy from iArg0.
        if (iPtr)
            safeCall(*this, "OTypedScalarProperty::OTypedScalarProperty()",
                     [&] { detail::CheckTypeMatches<TRAITS>(iPtr->getHeader(), false); });
    }

    // Hides the untyped set(). The value's address is passed on as is, so value_type must be laid
    // out as extent values of the plain type: three floats for V3f, one std::string object for a
    // string.
    void set(const value_type& iValue) { OScalarProperty::set(&iValue); }
};

template <class TRAITS>
class OTypedArrayProperty : public OArrayProperty {
public:
    using traits_type = TRAITS;
    using value_type = typename TRAITS::value_type;
    using sample_type = TypedArraySample<TRAITS>;

    static const char* getInterpretation() { return TRAITS::interpretation(); }
    // As for scalars, but the header must be an array's. A scalar of the same data type does not
    // match.
    static bool matches(const PropertyHeader& iHeader) {
        return iHeader.isArray() && iHeader.getDataType() == TRAITS::dataType();
    }

    OTypedArrayProperty() = default;
    OTypedArrayProperty(OCompoundProperty iParent, const std::string& iName,
                        const Argument& iArg0 = Argument(), const Argument& iArg1 = Argument(),
                        const Argument& iArg2 = Argument())
        : OArrayProperty(iParent, iName, TRAITS::dataType(), iArg0, iArg1, iArg2,
                         detail::WithInterpretation(iArg0, iArg1, iArg2, TRAITS::interpretation())) {}
    OTypedArrayProperty(AbcA::ArrayPropertyWriterPtr iPtr, WrapExistingFlag iFlag,
                        const Argument& iArg0 = Argument())
        : OArrayProperty(iPtr, iFlag, iArg0) {
        // iPtr was copied into the base, not moved, so it can still be read here.
        if (iPtr)
            safeCall(*this, "OTypedArrayProperty::OTypedArrayProperty()",
                     [&] { detail::CheckTypeMatches<TRAITS>(iPtr->getHeader(), true); });
    }

    // Hides the untyped overload, so a sample of another type does not compile. A std::vector of
    // value_type can be passed directly, as it converts to sample_type.
    void set(const sample_type& iSample) { OArrayProperty::set(iSample); }
};

// With V3f this declares OV3fProperty and OV3fArrayProperty. The closing semicolon is left to the
// place of use.
#define ALEMBIC_ABC_DECLARE_PROPERTIES(NAME, TRAITS)                                                         \
    using O##NAME##Property = OTypedScalarProperty<TRAITS>;                                                  \
    using O##NAME##ArrayProperty = OTypedArrayProperty<TRAITS>

ALEMBIC_ABC_DECLARE_PROPERTIES(Bool, BooleanTPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(Uchar, Uint8TPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(Char, Int8TPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(UInt16, Uint16TPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(Int16, Int16TPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(UInt32, Uint32TPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(Int32, Int32TPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(UInt64, Uint64TPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(Int64, Int64TPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(Half, Float16TPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(Float, Float32TPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(Double, Float64TPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(String, StringTPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(Wstring, WstringTPTraits);
// Types from here on carry an interpretation. V3f, P3f, N3f and C3f all store three floats, yet
// each has its own traits struct and therefore its own property class.
ALEMBIC_ABC_DECLARE_PROPERTIES(V2i, V2iTPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(V2f, V2fTPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(V2d, V2dTPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(V3i, V3iTPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(V3f, V3fTPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(V3d, V3dTPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(P2f, P2fTPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(P2d, P2dTPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(P3f, P3fTPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(P3d, P3dTPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(N2f, N2fTPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(N3f, N3fTPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(N3d, N3dTPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(Box3f, Box3fTPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(Box3d, Box3dTPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(M33f, M33fTPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(M33d, M33dTPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(M44f, M44fTPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(M44d, M44dTPTraits);
// Quatf and C4f share a layout of four floats, so a header of one passes matches() for the other.
// Compare the interpretation in the metadata where the difference matters.
ALEMBIC_ABC_DECLARE_PROPERTIES(Quatf, QuatfTPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(Quatd, QuatdTPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(C3f, C3fTPTraits);
ALEMBIC_ABC_DECLARE_PROPERTIES(C4f, C4fTPTraits);

} // namespace Alembic::Abc
