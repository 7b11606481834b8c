/*
 * Flattens islands from the angles of their 3D triangles and then hands them to the optimiser.
 * Task picks property sets or whole islands, and for whole islands works out a common UV-to-3D
 * area ratio that collapsed ones take over. Each island then goes through angle computation, a
 * linear solve for the UVs and an optional optimise pass, with its old UVs kept for failures. If
 * flips or border meetings must be avoided, the solved layout is a target only: the island starts
 * from a convex layout on a circle and moves toward it under guard, by energy descent or springs
 * when the straight way is blocked.
 */
#include "ormundlib/unfold/CTaskUnfold.h"

#include "ormundlib/engine/COrmund.h"
#include "ormundlib/engine/TaskRegistry.h"
#include "ormundlib/islands/CDataMap.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMeshPropSet.h"
#include "ormundlib/islands/NDataSym.h"
#include "ormundlib/math/CBox2D.h"
#include "ormundlib/mesh/CEdgeUV.h"
#include "ormundlib/mesh/CMeshUV.h"
#include "ormundlib/mesh/CTriUV.h"
#include "ormundlib/mesh/CVertexUV.h"
#include "ormundlib/mesh/MeshIDs.h"
#include "ormundlib/params/CBrush.h"
#include "ormundlib/params/CTaskOptimizeParams.h"
#include "ormundlib/params/CTaskUnfoldParams.h"
#include "ormundlib/solvers/CABF.h"
#include "ormundlib/solvers/CIsomap.h"
#include "ormundlib/solvers/CSymDirichlet.h"
#include "ormundlib/solvers/SUVConstraints.h"
#include "ormundlib/solvers/StepSafety.h"
#include "ormundlib/unfold/CTaskOptimize.h"
#include "ormundlib/unfold/SWorkSet.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_set>

