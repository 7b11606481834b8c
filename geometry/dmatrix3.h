#pragma once
// The double-precision twin of Matrix3: the same rows, flags and shortcuts, in double.

#include "geometry/affine_common.h"
#include "geometry/dpoint3.h"
#include "geometry/matrix3.h"
#include "geometry/point4.h"
#include "geometry/shapecore_export.h"

#include <concepts>
#include <cstdint>

class AngAxis;
class Quat;

class SHAPECORE_EXPORT DMatrix3 {
public:
    static const DMatrix3 Identity;

    constexpr DMatrix3() : m{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}, flags(IDENT_ALL) {}
    // The identity whatever the argument.
    template <std::integral B>
    explicit constexpr DMatrix3(B) : DMatrix3() {}
    // Flags derived from the values.
    DMatrix3(const DPoint3& r0, const DPoint3& r1, const DPoint3& r2, const DPoint3& r3) {
        Set(r0, r1, r2, r3);
    }

    // Widens the values and copies the whole flags word.
    void FromMatrix3(const Matrix3& m);
    // The values rounded to float, with this matrix's flags.
    Matrix3 ToMatrix3() const;

    const DPoint3& operator[](int i) const { return m[i]; }
    DPoint3 GetRow(int i) const { return m[i]; }
    void SetRow(int i, const DPoint3& p) {
        m[i] = p;
        flags &= i == 3 ? ~IDENT_TRANSLATION : ~(IDENT_ROTATION | IDENT_SCALE);
    }
    DPoint3 GetColumn3(int i) const { return {m[0][i], m[1][i], m[2][i]}; }
    // Rounded to float.
    Point4 GetColumn(int i) const { return {m[0][i], m[1][i], m[2][i], m[3][i]}; }
    void SetColumn(int i, const Point4& c);
    const DPoint3& GetTrans() const { return m[3]; }
    void SetTrans(const DPoint3& p) {
        m[3] = p;
        flags &= ~IDENT_TRANSLATION;
    }
    void SetTrans(int i, double v) {
        m[3][i] = v;
        flags &= ~IDENT_TRANSLATION;
    }
    // Writable access clears the identity bits, since the caller may change anything.
    double (*GetAddr())[3] {
        SetNotIdent();
        return reinterpret_cast<double(*)[3]>(m);
    }
    const double (*GetAddr() const)[3] { return reinterpret_cast<const double(*)[3]>(m); }

    // The twelve values; the flags are not compared.
    bool operator==(const DMatrix3& o) const;
    bool operator!=(const DMatrix3& o) const { return !(*this == o); }
    bool Equals(const DMatrix3& o, double eps) const;

    std::uint32_t GetIdentFlags() const { return flags; }
    void SetIdentFlags(std::uint32_t f) { flags = (flags & ~IDENT_ALL) | (f & IDENT_ALL); }
    void ClearIdentFlag(std::uint32_t f) { flags &= ~f; }
    void SetNotIdent() { flags &= ~IDENT_ALL; }
    bool IsIdentity() const { return (flags & IDENT_ALL) == IDENT_ALL; }
    // Unit axes only when their lengths are exactly 1.
    void ValidateFlags();

    DMatrix3 operator*(const DMatrix3& b) const;
    DMatrix3& operator*=(const DMatrix3& b);
    DMatrix3 operator+(const DMatrix3& b) const;
    DMatrix3 operator-(const DMatrix3& b) const;
    DMatrix3& operator+=(const DMatrix3& b) { return *this = *this + b; }
    DMatrix3& operator-=(const DMatrix3& b) { return *this = *this - b; }
    DMatrix3& operator*=(double f);

    DPoint3 PointTransform(const DPoint3& p) const { return shapecore::TransformByRows(m, p, true); }
    DPoint3 VectorTransform(const DPoint3& p) const { return shapecore::TransformByRows(m, p, false); }
    // Strides are in bytes; the in-place forms read and write each element at the same address.
    void TransformPoints(const DPoint3* from, DPoint3* to, int n, int inStride = sizeof(DPoint3),
                         int outStride = sizeof(DPoint3)) const;
    void TransformPoints(DPoint3* a, int n, int stride = sizeof(DPoint3)) const;
    void TransformVectors(const DPoint3* from, DPoint3* to, int n, int inStride = sizeof(DPoint3),
                          int outStride = sizeof(DPoint3)) const;
    void TransformVectors(DPoint3* a, int n, int stride = sizeof(DPoint3)) const;
    bool Parity() const;

