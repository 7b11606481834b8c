/*
 * Checks a view frustum built from angles, orthographic sizes, a view matrix, or a box, points or
 * another frustum to enclose. Each constructor fills public fields, corners and planes, which the
 * tests read directly and then exercise through the projection, view and culling calls. Matrices
 * are compared with glm's right-handed, zero-to-one depth forms. Culling comes in two strengths: a
 * full test with three outcomes and a fast one that answers yes or no.
 */
#include "geometry/frustum.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// With this frame the right-hand direction is forward × up = (1, 0, 0), so x and y in the tests
// below read directly as right and up.
const Point3 kEye(0, 0, 0), kForward(0, 0, -1), kUp(0, 1, 0);

// A perspective frustum at the origin looking down −z: 90° wide, 60° high, depth 1 to 10.
Frustum Standard() {
    return Frustum(kEye, kForward, kUp, 1.5707964f, 1.0471976f, 1.0f, 10.0f);
}

void ExpectSameMatrix(const float (&ours)[4][4], const glm::mat4& theirs, float eps) {
    // Row-vector m[row][column] is the column-vector matrix transposed, which is glm's m[column][row].
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(ours[r][c], theirs[r][c], eps) << r << "," << c;
}

glm::vec3 G(const Point3& p) {
    return {p.x, p.y, p.z};
}

} // namespace

TEST(Frustum, CornersAndPlanesOfTheStandardFrame) {
    const Frustum f = Standard();
    // Corner numbers are part of what callers see: 1 is upper right on the near plane, 2 is lower
    // left, and 7 lies on the far plane.
    EXPECT_GT(f.corners[1].x, 0);
    EXPECT_GT(f.corners[1].y, 0);
    EXPECT_NEAR(f.corners[1].z, -1, 1e-6f);
    EXPECT_LT(f.corners[2].x, 0);
    EXPECT_LT(f.corners[2].y, 0);
    EXPECT_NEAR(f.corners[7].z, -10, 1e-5f);
    EXPECT_TRUE(f.planes[0].normal.Equals(Point3(0, 0, -1), 1e-6f));
    EXPECT_TRUE(f.planes[1].normal.Equals(Point3(0, 0, 1), 1e-6f));
    // A plane holds the points where normal · p + offset = 0. For the near plane that is −z − 1 =
    // 0, so z = −1.
    EXPECT_NEAR(f.planes[0].offset, -1, 1e-6f);
    // Every normal points inwards: the centre of the volume is inside every plane.
    const Point3 inside(0, 0, -5);
    // The % operator is the dot product; at z = −5 the near plane yields 5 − 1 = 4.
    for (const Frustum::Plane& p : f.planes)
        EXPECT_GT(p.normal % inside + p.offset, 0);
    EXPECT_GT(f.planes[2].normal.x, 0); // left plane faces right
    EXPECT_LT(f.planes[4].normal.y, 0); // top plane faces down
    // Aspect is the ratio of the half-angle tangents, 1 / 0.577 = 1.732, and not the ratio of the
    // angles, which would be 1.5.
    EXPECT_NEAR(f.aspect, std::tan(0.7853982f) / std::tan(0.5235988f), 1e-6f);
}

TEST(Frustum, ProjectionAndViewMatchGlm) {
    struct Case {
        Point3 pos, dir, up;
        float h, v, n, far;
    } cases[] = {
        {kEye, kForward, kUp, 1.5707964f, 1.0471976f, 1.0f, 10.0f},
        {Point3(3, -2, 5), Point3(1, 0, 0), Point3(0, 0, 1), 0.8f, 0.5f, 0.1f, 1000.0f},
        {Point3(1, 2, 3), Point3(0.6f, 0, -0.8f), Point3(0, 1, 0), 1.2f, 1.2f, 2.0f, 50.0f},
    };
    for (const Case& c : cases) {
        const Frustum f(c.pos, c.dir, c.up, c.h, c.v, c.n, c.far);
        float proj[4][4], view[4][4];
        f.GetProjMatrix(proj);
        ExpectSameMatrix(proj, glm::perspectiveRH_ZO(c.v, f.aspect, c.n, c.far), 1e-5f);
        f.GetViewMatrix(view);
        // glm expects a target point rather than a direction, hence position plus direction.
        ExpectSameMatrix(view, glm::lookAtRH(G(c.pos), G(c.pos + c.dir), G(c.up)), 1e-5f);
    }

    // An orthographic frustum still answers the perspective form of its stored angles.
    const Frustum ortho(kEye, kForward, kUp, 4.0f, 2.0f, 10.0f);
    EXPECT_FALSE(ortho.perspective);
    // Fields are changed after construction, so this passes only if the projection is worked out
    // from them at call time. The far distance of 10 still comes from the constructor.
    Frustum withAngles = ortho;
    withAngles.vAngle = 1.0f;
    withAngles.aspect = 2.0f;
    withAngles.nearDist = 0.5f;
    float proj[4][4];
    withAngles.GetProjMatrix(proj);
    ExpectSameMatrix(proj, glm::perspectiveRH_ZO(1.0f, 2.0f, 0.5f, 10.0f), 1e-6f);
}

