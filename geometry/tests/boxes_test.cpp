/*
 * Checks the axis-aligned box types and two line-intersection functions against small cases with
 * hand-worked answers. A default box is empty and grows by += with points or, for Box2, other
 * boxes; some edits are also tried on an empty box, whose markers must not enter the arithmetic.
 * Integer boxes additionally meet coordinates at the limits of int. The types differ on whether
 * touching counts and whether swapped corners are reordered, so an expectation for one does not
 * carry over to another.
 */
#include "geometry/box2.h"
#include "geometry/box3.h"
#include "geometry/dbox2.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>

static_assert(sizeof(Box2) == sizeof(RECT) && sizeof(Box3) == 24 && sizeof(DBox2) == 32);

TEST(Box2, EmptyMarkersAndRectify) {
    // With left at INT_MAX and bottom at INT_MIN, plain min and max let the first added point
    // replace the markers.
    const Box2 empty;
    EXPECT_EQ(empty.left, INT_MAX);
    EXPECT_EQ(empty.bottom, INT_MIN);
    EXPECT_TRUE(empty.IsEmpty());

    const Box2 b(IPoint2(5, 7), IPoint2(1, 2));
    EXPECT_EQ(b.left, 1);
    EXPECT_EQ(b.top, 2);
    EXPECT_EQ(b.right, 5);
    EXPECT_EQ(b.bottom, 7);

    Box2 marked;
    // Sorting these sides would give left 3 and right INT_MAX, turning an empty box into an
    // enormous one.
    marked = RECT{INT_MAX, 9, 3, 1};
    EXPECT_TRUE(marked.IsEmpty());
    EXPECT_EQ(marked.top, 9); // Rectify leaves an empty box alone
    EXPECT_EQ(marked.bottom, 1);

    Box2 grown;
    grown += IPoint2(3, 4);
    grown += IPoint2(-1, 10);
    EXPECT_EQ(grown.left, -1);
    EXPECT_EQ(grown.bottom, 10);
    EXPECT_TRUE(grown.Contains(IPoint2(3, 10)));
    EXPECT_FALSE(grown.Contains(IPoint2(4, 10)));
    Box2 unioned = b;
    unioned += Box2();
    EXPECT_EQ(unioned.right, 5);
    unioned += grown;
    EXPECT_EQ(unioned.left, -1);
    EXPECT_EQ(unioned.right, 5);
}

