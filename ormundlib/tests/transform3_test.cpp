// The 3D transform: scaling about a centre, composition and the 2D pass-through.

#include "ormundlib/transform/CTransform3.h"

#include <gtest/gtest.h>

using namespace NOMD;

namespace {

// EXPECT_DOUBLE_EQ allows four units in the last place, so a result may differ from the expected
// value by rounding but not by a visible amount.
void ExpectPoint(const CVector3& p, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(p.x, x);
    EXPECT_DOUBLE_EQ(p.y, y);
    EXPECT_DOUBLE_EQ(p.z, z);
}

} // namespace

TEST(CTransform3, ScalesAboutItsCentre) {
    const CTransform3 half(CVector3(0.5, 0.5, 0.5), CVector3(0, 0, 0));
    ExpectPoint(half.Apply(CVector3(2, 4, 6)), 1, 2, 3);
    // The determinants are products of the axis factors: 0.5 cubed is 0.125 for the volume, and
    // 0.5 squared is 0.25 for the XY part.
    EXPECT_DOUBLE_EQ(half.GetDet(), 0.125);
    EXPECT_DOUBLE_EQ(half.GetDetXY(), 0.25);

    // The centre is the fixed point: (1, 1, 1) stays put, while x = 2 goes to 1 + 2 * (2 - 1) = 3.
    const CTransform3 twice(CVector3(2, 2, 2), CVector3(1, 1, 1));
    ExpectPoint(twice.Apply(CVector3(1, 1, 1)), 1, 1, 1);
    ExpectPoint(twice.Apply(CVector3(2, 1, 1)), 3, 1, 1);

    // 2D points pass unchanged, whatever the transform.
    const CVector2 q = twice.Apply(CVector2(5, -7));
    EXPECT_EQ(q.x, 5);
    EXPECT_EQ(q.y, -7);
}

TEST(CTransform3, ComposeAppliesTheOtherFirst) {
    const CTransform3 a(CVector3(2, 3, 4), CVector3(1, -1, 0.5));
    CTransform3 b(CVector3(0.5, -1, 2), CVector3(-2, 0, 3));
    b.matrix(0, 1) = 0.25; // not diagonal, so that the order matters
    const CVector3 p(0.3, -1.7, 2.2);
    const CVector3 composed = a.Compose(b).Apply(p), stepwise = a.Apply(b.Apply(p));
    ExpectPoint(composed, stepwise.x, stepwise.y, stepwise.z);
    const CVector3 other = b.Compose(a).Apply(p);
    EXPECT_NE(other.x, composed.x);

    // c starts as the identity about the origin, so it can only match a afterwards if Assign
    // carried over both the matrix and the centre.
    CTransform3 c(CVector3(1, 1, 1), CVector3());
    EXPECT_EQ(&c.Assign(a), &c);
    ExpectPoint(c.Apply(p), a.Apply(p).x, a.Apply(p).y, a.Apply(p).z);
}
