#pragma once
// The system's transform: a 4x3 affine matrix in the row-vector convention (a point p maps to
// p.x·row0 + p.y·row1 + p.z·row2 + row3; A * B applies A first) with a word of identity flags.

#include "geometry/affine_common.h"
#include "geometry/point3.h"
#include "geometry/point4.h"
#include "geometry/shapecore_export.h"

#include <concepts>
#include <cstdint>
#include <memory>

class AngAxis;
class Quat;

class SHAPECORE_EXPORT Matrix3 {
public:
    static const Matrix3 Identity;

    constexpr Matrix3() : m{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}, flags(IDENT_ALL) {}
    // The identity whatever the argument.
    template <std::integral B>
    explicit constexpr Matrix3(B) : Matrix3() {}
    // Flags derived from the values.
    Matrix3(const Point3& r0, const Point3& r1, const Point3& r2, const Point3& r3) { Set(r0, r1, r2, r3); }
    // Four rows of three floats, or zero when a is null; flags 0.
    explicit Matrix3(float (*a)[3]);

    const Point3& operator[](int i) const { return m[i]; }
    Point3 GetRow(int i) const { return m[i]; }
    void SetRow(int i, const Point3& p) {
        m[i] = p;
        flags &= i == 3 ? ~IDENT_TRANSLATION : ~(IDENT_ROTATION | IDENT_SCALE);
    }
    Point3 GetColumn3(int i) const { return {m[0][i], m[1][i], m[2][i]}; }
    Point4 GetColumn(int i) const { return {m[0][i], m[1][i], m[2][i], m[3][i]}; }
    void SetColumn(int i, const Point4& c);
    const Point3& GetTrans() const { return m[3]; }
    void SetTrans(const Point3& p) {
        m[3] = p;
        flags &= ~IDENT_TRANSLATION;
    }
    void SetTrans(int i, float v) {
        m[3][i] = v;
        flags &= ~IDENT_TRANSLATION;
    }
    // Writable access clears the identity bits, since the caller may change anything.
    float (*GetAddr())[3] {
        SetNotIdent();
        return reinterpret_cast<float(*)[3]>(m);
    }
    const float (*GetAddr() const)[3] { return reinterpret_cast<const float(*)[3]>(m); }

    // The twelve values; the flags are not compared.
    bool operator==(const Matrix3& o) const;
    bool operator!=(const Matrix3& o) const { return !(*this == o); }
    bool Equals(const Matrix3& o, float eps) const;

    std::uint32_t GetIdentFlags() const { return flags; }
    void SetIdentFlags(std::uint32_t f) { flags = (flags & ~IDENT_ALL) | (f & IDENT_ALL); }
    void ClearIdentFlag(std::uint32_t f) { flags &= ~f; }
    void SetNotIdent() { flags &= ~IDENT_ALL; }
    bool IsIdentity() const { return (flags & IDENT_ALL) == IDENT_ALL; }
    void ValidateFlags();

    Matrix3 operator*(const Matrix3& b) const;
    Matrix3& operator*=(const Matrix3& b);
    Matrix3 operator+(const Matrix3& b) const;
    Matrix3 operator-(const Matrix3& b) const;
    Matrix3& operator+=(const Matrix3& b) { return *this = *this + b; }
    Matrix3& operator-=(const Matrix3& b) { return *this = *this - b; }
    Matrix3& operator*=(float f);

    Point3 PointTransform(const Point3& p) const { return shapecore::TransformByRows(m, p, true); }
    Point3 VectorTransform(const Point3& p) const { return shapecore::TransformByRows(m, p, false); }
    // Strides are in bytes; the in-place forms read and write each element at the same address.
    void TransformPoints(const Point3* from, Point3* to, int n, int inStride = sizeof(Point3),
                         int outStride = sizeof(Point3)) const;
    void TransformPoints(Point3* a, int n, int stride = sizeof(Point3)) const;
    void TransformVectors(const Point3* from, Point3* to, int n, int inStride = sizeof(Point3),
                          int outStride = sizeof(Point3)) const;
    void TransformVectors(Point3* a, int n, int stride = sizeof(Point3)) const;
    // True when the axes form a left-handed frame.
    bool Parity() const;

