// 2D transforms of UVs and the least-squares similarity between point lists.

#include "ormundlib/kernels/PointSetMatch2D.h"
#include "ormundlib/math/MathConst.h"
#include "ormundlib/transform/CTransform2.h"
#include "ormundlib/util/CEx.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace NOMD;

namespace {

// A quarter or half turn has a cosine or sine that is not exactly 0 in doubles, so the results are
// compared within 1e-12 and not bit for bit.
void ExpectNear(const CVector3& a, const CVector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
    EXPECT_NEAR(a.z, b.z, 1e-12);
}

TEST(Transform2, Cases) {
    struct SCase {
        const char* name;
        CTransform2 t;
        CVector3 from, to;
    };
    // CRot2 and CScale2 take the angle or factor first, then the centre: doubling about (1, 1)
    // sends x = 2 to 1 + 2 * (2 - 1) = 3. The full constructor turns about its centre, then adds
    // the offset: (2, 0) turned 90 degrees about (1, 0) is (1, 1), and adding (0, 2) gives (1, 3).
    // In the last case Compose runs its argument first: (1, 0) turns to (0, 1), then moves to (1,
    // 1).
    const std::vector<SCase> cases = {
        {"identity", CTransform2(), {1, 2, 3}, {1, 2, 3}},
        {"rotation by 0", CRot2(0, 5, -2), {1, 2, 3}, {1, 2, 3}},
        {"half turn", CRot2(kPi, 2, 3), {3, 3, 7}, {1, 3, 7}},
        {"scaling scales w", CScale2(2, 1, 1), {1, 1, 3}, {1, 1, 6}},
        {"scaling about its centre", CScale2(2, 1, 1), {2, 1, 0}, {3, 1, 0}},
        {"move", CTransl2(1, -1), {0, 0, 4}, {1, -1, 4}},
        {"rotation and offset", CTransform2(kPi / 2, CVector2(1, 0), 0, 2), {2, 0, 1}, {1, 3, 1}},
        {"move after quarter turn", CTransl2(1, 0).Compose(CRot2(kPi / 2, 0, 0)), {1, 0, 0}, {1, 1, 0}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(c.t.Apply(c.from), c.to);
        // The 2D overload has to give the same x and y as the 3D one, whatever w the case uses.
        const CVector2 p = c.t.Apply(CVector2(c.from.x, c.from.y));
        EXPECT_NEAR(p.x, c.to.x, 1e-12);
        EXPECT_NEAR(p.y, c.to.y, 1e-12);
    }
    // Both determinants are 2 * 2 = 4. The factor on w does not enter GetDet, which would
    // otherwise be 8.
    EXPECT_EQ(CScale2(2, 1, 1).GetDet(), 4);
    EXPECT_EQ(CScale2(2, 1, 1).GetDetXY(), 4);
    const CTransform2 composed = CScale2(3, 0, 0).Compose(CScale2(2, 0, 0));
    EXPECT_EQ(composed.scale, 6);
    CTransform2 copy;
    copy.Assign(CTransl2(4, 5));
    ExpectNear(copy.Apply(CVector3()), CVector3(4, 5, 0));
}

TEST(MatchPointSets2D, AngleScaleAndResidual) {
    const std::vector<CVector2> A = {{0, 0}, {2, 0}, {2, 1}, {0, 3}};
    const SPointSetMatch2D same = MatchPointSets2D(A, A);
    EXPECT_NEAR(same.angle, 0, 1e-12);
    EXPECT_NEAR(same.scale, 1, 1e-12);
    EXPECT_NEAR(same.residual, 0, 1e-12);

    // Turned 30 degrees counter-clockwise, scaled and moved: the angle comes out negative.
    const CTransform2 move = CTransl2(5, -3).Compose(CScale2(2, 0, 0).Compose(CRot2(kPi / 6, 0, 0)));
    std::vector<CVector2> B;
    for (const CVector2& p : A)
        B.push_back(move.Apply(p));
    const SPointSetMatch2D turned = MatchPointSets2D(A, B);
    EXPECT_NEAR(turned.angle, -kPi / 6, 1e-12);
    EXPECT_NEAR(turned.scale, 2, 1e-12);
    EXPECT_NEAR(turned.residual, 0, 1e-9);
    EXPECT_NEAR(turned.relativeResidual, 0, 1e-9);
    // The fit carries A onto B directly, so it can be checked point by point with no regard to the
    // sign in which the match reports its angle.
    const CTransform2 fit = FitSimilarity2D(A, B);
    for (std::size_t i = 0; i < A.size(); ++i) {
        const CVector2 p = fit.Apply(A[i]);
        EXPECT_NEAR(p.x, B[i].x, 1e-9);
        EXPECT_NEAR(p.y, B[i].y, 1e-9);
    }

    // The second list is A negated, a pure half turn, and the angle is expected as +pi, not -pi.
    EXPECT_NEAR(MatchPointSets2D(A, {{0, 0}, {-2, 0}, {-2, -1}, {0, -3}}).angle, kPi, 1e-12);
    // Stretching along x alone is no similarity, so even the best fit leaves a residual.
    const SPointSetMatch2D skewed = MatchPointSets2D({{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {2, 0}, {0, 1}});
    EXPECT_GT(skewed.residual, 0);
    // Lists of different length, here four points against one, raise CEx, while two empty lists
    // give a residual of 0.
    EXPECT_THROW(FitSimilarity2D(A, {{0, 0}}), CEx);
    EXPECT_EQ(MatchPointSets2D({}, {}).residual, 0);
}

} // namespace
