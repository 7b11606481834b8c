/*
 * A small value type that mixes freely with Point2 through implicit conversions both ways, and
 * that serves as the corner and vertex type of DBox2 and the line intersections. The compound
 * assignments are built on the binary operators, and Normalize, Unify and LengthUnify form one
 * chain in which only the last does the scaling.
 */
#pragma once
// Two double-precision floats; all arithmetic in double.

#include "geometry/point2.h"
#include "geometry/shapecore_export.h"

#include <cmath>
#include <concepts>

class SHAPECORE_EXPORT DPoint2 {
public:
    // x must stay first with y right behind it, because the pointer conversions hand out the
    // address of x.
    double x, y;

    static const DPoint2 Origin;
    static const DPoint2 XAxis;
    static const DPoint2 YAxis;

    constexpr DPoint2() : x(0), y(0) {}
    constexpr DPoint2(double ax, double ay) : x(ax), y(ay) {}
    // Widening is exact but restores no lost digits: 0.1f becomes about 0.1000000015, not 0.1.
    constexpr DPoint2(const Point2& p) : x(p.x), y(p.y) {}
    // Reads two doubles, so p must not be null. Being explicit, it keeps a bare pointer from
    // silently turning into a point.
    explicit DPoint2(const double* p) : x(p[0]), y(p[1]) {}
    // A template so that assigning a braced list stays unambiguous.
    template <std::same_as<Point2> T>
    DPoint2& operator=(const T& p) {
        // The conversion makes the right side a DPoint2, so this calls the copy assignment and not
        // the template again.
        return *this = DPoint2(p);
    }
    // Rounds each component to float.
    constexpr operator Point2() const { return {float(x), float(y)}; }

    // Every index other than 0 reads y.
    double& operator[](int i) { return i ? y : x; }
    const double& operator[](int i) const { return i ? y : x; }
    operator double*() { return &x; }
    operator const double*() const { return &x; }

    constexpr bool operator==(const DPoint2& p) const { return x == p.x && y == p.y; }
    constexpr bool operator!=(const DPoint2& p) const { return !(*this == p); }
    // Tests each axis by itself, not the distance: with eps 1, (0,0) and (1,1) are equal. A NaN
    // component gives false.
    bool Equals(const DPoint2& p, double eps) const {
        return std::fabs(x - p.x) <= eps && std::fabs(y - p.y) <= eps;
    }

    constexpr DPoint2 operator+(const DPoint2& p) const { return {x + p.x, y + p.y}; }
    constexpr DPoint2 operator-(const DPoint2& p) const { return {x - p.x, y - p.y}; }
    constexpr DPoint2 operator*(const DPoint2& p) const { return {x * p.x, y * p.y}; }
    constexpr DPoint2 operator/(const DPoint2& p) const { return {x / p.x, y / p.y}; }
    constexpr DPoint2 operator*(double f) const { return {x * f, y * f}; }
    // Multiplies by the reciprocal, so the last bit can differ from the component-wise division
    // above: 49 / 49.0 gives 0.9999999999999999 here and 1 there.
    constexpr DPoint2 operator/(double f) const { return *this * (1.0 / f); }
    constexpr DPoint2 operator-() const { return {-x, -y}; }
    constexpr DPoint2 operator+() const { return *this; }

    // The right side is computed in full before it is stored, so in this group p may be the point
    // itself.
    DPoint2& operator+=(const DPoint2& p) { return *this = *this + p; }
    DPoint2& operator-=(const DPoint2& p) { return *this = *this - p; }
    DPoint2& operator*=(const DPoint2& p) { return *this = *this * p; }
    DPoint2& operator/=(const DPoint2& p) { return *this = *this / p; }
    DPoint2& operator+=(double f) { return *this = *this + DPoint2(f, f); }
    DPoint2& operator-=(double f) { return *this = *this - DPoint2(f, f); }
    DPoint2& operator*=(double f) { return *this = *this * f; }
    DPoint2& operator/=(double f) { return *this = *this / f; }

    constexpr double DotProd(const DPoint2& p) const { return x * p.x + y * p.y; }
    constexpr double operator%(const DPoint2& p) const { return DotProd(p); }
    constexpr double LengthSquared() const { return DotProd(*this); }
    double Length() const { return std::sqrt(LengthSquared()); }

    // A zero vector stays zero. Returns the length before scaling.
    double LengthUnify() {
        const double len = Length();
        if (len > 0)
            *this *= 1.0 / len;
        return len;
    }
    DPoint2& Unify() {
        LengthUnify();
        return *this;
    }
    // Works on a copy and leaves this point unchanged, unlike Unify.
    DPoint2 Normalize() const { return DPoint2(*this).Unify(); }

    // Index of the largest / smallest absolute component; a tie goes to y.
    int MaxComponent() const { return std::fabs(x) > std::fabs(y) ? 0 : 1; }
    // For equal magnitudes such as (2,-2) this and MaxComponent both return 1, so the two need not
    // name different axes.
    int MinComponent() const { return std::fabs(x) < std::fabs(y) ? 0 : 1; }
};

// Defined after the class because a constant of the class's own type needs the complete type.
// inline lets the including files share one definition.
inline constexpr DPoint2 DPoint2::Origin{0, 0};
inline constexpr DPoint2 DPoint2::XAxis{1, 0};
inline constexpr DPoint2 DPoint2::YAxis{0, 1};

constexpr DPoint2 operator*(double f, const DPoint2& p) {
    return p * f;
}
