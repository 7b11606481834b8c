#pragma once
// What the tests share: a poly cube (or an OFF mesh) as a selected node in a scene seen by one viewport,
// and the checks every pivot frame must pass.

#include "meshtools/anchorset/pivot_data.h"
#include "platform/zkernel/viewports.h"

#include <gtest/gtest.h>

#include <string>

class INode;

namespace anchorset::testing {

// The camera looks along +y from y = -100 at (0, 0, 10): 400 x 300 pixels, 90 degrees.
ZarnSDK::ViewportCamera FrontCamera();
// The host's one viewport becomes the front camera moved to look from the eye at the target.
void LookFrom(const Point3& eye, const Point3& target, float fov = 90.0f);

// A 20-unit cube standing on z = 0 about the origin; faces 0 bottom, 1 top, 2 front (y = -10), 3 right
// (x = 10), 4 back, 5 left.
MNMesh CubeMesh();
// An OFF file's polygons; empty when it cannot be read.
MNMesh ReadOff(const std::string& path);

class Scene : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A node showing the mesh, selected, at the position.
    INode* AddPoly(const MNMesh& mesh, const char* name, Point3 position = Point3());
};

// Orthonormal rows and a right-handed frame.
::testing::AssertionResult IsRigid(const Matrix3& m);
::testing::AssertionResult Near(const Point3& a, const Point3& b, float tol = 1e-4f);

} // namespace anchorset::testing
