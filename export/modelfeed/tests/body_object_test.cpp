// Kit bodies as framework bodies: what the framework finds walking them, the ids of their entities
// and the answers of the topology adapters.

#include "export/modelfeed/body_object.h"
#include "export/modelfeed/body_topology.h"
#include "export/modelfeed/producer_services.h"
#include "export/modelfeed/qvx_zarn_file.h"
#include "export/modelfeed/tests/body_walk.h"
#include "platform/qvx/api/exceptions.h"
#include "platform/solidkit/iw_occt.h"
#include "platform/zsolidtools/body_makers.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <Geom_Plane.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <gp_Pln.hxx>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace QVX;
using modelfeed_test::BodyWalk;
using modelfeed_test::KitBody;
using modelfeed_test::Walk;
using Kinds = std::map<std::string, int>;

// Hands out the kit context that the body makers below build in. The pointer from GetContext is
// dereferenced unchecked, so it must be non-null by the time a test makes its first body.
IwContext& Context() {
    return *QvxZarnFile::GetContext();
}

// Takes ownership from the maker's unique_ptr so that made bodies can go through Adapt the same
// way as those from KitBody.
std::shared_ptr<IwBrep> Shared(std::unique_ptr<IwBrep> body) {
    return std::shared_ptr<IwBrep>(std::move(body));
}

// Passes the kit body on as a raw pointer, so each test holds its body in a local for as long as
// it uses the adapter. The unit defaults to inches for tests that do not look at it.
std::unique_ptr<IBrep> Adapt(const std::shared_ptr<IwBrep>& body, UnitTypeEnum unit = kInch) {
    auto adapter = CreateBodyObject(body.get(), unit);
    EXPECT_NE(adapter, nullptr);
    return adapter;
}

// A square plate with a square hole; the hole's wire first when asked.
TopoDS_Shape HoledPlate(bool holeFirst) {
    // Counterclockwise seen from +Z, which is the normal of the default plane the face lies on.
    // The final true closes the polygon.
    const TopoDS_Wire outer =
        BRepBuilderAPI_MakePolygon(gp_Pnt(0, 0, 0), gp_Pnt(4, 0, 0), gp_Pnt(4, 4, 0), gp_Pnt(0, 4, 0), true);
    // Drawn in the same direction as the outer wire and then reversed, so it runs clockwise and
    // cuts material out: 16 - 4 leaves an area of 12. Reversed() returns a plain shape, hence the
    // cast back to a wire.
    const TopoDS_Wire hole = TopoDS::Wire(
        BRepBuilderAPI_MakePolygon(gp_Pnt(1, 1, 0), gp_Pnt(3, 1, 0), gp_Pnt(3, 3, 0), gp_Pnt(1, 3, 0), true)
            .Wire()
            .Reversed());
    BRep_Builder builder;
    TopoDS_Face face;
    // The face starts with a surface and no wires. Adding them by hand leaves their order to the
    // two Add calls, and that order decides which loop the adapters meet first.
    builder.MakeFace(face, new Geom_Plane(gp_Pln()), 1e-7);
    builder.Add(face, holeFirst ? hole : outer);
    builder.Add(face, holeFirst ? outer : hole);
    return face;
}

// A plate with a wire lying inside it that bounds nothing.
TopoDS_Shape PlateWithInternalWire() {
    TopoDS_Face face = TopoDS::Face(HoledPlate(false));
    TopoDS_Iterator it(face);
    BRep_Builder builder;
    // This first value, the outer wire, only initialises the variable. HoledPlate(false) adds the
    // hole second, so the value after Next() is the one that gets changed.
    TopoDS_Shape inner = it.Value();
    it.Next();
    inner = it.Value();
    // The hole has to come out before it goes back in as INTERNAL, or the face would hold the wire
    // twice. The outer wire stays first, so the internal one is loop 1, which the orientation test
    // relies on.
    builder.Remove(face, inner);
    builder.Add(face, inner.Oriented(TopAbs_INTERNAL));
    return face;
}

