#pragma once
// The automatic seam finders of the Select task. Each works island by island on the finder working
// table, reads its keys from the Select parameters (a missing key takes its default; a non-finite
// number is refused with CEx before anything is done) and fills out with mesh ids: edges, or
// vertices for FindExtremities. Every id is listed once, in the order first found.

#include <vector>

namespace NOMD {

class CMultiMeshUV;
class CProgress;
class CTaskSelectParams;
class CVal;

#define NOMD_SEAM_FINDER(name)                                                                                \
    void name(std::vector<unsigned>& out, CVal& table, CProgress& progress, CMultiMeshUV& mesh,              \
              const CTaskSelectParams& request)

NOMD_SEAM_FINDER(FindOrganicSeams);
NOMD_SEAM_FINDER(FindBakingSeams);
NOMD_SEAM_FINDER(FindManufacturedSeams);
NOMD_SEAM_FINDER(FindNetworkSeams);
NOMD_SEAM_FINDER(FindHandleCuts);
NOMD_SEAM_FINDER(FindPipeCuts);
NOMD_SEAM_FINDER(FindSegmentationSeams);
NOMD_SEAM_FINDER(FindSharpestEdgeSeams);
NOMD_SEAM_FINDER(FindTreeSegmentationSeams);
NOMD_SEAM_FINDER(FindHardSurfaceSeams);
NOMD_SEAM_FINDER(FindExtremities);
// The seed network between terminal vertices of every entry ("DevTest").
NOMD_SEAM_FINDER(FindDevTestSeams);

#undef NOMD_SEAM_FINDER

} // namespace NOMD
