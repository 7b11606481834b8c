// What the framework makes of the adapters: each fixture body, read only through its data, rebuilds
// into the same solid or sheet, also after the export's mirror and spline conversion.

#include "export/modelfeed/body_object.h"
#include "export/modelfeed/qvx_zarn_file.h"
#include "platform/qvx/solids/brep_shape.h"
#include "platform/solidkit/iw_occt.h"
#include "platform/zsolidtools/body_makers.h"

#include <BRepBndLib.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace QVX;
using namespace zsolid;

IwContext& Context() {
    return *QvxZarnFile::GetContext();
}

// The figures by which two shapes are compared. They say nothing about how edges or vertices are
// arranged, so a rebuilt shape may differ there and still pass.
struct Measure {
    int faces = 0;
    double area = 0, volume = 0;
    Bnd_Box box;
};

Measure Measured(const TopoDS_Shape& shape) {
    Measure m;
    // The indexed map holds each face once, however often it is reached, so its extent is the
    // number of distinct faces.
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    m.faces = faces.Extent();
    GProp_GProps surface, volume;
    // Adaptive integration: the fixed rule misjudges rational splines.
    BRepGProp::SurfaceProperties(shape, surface, 1e-9);
    BRepGProp::VolumeProperties(shape, volume, 1e-9);
    m.area = surface.Mass();
    m.volume = volume.Mass();
    // The false keeps any triangulation out of the box, so the bounds come from the geometry
    // itself.
    BRepBndLib::Add(shape, m.box, false);
    return m;
}

// Measures each body before and after the trip through the adapters, in three variants, 33 runs in
// all. The body is made anew for every variant because the changes are applied in place.
TEST(BodyRebuild, EveryFixtureBodyComesBackWhole) {
    const std::vector<ProfilePoint> vase = {{0, 0}, {1, 0.5}, {1.5, 1.5}, {0.8, 2.5}, {0, 3}};
    struct Case {
        const char* name;
        std::function<std::unique_ptr<IwBrep>()> make;
    };
    const Case cases[] = {
        {"box", [] { return MakeBoxBody(Context(), 1, 2, 3); }},
        {"cylinder", [] { return MakeCylinderBody(Context(), 2, 3); }},
        {"sphere", [] { return MakeSphereBody(Context(), 1.5); }},
        {"cone", [] { return MakeConeBody(Context(), 1, 0, 2); }},
        {"truncated cone", [] { return MakeConeBody(Context(), 2, 1, 2); }},
        {"revolved", [&] { return MakeRevolvedBody(Context(), vase, 360, true); }},
        {"half revolved", [&] { return MakeRevolvedBody(Context(), vase, 180, true); }},
        {"extruded",
         [] {
             return MakeExtrudedBody(Context(), {{0, 0}, {2, 0}, {2, 1}, {0, 1.5}}, 2, true);
         }},
        {"spline sheet",
         [] {
             return MakeNurbsBody(Context(), 2, 1,
                                  {{{0, 0, 0}, {0, 1, 0}}, {{1, 0, 1}, {1, 1, 1}}, {{2, 0, 0}, {2, 1, 0}}},
                                  {{1, 1}, {2, 2}, {1, 1}});
         }},
    };
    for (const auto& c : cases) {
        // As made, mirrored in the XY plane the way the export flips a left-handed placement, and
        // turned into splines the way it treats a non-uniform scale.
        for (const int variant : {0, 1, 2}) {
            SCOPED_TRACE(::testing::Message() << c.name
                                              << (variant == 1   ? " mirrored"
                                                  : variant == 2 ? " as splines"
                                                                 : ""));
            const std::unique_ptr<IwBrep> body = c.make();
            const IwStatus changed = variant == 1   ? body->Mirror(IwAxis2Placement())
                                     : variant == 2 ? body->TurnToNURBS()
                                                    : IW_SUCCESS;
            ASSERT_EQ(changed, IW_SUCCESS);
            // Measured after the mirror or spline conversion, so the rebuilt shape is held against
            // the changed body and not the one first made.
            const Measure want = Measured(body->Shape().shape);
            const auto brep = CreateBodyObject(body.get(), kInch);
            const TopoDS_Shape rebuilt = Solids::BuildShape(*brep);
            const Measure got = Measured(rebuilt);
            EXPECT_EQ(got.faces, want.faces);
            // The tolerance is relative: the 1 by 2 by 3 box has an area of 22, so 0.0022 is
            // allowed.
            EXPECT_NEAR(got.area, want.area, 1e-4 * want.area);
            // The volume is signed, so a solid rebuilt inside out would come back negative and
            // fail. The floor of 1.0 keeps the tolerance at 1e-4 or more where the volume is close
            // to zero, as it can be for an open sheet.
            EXPECT_NEAR(got.volume, want.volume, 1e-4 * std::max(1.0, std::fabs(want.volume)))
                << "solids face outwards";
            double a[6], b[6];
            // Get fills the three minima first and then the three maxima, so bounds 0 to 2 are low
            // and 3 to 5 high. They catch a shape that is moved or mirrored wrongly, which area
            // and volume alone can miss.
            got.box.Get(a[0], a[1], a[2], a[3], a[4], a[5]);
            want.box.Get(b[0], b[1], b[2], b[3], b[4], b[5]);
            for (int i = 0; i < 6; ++i)
                EXPECT_NEAR(a[i], b[i], 1e-3) << "bound " << i;
        }
    }
}

} // namespace
