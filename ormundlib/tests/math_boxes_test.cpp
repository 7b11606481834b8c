/*
 * Checks 2D and 3D axis-aligned boxes against bounds worked out by hand, from growing an unset box
 * to clipping a segment and building from arrays. Constructor arguments run minimum then maximum,
 * axis by axis. Equality covers the set flag as well as the bounds, so comparing whole boxes also
 * checks that a box became set.
 */
#include "ormundlib/math/CBox3D.h"
#include "ormundlib/util/CEx.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace NOMD;

TEST(Boxes, GrowFromUnset) {
    CBox2D b;
    EXPECT_FALSE(b.GetIsSet());
    b.Grow(CVector2(2, 3));
    // The first point replaces the unset state, so the box collapses to x 2..2 and y 3..3 with
    // zero area.
    EXPECT_EQ(b, CBox2D(2, 2, 3, 3));
    EXPECT_EQ(b.GetArea(), 0);

    CBox2D c(0, 1, 0, 1);
    c.Grow(CBox2D());
    EXPECT_EQ(c, CBox2D(0, 1, 0, 1));
    CBox2D d;
    d.Grow(c);
    EXPECT_EQ(d, c);
    d.Grow(CBox2D(-1, 0.5, 0.5, 3));
    EXPECT_EQ(d, CBox2D(-1, 1, 0, 3));

    CBox2D e;
    // A scalar moves every side outward, with an unset box starting from the origin; a negative
    // amount shrinks the box.
    e.Grow(0.5);
    EXPECT_EQ(e, CBox2D(-0.5, 0.5, -0.5, 0.5));
    e.Grow(-0.25);
    EXPECT_EQ(e, CBox2D(-0.25, 0.25, -0.25, 0.25));

    CBox3D f;
    f.Grow(1, 2, 3);
    f.Grow(CVector3(-1, 5, 0));
    EXPECT_EQ(f, CBox3D(-1, 1, 2, 5, 0, 3));
    CBox2D unsetSameBounds = CBox2D(0, 1, 0, 1);
    unsetSameBounds.isSet = false;
    EXPECT_FALSE(unsetSameBounds == CBox2D(0, 1, 0, 1));
}

TEST(Boxes, Queries) {
    // 9 is no axis, so an output left unwritten shows up. Ties go to the highest axis: the square
    // gives 1 and the cube 2.
    unsigned axis = 9;
    EXPECT_EQ(CBox2D(0, 2, 0, 2).GetMaxDim(axis), 2);
    EXPECT_EQ(axis, 1u);
    EXPECT_EQ(CBox3D(0, 1, 0, 1, 0, 1).GetMaxDim(axis), 1);
    EXPECT_EQ(axis, 2u);
    EXPECT_EQ(CBox3D(0, 3, 0, 1, 0, 1).GetMaxDim(axis), 3);
    EXPECT_EQ(axis, 0u);

    // The y extent is 5 - 5 = 0, and that axis yields 0 instead of a division by zero.
    EXPECT_EQ(CBox2D(0, 10, 5, 5).WorldToLocal(CVector2(5, 5)), CVector2(0.5, 0));
    EXPECT_EQ(CBox3D(0, 1, 0, 2, 0, 4).WorldToLocal(CVector3(1, 1, 1)), CVector3(1, 0.5, 0.25));
    // Corner numbers are not bit masks: with x as the lowest bit, 6 would be (0, 3, 5). An index
    // past the last corner gives the origin.
    EXPECT_EQ(CBox3D(0, 1, 2, 3, 4, 5).GetCorner(6), CVector3(1, 3, 5));
    EXPECT_EQ(CBox3D(0, 1, 2, 3, 4, 5).GetCorner(8), CVector3(0, 0, 0));
    EXPECT_EQ(CBox2D(0, 1, 2, 3).GetCorner(3), CVector2(0, 3));
    EXPECT_EQ(CBox2D(0, 1, 2, 3).GetCorner(4), CVector2(0, 0));

    EXPECT_TRUE(CBox2D(0, 1, 0, 1).IsIntersected(CBox2D(1, 2, 1, 2)));
    EXPECT_FALSE(CBox2D(0, 1, 0, 1).IsIntersected(CBox2D(1.5, 2, 0, 1)));
    EXPECT_TRUE(CBox2D(0, 1, 0, 1).IsInside(CVector2(1, 0)));
    EXPECT_FALSE(CBox2D(0, 1, 0, 1).IsInsideStrict(CVector2(1, 0.5)));
    EXPECT_TRUE(CBox3D(0, 1, 0, 1, 5, 6).IsInXY(CVector3(0.5, 0.5, -100)));
    EXPECT_TRUE(CBox2D().IsValid());
    EXPECT_FALSE(CBox3D(0, NAN, 0, 0, 0, 0).IsValid());
    EXPECT_EQ(CBox3D(0, 1, 2, 3, 4, 5).GetBoxXY(), CBox2D(0, 1, 2, 3));
    EXPECT_TRUE(CBox3D().GetBoxXY().GetIsSet());
}

