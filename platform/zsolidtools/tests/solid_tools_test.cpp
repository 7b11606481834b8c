// The host's solid primitives, body files and solid-body objects.

#include "platform/solidkit/iw_occt.h"
#include "platform/zsolidtools/body_makers.h"
#include "platform/zsolidtools/brep_object.h"
#include "platform/ztrimesh/triobject.h"

#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <STEPControl_Writer.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace {

namespace fs = std::filesystem;
using namespace zsolid;

// The kernel integrates with density 1, so the mass is the volume.
double Volume(const IwBrep& body) {
    GProp_GProps props;
    BRepGProp::VolumeProperties(body.Shape().shape, props);
    return props.Mass();
}

// The flag `false` makes the box from the geometry itself and ignores any triangulation. The box
// is also widened by the shape's tolerance, so the tests compare with a margin.
Bnd_Box Bounds(const IwBrep& body) {
    Bnd_Box box;
    BRepBndLib::Add(body.Shape().shape, box, false);
    return box;
}

// Counts the surfaces by type, so a wrong, missing or extra face shows up as a different map.
std::map<unsigned long, int> SurfaceTypes(const IwBrep& body) {
    IwTA<IwSurface*> surfaces;
    body.GetSurfaces(surfaces);
    std::map<unsigned long, int> types;
    for (const IwSurface* s : surfaces)
        ++types[s->GetType()];
    return types;
}

