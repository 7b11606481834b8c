#pragma once
// 3D vector of doubles: positions, normals and the vector3d value of the value tree.

#include "ormundlib/math/CVector2.h"
#include "ormundlib/uvsolve_export.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace NOMD {

class UVSOLVE_EXPORT CVector3 {
public:
    enum EPLANES : int { planeXY = 0, planeYZ = 1, planeZX = 2 };

    double x, y, z;

    constexpr CVector3(double x_ = 0, double y_ = 0, double z_ = 0) : x(x_), y(y_), z(z_) {}
    // Exactly three elements, taken as x, y, z.
    explicit CVector3(const std::vector<int>& v);
    explicit CVector3(const std::vector<float>& v);
    explicit CVector3(const std::vector<double>& v);

    bool operator==(const CVector3& u) const { return x == u.x && y == u.y && z == u.z; }
    bool operator!=(const CVector3& u) const { return !(*this == u); }
    double operator[](int i) const { return i == 1 ? y : i == 2 ? z : x; }
    double& operator[](int i) { return i == 1 ? y : i == 2 ? z : x; }

    CVector3 operator+(const CVector3& u) const { return {x + u.x, y + u.y, z + u.z}; }
    CVector3 operator-(const CVector3& u) const { return {x - u.x, y - u.y, z - u.z}; }
    CVector3 operator*(double d) const { return {x * d, y * d, z * d}; }
    CVector3 operator/(double d) const {
        return std::fabs(d) < kTinyDivisor ? *this : CVector3(x / d, y / d, z / d);
    }
    CVector3 operator-() const { return {-x, -y, -z}; }
    const CVector3& operator+=(const CVector3& u) {
        x += u.x;
        y += u.y;
        z += u.z;
        return *this;
    }
    CVector3& operator-=(const CVector3& u) {
        x -= u.x;
        y -= u.y;
        z -= u.z;
        return *this;
    }
    CVector3& operator*=(double d) {
        x *= d;
        y *= d;
        z *= d;
        return *this;
    }
    CVector3& operator/=(double d) {
        if (std::fabs(d) > kTinyDivisor) {
            x /= d;
            y /= d;
            z /= d;
        }
        return *this;
    }

    void Set(double x_, double y_, double z_) {
        x = x_;
        y = y_;
        z = z_;
    }
    void Add(double dx, double dy, double dz) {
        x += dx;
        y += dy;
        z += dz;
    }
    double Dot(const CVector3& u) const { return x * u.x + y * u.y + z * u.z; }
    CVector3 Cross(const CVector3& u) const {
        return {y * u.z - z * u.y, z * u.x - x * u.z, x * u.y - y * u.x};
    }
    double Norm() const { return std::sqrt(NormSquared()); }
    double NormSquared() const { return x * x + y * y + z * z; }
    double Dist(const CVector3& u) const { return (*this - u).Norm(); }
    double DistSquared(const CVector3& u) const { return (*this - u).NormSquared(); }
    double Min() const {
        const double m = x < y ? x : y;
        return m < z ? m : z;
    }
    bool IsNull() const { return x == 0 && y == 0 && z == 0; }
    CVector3 Negate() const { return -*this; }
    void NegateInPlace() { *this = -*this; }
    CVector2 GetXY() const { return {x, y}; }
    CVector2 GetXY(EPLANES p) const {
        return p == planeYZ ? CVector2(y, z) : p == planeZX ? CVector2(z, x) : CVector2(x, y);
    }

    // Divides by the norm without a zero test.
    CVector3 Normalize() const;
    // Returns the norm; a null (or NaN) vector returns 0 and, unless keepNull, gets x = 1.
    double NormalizeInPlace(bool keepNull);
    // Unsigned angle to u in [0, pi].
    double Angle(const CVector3& u) const;
    // Signed angle of (x, y) from the x axis.
    double AngleInXY() const;
    // Angles of the triangle (this, b, c) at its three corners.
    CVector3 Angles(const CVector3& b, const CVector3& c) const;
    CVector3 Perturb(double amplitude, int seed) const;
    // A unit vector perpendicular to this one.
    CVector3 GetPerpendicular() const;
    // The same into result (a zero vector counts as (1, 0, 0)); returns the length the perpendicular
    // had before its normalisation.
    double GetPerpendicular(CVector3& result) const;
    std::string Str(char separator) const;
    bool Set(const std::string& text, char separator);
};

// File form: "x y z " (a blank after every component).
UVSOLVE_EXPORT std::ostream& operator<<(std::ostream& os, const CVector3& v);
UVSOLVE_EXPORT std::istream& operator>>(std::istream& is, CVector3& v);

} // namespace NOMD
