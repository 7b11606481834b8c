#pragma once
// Packing units as the packer moves them: every island belongs to the deepest group that lists it
// (the root lists every island, and a group made without taking its islands out of the others
// shares them), so that no island is outlined or moved twice.

#include "ormundlib/islands/SIslandOrGroup.h"

#include <set>
#include <vector>

namespace NOMD {

class CTransform;

namespace NFinalPack {

// The islands listed anywhere below the group.
std::set<int> DescendantIslands(const CVal& group);
// The group's own islands that no group below it lists, in list order.
std::vector<int> OwnIslands(const CVal& group);
// CollectChildren without the islands a deeper group lists.
std::vector<SIslandOrGroup> CollectUnits(const SIslandOrGroup& group, bool selectedOnly, bool shownOnly,
                                         const std::string& key, bool recursive);
// Every island of the item once.
std::vector<CSubMesh*> IslandsOf(const SIslandOrGroup& item);
// Moves every island of the item; each island drops its cached measures once (not once a vertex),
// the mesh's property sets are left to OnUVsChanged when the moves are done.
void MoveItem(const SIslandOrGroup& item, const CTransform& t);

} // namespace NFinalPack
} // namespace NOMD
