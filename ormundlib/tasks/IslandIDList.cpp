#include "ormundlib/tasks/IslandIDList.h"

#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/util/CEx.h"

namespace NOMD {

std::vector<int> IslandIDList(const CMultiMeshUV& mesh, const CVal& params, const std::string& islandMsg,
                              const std::string& polyMsg) {
    std::vector<int> out;
    if (params.Exists("IslandIDs"))
        for (const int id : params.GetInts("IslandIDs")) {
            // Negative ids are refused too: they would reach outside the island table.
            if (id < 0 || unsigned(id) >= mesh.GetIslandNB())
                throw CEx(islandMsg + std::to_string(id));
            out.push_back(id);
        }
    if (params.Exists("IslandByPolygonIDs")) {
        const auto& polyIslands = mesh.GetPolyIslandMap();
        for (const int p : params.GetInts("IslandByPolygonIDs")) {
            // A polygon of no island names nothing that could change.
            if (p < 0 || unsigned(p) >= mesh.GetPolyNB() || unsigned(p) >= polyIslands.size() ||
                polyIslands[unsigned(p)].island >= mesh.GetIslandNB())
                throw CEx(polyMsg + std::to_string(p));
            out.push_back(int(polyIslands[unsigned(p)].island));
        }
    }
    return out;
}

} // namespace NOMD
