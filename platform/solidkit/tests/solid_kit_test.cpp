/*
 * Builds bodies with OCCT primitives, wraps them in IwBrep and checks what the kit answers about
 * them: topology, canonical geometry, transforms, spline conversion, and files written, read back
 * and damaged. The helpers turn the kit's list-filling getters into vectors, and Summarise
 * condenses a body into values that two bodies can be compared by. A Kit holds the context that
 * its bodies refer to, so it is declared before them and has to outlive them. Expected values
 * follow from the primitives' dimensions, and several tests also rely on the order in which faces,
 * loops and shells are answered.
 */
#include "platform/solidkit/iw_occt.h"

#include <gtest/gtest.h>

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BinTools.hxx>
#include <Bnd_Box.hxx>
#include <GCE2d_MakeLine.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GProp_GProps.hxx>
#include <GeomConvert.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax2.hxx>
#include <gp_Elips.hxx>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the same
// namespace as IwPoint3d. Inside the unnamed namespace below it would be missed, and failed
// comparisons would lose the readable coordinates.
void PrintTo(const IwPoint3d& p, std::ostream* os) {
    *os << "(" << p.x() << ", " << p.y() << ", " << p.z() << ")";
}

namespace {

const double kPi = 3.14159265358979323846;

// The process id keeps test processes running side by side from touching each other's files.
// Within one process the same name gives the same path again, so a test that reuses a name
// overwrites its earlier file.
std::u16string TempPath(const std::string& name) {
    const auto path =
        std::filesystem::temp_directory_path() / ("solidkit_" + std::to_string(getpid()) + "_" + name);
    const std::string s = path.string();
    // Widens byte by byte, which gives valid UTF-16 for ASCII paths; Narrow relies on the same
    // condition to get the path back.
    return std::u16string(s.begin(), s.end());
}

std::string Narrow(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

// A body keeps referring to the context it was made with, so the Kit must live longer than what
// Body returns.
struct Kit {
    IwContext context{IwMemPool::CreateMemPool(0, 0, 0), 3000, 500, 500, 100};

    std::unique_ptr<IwBrep> Body(const TopoDS_Shape& shape) {
        auto body = std::make_unique<IwBrep>(context);
        // Putting the shape in directly skips the file reader; the topology getters then answer
        // from this shape.
        body->Shape().shape = shape;
        return body;
    }
};

// Runs a getter on an empty list and copies the pointers out. The entities still belong to the
// body, so the vector must not outlive it. Callers name T themselves because it cannot be deduced
// from a lambda passed as std::function.
template <typename T>
std::vector<T*> All(std::function<void(IwTA<T*>&)> get) {
    IwTA<T*> list;
    get(list);
    return {list.begin(), list.end()};
}
std::vector<IwShell*> Shells(const IwBrep& b) {
    return All<IwShell>([&](auto& l) { b.GetShells(l); });
}
std::vector<IwFace*> Faces(const IwBrep& b) {
    return All<IwFace>([&](auto& l) { b.GetFaces(l); });
}
std::vector<IwEdge*> Edges(const IwBrep& b) {
    return All<IwEdge>([&](auto& l) { b.GetEdges(l); });
}
std::vector<IwVertex*> Vertices(const IwBrep& b) {
    return All<IwVertex>([&](auto& l) { b.GetVertices(l); });
}
std::vector<IwLoopuse*> Loopuses(const IwFaceuse& f) {
    return All<IwLoopuse>([&](auto& l) { f.GetLoopuses(l); });
}
std::vector<IwEdgeuse*> Edgeuses(const IwLoopuse& l) {
    return All<IwEdgeuse>([&](auto& list) { l.GetEdgeuses(list); });
}

// With the default density of 1 the mass is the volume. It is signed: a solid turned inside out
// gives a negative value, which the mirror test depends on. For an open sheet the number is no
// real volume, but it can still be compared before and after a round trip.
double Volume(const IwBrep& body) {
    GProp_GProps props;
    BRepGProp::VolumeProperties(body.Shape().shape, props);
    return props.Mass();
}
double Area(const IwBrep& body) {
    GProp_GProps props;
    BRepGProp::SurfaceProperties(body.Shape().shape, props);
    return props.Mass();
}

// A summary of everything a round trip must keep.
struct Summary {
    std::size_t regions = 0, shells = 0;
    // The vectors keep the order in which the body lists its faces, edges and vertices, so equal
    // summaries also mean that the order survived.
    std::vector<unsigned long> surfaceTypes, curveTypes;
    std::vector<IwPoint3d> points;
    std::vector<std::pair<double, double>> intervals;
    std::vector<IwBoolean> outerLoops;
    bool manifold = false;
    double tolerance = 0, volume = 0, area = 0;
};

Summary Summarise(const IwBrep& body) {
    Summary s;
    s.regions = All<IwRegion>([&](auto& l) { body.GetRegions(l); }).size();
    s.shells = Shells(body).size();
    for (auto* face : Faces(body)) {
        // Loop flags of all faces go into one flat list, face after face, so a changed loop order
        // within a face shows up as well.
        s.surfaceTypes.push_back(face->GetSurface()->GetType());
        for (auto* loop : All<IwLoop>([&](auto& l) { face->GetLoops(l); }))
            s.outerLoops.push_back(loop->IsOuterLoop());
    }
    for (auto* edge : Edges(body)) {
        // An edge without a curve is recorded as 0 instead of being skipped, which keeps
        // curveTypes and intervals aligned index by index.
        s.curveTypes.push_back(edge->GetCurve() ? edge->GetCurve()->GetType() : 0);
        s.intervals.emplace_back(edge->GetInterval().GetMin(), edge->GetInterval().GetMax());
    }
    for (auto* vertex : Vertices(body))
        s.points.push_back(vertex->GetPoint());
    s.manifold = body.IsManifoldSolid();
    s.tolerance = body.GetTolerance();
    s.volume = Volume(body);
    s.area = Area(body);
    return s;
}

// Sweeps a spline edge half a turn about Z. Sweeping an edge gives a face and not a solid, so the
// result is an open sheet with a single surface of revolution.
TopoDS_Shape RevolvedSpline() {
    TColgp_Array1OfPnt poles(1, 4);
    poles(1) = gp_Pnt(1, 0, 0);
    poles(2) = gp_Pnt(2, 0, 1);
    poles(3) = gp_Pnt(1.5, 0, 2);
    poles(4) = gp_Pnt(1, 0, 3);
    TColStd_Array1OfReal knots(1, 2);
    knots(1) = 0;
    knots(2) = 1;
    TColStd_Array1OfInteger mults(1, 2);
    // The multiplicities must add up to poles + degree + 1, here 4 + 4 = 4 + 3 + 1, or the curve's
    // constructor throws. A multiplicity of degree + 1 at both ends also makes the curve start and
    // end on its outer poles.
    mults(1) = mults(2) = 4;
    Handle(Geom_BSplineCurve) profile = new Geom_BSplineCurve(poles, knots, mults, 3);
    const TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(profile);
    return BRepPrimAPI_MakeRevol(edge, gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), kPi).Shape();
}

// The wire is one closed edge, so the prism has a single side face and two planar caps. An ellipse
// sweeps no elementary surface, which is why the side stays a surface of extrusion where a circle
// would give a cylinder.
TopoDS_Shape EllipticPrism() {
    const gp_Elips ellipse(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 4, 2);
    const TopoDS_Wire wire = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(ellipse));
    return BRepPrimAPI_MakePrism(BRepBuilderAPI_MakeFace(wire), gp_Vec(0, 0, 5)).Shape();
}