TEST(Boxes, Reshaping) {
    CBox2D a(0, 4, 0, 2);
    // With true the box keeps its centre (2, 1) while its size turns from 4 by 2 into 2 by 4; with
    // false the x and y bounds trade places.
    a.SwapXYInPlace(true);
    EXPECT_EQ(a, CBox2D(1, 3, -1, 3));
    CBox2D b(0, 4, 0, 2);
    b.SwapXYInPlace(false);
    EXPECT_EQ(b, CBox2D(0, 2, 0, 4));

    CBox2D c;
    c.ContainsBoxEnlargedToRatio(CBox2D(0, 2, 0, 1), 1);
    EXPECT_EQ(c, CBox2D(2, 2, 2, 2));
    CBox2D d;
    d.ContainsBoxEnlargedToRatio(CBox2D(0, 1, 0, 2), 1);
    EXPECT_EQ(d, CBox2D(2, 2, 2, 2));

    // The minimum corner stays put and the shorter side grows, so x 1..2 becomes 1..4.
    EXPECT_EQ(CBox2D(1, 2, 1, 4).Squarify(), CBox2D(1, 4, 1, 4));
    EXPECT_EQ(CBox3D(0, 1, 0, 3, 0, 7).SquarifyXY(), CBox3D(0, 3, 0, 3, 0, 7));
    EXPECT_EQ(CBox3D(0, 1, 0, 3, 0, 7).Cubify(), CBox3D(0, 7, 0, 7, 0, 7));
    EXPECT_EQ(CBox2D(0, 1, 0, 1).Translate(CVector2(2, 3)), CBox2D(2, 3, 3, 4));
}

TEST(Boxes, SegmentIntersection) {
    const CBox3D unit(0, 1, 0, 1, 0, 1);
    const auto through = unit.Intersection(CVector3(-1, 0.5, 0.5), CVector3(2, 0.5, 0.5), 0);
    ASSERT_EQ(through.size(), 2u);
    EXPECT_EQ(through[0], CVector3(0, 0.5, 0.5));
    EXPECT_EQ(through[1], CVector3(1, 0.5, 0.5));
    EXPECT_TRUE(unit.Intersection(CVector3(0.5, 0.5, 0.5), CVector3(0.6, 0.5, 0.5), 0).empty());
    EXPECT_TRUE(unit.Intersection(CVector3(-1, 2, 0.5), CVector3(2, 2, 0.5), 0).empty());
    const auto out = unit.Intersection(CVector3(0.5, 0.5, 0.5), CVector3(0.5, 0.5, 3), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], CVector3(0.5, 0.5, 1));
    // The last argument shifts the hit in the segment's 0..1 parameter: entry at 1/3 plus 0.1,
    // times the length 3, from -1, gives x = 0.3.
    const auto inward = unit.Intersection(CVector3(-1, 0.5, 0.5), CVector3(2, 0.5, 0.5), 0.1);
    ASSERT_EQ(inward.size(), 2u);
    EXPECT_NEAR(inward[0].x, 0.3, 1e-15);
}

TEST(Boxes, ArrayConstructors) {
    EXPECT_EQ(CBox2D(std::vector<int>{0, 1, 2, 3}), CBox2D(0, 1, 2, 3));
    EXPECT_EQ(CBox3D(std::vector<float>{0, 1, 2, 3, 4, 5}), CBox3D(0, 1, 2, 3, 4, 5));
    struct Case {
        void (*make)();
        const char* message;
    };
    // Too few, too many and no elements must all throw, so the size has to match exactly.
    const Case cases[] = {
        {[] { CBox3D(std::vector<double>(4)); }, "C3DBox needs vector<double> of size 6"},
        {[] { CBox3D(std::vector<int>(7)); }, "C3DBox needs vector<int> of size 6"},
        {[] { CBox2D(std::vector<float>(6)); }, "C2DBox needs vector<float> of size 4"},
        {[] { CBox2D(std::vector<double>()); }, "C2DBox needs vector<double> of size 4"},
    };
    for (const Case& c : cases) {
        try {
            c.make();
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const CCodeEx& e) {
            EXPECT_EQ(e.message, c.message);
        }
    }
}