    // Keeps the flag bits other than the identity ones.
    void IdentityMatrix() {
        const std::uint32_t keep = flags & ~IDENT_ALL;
        *this = Matrix3();
        flags |= keep;
    }
    void Zero();
    void Set(const Point3& r0, const Point3& r1, const Point3& r2, const Point3& r3);
    void NoTrans();
    void NoRot();
    void NoScale();
    void SetTranslate(const Point3& p);
    void Translate(const Point3& p);
    void PreTranslate(const Point3& p);
    void SetScale(const Point3& s);
    void Scale(const Point3& s, bool trans = false);
    void PreScale(const Point3& s);
    void RotateX(float a);
    void RotateY(float a);
    void RotateZ(float a);
    void PreRotateX(float a);
    void PreRotateY(float a);
    void PreRotateZ(float a);
    void SetRotateX(float a);
    void SetRotateY(float a);
    void SetRotateZ(float a);
    void SetRotate(float yaw, float pitch, float roll);
    void SetRotate(const AngAxis& aa);
    void SetRotate(const Quat& q);
    void SetAngleAxis(const Point3& axis, float angle);
    void SetFromToUp(const Point3& from, const Point3& to, const Point3& up);
    void GetYawPitchRoll(float* yaw, float* pitch, float* roll) const;
    void Orthogonalize();
    void Invert();

private:
    friend struct shapecore::Affine<Matrix3>;

    Point3 m[4];
    std::uint32_t flags;
};

inline constexpr Matrix3 Matrix3::Identity{};

inline Point3 operator*(const Point3& p, const Matrix3& m) {
    return m.PointTransform(p);
}
inline Point3 operator*(const Matrix3& m, const Point3& p) {
    return m.PointTransform(p);
}
inline Point3 VectorTransform(const Matrix3& m, const Point3& p) {
    return m.VectorTransform(p);
}
inline Point3 VectorTransform(const Point3& p, const Matrix3& m) {
    return m.VectorTransform(p);
}

SHAPECORE_EXPORT void MatrixMultiply(Matrix3& out, const Matrix3& a, const Matrix3& b);
// X * M * Inverse(X).
SHAPECORE_EXPORT Matrix3 XFormMat(const Matrix3& x, const Matrix3& m);
SHAPECORE_EXPORT Matrix3 AffineTranspose(const Matrix3& m);
SHAPECORE_EXPORT void AffineTranspose(Matrix3& out, const Matrix3& m);
// Normal transformed as a vector; w' = w − n'·translation.
SHAPECORE_EXPORT Point4 TransformPlane(const Matrix3& m, const Point4& plane);

// Builders: an argument of exactly zero gives Matrix3::Identity.
SHAPECORE_EXPORT Matrix3 TransMatrix(const Point3& p);
SHAPECORE_EXPORT Matrix3 ScaleMatrix(const Point3& s);
SHAPECORE_EXPORT Matrix3 RotateXMatrix(float a);
SHAPECORE_EXPORT Matrix3 RotateYMatrix(float a);
SHAPECORE_EXPORT Matrix3 RotateZMatrix(float a);
SHAPECORE_EXPORT Matrix3 RotateYPRMatrix(float yaw, float pitch, float roll);
SHAPECORE_EXPORT Matrix3 RotAngleAxisMatrix(const Point3& axis, float angle);

// A zero determinant does not fail: the adjugate is scaled by 10000000 instead. The result keeps the
// argument's flags.
SHAPECORE_EXPORT Matrix3 Inverse(const Matrix3& m);
SHAPECORE_EXPORT void Inverse(Matrix3& out, const Matrix3& m);
SHAPECORE_EXPORT Matrix3 InverseHighPrecision(const Matrix3& m);
// Inverts the non-empty axis rows only, so a flattening matrix still has an answer.
SHAPECORE_EXPORT Matrix3 PseudoInverse(const Matrix3& m);

SHAPECORE_EXPORT void MirrorMatrix(Matrix3& m, Axis a, bool scaleOnly);
SHAPECORE_EXPORT void SetMatrixFromNormal(const Point3& n, Matrix3& m);

// An owned array of matrices, each the identity.
class SHAPECORE_EXPORT Matrix3Stack {
public:
    Matrix3Stack() : Matrix3Stack(32) {}
    // A negative or oversized count fails with std::bad_alloc.
    explicit Matrix3Stack(int n);

private:
    std::int32_t capacity;
    std::int32_t index = 0;
    std::unique_ptr<Matrix3[]> stack;
};
