#pragma once
// Rotation quaternions (x, y, z vector part, w scalar part) and rotations as axis and angle.
// Products are Hamilton products; a + b composes rotations like a * b.

#include "geometry/matrix3.h"
#include "geometry/point3.h"
#include "geometry/shapecore_export.h"

class Quat;

class SHAPECORE_EXPORT AngAxis {
public:
    Point3 axis;
    float angle = 0;

    constexpr AngAxis() = default;
    constexpr AngAxis(const Point3& ax, float an) : axis(ax), angle(an) {}
    explicit AngAxis(const Quat& q);
    explicit AngAxis(const Matrix3& m);

    AngAxis& Set(const Point3& ax, float an) {
        axis = ax;
        angle = an;
        return *this;
    }
    AngAxis& Set(const Quat& q);
    AngAxis& Set(const Matrix3& m);

    // Whole revolutions of 6.2831855 in the angle, truncated toward zero.
    int GetNumRevs() const;
    void SetNumRevs(int n);
};

class SHAPECORE_EXPORT Quat {
public:
    float x, y, z, w;

    constexpr Quat() : x(0), y(0), z(0), w(1) {}
    constexpr Quat(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
    // Normalised.
    Quat(const Point3& v, float aw);
    explicit Quat(const AngAxis& aa) { Set(aa); }
    explicit Quat(const Matrix3& m) { Set(m); }

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Quat& Set(float ax, float ay, float az, float aw) {
        x = ax;
        y = ay;
        z = az;
        w = aw;
        return *this;
    }
    Quat& Set(const AngAxis& aa);
    // A matrix whose flags say it has no rotation gives the identity without looking at the values.
    Quat& Set(const Matrix3& m);
    void SetEuler(float ex, float ey, float ez);
    void GetEuler(float* ex, float* ey, float* ez) const;
    void MakeMatrix(Matrix3& m, bool transposed = false) const;

    Quat operator*(const Quat& b) const;
    Quat operator+(const Quat& b) const { return *this * b; }
    Quat operator/(const Quat& b) const;
    Quat operator-(const Quat& b) const { return *this / b; }
    Quat& operator*=(const Quat& b) { return *this = *this * b; }
    Quat& operator+=(const Quat& b) { return *this = *this * b; }
    Quat& operator-=(const Quat& b) { return *this = *this / b; }
    Quat& operator/=(const Quat& b) { return *this = *this / b; }
    constexpr Quat Plus(const Quat& b) const { return {x + b.x, y + b.y, z + b.z, w + b.w}; }
    constexpr Quat Minus(const Quat& b) const { return {x - b.x, y - b.y, z - b.z, w - b.w}; }
    constexpr Quat operator*(float f) const { return {x * f, y * f, z * f, w * f}; }
    constexpr Quat operator/(float f) const { return {x / f, y / f, z / f, w / f}; }
    Quat& operator*=(float f) { return *this = *this * f; }
    Quat& operator/=(float f) { return *this = *this / f; }
    constexpr Quat operator-() const { return {-x, -y, -z, -w}; }
    constexpr float operator%(const Quat& b) const { return x * b.x + y * b.y + z * b.z + w * b.w; }

    constexpr Quat Conjugate() const { return {-x, -y, -z, w}; }
    // The conjugate over the squared length (in double); a zero quaternion counts as length 1.
    Quat Inverse() const;
    Quat& Invert() { return *this = Inverse(); }
    // In double; a zero quaternion becomes the identity.
    Quat& Normalize();
    Quat& MakeClosest(const Quat& q);
    // Only the vector part is examined, so q and −q both count as the identity rotation.
    bool IsIdentity() const;
    // Same rotation: q equals −q.
    bool operator==(const Quat& b) const;
    bool operator!=(const Quat& b) const { return !(*this == b); }
    bool Equals(const Quat& b, float eps) const;

    Quat Exp() const;
    Quat LogN() const;
};

constexpr Quat operator*(float f, const Quat& q) {
    return q * f;
}
inline Quat Conjugate(const Quat& q) {
    return q.Conjugate();
}
inline Quat Inverse(const Quat& q) {
    return q.Inverse();
}
inline Quat Exp(const Quat& q) {
    return q.Exp();
}
inline Quat LogN(const Quat& q) {
    return q.LogN();
}

SHAPECORE_EXPORT Quat QFromAngAxis(float angle, const Point3& axis);
SHAPECORE_EXPORT void AngAxisFromQ(const Quat& q, float* angle, Point3& axis);
// Fixed x, y, z order: RotateX, then RotateY, then RotateZ.
SHAPECORE_EXPORT Quat EulerToQuat(float x, float y, float z);
SHAPECORE_EXPORT void EulerToQuat(float* xyz, Quat& q);
SHAPECORE_EXPORT void QuatToEuler(Quat& q, float* xyz);

// m = rotation(q) · m, and m = m · rotation(q).
SHAPECORE_EXPORT void PreRotateMatrix(Matrix3& m, const Quat& q);
SHAPECORE_EXPORT void RotateMatrix(Matrix3& m, const Quat& q);
SHAPECORE_EXPORT Quat TransformQuat(const Matrix3& m, const Quat& q);
// Translation, rotation and per-axis scale; a mirrored matrix keeps positive scales.
SHAPECORE_EXPORT void DecomposeMatrix(const Matrix3& m, Point3& t, Quat& q, Point3& s);

// LogN(p⁻¹·q).
SHAPECORE_EXPORT Quat LnDif(const Quat& p, const Quat& q);
// The angle of p⁻¹·q; writes its axis.
SHAPECORE_EXPORT float QangAxis(const Quat& p, const Quat& q, Point3& axis);
// q · (axis, 0).
SHAPECORE_EXPORT Quat qorthog(const Quat& q, const Point3& axis);
// Inner control quaternion for Squad.
SHAPECORE_EXPORT Quat QCompA(const Quat& prev, const Quat& q, const Quat& next);
// No flip to the nearer hemisphere; nearly opposite ends turn through a perpendicular quaternion.
SHAPECORE_EXPORT Quat Slerp(const Quat& p, const Quat& q, float t);
SHAPECORE_EXPORT Quat Squad(const Quat& p, const Quat& a, const Quat& b, const Quat& q, float t);
// Squad for a rotation of `angle` about `axis` that may span several half-turns.
SHAPECORE_EXPORT Quat squadrev(float angle, const Point3& axis, const Quat& p, const Quat& a, const Quat& b,
                               const Quat& q, float t);
