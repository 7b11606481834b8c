/*
 * Provides a value type for vectors of doubles that converts implicitly from Point3 and back,
 * rounding on the way back. The binary operators build new values and the compound ones assign
 * those results, so both forms give the same numbers. Lengths and normalisation rest on DotProd.
 * Indexing and the pointer conversions treat the three members as one run of doubles.
 */
#pragma once
// Three double-precision floats; all arithmetic in double.

#include "geometry/point3.h"
#include "geometry/shapecore_export.h"

#include <cmath>
#include <concepts>

class SHAPECORE_EXPORT DPoint3 {
public:
    // Keep this order with nothing in between: operator[] and the pointer conversions count from
    // &x.
    double x, y, z;

    // The class is still incomplete here, so the constants can be declared but not yet given
    // constexpr values.
    static const DPoint3 Origin;
    static const DPoint3 XAxis;
    static const DPoint3 YAxis;
    static const DPoint3 ZAxis;

    constexpr DPoint3() : x(0), y(0), z(0) {}
    constexpr DPoint3(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
    constexpr DPoint3(const Point3& p) : x(p.x), y(p.y), z(p.z) {}
    explicit DPoint3(const double* p) : x(p[0]), y(p[1]), z(p[2]) {}
    // A template so that assigning a braced list stays unambiguous.
    template <std::same_as<Point3> T>
    DPoint3& operator=(const T& p) {
        return *this = DPoint3(p);
    }
    // Rounds each component to float.
    constexpr operator Point3() const { return {float(x), float(y), float(z)}; }

    // Valid indices are 0 to 2; no range check.
    double& operator[](int i) { return (&x)[i]; }
    const double& operator[](int i) const { return (&x)[i]; }
    operator double*() { return &x; }
    operator const double*() const { return &x; }

    // Exact comparison: 0 equals -0, and a vector holding a NaN is unequal even to itself.
    constexpr bool operator==(const DPoint3& p) const { return x == p.x && y == p.y && z == p.z; }
    constexpr bool operator!=(const DPoint3& p) const { return !(*this == p); }
    // Tests each component on its own, so points up to eps * sqrt(3) apart can match. A NaN
    // component gives false.
    bool Equals(const DPoint3& p, double eps) const {
        return std::fabs(x - p.x) <= eps && std::fabs(y - p.y) <= eps && std::fabs(z - p.z) <= eps;
    }

    constexpr DPoint3 operator+(const DPoint3& p) const { return {x + p.x, y + p.y, z + p.z}; }
    constexpr DPoint3 operator-(const DPoint3& p) const { return {x - p.x, y - p.y, z - p.z}; }
    constexpr DPoint3 operator*(const DPoint3& p) const { return {x * p.x, y * p.y, z * p.z}; }
    constexpr DPoint3 operator/(const DPoint3& p) const { return {x / p.x, y / p.y, z / p.z}; }
    constexpr DPoint3 operator*(double f) const { return {x * f, y * f, z * f}; }
    // Multiplies by the reciprocal, so the last bit can differ from a true division. With f = 0 a
    // zero component becomes NaN, since 0 times infinity is NaN.
    constexpr DPoint3 operator/(double f) const { return *this * (1.0 / f); }
    constexpr DPoint3 operator-() const { return {-x, -y, -z}; }
    constexpr DPoint3 operator+() const { return *this; }

    // The right-hand side is computed in full before the assignment, so p may be this same object.
    DPoint3& operator+=(const DPoint3& p) { return *this = *this + p; }
    DPoint3& operator-=(const DPoint3& p) { return *this = *this - p; }
    DPoint3& operator*=(const DPoint3& p) { return *this = *this * p; }
    DPoint3& operator/=(const DPoint3& p) { return *this = *this / p; }
    DPoint3& operator+=(double f) { return *this = *this + DPoint3(f, f, f); }
    DPoint3& operator-=(double f) { return *this = *this - DPoint3(f, f, f); }
    DPoint3& operator*=(double f) { return *this = *this * f; }
    DPoint3& operator/=(double f) { return *this = *this / f; }

    constexpr double DotProd(const DPoint3& p) const { return x * p.x + y * p.y + z * p.z; }
    // As operators, % binds like * but ^ binds more loosely than + and ==, so a cross product
    // inside a larger expression needs parentheses.
    constexpr double operator%(const DPoint3& p) const { return DotProd(p); }
    // Right-handed: XAxis ^ YAxis gives ZAxis. Swapping the operands flips the sign.
    constexpr DPoint3 CrossProd(const DPoint3& p) const {
        return {y * p.z - z * p.y, z * p.x - x * p.z, x * p.y - y * p.x};
    }
    constexpr DPoint3 operator^(const DPoint3& p) const { return CrossProd(p); }
    constexpr double LengthSquared() const { return DotProd(*this); }
    double Length() const { return std::sqrt(LengthSquared()); }

    // A zero vector stays zero. Returns the length before scaling.
    double LengthUnify() {
        const double len = Length();
        // For (3, 4, 0) the length is 5 and the vector becomes (0.6, 0.8, 0). A NaN length fails
        // this test too and leaves the vector as it was.
        if (len > 0)
            *this *= 1.0 / len;
        return len;
    }
    DPoint3& Unify() {
        LengthUnify();
        return *this;
    }
    DPoint3 Normalize() const { return DPoint3(*this).Unify(); }

    // Index of the largest / smallest absolute component; a tie goes to the lowest index.
    int MaxComponent() const {
        int best = 0;
        for (int i = 1; i < 3; ++i)
            if (std::fabs((*this)[i]) > std::fabs((*this)[best]))
                best = i;
        return best;
    }
    int MinComponent() const {
        int best = 0;
        for (int i = 1; i < 3; ++i)
            if (std::fabs((*this)[i]) < std::fabs((*this)[best]))
                best = i;
        return best;
    }
};

// Defined inline so that several translation units can include the header without duplicate
// definitions.
inline constexpr DPoint3 DPoint3::Origin{0, 0, 0};
inline constexpr DPoint3 DPoint3::XAxis{1, 0, 0};
inline constexpr DPoint3 DPoint3::YAxis{0, 1, 0};
inline constexpr DPoint3 DPoint3::ZAxis{0, 0, 1};

constexpr DPoint3 operator*(double f, const DPoint3& p) {
    return p * f;
}
