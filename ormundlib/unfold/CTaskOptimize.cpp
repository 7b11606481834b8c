/*
 * Relaxes flat UV layouts by repeated local fits and global linear solves. A task run turns
 * strokes or the selection into property sets or whole islands and sends each flat one through the
 * same per-island solver. That solver saves the UVs, alternates between fitting a map per triangle
 * and solving for the vertices, and takes each step only as far as the safety search lets it. It
 * then blends the result into the mesh, restores placement, handedness and symmetry in that order,
 * and goes back to the saved UVs if a coordinate is not finite. Refusals and failures gather in
 * task-wide lists that become warnings.
 */
#include "ormundlib/unfold/CTaskOptimize.h"

#include "ormundlib/engine/COrmund.h"
#include "ormundlib/engine/TaskRegistry.h"
#include "ormundlib/islands/CDataMap.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMeshPropSet.h"
#include "ormundlib/islands/NDataSym.h"
#include "ormundlib/mesh/CMeshUV.h"
#include "ormundlib/mesh/CTriUV.h"
#include "ormundlib/mesh/CVertexUV.h"
#include "ormundlib/mesh/MeshIDs.h"
#include "ormundlib/params/CBrush.h"
#include "ormundlib/params/CTaskOptimizeParams.h"
#include "ormundlib/quality/ExactPredicates.h"
#include "ormundlib/solvers/CIsomap.h"
#include "ormundlib/solvers/SUVConstraints.h"
#include "ormundlib/solvers/StepSafety.h"
#include "ormundlib/unfold/SWorkSet.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace NOMD {

namespace {

constexpr SThrowSite kSite{"ormundlib/CTaskOptimize", 116, "CTaskOptimize::Task(COrmund&, const CBrush&)"};

// Coordinates are interleaved, U of vertex i at 2i and V at 2i + 1; the matrices, constraints and
// step search all use this numbering.
CFVector CurrentUV(const CSubMesh& island) {
    CFVector d(2 * island.GetVertNB());
    for (unsigned i = 0; i < island.GetVertNB(); ++i) {
        d.Set(2 * i, island.GetVert(i).GetU());
        d.Set(2 * i + 1, island.GetVert(i).GetV());
    }
    return d;
}

// Most of the island's triangles turn clockwise: its layout is a mirror image, which the solve (whose
// targets are rotations) would turn back triangle by triangle. Fill-ins do not count.
bool IsMirrored(const CSubMesh& island) {
    long balance = 0;
    for (unsigned t = 0; t < island.GetTriNB(); ++t) {
        const CTriUV& tri = island.GetTri(t);
        if (tri.HasFlags(MeshFlags::kTriFillIn))
            continue;
        const CVector3 &a = tri.GetVert(0).GetUVW(), &b = tri.GetVert(1).GetUVW(),
                       &c = tri.GetVert(2).GetUVW();
        balance += Orient2D(CVector2(a.x, a.y), CVector2(b.x, b.y), CVector2(c.x, c.y));
    }
    // A balance of zero, as an island made up of fill-ins alone gives, counts as not mirrored.
    return balance < 0;
}

// Negating U is its own inverse, so a second call undoes the first.
void MirrorU(CSubMesh& island) {
    for (unsigned i = 0; i < island.GetVertNB(); ++i) {
        const CVector3 p = island.GetVert(i).GetUVW();
        island.GetVert(i).SetUVW(-p.x, p.y, p.z);
    }
}

} // namespace

std::string IslandList(const std::vector<int>& islands) {
    std::string text;
    for (const int i : islands)
        text += (text.empty() ? "" : ", ") + std::to_string(i);
    return text;
}

void ReportMapWarnings(CVal& result, const std::vector<int>& density, const std::vector<int>& pinMap) {
    if (!density.empty())
        AddWarning(result, "\"Density\" does not cover island(s) " + IslandList(density) + ": not used.");
    if (!pinMap.empty())
        AddWarning(result, "The pin map does not cover island(s) " + IslandList(pinMap) + ": not used.");
}