TEST(Box2, IntersectsLine) {
    const Box2 b(IPoint2(0, 0), IPoint2(9, 9));
    // Here y grows downwards, so y = -1 counts as above. The last case spans the whole int range:
    // x2 - x1 is 2^32 - 1, which int arithmetic cannot hold, while y stays between 0 and 1, within
    // the box.
    struct Case {
        int x1, y1, x2, y2;
        bool want;
    } cases[] = {
        {-5, 5, 20, 5, true},    // horizontal through the box
        {10, -5, 10, 20, false}, // vertical right of it
        {5, -5, 5, 20, true},    // vertical through it
        {-5, -5, 20, 20, true},  // diagonal
        {20, 20, -5, -5, true},  // end points in either order
        {-5, -1, 20, -1, false}, // above
        {-5, 12, 3, 30, false},  // below, sloped
        {4, 4, 5, 5, true},      // inside
        {INT_MIN, 0, INT_MAX, 1, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(b.IntersectsLine(c.x1, c.y1, c.x2, c.y2), c.want) << "case " << i;
    }
}

TEST(Box2, ScaleAndTranslate) {
    Box2 b(IPoint2(0, 0), IPoint2(10, 20));
    b.Scale(0.5f);
    EXPECT_EQ(b.left, 3); // centre 5: 5 + int(-5 * 0.5)
    // The cast truncates towards zero, so the right side also ends up 2 from the centre and the
    // width becomes 4 rather than 5.
    EXPECT_EQ(b.right, 7);
    EXPECT_EQ(b.top, 5);
    EXPECT_EQ(b.bottom, 15);
    b.Translate(IPoint2(1, -1));
    EXPECT_EQ(b.left, 4);
    EXPECT_EQ(b.top, 4);
    Box2 huge(IPoint2(INT_MIN + 1, 0), IPoint2(INT_MAX - 1, 1));
    huge.Scale(4);
    EXPECT_EQ(huge.right, INT_MAX);
}

TEST(FBox2, GrowsAndContains) {
    FBox2 b;
    b += Point2(1, 2);
    b += Point2(-1, 0);
    EXPECT_TRUE(b.Contains(Point2(1, 2)));
    EXPECT_FALSE(b.Contains(Point2(1.01f, 2)));
}

TEST(Box3, EmptyInitializedAndCorners) {
    Box3 b;
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_FALSE(b.IsInitialized());
    b += Point3(1, 2, 3);
    EXPECT_FALSE(b.IsEmpty());
    EXPECT_TRUE(b.IsInitialized());
    EXPECT_EQ(b.pmin, Point3(1, 2, 3));
    EXPECT_EQ(b.pmax, Point3(1, 2, 3));
    b.Init();
    EXPECT_FALSE(b.IsInitialized());

    const Box3 c(Point3(0, 0, 0), Point3(1, 2, 3));
    // Bits 0, 1 and 2 of the corner index choose the maximum of x, y and z. Index 5 is binary 101,
    // giving x = 1, y = 0, z = 3.
    EXPECT_EQ(c[5], Point3(1, 0, 3));
    EXPECT_EQ(c[0], Point3(0, 0, 0));
    EXPECT_EQ(c[7], Point3(1, 2, 3));
    EXPECT_EQ(c[2], Point3(0, 2, 0));
}

TEST(Box3, ContainmentAndIntersection) {
    const Box3 a(Point3(0, 0, 0), Point3(1, 1, 1));
    const Box3 face(Point3(1, 0, 0), Point3(2, 1, 1));
    // Box3 boxes that share only the face x = 1 do not intersect, although a point on that face is
    // contained. DBox2::Overlaps, below, does count a shared edge.
    EXPECT_FALSE(a.Intersects(face));
    EXPECT_TRUE(a.Intersects(Box3(Point3(0.5f, 0.5f, 0.5f), Point3(2, 2, 2))));
    EXPECT_TRUE(a.Contains(Point3(1, 1, 1)));
    EXPECT_FALSE(a.Contains(Point3(1, 1, 1.001f)));
    EXPECT_TRUE(a.Contains(Box3(Point3(0, 0.5f, 0), Point3(1, 1, 0.5f))));
    EXPECT_FALSE(a.Contains(face));

    const DBox2 d1(DPoint2(0, 0), DPoint2(1, 1)), d2(DPoint2(1, 0), DPoint2(2, 1));
    EXPECT_TRUE(d1.Overlaps(d2));
    EXPECT_FALSE(d1.Overlaps(DBox2(DPoint2(1.5, 0), DPoint2(2, 1))));
}

TEST(Box3, Edits) {
    Box3 e;
    e.EnlargeBy(1);
    EXPECT_EQ(e.pmin, Point3(-1, -1, -1));
    EXPECT_EQ(e.pmax, Point3(1, 1, 1));

    Box3 cube;
    // The second argument is the full side, so centre 1 and side 2 give 0 to 2. Scale works about
    // the centre: doubling makes that -1 to 3.
    cube.MakeCube(Point3(1, 1, 1), 2);
    EXPECT_EQ(cube.pmin, Point3(0, 0, 0));
    cube.Scale(2);
    EXPECT_EQ(cube.pmin, Point3(-1, -1, -1));
    EXPECT_EQ(cube.pmax, Point3(3, 3, 3));
    cube.Translate(Point3(1, 0, 0));
    EXPECT_EQ(cube.pmin, Point3(0, -1, -1));

    const Point3 pts[2] = {Point3(1, 0, 0), Point3(0, 2, 0)};
    Box3 inc;
    inc.IncludePoints(pts, 0);
    EXPECT_TRUE(inc.IsEmpty());
    inc.IncludePoints(pts, -4);
    EXPECT_TRUE(inc.IsEmpty());
    Matrix3 shift = TransMatrix(Point3(0, 0, 5));
    inc.IncludePoints(pts, 2, &shift);
    EXPECT_EQ(inc.pmin, Point3(0, 0, 5));
    EXPECT_EQ(inc.pmax, Point3(1, 2, 5));

    // A quarter turn sends x to y and y to -x, so the 2 by 1 base becomes x from -1 to 0 and y
    // from 0 to 2. The angle is a rounded half pi, hence the tolerance.
    const Box3 rotated = Box3(Point3(0, 0, 0), Point3(2, 1, 1)) * RotateZMatrix(1.5707964f);
    EXPECT_TRUE(rotated.pmin.Equals(Point3(-1, 0, 0), 1e-6f));
    EXPECT_TRUE(rotated.pmax.Equals(Point3(0, 2, 1), 1e-6f));
    const Box3 stillEmpty = Box3() * RotateZMatrix(1.0f);
    EXPECT_TRUE(stillEmpty.IsEmpty() && !stillEmpty.IsInitialized());
}

TEST(Box3, TriangleOverlap) {
    const Box3 b(Point3(0, 0, 0), Point3(1, 1, 1));
    // The corner cases turn on x + y. The box reaches 2 at its corner (1, 1); the edge from (0.5,
    // 1.6) to (1.6, 0.5) lies at 2.1 and misses, while 1.4 in place of 1.6 puts it at 1.9 and it
    // cuts. Touching counts as overlap.
    struct Case {
        const char* name;
        Point3 a, b, c;
        bool want;
    } cases[] = {
        {"on the top face", Point3(0, 0, 1), Point3(1, 0, 1), Point3(0, 1, 1), true},
        {"just above the top face", Point3(0, 0, 1.001f), Point3(1, 0, 1.001f), Point3(0, 1, 1.001f), false},
        {"through the box", Point3(-1, 0.5f, -1), Point3(2, 0.5f, -1), Point3(0.5f, 0.5f, 3), true},
        {"inside", Point3(0.2f, 0.2f, 0.2f), Point3(0.8f, 0.2f, 0.2f), Point3(0.2f, 0.8f, 0.2f), true},
        {"enclosing the box in its plane", Point3(-5, -5, 0.5f), Point3(10, -5, 0.5f), Point3(-5, 10, 0.5f),
         true},
        // Separated only by an edge × z axis: the bounding boxes overlap and the plane cuts the box.
        {"past a corner", Point3(0.5f, 1.6f, 0.5f), Point3(1.6f, 0.5f, 0.5f), Point3(2, 2, 0.5f), false},
        {"over a corner", Point3(0.5f, 1.4f, 0.5f), Point3(1.4f, 0.5f, 0.5f), Point3(2, 2, 0.5f), true},
        // The same past an edge parallel to z, tilted so that no edge runs along an axis.
        {"tilted past an edge", Point3(0.5f, 1.6f, 0.2f), Point3(1.6f, 0.5f, 0.8f), Point3(2, 2, 0.5f),
         false},
        {"touching a corner", Point3(1, 1, 1), Point3(2, 1, 1), Point3(1, 2, 1), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(b.TriBoxOverlap(c.a, c.b, c.c), c.want) << c.name;
}

TEST(DBox2, EmptyAndGrow) {
    DBox2 d;
    EXPECT_TRUE(d.IsEmpty());
    d += DPoint2(-5, -3);
    EXPECT_EQ(d.Min(), DPoint2(-5, -3));
    EXPECT_EQ(d.Max(), DPoint2(-5, -3));
    d += DPoint2(1, 1);
    EXPECT_EQ(d.Center(), DPoint2(-2, -1));
    EXPECT_EQ(d.Width(), DPoint2(6, 4));
    EXPECT_TRUE(d.Contains(DPoint2(1, -3)));
    d.Scale(0.5);
    EXPECT_EQ(d.Min(), DPoint2(-3.5, -2));
    DBox2 e;
    e.EnlargeBy(2);
    EXPECT_EQ(e.Max(), DPoint2(2, 2));
    EXPECT_TRUE(DBox2(DPoint2(3, 3), DPoint2(0, 0)).IsEmpty()); // not reordered
}

TEST(LineIntersection, ResultCodes) {
    // For segments, 1 means they cross, and 2 means only that they are parallel with touching or
    // overlapping bounding boxes, not that they meet. For lines, 0 is parallel, 1 crossing and 2
    // the same line, so a 2 differs in meaning between the two functions.
    struct Case {
        const char* name;
        DPoint2 a, b, c, d;
        int segment, line;
        DPoint2 at;
    } cases[] = {
        {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, 1, 1, {1, 1}},
        {"parallel, boxes overlap", {0, 0}, {2, 2}, {1, 0}, {3, 2}, 2, 0, {}},
        {"parallel, boxes apart", {0, 0}, {1, 0}, {0, 1}, {1, 1}, 0, 0, {}},
        {"far apart", {0, 0}, {1, 0}, {5, 5}, {6, 6}, 0, 1, {0, 0}},
        {"collinear lines", {0, 0}, {1, 1}, {2, 2}, {3, 3}, 0, 2, {}},
        {"distinct parallel lines, boxes touch", {0, 0}, {1, 1}, {1, 0}, {2, 1}, 2, 0, {}},
        {"meeting beyond one segment", {0, 0}, {1, 1}, {0, 3}, {3, 0}, 0, 1, {1.5, 1.5}},
        {"vertical and horizontal", {1, -1}, {1, 5}, {-2, 2}, {4, 2}, 1, 1, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The -99 marker shows whether the output was written: the line function must leave it
        // alone unless it returns 1.
        DPoint2 out(-99, -99);
        EXPECT_EQ(DoublePrecisionLineSegmentIntersection(c.a, c.b, c.c, c.d, out), c.segment);
        if (c.segment == 1) {
            EXPECT_EQ(out, c.at);
        }
        out = DPoint2(-99, -99);
        EXPECT_EQ(DoublePrecisionLineIntersection(c.a, c.b, c.c, c.d, out), c.line);
        EXPECT_EQ(out, c.line == 1 ? c.at : DPoint2(-99, -99));
    }
}
