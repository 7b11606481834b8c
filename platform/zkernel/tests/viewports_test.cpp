/*
 * Checks the viewport camera's projection in both directions, its world width and frame, and the
 * shared list of viewports. Two builder functions give the same 400 by 300 camera, one perspective
 * and one orthographic, and the expected pixels and widths are worked out by hand from them. The
 * list test writes to the object that Viewports::Get() returns, so it does not restore what the
 * list held before.
 */
#include "platform/zkernel/viewports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using ZarnSDK::ViewportCamera;

// The eye is 100 units from the target, so half of the 90 degrees reaches 100 * tan(45) = 100
// units to each side at the target.
ViewportCamera Perspective() {
    ViewportCamera c;
    c.width = 400;
    c.height = 300;
    c.eye = Point3(0.0f, -100.0f, 0.0f);
    c.target = Point3(0.0f, 0.0f, 0.0f);
    c.up = Point3(0.0f, 0.0f, 1.0f);
    c.fov = 90.0f;
    return c;
}

// Setting orthoWidth is what turns the view orthographic. 400 pixels over 200 units keeps the 2
// pixels per unit of the perspective camera's target plane, so the two views differ only off that
// plane.
ViewportCamera Ortho() {
    ViewportCamera c = Perspective();
    c.orthoWidth = 200.0f;
    return c;
}

void ExpectNear(const Point3& a, const Point3& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace

TEST(Viewports, KnownPointsLandWhereTheCameraPutsThem) {
    // With 90 degrees across 400 pixels, the target plane shows 200 units: 2 pixels per unit.
    struct Case {
        ViewportCamera camera;
        Point3 world;
        float sx, sy;
    };
    // In the fourth case the depth is 200, where the view spans 400 units, so x is 200 + 50 * 1 =
    // 250. The last case hits the window's lower left corner: 200 - 100 * 2 = 0 and 150 + 75 * 2 =
    // 300.
    const std::vector<Case> cases = {
        {Perspective(), Point3(0, 0, 0), 200, 150},
        {Perspective(), Point3(50, 0, 0), 300, 150},   // right is +x seen from -y
        {Perspective(), Point3(0, 0, 25), 200, 100},   // up the window is +z, pixels count down
        {Perspective(), Point3(50, 100, 0), 250, 150}, // twice as deep, half as far out
        {Ortho(), Point3(50, 100, 0), 300, 150},       // depth does not shrink an orthographic view
        {Ortho(), Point3(-100, 0, -75), 0, 300},
    };
    for (const auto& c : cases) {
        Point2 s;
        ASSERT_TRUE(c.camera.WorldToScreen(c.world, s));
        EXPECT_NEAR(s.x, c.sx, 1e-3) << c.world.x << " " << c.world.y << " " << c.world.z;
        EXPECT_NEAR(s.y, c.sy, 1e-3) << c.world.x << " " << c.world.y << " " << c.world.z;
    }
    // The marker value shows below that a failed projection leaves its output untouched.
    Point2 s(-1, -1);
    EXPECT_FALSE(Perspective().WorldToScreen(Point3(0, -100, 0), s)) << "the eye itself";
    EXPECT_FALSE(Perspective().WorldToScreen(Point3(0, -150, 0), s)) << "behind the eye";
    EXPECT_EQ(s.x, -1.0f);
}

TEST(Viewports, RaysGoBackThroughThePixelsTheyCameFrom) {
    for (const ViewportCamera& camera : {Perspective(), Ortho()}) {
        ViewportCamera tilted = camera;
        tilted.eye = Point3(80.0f, -60.0f, 45.0f);
        tilted.target = Point3(5.0f, 7.0f, -3.0f);
        // This up vector is neither of unit length nor square to the view direction, so the camera
        // has to straighten its frame itself for the round trip to work.
        tilted.up = Point3(0.2f, 0.1f, 1.0f);
        for (const auto& [sx, sy] : std::vector<std::pair<float, float>>{{0, 0}, {399, 299}, {123, 45}, {200, 150}}) {
            const Ray ray = tilted.ScreenToRay(sx, sy);
            EXPECT_NEAR(ray.dir.Length(), 1.0f, 1e-5);
            // One pixel stands for a whole ray, so points at different distances along it must all
            // project back to that pixel.
            for (float along : {10.0f, 70.0f, 300.0f}) {
                Point2 s;
                ASSERT_TRUE(tilted.WorldToScreen(ray.p + ray.dir * along, s));
                EXPECT_NEAR(s.x, sx, 2e-2);
                EXPECT_NEAR(s.y, sy, 2e-2);
            }
        }
        // The centre pixel looks at the target.
        const Ray centre = tilted.ScreenToRay(200, 150);
        ExpectNear(centre.dir, (tilted.target - tilted.eye).Normalize(), 1e-5f);
    }
}

TEST(Viewports, WorldWidthGrowsWithDepthOnlyInPerspective) {
    EXPECT_NEAR(Perspective().WorldWidth(Point3(0, 0, 0)), 200.0f, 1e-3);
    // Depth counts along the view direction only: from y = -100 to 100 is 200 units, twice the
    // target's distance, so the width doubles whatever x and z are.
    EXPECT_NEAR(Perspective().WorldWidth(Point3(30, 100, 9)), 400.0f, 1e-3);
    EXPECT_NEAR(Ortho().WorldWidth(Point3(30, 100, 9)), 200.0f, 1e-6);
    // The frame is right-handed and orthonormal, z pointing back at the eye.
    const Matrix3 frame = Perspective().CameraToWorld();
    ExpectNear(frame.GetRow(0) ^ frame.GetRow(1), frame.GetRow(2), 1e-6f);
    ExpectNear(frame.GetRow(2), Point3(0, -1, 0), 1e-6f);
}

TEST(Viewports, TheListAlwaysHoldsAnActiveViewport) {
    auto& viewports = ZarnSDK::Viewports::Get();
    viewports.Set({Perspective(), Ortho()});
    EXPECT_EQ(viewports.Count(), 2);
    EXPECT_TRUE(viewports.Active().IsPerspective());
    viewports.SetActive(1);
    EXPECT_FALSE(viewports.Active().IsPerspective());
    viewports.SetActive(7); // out of range: unchanged
    EXPECT_EQ(viewports.ActiveIndex(), 1);
    // Addresses are compared, so index -1 must give the active camera itself and not an equal one.
    EXPECT_EQ(&viewports.Camera(-1), &viewports.Active());
    viewports.Set({});
    EXPECT_EQ(viewports.Count(), 1);
    EXPECT_EQ(viewports.ActiveIndex(), 0);
}
