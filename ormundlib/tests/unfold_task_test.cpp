// The Unfold and Optimize tasks through the entry object, on cut meshes.
#include "EngineTestUtil.h"
#include "UnfoldTestUtil.h"
#include "ormundlib/math/CMatrix2.h"
#include "ormundlib/params/CTaskOptimizeParams.h"
#include "ormundlib/unfold/CTaskOptimize.h"

#include <gtest/gtest.h>

#include <limits>

namespace NOMD::test {
namespace {

// An engine with one mesh imported, the starting point of each test here. The undo history is set
// up before the import, so that a test can take its task back.
struct SEngine {
    COrmundAPI api;
    explicit SEngine(const SCutMesh& m) {
        CRef init(VT_TABLE, none);
        init->Add("UndoHistorySize", CRef(10, none));
        api.Do("Init", init);
        const CRef r = api.Do("Import", m.Arrays().Params());
        EXPECT_FALSE(COrmundAPI::HasError(r));
    }
    COrmund& engine() { return EngineOf(api); }
    // The mesh is asked for again on each call, so measurements made after a task go through
    // GetUpdatedMesh.
    CMultiMeshUV& mesh() { return engine().GetUpdatedMesh(); }
    // The result is returned so that a caller can look at warnings or exported values. The check
    // is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    CRef Run(const std::string& task, const CRef& params) {
        const CRef r = api.Do(task, params);
        EXPECT_FALSE(COrmundAPI::HasError(r)) << COrmundAPI::GetErrorString(r);
        return r;
    }
    std::vector<CVector3> UVW() {
        std::vector<CVector3> out;
        for (unsigned v = 0; v < mesh().GetVertNB(); ++v)
            out.push_back(mesh().GetVert(v).GetUVW());
        return out;
    }
};

// Removing the key first makes this work both for a new key and for one that UnfoldParams has
// already set. Returning the table lets calls be nested.
CRef With(CRef p, const std::string& key, const CRef& value) {
    p->Remove(key, false);
    p->Add(key, value);
    return p;
}

// Sum over the triangles of 3D area times the squared deviation of the map's singular values from 1.
double IsometricEnergy(CMultiMeshUV& mesh) {
    double e = 0;
    for (unsigned t = 0; t < mesh.GetTriNB(); ++t) {
        const CTriUV& tri = mesh.GetTri(t);
        if (tri.HasFlags(MeshFlags::kTriFillIn))
            continue;
        // The 3D triangle is laid into its own plane with the first corner at the origin, the
        // second at (x1, 0) and the third at (x2, y2).
        double x1 = 0, x2 = 0, y2 = 0;
        tri.GetLocalCoords(x1, x2, y2, true);
        const CVector3 a = tri.GetVert(0).GetUVW(), b = tri.GetVert(1).GetUVW(), c = tri.GetVert(2).GetUVW();
        // G holds the two sides from the first corner in that plane and U the same sides in UV, so
        // U times the inverse of G is the linear map from surface to layout. Its singular values
        // are the largest and smallest stretch.
        CMatrix2 G(CVector2(x1, 0), CVector2(x2, y2)),
            U(CVector2(b.x - a.x, b.y - a.y), CVector2(c.x - a.x, c.y - a.y));
        CMatrix2 L, R;
        double s1 = 0, s2 = 0;
        (U * G.Invert()).SVD(L, R, s1, s2);
        // A triangle laid out at its true size adds nothing; one enlarged to twice its size has s1
        // = s2 = 2 and adds 2 times its area. Weighting by area keeps many small triangles from
        // outweighing a few large ones.
        e += tri.GetArea(true) * ((s1 - 1) * (s1 - 1) + (s2 - 1) * (s2 - 1));
    }
    return e;
}

TEST(UnfoldTask, CutCylinderUnrollsIsometrically) {
    SEngine s(CutCylinder(24, 8));
    s.Run("Unfold", UnfoldParams(-1));
    const SLayoutMeasures m = Measure(s.mesh());
    EXPECT_EQ(m.flips, 0u);
    EXPECT_EQ(m.crossings, 0u);
    // A cut cylinder can be unrolled with no distortion at all, so what is left must be numerical
    // error.
    EXPECT_LT(m.angleMean, 1e-6);
    EXPECT_LT(m.areaMean, 1e-6);
    EXPECT_TRUE(s.mesh().GetUpdatedIsland(0)->IsWNull());
    // Back to the host's coordinates bit for bit.
    CDataRepport report;
    // A second engine with the same import, never unfolded, gives the state that Undo has to
    // restore.
    SEngine fresh(CutCylinder(24, 8));
    s.engine().Undo(report);
    EXPECT_EQ(StateOf(s.mesh()), StateOf(fresh.mesh()));
}

TEST(UnfoldTask, PinsStayAndMixBlendsBeforeReplacement) {
    SEngine full(CutCylinder(16, 4)), half(CutCylinder(16, 4));
    // Both engines get the same two pins, so that Mix is the only difference between the runs. Two
    // fixed points settle the position, turn and scale of a layout.
    for (SEngine* e : {&full, &half})
        for (const unsigned v : {0u, 40u})
            e->mesh().GetVert(v).flags |= MeshFlags::kVertPinned;
    const std::vector<CVector3> old = full.UVW();
    full.Run("Unfold", UnfoldParams(-1, false));
    half.Run("Unfold", With(UnfoldParams(-1, false), "Mix", CRef(0.5, none)));
    const std::vector<CVector3> a = full.UVW(), b = half.UVW();
    for (const unsigned v : {0u, 40u}) {
        // Pinned vertices are compared exactly: they must not be solved for and come back merely
        // close.
        EXPECT_EQ(a[v].x, old[v].x);
        EXPECT_EQ(a[v].y, old[v].y);
    }
    for (std::size_t v = 0; v < a.size(); ++v) {
        // With Mix at 0.5 each vertex ends halfway between its old place and the one the full run
        // gave it: from 0 to 2 it stops at 1. Any move or rescaling after the blend would break
        // this.
        EXPECT_NEAR(b[v].x, (old[v].x + a[v].x) / 2, 1e-9);
        EXPECT_NEAR(b[v].y, (old[v].y + a[v].y) / 2, 1e-9);
        // Only x and y are blended. The result is flat, so w is 0 and not half its old value.
        EXPECT_EQ(b[v].z, 0.0);
    }
}

TEST(UnfoldTask, ConstrainedChainsComeOutStraight) {
    SEngine s(PolarDisk(6, 16, true));
    CMultiMeshUV& mesh = s.mesh();
    // The ring of the pole: a horizontal chain, and a meridian from the pole: a vertical one.
    auto edge = [&](unsigned a, unsigned b) { return mesh.GetVert(a).GetEdgeIDTo(b); };
    // Vertex 0 is the pole and each ring has 16 vertices, so a step outwards along a meridian adds
    // 16: 1, 17, 33. Vertex 1 belongs to both chains and has to satisfy both constraints.
    const std::vector<unsigned> ring = {1, 2, 3, 4}, meridian = {0, 1, 17, 33};
    for (std::size_t k = 1; k < ring.size(); ++k)
        mesh.GetEdge(edge(ring[k - 1], ring[k])).flags |= MeshFlags::kEdgeConstrainedH;
    for (std::size_t k = 1; k < meridian.size(); ++k) {
        const unsigned e = edge(meridian[k - 1], meridian[k]);
        // GetEdgeIDTo gives kNoID when two vertices share no edge, which must not be used as an
        // index.
        ASSERT_NE(e, kNoID);
        mesh.GetEdge(e).flags |= MeshFlags::kEdgeConstrainedV;
    }
    // Unguarded: a guarded step that stops short of the solve blends towards an unconstrained start.
    s.Run("Unfold", UnfoldParams(1, false));
    // A horizontal chain shares one V and is free in U; for the vertical chain below it is the
    // other way round.
    for (const unsigned v : ring)
        EXPECT_NEAR(mesh.GetVert(v).GetV(), mesh.GetVert(ring[0]).GetV(), 1e-9);
    for (const unsigned v : meridian)
        EXPECT_NEAR(mesh.GetVert(v).GetU(), mesh.GetVert(meridian[0]).GetU(), 1e-9);
}

// Asks for a stop each time it is called, so what still gets done shows where the task looks at
// the request.
bool StopAlways() {
    return true;
}

TEST(UnfoldTask, StopEndsAfterTheFirstIslandAndUndoRestores) {
    SCutMesh two = CutCylinder(12, 3);
    const SCutMesh other = PolarDisk(4, 12, true);
    // The counts are read before anything is appended, as they are the offsets for the second
    // mesh's indices.
    const int posBase = int(two.xyz.size() / 3), texBase = int(two.uvw.size() / 3);
    for (std::size_t i = 0; i < other.xyz.size(); ++i)
        two.xyz.push_back(other.xyz[i] + (i % 3 == 0 ? 5.0 : 0.0));
    for (const int p : other.tris)
        two.tris.push_back(p + posBase);
    for (const int t : other.texIDs)
        two.texIDs.push_back(t + texBase);
    // The second mesh's texture coordinates were not appended, so the whole list is rebuilt here
    // to match the joined indices. It comes from the 3D positions, which leaves w nonzero until an
    // island is unfolded.
    two.UVWFromPositions();
    SEngine s(two);
    ASSERT_EQ(s.mesh().GetIslandNB(), 2u);
    const SMeshState before = StateOf(s.mesh());
    s.api.RegisterStopCallback(StopAlways);
    s.Run("Unfold", UnfoldParams(1));
    // A flat w marks an island as done: the first is finished in spite of the stop, the second
    // still has its imported coordinates.
    EXPECT_TRUE(s.mesh().GetUpdatedIsland(0)->IsWNull());
    EXPECT_FALSE(s.mesh().GetUpdatedIsland(1)->IsWNull());
    for (const CVector3& p : s.UVW())
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    CDataRepport report;
    // A stopped run must still be a complete undo step.
    s.engine().Undo(report);
    EXPECT_EQ(StateOf(s.mesh()), before);
}

TEST(UnfoldTask, FailedSolveLeavesTheIslandWholeWithAWarning) {
    SEngine s(CutCylinder(12, 3));
    // The bad coordinate is set on the engine's mesh after the import, because an import refuses
    // one that is not finite. The snapshot is taken after this, so it includes it.
    s.mesh().GetVert(5).SetXYZ(CVector3(std::nan(""), 0, 0));
    const SMeshState before = StateOf(s.mesh());
    const CRef r = s.Run("Unfold", UnfoldParams(1));
    // The failure comes as a warning that names the island, not as an error, so the check inside
    // Run passes.
    ASSERT_TRUE(COrmundAPI::HasWarning(r));
    EXPECT_NE(r->GetString("Warning.Msg").find("island(s) 0"), std::string::npos);
    EXPECT_EQ(StateOf(s.mesh()), before);
}

TEST(UnfoldTask, CollapsedUVsKeepThe3DScale) {
    SCutMesh m = CutCylinder(12, 3);
    // With all UVs at one point the island has no UV area from which a scale could be taken.
    std::fill(m.uvw.begin(), m.uvw.end(), 0.0);
    SEngine s(m);
    CSubMesh& island = *s.mesh().GetIsland(0);
    // The selection is added to the flags the island already has, and ProcessSelection below then
    // limits the task to selected islands.
    island.SetFlags(island.GetFlags() | CSubMesh::kSelected);
    CRef p = UnfoldParams(1);
    p = With(With(p, "ProcessSelection", CRef(true, none)), "PrimType", CRef(std::string("Island"), none));
    s.Run("Unfold", p);
    const CSubMesh& after = *s.mesh().GetUpdatedIsland(0);
    // The UV area must match the 3D area within 2 percent, which also rules out a layout that
    // stays collapsed.
    EXPECT_NEAR(after.GetDouble("SurfUV") / after.GetDouble("Surf3D"), 1.0, 0.02);
}

// Stands for a host callback that fails in the middle of a task.
void ThrowingSink(std::string, CRef) {
    throw CEx("the host's callback failed");
}

TEST(UnfoldTask, TemporaryPinsGoWhenTheTaskRaises) {
    SEngine s(CutCylinder(12, 3));
    CMultiMeshUV& mesh = s.mesh();
    for (unsigned v = 0; v < 6; ++v)
        mesh.GetVert(v).flags |= MeshFlags::kSelected;
    s.engine().SetDebugDataCallback(ThrowingSink);
    CRef p = UnfoldParams(1);
    p = With(With(p, "ProcessSelection", CRef(true, none)), "PrimType", CRef(std::string("Vertex"), none));
    // The sink can only throw if the task sends debug data, so the display level is raised for
    // this run.
    p = With(p, "DisplayLevel", CRef(1, none));
    EXPECT_THROW(s.api.Do("Unfold", p), CEx);
    // No vertex was pinned before the task, so a pin found here would be one the task set and did
    // not take back when the exception passed through.
    for (unsigned v = 0; v < mesh.GetVertNB(); ++v)
        EXPECT_FALSE(mesh.GetVert(v).HasFlags(MeshFlags::kVertPinned)) << v;
}

TEST(UnfoldTask, BadParametersAreRefusedBeforeAnythingChanges) {
    SEngine s(CutCylinder(8, 2));
    const SMeshState before = StateOf(s.mesh());
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    CRef brush(VT_TABLE, none);
    brush->Add("Radius", CRef(nan, none));
    const std::pair<const char*, CRef> cases[] = {
        {"Mix", CRef(nan, none)},
        {"RoomSpace", CRef(inf, none)},
        {"MinAngle", CRef(0.0, none)},
        {"Iterations", CRef(std::numeric_limits<int>::max(), none)},
    };
    for (const char* task : {"Unfold", "Optimize"})
        for (const auto& [key, value] : cases) {
            SCOPED_TRACE(std::string(task) + " " + key);
            // Each value goes alone into a fresh table, so a refusal can only be due to that key.
            EXPECT_THROW(s.api.Do(task, With(CRef(VT_TABLE, none), key, value)), CEx);
        }
    CRef stroke(VT_TABLE, none);
    stroke->Add("ProcessUsingBrushes", CRef(true, none));
    stroke->Add("BrushStroke.Brush0", brush);
    EXPECT_THROW(s.api.Do("Unfold", stroke), CEx);
    // One snapshot serves all the refused calls, eight from the loops and the brush with a NaN
    // radius: a change made by any of them would still show here.
    EXPECT_EQ(StateOf(s.mesh()), before);
}

TEST(UnfoldTask, BrushStrokePinsItsRimForTheStrokeOnly) {
    SEngine s(CutCylinder(16, 4));
    CMultiMeshUV& mesh = s.mesh();
    mesh.GetVert(3).flags |= MeshFlags::kVertPinned; // pinned before: stays pinned
    CRef p = UnfoldParams(1);
    p = With(p, "ProcessUsingBrushes", CRef(true, none));
    p = With(p, "ExportVertIDs", CRef(VT_TABLE, none));
    CRef brush(VT_TABLE, none);
    brush->Add("Radius", CRef(0.6, none));
    brush->Add("Pressure", CRef(1.0, none));
    // The brush is centred on the UVs of an existing vertex, so it is certain to reach at least
    // that one.
    brush->Add("Center", CRef(mesh.GetVert(20).GetUVW(), none));
    p->Add("BrushStroke.Brush0", brush);
    const CRef r = s.Run("Unfold", p);
    EXPECT_FALSE(r->GetInts("ProcessedVertIDs").empty());
    // Pins set on the rim for the stroke must be gone, while the one set before it must remain.
    // Clearing all pins at the end would fail on vertex 3.
    for (unsigned v = 0; v < mesh.GetVertNB(); ++v)
        EXPECT_EQ(mesh.GetVert(v).HasFlags(MeshFlags::kVertPinned), v == 3) << v;
    // A stroke that touches nothing changes nothing.
    const SMeshState before = StateOf(mesh);
    brush->SetVector3D("Center") = CVector3(100, 100, 100);
    s.Run("Optimize", With(With(CRef(VT_TABLE, none), "ProcessUsingBrushes", CRef(true, none)), "BrushStroke",
                           CRef(VT_TABLE, none)));
    EXPECT_EQ(StateOf(mesh), before);
}

TEST(OptimizeTask, EnergyFallsAndMetricIsKept) {
    std::vector<double> energies;
    // Each count starts from a new engine and the same flattening, so the energies can be compared
    // directly. A count of 0 skips Optimize and gives the baseline.
    for (const int iterations : {0, 2, 8}) {
        SEngine s(PolarDisk(8, 24, true));
        s.Run("Unfold", UnfoldParams(-1));
        if (iterations > 0) {
            CRef p(VT_TABLE, none);
            p->Add("Iterations", CRef(iterations, none));
            p->Add("KeepMetric", CRef(true, none));
            p->Add("TriangleFlips", CRef(true, none));
            s.Run("Optimize", p);
            const CSubMesh& island = *s.mesh().GetUpdatedIsland(0);
            // KeepMetric holds the island near its 3D area, so the energy cannot be bought by a
            // large change of size; 15 percent is allowed for a dome that cannot lie flat exactly.
            EXPECT_NEAR(island.GetDouble("SurfUV") / island.GetDouble("Surf3D"), 1.0, 0.15);
            EXPECT_EQ(Measure(s.mesh()).flips, 0u);
        }
        energies.push_back(IsometricEnergy(s.mesh()));
    }
    EXPECT_LT(energies[1], energies[0]);
    EXPECT_LT(energies[2], energies[1]);
}

TEST(OptimizeTask, WantedSurfaceAndKeptSurface) {
    SEngine s(PolarDisk(8, 24, true));
    s.Run("Unfold", UnfoldParams(-1));
    const double surf = s.mesh().GetUpdatedIsland(0)->GetDouble("SurfUV");
    // Without a wanted surface, the island keeps its UV area.
    s.Run("Optimize", CRef(VT_TABLE, none));
    EXPECT_NEAR(s.mesh().GetUpdatedIsland(0)->GetDouble("SurfUV"), surf, 1e-9 * surf);
    s.Run("Optimize", With(CRef(VT_TABLE, none), "WantedUVSurface", CRef(2 * surf, none)));
    // The tolerance is 1 percent of the old area, which is half a percent of the area asked for.
    EXPECT_NEAR(s.mesh().GetUpdatedIsland(0)->GetDouble("SurfUV"), 2 * surf, 0.01 * surf);
}

TEST(OptimizeTask, IterationCounts) {
    SEngine s(CutCylinder(16, 4));
    s.Run("Unfold", UnfoldParams(-1));
    CSubMesh& island = *s.mesh().GetUpdatedIsland(0);
    struct SCase {
        const char* name;
        int iterations;
        double start;
        unsigned expected;
    };
    // The cylinder's steps are all full ones: the counter goes up by 1 each time.
    const SCase cases[] = {{"two", 2, 0, 2}, {"from minus two", 1, -2, 3}, {"none", 0, 0, 0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTaskOptimizeParams p;
        p.SetInt("Iterations") = c.iterations;
        p.Add("Start", CRef(c.start, none));
        p.Add("TriangleFlips", CRef(true, none));
        // OptimizeIsland is called directly because the test needs the step count it returns. The
        // cases share one island, so each continues from the layout the last one left.
        EXPECT_EQ(
            CTaskOptimize::OptimizeIsland(s.engine().GetRootProgress(), s.engine(), island, p).iterations,
            c.expected);
    }
    // An area tolerance keeps it going past the count while the area is off.
    CTaskOptimizeParams p;
    // The count alone would allow one step. The area asked for is three times the present one with
    // a tolerance of 1e-12, so the first step is not expected to meet it and more must follow.
    p.SetInt("Iterations") = 1;
    p.Add("WantedUVSurface", CRef(3 * island.GetDouble("SurfUV"), none));
    p.Add("WantedUVSurfaceTol", CRef(1e-12, none));
    EXPECT_GT(CTaskOptimize::OptimizeIsland(s.engine().GetRootProgress(), s.engine(), island, p).iterations,
              1u);
}

} // namespace
} // namespace NOMD::test
