/*
 * Provides the four-component vector that CMatrix4 uses for its rows, columns and products. Sums,
 * norms, MultTrans and the operators that return a new vector treat w like the other components,
 * but the in-place scalings *= and /= leave it alone, so v *= d and v = v * d differ in w.
 * Divisions by a magnitude below kTinyDivisor4 leave the vector unscaled.
 */
#pragma once
// Homogeneous 4D vector of doubles for the 4x4 matrices.

#include "ormundlib/math/CVector3.h"
#include "ormundlib/uvsolve_export.h"

namespace NOMD {

class UVSOLVE_EXPORT CVector4 {
public:
    double x, y, z, w;

    // w defaults to 0 as well, so a homogeneous point needs its w of 1 passed explicitly.
    constexpr CVector4(double x_ = 0, double y_ = 0, double z_ = 0, double w_ = 0)
        : x(x_), y(y_), z(z_), w(w_) {}
    constexpr CVector4(const CVector4&) = default;
    // With w_ = 1 an affine CMatrix4 applies its translation column; with w_ = 0 that column drops
    // out, as suits a direction.
    constexpr CVector4(const CVector3& v, double w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    CVector4& operator=(const CVector4&) = default;

    bool operator==(const CVector4& u) const { return x == u.x && y == u.y && z == u.z && w == u.w; }
    // An index other than 1, 2 or 3 means x, negative ones included.
    double operator[](int i) const { return i == 1 ? y : i == 2 ? z : i == 3 ? w : x; }
    double& operator[](int i) { return i == 1 ? y : i == 2 ? z : i == 3 ? w : x; }

    CVector4 operator+(const CVector4& u) const { return {x + u.x, y + u.y, z + u.z, w + u.w}; }
    CVector4 operator-(const CVector4& u) const { return {x - u.x, y - u.y, z - u.z, w - u.w}; }
    CVector4 operator*(double d) const { return {x * d, y * d, z * d, w * d}; }
    CVector4 operator/(double d) const {
        return std::fabs(d) < kTinyDivisor4 ? *this : CVector4(x / d, y / d, z / d, w / d);
    }
    CVector4 operator-() const { return {-x, -y, -z, -w}; }
    CVector4& operator+=(const CVector4& u) {
        x += u.x;
        y += u.y;
        z += u.z;
        w += u.w;
        return *this;
    }
    CVector4& operator-=(const CVector4& u) {
        x -= u.x;
        y -= u.y;
        z -= u.z;
        w -= u.w;
        return *this;
    }
    // Scales the 3D part only; w is kept.
    CVector4& operator*=(double d) {
        x *= d;
        y *= d;
        z *= d;
        return *this;
    }
    // For example (2, 4, 6, 1) /= 2 gives (1, 2, 3, 1), where operator/ would give 0.5 for w.
    CVector4& operator/=(double d) {
        if (std::fabs(d) > kTinyDivisor4) {
            x /= d;
            y /= d;
            z /= d;
        }
        return *this;
    }

    void Set(double x_, double y_, double z_, double w_) {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }
    void Add(double dx, double dy, double dz, double dw) {
        x += dx;
        y += dy;
        z += dz;
        w += dw;
    }
    double MultTrans(const CVector4& u) const { return x * u.x + y * u.y + z * u.z + w * u.w; }
    double Norm() const { return std::sqrt(NormSquared()); }
    // Counts w too: (3, 4, 0, 1) gives 26, not the 25 of its 3D part.
    double NormSquared() const { return MultTrans(*this); }
    double Dist(const CVector4& u) const { return (*this - u).Norm(); }
    double DistSquared(const CVector4& u) const { return (*this - u).NormSquared(); }
    bool IsNull() const { return x == 0 && y == 0 && z == 0 && w == 0; }
    CVector4 Negate() const { return -*this; }
    void NegateInPlace() { *this = -*this; }

    CVector4 Normalize() const;
    // Returns the norm; a null vector is divided anyway (NaN) unless keepNull.
    double NormalizeInPlace(bool keepNull);
    std::string Str(char separator) const;
    bool Set(const std::string& text, char separator);
};

} // namespace NOMD
