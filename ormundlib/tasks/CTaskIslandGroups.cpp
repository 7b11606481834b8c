/*
 * Edits the tree of island groups inside the mesh, addressing groups by dotted paths. Do brackets
 * one of three modes between the base class's Do and SaveAfter, which record the tree before and
 * after for undo, so changes to groups belong between these two calls. The modes resolve their
 * island ids before touching the tree, and share MergeInto for writing properties onto a group.
 */
#include "ormundlib/tasks/CTaskIslandGroups.h"

#include "ormundlib/engine/COrmund.h"
#include "ormundlib/engine/TaskRegistry.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMeshGroup.h"
#include "ormundlib/params/CTaskIslandGroupParams.h"
#include "ormundlib/tasks/CTaskIslandProperties.h"
#include "ormundlib/tasks/IslandIDList.h"

namespace NOMD {

NOMD_REGISTER_TASK(kIslandGroupTask, CTaskIslandGroups)

namespace {

std::string FirstStep(const std::string& path) {
    // "RootGroup.A.B" gives "RootGroup"; a path without a dot comes back whole, since find then
    // returns npos.
    return path.substr(0, path.find('.'));
}

CSubMeshGroup& GroupAt(CMultiMeshUV& mesh, const std::string& path) {
    // The cast is to a reference, so a path that leads to something other than a group throws
    // std::bad_cast.
    return dynamic_cast<CSubMeshGroup&>(mesh.Set(path));
}

// Lets DefineGroup tell a request that gives islands from one that does not, which leaves an
// existing group's list alone.
bool HasIDs(const CVal& params) {
    return params.Exists("IslandIDs") || params.Exists("IslandByPolygonIDs");
}

void MergeInto(CMultiMeshUV& mesh, const std::string& path, const CVal& params) {
    CRef& topo = mesh.SetRef(path + ".TopoStable");
    // The owner is noted before the merge, because a merge that yields a new object needs it
    // linked to the same parent before it takes over the slot. If the merge returns the same
    // object, nothing is relinked.
    CVal* const owner = &topo->SetParent();
    CRef merged = CRef::Merge(topo, params.GetRef("Properties"), CRef::MERGES(params.GetInt("MergingPolicy")),
                              "TopoStable", "Properties");
    if (merged != topo) {
        merged->SetParent(owner);
        topo = merged;
    }
}

} // namespace

CTaskIslandGroups::CTaskIslandGroups(const CRef& params) : CTask(kUndoGroups, "Island Group", true) {
    SetParams(MakeParams<CTaskIslandGroupParams>(params));
}

CTaskIslandGroups::CTaskIslandGroups(const CTaskIslandGroups& other) = default;
CTaskIslandGroups::~CTaskIslandGroups() = default;

CTaskIslandGroups* CTaskIslandGroups::Clone() const {
    return std::make_unique<CTaskIslandGroups>(*this).release();
}

void CTaskIslandGroups::Do(COrmund& engine) {
    CTask::Do(engine);
    CMultiMeshUV& mesh = engine.GetMesh();
    const std::string mode = GetParams().GetString("Mode");
    if (mode == "DefineGroup")
        DefineGroup(mesh);
    if (mode == "SetGroupsProperties")
        SetGroupsProperties(mesh);
    if (mode == "TransferToParent")
        TransferToParent(mesh);
    SaveAfter(engine);
}

void CTaskIslandGroups::DefineGroup(CMultiMeshUV& mesh) const {
    const CVal& params = GetParams();
    const std::vector<int> islands =
        IslandIDList(mesh, params, "DefineGroup: Invalid Island ID: ", "DefineGroup: Invalid Poly ID: ");
    const std::string path = params.GetString("GroupPath");
    CSubMeshGroup& root = GroupAt(mesh, FirstStep(path));
    // The removal runs before the target's list is written; the other way round it could strip the
    // ids just assigned.
    if (params.Enabled("IDsTransfer"))
        root.RemoveIslands(islands, false);
    // An existing group has its list replaced, not extended.
    if (mesh.Exists(path)) {
        if (HasIDs(params))
            GroupAt(mesh, path).SetInts("IslandIDs") = islands;
    } else {
        const std::size_t dot = path.rfind('.');
        // For "RootGroup.A.B" the parent is "RootGroup.A"; for a path without a dot it is the mesh
        // itself.
        CVal* parent = dot == std::string::npos ? &mesh : &mesh.Set(path.substr(0, dot));
        auto group = std::make_unique<CSubMeshGroup>(parent);
        if (HasIDs(params))
            group->SetInts("IslandIDs") = islands;
        mesh.Add(path, CRef(group.release()));
        mesh.Set(path).SetParent(parent);
    }
    if (params.Exists("Properties"))
        MergeInto(mesh, path, params);
}

void CTaskIslandGroups::SetGroupsProperties(CMultiMeshUV& mesh) const {
    const CVal& params = GetParams();
    if (!params.Exists("GroupPaths"))
        return;
    for (const std::string& path : params.GetStrings("GroupPaths")) {
        MergeInto(mesh, path, params);
        // Deselection follows the merge, so it acts on the merged properties.
        if (params.Enabled("Deselect"))
            SetIslandDeselected(GroupAt(mesh, path));
    }
}

void CTaskIslandGroups::TransferToParent(CMultiMeshUV& mesh) const {
    const CVal& params = GetParams();
    const std::vector<int> islands = IslandIDList(
        mesh, params, "TransferToParent: Invalid Island ID: ", "TransferToParent: Invalid Poly ID: ");
    const std::string path = params.Exists("GroupPath") ? params.GetString("GroupPath") : "RootGroup";
    CSubMeshGroup& root = GroupAt(mesh, FirstStep(path));
    const std::vector<std::string> dissolved =
        params.Exists("GroupPaths") ? params.GetStrings("GroupPaths") : std::vector<std::string>();
    // Every group to dissolve is found first; a root has no parent to take its content, and removing
    // it would take the whole tree out of the mesh.
    for (const std::string& q : dissolved)
        if (!GroupAt(mesh, q).GetParentGroup())
            throw CEx("TransferToParent: The root group '" + q + "' cannot be dissolved.");
    root.RemoveIslands(islands, true);
    for (const std::string& q : dissolved) {
        // Dissolve hands the group's content to its parent, so it must come before the removal,
        // which would otherwise take that content along.
        GroupAt(mesh, q).Dissolve();
        mesh.Remove(q, true);
    }
    // Runs last, so that groups emptied by the steps above are also considered.
    if (params.Enabled("AutoDelete"))
        root.RemoveEmptyChildren(true);
}

} // namespace NOMD
