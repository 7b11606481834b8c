/*
 * Supplies a pair of floats with componentwise arithmetic, a dot product, lengths and
 * normalisation. The compound operators reuse the value-returning ones, which are constexpr and so
 * also serve for compile-time constants. Unify and Normalize both go through LengthUnify, which
 * alone tests for a zero length; the divisions do not.
 */
#pragma once
// Two single-precision floats: texture coordinates and 2D positions.

#include "geometry/arith.h"
#include "geometry/ipoint2.h"
#include "geometry/shapecore_export.h"

#include <cmath>

class SHAPECORE_EXPORT Point2 {
public:
    float x, y;

    static const Point2 Origin;
    static const Point2 XAxis;
    static const Point2 YAxis;

    constexpr Point2() : x(0), y(0) {}
    // Each argument is converted on its own, so mixed types such as Point2(1, 0.5) work.
    template <shapecore::Arithmetic A, shapecore::Arithmetic B>
    constexpr Point2(A ax, B ay) : x(static_cast<float>(ax)), y(static_cast<float>(ay)) {}
    constexpr Point2(const IPoint2& p) : x(static_cast<float>(p.x)), y(static_cast<float>(p.y)) {}
    // p must point to at least two readable floats.
    explicit Point2(const float* p) : x(p[0]), y(p[1]) {}

    // Every index other than 0 reads y.
    float& operator[](int i) { return i ? y : x; }
    const float& operator[](int i) const { return i ? y : x; }
    // Hands out the address of x and relies on y following it directly in memory. The pointer is
    // valid only as long as the point.
    operator float*() { return &x; }
    operator const float*() const { return &x; }

    Point2& Set(float ax, float ay) {
        x = ax;
        y = ay;
        return *this;
    }

    constexpr bool operator==(const Point2& p) const { return x == p.x && y == p.y; }
    constexpr bool operator!=(const Point2& p) const { return !(*this == p); }
    // The tolerance is inclusive and applies to each axis separately. A NaN component makes the
    // result false.
    bool Equals(const Point2& p, float eps) const {
        return std::fabs(x - p.x) <= eps && std::fabs(y - p.y) <= eps;
    }

    constexpr Point2 operator+(const Point2& p) const { return {x + p.x, y + p.y}; }
    constexpr Point2 operator-(const Point2& p) const { return {x - p.x, y - p.y}; }
    // Componentwise; the dot product is operator%.
    constexpr Point2 operator*(const Point2& p) const { return {x * p.x, y * p.y}; }
    constexpr Point2 operator/(const Point2& p) const { return {x / p.x, y / p.y}; }
    constexpr Point2 operator*(float f) const { return {x * f, y * f}; }
    // Multiplies by the reciprocal; no test for zero.
    constexpr Point2 operator/(float f) const { return *this * (1.0f / f); }
    constexpr Point2 operator-() const { return {-x, -y}; }
    constexpr Point2 operator+() const { return *this; }

    Point2& operator+=(const Point2& p) { return *this = *this + p; }
    Point2& operator-=(const Point2& p) { return *this = *this - p; }
    Point2& operator*=(const Point2& p) { return *this = *this * p; }
    Point2& operator/=(const Point2& p) { return *this = *this / p; }
    Point2& operator+=(float f) { return *this = *this + Point2(f, f); }
    Point2& operator-=(float f) { return *this = *this - Point2(f, f); }
    Point2& operator*=(float f) { return *this = *this * f; }
    Point2& operator/=(float f) { return *this = *this / f; }

    constexpr float DotProd(const Point2& p) const { return x * p.x + y * p.y; }
    constexpr float operator%(const Point2& p) const { return DotProd(p); }
    constexpr float LengthSquared() const { return DotProd(*this); }
    // Single precision throughout.
    float Length() const { return std::sqrt(LengthSquared()); }

    // Length in double; a zero vector stays zero. Returns the length before scaling.
    float LengthUnify() {
        // Widened before squaring, so components near 1e20, whose squares overflow a float, still
        // give a usable length. (3, 4) returns 5 and becomes (0.6, 0.8).
        const double len = std::sqrt(double(x) * x + double(y) * y);
        if (len > 0) {
            const double inv = 1.0 / len;
            x = static_cast<float>(x * inv);
            y = static_cast<float>(y * inv);
        }
        return static_cast<float>(len);
    }
    Point2& Unify() {
        LengthUnify();
        return *this;
    }
    // A zero vector normalises to zero.
    Point2 Normalize() const { return Point2(*this).Unify(); }

    // Index of the largest / smallest absolute component; a tie goes to y.
    int MaxComponent() const { return std::fabs(x) > std::fabs(y) ? 0 : 1; }
    // Because the comparison is strict, (2, -2) gives 1 here and in MaxComponent alike.
    int MinComponent() const { return std::fabs(x) < std::fabs(y) ? 0 : 1; }
};

// The constants are defined outside the class because the type is still incomplete within its own
// body.
inline constexpr Point2 Point2::Origin{0, 0};
inline constexpr Point2 Point2::XAxis{1, 0};
inline constexpr Point2 Point2::YAxis{0, 1};

constexpr Point2 operator*(float f, const Point2& p) {
    return p * f;
}