CTaskOptimize::CTaskOptimize(const CRef& params) : CTask(kUndoUVW, "Optimize", true) {
    CRef p = MakeParams<CTaskOptimizeParams>(params);
    CheckTaskParams(*p);
    SetParams(p);
}

CTaskOptimize::CTaskOptimize(const CTaskOptimize& other) = default;
CTaskOptimize::~CTaskOptimize() = default;
CTaskOptimize* CTaskOptimize::Clone() const {
    return std::make_unique<CTaskOptimize>(*this).release();
}

void CTaskOptimize::Do(COrmund& engine) {
    CTask::Do(engine);
    NewResultTable();
    // Task appends to these lists stroke by stroke, so they are emptied once per run and not
    // inside Task.
    densityRefused.clear(), pinMapRefused.clear(), failedIslands.clear();
    const CVal& params = GetParams();
    const CVal empty(VT_TABLE, none);
    ForEachStroke(params, params.Exists("BrushStroke") ? params.Get("BrushStroke") : empty,
                  [&](const CBrush& brush) { Task(engine, brush); });
    if (!failedIslands.empty())
        AddWarning(*Result(), "The optimisation failed on island(s) " + IslandList(failedIslands) +
                                  ": left as they were.");
    ReportMapWarnings(*Result(), densityRefused, pinMapRefused);
    SaveAfter(engine);
}

// Runs further strokes on the present layout. It makes no result table of its own, and Task
// dereferences the result, so one must exist by now, as it does after Do.
void CTaskOptimize::Update(COrmund& engine, const CRef& strokes) {
    const CVal empty(VT_TABLE, none);
    ForEachStroke(GetParams(), strokes.IsValid() ? *strokes : empty,
                  [&](const CBrush& brush) { Task(engine, brush); });
    SaveAfter(engine);
}

void CTaskOptimize::Task(COrmund& engine, const CBrush& brush) {
    const CVal& params = GetParams();
    CProgress& root = engine.GetRootProgress();
    root.SetProgress(0);
    SWorkSet work;
    BuildWorkSet(engine, params, brush, *Result(), kSite, work);
    // Symmetry data is brought up to date before the first solve, because OptimizeIsland asks for
    // the symmetry type of each island.
    CMultiMeshUV& mesh = engine.GetUpdatedMesh();
    if (mesh.Exists("DataSym"))
        mesh.Get("DataSym").UpdateIfNeeded();
    auto note = [&](const CSubMesh& island, const SIslandReport& r) {
        if (r.failed)
            failedIslands.push_back(island.GetIslandIndex());
        if (r.densityRefused)
            densityRefused.push_back(island.GetIslandIndex());
        if (r.pinMapRefused)
            pinMapRefused.push_back(island.GetIslandIndex());
    };
    const bool pinMap = params.Enabled("PinMapName");
    // With brushes on, a stroke that touches no triangle must stay in this branch: the other one
    // would optimise whole islands instead.
    if (!work.tris.empty() || params.Enabled("ProcessUsingBrushes")) {
        std::vector<CSubMeshPropSet> sets;
        mesh.CreatePropSets(work.tris, sets);
        CRef density = mesh.Exists("Maps.Density") ? NDataMap::GetMeshBased(mesh, "Density") : CRef();
        const std::string pinName = pinMap ? params.GetString("PinMapName") : std::string();
        CRef pins = pinMap && mesh.Exists("Maps." + pinName) ? NDataMap::GetMeshBased(mesh, pinName) : CRef();
        const double n = double(sets.size());
        for (std::size_t k = 0; k < sets.size(); ++k) {
            CSubMeshPropSet& set = sets[k];
            if (!IsFlatLayout(set))
                continue;
            if (density.IsValid())
                NDataMap::CopyDataToIsland(set, density, "Density");
            if (pins.IsValid())
                NDataMap::CopyDataToIsland(set, pins, pinName);
            // The pressure scales the mix per stroke, so it goes into a copy and the task's own
            // parameters stay as they are: Mix 0.5 at pressure 0.5 blends by 0.25.
            CRef copy(params.Clone());
            copy->SetDouble("Mix") = params.GetDouble("Mix") * brush.GetPressure();
            note(set.GetRealSubMesh(), OptimizeIsland(root.SubProgress(1 / n), engine, set, *copy));
            CSubMesh& real = set.GetRealSubMesh();
            // The island counts as dealt with from here on; the unfold task's "ProcessJustCut"
            // looks for this flag.
            real.SetFlags(real.GetFlags() & ~CSubMesh::kTopoChanged);
            root.SetProgress(double(k + 1) / n);
            // A stop request is honoured after the current island has been written back, so no
            // island is left half done.
            if (engine.ShouldStop())
                break;
        }
    } else {
        std::vector<unsigned> islands;
        mesh.GetIslandIndices(islands,
                              params.Enabled("ProcessSelection") && params.GetString("PrimType") == "Island",
                              true, params.Enabled("ProcessAllIfNoneSelected"));
        const double n = double(islands.size());
        for (std::size_t k = 0; k < islands.size(); ++k) {
            CSubMesh& island = *mesh.GetUpdatedIsland(islands[k]);
            if (!IsFlatLayout(island))
                continue;
            CRef copy(params.Clone());
            note(island, OptimizeIsland(root.SubProgress(1 / n), engine, island, *copy));
            island.SetFlags(island.GetFlags() & ~CSubMesh::kTopoChanged);
            root.SetProgress(double(k + 1) / n);
            if (engine.ShouldStop())
                break;
        }
    }
}

