/*
 * Does 4x4 matrix arithmetic on one flat array of sixteen doubles. Entrywise operators go through
 * the private Map, which builds a new matrix, and the compound forms assign that result back, so
 * an operand may be the matrix itself. Vectors are columns multiplied from the right, and the
 * four-vector Set fills columns to match. Invert and Solve report a singular matrix only through
 * their flag, which the caller has to check before using the result.
 */
#pragma once
// 4x4 matrix of doubles, row-major (entry (i, j) is m[4i + j]): homogeneous transforms.

#include "ormundlib/math/CVector4.h"
#include "ormundlib/uvsolve_export.h"

#include <string>

namespace NOMD {

class UVSOLVE_EXPORT CMatrix4 {
public:
    double m[16];

    // Starts as the zero matrix, not the identity; Invert returns this value for a singular matrix
    // and Identity clears with it.
    constexpr CMatrix4() : m{} {}
    // The vectors become the columns.
    CMatrix4(const CVector4& c0, const CVector4& c1, const CVector4& c2, const CVector4& c3) {
        Set(c0, c1, c2, c3);
    }
    void Set(const CVector4& c0, const CVector4& c1, const CVector4& c2, const CVector4& c3) {
        const CVector4* c[4] = {&c0, &c1, &c2, &c3};
        for (int j = 0; j < 4; ++j) {
            m[j] = c[j]->x;
            m[4 + j] = c[j]->y;
            m[8 + j] = c[j]->z;
            m[12 + j] = c[j]->w;
        }
    }

    // Exact comparison: a NaN entry makes a matrix unequal even to itself, while 0 and -0 compare
    // equal.
    bool operator==(const CMatrix4& o) const {
        for (int i = 0; i < 16; ++i)
            if (!(m[i] == o.m[i]))
                return false;
        return true;
    }
    // There is no range check, so i must be below 16; it counts along the rows, so index 7 is row
    // 1, column 3.
    double operator[](unsigned i) const { return m[i]; }
    double& operator[](unsigned i) { return m[i]; }
    double operator()(unsigned i, unsigned j) const { return m[4 * i + j]; }
    double& operator()(unsigned i, unsigned j) { return m[4 * i + j]; }

    CMatrix4 operator+(const CMatrix4& o) const {
        return Map(o, [](double a, double b) { return a + b; });
    }
    CMatrix4 operator-(const CMatrix4& o) const {
        return Map(o, [](double a, double b) { return a - b; });
    }
    // Map needs a second matrix, but the lambda ignores its entries, so this one just fills the
    // place.
    CMatrix4 operator-() const {
        return Map(*this, [](double a, double) { return -a; });
    }
    CMatrix4 operator*(double d) const {
        return Map(*this, [d](double a, double) { return a * d; });
    }
    CMatrix4 operator/(double d) const {
        return Map(*this, [d](double a, double) { return a / d; });
    }
    CMatrix4& operator+=(const CMatrix4& o) { return *this = *this + o; }
    CMatrix4& operator-=(const CMatrix4& o) { return *this = *this - o; }
    CMatrix4& operator*=(double d) { return *this = *this * d; }
    CMatrix4& operator/=(double d) { return *this = *this / d; }
    // Row i of this matrix times column j of o, so (A * B) * v applies B first. Collecting the
    // sums in r keeps both operands intact while they are still being read.
    CMatrix4 operator*(const CMatrix4& o) const {
        CMatrix4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                double s = 0;
                for (int k = 0; k < 4; ++k)
                    s += m[4 * i + k] * o.m[4 * k + j];
                r.m[4 * i + j] = s;
            }
        return r;
    }
    CVector4 operator*(const CVector4& v) const {
        return {GetRow(0).MultTrans(v), GetRow(1).MultTrans(v), GetRow(2).MultTrans(v),
                GetRow(3).MultTrans(v)};
    }

    CVector4 GetCol(unsigned j) const { return {m[j], m[4 + j], m[8 + j], m[12 + j]}; }
    CVector4 GetRow(unsigned i) const { return {m[4 * i], m[4 * i + 1], m[4 * i + 2], m[4 * i + 3]}; }
    CMatrix4& Identity() {
        *this = CMatrix4();
        m[0] = m[5] = m[10] = m[15] = 1;
        return *this;
    }
    double Det() const;
    // The zero matrix, with singular set, when -eps < det < eps.
    CMatrix4 Invert(bool& singular, double eps) const;
    CVector4 Solve(const CVector4& b, bool& singular, double eps) const { return Invert(singular, eps) * b; }
    bool Set(const std::string& text, char separator);
    std::string Str(char separator) const;

private:
    // Determinant of the 3x3 minor without row r and column c.
    double Minor(int r, int c) const;
    template <class F>
    CMatrix4 Map(const CMatrix4& o, F f) const {
        CMatrix4 r;
        for (int i = 0; i < 16; ++i)
            r.m[i] = f(m[i], o.m[i]);
        return r;
    }
};

} // namespace NOMD
