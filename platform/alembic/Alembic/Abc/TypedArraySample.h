/*
 * Puts a typed face on the untyped array view. The constructors fill in the data type from the
 * traits and turn a count, a shape or a vector into dimensions, and the accessors cast the stored
 * pointer back. Nothing is copied or owned, so the caller's values must stay alive and in place
 * for as long as the sample is read.
 */
#pragma once
// A borrowed array of typed values. A default-constructed one has no shape (rank 0): no property
// takes it, and schemas read it as "not given", as they do one built from an empty vector, which
// carries no data.

#include "Alembic/Abc/TypedPropertyTraits.h"

#include <vector>

namespace Alembic::Abc {

// Has no members of its own, so it can be passed as an ArraySample without losing anything.
template <class TRAITS>
class TypedArraySample : public ArraySample {
public:
    using traits_type = TRAITS;
    using value_type = typename TRAITS::value_type;

    // The data type is set even though there is no data, so the null pointer is what makes valid()
    // false.
    TypedArraySample() : ArraySample(nullptr, TRAITS::dataType(), Dimensions()) {}
    // Counts whole elements, not plain values: four V3f give a size of 4, although they hold 12
    // floats.
    TypedArraySample(const value_type* iValues, size_t iNumValues)
        : ArraySample(iValues, TRAITS::dataType(), Dimensions(iNumValues)) {}
    // For shapes of more than one dimension. size() follows iDims, so iValues must point at that
    // many elements.
    TypedArraySample(const value_type* iValues, const Dimensions& iDims)
        : ArraySample(iValues, TRAITS::dataType(), iDims) {}
    // data() of an empty vector need not be null, so null is passed explicitly to make valid()
    // false. The shape still has one dimension of length 0, unlike the default sample's. The
    // constructor is implicit, and a sample made from a temporary vector must not outlive it.
    TypedArraySample(const std::vector<value_type>& iVector)
        : ArraySample(iVector.empty() ? nullptr : iVector.data(), TRAITS::dataType(),
                      Dimensions(iVector.size())) {}

    // The cast is right because the constructors accept only value_type pointers. Null when the
    // sample has no data.
    const value_type* get() const { return static_cast<const value_type*>(getData()); }
    // No bounds check: i must be below size(), and the sample must hold data.
    const value_type& operator[](size_t i) const { return get()[i]; }
};

// Names one sample type per traits struct, the same structs that the typed array properties use,
// so each alias is the sample_type of its property.
#define ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(NAME, TRAITS) using NAME = TypedArraySample<TRAITS>

ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(BoolArraySample, BooleanTPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(UcharArraySample, Uint8TPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(CharArraySample, Int8TPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(UInt16ArraySample, Uint16TPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(Int16ArraySample, Int16TPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(UInt32ArraySample, Uint32TPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(Int32ArraySample, Int32TPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(UInt64ArraySample, Uint64TPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(Int64ArraySample, Int64TPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(HalfArraySample, Float16TPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(FloatArraySample, Float32TPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(DoubleArraySample, Float64TPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(StringArraySample, StringTPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(WstringArraySample, WstringTPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(V2iArraySample, V2iTPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(V2fArraySample, V2fTPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(V2dArraySample, V2dTPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(V3iArraySample, V3iTPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(V3fArraySample, V3fTPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(V3dArraySample, V3dTPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(P2fArraySample, P2fTPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(P2dArraySample, P2dTPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(P3fArraySample, P3fTPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(P3dArraySample, P3dTPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(N2fArraySample, N2fTPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(N3fArraySample, N3fTPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(N3dArraySample, N3dTPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(Box3fArraySample, Box3fTPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(Box3dArraySample, Box3dTPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(M33fArraySample, M33fTPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(M33dArraySample, M33dTPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(M44fArraySample, M44fTPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(M44dArraySample, M44dTPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(QuatfArraySample, QuatfTPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(QuatdArraySample, QuatdTPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(C3fArraySample, C3fTPTraits);
ALEMBIC_ABC_DECLARE_ARRAY_SAMPLE(C4fArraySample, C4fTPTraits);

} // namespace Alembic::Abc
