/*
 * Holds a 2D affine map as plain values and applies it to points, which pick up the translation,
 * or to vectors, which do not. A * B applies A first. The compound operators assign the result of
 * the value-returning ones, so an operand may be the target itself. Row indices are not checked
 * and must be 0 to 2.
 */
#pragma once
// 2D affine transform: three rows of Point2 (x axis, y axis, translation), row-vector convention.
// Unlike Matrix3 it keeps no identity flags and takes no shortcuts.

#include "geometry/point2.h"
#include "geometry/point3.h"
#include "geometry/shapecore_export.h"

class SHAPECORE_EXPORT Matrix2 {
public:
    Point2 m[3];

    static const Matrix2 Identity;

    constexpr Matrix2() : m{{1, 0}, {0, 1}, {0, 0}} {}
    // The argument is ignored: true and false both give the identity.
    explicit constexpr Matrix2(bool) : Matrix2() {}
    explicit Matrix2(float (*a)[2]);

    bool operator==(const Matrix2& o) const { return m[0] == o.m[0] && m[1] == o.m[1] && m[2] == o.m[2]; }
    bool operator!=(const Matrix2& o) const { return !(*this == o); }

    const Point2& operator[](int i) const { return m[i]; }
    void SetRow(int i, const Point2& p) { m[i] = p; }
    // Point2 reads y for any non-zero index, so i is meant to be 0 or 1.
    Point2 GetColumn2(int i) const { return {m[0][i], m[1][i]}; }
    Point3 GetColumn(int i) const { return {m[0][i], m[1][i], m[2][i]}; }
    void SetColumn(int i, const Point3& c);

    void IdentityMatrix() { *this = Matrix2(); }
    // Clears the axes too, so every finite point then maps to the origin, unlike IdentityMatrix.
    void Zero() { m[0] = m[1] = m[2] = Point2(); }

    Matrix2 operator*(const Matrix2& b) const;
    Matrix2& operator*=(const Matrix2& b) { return *this = *this * b; }
    Matrix2 operator+(const Matrix2& b) const;
    Matrix2 operator-(const Matrix2& b) const;
    Matrix2& operator+=(const Matrix2& b) { return *this = *this + b; }
    Matrix2& operator-=(const Matrix2& b) { return *this = *this - b; }

    Point2 PointTransform(const Point2& p) const { return m[0] * p.x + m[1] * p.y + m[2]; }
    Point2 VectorTransform(const Point2& p) const { return m[0] * p.x + m[1] * p.y; }

    void Invert();
    void Rotate(float a);
    void PreRotate(float a);
    void SetRotate(float a);
    void Scale(const Point2& s, bool trans);
    void PreScale(const Point2& s);
    void Translate(const Point2& p) { m[2] += p; }
    // The new translation is the image of p under the current matrix. With axes (2, 0), (0, 2) and
    // translation (1, 1), p = (3, 0) gives (7, 1).
    void PreTranslate(const Point2& p) { m[2] = PointTransform(p); }
    void SetTranslate(const Point2& p);
};

inline constexpr Matrix2 Matrix2::Identity{};

// Both operand orders mean the same row-vector transform; writing the matrix first does not switch
// to column vectors.
inline Point2 operator*(const Point2& p, const Matrix2& m) {
    return m.PointTransform(p);
}
inline Point2 operator*(const Matrix2& m, const Point2& p) {
    return m.PointTransform(p);
}
inline Point2 VectorTransform(const Matrix2& m, const Point2& p) {
    return m.VectorTransform(p);
}

// A determinant of exactly 0 uses the factor 10000000 in place of its reciprocal.
SHAPECORE_EXPORT Matrix2 Inverse(const Matrix2& m);
SHAPECORE_EXPORT Matrix2 RotateMatrix(float a);
SHAPECORE_EXPORT Matrix2 TransMatrix(const Point2& p);
