/*
 * Reads a body from its lumps down through shells, faces and loops to the coedges and tallies what
 * it meets in one BodyWalk. Walk opens the upper levels and passes the faces to WalkFace, which
 * passes the coedges to WalkCoEdge, and all three add to the same tally. Surface and curve kinds
 * come from visitors that remember which overload the object called. KitBody goes the other way
 * and wraps a kernel shape as a body that can be walked.
 */
#include "export/modelfeed/tests/body_walk.h"

#include "export/modelfeed/qvx_zarn_file.h"
#include "platform/solidkit/iw_occt.h"

#include <gtest/gtest.h>

namespace modelfeed_test {

using namespace QVX;

namespace {

// The kind stays empty unless the surface calls one of these overloads back, so a surface that
// calls none would be tallied under the empty string.
struct SurfaceKinds : SurfaceDataVisitor {
    std::string kind;
    void Visit(const IPlaneData&) override { kind = "plane"; }
    void Visit(const IConeData&) override { kind = "cone"; }
    void Visit(const ISphereData&) override { kind = "sphere"; }
    void Visit(const IExtrudedSurfaceData&) override { kind = "extruded"; }
    void Visit(const IRevolvedSurfaceData&) override { kind = "revolved"; }
    void Visit(const INurbsSurfaceData&) override { kind = "nurbs"; }
    void Visit(const ISubsettedSurfData&) override { kind = "subsetted"; }
};

struct CurveKinds : CurveDataVisitor {
    std::string kind;
    void Visit(const IStraightData&) override { kind = "line"; }
    void Visit(const IEllipseData&) override { kind = "ellipse"; }
    void Visit(const INurbsCurveData&) override { kind = "nurbs"; }
    void Visit(const ITrimmedCurveData&) override { kind = "trimmed"; }
};

// Counts a use of the edge each time, but reads the curve and the end vertices on the first
// meeting alone. A failed ASSERT returns from this function and no further, so the caller goes on
// to its next coedge.
void WalkCoEdge(const ICoEdgeData& coedge, BodyWalk& walk) {
    ++walk.coedges;
    std::unique_ptr<IEdgeData> edge;
    ASSERT_EQ(coedge.Edge(edge), kDataSuccess);
    const unsigned long id = edge->EdgeId();
    // The postfix increment yields the count before this use. For an edge shared by two faces the
    // first coedge sees 0 and goes on, the second sees 1 and returns; edgeUses ends at 2 while the
    // curve was counted once.
    if (walk.edgeUses[id]++ > 0)
        return;
    std::unique_ptr<ICurveData> curve;
    ASSERT_EQ(edge->Curve(curve), kDataSuccess);
    ++walk.curves[CurveKind(*curve)];
    // A vertex query that does not succeed is skipped without failing the test, so an edge may
    // lack an edgeEnds entry. Both ends go into a set, so a closed edge whose ends share an id
    // shows one vertex.
    for (auto end : {&IEdgeData::StartVertex, &IEdgeData::EndVertex}) {
        std::unique_ptr<IVertexData> vertex;
        if (((*edge).*end)(vertex) == kDataSuccess) {
            walk.vertexIds.insert(vertex->VertexId());
            walk.edgeEnds[id].insert(vertex->VertexId());
        }
    }
}

void WalkFace(const IFaceData& face, BodyWalk& walk) {
    ++walk.faces;
    std::unique_ptr<ISurfaceData> surface;
    ASSERT_EQ(face.Surface(surface), kDataSuccess);
    ++walk.surfaces[SurfaceKind(*surface)];
    int loops = 0;
    face.NumLoops(loops);
    for (int l = 0; l < loops; ++l) {
        ++walk.loops;
        std::unique_ptr<ILoopData> loop;
        ASSERT_EQ(face.Loop(l, loop), kDataSuccess);
        int coedges = 0;
        loop->NumCoEdges(coedges);
        for (int c = 0; c < coedges; ++c) {
            std::unique_ptr<ICoEdgeData> coedge;
            ASSERT_EQ(loop->CoEdge(c, coedge), kDataSuccess);
            WalkCoEdge(*coedge, walk);
        }
    }
}

} // namespace

std::string SurfaceKind(const ISurfaceData& surface) {
    SurfaceKinds kinds;
    surface.AcceptVisitor(kinds);
    return kinds.kind;
}

std::string CurveKind(const ICurveData& curve) {
    CurveKinds kinds;
    curve.AcceptVisitor(kinds);
    return kinds.kind;
}

// The checks here are EXPECT because gtest's ASSERT macros need a function that returns void.
BodyWalk Walk(const IBrep& brep) {
    BodyWalk walk;
    const IBodyData* body = brep.BodyData();
    body->NumLumps(walk.lumps);
    for (int i = 0; i < walk.lumps; ++i) {
        std::unique_ptr<ILumpData> lump;
        EXPECT_EQ(body->Lump(i, lump), kDataSuccess);
        int shells = 0;
        lump->NumShells(shells);
        for (int s = 0; s < shells; ++s) {
            ++walk.shells;
            std::unique_ptr<IShellData> shell;
            EXPECT_EQ(lump->Shell(s, shell), kDataSuccess);
            int faces = 0;
            shell->NumFaces(faces);
            for (int f = 0; f < faces; ++f) {
                std::unique_ptr<IFaceData> face;
                EXPECT_EQ(shell->Face(f, face), kDataSuccess);
                WalkFace(*face, walk);
            }
        }
    }
    return walk;
}

std::shared_ptr<IwBrep> KitBody(const TopoDS_Shape& shape) {
    auto body = std::make_shared<IwBrep>(*QvxZarnFile::GetContext());
    body->Shape().shape = shape;
    return body;
}

} // namespace modelfeed_test