// Runs each fixture body through the framework-side walk and compares the tallies with a table.
// Since uses are gathered by id, the edge and vertex counts also prove that neighbouring faces
// refer to the same entity rather than to copies of it.
TEST(BodyObject, FixtureBodiesAreWalkedWholeWithSharedEdgesAndVertices) {
    using namespace zsolid;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<IwBrep>()> make;
        // The kind is what BrepType() must answer: 2 for the closed bodies here and 4 for the
        // sheet of one face. An open shell of several faces answers 3, which the next test covers.
        int kind, faces;
        Kinds surfaces, curves;
        std::size_t vertices;
        int usesPerEdge; // 2 for closed shells, 1 for sheets
    };
    // The profile begins and ends with a first coordinate of 0, and a full turn of it is expected
    // to give one face with one spline edge and two vertices.
    const std::vector<ProfilePoint> vase = {{0, 0}, {1, 0.5}, {1.5, 1.5}, {0.8, 2.5}, {0, 3}};
    const Case cases[] = {
        {"box", [] { return MakeBoxBody(Context(), 1, 2, 3); }, 2, 6, {{"plane", 6}}, {{"line", 12}}, 8, 2},
        {"cylinder",
         [] { return MakeCylinderBody(Context(), 2, 3); },
         2,
         3,
         {{"plane", 2}, {"cone", 1}},
         {{"ellipse", 2}, {"line", 1}},
         2,
         2},
        {"sphere",
         [] { return MakeSphereBody(Context(), 1); },
         2,
         1,
         {{"sphere", 1}},
         {{"ellipse", 1}},
         2,
         2},
        {"cone",
         [] { return MakeConeBody(Context(), 1, 0, 2); },
         2,
         2,
         {{"plane", 1}, {"cone", 1}},
         {{"ellipse", 1}, {"line", 1}},
         2,
         2},
        {"revolved",
         [&] { return MakeRevolvedBody(Context(), vase, 360, true); },
         2,
         1,
         {{"revolved", 1}},
         {{"nurbs", 1}},
         2,
         2},
        {"extruded",
         [] {
             // The four profile points are expected to give one extruded side face, not four: two
             // planes and one side, bounded by two spline outlines and a single straight edge.
             return MakeExtrudedBody(Context(), {{0, 0}, {2, 0}, {2, 1}, {0, 1.5}}, 2, true);
         },
         2,
         3,
         {{"plane", 2}, {"extruded", 1}},
         {{"nurbs", 2}, {"line", 1}},
         2,
         2},
        {"spline sheet",
         [] {
             // An open sheet: its four boundary edges belong to one face only, so each is used
             // once and the four corners are its only vertices.
             return MakeNurbsBody(Context(), 2, 1,
                                  {{{0, 0, 0}, {0, 1, 0}}, {{1, 0, 1}, {1, 1, 1}}, {{2, 0, 0}, {2, 1, 0}}},
                                  {{1, 1}, {2, 2}, {1, 1}});
         },
         4,
         1,
         {{"nurbs", 1}},
         {{"nurbs", 4}},
         4,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto body = Shared(c.make());
        const auto brep = Adapt(body, kMeter);
        EXPECT_EQ(brep->BrepType(), c.kind);
        const BodyWalk walk = Walk(*brep);
        EXPECT_EQ(walk.lumps, 1);
        EXPECT_EQ(walk.shells, 1);
        EXPECT_EQ(walk.faces, c.faces);
        EXPECT_EQ(walk.surfaces, c.surfaces);
        EXPECT_EQ(walk.curves, c.curves);
        IwTA<IwEdge*> edges;
        body->GetEdges(edges);
        // Walked ids are held against the kit's own edge list. A box has 6 faces of 4 edges, so 24
        // uses; with shared ids they fall on 12 entries used twice, whereas an id per use would
        // give 24 entries.
        EXPECT_EQ(walk.edgeUses.size(), edges.GetSize()) << "one id per kit edge";
        for (const auto& [id, uses] : walk.edgeUses)
            EXPECT_EQ(uses, c.usesPerEdge) << "edge " << id;
        EXPECT_EQ(walk.vertexIds.size(), c.vertices) << "one id per kit vertex";
        // A second walk meets the same entities under the same ids.
        const BodyWalk again = Walk(*Adapt(body));
        // The first adapter was made in metres and this one in inches, so matching maps show that
        // ids depend on neither the adapter nor its unit.
        EXPECT_EQ(again.edgeUses, walk.edgeUses);
        EXPECT_EQ(again.vertexIds, walk.vertexIds);
    }
}

