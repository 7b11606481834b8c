#pragma once
// The Unfold task: flattens whole islands, the part of an island near a selection, or the part
// under brush strokes. Per island: angle-based flattening of the 3D angles, a least-squares
// reconstruction of the UV positions from them with pins and constraints, an optional flip- and
// overlap-guarded move from a convex layout that gives back only round the defects it meets,
// re-placement where the island was, and a pass of the Optimize solve seeded with what the unfold
// reached.

#include "ormundlib/engine/CTask.h"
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
    // island relaxes from there toward the target's triangles, step by step and guarded, the defects
    // met held together (at most kRelaxSteps steps, until a free step moves no vertex by more than
    // kRelaxSettled mean edge lengths), so that it gives back only round the defects. The last step
    // fraction.
    static constexpr int kRelaxSteps = 20;
    static constexpr double kRelaxSettled = 0.002;
    // The springs that hold the anchor, the edge equalities and the defects, against the stiffest
    // vertex of the relaxation's Laplacian.
    static constexpr double kStiffness = 1e4;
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
