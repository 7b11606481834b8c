/*
 * Implements the heavier arithmetic of the 2D affine matrix: products, sums, the inverse and the
 * rotations, scalings and translations. Row 2 is the translation and the unstored third column
 * counts as (0, 0, 1), so a product adds b's translation to row 2 alone. Rotate acts after the
 * transform already held, while the methods prefixed Pre act before it.
 */
#include "geometry/matrix2.h"

#include <cmath>

Matrix2::Matrix2(float (*a)[2]) : m{{a[0][0], a[0][1]}, {a[1][0], a[1][1]}, {a[2][0], a[2][1]}} {}

void Matrix2::SetColumn(int i, const Point3& c) {
    m[0][i] = c.x;
    m[1][i] = c.y;
    m[2][i] = c.z;
}

Matrix2 Matrix2::operator*(const Matrix2& b) const {
    Matrix2 r;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j];
    for (int j = 0; j < 2; ++j)
        r.m[2][j] = m[2][0] * b.m[0][j] + m[2][1] * b.m[1][j] + b.m[2][j];
    return r;
}

Matrix2 Matrix2::operator+(const Matrix2& b) const {
    Matrix2 r;
    for (int i = 0; i < 3; ++i)
        r.m[i] = m[i] + b.m[i];
    return r;
}

Matrix2 Matrix2::operator-(const Matrix2& b) const {
    Matrix2 r;
    for (int i = 0; i < 3; ++i)
        r.m[i] = m[i] - b.m[i];
    return r;
}

Matrix2 Inverse(const Matrix2& a) {
    const Point2* m = a.m;
    // Only the 2x2 axis block is inverted here; the translation follows from it. Rows (2, 0), (0,
    // 4), (6, 8) give det 8 and f 0.125, hence axes (0.5, 0), (0, 0.25) and translation (-3, -2).
    const float det = m[0].x * m[1].y - m[0].y * m[1].x;
    const float f = det == 0 ? 10000000.0f : 1.0f / det;
    Matrix2 r;
    r.m[0] = {m[1].y * f, -m[0].y * f};
    r.m[1] = {-m[1].x * f, m[0].x * f};
    const Point2& t = m[2];
    r.m[2] = {-(t.x * r.m[0].x + t.y * r.m[1].x), -(t.x * r.m[0].y + t.y * r.m[1].y)};
    return r;
}

void Matrix2::Invert() {
    *this = Inverse(*this);
}

void Matrix2::Rotate(float a) {
    if (a == 0)
        return;
    const float c = std::cos(a), s = std::sin(a);
    // The translation row turns as well, so the whole transform swings about the origin. A quarter
    // turn takes (1, 0) to (0, 1).
    for (Point2& row : m)
        row = {row.x * c - row.y * s, row.y * c + row.x * s};
}

void Matrix2::PreRotate(float a) {
    if (a == 0)
        return;
    const float c = std::cos(a), s = std::sin(a);
    // Row 0 is held back because the next line still needs its old value.
    const Point2 r0 = m[0] * c + m[1] * s;
    m[1] = m[1] * c - m[0] * s;
    m[0] = r0;
}

void Matrix2::SetRotate(float a) {
    IdentityMatrix();
    Rotate(a);
}

void Matrix2::Scale(const Point2& s, bool trans) {
    // Without trans the translation keeps its length and only the axes are scaled.
    const int rows = trans ? 3 : 2;
    for (int i = 0; i < rows; ++i)
        m[i] = m[i] * s;
}

void Matrix2::PreScale(const Point2& s) {
    if (s == Point2(1, 1))
        return;
    m[0] *= s.x;
    m[1] *= s.y;
}

void Matrix2::SetTranslate(const Point2& p) {
    IdentityMatrix();
    m[2] = p;
}

Matrix2 RotateMatrix(float a) {
    const float c = std::cos(a), s = std::sin(a);
    Matrix2 r;
    r.m[0] = {c, s};
    r.m[1] = {-s, c};
    return r;
}

Matrix2 TransMatrix(const Point2& p) {
    Matrix2 r;
    r.m[2] = p;
    return r;
}