TEST(Frustum, CameraFromViewMatrix) {
    // This matrix places the camera in the world: row 3 is its position, row 1 its up direction
    // and row 2 points backwards. The frustum wants the view matrix, hence the inverse.
    Matrix3 camera = RotateYMatrix(0.5f);
    camera.Translate(Point3(4, 5, 6));
    const Frustum f(true, 1.0f, 20.0f, Inverse(camera), 1.2f, 1.5f, 0, 0);
    EXPECT_TRUE(f.position.Equals(Point3(4, 5, 6), 1e-5f));
    EXPECT_TRUE(f.direction.Equals(-camera.GetRow(2), 1e-6f));
    EXPECT_TRUE(f.up.Equals(camera.GetRow(1), 1e-6f));
    // The vertical angle follows from the horizontal one through the aspect: tan(0.6) / 1.5 is
    // about 0.456, which gives an angle of about 0.856.
    EXPECT_NEAR(f.vAngle, 2 * std::atan(std::tan(0.6f) / 1.5f), 1e-6f);
    const Frustum ortho(false, 1.0f, 20.0f, Inverse(camera), 0, 0, 3, 4);
    EXPECT_EQ(ortho.width, 3.0f);
    // Corners 0 and 1 share an edge along the width, so their distance must equal the width of 3.
    EXPECT_NEAR((ortho.corners[1] - ortho.corners[0]).Length(), 3.0f, 1e-5f);
}

