#include "ormundlib/math/CMatrix2.h"

#include <algorithm>
#include <ostream>

namespace NOMD {

namespace {

CVector2 Col(const CMatrix2& a, int j) {
    return {a.m[j], a.m[2 + j]};
}
void SetCol(CMatrix2& a, int j, const CVector2& v) {
    a.m[j] = v.x;
    a.m[2 + j] = v.y;
}
bool NormalizeCol(CMatrix2& a, int j, double& norm) {
    CVector2 c = Col(a, j);
    norm = c.Norm();
    if (!(std::fabs(norm) > kTinyDivisor))
        return false;
    SetCol(a, j, c * (1 / norm));
    return true;
}

// Direction of the eigenvector of [[a, b], [c, d]] for the eigenvalue l, given la = l - a and
// ld = l - d. Each row gives a candidate; the longer one is the well-conditioned choice, and a scalar
// matrix (both null) takes the axis of the column.
CVector2 EigenVector(double b, double c, double la, double ld, int column) {
    const CVector2 fromRow0(b, la), fromRow1(ld, c);
    const CVector2 v = fromRow1.NormSquared() > fromRow0.NormSquared() ? fromRow1 : fromRow0;
    if (v.HasNAN())
        return v;
    const double scale = std::max(std::fabs(v.x), std::fabs(v.y));
    if (scale > 0)
        return v * (1 / scale);
    return column == 0 ? CVector2(1, 0) : CVector2(0, 1);
}

} // namespace

CMatrix2 CMatrix2::Invert() const {
    const double d = m[0] * m[3] - m[1] * m[2];
    CMatrix2 r;
    if (std::fabs(d) <= kTinyDivisor)
        return r.Identity();
    const double inv = 1 / d;
    r.m[0] = m[3] * inv;
    r.m[1] = -m[1] * inv;
    r.m[2] = -m[2] * inv;
    r.m[3] = m[0] * inv;
    return r;
}

bool CMatrix2::ColNormalize(double& norm0, double& norm1) {
    const bool first = NormalizeCol(*this, 0, norm0);
    const bool second = NormalizeCol(*this, 1, norm1);
    return first && second;
}

CMatrix2 CMatrix2::ApproxRot(bool normalize) const {
    const double a = (m[0] + m[3]) / 2;
    const double c = (m[2] - m[1]) / 2;
    CMatrix2 r;
    r.m[0] = a;
    r.m[1] = -c;
    r.m[2] = c;
    r.m[3] = a;
    if (normalize) {
        const double n = std::sqrt(a * a + c * c);
        if (n > kTinyDivisor)
            r *= 1 / n;
    }
    return r;
}

bool CMatrix2::Eigen(CMatrix2& V, double& l1, double& l2, bool normalize) const {
    const double a = m[0], b = m[1], c = m[2], d = m[3];
    const double r = std::sqrt(4 * b * c + (a - d) * (a - d));
    l1 = (a + d + r) / 2;
    l2 = (a + d - r) / 2;
    // Offsets of the eigenvalues from the diagonal, formed without the rounding of l itself.
    SetCol(V, 0, EigenVector(b, c, (d - a + r) / 2, (a - d + r) / 2, 0));
    SetCol(V, 1, EigenVector(b, c, (d - a - r) / 2, (a - d - r) / 2, 1));
    if (l1 < 0) {
        l1 = -l1;
        SetCol(V, 0, Col(V, 0).Negate());
    }
    if (l2 < 0) {
        l2 = -l2;
        SetCol(V, 1, Col(V, 1).Negate());
    }
    if (l1 < l2) {
        swap(l1, l2);
        const CVector2 c0 = Col(V, 0);
        SetCol(V, 0, Col(V, 1));
        SetCol(V, 1, c0);
    }
    if (!normalize)
        return true;
    double n0, n1;
    return V.ColNormalize(n0, n1);
}

void CMatrix2::SVD(CMatrix2& U, CMatrix2& V, double& s1, double& s2) const {
    // Closed form: this = R(phi) * diag(q + r, q - r) * R(theta), R the rotation by an angle.
    const double e = (m[0] + m[3]) / 2, f = (m[0] - m[3]) / 2;
    const double g = (m[2] + m[1]) / 2, h = (m[2] - m[1]) / 2;
    const double q = std::hypot(e, h), r = std::hypot(f, g);
    const double a1 = std::atan2(g, f), a2 = std::atan2(h, e);
    const double theta = (a2 - a1) / 2, phi = (a2 + a1) / 2;
    s1 = q + r;
    s2 = q - r;
    if (!std::isfinite(s1) || !std::isfinite(s2) || !std::isfinite(theta) || !std::isfinite(phi)) {
        U.Identity();
        V.Identity();
        s1 = s2 = 1;
        return;
    }
    const double cp = std::cos(phi), sp = std::sin(phi);
    const double ct = std::cos(theta), st = std::sin(theta);
    U.m[0] = cp;
    U.m[1] = -sp;
    U.m[2] = sp;
    U.m[3] = cp;
    // V = R(theta)^T; a negative second value moves its sign into V's second column.
    const double flip = s2 < 0 ? -1 : 1;
    s2 *= flip;
    V.m[0] = ct;
    V.m[1] = st * flip;
    V.m[2] = -st;
    V.m[3] = ct * flip;
}

void CMatrix2::PrintIJVal(std::ostream& os) const {
    static const char* const labels[4] = {"\t0\t\t0\t", "\t0\t\t1\t", "\t1\t\t0\t", "\t1\t\t1\t"};
    for (int i = 0; i < 4; ++i)
        os << labels[i] << m[i] << std::endl;
    os << std::endl;
}

} // namespace NOMD
