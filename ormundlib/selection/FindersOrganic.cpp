// The Organic, Baking and Manufactured finders: patch borders, handle cuts, skeleton segments and
// extremity networks, joined into one cut per island (which the finder step completes to disks).

#include "ormundlib/progress/CProgress.h"
#include "ormundlib/selection/AnglePatches.h"
#include "ormundlib/selection/ConeCuts.h"
#include "ormundlib/selection/CutGroups.h"
#include "ormundlib/selection/DiskCut.h"
#include "ormundlib/selection/FinderSupport.h"
#include "ormundlib/selection/Finders.h"
#include "ormundlib/selection/HandleCuts.h"
#include "ormundlib/selection/IslandProxy.h"
#include "ormundlib/selection/IslandStop.h"
#include "ormundlib/selection/MeshContraction.h"
#include "ormundlib/selection/MeshSkeleton.h"
#include "ormundlib/selection/SeamNetwork.h"

namespace NOMD {

namespace {

// The cut is opened out to the points where the flattening's log scale factor passes this, in at
// most so many rounds. Cutting further out to every curved vertex leaves long, branching borders
// that the flattening starts from a convex outline and cannot unbend: much more distortion, not less.
constexpr double kConeLimit = 0.3;
constexpr unsigned kConeRounds = 3;

enum class EPatchRecipe { kPolyNum, kRatio };

// Baking and Manufactured: patch borders (with the handle cuts for Manufactured) joined with the
// frontier loops.
void FindPatchSeams(std::vector<unsigned>& out, CVal& table, CProgress& progress, EPatchRecipe recipe,
                    double angle, double minimum) {
    out.clear();
    progress.SetProgress(0);
    const std::vector<CSubMesh*> islands = WorkingIslands(table);
    const double n = double(islands.size());
    std::vector<unsigned> found;
    for (const CSubMesh* island : islands) {
        CProgress& R = progress.SubProgress(1 / n);
        R.SetProgress(0);
        if (IslandStopAsked(*island))
            return;
        CSubMesh::IDs S;
        if (recipe == EPatchRecipe::kPolyNum) {
            SegmentPatchesByPolyNum(*island, R.SubProgress(0.9), S, angle, std::int32_t(minimum));
        } else {
            SegmentPatchesByRatio(*island, R.SubProgress(0.9), S, angle, minimum);
            CSubMesh::IDs H;
            CutHandles(*island, H, SSeamFactors(0.3, 0, 0, {}, {}));
            S.insert(S.end(), H.begin(), H.end());
        }
        CSubMesh::IDs P;
        ConnectCutGroups(*island, P, SSeamFactors(0.3, 0, 0.9, ToIDList(S), {}), "", false, true, false);
        AppendEdgeIDs(*island, S, found);
        AppendEdgeIDs(*island, P, found);
        R.SetProgress(1);
    }
    progress.SetProgress(1);
    out = std::move(found);
}

} // namespace

void FindBakingSeams(std::vector<unsigned>& out, CVal& table, CProgress& progress, CMultiMeshUV& mesh,
                     const CTaskSelectParams& request) {
    const double angle = ReadAngle(request, "Baking.Angle", 45);
    const int minPolys = ReadInt(request, "Baking.MinPatchNumPoly", 0);
    FindPatchSeams(out, table, progress, EPatchRecipe::kPolyNum, angle, minPolys);
    FinishEdgeResult(out, mesh, false);
}

void FindManufacturedSeams(std::vector<unsigned>& out, CVal& table, CProgress& progress, CMultiMeshUV& mesh,
                           const CTaskSelectParams& request) {
    const double angle = ReadAngle(request, "Manufactured.Angle", 45);
    const double ratio = ReadDouble(request, "Manufactured.MinPatchRatio", 0.1);
    FindPatchSeams(out, table, progress, EPatchRecipe::kRatio, angle, ratio);
    FinishEdgeResult(out, mesh, false);
}

void FindOrganicSeams(std::vector<unsigned>& out, CVal& table, CProgress& progress, CMultiMeshUV& mesh,
                      const CTaskSelectParams& request) {
    out.clear();
    progress.SetProgress(0);
    const bool usePipes = ReadBool(request, "Organic.UsePipesCutter", false);
    const std::string protect = ReadString(request, "ProtectMapName", "");
    const double amount = ReadDouble(request, "Organic.SegAmount", 0);
    const std::vector<CSubMesh*> islands = WorkingIslands(table);
    const double n = double(islands.size());
    std::vector<unsigned> found;
    for (std::size_t i = 0; i < islands.size(); ++i) {
        const CSubMesh& island = *islands[i];
        CProgress& R = progress.SubProgress(1 / n);
        R.SetProgress(0);
        if (IslandStopAsked(island))
            return;
        CSubMesh::IDs L1, L2;
        CutHandles(island, L1, SSeamFactors(0.3, 0, 0, {}, {}), &R.SubProgress(0.2));
        R.SetProgress(0.2);
        // The tips come from the contraction of a coarse copy of a large island: its vertices are the
        // island's, and the contraction's solves grow much faster than the island.
        SIslandProxy proxy;
        SMeshContraction contraction;
        const CSubMesh* contracted =
            ContractIslandShape(island, amount <= 0, R.SubProgress(0.2), proxy, contraction);
        if (!contracted)
            continue;
        const CSubMesh& shape = *contracted;
        const bool coarse = &shape != &island;
        R.SetProgress(0.4);
        if (amount > 0) {
            SSkeleton skeleton;
            if (!ComputeMeshSkeleton(island, R.SubProgress(0.2), contraction.Positions, skeleton.mesh,
                                     skeleton.nodeEdges, 0, false))
                continue;
            L2 = skeleton.SelectByAmount(amount, 1);
        }
        R.SetProgress(0.6);
        CSubMesh::IDs tips, network;
        contraction.FindExtremityVerts(shape, 0.5, 1.0, tips, true);
        if (coarse)
            for (unsigned& tip : tips)
                tip = proxy.islandVert[shape.GetVert(tip).GetID()];
        if (tips.size() >= 2) {
            JoinSeedsBySeams(island, R.SubProgress(0.2), tips, network,
                             SSeamFactors(0.3, 0.9, 0.9, ToIDList(L1), ToIDList(L2)), protect);
            L2.insert(L2.end(), network.begin(), network.end());
        }
        R.SetProgress(0.8);
        CSubMesh::IDs P;
        // With the pipes cutter the network edges are favoured as the closing paths are found.
        if (usePipes)
            ConnectCutGroups(island, P, SSeamFactors(0.3, 0.9, 0.9, ToIDList(L2), ToIDList(network)), protect,
                             true, true, true);
        else
            ConnectCutGroups(island, P, SSeamFactors(0.3, 0.9, 0.9, ToIDList(L1), ToIDList(L2)), protect,
                             true, false, false);
        // The cut made whole, then opened out to the points its flattening would stretch most.
        CSubMesh::IDs all = P;
        all.insert(all.end(), L1.begin(), L1.end());
        all.insert(all.end(), L2.begin(), L2.end());
        const std::size_t found0 = all.size();
        CompleteCutToDisks(island, all);
        CutToCones(island, R.SubProgress(0.1), all, kConeLimit, kConeRounds);
        P.insert(P.end(), all.begin() + std::ptrdiff_t(found0), all.end());
        AppendEdgeIDs(island, P, found);
        AppendEdgeIDs(island, L1, found);
        AppendEdgeIDs(island, L2, found);
        R.SetProgress(1);
        progress.SetProgress(double(i + 1) / n);
    }
    out = std::move(found);
    FinishEdgeResult(out, mesh, true);
    progress.SetProgress(1);
}

} // namespace NOMD
