#pragma once
// Patch segmentation of an island by competing region growth: patches grow at once from seed
// polygons, each region taking its cheapest candidate (edge-length ratio, curvature, compactness,
// protection) when its accumulated cost is the lowest; after each pass every seed moves to the centre
// polygon of its region, until the seeds settle or the pass budget is spent. Island SubIDs.

#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/mesh/MeshIDs.h"

#include <cstdint>
#include <map>
#include <queue>
#include <string>
#include <unordered_set>
#include <vector>

namespace NOMD {

class CProgress;

struct SSegmentationParams {
    std::uint32_t PatchNum = 5;
    double EdgeLoWeight = 0;
    double DistWeight = 0;
    double GaussWeight = 1.0;
    double GaussPower = 2.0; // carried, not used
    double SimilarityMin = 80; // percent of seeds unchanged between passes
    std::int32_t Iterations = 10; // pass budget; 0 or less: one pass
    std::string ProtectMapName;
};

struct SPatchRegion {
    struct SEntry {
        double Cost;
        unsigned Poly;
        bool operator>(const SEntry& o) const { return Cost > o.Cost; }
    };
    std::unordered_set<unsigned> Polys;
    std::unordered_set<unsigned> BoundaryEdges;
    std::unordered_set<unsigned> Candidates;
    std::map<unsigned, double> CandidateCost;
    std::priority_queue<SEntry, std::vector<SEntry>, std::greater<SEntry>> CandidateHeap;
    unsigned Seed = kNoID;

    bool HasPoly(unsigned p) const { return Polys.count(p) != 0; }
    // value (times the recorded cost with multiply) recorded, pushed and returned.
    double SetCandidateCost(unsigned poly, double value, bool multiply);
};

// Appends the edges between patches (and between a patch and unclaimed polygons). Nothing for a
// patch count below 1 or above the polygon count. seeds: polygon SubIDs, evenly spaced when empty.
void SegmentIslandPatches(std::vector<SPatchRegion>& regions, const CSubMesh& island, CProgress& progress,
                          CSubMesh::IDs& out, const SSegmentationParams& params, CSubMesh::IDs seeds = {});

// Seed k of K on P polygons: (P - 1) k / K.
CSubMesh::IDs EvenPatchSeeds(unsigned polyNB, unsigned patchNB);
// The polygon the sweep from the region's border inward reaches last, or -1.
unsigned PatchCentrePolygon(const CSubMesh& island, const std::vector<SPatchRegion>& regions, unsigned region);
// Edges between two owners (one of them the filter unless it is -1).
void ExtractPatchBorders(const CSubMesh& island, const std::vector<SPatchRegion>& regions, CSubMesh::IDs& out,
                         int filter);
int FindPolyOwner(const std::vector<SPatchRegion>& regions, unsigned poly);

} // namespace NOMD