TEST(Frustum, BoxAndSphereTests) {
    // Orthographic: near plane at the eye. A flat box lying on it counts as inside for the full test
    // and as outside for the fast one, which wants a corner strictly inside every plane.
    const Frustum f(kEye, kForward, kUp, 2.0f, 2.0f, 10.0f);
    const Box3 touching(Point3(-0.5f, -0.5f, 0), Point3(0.5f, 0.5f, 0));
    EXPECT_TRUE(f.IntersectAABBFast(Box3(Point3(-0.5f, -0.5f, -1), Point3(0.5f, 0.5f, 0))));
    EXPECT_EQ(f.IntersectAABB(touching), Frustum::INSIDE);
    EXPECT_FALSE(f.IntersectAABBFast(touching));

    // The volume is x and y from −1 to 1 and z from −10 to 0. The enclosing box has no corner in
    // it, yet the fast test accepts it because each plane on its own has some corner on the inner
    // side.
    struct Case {
        const char* name;
        Box3 box;
        int full;
        bool fast;
    } cases[] = {
        {"inside", Box3(Point3(-0.5f, -0.5f, -5), Point3(0.5f, 0.5f, -4)), Frustum::INSIDE, true},
        {"across the right plane", Box3(Point3(0.5f, -0.5f, -5), Point3(2, 0.5f, -4)), Frustum::INTERSECTING,
         true},
        {"behind the eye", Box3(Point3(-0.5f, -0.5f, 1), Point3(0.5f, 0.5f, 2)), Frustum::OUTSIDE, false},
        {"beyond the far plane", Box3(Point3(-0.5f, -0.5f, -20), Point3(0.5f, 0.5f, -11)), Frustum::OUTSIDE,
         false},
        {"enclosing the frustum", Box3(Point3(-5, -5, -20), Point3(5, 5, 5)), Frustum::INTERSECTING, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.IntersectAABB(c.box), c.full) << c.name;
        EXPECT_EQ(f.IntersectAABBFast(c.box), c.fast) << c.name;
    }
    const Box3 unit(Point3(-0.5f, -0.5f, -0.5f), Point3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(f.IntersectOBB(unit, TransMatrix(Point3(0, 0, -5))), Frustum::INSIDE);
    EXPECT_EQ(f.IntersectOBB(unit, TransMatrix(Point3(0, 0, 5))), Frustum::OUTSIDE);
    EXPECT_FALSE(f.IntersectOBBFast(unit, TransMatrix(Point3(0, 5, -5))));
    // Row vectors meet the left factor first, so the box spins about its own centre and then moves
    // to the top plane at y = 1. The other order would swing the centre away from that plane.
    EXPECT_TRUE(f.IntersectOBBFast(unit, RotateZMatrix(0.7f) * TransMatrix(Point3(0, 1, -5))));

    EXPECT_EQ(f.IntersectSphere({Point3(0, 0, -5), 0.5f}), Frustum::INSIDE);
    EXPECT_EQ(f.IntersectSphere({Point3(1, 0, -5), 0.5f}),
              Frustum::INTERSECTING); // centre on the right plane
    EXPECT_EQ(f.IntersectSphere({Point3(0, 0, 3), 0.5f}), Frustum::OUTSIDE);
    // The centre is 0.5 beyond the right plane, exactly the radius, and contact alone does not
    // count as overlap. At x = 1.4 the gap is 0.4 and the sphere reaches in.
    EXPECT_EQ(f.IntersectSphere({Point3(1.5f, 0, -5), 0.5f}), Frustum::OUTSIDE); // touching from outside
    EXPECT_TRUE(f.IntersectSphereFast({Point3(1.4f, 0, -5), 0.5f}));
    EXPECT_FALSE(f.IntersectSphereFast({Point3(1.5f, 0, -5), 0.5f}));
}

TEST(Frustum, FitsTakeInTheirInput) {
    const Box3 box(Point3(-1, -2, -12), Point3(3, 1, -8));
    const Frustum fit(kEye, kForward, kUp, box);
    EXPECT_TRUE(fit.perspective);
    EXPECT_NEAR(fit.nearDist, 8, 1e-5f);
    EXPECT_NEAR(fit.farDist, 12, 1e-5f);
    // The fit is symmetric about the view axis, so the farther side decides: x = 3 and y = −2,
    // both taken at the nearest depth of 8.
    EXPECT_NEAR(fit.hAngle, 2 * std::atan(3.0f / 8.0f), 1e-5f);
    EXPECT_NEAR(fit.vAngle, 2 * std::atan(2.0f / 8.0f), 1e-5f);
    // The box touches the planes it defined, so rounding may tip the answer between inside and
    // intersecting; just outside is ruled out.
    EXPECT_NE(fit.IntersectAABB(box), Frustum::OUTSIDE);
    EXPECT_EQ(fit.IntersectAABB(Box3(Point3(10, 10, -10), Point3(11, 11, -9))), Frustum::OUTSIDE);

    Point3 pts[3] = {Point3(0, 0, -5), Point3(2, 0, -4), Point3(0, -1, -6)};
    const Frustum byPoints(kEye, kForward, kUp, pts, 3);
    // Each point is judged at its own depth: the second gives 2/4 horizontally and the third 1/6
    // vertically, so the aspect is 3. Using the nearest depth for both would give 1/4 vertically.
    EXPECT_NEAR(byPoints.hAngle, 2 * std::atan(0.5f), 1e-6f);
    EXPECT_NEAR(byPoints.aspect, 0.5f / (1.0f / 6.0f), 1e-4f);
    const Frustum ofFrustum(kEye, kForward, kUp, Standard());
    EXPECT_NEAR(ofFrustum.hAngle, Standard().hAngle, 1e-5f);
    EXPECT_NEAR(ofFrustum.farDist, 10, 1e-4f);

    // The result is the overlap of frustum and box. Depth becomes 5 to 10, the width stays limited
    // by the frustum, and the height shrinks to 0.1 at depth 5.
    const Frustum narrowed(Standard(), Box3(Point3(-100, -0.1f, -50), Point3(100, 0.1f, -5)));
    EXPECT_NEAR(narrowed.nearDist, 5, 1e-5f);
    EXPECT_NEAR(narrowed.farDist, 10, 1e-5f);
    EXPECT_NEAR(narrowed.hAngle, Standard().hAngle, 1e-6f);
    EXPECT_NEAR(narrowed.vAngle, 2 * std::atan(0.1f / 5), 1e-5f);
    EXPECT_NEAR(narrowed.aspect, std::tan(narrowed.hAngle / 2) / std::tan(narrowed.vAngle / 2), 1e-4f);

    // No points: a defined, if empty, frustum.
    const Frustum none(kEye, kForward, kUp, pts, 0);
    EXPECT_TRUE(none.perspective);
}

TEST(Frustum, AutomaticOffCentreFit) {
    // A wide, flat spread in front of an eye: landscape keeps the horizontal angle the larger one.
    Point3 pts[4] = {Point3(-4, 0.5f, -10), Point3(4, 0.2f, -10), Point3(-3, -0.4f, -12), Point3(5, 0, -11)};
    for (bool landscape : {true, false}) {
        const Frustum f(Point3(0, 0, 0), pts, 4, landscape);
        EXPECT_TRUE(f.offCentre);
        if (landscape)
            EXPECT_LE(f.vAngle, f.hAngle);
        else
            EXPECT_LE(f.hAngle, f.vAngle);
        EXPECT_NEAR(f.direction.Length(), 1, 1e-6f);
        EXPECT_NEAR(f.up % f.direction, 0, 1e-5f);
        // The constructor chooses the view direction itself, so the depths are bounded only
        // loosely around the points' z of −10 to −12.
        EXPECT_GT(f.nearDist, 9);
        EXPECT_LT(f.farDist, 13);
        float proj[4][4];
        f.GetProjMatrix(proj);
        // Row 2 is multiplied by the view-space z. With w = −z, the term −shiftX · z divides out
        // to a constant sideways shift of shiftX.
        EXPECT_EQ(proj[2][0], -f.shiftX);
    }
    const Frustum empty(Point3(0, 0, 0), pts, 0, true);
    EXPECT_TRUE(empty.offCentre);
}
