#pragma once
// The islands a request names by island index ("IslandIDs") and by polygon ("IslandByPolygonIDs"),
// checked whole before a task changes anything.

#include <string>
#include <vector>

namespace NOMD {

class CMultiMeshUV;
class CVal;

// The island indices of "IslandIDs" then the islands of the polygons of "IslandByPolygonIDs", in
// order, duplicates kept. A negative or too large island id throws CEx islandMsg + the id, such a
// polygon id (or one of no island) polyMsg + the id.
std::vector<int> IslandIDList(const CMultiMeshUV& mesh, const CVal& params, const std::string& islandMsg,
                              const std::string& polyMsg);

} // namespace NOMD