// A flat 3 by 4 grid of poles with one pole lifted to z = 1. Pole count and degree differ between
// U and V, so a query that mixes up the two directions gives a wrong number.
Handle(Geom_BSplineSurface) SplinePatch() {
    TColgp_Array2OfPnt poles(1, 3, 1, 4);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 4; ++j)
            poles(i, j) = gp_Pnt(i, j, (i == 2 && j == 2) ? 1.0 : 0.0);
    TColStd_Array1OfReal uk(1, 2), vk(1, 2);
    uk(1) = vk(1) = 0;
    uk(2) = vk(2) = 1;
    TColStd_Array1OfInteger um(1, 2), vm(1, 2);
    // Same rule as for curves, in each direction: 3 + 3 = 3 poles + degree 2 + 1 in U, and 4 + 4 =
    // 4 poles + degree 3 + 1 in V.
    um(1) = um(2) = 3;
    vm(1) = vm(2) = 4;
    return new Geom_BSplineSurface(poles, uk, vk, um, vm, 2, 3);
}

} // namespace

// Summarises a body, writes it, reads it into a second context and compares the two summaries.
TEST(SolidKit, BodiesWrittenAndReadBackKeepTopologyAndGeometry) {
    struct Case {
        const char* name;
        // A callable and not a finished shape, so that building happens inside the loop, under the
        // trace that names the case.
        std::function<TopoDS_Shape()> make;
        std::vector<unsigned long> surfaceTypes; // per face
        bool manifold;
    };
    // Types are listed in face order, with the side face ahead of the caps. The torus is expected
    // as the general IW_TYPE_SURFACE, and the two open sheets are the ones that are not manifold
    // solids.
    const std::vector<Case> cases = {
        {"box", [] { return BRepPrimAPI_MakeBox(1, 2, 3).Shape(); },
         std::vector<unsigned long>(6, IW_TYPE_PLANE), true},
        {"cylinder",
         [] { return BRepPrimAPI_MakeCylinder(2, 5).Shape(); },
         {IW_TYPE_CYLINDER, IW_TYPE_PLANE, IW_TYPE_PLANE},
         true},
        {"cone",
         [] { return BRepPrimAPI_MakeCone(3, 1, 4).Shape(); },
         {IW_TYPE_CONE, IW_TYPE_PLANE, IW_TYPE_PLANE},
         true},
        {"sphere", [] { return BRepPrimAPI_MakeSphere(gp_Pnt(1, 2, 3), 4).Shape(); }, {IW_TYPE_SPHERE}, true},
        {"torus", [] { return BRepPrimAPI_MakeTorus(5, 1).Shape(); }, {IW_TYPE_SURFACE}, true},
        {"revolved spline", RevolvedSpline, {IW_TYPE_SURF_OF_REVOLUTION}, false},
        {"elliptic prism", EllipticPrism, {IW_TYPE_SURF_OF_EXTRUSION, IW_TYPE_PLANE, IW_TYPE_PLANE}, true},
        {"spline sheet",
         [] { return BRepBuilderAPI_MakeFace(SplinePatch(), 1e-7).Shape(); },
         {IW_TYPE_BSPLINE_SURFACE},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Kit writer;
        const auto original = writer.Body(c.make());
        const Summary before = Summarise(*original);
        // Checked against the table before writing, because a wrong classification that survives
        // the round trip unchanged would pass the later comparisons.
        EXPECT_EQ(before.surfaceTypes, c.surfaceTypes);
        EXPECT_EQ(before.manifold, c.manifold);

        const std::u16string path = TempPath(std::string(c.name) + ".iwbrep");
        // A failed ASSERT leaves the whole test function, so the remaining cases do not run
        // either.
        ASSERT_EQ(original->WriteToFile(path, 0, 0), IW_SUCCESS);
        Kit reader; // a fresh process reads with its own context
        IwBrep copy(reader.context);
        ASSERT_EQ(copy.ReadFromFile(reader.context, path, 0, 1), IW_SUCCESS);
        std::filesystem::remove(Narrow(path));

        const Summary after = Summarise(copy);
        EXPECT_EQ(after.regions, before.regions);
        EXPECT_EQ(after.shells, before.shells);
        EXPECT_EQ(after.surfaceTypes, before.surfaceTypes);
        EXPECT_EQ(after.curveTypes, before.curveTypes);
        EXPECT_EQ(after.points, before.points) << "vertex positions are kept exactly";
        EXPECT_EQ(after.intervals, before.intervals);
        EXPECT_EQ(after.outerLoops, before.outerLoops);
        EXPECT_EQ(after.manifold, before.manifold);
        EXPECT_EQ(after.tolerance, before.tolerance);
        // The allowance is relative for large volumes and has a floor of 1e-9 for small ones,
        // since a sheet's volume can be near zero or negative. The box of volume 6 may differ by
        // 6e-9. Area is positive for all cases, so it needs no floor: the box's 22 gives 2.2e-8.
        EXPECT_NEAR(after.volume, before.volume, 1e-9 * std::max(1.0, std::fabs(before.volume)));
        EXPECT_NEAR(after.area, before.area, 1e-9 * before.area);
        // Shows that the body read belongs to the reader's context and not to the writer's.
        EXPECT_EQ(&copy.GetContext(), &reader.context);
    }
}

// Every face of the solid has one use per side. The material side and the outer side end up in
// different shells, each bounding its own region.
TEST(SolidKit, SolidBoxHasAnInsideShellAndAnOutsideShellWithConsistentUses) {
    Kit kit;
    const auto box = kit.Body(BRepPrimAPI_MakeBox(1, 2, 3).Shape());
    const auto shells = Shells(*box);
    ASSERT_EQ(shells.size(), 2u);
    // Order matters here: the shell around the material comes first, the one facing the infinite
    // region second.
    EXPECT_EQ(shells[0]->GetRegion()->IsVoid(), 0);
    EXPECT_EQ(shells[1]->GetRegion(), box->GetInfiniteRegion());
    EXPECT_EQ(box->GetInfiniteRegion()->IsVoid(), 1);
    EXPECT_TRUE(box->IsManifoldSolid());

    for (auto* face : Faces(*box)) {
        IwFaceuse* up = face->GetUpwardFaceuse();
        ASSERT_EQ(up->GetFace(), face);
        EXPECT_EQ(up->GetOrientation(), IW_OT_SAME);
        EXPECT_NE(up->GetShell(), face->GetDownwardFaceuse()->GetShell()) << "one use per side";
        const auto loops = Loopuses(*up);
        ASSERT_EQ(loops.size(), 1u);
        EXPECT_TRUE(loops[0]->GetLoop()->IsOuterLoop());
        EXPECT_EQ(loops[0]->GetOrientation(), IW_OT_SAME);
        const auto ring = Edgeuses(*loops[0]);
        ASSERT_EQ(ring.size(), 4u);
        // Walk the ring: each use ends where the next begins; the outer ring turns counter-clockwise
        // about the surface normal on the upward side.
        IwVector3d turn;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            // Gives the two vertices of a use in walking direction. For an edge from A to B, a use
            // oriented the same way yields (A, B) and an opposite one yields (B, A).
            auto ends = [](IwEdgeuse* use) {
                IwEdge* e = use->GetEdge();
                IwVertex* start = e->GetStartVertex();
                IwVertex* end = e->GetOtherVertex(start);
                return use->GetOrientation() == IW_OT_SAME ? std::pair{start, end} : std::pair{end, start};
            };
            // The modulo compares the last use with the first, so the ring has to close: with four
            // uses, index 3 is followed by index 0.
            EXPECT_EQ(ends(ring[i]).second, ends(ring[(i + 1) % ring.size()]).first);
            const IwPoint3d a = ends(ring[i]).first->GetPoint(), b = ends(ring[i]).second->GetPoint();
            // Adds the cross product a x b of each side. Over a closed ring the sum is twice the
            // enclosed area along the normal, wherever the origin lies. The unit square (0,0),
            // (1,0), (1,1), (0,1) gives 0 + 1 + 1 + 0 = 2 in z, and walked the other way it gives
            // -2.
            turn =
                IwVector3d(turn.x() + a.y() * b.z() - a.z() * b.y(), turn.y() + a.z() * b.x() - a.x() * b.z(),
                           turn.z() + a.x() * b.y() - a.y() * b.x());
        }
        const auto* plane = dynamic_cast<const IwPlane*>(face->GetSurface());
        ASSERT_NE(plane, nullptr);
        // A positive product means counter-clockwise about the plane's Z axis; a reversed ring
        // would make it negative.
        EXPECT_GT(turn.Dot(plane->GetPosition().GetZAxis()), 0);
        // The other side walks the same ring backwards.
        const auto back = Edgeuses(*Loopuses(*face->GetDownwardFaceuse())[0]);
        // For a ring E0, E1, E2, E3 the other side runs E3, E2, E1, E0 with each orientation
        // flipped, so its first use shares the edge of the ring's last use.
        EXPECT_EQ(back.front()->GetEdge(), ring.back()->GetEdge());
        EXPECT_NE(back.front()->GetOrientation(), ring.back()->GetOrientation());
    }
    for (auto* edge : Edges(*box)) {
        EXPECT_EQ(All<IwEdgeuse>([&](auto& l) { edge->GetEdgeuses(l); }).size(), 4u)
            << "two faces, two sides each";
        ASSERT_NE(edge->GetSameOrientedEdgeuse(), nullptr);
        EXPECT_EQ(edge->GetSameOrientedEdgeuse()->GetOrientation(), IW_OT_SAME);
        IwPoint3d start;
        // The lower end of the interval has to land on the start vertex, which ties the curve's
        // parameter direction to the direction of the edge.
        edge->GetCurve()->EvaluatePoint(edge->GetInterval().GetMin(), start);
        EXPECT_LT(start.DistanceBetween(edge->GetStartVertex()->GetPoint()), 1e-12);
    }
    // Entities are answered in the same order every time and keep what the caller stores on them.
    IwEdge* first = Edges(*box)[0];
    EXPECT_EQ(first->GetUserIndex2(), 0u);
    first->SetUserIndex2(41);
    // The same pointer must come back. If the view were rebuilt between queries, the stored index
    // would be lost and pointers held by callers would dangle.
    EXPECT_EQ(Edges(*box)[0], first);
    EXPECT_EQ(Edges(*box)[0]->GetUserIndex2(), 41u);
    EXPECT_EQ(first->GetOtherVertex(nullptr), nullptr);
}

