// The Network, HandlesCutter and PipesCutter finders, steered by seam weights, and the seed network
// test of the working sets ("DevTest").

#include "ormundlib/progress/CProgress.h"
#include "ormundlib/selection/FinderSupport.h"
#include "ormundlib/selection/Finders.h"
#include "ormundlib/selection/IslandStop.h"
#include "ormundlib/selection/SeamNetwork.h"
#include "ormundlib/selection/CutGroups.h"
#include "ormundlib/selection/HandleCuts.h"

namespace NOMD {

namespace {

// The keys that the Network and DevTest finders have in common. ReadNetworkKeys fills the struct
// by position, so a field that is moved or added here must be moved or added there as well; two
// swapped doubles would compile without a word.
struct SNetworkKeys {
    double loop, sharp, sym;
    std::string protect;
    bool useSel, useHighlighted;
};

// The table name is the prefix of each key: "Network" reads "Network.LoopFactor", "DevTest" reads
// "DevTest.LoopFactor". All three factors default to 0.
SNetworkKeys ReadNetworkKeys(const CTaskSelectParams& request, const std::string& table) {
    return {ReadDouble(request, table + ".LoopFactor", 0),
            ReadDouble(request, table + ".SharpFactor", 0),
            ReadDouble(request, table + ".SymPlaneFactor", 0),
            ReadString(request, table + ".ProtectMapName", ""),
            ReadBool(request, table + ".UseVertSel", false),
            ReadBool(request, table + ".UseVertHighlighted", false)};
}

// True as soon as one word occurs anywhere in the text, also inside a longer word; upper and lower
// case differ.
bool Contains(const std::string& text, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (text.find(w) != std::string::npos)
            return true;
    return false;
}

} // namespace

void FindNetworkSeams(std::vector<unsigned>& out, CVal& table, CProgress& progress, CMultiMeshUV& mesh,
                      const CTaskSelectParams& request) {
    out.clear();
    const SNetworkKeys keys = ReadNetworkKeys(request, "Network");
    progress.SetProgress(0);
    const std::vector<CSubMesh*> islands = WorkingIslands(table);
    const double n = double(islands.size());
    for (std::size_t i = 0; i < islands.size(); ++i) {
        const CSubMesh& island = *islands[i];
        const CSubMesh::IDs seeds = SeedVerts(island, request, keys.useSel, keys.useHighlighted);
        // A path needs two ends. An island with no seed or a single one is passed over and adds no
        // edges.
        if (seeds.size() < 2)
            continue;
        CSubMesh::IDs edges;
        // Seeds and resulting edges are both SubIDs of this island. The two empty lists mean that
        // no edges are singled out for the weights, unlike in FindDevTestSeams.
        JoinSeedsBySeams(island, progress.SubProgress(1 / n), seeds, edges,
                         SSeamFactors(keys.loop, keys.sharp, keys.sym, {}, {}), keys.protect);
        AppendEdgeIDs(island, edges, out);
        progress.SetProgress(double(i + 1) / n);
    }
    FinishEdgeResult(out, mesh, true);
}

// The progress parameter has no name because it goes unused: CutHandles is called without one. The
// factors are the same for every island, so they are built once, before the loop.
void FindHandleCuts(std::vector<unsigned>& out, CVal& table, CProgress&, CMultiMeshUV& mesh,
                    const CTaskSelectParams& request) {
    out.clear();
    const SSeamFactors factors(ReadDouble(request, "HandlesCutter.LoopFactor", 1.0),
                               ReadDouble(request, "HandlesCutter.SharpFactor", 0),
                               ReadDouble(request, "HandlesCutter.SymPlaneFactor", 0), {}, {});
    for (const CSubMesh* island : WorkingIslands(table)) {
        CSubMesh::IDs edges;
        CutHandles(*island, edges, factors);
        AppendEdgeIDs(*island, edges, out);
    }
    FinishEdgeResult(out, mesh, true);
}

void FindPipeCuts(std::vector<unsigned>& out, CVal& table, CProgress& progress, CMultiMeshUV& mesh,
                  const CTaskSelectParams& request) {
    out.clear();
    const SSeamFactors factors(ReadDouble(request, "PipesCutter.LoopFactor", 0.3),
                               ReadDouble(request, "PipesCutter.SharpFactor", 0),
                               ReadDouble(request, "PipesCutter.SymPlaneFactor", 0.9), {}, {});
    // This key has no "PipesCutter." prefix; it is the same top-level key that the Organic finder
    // reads.
    const std::string protect = ReadString(request, "ProtectMapName", "");
    // These values hold when the request has no Border key: only the frontier takes part. A Border
    // key that is present sets all three flags anew.
    bool selected = false, frontier = true, seam = false;
    if (request.Exists("PipesCutter.Border")) {
        const std::string border = request.GetString("PipesCutter.Border");
        // The two preset names are tested first because neither contains an s, f or v: left to the
        // letter tests below, they would switch all three flags off.
        if (Contains(border, {"Character", "character"})) {
            selected = frontier = true, seam = false;
        } else if (Contains(border, {"Terrain", "terrain"})) {
            selected = frontier = seam = true;
        } else {
            // One letter is enough, so the text works as a set of flags: "frontier" sets only the
            // frontier, "sel,virt" sets selected and seam, and "none" sets nothing.
            selected = Contains(border, {"s", "sel", "Sel", "selection", "Selection"});
            frontier = Contains(border, {"f", "front", "Front", "frontier", "Frontier"});
            seam = Contains(border, {"v", "virt", "Virt", "virtual", "Virtual"});
        }
    }
    progress.SetProgress(0);
    const std::vector<CSubMesh*> islands = WorkingIslands(table);
    const double n = double(islands.size());
    for (std::size_t i = 0; i < islands.size(); ++i) {
        const CSubMesh& island = *islands[i];
        const double share = double(i + 1) / n;
        // The stop is asked for only when the share in thousandths, rounded down, is a multiple of
        // 100. Four islands give 250, 500, 750 and 1000, so the second and the fourth ask.
        if (unsigned(share * 1000) % 100 == 0 && IslandStopAsked(island))
            break; // the islands done so far stay
        progress.SetProgress(share);
        CSubMesh::IDs edges;
        ConnectCutGroups(island, edges, factors, protect, selected, frontier, seam);
        AppendEdgeIDs(island, edges, out);
    }
    // Also reached after a stop, so a partial list is freed of repeats and folded like a full one.
    FinishEdgeResult(out, mesh, true);
}

// Works like FindNetworkSeams, except that the selected edges of each entry are passed on with the
// seam factors.
void FindDevTestSeams(std::vector<unsigned>& out, CVal& table, CProgress& progress, CMultiMeshUV& mesh,
                      const CTaskSelectParams& request) {
    out.clear();
    const SNetworkKeys keys = ReadNetworkKeys(request, "DevTest");
    progress.SetProgress(0);
    const std::vector<CSubMesh*> entries = WorkingIslands(table);
    const double n = double(entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const CSubMesh& entry = *entries[k];
        const CSubMesh::IDs terminals = SeedVerts(entry, request, keys.useSel, keys.useHighlighted);
        if (terminals.size() < 2)
            continue;
        CSubMesh::IDs selectedEdges, edges;
        // Collects SubIDs, since the factors are used against this entry alone. The edges' own
        // flag is read here, independently of the vertex choice made by SeedVerts.
        for (unsigned e = 0; e < entry.GetEdgeNB(); ++e)
            if (entry.GetEdge(e).flags & MeshFlags::kSelected)
                selectedEdges.push_back(e);
        JoinSeedsBySeams(entry, progress.SubProgress(1 / n), terminals, edges,
                         SSeamFactors(keys.loop, keys.sharp, keys.sym, ToIDList(selectedEdges), {}), keys.protect);
        progress.SetProgress(double(k + 1) / n);
        AppendEdgeIDs(entry, edges, out);
    }
    FinishEdgeResult(out, mesh, true);
}

} // namespace NOMD
