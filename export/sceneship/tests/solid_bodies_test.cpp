/*
 * Checks how a node's transform is split into a placement and a scale per axis, and how solid
 * bodies are copied and placed for export. The first test calls DecomposeTransform directly. The
 * others fill a body list through Show, pass it to PrepareSolidBodies and measure the copies by
 * their vertices and surface types.
 */
#include "export/sceneship/solid_bodies.h"
#include "export/sceneship/tests/export_host.h"
#include "platform/zsolidtools/body_makers.h"
#include "platform/zsolidtools/brep_object.h"

#include <algorithm>
#include <array>
#include <set>

using namespace sceneship;
using namespace sceneship_test;

namespace {

// The rows are the images of the X, Y and Z axes, and t is the translation: a point (a, b, c) goes
// to a*x + b*y + c*z + t.
Matrix3 Rows(Point3 x, Point3 y, Point3 z, Point3 t = {0, 0, 0}) {
    return Matrix3(x, y, z, t);
}

// The scale of an axis is the length of its row, and the placement keeps only directions. In the
// last case row Y is (1, 1, 0): its length, the square root of 2, becomes the scale, and removing
// its part along X leaves the direction (0, 1, 0). Z follows from X and Y, so a Z row pointing the
// other way shows as a negative scale.
TEST(DecomposeTransform, GivesACanonicalPlacementAndAScalePerAxis) {
    const struct {
        const char* what;
        Matrix3 transform;
        IwPoint3d origin;
        IwVector3d x, y, scale;
    } cases[] = {
        {"identity", Matrix3(), {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}},
        {"a tiny component beside a large one is noise",
         Rows({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1000, 0.00005f, 0}),
         {1000, 0, 0},
         {1, 0, 0},
         {0, 1, 0},
         {1, 1, 1}},
        {"a tiny translation alone stays",
         Rows({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0.00005f, 0}),
         {0, 0.00005f, 0},
         {1, 0, 0},
         {0, 1, 0},
         {1, 1, 1}},
        {"a scale within 1e-6 of 1 is 1",
         Rows({1.0000005f, 0, 0}, {0, 2, 0}, {0, 0, 1}),
         {0, 0, 0},
         {1, 0, 0},
         {0, 1, 0},
         {1, 2, 1}},
        {"turned a quarter about Z and scaled",
         Rows({0, 3, 0}, {-3, 0, 0}, {0, 0, 3}, {1, 2, 3}),
         {1, 2, 3},
         {0, 1, 0},
         {-1, 0, 0},
         {3, 3, 3}},
        {"left-handed axes give a negative Z scale",
         Rows({1, 0, 0}, {0, 1, 0}, {0, 0, -2}),
         {0, 0, 0},
         {1, 0, 0},
         {0, 1, 0},
         {1, 1, -2}},
        {"Y is made perpendicular to X",
         Rows({1, 0, 0}, {1, 1, 0}, {0, 0, 1}),
         {0, 0, 0},
         {1, 0, 0},
         {0, 1, 0},
         {1, std::sqrt(2.0), 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IwAxis2Placement placement;
        IwVector3d scale(0, 0, 0);
        DecomposeTransform(c.transform, placement, scale);
        // Points and directions go through the same comparison, with a tolerance of 1e-6 per
        // coordinate.
        auto expectNear = [](const IwPoint3d& got, const IwPoint3d& want) {
            EXPECT_NEAR(got.x(), want.x(), 1e-6);
            EXPECT_NEAR(got.y(), want.y(), 1e-6);
            EXPECT_NEAR(got.z(), want.z(), 1e-6);
        };
        expectNear(placement.GetOrigin(), c.origin);
        expectNear(placement.GetXAxis(), c.x);
        expectNear(placement.GetYAxis(), c.y);
        expectNear(scale, c.scale);
    }
    // Exact where it matters: the noise is dropped, not shrunk, and near-1 scales are 1.
    IwAxis2Placement placement;
    IwVector3d scale(0, 0, 0);
    // The cases are picked by index, so a row inserted before them shifts these checks. The exact
    // comparison is needed for the scale: 1.0000005 would pass the tolerance above without having
    // been set to 1.
    DecomposeTransform(cases[1].transform, placement, scale);
    EXPECT_EQ(placement.GetOrigin().y(), 0.0);
    DecomposeTransform(cases[3].transform, placement, scale);
    EXPECT_EQ(scale.x(), 1.0);
}

// Starts inverted, so the first vertex sets each limit; a body without vertices leaves it that
// way.
struct Bounds {
    std::array<double, 3> low{1e300, 1e300, 1e300}, high{-1e300, -1e300, -1e300};
};

// Looks at vertices only, which is exact for a box. A curved face can reach beyond its vertices.
Bounds VertexBounds(const IwBrep& body) {
    IwTA<IwVertex*> vertices;
    body.GetVertices(vertices);
    Bounds b;
    for (IwVertex* v : vertices) {
        const double p[3] = {v->GetPoint().x(), v->GetPoint().y(), v->GetPoint().z()};
        for (int i = 0; i < 3; ++i) {
            b.low[i] = std::min(b.low[i], p[i]);
            b.high[i] = std::max(b.high[i], p[i]);
        }
    }
    return b;
}

// A multiset keeps repeats, so the two flat ends of a cylinder count as two planes.
std::multiset<unsigned long> SurfaceTypes(const IwBrep& body) {
    IwTA<IwSurface*> surfaces;
    body.GetSurfaces(surfaces);
    std::multiset<unsigned long> types;
    for (IwSurface* s : surfaces)
        types.insert(s->GetType());
    return types;
}

class SolidPreparation : public ExportHostTest {
protected:
    // Adds what the gathering would deliver for one node. The same body may be shown many times
    // under different keys and transforms.
    void Show(Object* body, const char* key, const Matrix3& transform) {
        auto node = std::make_shared<FRW::ZarnNodeData>();
        node->name = WStr::FromUTF8(key).data();
        node->objectKey = node->name;
        node->transform = transform;
        bodies.push_back({body, node});
    }
    SolidBodyList bodies;
};

// One object is shown by four nodes, so each copy must be transformed without touching the others
// or the source.
TEST_F(SolidPreparation, EveryNodeGetsItsOwnCopyPlacedWhereItShowsTheBody) {
    // A 2 x 4 x 1 box standing on the XY plane about the Z axis.
    Object* box = CreateBrepObject(zsolid::MakeBoxBody(HostSolidContext(), 2, 4, 1));
    Show(box, "Moved", Rows({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {10, 0, 0}));
    Show(box, "Turned", Rows({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}));
    Show(box, "Stretched", Rows({1, 0, 0}, {0, 2, 0}, {0, 0, 1}));
    Show(box, "Mirrored", Rows({1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 5}));
    const std::vector<PreparedBody> prepared = PrepareSolidBodies(bodies, 0);
    // The loop below indexes the expected list with the same counter, so the sizes must agree
    // first.
    ASSERT_EQ(prepared.size(), 4u);

    // The box spans -1 to 1 in X, -2 to 2 in Y and 0 to 1 in Z. Moving adds 10 to X; the quarter
    // turn swaps the X and Y extents; stretching doubles Y; the mirror maps z to 5 - z, which
    // gives 4 to 5.
    const struct {
        const char* key;
        Bounds bounds;
    } want[] = {
        {"Moved", {{9, -2, 0}, {11, 2, 1}}},
        {"Turned", {{-2, -1, 0}, {2, 1, 1}}},
        {"Stretched", {{-1, -4, 0}, {1, 4, 1}}},
        {"Mirrored", {{-1, -2, 4}, {1, 2, 5}}},
    };
    for (size_t i = 0; i < prepared.size(); ++i) {
        SCOPED_TRACE(want[i].key);
        EXPECT_EQ(WStr(prepared[i].key).ToUTF8(), want[i].key);
        const Bounds got = VertexBounds(*prepared[i].body);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(got.low[axis], want[i].bounds.low[axis], 1e-6) << axis;
            EXPECT_NEAR(got.high[axis], want[i].bounds.high[axis], 1e-6) << axis;
        }
        // This covers the mirrored copy as well, whose transform reverses handedness.
        EXPECT_TRUE(prepared[i].body->IsManifoldSolid());
    }
    // The object's own body is untouched.
    const Bounds own = VertexBounds(static_cast<BrepObject*>(box)->GetBrep());
    EXPECT_EQ(own.low, (std::array<double, 3>{-1, -2, 0}));
}

// A cylinder scaled differently in X and Y has an elliptical section, which a cylinder surface
// cannot describe, so the whole body is turned into splines, planes included. An even scale and a
// mirror keep the section round and the surfaces analytic.
TEST_F(SolidPreparation, OnlyScalesThatDifferPerAxisTurnTheBodyIntoSplines) {
    Object* cylinder = CreateBrepObject(zsolid::MakeCylinderBody(HostSolidContext(), 1, 2));
    Show(cylinder, "Even", Rows({2, 0, 0}, {0, 2, 0}, {0, 0, 2}));
    Show(cylinder, "Uneven", Rows({1, 0, 0}, {0, 2, 0}, {0, 0, 1}));
    Show(cylinder, "Mirrored", Rows({-1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
    const std::vector<PreparedBody> prepared = PrepareSolidBodies(bodies, 0);
    ASSERT_EQ(prepared.size(), 3u);
    using Types = std::multiset<unsigned long>;
    const Types analytic{IW_TYPE_PLANE, IW_TYPE_PLANE, IW_TYPE_CYLINDER};
    EXPECT_EQ(SurfaceTypes(*prepared[0].body), analytic);
    EXPECT_EQ(SurfaceTypes(*prepared[1].body),
              (Types{IW_TYPE_BSPLINE_SURFACE, IW_TYPE_BSPLINE_SURFACE, IW_TYPE_BSPLINE_SURFACE}));
    EXPECT_EQ(SurfaceTypes(*prepared[2].body), analytic);
    // The cylinder is 2 high and the even scale of 2 takes its top to 4, so the scale has reached
    // the geometry as well.
    EXPECT_NEAR(VertexBounds(*prepared[0].body).high[2], 4.0, 1e-9);
}

// The flat transform squashes Z to nothing, so no placement exists and an error names the node. A
// null body is left out without a log entry, which is why exactly one entry is expected.
TEST_F(SolidPreparation, BodiesThatCannotBePlacedOrAreNotThereAreLeftOut) {
    Object* box = CreateBrepObject(zsolid::MakeBoxBody(HostSolidContext(), 1, 1, 1));
    Show(box, "Flat", Rows({1, 0, 0}, {0, 1, 0}, {0, 0, 0}));
    Show(box, "Kept", Matrix3());
    Show(nullptr, "None", Matrix3());
    const std::vector<PreparedBody> prepared = PrepareSolidBodies(bodies, 0);
    ASSERT_EQ(prepared.size(), 1u);
    EXPECT_EQ(WStr(prepared[0].key).ToUTF8(), "Kept");
    const auto& log = GetCOREInterface()->Log()->Entries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].type, SYSLOG_ERROR);
    EXPECT_NE(log[0].text.ToUTF8().find("\"Flat\" cannot be placed"), std::string::npos);
}

} // namespace