// A cylinder's two rims are closed edges: the loop runs along the bottom one and against the top
// one. A mirrored cone keeps its point where the mirror put it.
TEST(SolidKit, ClosedEdgesAndMirroredSurfacesAreAnsweredAsTheyLie) {
    Kit kit;
    const auto cylinder = kit.Body(BRepPrimAPI_MakeCylinder(1, 2).Shape());
    for (auto* face : Faces(*cylinder)) {
        if (face->GetSurface()->GetType() != IW_TYPE_CYLINDER)
            continue;
        // A closed rim starts and ends at the same vertex, so its end points cannot tell which way
        // the loop runs and the orientation has to be read from the use. The circle filter leaves
        // out the straight seam edge, which lies in the same loop.
        std::map<double, IwOrTy> rims; // by height
        for (auto* use : Edgeuses(*Loopuses(*face->GetUpwardFaceuse())[0]))
            if (use->GetEdge()->GetCurve()->GetType() == IW_TYPE_CIRCLE)
                rims[use->GetEdge()->GetStartVertex()->GetPoint().z()] = use->GetOrientation();
        EXPECT_EQ(rims, (std::map<double, IwOrTy>{{0.0, IW_OT_SAME}, {2.0, IW_OT_OPPOSITE}}));
    }

    const auto cone = kit.Body(BRepPrimAPI_MakeCone(1, 0, 2).Shape());
    // The default placement mirrors across the XY plane, so the apex moves from z = 2 to z = -2
    // while the base stays at z = 0.
    ASSERT_EQ(cone->Mirror(IwAxis2Placement()), IW_SUCCESS);
    for (auto* face : Faces(*cone)) {
        const auto* surface = dynamic_cast<const IwCone*>(face->GetSurface());
        if (!surface)
            continue;
        IwAxis2Placement placement;
        double radius = 0, halfAngle = 0;
        ASSERT_EQ(surface->GetCanonical(placement, radius, halfAngle), IW_SUCCESS);
        // The apex lies where the radius runs out along the axis.
        const double along = -radius / std::tan(halfAngle);
        // With radius 1 at the base and height 2 the tangent of the half angle is 0.5 in size, so
        // the apex lies 2 from the origin along the axis. Angle sign and axis direction both enter
        // the product, so a negative angle with a downward axis and a positive angle with an
        // upward axis both give -2. The check is on where the cone lies, not on how it is
        // described.
        const IwVector3d axis = placement.GetZAxis();
        EXPECT_NEAR(placement.GetOrigin().z() + along * axis.z(), -2.0, 1e-9);
    }
}