// Solves for one island or property set. The layout lives in d until the loop ends; the mesh
// receives it in a single blend afterwards, so leaving the loop early keeps the last accepted
// step.
CTaskOptimize::SIslandReport CTaskOptimize::OptimizeIsland(CProgress& progress, COrmund& engine,
                                                           CSubMesh& island, const CVal& params) {
    SIslandReport report;
    double area3D = island.GetDouble("Surf3D");
    // A degenerate 3D shape would otherwise divide by zero in the scale below.
    if (area3D == 0)
        area3D = 1;
    const double largest = std::numeric_limits<double>::max();
    // With the largest double as tolerance the area error can never keep the loop going, so the
    // step count alone ends it unless a tolerance is given.
    double wanted = island.GetDouble("SurfUV"), tol = largest;
    const bool hasWanted = params.Exists("WantedUVSurface");
    const bool hasTol = params.Exists("WantedUVSurfaceTol");
    if (hasWanted) {
        wanted = params.GetDouble("WantedUVSurface");
        if (hasTol)
            tol = params.GetDouble("WantedUVSurfaceTol");
    }
    // Written as a negation so that NaN is turned away along with zero and negative areas; nothing
    // has been moved yet.
    if (!(wanted > 0))
        return report;
    const SSavedUVW saved(island);
    BringFarIslandHome(island);
    // A mirrored layout is optimised as its mirror image and mirrored back: it keeps its handedness.
    const bool mirrored = IsMirrored(island);
    if (mirrored)
        MirrorU(island);
    const bool keepMetric = params.Enabled("KeepMetric");
    // Areas grow with the square of lengths: a wanted area of 4 over a 3D area of 1 gives a scale
    // of 2.
    const double scale = keepMetric ? 1.0 : std::sqrt(wanted / area3D);
    const double minAngle = params.GetDouble("MinAngle");
    const int iterations = params.GetInt("Iterations");
    const double start = params.Exists("Start") ? params.GetDouble("Start") : 0.0;
    const double roomSpace = params.GetDouble("RoomSpace");
    const double mix = params.GetDouble("AngleDistanceMix");
    const bool flipsOn = params.Enabled("TriangleFlips"), borderOn = params.Enabled("BorderIntersection");

    const int symType = NDataSym::GetIslandSymType(island.GetRealSubMesh());
    SUVConstraints C;
    C.Init(island, symType, params.Enabled("PinMapName") ? params.GetString("PinMapName") : std::string());
    report.pinMapRefused = C.pinMapRefused;
    C.AddAnchors(1e-30, true);

    CSMatrix L;
    CIsomap::BuildLaplacian(island, L, minAngle);
    const CIsomap::SFanWeights fan = CIsomap::BuildFanWeights(island, minAngle);
    // The signed area of a layout depends on its border alone, so the area can be steered only if
    // some opening vertex is free in both U and V.
    bool areaOn = false;
    if (!keepMetric)
        for (const unsigned k : island.GetVertsOnOpening())
            areaOn = areaOn || (!C.IsFixed(int(2 * k), 0.9) && !C.IsFixed(int(2 * k + 1), 0.9));

    const unsigned V2 = 2 * island.GetVertNB();
    CFVector d = CurrentUV(island);
    FlipSet F0;
    SegmentPairs Q;
    // The border guard's margin is relative to the segments it keeps apart.
    const double tolerance = roomSpace;
    // Flips and border meetings present at the start are recorded first, so that the step search
    // can tell them from new ones.
    if (flipsOn)
        FindFlippedTriangles(island, d, F0);
    if (borderOn)
        FindBorderIntersections(island, d, Q, tolerance * 1.01);
    std::vector<CIsomap::CGeoTri2> G;
    report.densityRefused = !CIsomap::BuildGeoTris(island, G, true, true);
    double w = start, area = CIsomap::ComputeSurf(island, d), err = 1, shown = 0, lambda = 0;
    std::vector<DefectCluster> clusters;
    const int flags = kGatherClusters | (flipsOn ? kCheckFlips : 0) | (borderOn ? kCheckBorder : 0);
    // Blocked steps add little to w, so the number of rounds needs its own limit. With 10
    // iterations and a negative start it is (10 + 1) * 30 = 330; the wide type keeps the product
    // from overflowing.
    const long long cap = (static_cast<long long>(iterations) + (start < 0 ? 1 : 0)) * 30;
    std::vector<CMatrix2> maps;
    CFVector c;
    // w adds up the fractions of the steps taken, so a step cut to 0.2 counts as 0.2 of an
    // iteration. With a tolerance set, the loop also runs on past the iterations while the area is
    // off.
    for (long long j = 0; (w < iterations || err > tol) && j < cap;) {
        CIsomap::ComputeLs(island, d, maps, G, mix, scale);
        CIsomap::ComputeRhs(island, maps, G, c, fan, scale);
        // L depends on the 3D shape only and is built once; constraint and cluster rows go into a
        // copy so that they don't pile up from round to round.
        CSMatrix M = L;
        CFVector b = c;
        C.AppendRows(M);
        C.AppendRhs(b);
        C.AddDefectClusterRows(clusters, d, M, b);
        C.BlendMatrix(M);
        CFVector x;
        double step = 0; // of lambda, taken as far as the layout's step goes
        if (areaOn) {
            // A Newton step on the layout, the multipliers and the area multiplier lambda: the
            // system bordered by the area row and the lambda column, solved through two solves of M
            // (one factorisation) rather than with a dense row and column in the matrix.
            const unsigned n = M.GetColumnCount();
            CFVector cut(n), r;
            for (unsigned k = 0; k < V2; ++k)
                cut.Set(k, d[k]);
            M.MultiplyVector(cut, r);
            CFVector u(n), g(n);
            const CFVector grad = CIsomap::ComputeSurfGrad(island, d);
            // Lambda multiplies the right-hand side c: the step leads to M x = (lambda + delta) c
            // in unweighted rows. A weight of 1 drops c from its row and leaves the pin target.
            for (unsigned k = 0; k < c.Size(); ++k) {
                const double wk = k < C.weights.size() ? C.weights[k] : 0.0;
                const double tk = k < C.targets.size() ? C.targets[k] : 0.0;
                r[k] -= (1 - wk) * lambda * c[k] + tk * wk;
                u.Set(k, (wk - 1) * c[k]);
                g.Set(k, grad[k]);
            }
            for (unsigned k = c.Size(); k < n; ++k)
                r[k] -= b[k];
            CFVector top(n);
            for (unsigned k = 0; k < n; ++k)
                top.Set(k, -r[k]);
            const double beta = -(area - wanted);
            std::vector<CFVector> yz;
            if (M.SolveSeveral(yz, {top, u}, false) != CSMatrix::kSolved)
                break;
            double gy = 0, gz = 0;
            for (unsigned k = 0; k < n; ++k)
                gy += g[k] * yz[0][k], gz += g[k] * yz[1][k];
            // Chosen so that the area changes by beta to first order. With gy = 3, beta = 1 and gz
            // = 2, delta is 1 and gy - delta * gz = 1.
            const double delta = (gy - beta) / gz;
            // A zero gz ends up here as an infinity or NaN, and the loop stops with the layout of
            // the last round.
            if (!std::isfinite(delta))
                break;
            x.Reset(n);
            for (unsigned k = 0; k < n; ++k)
                x.Set(k, yz[0][k] - delta * yz[1][k] + (k < V2 ? d[k] : 0.0));
            if (x.HasNaN())
                break;
            step = delta;
        } else {
            // The area branch weighs pins into r and u by itself, so only this branch blends the
            // right-hand side.
            C.BlendRhs(b);
            if (M.Solve(x, b, false) != CSMatrix::kSolved || x.HasNaN())
                break;
        }
        // The search writes its result into d, so the point it starts from has to be a separate
        // copy.
        const CFVector prev = d;
        const double t = SearchSafeStep(island, d, x, prev, clusters, Q, F0, tolerance, flags);
        lambda += t * step;
        if (t >= 0.99)
            clusters.clear();
        w += t;
        area = CIsomap::ComputeSurf(island, d);
        // Relative to the larger area, so the error stays within 0 and 1 for positive areas: 3
        // against a wanted 4 gives 0.25. The tiny addend keeps the divisor above zero.
        err = std::fabs(area - wanted) / (std::max(area, wanted) + 2.2250738585072014e-308);
        ++report.iterations;
        double p = iterations - start != 0 ? std::min(1.0, (w - start) / (iterations - start)) : 1.0;
        if (hasTol)
            p *= 1 - err;
        // The area error can grow again between rounds; the maximum keeps the bar from running
        // backwards.
        shown = std::max(shown, p);
        progress.SetProgress(shown);
        if (engine.ShouldStop())
            break;
        ++j;
    }
    // Placement has to be taken before the vertices are overwritten. Two fully pinned vertices
    // already settle where the island sits, so nothing is saved then.
    if (C.fullyPinned < 2)
        C.SavePlacement(island);
    const double blend = params.Exists("Mix") ? params.GetDouble("Mix") : 1.0;
    for (unsigned i = 0; i < island.GetVertNB(); ++i)
        island.GetVert(i).LerpUVW(d[2 * i], d[2 * i + 1], 0, blend);
    if (C.fullyPinned < 2)
        C.RestorePlacement(island, !hasWanted && !keepMetric,
                           symType != NDataSym::kSelfSymmetric && !C.HasEdgeConstraints(),
                           C.fullyPinned == 1);
    // The mirror is undone before the symmetric counterpart is derived, which must start from the
    // final handedness.
    if (mirrored)
        MirrorU(island);
    if (symType == NDataSym::kSelfSymmetric || symType == NDataSym::kMirrored)
        NDataSym::MirrorIslandUVs(island.GetRealSubMesh());
    // Comes last, so it covers the blend, the placement and the mirroring as well as the solve.
    report.failed = saved.RestoreIfNotFinite(island);
    return report;
}

NOMD_REGISTER_TASK(kOptimizeTask, CTaskOptimize)

} // namespace NOMD
