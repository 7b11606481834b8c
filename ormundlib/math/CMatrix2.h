#pragma once
// 2x2 matrix of doubles, row-major (m00, m01, m10, m11): the local linear maps of the flattening solvers.

#include "ormundlib/math/CVector2.h"
#include "ormundlib/uvsolve_export.h"

#include <iosfwd>

namespace NOMD {

class UVSOLVE_EXPORT CMatrix2 {
public:
    double m[4];

    constexpr CMatrix2() : m{0, 0, 0, 0} {}
    // The vectors become the columns.
    constexpr CMatrix2(const CVector2& c0, const CVector2& c1) : m{c0.x, c1.x, c0.y, c1.y} {}

    bool operator==(const CMatrix2& o) const {
        return m[0] == o.m[0] && m[1] == o.m[1] && m[2] == o.m[2] && m[3] == o.m[3];
    }
    CMatrix2 operator+(const CMatrix2& o) const {
        CMatrix2 r;
        for (int i = 0; i < 4; ++i)
            r.m[i] = m[i] + o.m[i];
        return r;
    }
    CMatrix2 operator*(double d) const {
        CMatrix2 r;
        for (int i = 0; i < 4; ++i)
            r.m[i] = m[i] * d;
        return r;
    }
    CMatrix2& operator*=(double d) {
        for (double& v : m)
            v *= d;
        return *this;
    }
    CMatrix2 operator*(const CMatrix2& o) const {
        CMatrix2 r;
        r.m[0] = m[0] * o.m[0] + m[1] * o.m[2];
        r.m[1] = m[0] * o.m[1] + m[1] * o.m[3];
        r.m[2] = m[2] * o.m[0] + m[3] * o.m[2];
        r.m[3] = m[2] * o.m[1] + m[3] * o.m[3];
        return r;
    }
    CVector2 operator*(const CVector2& v) const { return {m[0] * v.x + m[1] * v.y, m[2] * v.x + m[3] * v.y}; }

    CMatrix2& Identity() {
        m[0] = m[3] = 1;
        m[1] = m[2] = 0;
        return *this;
    }
    double Det() const { return m[0] * m[3] - m[2] * m[1]; }
    CMatrix2 Trans() const {
        CMatrix2 r = *this;
        r.TransInPlace();
        return r;
    }
    void TransInPlace() { swap(m[1], m[2]); }
    static void swap(double& a, double& b) {
        const double t = a;
        a = b;
        b = t;
    }

    // The identity when the determinant is at most 2^-126 in magnitude.
    CMatrix2 Invert() const;
    CVector2 Solve(const CVector2& b) const { return Invert() * b; }
    // Divides each column by its norm when that exceeds 2^-126; true when both were divided.
    bool ColNormalize(double& norm0, double& norm1);
    // Nearest scale-times-rotation; with normalize, the nearest rotation.
    CMatrix2 ApproxRot(bool normalize) const;
    // Eigenvalues (absolute, l1 >= l2) and eigenvectors as the columns of V.
    bool Eigen(CMatrix2& V, double& l1, double& l2, bool normalize) const;
    // this = U * diag(s1, s2) * V^T with U, V orthonormal and s1 >= s2 >= 0.
    void SVD(CMatrix2& U, CMatrix2& V, double& s1, double& s2) const;
    void PrintIJVal(std::ostream& os) const;
};

} // namespace NOMD