TEST(SolidKit, SheetsLieInTheInfiniteRegionAndLoopsKnowWhichIsOuter) {
    Kit kit;
    // A square with a square hole, the hole's wire stored first.
    const TopoDS_Wire outer = BRepBuilderAPI_MakePolygon(gp_Pnt(0, 0, 0), gp_Pnt(4, 0, 0), gp_Pnt(4, 4, 0),
                                                         gp_Pnt(0, 4, 0), Standard_True);
    // These points run clockwise seen from +Z while the outer square runs counter-clockwise, as
    // the face needs in order to treat this wire as a hole.
    const TopoDS_Wire hole = BRepBuilderAPI_MakePolygon(gp_Pnt(1, 1, 0), gp_Pnt(1, 2, 0), gp_Pnt(2, 2, 0),
                                                        gp_Pnt(2, 1, 0), Standard_True);
    TopoDS_Face face;
    BRep_Builder builder;
    builder.MakeFace(face, new Geom_Plane(gp::XOY()), 1e-7);
    // Adding the hole first keeps the test from passing with a rule that simply takes the first
    // wire as the outer one. The loop checks below count on this order.
    builder.Add(face, hole);
    builder.Add(face, outer);
    const auto sheet = kit.Body(face);

    EXPECT_FALSE(sheet->IsManifoldSolid());
    const auto shells = Shells(*sheet);
    ASSERT_EQ(shells.size(), 1u);
    // A sheet encloses nothing, so both of its sides face the same region and share one shell,
    // unlike the box with its two shells.
    EXPECT_EQ(shells[0]->GetRegion(), sheet->GetInfiniteRegion());
    EXPECT_EQ(All<IwFaceuse>([&](auto& l) { shells[0]->GetFaceuses(l); }).size(), 2u) << "both sides";
    EXPECT_EQ(All<IwSurface>([&](auto& l) { sheet->GetSurfaces(l); }).size(), 1u);
    const auto loops = Loopuses(*Faces(*sheet)[0]->GetUpwardFaceuse());
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_FALSE(loops[0]->GetLoop()->IsOuterLoop());
    EXPECT_TRUE(loops[1]->GetLoop()->IsOuterLoop());

    Kit empty;
    // A body without a shape still has an infinite region and a positive tolerance, so callers can
    // ask for both before anything is loaded.
    IwBrep nothing(empty.context);
    EXPECT_TRUE(nothing.IsEmpty());
    EXPECT_TRUE(Shells(nothing).empty());
    EXPECT_NE(nothing.GetInfiniteRegion(), nullptr);
    EXPECT_GT(nothing.GetTolerance(), 0);
}