    // Keeps the flag bits other than the identity ones.
    void IdentityMatrix() {
        const std::uint32_t keep = flags & ~IDENT_ALL;
        *this = DMatrix3();
        flags |= keep;
    }
    void Zero();
    void Set(const DPoint3& r0, const DPoint3& r1, const DPoint3& r2, const DPoint3& r3);
    void NoTrans();
    void NoRot();
    void NoScale();
    void SetTranslate(const DPoint3& p);
    void Translate(const DPoint3& p);
    void PreTranslate(const DPoint3& p);
    void SetScale(const DPoint3& s);
    void Scale(const DPoint3& s, bool trans = false);
    void PreScale(const DPoint3& s);
    void RotateX(double a);
    void RotateY(double a);
    void RotateZ(double a);
    void PreRotateX(double a);
    void PreRotateY(double a);
    void PreRotateZ(double a);
    void SetRotateX(double a);
    void SetRotateY(double a);
    void SetRotateZ(double a);
    void SetRotate(double yaw, double pitch, double roll);
    void SetRotate(const AngAxis& aa);
    // Goes through Matrix3, so the quaternion's rotation is built in single precision.
    void SetRotate(const Quat& q);
    void SetAngleAxis(const DPoint3& axis, double angle);
    void SetFromToUp(const DPoint3& from, const DPoint3& to, const DPoint3& up);
    void GetYawPitchRoll(double* yaw, double* pitch, double* roll) const;
    void Orthogonalize();
    void Invert();

private:
    friend struct shapecore::Affine<DMatrix3>;

    DPoint3 m[4];
    std::uint32_t flags;
};

inline constexpr DMatrix3 DMatrix3::Identity{};

inline DPoint3 operator*(const DPoint3& p, const DMatrix3& m) {
    return m.PointTransform(p);
}
inline DPoint3 operator*(const DMatrix3& m, const DPoint3& p) {
    return m.PointTransform(p);
}
inline DPoint3 VectorTransform(const DMatrix3& m, const DPoint3& p) {
    return m.VectorTransform(p);
}
inline DPoint3 VectorTransform(const DPoint3& p, const DMatrix3& m) {
    return m.VectorTransform(p);
}

SHAPECORE_EXPORT void MatrixMultiply(DMatrix3& out, const DMatrix3& a, const DMatrix3& b);
SHAPECORE_EXPORT DMatrix3 XFormMat(const DMatrix3& x, const DMatrix3& m);
// The normal transformed in double and rounded; w' = w − n'·translation.
SHAPECORE_EXPORT Point4 TransformPlane(const DMatrix3& m, const Point4& plane);

// Builders: an argument of exactly zero gives DMatrix3::Identity.
SHAPECORE_EXPORT DMatrix3 TransMatrix(const DPoint3& p);
SHAPECORE_EXPORT DMatrix3 ScaleMatrix(const DPoint3& s);
SHAPECORE_EXPORT DMatrix3 RotateXMatrix(double a);
SHAPECORE_EXPORT DMatrix3 RotateYMatrix(double a);
SHAPECORE_EXPORT DMatrix3 RotateZMatrix(double a);
SHAPECORE_EXPORT DMatrix3 RotateYPRMatrix(double yaw, double pitch, double roll);
SHAPECORE_EXPORT DMatrix3 RotAngleAxisMatrix(const DPoint3& axis, double angle);

// A zero determinant scales the adjugate by 10000000; the result keeps the argument's flags.
SHAPECORE_EXPORT DMatrix3 Inverse(const DMatrix3& m);
SHAPECORE_EXPORT void Inverse(DMatrix3& out, const DMatrix3& m);
SHAPECORE_EXPORT void MirrorMatrix(DMatrix3& m, Axis a, bool scaleOnly);
