#pragma once
// 3x3 matrix of doubles, row-major (entry (i, j) is m[3i + j]): rotations, the linear part of 3D
// transforms and the matrix3d value of the value tree.

#include "ormundlib/math/CQuat.h"
#include "ormundlib/math/CVector3.h"
#include "ormundlib/uvsolve_export.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace NOMD {

class UVSOLVE_EXPORT CMatrix3 {
public:
    double m[9];

    constexpr CMatrix3() : m{0, 0, 0, 0, 0, 0, 0, 0, 0} {}
    // The vectors become the columns.
    CMatrix3(const CVector3& c0, const CVector3& c1, const CVector3& c2) { Set(c0, c1, c2); }
    // The rotation matrix of the quaternion, used as it is (not normalised).
    explicit CMatrix3(const CQuat& q) { *this = q; }
    CMatrix3& operator=(const CQuat& q);
    // Exactly nine elements in row-major order.
    explicit CMatrix3(const std::vector<int>& v);
    explicit CMatrix3(const std::vector<float>& v);
    explicit CMatrix3(const std::vector<double>& v);

    void Set(const CVector3& c0, const CVector3& c1, const CVector3& c2) {
        const CVector3* c[3] = {&c0, &c1, &c2};
        for (int j = 0; j < 3; ++j) {
            m[j] = c[j]->x;
            m[3 + j] = c[j]->y;
            m[6 + j] = c[j]->z;
        }
    }

    bool operator==(const CMatrix3& o) const {
        for (int i = 0; i < 9; ++i)
            if (!(m[i] == o.m[i]))
                return false;
        return true;
    }
    double operator[](unsigned i) const { return m[i]; }
    double& operator[](unsigned i) { return m[i]; }
    double operator()(unsigned i, unsigned j) const { return m[3 * i + j]; }
    double& operator()(unsigned i, unsigned j) { return m[3 * i + j]; }

    CMatrix3 operator+(const CMatrix3& o) const {
        return Map(o, [](double a, double b) { return a + b; });
    }
    CMatrix3 operator-(const CMatrix3& o) const {
        return Map(o, [](double a, double b) { return a - b; });
    }
    CMatrix3 operator-() const {
        return Map(*this, [](double a, double) { return -a; });
    }
    CMatrix3 operator*(double d) const {
        return Map(*this, [d](double a, double) { return a * d; });
    }
    CMatrix3 operator/(double d) const {
        return Map(*this, [d](double a, double) { return a / d; });
    }
    CMatrix3& operator+=(const CMatrix3& o) { return *this = *this + o; }
    CMatrix3& operator-=(const CMatrix3& o) { return *this = *this - o; }
    CMatrix3& operator*=(double d) { return *this = *this * d; }
    CMatrix3& operator/=(double d) { return *this = *this / d; }
    CMatrix3 operator*(const CMatrix3& o) const {
        CMatrix3 r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m[3 * i + j] = m[3 * i] * o.m[j] + m[3 * i + 1] * o.m[3 + j] + m[3 * i + 2] * o.m[6 + j];
        return r;
    }
    CVector3 operator*(const CVector3& v) const {
        return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                m[6] * v.x + m[7] * v.y + m[8] * v.z};
    }
    // Multiplies by the quaternion's rotation matrix.
    CMatrix3 operator*(const CQuat& q) const { return *this * CMatrix3(q); }

    CVector3 GetColX() const { return {m[0], m[3], m[6]}; }
    CVector3 GetColY() const { return {m[1], m[4], m[7]}; }
    CVector3 GetColZ() const { return {m[2], m[5], m[8]}; }

    CMatrix3& Identity() {
        *this = CMatrix3();
        m[0] = m[4] = m[8] = 1;
        return *this;
    }
    double Det() const {
        return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[3] * (m[1] * m[8] - m[2] * m[7]) +
               m[6] * (m[1] * m[5] - m[2] * m[4]);
    }
    // The cross-product matrix of v: this * u == v x u.
    void Cross(const CVector3& v) {
        m[0] = 0, m[1] = -v.z, m[2] = v.y;
        m[3] = v.z, m[4] = 0, m[5] = -v.x;
        m[6] = -v.y, m[7] = v.x, m[8] = 0;
    }
    // Ry(a3) * Rz(a1) * Rx(a2).
    CMatrix3& Euler(double a1, double a2, double a3);
    // Ry(ay) * Rx(ax).
    CMatrix3& RotXRotY(double ax, double ay);
    // The zero matrix, with singular set, when -eps < det < eps.
    CMatrix3 Invert(bool& singular, double eps) const;
    CVector3 Solve(const CVector3& b, bool& singular, double eps) const { return Invert(singular, eps) * b; }
    // Nine numbers in row-major order; false, with the entries read so far kept, at the first bad one.
    bool Set(const std::string& text, char separator);
    std::string Str(char separator) const;

private:
    template <class F>
    CMatrix3 Map(const CMatrix3& o, F f) const {
        CMatrix3 r;
        for (int i = 0; i < 9; ++i)
            r.m[i] = f(m[i], o.m[i]);
        return r;
    }
};

// File form: the nine entries in row-major order, each followed by a blank.
UVSOLVE_EXPORT std::ostream& operator<<(std::ostream& os, const CMatrix3& a);
UVSOLVE_EXPORT std::istream& operator>>(std::istream& is, CMatrix3& a);

} // namespace NOMD