TEST(SolidKit, GeometryQueriesAnswerTheCanonicalForms) {
    Kit kit;
    // A quarter cylinder of radius 2: its circles are arcs of whole circles.
    const auto cylinder =
        kit.Body(BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(1, 0, 0), gp_Dir(0, 0, 1)), 2, 5, kPi / 2));
    // The loops below check only entities whose cast succeeds. Without these flags they would pass
    // even if no cylinder or arc were found.
    bool sawCylinder = false, sawArc = false;
    for (auto* face : Faces(*cylinder)) {
        if (const auto* c = dynamic_cast<const IwCylinder*>(face->GetSurface())) {
            IwAxis2Placement placement;
            double radius = 0;
            ASSERT_EQ(c->GetCanonical(placement, radius), IW_SUCCESS);
            EXPECT_DOUBLE_EQ(radius, 2);
            EXPECT_EQ(placement.GetOrigin(), IwPoint3d(1, 0, 0));
            EXPECT_EQ(placement.GetZAxis(), IwVector3d(0, 0, 1));
            // Closedness and periodicity are asked for a given extent. The face covers only a
            // quarter turn, but the surface under it closes over the full 2 pi in U and does not
            // close along V.
            EXPECT_TRUE(c->IsPeriodic(IwExtent2d({0, 2 * kPi}, {0, 5}), IW_SP_U));
            double period = 0;
            EXPECT_TRUE(c->IsClosed(IwExtent2d({0, 2 * kPi}, {0, 5}), IW_SP_U, &period));
            EXPECT_DOUBLE_EQ(period, 2 * kPi);
            EXPECT_FALSE(c->IsClosed(c->GetNaturalUVDomain(), IW_SP_V));
            sawCylinder = true;
        }
    }
    for (auto* edge : Edges(*cylinder)) {
        if (const auto* circle = dynamic_cast<const IwCircle*>(edge->GetCurve())) {
            // The edge's interval holds the quarter arc, while the curve beneath it remains a
            // whole circle. Code that needs the arc must take the range from the edge and not from
            // the curve.
            EXPECT_NEAR(edge->GetInterval().GetLength(), kPi / 2, 1e-12);
            EXPECT_DOUBLE_EQ(circle->GetNaturalInterval().GetLength(), 2 * kPi) << "the whole circle";
            EXPECT_TRUE(circle->IsClosed(circle->GetSTEPInterval(), 0.0));
            EXPECT_TRUE(circle->IsPeriodic(circle->GetSTEPInterval(), 0.0));
            // The same circle is closed over its full interval and open over the quarter that the
            // edge uses.
            EXPECT_FALSE(circle->IsClosed(edge->GetInterval(), 0.0));
            IwAxis2Placement placement;
            double radius = 0;
            circle->GetCanonical(placement, radius);
            EXPECT_DOUBLE_EQ(radius, 2);
            sawArc = true;
        }
    }
    EXPECT_TRUE(sawCylinder && sawArc);

    const auto cone = kit.Body(BRepPrimAPI_MakeCone(2, 1, 3).Shape());
    const auto* conic = dynamic_cast<const IwCone*>(Faces(*cone)[0]->GetSurface());
    ASSERT_NE(conic, nullptr);
    IwAxis2Placement placement;
    double radius = 0, halfAngle = 0;
    conic->GetCanonical(placement, radius, halfAngle);
    EXPECT_DOUBLE_EQ(radius, 2);
    // The radius goes from 2 to 1 over a height of 3, so it shrinks along the axis and the angle
    // is negative: atan((1 - 2) / 3).
    EXPECT_NEAR(halfAngle, -std::atan(1.0 / 3.0), 1e-12);

    const auto sphere = kit.Body(BRepPrimAPI_MakeSphere(gp_Pnt(1, 2, 3), 4).Shape());
    const auto* round = dynamic_cast<const IwSphere*>(Faces(*sphere)[0]->GetSurface());
    ASSERT_NE(round, nullptr);
    EXPECT_DOUBLE_EQ(round->GetRadius(), 4);
    EXPECT_EQ(round->GetPosition().GetOrigin(), IwPoint3d(1, 2, 3));

    const auto box = kit.Body(BRepPrimAPI_MakeBox(gp_Pnt(1, 1, 1), 2, 2, 2).Shape());
    for (auto* face : Faces(*box)) {
        const auto* plane = dynamic_cast<const IwPlane*>(face->GetSurface());
        ASSERT_NE(plane, nullptr);
        const IwAxis2Placement p = plane->GetPosition();
        IwPoint3d at;
        plane->EvaluatePoint({0.5, 0.5}, at);
        // Plane parameters are lengths along the placement's X and Y axes, so (0.5, 0.5) must give
        // origin + 0.5 X + 0.5 Y.
        const IwPoint3d expected(p.GetOrigin().x() + 0.5 * (p.GetXAxis().x() + p.GetYAxis().x()),
                                 p.GetOrigin().y() + 0.5 * (p.GetXAxis().y() + p.GetYAxis().y()),
                                 p.GetOrigin().z() + 0.5 * (p.GetXAxis().z() + p.GetYAxis().z()));
        EXPECT_LT(at.DistanceBetween(expected), 1e-12);
        // A parameter that is not a number is refused with a status, so that it does not spread
        // into the point's coordinates.
        EXPECT_EQ(plane->EvaluatePoint({std::nan(""), 0}, at), IW_ERR_INVALID_ARGUMENT);
    }
    for (auto* edge : Edges(*box)) {
        const auto* line = dynamic_cast<const IwLine*>(edge->GetCurve());
        ASSERT_NE(line, nullptr);
        // The box edges are 2 long but the line vector has length 1: it gives direction only, and
        // the extent is in the edge's interval.
        EXPECT_DOUBLE_EQ(line->GetLineVector().Length(), 1.0);
        EXPECT_FALSE(line->IsPeriodic(line->GetNaturalInterval(), 0.0));
    }

    const auto prism = kit.Body(EllipticPrism());
    for (auto* face : Faces(*prism))
        if (const auto* side = dynamic_cast<const IwSurfOfExtrusion*>(face->GetSurface())) {
            IwCurve* profile = nullptr;
            IwVector3d vector;
            ASSERT_EQ(side->GetCanonical(profile, vector), IW_SUCCESS);
            // The vector is a unit direction, so the prism's height of 5 does not appear in it.
            // The absolute value allows for either direction along Z.
            EXPECT_DOUBLE_EQ(std::fabs(vector.z()), 1.0) << "along the prism's axis";
            const auto* ellipse = dynamic_cast<const IwEllipse*>(profile);
            ASSERT_NE(ellipse, nullptr);
            double xr = 0, yr = 0;
            ellipse->GetCanonical(placement, xr, yr);
            EXPECT_EQ(xr, 4);
            EXPECT_EQ(yr, 2);
            EXPECT_FALSE(ellipse->IsCircle());
        }

    const auto revolved = kit.Body(RevolvedSpline());
    const auto* turned = dynamic_cast<const IwSurfOfRevolution*>(Faces(*revolved)[0]->GetSurface());
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->GetPosition().GetZAxis(), IwVector3d(0, 0, 1));
    const auto* generator = dynamic_cast<const IwBSplineCurve*>(turned->GetGenCurve());
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->GetDegree(), 3u);
    EXPECT_FALSE(generator->IsRational());
    EXPECT_EQ(generator->GetNumberControlPoints(), 4u);
    // Natural knots count repetitions, 4 + 4 = 8, whereas GetKnots below returns the 2 distinct
    // values with their multiplicities.
    EXPECT_EQ(generator->GetNumberNaturalKnots(), 8u);
    IwTA<double> knots;
    IwTA<unsigned long> mults;
    generator->GetKnots(knots, mults);
    ASSERT_EQ(knots.GetSize(), 2u);
    EXPECT_EQ(mults[0], 4u);
    IwPoint3d pole;
    double weight = 0;
    // Control points are counted from 0 here and from 1 in OCCT, so index 1 is poles(2) = (2, 0,
    // 1). Valid indices are 0 to 3, which makes 4 the first one refused.
    ASSERT_EQ(generator->GetControlPoint(IW_CF_NONRATIONAL, 1, pole, weight), IW_SUCCESS);
    EXPECT_EQ(pole, IwPoint3d(2, 0, 1));
    EXPECT_EQ(weight, 1.0);
    EXPECT_EQ(generator->GetControlPoint(IW_CF_NONRATIONAL, 4, pole, weight), IW_ERR_INVALID_ARGUMENT);

    const auto patch = kit.Body(BRepBuilderAPI_MakeFace(SplinePatch(), 1e-7).Shape());
    const auto* spline = dynamic_cast<const IwBSplineSurface*>(Faces(*patch)[0]->GetSurface());
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(spline->GetNumberControlPoints(IW_SP_U), 3u);
    EXPECT_EQ(spline->GetNumberControlPoints(IW_SP_V), 4u);
    EXPECT_EQ(spline->GetDegree(IW_SP_V), 3u);
    // Index (1, 1) is the lifted pole poles(2, 2). U has 3 poles, so U index 3 is already past the
    // end.
    ASSERT_EQ(spline->GetControlPoint(IW_CF_RATIONAL, 1, 1, pole, weight), IW_SUCCESS);
    EXPECT_EQ(pole, IwPoint3d(2, 2, 1));
    EXPECT_EQ(spline->GetControlPoint(IW_CF_RATIONAL, 3, 0, pole, weight), IW_ERR_INVALID_ARGUMENT);
    // The arrays still hold the generator's multiplicities 4 and 4. Finding 3, the U degree 2 + 1,
    // at index 1 shows that the call replaces their content and does not append to it.
    spline->GetKnots(IW_SP_U, knots, mults);
    EXPECT_EQ(mults[1], 3u);
}

