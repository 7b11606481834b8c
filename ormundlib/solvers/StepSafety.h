#pragma once
// Guards of a move from old to new UV positions of an island: the detectors of flipped triangles
// and of border segments that cross or come too close, the search for the largest step that creates
// no new defect, the clusters of vertices the defects met on the way gather into, and the grouping
// of edges into connected chains.

#include "ormundlib/math/CVector2.h"
#include "ormundlib/sparse/CFVector.h"

#include <list>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

namespace NOMD {

class CSubMesh;
class CMeshUV;

using FlipSet = std::unordered_set<unsigned>;
using SegmentPairs = std::set<std::pair<unsigned, unsigned>>;
using DefectCluster = std::unordered_set<int>;
using DefectGroups = std::vector<std::vector<int>>;

enum SAFESTEPFLAGS : int {
    kGatherClusters = 1,
    kCheckFlips = 2,
    kCheckBorder = 4,
};

// Island triangles whose UV orientation is clockwise (decided exactly; fill-ins, which no texture
// shows, left out); returns their number.
unsigned FindFlippedTriangles(const CSubMesh& island, const CFVector& uv, FlipSet& flips);
// The segments of every border loop of the island, the opening and the holes its fill-ins close: its
// edges with exactly one triangle that is not a fill-in, as pairs of island vertices in edge order.
using BorderSegments = std::vector<std::pair<unsigned, unsigned>>;
void GetBorderSegments(const CSubMesh& island, BorderSegments& out);
// Pairs (b, i), b < i, of those segments at uv that meet (decided exactly) or come closer to each
// other than margin times the shorter of the two: a margin relative to the island's own segments,
// whatever the unit. Segments with a common end count only when they run back along each other.
// Returns the number of pairs.
unsigned FindBorderIntersections(const CSubMesh& island, const CFVector& uv, SegmentPairs& pairs,
                                 double margin);
unsigned FindBorderIntersections(const BorderSegments& segments, const CFVector& uv, SegmentPairs& pairs,
                                 double margin);
// Pairs (b, i), b < i, of segments of the closed polyline that meet or whose distance is below the
// tolerance; segments that follow each other round the loop are not tested. True when any pair.
bool FindPolylineSelfIntersections(const std::vector<CVector2>& points, SegmentPairs& pairs,
                                   double tolerance);
// The accepted step s in [0, 1]; out := s target + (1 - s) start. Border pairs are those of
// FindBorderIntersections at the margin; a pair already nearer than the margin in the target (and not
// meeting there) counts only where it meets, and a known pair is new where it meets but did not at the
// start.
double SearchSafeStep(const CSubMesh& island, CFVector& out, const CFVector& target, const CFVector& start,
                      std::vector<DefectCluster>& clusters, const SegmentPairs& knownPairs,
                      const FlipSet& knownFlips, double margin, int flags);
void MergeDefectClusters(const DefectGroups& groups, std::vector<DefectCluster>& clusters);
// The edge ids split into chains of edges sharing a vertex; edgeIds ends empty.
void GroupConnectedEdges(const CMeshUV& mesh, std::unordered_set<unsigned>& edgeIds,
                         std::vector<std::vector<unsigned>>& chains);

} // namespace NOMD