TEST(SolidTools, PrimitivesAreValidBodiesOfTheirSurfaceKinds) {
    IwContext& context = HostSolidContext();
    // Both ends lie on the axis, so the only edge added is the one along it. That edge sweeps out
    // no face when turned, and a full turn leaves a single surface of revolution.
    const std::vector<ProfilePoint> vase = {{0, 0}, {1, 0.5}, {1.5, 1.5}, {0.8, 2.5}, {0, 3}};
    // The last point does not repeat the first: the spline closes by itself. Its one closed edge
    // gives one side surface, and the two planes are the caps.
    const std::vector<ProfilePoint> blob = {{0, 0}, {2, 0}, {2, 1}, {0, 1.5}};
    struct Case {
        const char* name;
        std::function<std::unique_ptr<IwBrep>()> make;
        std::map<unsigned long, int> surfaces;
        bool solid;
        double volume; // 0: not checked
        double zMin, zMax;
    };
    const double pi = M_PI;
    // Volumes are given where a simple formula exists. The cone, for example, has pi * 1 * 1 * 3 /
    // 3 = pi.
    const Case cases[] = {
        {"box", [&] { return MakeBoxBody(context, 2, 3, 4); }, {{IW_TYPE_PLANE, 6}}, true, 24, 0, 4},
        {"cylinder",
         [&] { return MakeCylinderBody(context, 1, 2); },
         {{IW_TYPE_PLANE, 2}, {IW_TYPE_CYLINDER, 1}},
         true,
         2 * pi,
         0,
         2},
        {"sphere",
         [&] { return MakeSphereBody(context, 2); },
         {{IW_TYPE_SPHERE, 1}},
         true,
         32 * pi / 3,
         -2,
         2},
        {"pointed cone",
         [&] { return MakeConeBody(context, 1, 0, 3); },
         {{IW_TYPE_PLANE, 1}, {IW_TYPE_CONE, 1}},
         true,
         pi,
         0,
         3},
        {"revolved spline",
         [&] { return MakeRevolvedBody(context, vase, 360, true); },
         {{IW_TYPE_SURF_OF_REVOLUTION, 1}},
         true,
         0,
         0,
         3},
        {"half turn of a polyline off the axis",
         [&] {
             // The straight line at radius 1 sweeps the cylinder, and the two edges that join it
             // to the axis sweep the top and bottom planes. A half turn leaves its start and end
             // faces open to view, which makes 4 planes. The volume is half of pi * 1 * 1 * 2, so
             // pi.
             return MakeRevolvedBody(context, {{1, 0}, {1, 2}}, 180, false);
         },
         {{IW_TYPE_PLANE, 4}, {IW_TYPE_CYLINDER, 1}},
         true,
         pi,
         0,
         2},
        {"extruded spline",
         [&] { return MakeExtrudedBody(context, blob, 2, true); },
         {{IW_TYPE_PLANE, 2}, {IW_TYPE_SURF_OF_EXTRUSION, 1}},
         true,
         0,
         0,
         2},
        {"extruded polygon",
         [&] {
             // The polygon is closed from the last point back to the first, giving 4 sides and 2
             // caps. The volume is 2 * 1 * 2 = 4.
             return MakeExtrudedBody(context, {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, 2, false);
         },
         {{IW_TYPE_PLANE, 6}},
         true,
         4,
         0,
         2},
        {"rational spline sheet",
         [&] {
             // Three rows with degree 2 and two columns with degree 1 are the smallest grid
             // allowed, with one span each way. The expected top of 1 is the height of the middle
             // control points, not of the surface: halfway along, it reaches 0.5 * 1.5 / (0.25 +
             // 0.75 + 0.25) = 0.6. The box therefore encloses the control points.
             return MakeNurbsBody(context, 2, 1,
                                  {{{0, 0, 0}, {0, 1, 0}}, {{1, 0, 1}, {1, 1, 1}}, {{2, 0, 0}, {2, 1, 0}}},
                                  {{1, 1}, {1.5, 1.5}, {1, 1}});
         },
         {{IW_TYPE_BSPLINE_SURFACE, 1}},
         false,
         0,
         0,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto body = c.make();
        ASSERT_NE(body, nullptr);
        // Compares addresses: the body must live in the very context that was passed in, not in an
        // equal one.
        EXPECT_EQ(&body->GetContext(), &context);
        EXPECT_EQ(SurfaceTypes(*body), c.surfaces);
        EXPECT_EQ(body->IsManifoldSolid() != 0, c.solid);
        // The margin is relative, one millionth of the volume, so large and small bodies are
        // judged alike.
        if (c.volume > 0) {
            EXPECT_NEAR(Volume(*body), c.volume, 1e-6 * c.volume);
        }
        double x0, y0, z0, x1, y1, z1;
        Bounds(*body).Get(x0, y0, z0, x1, y1, z1);
        EXPECT_NEAR(z0, c.zMin, 1e-6);
        EXPECT_NEAR(z1, c.zMax, 1e-3);
    }
}

TEST(SolidTools, BadSizesAndProfilesAreRefusedWithTheReason) {
    IwContext& context = HostSolidContext();
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
    };
    // Each reason is only a part of the expected message. It has to be specific enough to show
    // that the intended check refused the input and not a later one, such as the kernel's own
    // validity check.
    const Case cases[] = {
        {"zero width", [&] { MakeBoxBody(context, 0, 1, 1); }, "the width must be a positive number"},
        {"NaN radius", [&] { MakeSphereBody(context, NAN); }, "the radius must be a positive number"},
        {"infinite height", [&] { MakeCylinderBody(context, 1, INFINITY); }, "the height"},
        {"cone of equal radii", [&] { MakeConeBody(context, 1, 1, 1); }, "the two radii must differ"},
        {"negative cone radius", [&] { MakeConeBody(context, -1, 0, 1); }, "must be 0 or a positive"},
        {"one profile point",
         [&] {
             // The point count is tested first, so this single point is refused although its
             // radius and angle are fine.
             MakeRevolvedBody(context, {{1, 0}}, 360, true);
         },
         "at least 2 points"},
        {"profile on the axis",
         [&] {
             MakeRevolvedBody(context, {{0, 0}, {0, 1}}, 360, true);
         },
         "on the axis"},
        {"negative radius",
         [&] {
             // The second point is valid, so the refusal can come only from the radius of -1.
             MakeRevolvedBody(context, {{-1, 0}, {1, 1}}, 360, true);
         },
         "negative"},
        {"no angle",
         [&] {
             MakeRevolvedBody(context, {{1, 0}, {1, 1}}, 0, true);
         },
         "the angle"},
        {"coinciding points",
         [&] {
             // Points 0 and 1 are equal neighbours. Three points are given so that the minimum
             // count is met and the comparison is reached.
             MakeExtrudedBody(context, {{0, 0}, {0, 0}, {1, 1}}, 1, false);
         },
         "coincide"},
        {"closed by hand",
         [&] {
             // No two neighbours are equal here, so only the separate comparison of the first and
             // last point can refuse the list.
             MakeExtrudedBody(context, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}, 1, false);
         },
         "closes by itself"},
        {"too few grid points",
         [&] {
             // Degree 3 needs 4 rows and the grid has 1.
             MakeNurbsBody(context, 3, 1, {{{0, 0, 0}, {0, 1, 0}}}, {});
         },
         "degree + 1"},
        {"ragged grid",
         [&] {
             // The first row sets the width to 2, which is enough for degree 1; the second row has
             // only one point.
             MakeNurbsBody(context, 1, 1, {{{0, 0, 0}, {0, 1, 0}}, {{1, 0, 0}}}, {});
         },
         "as long as the first"},
        {"zero weight",
         [&] {
             // The grid and the shape of the weight list are right, so the 0 in the second row is
             // what is refused.
             MakeNurbsBody(context, 1, 1, {{{0, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}}}, {{1, 1}, {0, 1}});
         },
         "a weight must be a positive number"},
        {"degree 10", [&] { MakeNurbsBody(context, 10, 1, {}, {}); }, "1 to 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.make();
            // Reached only when the maker did not throw. Exceptions of another type are not caught
            // here and fail the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

// A scratch folder named after the process, so test processes running side by side do not share
// files. The destructor removes it even when an ASSERT leaves the test early.
struct Folder {
    Folder() : path(fs::temp_directory_path() / ("zsolidtools-" + std::to_string(::getpid()))) {
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    fs::path path;
};

TEST(SolidTools, StepFilesAreReadInTheSceneUnitAndKernelFilesAsTheyAre) {
    Folder folder;
    IwContext& context = HostSolidContext();
    const auto box = MakeBoxBody(context, 10, 20, 30); // millimetres in the STEP file
    STEPControl_Writer writer;
    writer.Transfer(box->Shape().shape, STEPControl_AsIs);
    // The capital extension is deliberate: it also tests that the extension is compared without
    // regard to case.
    ASSERT_EQ(writer.Write((folder.path / "box.STEP").c_str()), IFSelect_RetDone);
    ASSERT_TRUE(BRepTools::Write(box->Shape().shape, (folder.path / "box.brep").c_str()));

    double x0, y0, z0, x1, y1, z1;
    // With a scene unit of one centimetre the factor is 0.001 / 0.01 = 0.1, so the height of 30
    // becomes 3.
    const auto inCentimetres = ReadBodyFile(context, folder.path / "box.STEP", 0.01);
    Bounds(*inCentimetres).Get(x0, y0, z0, x1, y1, z1);
    EXPECT_NEAR(z1 - z0, 3.0, 1e-5);
    EXPECT_TRUE(inCentimetres->IsManifoldSolid());
    // The same unit is passed, yet the height stays 30, because the scale applies to STEP files
    // only.
    const auto asItIs = ReadBodyFile(context, folder.path / "box.brep", 0.01);
    Bounds(*asItIs).Get(x0, y0, z0, x1, y1, z1);
    EXPECT_NEAR(z1 - z0, 30.0, 1e-5);

    // Damaged and foreign files are refused, never half read.
    std::ofstream(folder.path / "text.step") << "ISO-10303-21;\nHEADER;\nthis is not STEP\n";
    // This starts with the heading of a kernel file and announces 3 locations that never follow,
    // so the reader gets past the first line before the data ends.
    std::ofstream(folder.path / "text.brep") << "CASCADE Topology V1, (c) Matra-Datavision\nLocations 3\n";
    {
        // Half of a good file begins correctly and breaks off in the middle. The block closes the
        // input stream, and each unnamed output stream closes at the end of its statement, so the
        // files are complete before they are read.
        std::ifstream whole(folder.path / "box.brep", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(whole)), {});
        std::ofstream(folder.path / "cut.brep", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    std::ofstream(folder.path / "empty.stp");
    // The list also holds an empty file, a name that does not exist and an extension that is not
    // supported. The last is refused by its name alone, without starting a child process.
    for (const char* name : {"text.step", "text.brep", "cut.brep", "empty.stp", "missing.step", "box.obj"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(ReadBodyFile(context, folder.path / name, 1.0), std::invalid_argument);
    }
}

TEST(SolidTools, SolidBodyObjectsHandOutTheirOwnBody) {
    RefHolder<Object> solid(CreateBrepObject(MakeSphereBody(HostSolidContext(), 1)));
    // An object of the right class whose body holds nothing, to tell "no body to deliver" apart
    // from "not a solid object".
    RefHolder<Object> empty(CreateBrepObject(std::make_unique<IwBrep>(HostSolidContext())));
    RefHolder<Object> mesh(CreateNewTriObject());
    EXPECT_TRUE(BrepObject::IsBrepObjectSubclass(solid.get(), BREP_OBJECT_CLASS_ID));
    // Fails on the class asked for, while the mesh below fails on the type of the object. Both
    // conditions must hold.
    EXPECT_FALSE(BrepObject::IsBrepObjectSubclass(solid.get(), triObjectClassID));
    EXPECT_FALSE(BrepObject::IsBrepObjectSubclass(mesh.get(), BREP_OBJECT_CLASS_ID));
    EXPECT_FALSE(BrepObject::IsBrepObjectSubclass(nullptr, BREP_OBJECT_CLASS_ID));

    struct Case {
        const char* name;
        Object* object;
        long result;
    };
    for (const Case& c :
         {Case{"solid", solid.get(), VantorObject::kBodyDelivered},
          Case{"empty solid", empty.get(), VantorObject::kNoBody},
          Case{"mesh", mesh.get(), VantorObject::kNoBody}, Case{"none", nullptr, VantorObject::kNoBody}}) {
        SCOPED_TRACE(c.name);
        Interval validity(TIME_NegInfinity, TIME_NegInfinity);
        // The owner flag and the body start with values the call must not leave in place. Were
        // they 0 and null from the start, the checks below would pass even if the call wrote
        // nothing on a refusal.
        int owner = 7;
        IwBrep* body = reinterpret_cast<IwBrep*>(&owner);
        EXPECT_EQ(
            VantorObject::GetBrepFromObject(0, c.object, 1, validity, 0, owner, body, nullptr, nullptr, 1),
            c.result);
        EXPECT_EQ(owner, 0);
        if (c.result == VantorObject::kBodyDelivered) {
            // The same address is expected, not an equal copy: with the owner flag at 0 the object
            // keeps its body and the caller must not delete it.
            EXPECT_EQ(body, &static_cast<BrepObject*>(c.object)->GetBrep());
        } else {
            EXPECT_EQ(body, nullptr);
        }
    }

    RefHolder<ReferenceTarget> copy(solid->Clone());
    auto* clone = dynamic_cast<BrepObject*>(copy.get());
    ASSERT_NE(clone, nullptr);
    // The clone must have a body of its own, or two objects would own one body. The volume of 4 *
    // pi / 3 for radius 1 then shows that the geometry came along.
    EXPECT_NE(&clone->GetBrep(), &static_cast<BrepObject*>(solid.get())->GetBrep());
    EXPECT_NEAR(Volume(clone->GetBrep()), 4 * M_PI / 3, 1e-6);
}

} // namespace