TEST(SolidKit, RationalCurvesApproximateToNonRationalOnesInTheContext) {
    Kit kit;
    // A circular arc has no exact form as a polynomial spline, so the conversion has to use
    // weights and the source is certain to be rational.
    const Handle(Geom_BSplineCurve) rational =
        GeomConvert::CurveToBSplineCurve(GC_MakeArcOfCircle(gp_Circ(gp::XOY(), 3), 0, kPi / 2, true).Value());
    ASSERT_TRUE(rational->IsRational());
    const auto curve = IwGeometryFactory::MakeCurve(kit.context, rational, 0, 1);
    const auto* spline = dynamic_cast<const IwBSplineCurve*>(curve.get());
    ASSERT_NE(spline, nullptr);
    EXPECT_TRUE(spline->IsRational());
    IwPoint3d pole, homogeneous;
    double weight = 0, w2 = 0;
    spline->GetControlPoint(IW_CF_RATIONAL, 1, pole, weight);
    spline->GetControlPoint(IW_CF_HOMOGENEOUS, 1, homogeneous, w2);
    EXPECT_LT(weight, 1.0);
    // The homogeneous form returns the coordinates already multiplied by the weight: a pole at x =
    // 3 with weight 0.7 would be given as 2.1.
    EXPECT_DOUBLE_EQ(homogeneous.x(), pole.x() * weight);

    // The context takes ownership of the result, so the caller must not delete this pointer and
    // may use it only while the context lives.
    IwBSplineCurve* approximation = nullptr;
    const std::size_t before = kit.context.AdoptedCount();
    ASSERT_EQ(spline->ApproximateRationalCurve(kit.context, 1e-6, approximation), IW_SUCCESS);
    ASSERT_NE(approximation, nullptr);
    EXPECT_EQ(kit.context.AdoptedCount(), before + 1) << "the context owns the approximation";
    EXPECT_FALSE(approximation->IsRational());
    // The two curves need not share a parameter range, so t runs from 0 to 1 and is mapped onto
    // each curve's own interval.
    const IwExtent1d a = spline->GetNaturalInterval(), b = approximation->GetNaturalInterval();
    // The step 0.125 is exact in binary, so t reaches 1.0 without rounding and both end points are
    // among the nine samples.
    for (double t = 0; t <= 1.0; t += 0.125) {
        IwPoint3d p, q;
        spline->EvaluatePoint(a.GetMin() + t * a.GetLength(), p);
        approximation->EvaluatePoint(b.GetMin() + t * b.GetLength(), q);
        // The distance from the axis tests the shape alone and is held to the requested 1e-6.
        // Comparing points at the same fraction also picks up shifts along the arc, hence the
        // wider 1e-3.
        EXPECT_NEAR(std::hypot(q.x(), q.y()), 3.0, 1e-6);
        EXPECT_LT(p.DistanceBetween(q), 1e-3);
    }
}