// Checks the answers given at body level, then which objects the factory refuses, and last the
// kind of an open shell.
TEST(BodyObject, TheBodyAnswersItsIdUnitTolerancesAndKind) {
    const auto box = Shared(zsolid::MakeBoxBody(Context(), 1, 1, 1));
    const auto brep = Adapt(box, kMillimeter);
    const auto again = Adapt(box);
    EXPECT_EQ(brep->Id(), again->Id()) << "the id travels with the body";
    // The number inside the id is the one kept in the body's second user index, which is how two
    // separate adapters come to agree on it.
    EXPECT_EQ(ObjectIdNumber(brep->Id()), box->GetUserIndex2());
    EXPECT_TRUE(brep->Label().IsEmpty());
    EXPECT_TRUE(brep->IsThreadSafe());
    ASSERT_NE(brep->Transform(), nullptr);
    EXPECT_TRUE(brep->Transform()->IsIdentity());
    // One degree in radians, about 0.01745. Unlike the two tolerances below, it is not compared
    // with anything from the body.
    EXPECT_DOUBLE_EQ(brep->AngularTolerance(), MathUtil::kPI / 180.0);
    EXPECT_DOUBLE_EQ(brep->LinearTolerance(), box->GetTolerance());
    EXPECT_DOUBLE_EQ(brep->FitTolerance(), box->GetTolerance());
    UnitTypeEnum unit{};
    EXPECT_EQ(brep->LengthUnit(unit), kValueSpecified);
    EXPECT_EQ(unit, kMillimeter);

    // A null object and an object of another type both yield a null adapter instead of an
    // exception, so callers have to test the result.
    EXPECT_EQ(CreateBodyObject(nullptr, kInch), nullptr);
    IwTA<IwFace*> faces;
    box->GetFaces(faces);
    EXPECT_EQ(CreateBodyObject(faces[0], kInch), nullptr) << "not a body";

    // An open shell of several faces is kind 3.
    TopoDS_Shell open;
    BRep_Builder builder;
    builder.MakeShell(open);
    int kept = 0;
    // Copies the first five of the box's six faces. With one face missing the shell cannot close,
    // which makes it a sheet of several faces.
    for (TopExp_Explorer it(box->Shape().shape, TopAbs_FACE); it.More(); it.Next())
        if (kept++ < 5)
            builder.Add(open, it.Current());
    const auto openBody = KitBody(open);
    const auto openBrep = Adapt(openBody);
    EXPECT_EQ(openBrep->BrepType(), 3);
    EXPECT_EQ(Walk(*openBrep).faces, 5);
}

