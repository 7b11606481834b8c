// The Segmentation, SharpestEdges, TreeSegmentation, HardSurfCutter and extremity finders.

#include "ormundlib/progress/CProgress.h"
#include "ormundlib/selection/AnglePatches.h"
#include "ormundlib/selection/FinderSupport.h"
#include "ormundlib/selection/Finders.h"
#include "ormundlib/selection/IslandProxy.h"
#include "ormundlib/selection/MeshContraction.h"
#include "ormundlib/selection/MeshSkeleton.h"
#include "ormundlib/selection/PatchSegmentation.h"
#include "ormundlib/selection/SharpestEdges.h"

#include <algorithm>

namespace NOMD {

// One set of parameters serves all islands, and their patch borders collect in out. The list is
// emptied before the first key is read, so a key refused with CEx leaves it empty instead of
// holding an earlier result.
void FindSegmentationSeams(std::vector<unsigned>& out, CVal& table, CProgress& progress, CMultiMeshUV& mesh,
                           const CTaskSelectParams& request) {
    out.clear();
    const int patchNum = ReadInt(request, "Segmentation.PatchNum", 5);
    SSegmentationParams params;
    params.EdgeLoWeight = ReadDouble(request, "Segmentation.EdgeLoWeight", 0);
    params.DistWeight = ReadDouble(request, "Segmentation.DistWeight", 0);
    params.GaussWeight = ReadDouble(request, "Segmentation.GaussWeight", 1.0);
    params.GaussPower = ReadDouble(request, "Segmentation.GaussPower", 2.0);
    params.SimilarityMin = ReadInt(request, "Segmentation.SimilarityMin", 80);
    params.Iterations = ReadInt(request, "Segmentation.Iterations", 10);
    params.ProtectMapName = ReadString(request, "Segmentation.ProtectMapName", "");
    // Under symmetry each island is the working half: half the patches, rounded up.
    const int count = SymmetryEnabled(mesh) ? int((patchNum & 1) + patchNum * 0.5) : patchNum;
    // With symmetry on, 5 patches give int(1 + 2.5) = 3 and 4 give int(0 + 2.0) = 2. A count below
    // 1 becomes 0 here, because a negative number cast to an unsigned type would turn into a huge
    // patch count.
    params.PatchNum = count < 1 ? 0 : std::uint32_t(count);
    progress.SetProgress(0);
    const std::vector<CSubMesh*> islands = WorkingIslands(table);
    for (std::size_t i = 0; i < islands.size(); ++i) {
        progress.SetProgress(double(i + 1) / double(islands.size()));
        std::vector<SPatchRegion> regions;
        CSubMesh::IDs edges;
        // The regions are filled because the call asks for them, but only the border edges are
        // used. Those are SubIDs of this island, which is why they go through AppendEdgeIDs before
        // they join the ids of other islands.
        SegmentIslandPatches(regions, *islands[i], progress, edges, params);
        AppendEdgeIDs(*islands[i], edges, out);
    }
    // Runs once after the last island, so an id that two islands deliver is still listed once.
    // Without the fold, no edge is dropped for its side of the symmetry plane.
    FinishEdgeResult(out, mesh, false);
}

void FindSharpestEdgeSeams(std::vector<unsigned>& out, CVal& table, CProgress& progress, CMultiMeshUV& mesh,
                           const CTaskSelectParams& request) {
    out.clear();
    // A given sharpness is in degrees and is converted, so 30 becomes about 0.524. The default of
    // 0.5 is used as it stands, which in radians is about 28.6 degrees.
    const double threshold =
        request.Exists("SharpestEdges.Sharpness") ? ReadAngle(request, "SharpestEdges.Sharpness", 0) : 0.5;
    const int level = ReadInt(request, "SharpestEdges.Level", 0);
    progress.SetProgress(0);
    const std::vector<CSubMesh*> islands = WorkingIslands(table);
    for (std::size_t i = 0; i < islands.size(); ++i) {
        progress.SetProgress(double(i + 1) / double(islands.size()));
        CSubMesh::IDs edges;
        // A negative level counts as 0; cast to unsigned without the clamp, -1 would become the
        // largest level there is.
        FindSharpestEdges(*islands[i], edges, unsigned(std::max(level, 0)), threshold, true);
        AppendEdgeIDs(*islands[i], edges, out);
    }
    FinishEdgeResult(out, mesh, false);
}

// Each island passes through three steps: contraction, a skeleton built from the contracted
// positions, and a choice of skeleton segments whose edges become the seams. An island that fails
// one of the first two adds nothing, and the others still go through.
void FindTreeSegmentationSeams(std::vector<unsigned>& out, CVal& table, CProgress& progress,
                               CMultiMeshUV& mesh, const CTaskSelectParams& request) {
    out.clear();
    const int lod = ReadInt(request, "TreeSegmentation.LoD", 0);
    const bool display = ReadBool(request, "TreeSegmentation.DispSkeleton", false);
    const int depth = ReadInt(request, "TreeSegmentation.SelDepth", 0);
    const std::string from = ReadString(request, "TreeSegmentation.SelFrom", "l");
    const int mode = ReadInt(request, "TreeSegmentation.SubSegSel", 0);
    // Only the first letter counts: l or L, as in the default, selects from the ends of the
    // skeleton, while any other text, the empty one included, selects from its root.
    const bool fromEnds = !from.empty() && (from[0] == 'l' || from[0] == 'L');
    progress.SetProgress(0);
    const std::vector<CSubMesh*> islands = WorkingIslands(table);
    for (std::size_t i = 0; i < islands.size(); ++i) {
        const CSubMesh& island = *islands[i];
        progress.SetProgress(double(i) / double(islands.size()));
        CProgress& R = progress.SubProgress(1 / double(islands.size()));
        // A large island is contracted as a coarse copy of it (the contraction's solves grow much
        // faster than the island), the contracted shape then carried back to all its vertices.
        SIslandProxy proxy;
        SMeshContraction contraction;
        const CSubMesh* shape = ContractIslandShape(island, true, R.SubProgress(0.25), proxy, contraction);
        // A failed contraction has no shape to build a skeleton on: the island is left out.
        if (!shape)
            continue;
        // The skeleton is built on the full island and needs one position for each of its
        // vertices. When the returned shape is the island itself, the contraction already has
        // them; otherwise its positions belong to the coarse copy and have to be spread first.
        const std::vector<CVector3> contracted =
            shape != &island ? SpreadToIsland(proxy, island, contraction.Positions) : contraction.Positions;
        R.SetProgress(0.25);
        SSkeleton skeleton;
        // The bar stands at a quarter of this island's share here, and the skeleton takes the
        // remaining 0.75.
        if (!ComputeMeshSkeleton(island, R.SubProgress(0.75), contracted, skeleton.mesh, skeleton.nodeEdges,
                                 lod, display))
            continue;
        AppendEdgeIDs(island,
                      fromEnds ? skeleton.SelectFromEnds(unsigned(depth), mode)
                               : skeleton.SelectFromRoot(unsigned(depth), mode),
                      out);
    }
    FinishEdgeResult(out, mesh, false);
}

// Patch borders alone, with the smallest patch given either as a polygon count (baking) or as a
// ratio. Both limits are read whatever the mode, so a ratio that is not finite is refused in
// baking mode too.
void FindHardSurfaceSeams(std::vector<unsigned>& out, CVal& table, CProgress& progress, CMultiMeshUV& mesh,
                          const CTaskSelectParams& request) {
    out.clear();
    const double angle = ReadAngle(request, "HardSurfCutter.Angle", 45);
    const double ratio = ReadDouble(request, "HardSurfCutter.MinPatchRatio", 0.1);
    const bool baking = ReadBool(request, "HardSurfCutter.BakingMode", false);
    const int minPolys = ReadInt(request, "HardSurfCutter.MinPatchPolyNum", 4);
    progress.SetProgress(0);
    for (const CSubMesh* island : WorkingIslands(table)) {
        CSubMesh::IDs edges;
        if (baking)
            SegmentPatchesByPolyNum(*island, progress, edges, angle, minPolys);
        else
            SegmentPatchesByRatio(*island, progress, edges, angle, ratio);
        AppendEdgeIDs(*island, edges, out);
    }
    FinishEdgeResult(out, mesh, false);
}

// Gives vertices rather than edges. Unlike the tree segmentation, it contracts the island itself
// and not a coarse copy, so the positions can be indexed directly by the island's vertex SubIDs.
void FindExtremities(std::vector<unsigned>& out, CVal& table, CProgress& progress, CMultiMeshUV& mesh,
                     const CTaskSelectParams& request) {
    out.clear();
    const double t0 = ReadDouble(request, "ExtremitiesFinder.T0", 0.7);
    const double t1 = ReadDouble(request, "ExtremitiesFinder.T1", 1.0);
    const double epsilon = ReadDouble(request, "ExtremitiesFinder.DivEpsilon", 1e-6);
    const bool smart = ReadBool(request, "ExtremitiesFinder.SmartSel", true);
    const bool applyUV = ReadBool(request, "ExtremitiesFinder.ApplyUV", false);
    const int iterations = ReadInt(request, "ExtremitiesFinder.IteMax", -1);
    progress.SetProgress(0);
    const std::vector<CSubMesh*> islands = WorkingIslands(table);
    const double n = double(islands.size());
    for (std::size_t i = 0; i < islands.size(); ++i) {
        CSubMesh& island = *islands[i];
        SMeshContraction contraction;
        // Has to be set before Contract runs, as the setting is meant for that call.
        contraction.Epsilon = epsilon;
        const bool contracted = contraction.Contract(island, progress.SubProgress(1 / n), iterations);
        // Set before the failure check, so that a skipped island still counts as done.
        progress.SetProgress(double(i + 1) / n);
        // A failed contraction leaves nothing to read tips from, nor a shape to put into the UVs.
        if (!contracted)
            continue;
        contraction.FindExtremities(island, t0, t1, out, smart);
        // Overwrites the UVs of the whole island with the contracted shape, which is why the
        // island is not const in this loop. It comes after the tips are read, and it changes the
        // working table itself, not just the result.
        if (applyUV)
            for (unsigned j = 0; j < island.GetVertNB(); ++j)
                island.GetVert(j).SetUVW(contraction.Positions[j]);
    }
    // Tips off the working side of the symmetry plane are dropped here, but UVs written above stay
    // on both sides.
    FinishVertResult(out, mesh, true);
}

} // namespace NOMD
