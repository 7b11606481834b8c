/*
 * Finds the rotation, uniform scale and move that best carry one 2D point list onto another in the
 * least-squares sense, in closed form. FitSimilarity2D solves for the linear part on centred
 * points and then derives the translation. MatchPointSets2D calls it and reads angle, scale and
 * residuals off the result.
 */
#include "ormundlib/kernels/PointSetMatch2D.h"

#include "ormundlib/util/CEx.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace NOMD {

CTransform2 FitSimilarity2D(const std::vector<CVector2>& A, const std::vector<CVector2>& B) {
    if (B.size() < A.size())
        throw CEx("Cannot fit a similarity: the second point list has " + std::to_string(B.size()) +
                  " points but the first has " + std::to_string(A.size()) + ".");
    const std::size_t n = A.size();
    if (n == 0)
        return CTransform2();
    CVector2 mA, mB;
    for (std::size_t i = 0; i < n; ++i) {
        mA += A[i];
        mB += B[i];
    }
    mA = mA / double(n);
    mB = mB / double(n);
    double s = 0, p = 0, q = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const CVector2 a = A[i] - mA, b = B[i] - mB;
        // The comma in (b, a) below is the dot product. For A = (1, 0), (-1, 0) and B = (0, 1),
        // (0, -1) the sums are s = 2, p = 0, q = -2, hence matrix terms 0 and -1 and an angle of
        // -pi / 2 for this counterclockwise quarter turn.
        s += a.NormSquared();
        p += (b, a);
        q += a.y * b.x - b.y * a.x;
    }
    CMatrix2 diagonal;
    diagonal.m[0] = diagonal.m[3] = s;
    const CVector2 ab = diagonal.Solve(CVector2(p, q));
    CTransform2 t;
    t.matrix.m[0] = ab.x;
    t.matrix.m[1] = ab.y;
    t.matrix.m[2] = -ab.y;
    t.matrix.m[3] = ab.x;
    const CVector2 rotated = t.matrix * mA;
    t.tx = mB.x - rotated.x;
    t.ty = mB.y - rotated.y;
    return t;
}

SPointSetMatch2D MatchPointSets2D(const std::vector<CVector2>& A, const std::vector<CVector2>& B) {
    const CTransform2 t = FitSimilarity2D(A, B);
    SPointSetMatch2D r;
    double a = t.matrix.m[0], b = t.matrix.m[1];
    r.scale = std::sqrt(a * a + b * b);
    if (r.scale > kTinyDivisor) {
        a /= r.scale;
        b /= r.scale;
    }
    // Rounding can push the quotient just past 1, where acos would give NaN.
    a = std::clamp(a, -1.0, 1.0);
    if (b > 0)
        r.angle = std::acos(a);
    else if (b < 0)
        r.angle = -std::acos(a);
    else
        r.angle = a > 0 ? 0 : kPi;
    double norms = 0;
    for (std::size_t i = 0; i < A.size(); ++i) {
        r.residual += (t.Apply(A[i]) - B[i]).Norm();
        norms += B[i].Norm();
    }
    r.relativeResidual = norms < std::numeric_limits<double>::min() ? 0 : r.residual / norms;
    return r;
}

} // namespace NOMD
