/*
 * Provides 2D vector arithmetic whose divisions are guarded: a divisor with magnitude below
 * kTinyDivisor leaves the vector as it is instead of producing infinities. The in-place forms
 * change the object and return a reference to it, except NormalizeInPlace, which returns the norm.
 * Equality and the null test are exact, without a tolerance.
 */
#pragma once
// 2D vector of doubles: UV and packing coordinates.

#include "ormundlib/math/MathConst.h"
#include "ormundlib/uvsolve_export.h"

#include <cmath>

namespace NOMD {

class UVSOLVE_EXPORT CVector2 {
public:
    double x, y;

    constexpr CVector2(double x_ = 0, double y_ = 0) : x(x_), y(y_) {}

    bool operator==(const CVector2& u) const { return x == u.x && y == u.y; }
    CVector2 operator+(const CVector2& u) const { return {x + u.x, y + u.y}; }
    CVector2 operator-(const CVector2& u) const { return {x - u.x, y - u.y}; }
    CVector2 operator*(double d) const { return {x * d, y * d}; }
    CVector2 operator/(double d) const {
        // A NaN divisor is not below the threshold, so it goes through and gives NaN; operator/=
        // tests the other way round and leaves the vector alone.
        return std::fabs(d) < kTinyDivisor ? *this : CVector2(x / d, y / d);
    }
    const CVector2& operator+=(const CVector2& u) {
        x += u.x;
        y += u.y;
        return *this;
    }
    CVector2& operator*=(double d) {
        x *= d;
        y *= d;
        return *this;
    }
    CVector2& operator/=(double d) {
        if (std::fabs(d) > kTinyDivisor) {
            x /= d;
            y /= d;
        }
        return *this;
    }
    // Dot product.
    double operator,(const CVector2& u) const { return x * u.x + y * u.y; }

    void Set(double x_, double y_) {
        x = x_;
        y = y_;
    }
    double Norm() const { return std::sqrt(x * x + y * y); }
    double NormSquared() const { return x * x + y * y; }
    // Signed, so the order matters: (1, 0) with (0, 1) gives 1, swapped it gives -1.
    double Cross(const CVector2& u) const { return x * u.y - y * u.x; }
    CVector2 Negate() const { return {-x, -y}; }
    const CVector2& NegateInPlace() {
        x = -x;
        y = -y;
        return *this;
    }
    bool IsNull() const { return x == 0 && y == 0; }
    bool HasNAN() const { return std::isnan(x) || std::isnan(y); }
    // Infinite components pass: the test is against the largest finite double, not infinity.
    bool IsFinite() const {
        return !HasNAN() && std::fabs(x) != kLargestDouble && std::fabs(y) != kLargestDouble;
    }
    // A null vector stays unchanged and returns 0; one with a NaN component stays unchanged and
    // returns NaN.
    double NormalizeInPlace() {
        const double n = Norm();
        if (std::fabs(n) > kTinyDivisor) {
            x /= n;
            y /= n;
        }
        return n;
    }
};

} // namespace NOMD
