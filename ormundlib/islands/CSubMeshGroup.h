#pragma once
// A node of the island-group tree rooted at the mesh's "RootGroup": the islands that belong to the
// group itself ("IslandIDs"), its child groups ("Children", by name) and its selection
// ("TopoStable.Selected"). Its boxes and surfaces sum its islands and children on every read.

#include "ormundlib/uvsolve_export.h"
#include "ormundlib/value/CVal.h"

#include <string>
#include <vector>

namespace NOMD {

class CMultiMeshUV;
class CTransform2;

class UVSOLVE_EXPORT CSubMeshGroup : public CVal {
public:
    explicit CSubMeshGroup(CVal* owner);
    CSubMeshGroup(const CSubMeshGroup& other);
    ~CSubMeshGroup() override;
    CSubMeshGroup* Clone() const override;

    // The nearest ancestor that is a group; null for the root.
    CSubMeshGroup* GetParentGroup() const;
    // The child of that exact name (null when it is not a group); with recursive, searched below
    // the children too, in table order, the first hit winning.
    CSubMeshGroup* GetChild(const std::string& name, bool recursive) const;
    // 0: the group; -1: the group and every descendant, parents first; n > 0: the groups n levels
    // below; other depths nothing.
    void GetGroupsAtDepth(std::vector<CSubMeshGroup*>& out, int depth);
    // The largest of d and the children's depths from d + 1.
    int GetMaxDepth(int d) const;
    // Removes the children without islands and children (and, with recursive, below the others).
    void RemoveEmptyChildren(bool recursive);
    // Takes the island out of the first group listing it, this one first, then the children depth
    // first; with toParent it is handed to that group's parent group (a group without parent keeps
    // it). Whether some group listed it.
    bool RemoveIsland(int islandIndex, bool toParent);
    // RemoveIsland for each index, last first.
    void RemoveIslands(const std::vector<int>& indices, bool toParent);
    // Hands the islands and children to the parent group and stays, empty; nothing for the root.
    void Dissolve();
    void GetOutline(std::vector<CVector2>& out) const;
    void Transform(const CTransform2& t);

    // "TopoStable.Selected" of a group (or of anything carrying that member).
    static bool IsTopoStableSelected(const CVal& group);

private:
    CMultiMeshUV& Mesh() const;
};

} // namespace NOMD
