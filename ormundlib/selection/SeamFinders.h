#pragma once
// The automatic seam and cut finders of the Select task, as steps of the working-set builders: the
// request table that enables each, the working table it gets, and the finder that fills the
// working set. The builders test the steps in table order and run the first enabled one. What an
// edge finder returns is completed so that every working island falls into disks along it.

#include "ormundlib/islands/CMultiMeshUV.h"

#include <string>
#include <vector>

namespace NOMD {

class CProgress;
class CTaskSelectParams;

// Fills out with mesh ids (edges, or vertices for the vertex finders) found on the islands or
// island parts of the working table.
using SeamFinder = void (*)(std::vector<unsigned>& out, CVal& table, CProgress& progress, CMultiMeshUV& mesh,
                            const CTaskSelectParams& request);

struct SFinderStep {
    const char* name; // the request table that enables the step
    bool symmetric;   // the working table keeps to the working side of an enabled symmetry plane
    bool protect;     // every working island gets its part of the mesh map "Protect"
    bool fold;        // the result keeps to the working side of an enabled symmetry plane
    bool disks;       // edges, completed to disks
    SeamFinder find;
};

// "Organic" ... "HardSurfCutter", then "DevTest".
const std::vector<SFinderStep>& EdgeFinderSteps();
// "ExtremitiesFinder".
const std::vector<SFinderStep>& VertexFinderSteps();

// Runs the first enabled step of the list: false when none is enabled. A step whose finder is not
// built into this library refuses the request. Warnings name the islands that the finder left
// closed (cut by the disk completion alone) and those that still hold pieces that are not disks.
bool RunFinderStep(const std::vector<SFinderStep>& steps, std::vector<unsigned>& out, CProgress& progress,
                   CMultiMeshUV& mesh, const CTaskSelectParams& request,
                   std::vector<std::string>* warnings = nullptr);

// Completes the edges (mesh ids) on every island of the working table so that the island falls
// into disks along them, the edges added appended; the warnings as RunFinderStep gives them.
void CompleteFoundEdgesToDisks(std::vector<unsigned>& edges, CVal& table, const char* finder,
                               std::vector<std::string>* warnings);

} // namespace NOMD
