#include "ormundlib/selection/SeamFinders.h"

#include "ormundlib/islands/CDataMap.h"
#include "ormundlib/params/CTaskSelectParams.h"
#include "ormundlib/selection/WorkingSetTable.h"
#include "ormundlib/util/CEx.h"

#include <string>

namespace NOMD {

const std::vector<SFinderStep>& EdgeFinderSteps() {
    static const std::vector<SFinderStep> steps = {
        {"Organic", false, true, nullptr},
        {"Baking", false, true, nullptr},
        {"Manufactured", false, true, nullptr},
        {"Network", false, false, nullptr},
        {"HandlesCutter", false, false, nullptr},
        {"PipesCutter", false, false, nullptr},
        {"Segmentation", true, false, nullptr},
        {"SharpestEdges", true, false, nullptr},
        {"TreeSegmentation", true, false, nullptr},
        {"HardSurfCutter", true, false, nullptr},
        {"DevTest", true, false, nullptr},
    };
    return steps;
}

const std::vector<SFinderStep>& VertexFinderSteps() {
    static const std::vector<SFinderStep> steps = {
        {"ExtremitiesFinder", false, false, nullptr},
    };
    return steps;
}

bool RunFinderStep(const std::vector<SFinderStep>& steps, std::vector<unsigned>& out, CProgress& progress,
                   CMultiMeshUV& mesh, const CTaskSelectParams& request) {
    for (const SFinderStep& step : steps) {
        if (!request.Enabled(step.name))
            continue;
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
        out.clear();
        step.find(out, *table, progress, mesh, request);
        return true;
    }
    return false;
}

} // namespace NOMD
