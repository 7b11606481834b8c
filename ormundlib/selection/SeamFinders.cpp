/*
 * Picks the seam or extremity finder that a Select request enables and turns its result into a
 * usable cut. The finders sit in static step tables whose flags say how the working table is
 * prepared and how the result is treated afterwards. RunFinderStep builds that table, copies the
 * protection map to its islands if asked, and calls the finder. Edge results then pass through
 * CompleteFoundEdgesToDisks, which needs the same working table to translate between mesh ids and
 * island SubIDs.
 */
#include "ormundlib/selection/SeamFinders.h"

#include "ormundlib/islands/CDataMap.h"
#include "ormundlib/params/CTaskSelectParams.h"
#include "ormundlib/selection/DiskCut.h"
#include "ormundlib/selection/FinderSupport.h"
#include "ormundlib/selection/Finders.h"
#include "ormundlib/selection/IslandStop.h"
#include "ormundlib/selection/WorkingSetTable.h"
#include "ormundlib/util/CEx.h"

#include <string>

namespace NOMD {

const std::vector<SFinderStep>& EdgeFinderSteps() {
    // The flags are symmetric, protect, fold and disks, in that order. Row order matters when a
    // request enables several steps: with both Baking and Network on, only Baking runs.
    static const std::vector<SFinderStep> steps = {
        {"Organic", false, true, true, true, FindOrganicSeams},
        {"Baking", false, true, false, true, FindBakingSeams},
        {"Manufactured", false, true, false, true, FindManufacturedSeams},
        {"Network", false, false, true, true, FindNetworkSeams},
        {"HandlesCutter", false, false, true, true, FindHandleCuts},
        {"PipesCutter", false, false, true, true, FindPipeCuts},
        {"Segmentation", true, false, false, true, FindSegmentationSeams},
        {"SharpestEdges", true, false, false, true, FindSharpestEdgeSeams},
        {"TreeSegmentation", true, false, false, true, FindTreeSegmentationSeams},
        {"HardSurfCutter", true, false, false, true, FindHardSurfaceSeams},
        {"DevTest", true, false, true, true, FindDevTestSeams},
    };
    return steps;
}

const std::vector<SFinderStep>& VertexFinderSteps() {
    // With disks off, the vertex ids skip the completion and FinishEdgeResult, which both work on
    // edges.
    static const std::vector<SFinderStep> steps = {
        {"ExtremitiesFinder", false, false, true, false, FindExtremities},
    };
    return steps;
}

namespace {

// The first islands by index, and how many more: a mesh of many small closed parts names a few.
std::string IslandList(const std::vector<int>& islands) {
    constexpr std::size_t kNamed = 20;
    std::string text;
    for (std::size_t i = 0; i < islands.size() && i < kNamed; ++i)
        text += (text.empty() ? "" : ", ") + std::to_string(islands[i]);
    // For 23 islands the first 20 are listed and " and 3 more" follows; for exactly 20 nothing is
    // added.
    if (islands.size() > kNamed)
        text += " and " + std::to_string(islands.size() - kNamed) + " more";
    return text;
}

} // namespace

void CompleteFoundEdgesToDisks(std::vector<unsigned>& edges, CVal& table, const char* finder,
                               std::vector<std::string>* warnings) {
    std::vector<int> uncut, notDisks;
    std::vector<char> found;
    for (CSubMesh* island : WorkingIslands(table)) {
        const CSubMesh::IDs& ids = island->GetEdgeIDs();
        if (found.empty()) {
            // One flag per mesh edge, set up at the first island, replaces a search of the list
            // for every island edge. Ids beyond the edge count are ignored.
            found.assign(island->GetMesh().GetEdgeNB(), 0);
            for (const unsigned e : edges)
                if (e < found.size())
                    found[e] = 1;
        }
        CSubMesh::IDs cuts;
        for (unsigned k = 0; k < ids.size(); ++k)
            if (ids[k] < found.size() && found[ids[k]])
                cuts.push_back(k);
        // The loop below relies on the completion appending to cuts: with 3 edges given and 5
        // afterwards, cuts[3] and cuts[4] are the new ones, and ids turns them back into mesh ids.
        const std::size_t given = cuts.size();
        CompleteCutToDisks(*island, cuts);
        // An island without found edges that needed no added cut either is not reported.
        if (given == 0 && cuts.size() > 0)
            uncut.push_back(island->GetIslandIndex());
        if (CountNonDiskPieces(*island, cuts) > 0)
            notDisks.push_back(island->GetIslandIndex());
        for (std::size_t k = given; k < cuts.size(); ++k)
            edges.push_back(ids[cuts[k]]);
    }
    if (!warnings)
        return;
    if (!uncut.empty())
        warnings->push_back(std::string("The seam finder '") + finder + "' found no seam on island(s) " +
                            IslandList(uncut) + ": the disk completion alone cuts them open.");
    if (!notDisks.empty())
        warnings->push_back(
            "Island(s) " + IslandList(notDisks) +
            " still hold pieces that are not disks after the cut: they cannot be unfolded flat.");
}

bool RunFinderStep(const std::vector<SFinderStep>& steps, std::vector<unsigned>& out, CProgress& progress,
                   CMultiMeshUV& mesh, const CTaskSelectParams& request, std::vector<std::string>* warnings) {
    for (const SFinderStep& step : steps) {
        if (!request.Enabled(step.name))
            continue;
        // Refused here rather than skipped, because skipping would silently run a later enabled
        // step instead.
        if (!step.find)
            throw CEx(std::string("The seam finder '") + step.name + "' is not available");
        CRef table = CreateWorkingSetTable(mesh, request.GetWorkingSetPrimType(), step.symmetric);
        // A mesh without a protection map has nothing to protect.
        if (step.protect && mesh.Exists("Maps") && mesh.Get("Maps").Exists("Protect")) {
            const CRef protect = NDataMap::GetMeshBased(mesh, "Protect");
            CTable& entries = table->SetTable();
            for (std::size_t k = 0; k < entries.Size(); ++k)
                if (CSubMesh* island = dynamic_cast<CSubMesh*>(entries.SetAt(k).GetPtr()))
                    NDataMap::CopyDataToIsland(*island, protect, "Protect");
        }
        // Ids left by the caller must not be completed and folded as if this finder had found
        // them.
        out.clear();
        step.find(out, *table, progress, mesh, request);
        // A stop request leaves what the finder returned as it was.
        if (step.disks && !MeshStopAsked(mesh)) {
            // Completion comes before FinishEdgeResult so that the added edges get the same
            // finishing as the found ones.
            CompleteFoundEdgesToDisks(out, *table, step.name, warnings);
            FinishEdgeResult(out, mesh, step.fold);
        }
        // True means that a step ran, even if it found nothing or was stopped.
        return true;
    }
    return false;
}

} // namespace NOMD
