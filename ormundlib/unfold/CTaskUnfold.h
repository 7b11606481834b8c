#pragma once
// The Unfold task: flattens whole islands, the part of an island near a selection, or the part
// under brush strokes. Per island: angle-based flattening of the 3D angles, a least-squares
// reconstruction of the UV positions from them with pins and constraints, an optional flip- and
// overlap-guarded move from a convex layout that gives back only round the defects it meets,
// re-placement where the island was, and a pass of the Optimize solve seeded with what the unfold
// reached.

#include "ormundlib/engine/CTask.h"
#include "ormundlib/solvers/StepSafety.h"
#include "ormundlib/sparse/CFVector.h"
#include "ormundlib/sparse/CSMatrix.h"

#include <vector>

namespace NOMD {

class CBrush;
class CProgress;
class CSubMesh;
struct SUVConstraints;

class CTaskUnfold : public CTask {
public:
    explicit CTaskUnfold(const CRef& params);
    CTaskUnfold(const CTaskUnfold& other);
    ~CTaskUnfold() override;
    CTaskUnfold* Clone() const override;

    void Do(COrmund& engine) override;
    void Update(COrmund& engine, const CRef& strokes) override;
    std::uint64_t GetUndoMemSize() const override;
    void Task(COrmund& engine, const CBrush& brush);
    // False when the island was skipped (no opening) or left whole (its solve failed).
    bool UnfoldIsland(CProgress& progress, COrmund& engine, CSubMesh& island, const CVal& params,
                      const CBrush& brush, double ratio);
    // The step fraction reached; failed is set when the solve failed or gave NaN (nothing written).
    // With a progress range, the reconstruction and the guarded move report in it.
    double SolveIsland(COrmund& engine, CSubMesh& island, const CFVector& angles, const CVal& params,
                       const CBrush& brush, bool& failed, CProgress* progress = nullptr);
    // The guarded move from the convex start to the flattening's layout (target): no new flipped
    // triangle and no border pair at the margin on the way. Where the straight move stops short, the
    // island descends the symmetric Dirichlet energy toward the target's triangles from there (at most
    // kRelaxSteps steps, until a step gains less than kRelaxSettled of what is left above the
    // energy's least), a barrier keeping nearing borders apart and the guard stopping a step where
    // they would meet; every kRelaxJumpEvery steps it tries the straight way to a sound target. The
    // last step fraction of the straight move.
    static constexpr int kRelaxSteps = 400;
    static constexpr double kRelaxSettled = 0.002;
    static constexpr int kRelaxJumpEvery = 10;
    // The reach of the relaxation's border barrier in margins (at least kKeepLeast lengths of the
    // shorter segment), its weight against a mean triangle's least energy; a step that went well is
    // tried up to kRelaxFurthest times as long.
    static constexpr double kKeepMargin = 1.5;
    static constexpr double kKeepLeast = 0.05;
    static constexpr double kBarrier = 0.1;
    static constexpr double kRelaxFurthest = 64;
    // The springs that hold the anchor, the edge equalities and the defects, against the stiffest
    // vertex of the relaxation's Laplacian.
    static constexpr double kStiffness = 1e4;
    // Islands above this many vertices relax by springs instead (fewer, cheaper steps): from where
    // the straight move stopped toward the target's triangles, the defects met held together and
    // grown by a ring of vertices while a step stays blocked (at most kSpringSteps steps, until a
    // free step moves no vertex by more than kRelaxSettled mean edge lengths).
    static constexpr unsigned kRelaxLargest = 3000;
    static constexpr int kSpringSteps = 20;
    static double SpringRelax(const CSubMesh& island, const SUVConstraints& C, double minAngle,
                              const CFVector& target, const SegmentPairs& knownPairs,
                              const FlipSet& knownFlips, double margin, int flags, double t, CFVector& out,
                              CProgress* progress);
    static double GuardedMove(const CSubMesh& island, const SUVConstraints& C, double minAngle,
                              const CFVector& target, const CFVector& start, double margin, int flags,
                              CFVector& out, CProgress* progress = nullptr);
    // The opening on the unit circle by arc length, the inside a weighted mean of its neighbours;
    // empty when a solve fails.
    static void ConvexLayout(COrmund& engine, const CSubMesh& island, CFVector& out);
    // UVW := the XYZ projected on the island's best-fit plane, W 0.
    static void PlanarProject(CSubMesh& island);

private:
    std::vector<int> failedIslands, densityRefused, pinMapRefused;
};

} // namespace NOMD
