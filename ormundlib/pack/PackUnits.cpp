/*
 * Works out which islands a packing item consists of when a root list and nested group lists
 * overlap, and applies a transform to them. DescendantIslands gathers the indices listed below a
 * group and OwnIslands subtracts them from the group's own list. IslandsOf walks down the groups
 * by that rule, and CollectUnits applies it to what CollectChildren finds. MoveItem goes through
 * IslandsOf, so a shared island is transformed once.
 */
#include "ormundlib/pack/PackUnits.h"

#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/islands/CSubMeshGroup.h"
#include "ormundlib/mesh/CVertexUV.h"
#include "ormundlib/transform/CTransform2.h"

#include <algorithm>

namespace NOMD::NFinalPack {

namespace {

template <class F>
void ForEachChildGroup(const CVal& group, F f) {
    for (const CRef& child : group.GetTable("Children"))
        if (child.IsValid() && dynamic_cast<const CSubMeshGroup*>(child.GetPtr()))
            f(*child);
}

// Leaves out the group's own list: the walk starts at its children, which is what lets OwnIslands
// subtract the result.
void CollectBelow(const CVal& group, std::set<int>& out) {
    ForEachChildGroup(group, [&](const CVal& child) {
        for (const int i : child.GetInts("IslandIDs"))
            out.insert(i);
        CollectBelow(child, out);
    });
}

void IslandsBelow(const CVal& group, const CMultiMeshUV& mesh, std::set<int>& seen,
                  std::vector<CSubMesh*>& out) {
    // The range test comes before the insert, so an out-of-range index is neither looked up nor
    // marked as seen. The set is shared by the whole descent because two sibling groups can list
    // the same island.
    for (const int i : OwnIslands(group))
        if (i >= 0 && unsigned(i) < mesh.GetIslandNB() && seen.insert(i).second)
            if (CSubMesh* island = mesh.GetUpdatedIsland(unsigned(i)))
                out.push_back(island);
    ForEachChildGroup(group, [&](const CVal& child) { IslandsBelow(child, mesh, seen, out); });
}

} // namespace

std::set<int> DescendantIslands(const CVal& group) {
    std::set<int> out;
    CollectBelow(group, out);
    return out;
}

std::vector<int> OwnIslands(const CVal& group) {
    const std::set<int> below = DescendantIslands(group);
    std::vector<int> out;
    for (const int i : group.GetInts("IslandIDs"))
        if (!below.count(i))
            out.push_back(i);
    return out;
}

std::vector<SIslandOrGroup> CollectUnits(const SIslandOrGroup& group, bool selectedOnly, bool shownOnly,
                                         const std::string& key, bool recursive) {
    std::vector<SIslandOrGroup> all;
    group.CollectChildren(all, selectedOnly, shownOnly, key, recursive);
    if (!group.isGroup)
        return all;
    const std::set<int> below = DescendantIslands(*group.item);
    std::vector<SIslandOrGroup> out;
    std::set<const CVal*> seen;
    for (const SIslandOrGroup& u : all) {
        if (!u.isGroup) {
            // With recursion the deeper lists come through their own groups.
            const int index = dynamic_cast<const CSubMesh&>(*u.item).GetIslandIndex();
            // If the root lists 0 to 3 and a child group lists 2 and 3, a non-recursive call drops
            // islands 2 and 3 here and keeps 0 and 1.
            if (!recursive && below.count(index))
                continue;
        }
        // Units are compared by address, and the first occurrence keeps its place.
        if (seen.insert(u.item).second)
            out.push_back(u);
    }
    return out;
}

std::vector<CSubMesh*> IslandsOf(const SIslandOrGroup& item) {
    if (!item.isGroup)
        return {dynamic_cast<CSubMesh*>(item.item)};
    std::vector<CSubMesh*> out;
    std::set<int> seen;
    IslandsBelow(*item.item, item.item->GetParentOfType<CMultiMeshUV>(), seen, out);
    return out;
}

void MoveItem(const SIslandOrGroup& item, const CTransform& t) {
    for (CSubMesh* island : IslandsOf(item)) {
        for (unsigned v = 0; v < island->GetVertNB(); ++v) {
            CVertexUV& vertex = island->GetVert(v);
            vertex.UVW = t.Apply(vertex.UVW);
        }
        island->InvalidateUVCoords();
    }
}

} // namespace NOMD::NFinalPack