TEST(SolidKit, PlacementScaleMirrorAndNurbsConversion) {
    Kit kit;
    auto box = kit.Body(BRepPrimAPI_MakeBox(1, 2, 3).Shape());
    IwBrep copy(kit.context, *box);

    // Turn a quarter about Z, move to (10, 0, 0), after doubling.
    IwAxis2Placement placement;
    // The scale is applied first, then the turn, then the move. The corner (1, 2, 3) doubles to
    // (2, 4, 6); along the new axes that is x = 10 - 4 = 6, y = 2, z = 6. If the move were scaled
    // as well, x would be 16.
    ASSERT_EQ(placement.SetCanonical({10, 0, 0}, {0, 1, 0}, {-1, 0, 0}), IW_SUCCESS);
    const IwVector3d twice(2, 2, 2);
    ASSERT_EQ(box->Transform(placement, &twice), IW_SUCCESS);
    bool found = false;
    for (auto* v : Vertices(*box))
        found =
            found || v->GetPoint().DistanceBetween({10 - 4, 2, 6}) < 1e-9; // (1, 2, 3) -> (2, 4, 6) -> turned
    EXPECT_TRUE(found);
    // Doubling all three directions multiplies the volume by 8: 6 becomes 48.
    EXPECT_NEAR(Volume(*box), 48, 1e-9);
    EXPECT_NEAR(Volume(copy), 6, 1e-9) << "the copy is a body of its own";

    const IwVector3d stretch(1, 2, 3);
    ASSERT_EQ(copy.Transform(IwAxis2Placement(), &stretch), IW_SUCCESS);
    // The 1 x 2 x 3 box stretched by (1, 2, 3) measures 1 x 4 x 9. The bounds are widened by the
    // shape's tolerance, which is why these checks allow 1e-6 and not 1e-9.
    Bnd_Box bounds;
    BRepBndLib::Add(copy.Shape().shape, bounds);
    double x0, y0, z0, x1, y1, z1;
    bounds.Get(x0, y0, z0, x1, y1, z1);
    EXPECT_NEAR(z1 - z0, 9, 1e-6);
    EXPECT_NEAR(y1 - y0, 4, 1e-6);

    auto mirrored = kit.Body(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 1), 1, 1, 1).Shape());
    // The box from z = 1 to 2 goes to z = -2 to -1. A reflection reverses handedness, so face
    // orientations must be put right or the signed volume would come out as -1.
    ASSERT_EQ(mirrored->Mirror(IwAxis2Placement()), IW_SUCCESS);
    for (auto* v : Vertices(*mirrored))
        EXPECT_LE(v->GetPoint().z(), -1 + 1e-12);
    EXPECT_TRUE(mirrored->IsManifoldSolid());
    EXPECT_NEAR(Volume(*mirrored), 1, 1e-9) << "still a solid, not turned inside out";

    auto round = kit.Body(BRepPrimAPI_MakeCylinder(1, 2).Shape());
    // Converts the body in place, including the flat caps and the straight seam and not just the
    // curved side.
    ASSERT_EQ(round->TurnToNURBS(), IW_SUCCESS);
    for (auto* face : Faces(*round))
        EXPECT_EQ(face->GetSurface()->GetType(), IW_TYPE_BSPLINE_SURFACE);
    for (auto* edge : Edges(*round))
        EXPECT_EQ(edge->GetCurve()->GetType(), IW_TYPE_BSPLINE_CURVE);

    // The X and Y axes are parallel here and span no plane. The constructor has no status to
    // return, so Transform is the call that reports it.
    EXPECT_EQ(box->Transform(IwAxis2Placement({0, 0, 0}, {1, 0, 0}, {2, 0, 0})), IW_ERR_INVALID_ARGUMENT);
    // A zero factor would squash the solid flat, and such a transform cannot be undone.
    const IwVector3d flat(1, 0, 1);
    EXPECT_EQ(box->Transform(IwAxis2Placement(), &flat), IW_ERR_INVALID_ARGUMENT);
    EXPECT_NEAR(Volume(*box), 48, 1e-9) << "a refused transform changes nothing";
}

TEST(SolidKit, ImplicitOffsetsAreReplacedBySplines) {
    Kit kit;
    // Offsetting a cylinder of radius 2 by 0.5 describes a cylinder of radius 2.5, which gives the
    // exact value to measure the spline against.
    Handle(Geom_OffsetSurface) offset =
        new Geom_OffsetSurface(new Geom_CylindricalSurface(gp_Ax3(gp::XOY()), 2), 0.5);
    auto body = kit.Body(BRepBuilderAPI_MakeFace(offset, 0, kPi / 2, 0, 3, 1e-7).Shape());
    EXPECT_EQ(Faces(*body)[0]->GetSurface()->GetType(), IW_TYPE_SURFACE);
    ASSERT_EQ(IwOffsetExecutive::ReplaceImplicitOffsets(body.get(), body->GetTolerance() * 10), IW_SUCCESS);
    EXPECT_EQ(Faces(*body)[0]->GetSurface()->GetType(), IW_TYPE_BSPLINE_SURFACE);
    IwPoint3d p;
    // Fetched again after the replacement, because the face now lies on a different surface from
    // the one it had before.
    const IwSurface* s = Faces(*body)[0]->GetSurface();
    const IwExtent2d d = s->GetNaturalUVDomain();
    s->EvaluatePoint({d.GetUInterval().GetMin(), d.GetVInterval().GetMin()}, p);
    EXPECT_NEAR(std::hypot(p.x(), p.y()), 2.5, 1e-6);

    auto plain = kit.Body(BRepPrimAPI_MakeBox(1, 1, 1).Shape());
    ASSERT_EQ(IwOffsetExecutive::ReplaceImplicitOffsets(plain.get(), 1e-6), IW_SUCCESS);
    EXPECT_EQ(Faces(*plain)[0]->GetSurface()->GetType(), IW_TYPE_PLANE) << "nothing to replace";
    EXPECT_EQ(IwOffsetExecutive::ReplaceImplicitOffsets(nullptr, 1e-6), IW_ERR_INVALID_ARGUMENT);
}

