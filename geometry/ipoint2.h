/*
 * Component-wise integer vector arithmetic, mostly constexpr. The binary operators hold the
 * arithmetic and the compound ones assign their result back, so a change to the former reaches
 * both. Sums, products and negation go through the Wrap helpers of arith.h, because overflow in
 * plain int arithmetic is undefined.
 */
#pragma once
// Two 32-bit signed integers: screen positions and sizes.

#include "geometry/arith.h"
#include "geometry/shapecore_export.h"

#include <cmath>

class SHAPECORE_EXPORT IPoint2 {
public:
    int x, y;

    // Only declared here, since the class is still incomplete at this point; the constexpr
    // definitions follow it.
    static const IPoint2 Origin;
    static const IPoint2 XAxis;
    static const IPoint2 YAxis;

    constexpr IPoint2() : x(0), y(0) {}
    constexpr IPoint2(int ax, int ay) : x(ax), y(ay) {}
    explicit IPoint2(const int* p) : x(p[0]), y(p[1]) {}

    // Every index other than 0 reads y.
    int& operator[](int i) { return i ? y : x; }
    const int& operator[](int i) const { return i ? y : x; }
    // The pointer addresses x and callers reach y as element 1, so the two members must stay
    // adjacent and in this order.
    operator int*() { return &x; }
    operator const int*() const { return &x; }

    constexpr bool operator==(const IPoint2& p) const { return x == p.x && y == p.y; }
    constexpr bool operator!=(const IPoint2& p) const { return !(*this == p); }

    constexpr IPoint2 operator+(const IPoint2& p) const {
        return {shapecore::WrapAdd(x, p.x), shapecore::WrapAdd(y, p.y)};
    }
    constexpr IPoint2 operator-(const IPoint2& p) const {
        return {shapecore::WrapSub(x, p.x), shapecore::WrapSub(y, p.y)};
    }
    constexpr IPoint2 operator*(const IPoint2& p) const {
        return {shapecore::WrapMul(x, p.x), shapecore::WrapMul(y, p.y)};
    }
    // Truncates toward zero, so -7 / 2 gives -3; both divisor components must be nonzero.
    constexpr IPoint2 operator/(const IPoint2& p) const { return {x / p.x, y / p.y}; }
    constexpr IPoint2 operator*(int f) const { return {shapecore::WrapMul(x, f), shapecore::WrapMul(y, f)}; }
    constexpr IPoint2 operator/(int f) const { return {x / f, y / f}; }
    constexpr IPoint2 operator-() const { return {shapecore::WrapNeg(x), shapecore::WrapNeg(y)}; }
    constexpr IPoint2 operator+() const { return *this; }

    // The right-hand side is computed into a temporary first, so p += p and p *= p work with the
    // old components.
    IPoint2& operator+=(const IPoint2& p) { return *this = *this + p; }
    IPoint2& operator-=(const IPoint2& p) { return *this = *this - p; }
    IPoint2& operator*=(const IPoint2& p) { return *this = *this * p; }
    IPoint2& operator/=(const IPoint2& p) { return *this = *this / p; }
    IPoint2& operator+=(int f) { return *this = *this + IPoint2(f, f); }
    IPoint2& operator-=(int f) { return *this = *this - IPoint2(f, f); }
    IPoint2& operator*=(int f) { return *this = *this * f; }
    IPoint2& operator/=(int f) { return *this = *this / f; }

    // Exact only while the sum fits an int: (46340, 0) with itself gives 2147395600, just under
    // 2^31.
    constexpr int DotProd(const IPoint2& p) const {
        return shapecore::WrapAdd(shapecore::WrapMul(x, p.x), shapecore::WrapMul(y, p.y));
    }
    constexpr int operator%(const IPoint2& p) const { return DotProd(p); }
    constexpr int LengthSquared() const { return DotProd(*this); }
    // Integer sum of squares, square root in double.
    float Length() const { return static_cast<float>(std::sqrt(static_cast<double>(LengthSquared()))); }

    // Index of the largest / smallest absolute component; a tie goes to y.
    int MaxComponent() const { return std::abs(double(x)) > std::abs(double(y)) ? 0 : 1; }
    // Comparing as doubles keeps the magnitude of the most negative int, which an int abs could
    // not represent.
    int MinComponent() const { return std::abs(double(x)) < std::abs(double(y)) ? 0 : 1; }
};

// Being inline, these can be defined in a header that several translation units include.
inline constexpr IPoint2 IPoint2::Origin{0, 0};
inline constexpr IPoint2 IPoint2::XAxis{1, 0};
inline constexpr IPoint2 IPoint2::YAxis{0, 1};

constexpr IPoint2 operator*(int f, const IPoint2& p) {
    return p * f;
}