// Covers lumps reached through the body data and lumps built directly on a body with a null second
// argument, which stand for the whole body.
TEST(BodyObject, LumpsFollowTheRegionsOfTheBody) {
    // Without shells: one lump over the whole body, whatever the index, holding no shell.
    const auto empty = KitBody(TopoDS_Shape());
    const auto brep = Adapt(empty);
    int lumps = 0;
    EXPECT_EQ(brep->BodyData()->NumLumps(lumps), kDataSuccess);
    EXPECT_EQ(lumps, 1);
    std::unique_ptr<ILumpData> lump;
    EXPECT_EQ(brep->BodyData()->Lump(7, lump), kDataSuccess);
    int shells = -1;
    // The count is written even when the status says there is nothing: shells starts at -1 and
    // must come back as 0.
    EXPECT_EQ(lump->NumShells(shells), kDataNotExist);
    EXPECT_EQ(shells, 0);

    // A box: its one finite shell; past it nothing.
    const auto box = Shared(zsolid::MakeBoxBody(Context(), 1, 1, 1));
    const auto boxBrep = Adapt(box);
    // The lump still holds the adapter from the empty body, so the null check below shows that a
    // failed request clears the output.
    EXPECT_EQ(boxBrep->BodyData()->Lump(1, lump), kDataNotExist);
    EXPECT_EQ(lump, nullptr);

    // Whole-body lumps: a manifold solid's inside shell when it has two, nothing for other counts.
    const BodyObjectLumpData whole(box.get(), nullptr);
    // Of the two shells of the box, only the inside one counts, so the lump reports 1 and hands it
    // out under index 0.
    EXPECT_EQ(whole.NumShells(shells), kDataSuccess);
    EXPECT_EQ(shells, 1);
    std::unique_ptr<IShellData> shell;
    EXPECT_EQ(whole.Shell(0, shell), kDataSuccess);
    int faces = 0;
    shell->NumFaces(faces);
    EXPECT_EQ(faces, 6);
    EXPECT_EQ(whole.Shell(1, shell), kDataNotExist);
    EXPECT_EQ(shell, nullptr);

    // The small cube spans 1 to 3 in a block spanning 0 to 4, so the cut leaves a closed cavity
    // touching no outer face. The body is still a manifold solid, as asserted next, but has more
    // than two shells, so the whole-body lump reports none.
    const auto hollow = KitBody(BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(4, 4, 4).Shape(),
                                                BRepPrimAPI_MakeBox(gp_Pnt(1, 1, 1), 2, 2, 2).Shape())
                                    .Shape());
    ASSERT_TRUE(hollow->IsManifoldSolid());
    const BodyObjectLumpData hollowWhole(hollow.get(), nullptr);
    EXPECT_EQ(hollowWhole.NumShells(shells), kDataNotExist);
    EXPECT_EQ(shells, 0);
}

// Ids live in the user index of the kit entity, so adapters can be made and dropped freely while
// the entity keeps its number.
TEST(BodyObject, EntityIdsAreStoredOnTheEntities) {
    const auto box = Shared(zsolid::MakeBoxBody(Context(), 1, 1, 1));
    IwTA<IwEdge*> edges;
    box->GetEdges(edges);
    IwEdge* edge = edges[0];

    // A value stored before this run's counter reached it is replaced, and the replacement kept.
    edge->SetUserIndex2(LastObjectId() + 1000000);
    const BodyObjectEdgeData first(edge, nullptr);
    const BodyObjectEdgeData second(edge, nullptr);
    // The first adapter must have replaced the number with one the counter has already reached;
    // the second must find that number and leave it alone.
    EXPECT_LE(first.EdgeId(), LastObjectId());
    EXPECT_EQ(second.EdgeId(), first.EdgeId());
    EXPECT_EQ(edge->GetUserIndex2(), first.EdgeId());

    std::unique_ptr<IVertexData> start, startAgain;
    ASSERT_EQ(first.StartVertex(start), kDataSuccess);
    ASSERT_EQ(second.StartVertex(startAgain), kDataSuccess);
    EXPECT_EQ(start->VertexId(), startAgain->VertexId());
    // Vertices and edges draw on the same numbering, so an edge and its own vertex must not share
    // an id.
    EXPECT_NE(start->VertexId(), first.EdgeId());

    // With no entity to store it on, every call for null uses up a fresh id, so two calls differ.
    EXPECT_NE(TopologyEntityId(nullptr), TopologyEntityId(nullptr)) << "no entity, no id to keep";
}