namespace NOMD {

namespace {

constexpr SThrowSite kSite{"ormundlib/CTaskUnfold", 131, "CTaskUnfold::Task(COrmund&, const CBrush&)"};
// A floor for divisors: edge lengths and perimeters of zero are raised to it.
constexpr double kTinyFloat = 1.1754943508222875e-38;
// A relative bound: an area or summed normal below this share of its reference counts as vanished.
constexpr double kFloatEpsilon = 1.1920928955078125e-6;

} // namespace

CTaskUnfold::CTaskUnfold(const CRef& params) : CTask(kUndoUVW | kUndoFlags, "Unfold", true) {
    CRef p = MakeParams<CTaskUnfoldParams>(params);
    CheckTaskParams(*p);
    SetParams(p);
}

CTaskUnfold::CTaskUnfold(const CTaskUnfold& other) = default;
CTaskUnfold::~CTaskUnfold() = default;
CTaskUnfold* CTaskUnfold::Clone() const {
    return std::make_unique<CTaskUnfold>(*this).release();
}

std::uint64_t CTaskUnfold::GetUndoMemSize() const {
    return CTask::GetUndoMemSize();
}

void CTaskUnfold::Do(COrmund& engine) {
    CTask::Do(engine);
    NewResultTable();
    // Shared by all strokes of one run, so they are cleared here and not in Task.
    failedIslands.clear(), densityRefused.clear(), pinMapRefused.clear();
    const CVal& params = GetParams();
    const CVal empty(VT_TABLE, none);
    ForEachStroke(params, params.Exists("BrushStroke") ? params.Get("BrushStroke") : empty,
                  [&](const CBrush& brush) { Task(engine, brush); });
    if (!failedIslands.empty())
        AddWarning(*Result(), "The unfold solve failed on island(s) " + IslandList(failedIslands) +
                                  ": left as they were.");
    ReportMapWarnings(*Result(), densityRefused, pinMapRefused);
    SaveAfter(engine);
}

void CTaskUnfold::Update(COrmund& engine, const CRef& strokes) {
    const CVal empty(VT_TABLE, none);
    ForEachStroke(GetParams(), strokes.IsValid() ? *strokes : empty,
                  [&](const CBrush& brush) { Task(engine, brush); });
    SaveAfter(engine);
}

void CTaskUnfold::Task(COrmund& engine, const CBrush& brush) {
    const CVal& params = GetParams();
    SWorkSet work;
    BuildWorkSet(engine, params, brush, *Result(), kSite, work);
    CMultiMeshUV& mesh = engine.GetUpdatedMesh();
    if (mesh.Exists("DataSym"))
        mesh.Get("DataSym").UpdateIfNeeded();
    CProgress& root = engine.GetRootProgress();
    const bool display = params.Enabled("DisplayLevel");
    auto report = [&](const CSubMesh& island) {
        if (display)
            engine.CallDebugCallback("SubMesh",
                                     mesh.GetRef("Islands." + std::to_string(island.GetIslandIndex())));
    };
    // A brush or selection that yields triangles is unfolded as property sets. If it yields none,
    // control falls through to the whole-island path, which applies its own conditions.
    if ((params.Enabled("ProcessUsingBrushes") || params.Enabled("ProcessSelection")) && !work.tris.empty()) {
        std::vector<CSubMeshPropSet> sets;
        mesh.CreatePropSets(work.tris, sets);
        CRef density = mesh.Exists("Maps.Density") ? NDataMap::GetMeshBased(mesh, "Density") : CRef();
        const bool pinMap = params.Enabled("PinMapName");
        const std::string pinName = pinMap ? params.GetString("PinMapName") : std::string();
        CRef pins = pinMap && mesh.Exists("Maps." + pinName) ? NDataMap::GetMeshBased(mesh, pinName) : CRef();
        root.SetProgress(0);
        const double n = double(sets.size());
        for (std::size_t k = 0; k < sets.size(); ++k) {
            CSubMeshPropSet& set = sets[k];
            if (density.IsValid())
                NDataMap::CopyDataToIsland(set, density, "Density");
            if (pins.IsValid())
                NDataMap::CopyDataToIsland(set, pins, pinName);
            // A ratio of 0 makes the collapse threshold in UnfoldIsland zero, so a property set
            // keeps its own UV area and is never replaced by a planar projection.
            UnfoldIsland(root.SubProgress(1 / n), engine, set, params, brush, 0);
            CSubMesh& real = set.GetRealSubMesh();
            real.SetFlags(real.GetFlags() & ~CSubMesh::kTopoChanged);
            report(real);
            root.SetProgress(double(k + 1) / n);
            if (engine.ShouldStop())
                break;
        }
        return;
    }
    const bool selMode = params.Enabled("ProcessSelection") && params.GetString("PrimType") == "Island";
    std::vector<unsigned> islands;
    const bool anySelected =
        mesh.GetIslandIndices(islands, selMode, true, params.Enabled("ProcessAllIfNoneSelected"));
    // Holds only in island selection mode and when the query reports success; otherwise an island
    // needs one of the two reasons tested below.
    const bool processAll = selMode && anySelected;
    double uvSum = 0, xyzSum = 0;
    for (const unsigned i : islands) {
        const CSubMesh& island = *mesh.GetUpdatedIsland(i);
        // A collapsed layout has no scale to go by: collapsed against the island's own 3D area.
        if (island.GetDouble("SurfUV") > kFloatEpsilon * island.GetDouble("Surf3D")) {
            uvSum += island.GetDouble("SurfUV");
            xyzSum += island.GetDouble("Surf3D");
        }
    }
    // Without any UV area to go by (the UVs all collapsed) the islands keep their 3D scale.
    const double ratio = uvSum > 0 && xyzSum > 0 ? uvSum / xyzSum : 1.0;
    root.SetProgress(0);
    const double n = double(islands.size());
    for (std::size_t k = 0; k < islands.size(); ++k) {
        CSubMesh& island = *mesh.GetUpdatedIsland(islands[k]);
        // Either the layout is not flat yet or the island was cut since it was last processed; the
        // flag is cleared after the solve, so the same cut does not trigger it twice.
        const bool processed = processAll || (params.Enabled("ProcessNonFlats") && !IsFlatLayout(island)) ||
                               (params.Enabled("ProcessJustCut") && island.HasFlags(CSubMesh::kTopoChanged));
        if (!processed)
            continue;
        UnfoldIsland(root.SubProgress(1 / n), engine, island, params, CBrush(1, 1), ratio);
        island.SetFlags(island.GetFlags() & ~CSubMesh::kTopoChanged);
        report(island);
        root.SetProgress(double(k + 1) / n);
        if (engine.ShouldStop())
            break;
    }
}

// Runs the stages for one island and returns whether it ended with a new layout. False means that
// its UVs are those from before the call. Progress runs in thirds: angles, solve, optimise.
bool CTaskUnfold::UnfoldIsland(CProgress& progress, COrmund& engine, CSubMesh& island, const CVal& params,
                               const CBrush& brush, double ratio) {
    // Both the circle layout and its alignment need an opening vertex; an island without one is
    // left alone before anything is saved or moved.
    if (island.GetVertsOnOpening().empty())
        return false;
    // Taken before the island is brought home and before any projection, so that a restore undoes
    // those as well.
    const SSavedUVW saved(island);
    BringFarIslandHome(island);
    progress.SetProgress(1.0 / 30);
    CFVector angles;
    CABF::ComputeAngles(island, params.GetDouble("MinAngle"), angles,
                        &progress.SubProgress(1.0 / 3 - 1.0 / 30));
    progress.SetProgress(1.0 / 3);
    // Asked before the projection below, which makes a layout flat: a pin map reaches the optimise
    // stage only if the user's own layout was flat.
    const bool flat = IsFlatLayout(island);
    double surface = island.GetDouble("SurfUV");
    bool replaced = false;
    // A collapsed layout gives the solve neither a size nor a usable position. It is laid out on a
    // plane and its wanted area comes from 3D: area 50 at ratio 0.02 gives 1.
    if (surface < kFloatEpsilon * island.GetDouble("Surf3D") * ratio) {
        surface = island.GetDouble("Surf3D") * ratio;
        PlanarProject(island);
        replaced = true;
    }
    bool failed = false;
    const double t =
        SolveIsland(engine, island, angles, params, brush, failed, &progress.SubProgress(1.0 / 3));
    // The solve leaves the vertices alone when it fails, but the earlier stages may have moved
    // them.
    if (failed) {
        saved.Restore(island);
        failedIslands.push_back(island.GetRealSubMesh().GetIslandIndex());
        progress.SetProgress(1);
        return false;
    }
    progress.SetProgress(2.0 / 3);
    if (params.GetInt("Iterations") >= 0) {
        CTaskOptimizeParams opt(addDefault);
        // The options start with their defaults in place, so a key is removed before its new value
        // is added.
        auto put = [&](const std::string& key, const CRef& value) {
            opt.Remove(key, false);
            opt.Add(key, value);
        };
        if (params.Enabled("ProcessUsingBrushes")) {
            put("Mix", CRef(opt.GetDouble("Mix") * brush.GetPressure(), none));
            put("ProcessUsingBrushes", CRef(true, none));
        }
        if (params.Enabled("BorderIntersections"))
            put("BorderIntersection", CRef(true, none));
        if (params.Enabled("TriangleFlips"))
            put("TriangleFlips", CRef(true, none));
        if (params.Enabled("PinMapName") && flat)
            put("PinMapName", CRef(params.GetString("PinMapName"), none));
        put("Iterations", CRef(params.GetInt("Iterations"), none));
        put("RoomSpace", CRef(params.GetDouble("RoomSpace"), none));
        // The less of the guarded move succeeded, the earlier the optimiser's count starts: t = 1
        // gives 0, t = 0.5 gives -1 and t = 0 gives -2, so two more full steps are needed to reach
        // the same iteration count.
        put("Start", CRef((t - 1) * 2, none));
        if (surface != 0) {
            put("WantedUVSurface", CRef(surface, none));
            // A projected layout can start far from the wanted area, so here the optimiser goes on
            // until the area is within 1 percent or its round limit is reached. Other islands stop
            // by count.
            if (replaced)
                put("WantedUVSurfaceTol", CRef(0.01, none));
        }
        const CTaskOptimize::SIslandReport r =
            CTaskOptimize::OptimizeIsland(progress.SubProgress(1.0 / 3), engine, island, opt);
        if (r.densityRefused)
            densityRefused.push_back(island.GetRealSubMesh().GetIslandIndex());
    }
    // Catches values that went bad after the solve reported success, such as in placement or
    // blending.
    if (saved.RestoreIfNotFinite(island)) {
        failedIslands.push_back(island.GetRealSubMesh().GetIslandIndex());
        progress.SetProgress(1);
        return false;
    }
    progress.SetProgress(1);
    return true;
}

// Computes the target UVs by one linear solve and writes them, or as much of the guarded move as
// succeeded, into the island. Returns the fraction of the straight move that was reached, which is
// 1 when no guard was needed.
double CTaskUnfold::SolveIsland(COrmund& engine, CSubMesh& island, const CFVector& angles, const CVal& params,
                                const CBrush& brush, bool& failed, CProgress* progress) {
    failed = false;
    const int symType = NDataSym::GetIslandSymType(island.GetRealSubMesh());
    SUVConstraints C;
    const std::string pin =
        params.Exists("PinMapName") && IsFlatLayout(island) ? params.GetString("PinMapName") : std::string();
    C.Init(island, symType, pin);
    if (C.pinMapRefused)
        pinMapRefused.push_back(island.GetRealSubMesh().GetIslandIndex());
    const bool flips = params.Enabled("TriangleFlips"), border = params.Enabled("BorderIntersections");
    CFVector start;
    // The circle start is for a whole island with no fully pinned vertex, at least four vertices
    // and a guard switched on. In other cases start stays empty, which is also what ConvexLayout
    // leaves when its system cannot be solved.
    if (C.fullyPinned == 0 && island.IsWholeIsland() && (flips || border) && island.GetVertNB() > 3)
        ConvexLayout(engine, island, start);
    const bool guarded = start.Size() != 0;
    C.AddAnchors(1e-6, false);
    CSMatrix M;
    CFVector b;
    CABF::BuildUVSystem(island, params.GetDouble("MinAngle"), angles, M, b);
    C.AppendRows(M);
    C.AppendRhs(b);
    C.BlendMatrix(M);
    C.BlendRhs(b);
    CFVector x;
    // Nothing has been written to the island yet; the caller reads the flag and ignores the
    // returned 1.
    if (M.Solve(x, b, false) != CSMatrix::kSolved || x.HasNaN()) {
        failed = true;
        return 1;
    }
    if (progress)
        progress->SetProgress(0.5);
    const unsigned V = island.GetVertNB();
    CFVector y;
    double t = 1;
    if (guarded) {
        double area = CIsomap::ComputeSurf(island, x);
        // A zero, negative or non-finite area has no usable square root below; 1 stands in for it.
        if (!(area > 0) || !std::isfinite(area))
            area = 1;
        const double surface = island.GetDouble("SurfUV");
        // Brings the target to the UV area that the island has now: a solved area of 4 against a
        // present 1 halves all lengths.
        const double k = std::sqrt(surface / area);
        CBox2D box;
        for (unsigned i = 0; i < V; ++i)
            box.Grow(x[2 * i], x[2 * i + 1]);
        const CVector2 centre = box.GetCenter();
        // The target is centred on the origin because the circle layout is, so neither has to
        // drift across the plane during the move.
        for (unsigned i = 0; i < V; ++i) {
            x.Set(2 * i, (x[2 * i] - centre.x) * k);
            x.Set(2 * i + 1, (x[2 * i + 1] - centre.y) * k);
        }
        // Half the diagonal of the scaled box, so the start circle encloses the target: a box of 6
        // by 8 at k = 0.5 gives 10 / 2 * 0.5 = 2.5.
        const double r = box.GetDims().Norm() / 2 * k;
        const unsigned first = island.GetVertsOnOpening()[0];
        // Turns the circle until its first opening vertex lies in the same direction from the
        // origin as in the target. Without this the straight move could include a large rotation,
        // on which triangles shrink and fold.
        const double turn =
            std::atan2(x[2 * first + 1], x[2 * first]) - std::atan2(start[2 * first + 1], start[2 * first]);
        const double c = std::cos(turn), s = std::sin(turn);
        for (unsigned i = 0; i < V; ++i) {
            const double u = start[2 * i] * r, v = start[2 * i + 1] * r;
            start.Set(2 * i, c * u - s * v);
            start.Set(2 * i + 1, s * u + c * v);
        }
        const int flags = (flips ? kCheckFlips : 0) | (border ? kCheckBorder : 0);
        const double tolerance = params.GetDouble("RoomSpace");
        t = GuardedMove(island, C, params.GetDouble("MinAngle"), x, start, tolerance, flags, y,
                        progress ? &progress->SubProgress(0.5) : nullptr);
    } else {
        y = x;
    }
    // The old placement must be read before the loop below overwrites the vertices.
    if (C.fullyPinned < 2)
        C.SavePlacement(island);
    // Pressure and mix multiply: 0.5 with 0.5 moves the vertices a quarter of the way.
    double blend = params.Enabled("ProcessUsingBrushes") ? brush.GetPressure() : 1.0;
    if (params.Enabled("Mix"))
        blend *= params.GetDouble("Mix");
    for (unsigned i = 0; i < V; ++i) {
        CVertexUV& v = island.GetVert(i);
        // W is dropped outright, as a partial blend would otherwise leave the island partly out of
        // the plane.
        v.SetW(0);
        v.LerpUVW(y[2 * i], y[2 * i + 1], 0, blend);
    }
    // The halves are made to match before the placement is restored, so that the symmetric shape
    // is placed as a whole.
    if (symType == NDataSym::kSelfSymmetric)
        NDataSym::MirrorIslandUVs(island.GetRealSubMesh());
    if (C.fullyPinned < 2)
        C.RestorePlacement(island, true, symType != NDataSym::kSelfSymmetric && !C.HasEdgeConstraints(),
                           C.fullyPinned == 0);
    return t;
}

namespace {

// The island vertices next to each other through the island's edges.
std::vector<std::vector<unsigned>> Neighbours(const CSubMesh& island) {
    std::vector<std::vector<unsigned>> n(island.GetVertNB());
    for (unsigned e = 0; e < island.GetEdgeNB(); ++e) {
        const CEdgeUV& edge = island.GetEdge(e);
        const unsigned a = island.GetVertSubID(edge.origin), b = island.GetVertSubID(edge.dest);
        // An edge end outside the island or property set has no local id, so edges that lead out
        // of it are left out.
        if (a != kNoID && b != kNoID && a != b)
            n[a].push_back(b), n[b].push_back(a);
    }
    return n;
}

// The members of a cluster walked through the mesh, neighbour after neighbour where they are next to
// each other: springs between members that follow each other then stay short, and the system keeps
// the sparsity of the mesh.
std::vector<int> MeshOrder(const DefectCluster& cluster, const std::vector<std::vector<unsigned>>& next) {
    // Sorting makes the walk start from the smallest id and not depend on how the cluster stores
    // its members.
    std::vector<int> order, sorted(cluster.begin(), cluster.end());
    std::sort(sorted.begin(), sorted.end());
    std::unordered_set<int> seen;
    for (const int first : sorted) {
        if (!seen.insert(first).second)
            continue;
        order.push_back(first);
        // The list doubles as the queue of a breadth-first walk, hence the index and the size read
        // anew each time. Cluster {2, 5, 7, 9} with edges 2-7 and 7-5 comes out as 2, 7, 5, 9: the
        // unconnected 9 starts a walk of its own.
        for (std::size_t at = order.size() - 1; at < order.size(); ++at)
            for (const unsigned w : next[unsigned(order[at])])
                if (cluster.count(int(w)) && seen.insert(int(w)).second)
                    order.push_back(int(w));
    }
    return order;
}

// Each triangle as the target lays it out, in its own frame.
std::vector<CIsomap::CGeoTri2> Shapes(const CSubMesh& island, const CFVector& uv) {
    std::vector<CIsomap::CGeoTri2> shapes(island.GetTriNB());
    for (unsigned k = 0; k < island.GetTriNB(); ++k) {
        const CTriUV& tri = island.GetTri(k);
        CVector2 p[3];
        for (unsigned c = 0; c < 3; ++c) {
            const unsigned v = island.GetVertSubID(tri.GetVertID(c));
            p[c] = CVector2(uv[2 * v], uv[2 * v + 1]);
        }
        // The first corner becomes the origin and the first edge the x axis; the third corner is
        // given by its dot and cross product with that axis. Corners (1, 1), (1, 3), (0, 1) become
        // (0, 0), (2, 0), (0, 1), and a clockwise triangle gets a negative y. A first edge of zero
        // length takes the axis (1, 0).
        const CVector2 a = p[1] - p[0], b = p[2] - p[0];
        const double L = a.Norm();
        const CVector2 e = L > 0 ? a * (1 / L) : CVector2(1, 0);
        shapes[k] = {
            {CVector2(0, 0), CVector2(L, 0), CVector2(b.x * e.x + b.y * e.y, e.x * b.y - e.y * b.x)}};
    }
    return shapes;
}

} // namespace

// Moves the island from start toward target and leaves the layout reached in out. The straight way
// is tried first, and a relaxation takes over if it stops early. After the energy descent the
// result is still the fraction of the straight move, so the optimiser gets its extra steps; after
// the springs it is that of their last step.
double CTaskUnfold::GuardedMove(const CSubMesh& island, const SUVConstraints& C, double minAngle,
                                const CFVector& target, const CFVector& start, double margin, int flags,
                                CFVector& out, CProgress* progress) {
    // A start that is not sound itself (a border that touches itself at a vertex cannot run round a
    // circle) keeps its defects: only new ones stop a step.
    FlipSet knownFlips;
    SegmentPairs knownPairs;
    if (flags & kCheckFlips)
        FindFlippedTriangles(island, start, knownFlips);
    if (flags & kCheckBorder)
        FindBorderIntersections(island, start, knownPairs, margin * 1.01);
    std::vector<DefectCluster> clusters;
    double t = SearchSafeStep(island, out, target, start, clusters, knownPairs, knownFlips, margin, flags);
    // True when each weight is zero, and for an empty list too.
    const bool pinsOnly = std::all_of(C.weights.begin(), C.weights.end(), [](double w) { return w == 0; });
    if (t >= 0.99 || !pinsOnly) // pin weights hold vertices where they are, not where the target has them
        return t;
    // The straight way is blocked: the target meets itself (a ring closing on itself) or folds. From
    // where the move stopped the island descends the symmetric Dirichlet energy toward the target's
    // triangles: its barrier keeps every triangle unflipped, the border guard stops a step where two
    // borders would meet, and it ends when the energy stalls. Large islands relax by springs: their
    // steps cost too much for the energy's many.
    if (island.GetVertNB() > kRelaxLargest)
        return SpringRelax(island, C, minAngle, target, knownPairs, knownFlips, margin, flags, t, out,
                           progress);
    const unsigned V = island.GetVertNB();
    const CSymDirichlet energy(island, Shapes(island, target));
    // The anchor and the edge equalities are stiff springs, against the stiffest vertex of the system.
    const unsigned anchor = unsigned(std::max(0, C.anchor));
    // The anchor is held where the straight move left it. Without it the energy would not change
    // under a shift of the whole island and the system would have no unique solution.
    const double anchorU = out[2 * anchor], anchorV = out[2 * anchor + 1];
    std::vector<const SUVConstraint*> equal;
    for (const SUVConstraint& c : C.constraints)
        if (c.kind == SUVConstraint::kUEqual || c.kind == SUVConstraint::kVEqual)
            equal.push_back(&c);
    // Border ends that come near another border segment are pushed off it by a barrier that grows
    // without bound as they meet (zero beyond reach), so that the island flows round itself.
    struct SNear {
        unsigned v, a, b;
        double reach;
    };
    std::vector<SNear> nears;
    const double reachFactor = std::max(kKeepMargin * margin, kKeepLeast);
    BorderSegments border;
    SegmentPairs meetInTarget;
    // Pairs that cross in the target itself are gathered with no margin, to tell a real conflict
    // from parts that merely lie close together.
    if (flags & kCheckBorder) {
        GetBorderSegments(island, border);
        FindBorderIntersections(border, target, meetInTarget, 0);
    }
    // The distance of v to the segment, the foot's position along it and the unit normal toward v.
    const auto foot = [](const CFVector& uv, const SNear& n, double& along, double& nx, double& ny) {
        const double ex = uv[2 * n.b] - uv[2 * n.a], ey = uv[2 * n.b + 1] - uv[2 * n.a + 1];
        const double rx = uv[2 * n.v] - uv[2 * n.a], ry = uv[2 * n.v + 1] - uv[2 * n.a + 1];
        const double ee = ex * ex + ey * ey;
        // The foot is clamped to the segment, and a segment of zero length uses its first end. For
        // (0, 0) to (4, 0) and v at (1, 2), along is 0.25, the normal (0, 1) and the distance 2.
        along = ee > 0 ? std::clamp((rx * ex + ry * ey) / ee, 0.0, 1.0) : 0;
        nx = rx - along * ex, ny = ry - along * ey;
        const double dist = std::hypot(nx, ny);
        if (dist > 0)
            nx /= dist, ny /= dist;
        return dist;
    };
    const auto findNear = [&](const CFVector& uv) {
        nears.clear();
        if (border.empty())
            return;
        SegmentPairs pairs;
        // Searched wider than the barrier reaches: the line search measures its trials against
        // this same list, and a pair just outside may come into reach during the step.
        FindBorderIntersections(border, uv, pairs, 2 * reachFactor);
        bool own = false; // near in the target without meeting there: the island's own shape
        const auto add = [&](unsigned v, unsigned a, unsigned b, double shorter) {
            // A vertex is always at distance zero from its own segment, which would make the
            // energy infinite.
            if (v == a || v == b)
                return;
            SNear n{v, a, b, reachFactor * shorter};
            if (own) {
                double along, nx, ny;
                // Capped at half the distance in the target, so that the barrier is zero there and
                // does not keep the island from its intended shape.
                n.reach = std::min(n.reach, 0.5 * foot(target, n, along, nx, ny));
            }
            nears.push_back(n);
        };
        const auto length = [&](unsigned a, unsigned b) {
            return std::hypot(uv[2 * a] - uv[2 * b], uv[2 * a + 1] - uv[2 * b + 1]);
        };
        for (const auto& [i, j] : pairs) {
            const auto [a, b] = border[i];
            const auto [c, e] = border[j];
            const double shorter = std::min(length(a, b), length(c, e));
            own = !meetInTarget.count({i, j});
            // The closest points of two segments that do not cross include an end of one of them,
            // so four end-to-segment distances cover the pair.
            add(a, c, e, shorter), add(b, c, e, shorter), add(c, a, b, shorter), add(e, a, b, shorter);
        }
    };
    // -(d - r)^2 log(d / r) below the reach r, scaled to the island's triangles.
    double barrier = 0;
    const auto barrierOf = [&](double dist, double reach) {
        // Zero from the reach outward, with no jump at the border: at half the reach the value is
        // 0.25 * ln 2, about 0.17 times the barrier factor. At contact it is infinite, so the line
        // search rejects such a trial.
        if (dist >= reach)
            return 0.0;
        if (!(dist > 0))
            return std::numeric_limits<double>::infinity();
        return -barrier * (dist - reach) * (dist - reach) * std::log(dist / reach) / (reach * reach);
    };
    double stiff = 0;
    // The quantity the line search lowers. It has to hold the same terms that are added to the
    // linear system below, or a solved direction could look like a step uphill.
    const auto total = [&](const CFVector& uv) {
        double e = energy.Energy(uv);
        e += stiff * (std::pow(uv[2 * anchor] - anchorU, 2) + std::pow(uv[2 * anchor + 1] - anchorV, 2));
        for (const SUVConstraint* c : equal)
            e += stiff * std::pow(uv[unsigned(c->first)] - uv[unsigned(c->second)] - c->value, 2);
        for (const SNear& n : nears) {
            double along, nx, ny;
            e += barrierOf(foot(uv, n, along, nx, ny), n.reach);
        }
        return e;
    };
    // d is the layout accepted so far, while out is scratch space that the step search overwrites.
    CFVector d = out, x, dir(2 * V), trial(2 * V);
    CSMatrix M;
    CFVector b;
    bool blocked = false;
    FlipSet targetFlips;
    if (flags & kCheckFlips)
        FindFlippedTriangles(island, target, targetFlips);
    const bool targetSound = targetFlips.empty() && meetInTarget.empty();
    const int steps = kRelaxSteps;
    for (int step = 0; step < steps; ++step) {
        // Close to a target that is sound itself, the straight way gets there.
        if (targetSound && !blocked && step % kRelaxJumpEvery == kRelaxJumpEvery - 1) {
            std::vector<DefectCluster> none;
            // When the jump falls short, d is left alone and the descent goes on from it; out is
            // written again later.
            if (SearchSafeStep(island, out, target, d, none, knownPairs, knownFlips, margin, flags) >= 0.99) {
                d = out;
                break;
            }
        }
        energy.BuildSystem(d, M, b);
        // Both factors are derived once, from the first system, and then kept, so the springs and
        // barriers weigh the same in the steps that follow.
        if (step == 0) {
            for (unsigned j = 0; j < M.GetColumnCount(); ++j)
                for (const CSMatrix::SCoeff& c : M.GetColumn(j))
                    if (c.row == int(j))
                        stiff = std::max(stiff, std::fabs(c.value));
            stiff = kStiffness * std::max(stiff, 1e-300);
            barrier = kBarrier * energy.Least() / std::max(1u, island.GetTriNB());
        }
        // The list must be renewed before the current energy is taken, so that it and the trial
        // energies count the same pairs.
        findNear(d);
        const double now = total(d);
        M.AddCoeff(2 * anchor, 2 * anchor, stiff), M.AddCoeff(2 * anchor + 1, 2 * anchor + 1, stiff);
        b[2 * anchor] += stiff * anchorU, b[2 * anchor + 1] += stiff * anchorV;
        for (const SUVConstraint* c : equal) { // x_i - x_j = value
            const unsigned i = unsigned(c->first), j = unsigned(c->second);
            M.AddCoeff(i, i, stiff), M.AddCoeff(j, j, stiff);
            M.AddCoeff(i, j, -stiff), M.AddCoeff(j, i, -stiff);
            // The two ends are pulled in opposite directions, so an equality puts no net force on
            // the island.
            b[i] += stiff * c->value, b[j] -= stiff * c->value;
        }
        for (const SNear& n : nears) { // the barrier's second-order model along the normal row g
            double along, nx, ny;
            const double dist = foot(d, n, along, nx, ny), r = n.reach;
            if (!(dist > 0) || dist >= r)
                continue;
            const double k = barrier / (r * r), l = std::log(dist / r);
            // First and second derivative of barrierOf with respect to the distance.
            const double d1 = -k * (2 * (dist - r) * l + (dist - r) * (dist - r) / dist);
            const double d2 = -k * (2 * l + 4 * (dist - r) / dist - (dist - r) * (dist - r) / (dist * dist));
            const unsigned id[6] = {2 * n.v, 2 * n.v + 1, 2 * n.a, 2 * n.a + 1, 2 * n.b, 2 * n.b + 1};
            // How the distance changes with each coordinate. The foot follows the segment ends by
            // 1 - along and along, so the entries of an axis sum to zero and shifting all three
            // points together changes nothing.
            const double g[6] = {nx, ny, -(1 - along) * nx, -(1 - along) * ny, -along * nx, -along * ny};
            // A negative curvature is cut to zero to keep the matrix positive for the symmetric
            // solve. Since g times the current coordinates is the distance itself, curvature *
            // dist - d1 turns the model in the change into one in the position x.
            for (unsigned p = 0; p < 6; ++p) {
                for (unsigned q = 0; q < 6; ++q)
                    M.AddCoeff(id[p], id[q], std::max(d2, 0.0) * g[p] * g[q]);
                b[id[p]] += (std::max(d2, 0.0) * dist - d1) * g[p];
            }
        }
        // On failure the loop ends with the last accepted layout in d.
        if (M.Solve(x, b, true) != CSMatrix::kSolved || x.HasNaN())
            break;
        for (unsigned j = 0; j < 2 * V; ++j)
            dir.Set(j, x[j] - d[j]);
        // The longest step that flips nothing, shortened until the energy goes down.
        const double longest = 0.9 * energy.MaxStep(d, dir);
        double s = std::min(1.0, longest), next = now;
        // Each failed trial halves the step; below a millionth the direction is given up and next
        // is not under now.
        for (; s > 1e-6; s /= 2) {
            for (unsigned j = 0; j < 2 * V; ++j)
                trial.Set(j, d[j] + s * dir[j]);
            next = total(trial);
            if (next < now)
                break;
        }
        // A full step that went well may go further along the same way.
        for (CFVector further(2 * V); s >= 1 && 2 * s <= std::min(longest, kRelaxFurthest); s *= 2) {
            for (unsigned j = 0; j < 2 * V; ++j)
                further.Set(j, d[j] + 2 * s * dir[j]);
            const double e = total(further);
            if (!(e < next))
                break;
            next = e, trial = further;
        }
        // Also true for NaN, which compares as false.
        if (!(next < now))
            break;
        // Where borders would meet on the way, the step ends before.
        std::vector<DefectCluster> none;
        double guard = SearchSafeStep(island, out, trial, d, none, knownPairs, knownFlips, margin, flags);
        // A step that cannot even start is tried at 1/16 and then 1/256 of its length before
        // giving up.
        for (int retry = 0; retry < 2 && !(guard > 0); ++retry) {
            for (unsigned j = 0; j < 2 * V; ++j)
                trial.Set(j, d[j] + (trial[j] - d[j]) / 16);
            guard = SearchSafeStep(island, out, trial, d, none, knownPairs, knownFlips, margin, flags);
        }
        if (guard < 0.99) {
            // The flag is never reset, so once borders have got in the way the direct jump to the
            // target is not tried again.
            blocked = true;
            // The search stopped before the trial point, so the energy measured there no longer
            // applies and is taken again at the point reached.
            if (!(guard > 0) || !((next = total(out)) < now))
                break;
        }
        const double gain = now - next;
        d = out;
        if (progress)
            progress->SetProgress(double(step + 1) / steps);
        // Compares the gain with what is left above the least possible energy, so the test works
        // the same for any size of island.
        if (gain < kRelaxSettled * (now - energy.Least()))
            break;
    }
    // out may still hold a step that was rejected above.
    out = d;
    return t;
}

// Moves the island by local fits and global solves, tying together the vertices around each spot
// that blocks a step so that they travel as one. Returns the fraction reached by the last step, or
// the incoming t if no step was solved.
double CTaskUnfold::SpringRelax(const CSubMesh& island, const SUVConstraints& C, double minAngle,
                                const CFVector& target, const SegmentPairs& knownPairs,
                                const FlipSet& knownFlips, double margin, int flags, double t, CFVector& out,
                                CProgress* progress) {
    std::vector<DefectCluster> clusters;
    const unsigned V = island.GetVertNB();
    const std::vector<CIsomap::CGeoTri2> shapes = Shapes(island, target);
    const std::vector<std::vector<unsigned>> next = Neighbours(island);
    // Each edge is met from both ends, which leaves the mean as it is. The movement that counts as
    // settled is thus a fixed share of the mean target edge.
    double edges = 0;
    unsigned edgeCount = 0;
    for (unsigned v = 0; v < V; ++v)
        for (const unsigned w : next[v])
            edges += std::hypot(target[2 * v] - target[2 * w], target[2 * v + 1] - target[2 * w + 1]),
                ++edgeCount;
    const double settled = kRelaxSettled * (edgeCount ? edges / edgeCount : 0);
    // The relaxation's system stays symmetric and positive: the anchor, the edge equalities and the
    // held defects are stiff springs rather than multipliers, so that each step is one Cholesky solve.
    CSMatrix L;
    CIsomap::BuildLaplacian(island, L, minAngle);
    double stiff = 0;
    for (unsigned j = 0; j < L.GetColumnCount(); ++j)
        for (const CSMatrix::SCoeff& c : L.GetColumn(j))
            if (c.row == int(j))
                stiff = std::max(stiff, std::fabs(c.value));
    // Scaled from the largest diagonal entry so that the springs outweigh the shape terms; the
    // floor of 1 keeps them from vanishing with a very small matrix.
    stiff = kStiffness * std::max(stiff, 1.0);
    // Adds a symmetric spring between two coordinates; minimising it pulls their difference toward
    // the gap without moving their sum.
    const auto spring = [&](CSMatrix& M, CFVector& b, int i, int j, double gap) { // x_i - x_j = gap
        M.AddCoeff(unsigned(i), unsigned(i), stiff), M.AddCoeff(unsigned(j), unsigned(j), stiff);
        M.AddCoeff(unsigned(i), unsigned(j), -stiff), M.AddCoeff(unsigned(j), unsigned(i), -stiff);
        b[unsigned(i)] += stiff * gap, b[unsigned(j)] -= stiff * gap;
    };
    const unsigned anchor = unsigned(std::max(0, C.anchor));
    const double anchorU = out[2 * anchor], anchorV = out[2 * anchor + 1];
    const CIsomap::SFanWeights fan = CIsomap::BuildFanWeights(island, minAngle);
    std::vector<CMatrix2> maps;
    CFVector d = out, rhs;
    // full counts unblocked steps in a row and starts again at zero after a blocked one.
    for (int step = 0, full = 0; step < kSpringSteps; ++step) {
        CIsomap::ComputeLs(island, d, maps, shapes, 1.0, 1.0);
        CIsomap::ComputeRhs(island, maps, shapes, rhs, fan, 1.0);
        // Springs depend on the current clusters, so they are added to a fresh copy of the
        // constant matrix each time.
        CSMatrix M = L;
        CFVector b = rhs;
        M.AddCoeff(2 * anchor, 2 * anchor, stiff), M.AddCoeff(2 * anchor + 1, 2 * anchor + 1, stiff);
        b[2 * anchor] += stiff * anchorU, b[2 * anchor + 1] += stiff * anchorV;
        for (const SUVConstraint& c : C.constraints)
            if (c.kind == SUVConstraint::kUEqual || c.kind == SUVConstraint::kVEqual)
                spring(M, b, c.first, c.second, c.value);
        for (const DefectCluster& cluster : clusters) {
            const std::vector<int> members = MeshOrder(cluster, next);
            // Neighbours in the walk are chained: four members need three springs per axis to hold
            // together.
            for (std::size_t k = 1; k < members.size(); ++k)
                for (const int axis : {0, 1}) {
                    const int i = 2 * members[k - 1] + axis, j = 2 * members[k] + axis;
                    // The gap is the present offset, so the members keep their arrangement and can
                    // shift together but not turn.
                    spring(M, b, i, j, d[unsigned(i)] - d[unsigned(j)]);
                }
        }
        CFVector x;
        if (M.Solve(x, b, true) != CSMatrix::kSolved || x.HasNaN())
            break;
        // Gathering is switched on here whatever the caller asked for, since without new clusters
        // a blocked step would be repeated unchanged.
        t = SearchSafeStep(island, out, x, d, clusters, knownPairs, knownFlips, margin,
                           flags | kGatherClusters);
        double moved = 0;
        for (unsigned j = 0; j < 2 * V; ++j)
            moved = std::max(moved, std::fabs(out[j] - d[j]));
        d = out;
        if (progress)
            progress->SetProgress(double(step + 1) / kSpringSteps);
        if (t >= 0.99) {
            // Held defects are let go once the island moves freely round them.
            if (++full >= 2)
                clusters.clear();
            if (moved < settled)
                break;
            continue;
        }
        full = 0;
        // A step below a tenth means that the held patches are too small, so each grows by one
        // ring of neighbours.
        if (t < 0.1) {
            for (DefectCluster& cluster : clusters) {
                // Members are copied first, because inserting during the walk could break the
                // iteration or let the patch grow by more than one ring.
                const std::vector<int> members(cluster.begin(), cluster.end());
                for (const int v : members)
                    for (const unsigned w : next[unsigned(v)])
                        cluster.insert(int(w));
            }
            MergeDefectClusters({}, clusters); // grown into one another: one cluster each
        }
    }
    out = d;
    return t;
}

// Lays the opening vertices on the unit circle and the others inside it by the classic Tutte
// method: with positive weights and a convex border, a disc-shaped triangulation is known to come
// out without flips. The result is interleaved UVs, or an empty vector if the solve fails.
void CTaskUnfold::ConvexLayout(COrmund&, const CSubMesh& island, CFVector& out) {
    const unsigned V = island.GetVertNB();
    const CSubMesh::IDs& opening = island.GetVertsOnOpening();
    std::vector<char> onOpening(V, 0);
    for (const unsigned k : opening)
        onOpening[k] = 1;
    CSMatrix M;
    M.Init(V, V, 8);
    for (unsigned i = 0; i < V; ++i) {
        if (onOpening[i])
            continue;
        // Every other vertex (interior, or closed by a fill-in) is a weighted mean of its neighbours.
        const CVertexUV& v = island.GetVert(i);
        unsigned n = v.GetEdgeNB();
        // Around a closed fan the first edge is listed again at the end and would count twice.
        if (n > 1 && v.GetEdgeID(0) == v.GetEdgeID(n - 1))
            --n;
        double sum = 0;
        for (unsigned e = 0; e < n; ++e) {
            const CEdgeUV& edge = v.GetEdge(e);
            const unsigned f = island.GetVertSubID(edge.GetOtherVertID(v.GetID()));
            // Skipped before its weight is summed, so the mean is taken over neighbours that have
            // an unknown in this system.
            if (f == kNoID)
                continue;
            // Nearer neighbours pull harder: 3D lengths 1 and 2 give weights 1 and 0.5, so the
            // vertex lands two thirds of the way toward the nearer one. The floor keeps a zero
            // length from giving an infinite weight.
            const double w = 1 / std::max(edge.GetLength3D(), kTinyFloat);
            M.AddCoeff(i, f, -w);
            sum += w;
        }
        M.AddCoeff(i, i, sum);
    }
    // Rows of inner vertices keep a zero right-hand side, which together with the diagonal sum
    // states the weighted mean.
    CFVector bu(V), bv(V);
    double P = 0;
    std::vector<double> along(opening.size(), 0);
    for (std::size_t k = 0; k < opening.size(); ++k) {
        // Stored before the segment is added, so it is the border length up to vertex k. The
        // spacing on the circle follows the present UV border, whose closing segment the modulo
        // supplies.
        along[k] = P;
        const CVector3 a = island.GetVert(opening[k]).GetUVW(),
                       b = island.GetVert(opening[(k + 1) % opening.size()]).GetUVW();
        P += std::hypot(b.x - a.x, b.y - a.y);
    }
    P = std::max(P, kTinyFloat);
    for (std::size_t k = 0; k < opening.size(); ++k) {
        const unsigned i = opening[k];
        // An opening row holds nothing but this 1, which fixes the vertex at its place on the
        // circle.
        M.AddCoeff(i, i, 1);
        // The first vertex sits at (0, 1) and a quarter of the perimeter on is (-1, 0), so the
        // opening order runs counter-clockwise.
        bu.Set(i, -std::sin(2 * kPi * along[k] / P));
        bv.Set(i, std::cos(2 * kPi * along[k] / P));
    }
    std::vector<CFVector> uv;
    // Emptied first: size zero tells SolveIsland that there is no start layout and the move goes
    // unguarded.
    out.Reset(0);
    if (M.SolveSeveral(uv, {bu, bv}, false) != CSMatrix::kSolved)
        return;
    out.Reset(2 * V);
    for (unsigned i = 0; i < V; ++i) {
        out.Set(2 * i, uv[0][i]);
        out.Set(2 * i + 1, uv[1][i]);
    }
}

// Writes new UVs by dropping the island along its mean normal onto a plane through its centroid,
// in 3D units. Only the shape matters here, since the optimiser is given the wanted area
// separately.
void CTaskUnfold::PlanarProject(CSubMesh& island) {
    CVector3 n;
    double total = 0, largest = -1;
    CVector3 largestNormal(0, 0, 1);
    for (unsigned t = 0; t < island.GetTriNB(); ++t) {
        const CTriUV& tri = island.GetTri(t);
        const double a = tri.GetArea(true);
        const CVector3 normal = tri.GetNormal(true, false);
        n += normal * a;
        total += a;
        // The strict test keeps the first of equal triangles; the initial -1 lets even a zero area
        // count.
        if (a > largest)
            largest = a, largestNormal = normal;
    }
    // On a nearly closed shape the weighted normals cancel and their sum has no reliable
    // direction; the largest triangle then decides, or the z axis if there are no triangles.
    if (n.Norm() > total * kFloatEpsilon)
        n = n * (1 / n.Norm());
    else
        n = largestNormal;
    // The axis least aligned with n leaves the longest remainder once its part along n is removed.
    // For n = (0, 0.6, 0.8) that is x, giving u = (1, 0, 0) and v = (0, 0.8, -0.6).
    unsigned axis = 0;
    for (unsigned k = 1; k < 3; ++k)
        if (std::fabs(n[int(k)]) < std::fabs(n[int(axis)]))
            axis = k;
    CVector3 e;
    e[int(axis)] = 1;
    CVector3 u = e - n * e.Dot(n);
    u.NormalizeInPlace(true);
    // In this order u, v and n form a right-handed frame, so triangles that face along n turn
    // counter-clockwise in UV.
    const CVector3 v = n.Cross(u);
    // The mean of the offsets from the first vertex: a sum of the positions themselves would round
    // away an island far from the origin.
    CVector3 c;
    const CVector3 first = island.GetVertNB() ? island.GetVert(0).GetXYZ() : CVector3();
    for (unsigned i = 0; i < island.GetVertNB(); ++i)
        c += island.GetVert(i).GetXYZ() - first;
    if (island.GetVertNB())
        c = first + c * (1.0 / island.GetVertNB());
    for (unsigned i = 0; i < island.GetVertNB(); ++i) {
        const CVector3 d = island.GetVert(i).GetXYZ() - c;
        // Measured from the centroid, so the projected island is centred on the UV origin.
        island.GetVert(i).SetUVW(d.Dot(u), d.Dot(v), 0);
    }
}

NOMD_REGISTER_TASK(kUnfoldTask, CTaskUnfold)

} // namespace NOMD
