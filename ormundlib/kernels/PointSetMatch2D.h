#pragma once
// Least-squares similarity (rotation with uniform scale, then translation) between two 2D point
// lists, matched point by point after their centroids.

#include "ormundlib/math/CVector2.h"
#include "ormundlib/transform/CTransform2.h"
#include "ormundlib/uvsolve_export.h"

#include <vector>

namespace NOMD {

struct SPointSetMatch2D {
    // Of the fitted linear part (a, b; -b, a): acos(a / scale), negative when b < 0, in radians.
    double angle = 0;
    double scale = 0;
    // Sum over the points of |T(A_i) - B_i|, and that sum over the sum of |B_i| (0 when that is
    // below the smallest normal double).
    double residual = 0;
    double relativeResidual = 0;
};

// The transform that maps A onto the first |A| points of B: scaled rotation about A's centroid,
// then the move of A's centroid onto B's. B must be at least as long as A; an empty A gives the
// identity.
UVSOLVE_EXPORT CTransform2 FitSimilarity2D(const std::vector<CVector2>& A, const std::vector<CVector2>& B);
UVSOLVE_EXPORT SPointSetMatch2D MatchPointSets2D(const std::vector<CVector2>& A,
                                                 const std::vector<CVector2>& B);

} // namespace NOMD