// Goes down one box from lump to coedge and probes each index range at its edge. Requests past the
// end must answer kDataNotExist rather than throw.
TEST(BodyObject, TopologyAdaptersAnswerTheirIndexesAndOrientations) {
    const auto box = Shared(zsolid::MakeBoxBody(Context(), 1, 1, 1));
    const auto brep = Adapt(box);
    std::unique_ptr<ILumpData> lump;
    ASSERT_EQ(brep->BodyData()->Lump(0, lump), kDataSuccess);
    std::unique_ptr<IShellData> shell;
    EXPECT_EQ(lump->Shell(1, shell), kDataNotExist);
    EXPECT_EQ(shell, nullptr);
    ASSERT_EQ(lump->Shell(0, shell), kDataSuccess);

    int wires = -1;
    // Having no wires is a success with a count of 0, unlike a lump without shells, which answers
    // kDataNotExist. Only asking for a particular wire fails.
    EXPECT_EQ(shell->NumWires(wires), kDataSuccess);
    EXPECT_EQ(wires, 0);
    std::unique_ptr<IWireData> wire;
    EXPECT_EQ(shell->Wire(0, wire), kDataNotExist);
    std::unique_ptr<IFaceData> face;
    // Valid face indexes run from 0 to 5, so 6 is the first one past the end.
    EXPECT_EQ(shell->Face(6, face), kDataNotExist);
    EXPECT_EQ(face, nullptr);

    // Both orientations of edge uses occur around a box's faces.
    std::map<bool, int> reversed;
    for (int f = 0; f < 6; ++f) {
        ASSERT_EQ(shell->Face(f, face), kDataSuccess);
        std::unique_ptr<ILoopData> loop;
        EXPECT_EQ(face->Loop(1, loop), kDataNotExist);
        ASSERT_EQ(face->Loop(0, loop), kDataSuccess);
        // Starts as true so that the expected false must have been written by the call.
        bool value = true;
        EXPECT_EQ(face->IsLoopReversed(0, value), kDataSuccess);
        EXPECT_FALSE(value) << "the upward use runs with its loop";
        EXPECT_EQ(face->IsLoopReversed(1, value), kDataNotExist);
        int coedges = 0;
        loop->NumCoEdges(coedges);
        EXPECT_EQ(coedges, 4);
        std::unique_ptr<ICoEdgeData> coedge;
        // Both ends of the range are tried: 4 is one past the last coedge and -1 lies before the
        // first.
        EXPECT_EQ(loop->CoEdge(4, coedge), kDataNotExist);
        EXPECT_EQ(loop->CoEdge(-1, coedge), kDataNotExist);
        for (int c = 0; c < coedges; ++c) {
            ASSERT_EQ(loop->CoEdge(c, coedge), kDataSuccess);
            ++reversed[coedge->IsReversed()];
        }
    }
    // 6 faces of 4 coedges give 24 uses. How they split between the directions is left open; only
    // that both occur is required.
    EXPECT_EQ(reversed[true] + reversed[false], 24);
    EXPECT_GT(reversed[true], 0);
    EXPECT_GT(reversed[false], 0);
}

// The same plate is built with its wires in either order, so the outer loop has to be recognised
// as such and not assumed to be first. A third plate then holds a loop for which no direction can
// be given.
TEST(BodyObject, FacesKnowTheirOuterLoopAndRefuseLoopsOfUnknownOrientation) {
    struct Case {
        const char* name;
        TopoDS_Shape shape;
        bool firstOuter;
    };
    for (const auto& c :
         {Case{"outer first", HoledPlate(false), true}, Case{"hole first", HoledPlate(true), false}}) {
        SCOPED_TRACE(c.name);
        const auto plate = KitBody(c.shape);
        const BodyWalk walk = Walk(*Adapt(plate));
        EXPECT_EQ(walk.loops, 2);
        // Four coedges from the outer square and four from the hole.
        EXPECT_EQ(walk.coedges, 8);
        IwTA<IwFace*> faces;
        plate->GetFaces(faces);
        const BodyObjectFaceData face(faces[0]->GetUpwardFaceuse(), nullptr);
        // Starts as the opposite of the expected answer, so a call that leaves the output
        // untouched fails the check.
        bool outer = !c.firstOuter;
        EXPECT_EQ(face.IsFirstLoopOuter(outer), kDataSuccess);
        EXPECT_EQ(outer, c.firstOuter);
    }

    const auto plate = KitBody(PlateWithInternalWire());
    IwTA<IwFace*> faces;
    plate->GetFaces(faces);
    const BodyObjectFaceData face(faces[0]->GetUpwardFaceuse(), nullptr);
    int loops = 0;
    face.NumLoops(loops);
    ASSERT_EQ(loops, 2);
    bool reversed = true;
    // The outer loop must still answer normally; the internal wire affects only questions about
    // its own index.
    EXPECT_EQ(face.IsLoopReversed(0, reversed), kDataSuccess);
    EXPECT_FALSE(reversed);
    // Written out as try and catch because both the message and the reporting role are checked,
    // not just the exception type.
    try {
        face.IsLoopReversed(1, reversed);
        ADD_FAILURE() << "an internal loop has no orientation";
    } catch (const GeneralException& error) {
        EXPECT_STREQ(error.what(), "Error - encountered Loop with unknown orientation.");
        EXPECT_EQ(error.Reporter(), kRoleProducer);
    }
    // Its edges run neither way: their coedges do not count as reversed.
    std::unique_ptr<ILoopData> loop;
    // Only the question of orientation is refused. The loop itself is still handed out and its
    // coedges can be walked.
    ASSERT_EQ(face.Loop(1, loop), kDataSuccess);
    int coedges = 0;
    loop->NumCoEdges(coedges);
    // Without this, a loop with no coedges would let the checks below pass without running.
    EXPECT_GT(coedges, 0);
    std::unique_ptr<ICoEdgeData> coedge;
    for (int c = 0; c < coedges; ++c) {
        ASSERT_EQ(loop->CoEdge(c, coedge), kDataSuccess);
        EXPECT_FALSE(coedge->IsReversed());
    }
}