// Each kind of damage has to be refused with a status, and the body being read into must end up
// empty rather than half filled.
TEST(SolidKit, DamagedBodyFilesAreRefusedAndLeaveAnEmptyBody) {
    Kit kit;
    const std::u16string good = TempPath("good.iwbrep");
    ASSERT_EQ(kit.Body(BRepPrimAPI_MakeBox(1, 1, 1).Shape())->WriteToFile(good, 0, 0), IW_SUCCESS);
    std::ifstream in(Narrow(good), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Makes sure the middle byte, index 50 or later, lies behind the 24-byte header, so the flip
    // below damages the payload and not the header.
    ASSERT_GT(bytes.size(), 100u);

    std::string flipped = bytes;
    // The XOR value is not zero, so the byte is certain to change, while the file's length stays
    // right.
    flipped[bytes.size() / 2] ^= 0x5A;
    std::string hugeLength = bytes;
    // The length takes bytes 8 to 15, lowest byte first, so byte 15 is its top byte. Setting it to
    // 0x7F claims more than 9e18 bytes, which the reader has to refuse instead of trying to
    // allocate.
    hugeLength[15] = '\x7F';
    // A valid header around a payload that is not a body.
    std::string notABody = bytes.substr(0, 8);
    const std::string junk(64, 'x');
    uint64_t hash = 1469598103934665603ull;
    // Bytes are taken as unsigned so that values above 127 are not sign-extended before the XOR;
    // the 64-bit product wraps on overflow.
    for (unsigned char c : junk)
        hash = (hash ^ c) * 1099511628211ull;
    // Writes the length and then the hash, 8 bytes each with the lowest byte first: the length 64
    // becomes 0x40 followed by seven zero bytes. With the 8 leading bytes this makes the 24-byte
    // header.
    for (uint64_t v : {uint64_t(junk.size()), hash})
        for (int i = 0; i < 8; ++i)
            notABody.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    notABody += junk;

    struct Case {
        const char* name;
        std::string content;
        IwStatus expected;
    };
    const Case cases[] = {
        {"empty", "", IW_ERR_FILE_FORMAT},
        {"header only", bytes.substr(0, 24), IW_ERR_FILE_FORMAT},
        {"cut short", bytes.substr(0, bytes.size() - 1), IW_ERR_FILE_FORMAT},
        {"cut in the header", bytes.substr(0, 10), IW_ERR_FILE_FORMAT},
        {"one byte changed", flipped, IW_ERR_FILE_FORMAT},
        {"length beyond the file", hugeLength, IW_ERR_FILE_FORMAT},
        {"text file", "DBRep_DrawableShape\n\nCASCADE Topology V1\n", IW_ERR_FILE_FORMAT},
        {"not a body", notABody, IW_ERR_FILE_FORMAT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string path = TempPath("bad.iwbrep");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read.
        std::ofstream(Narrow(path), std::ios::binary) << c.content;
        IwBrep body(kit.context);
        // Starts from a filled body; with an empty one the IsEmpty check after the failed read
        // would prove nothing.
        body.Shape().shape = BRepPrimAPI_MakeBox(1, 1, 1).Shape();
        EXPECT_EQ(body.ReadFromFile(kit.context, path, 0, 1), c.expected);
        EXPECT_TRUE(body.IsEmpty()) << "a failed read leaves nothing of the old body either";
        std::filesystem::remove(Narrow(path));
    }
    IwBrep body(kit.context);
    EXPECT_EQ(body.ReadFromFile(kit.context, TempPath("missing.iwbrep"), 0, 1), IW_ERR_FILE_OPEN);
    // The file exists and is intact, so this status comes from the argument 7 and not from opening
    // or decoding.
    EXPECT_EQ(body.ReadFromFile(kit.context, good, 7, 1), IW_ERR_NOT_SUPPORTED);
    EXPECT_EQ(body.WriteToFile(u"/nonexistent-folder/x.iwbrep", 0, 0), IW_ERR_FILE_OPEN);
    // The same body reads a good file after the refusals above, so a failure does not make it
    // unusable.
    EXPECT_EQ(body.ReadFromFile(kit.context, good, 0, 1), IW_SUCCESS);
    EXPECT_TRUE(body.IsManifoldSolid());
    std::filesystem::remove(Narrow(good));
}

// Packs two solids and a loose edge into one compound; reading it as a part must sort them into
// bodies and curves.
TEST(SolidKit, PartFilesGiveEveryBodyAndFreeCurve) {
    Kit kit;
    TopoDS_Compound part;
    BRep_Builder builder;
    builder.MakeCompound(part);
    builder.Add(part, BRepPrimAPI_MakeBox(1, 1, 1).Shape());
    builder.Add(part, BRepPrimAPI_MakeSphere(2).Shape());
    builder.Add(part, BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(1, 1, 1)).Shape());
    const std::u16string path = TempPath("part.iwpart");
    ASSERT_EQ(kit.Body(part)->WriteToFile(path, 0, 0), IW_SUCCESS);

    // The lists hold unique_ptr, so whoever passes them in owns the curves, surfaces and bodies
    // read.
    IwTA<std::unique_ptr<IwCurve>> curves;
    IwTA<std::unique_ptr<IwSurface>> surfaces;
    IwTA<long> numbers, instances;
    IwTA<std::unique_ptr<IwBrep>> bodies;
    ASSERT_EQ(
        IwBrepData::ReadPartFromFile(kit.context, path, curves, surfaces, numbers, instances, bodies, 0),
        IW_SUCCESS);
    ASSERT_EQ(bodies.GetSize(), 2u);
    // Bodies come back in the order they were added, the box with its six faces first. The loose
    // edge appears as a curve and not as a third body.
    EXPECT_EQ(Faces(*bodies[0]).size(), 6u);
    EXPECT_EQ(Faces(*bodies[1])[0]->GetSurface()->GetType(), IW_TYPE_SPHERE);
    ASSERT_EQ(curves.GetSize(), 1u);
    EXPECT_EQ(curves[0]->GetType(), IW_TYPE_LINE);
    EXPECT_EQ(surfaces.GetSize(), 0u);

    // The body file of a single body is a part of one body.
    ASSERT_EQ(kit.Body(BRepPrimAPI_MakeBox(1, 1, 1).Shape())->WriteToFile(path, 0, 0), IW_SUCCESS);
    // New lists for bodies and curves, so that the count of 1 below cannot include anything from
    // the first read.
    IwTA<std::unique_ptr<IwBrep>> single;
    IwTA<std::unique_ptr<IwCurve>> none;
    ASSERT_EQ(IwBrepData::ReadPartFromFile(kit.context, path, none, surfaces, numbers, instances, single, 0),
              IW_SUCCESS);
    EXPECT_EQ(single.GetSize(), 1u);
    std::filesystem::remove(Narrow(path));
    EXPECT_EQ(IwBrepData::ReadPartFromFile(kit.context, path, none, surfaces, numbers, instances, single, 0),
              IW_ERR_FILE_OPEN);
}

TEST(SolidKit, PlacementsAreMadeCanonical) {
    IwAxis2Placement p;
    // X is scaled to unit length, (2, 0, 0) to (1, 0, 0). Y then loses its part along X, (1, 5, 0)
    // to (0, 5, 0), and is scaled to (0, 1, 0). Z is the cross product of X and Y.
    ASSERT_EQ(p.SetCanonical({1, 2, 3}, {2, 0, 0}, {1, 5, 0}), IW_SUCCESS);
    EXPECT_EQ(p.GetXAxis(), IwVector3d(1, 0, 0));
    EXPECT_EQ(p.GetYAxis(), IwVector3d(0, 1, 0));
    EXPECT_EQ(p.GetZAxis(), IwVector3d(0, 0, 1));
    EXPECT_EQ(p.SetCanonical({0, 0, 0}, {0, 0, 0}, {0, 1, 0}), IW_ERR_INVALID_ARGUMENT);
    // Y points straight against X, so nothing is left of it once its part along X is removed and
    // no second axis can be formed.
    EXPECT_EQ(p.SetCanonical({0, 0, 0}, {1, 0, 0}, {-3, 0, 0}), IW_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(p.GetOrigin(), IwPoint3d(1, 2, 3)) << "a refused placement keeps its values";
    // A default vector has length zero and therefore no direction; Unitize reports this instead of
    // dividing by zero.
    IwVector3d zero;
    EXPECT_EQ(zero.Unitize(), IW_ERR_INVALID_ARGUMENT);
}
