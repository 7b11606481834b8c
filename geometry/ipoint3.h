/*
 * Integer arithmetic on three components, with dot and cross products and a search for the
 * dominant axis. As in IPoint2, the compound operators are built on the binary ones, and
 * everything except division goes through the Wrap helpers instead of plain int operators.
 * LengthSquared and Length both rest on DotProd and so share its range.
 */
#pragma once
// Three 32-bit signed integers.

#include "geometry/arith.h"
#include "geometry/shapecore_export.h"

#include <cmath>

class SHAPECORE_EXPORT IPoint3 {
public:
    // Indexing and the pointer conversions step from the address of x, so these three must stay
    // consecutive and in this order, with nothing inserted between them.
    int x, y, z;

    static const IPoint3 Origin;
    static const IPoint3 XAxis;
    static const IPoint3 YAxis;
    static const IPoint3 ZAxis;

    constexpr IPoint3() : x(0), y(0), z(0) {}
    constexpr IPoint3(int ax, int ay, int az) : x(ax), y(ay), z(az) {}
    explicit IPoint3(const int* p) : x(p[0]), y(p[1]), z(p[2]) {}

    // Valid indices are 0 to 2; no range check.
    int& operator[](int i) { return (&x)[i]; }
    const int& operator[](int i) const { return (&x)[i]; }
    operator int*() { return &x; }
    operator const int*() const { return &x; }

    constexpr bool operator==(const IPoint3& p) const { return x == p.x && y == p.y && z == p.z; }
    constexpr bool operator!=(const IPoint3& p) const { return !(*this == p); }

    constexpr IPoint3 operator+(const IPoint3& p) const {
        using namespace shapecore;
        return {WrapAdd(x, p.x), WrapAdd(y, p.y), WrapAdd(z, p.z)};
    }
    constexpr IPoint3 operator-(const IPoint3& p) const {
        using namespace shapecore;
        return {WrapSub(x, p.x), WrapSub(y, p.y), WrapSub(z, p.z)};
    }
    constexpr IPoint3 operator*(const IPoint3& p) const {
        using namespace shapecore;
        return {WrapMul(x, p.x), WrapMul(y, p.y), WrapMul(z, p.z)};
    }
    // Each quotient truncates toward zero, and no component of p may be zero.
    constexpr IPoint3 operator/(const IPoint3& p) const { return {x / p.x, y / p.y, z / p.z}; }
    // Spreads f over three components and reuses the component-wise product, so the overflow
    // handling stays in one place.
    constexpr IPoint3 operator*(int f) const { return *this * IPoint3(f, f, f); }
    constexpr IPoint3 operator/(int f) const { return {x / f, y / f, z / f}; }
    constexpr IPoint3 operator-() const {
        using namespace shapecore;
        return {WrapNeg(x), WrapNeg(y), WrapNeg(z)};
    }
    constexpr IPoint3 operator+() const { return *this; }

    IPoint3& operator+=(const IPoint3& p) { return *this = *this + p; }
    IPoint3& operator-=(const IPoint3& p) { return *this = *this - p; }
    IPoint3& operator*=(const IPoint3& p) { return *this = *this * p; }
    IPoint3& operator/=(const IPoint3& p) { return *this = *this / p; }
    // Adds the same amount to each component; it is not a move along the vector's own direction.
    IPoint3& operator+=(int f) { return *this = *this + IPoint3(f, f, f); }
    IPoint3& operator-=(int f) { return *this = *this - IPoint3(f, f, f); }
    IPoint3& operator*=(int f) { return *this = *this * f; }
    IPoint3& operator/=(int f) { return *this = *this / f; }

    // Exact only while the total fits an int. For a vector dotted with itself, three equal
    // components fit up to 26754, giving 2147329548; 26755 already exceeds the range.
    constexpr int DotProd(const IPoint3& p) const {
        using namespace shapecore;
        return WrapAdd(WrapAdd(WrapMul(x, p.x), WrapMul(y, p.y)), WrapMul(z, p.z));
    }
    constexpr int operator%(const IPoint3& p) const { return DotProd(p); }
    // Right-handed: XAxis ^ YAxis is ZAxis, and swapping the operands negates the result.
    constexpr IPoint3 CrossProd(const IPoint3& p) const {
        using namespace shapecore;
        return {WrapSub(WrapMul(y, p.z), WrapMul(z, p.y)), WrapSub(WrapMul(z, p.x), WrapMul(x, p.z)),
                WrapSub(WrapMul(x, p.y), WrapMul(y, p.x))};
    }
    constexpr IPoint3 operator^(const IPoint3& p) const { return CrossProd(p); }
    constexpr int LengthSquared() const { return DotProd(*this); }
    // Integer sum of squares, converted to float, square root in single precision.
    float Length() const { return std::sqrt(static_cast<float>(LengthSquared())); }

    // Index of the largest / smallest absolute component; a tie goes to the lowest index.
    int MaxComponent() const {
        // The strict comparison lets a later component win only when it is larger, so (-5, 5, 2)
        // gives 0. IPoint2 resolves ties the other way, to its last component.
        int best = 0;
        for (int i = 1; i < 3; ++i)
            if (std::abs(double((*this)[i])) > std::abs(double((*this)[best])))
                best = i;
        return best;
    }
    // The same scan for the smallest: (4, -1, 1) gives 1, because z merely ties with y.
    int MinComponent() const {
        int best = 0;
        for (int i = 1; i < 3; ++i)
            if (std::abs(double((*this)[i])) < std::abs(double((*this)[best])))
                best = i;
        return best;
    }
};

inline constexpr IPoint3 IPoint3::Origin{0, 0, 0};
inline constexpr IPoint3 IPoint3::XAxis{1, 0, 0};
inline constexpr IPoint3 IPoint3::YAxis{0, 1, 0};
inline constexpr IPoint3 IPoint3::ZAxis{0, 0, 1};

// Lets the scalar stand on the left; the member operator covers only point * int.
constexpr IPoint3 operator*(int f, const IPoint3& p) {
    return p * f;
}