// Contrasts surfaces with edges and vertices: each request for a surface brings a new adapter with
// a new id, even for the same face. The second half checks that an edge hands out its full
// underlying curve and not just the part it covers.
TEST(BodyObject, EachFaceAdapterBringsItsOwnSurfaceAndEdgesTheirWholeCurve) {
    const auto cylinder = Shared(zsolid::MakeCylinderBody(Context(), 2, 1));
    IwTA<IwFace*> faces;
    cylinder->GetFaces(faces);
    IwFace* side = nullptr;
    // Picks the curved face by its kit type. The kit calls it a cylinder, while the walk in the
    // first test counts the same kind of surface as a cone.
    for (IwFace* f : faces)
        if (f->GetSurface()->GetType() == IW_TYPE_CYLINDER)
            side = f;
    ASSERT_NE(side, nullptr);
    const BodyObjectFaceData one(side->GetUpwardFaceuse(), nullptr), other(side->GetUpwardFaceuse(), nullptr);
    std::unique_ptr<ISurfaceData> a, b, again;
    ASSERT_EQ(one.Surface(a), kDataSuccess);
    ASSERT_EQ(other.Surface(b), kDataSuccess);
    ASSERT_EQ(one.Surface(again), kDataSuccess) << "a later request gets an adapter of its own";
    // No two of the three requests may share an adapter's id, whether they come from two face
    // adapters or twice from one.
    EXPECT_NE(a->SurfaceId(), b->SurfaceId());
    EXPECT_NE(again->SurfaceId(), a->SurfaceId());

    // A half cylinder's arc lies on a whole circle, which its edge hands out.
    const auto half = Shared(zsolid::MakeRevolvedBody(Context(), {{2, 0}, {2, 1}}, 180, false));
    IwTA<IwEdge*> edges;
    half->GetEdges(edges);
    int arcs = 0;
    for (IwEdge* edge : edges) {
        if (edge->GetCurve()->GetType() != IW_TYPE_CIRCLE)
            continue;
        ++arcs;
        std::unique_ptr<ICurveData> curve;
        // The edge adapter is a temporary that ends with this statement, so the curve it hands out
        // is used on its own afterwards.
        ASSERT_EQ(BodyObjectEdgeData(edge, nullptr).Curve(curve), kDataSuccess);
        bool closed = false;
        curve->IsClosed(closed);
        EXPECT_TRUE(closed);
        // A half turn in radians is about 3.14 and a full one about 6.28, so a limit of 4 shows
        // that the edge covers only part of the closed circle.
        EXPECT_LT(edge->GetInterval().GetLength(), 4);
    }
    // One arc for each end of the profile. The count also guards against a loop that skipped every
    // edge.
    EXPECT_EQ(arcs, 2);
}

} // namespace
