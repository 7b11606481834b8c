/*
 * Merges a table of properties into the "TopoStable" table of the requested islands and keeps deep
 * copies from before and after, so that the change can be taken back or repeated. Do resolves the
 * ids, merges island by island and fills the records; Undo and Redo both go through Restore, which
 * writes copies of the recorded tables back. Islands are recorded by id, not by pointer, so an id
 * must still name the same island when Restore runs.
 */
#include "ormundlib/tasks/CTaskIslandProperties.h"

#include "ormundlib/engine/COrmund.h"
#include "ormundlib/engine/TaskRegistry.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/params/CTaskIslandPropertiesParams.h"
#include "ormundlib/tasks/IslandIDList.h"

namespace NOMD {

NOMD_REGISTER_TASK(kIslandPropertiesTask, CTaskIslandProperties)

namespace {

// A deep copy, so that a record never shares a node the mesh may change in place.
CRef Copy(const CVal& table) {
    return CRef(table.Clone());
}

} // namespace

void SetIslandDeselected(CVal& node) {
    node.SetBool("TopoStable.Selected") = false;
}

CTaskIslandProperties::CTaskIslandProperties(const CRef& params) : CTask(0, "IslandProperties", true) {
    SetParams(MakeParams<CTaskIslandPropertiesParams>(params));
}

CTaskIslandProperties::CTaskIslandProperties(const CTaskIslandProperties& other) = default;
CTaskIslandProperties::~CTaskIslandProperties() = default;

CTaskIslandProperties* CTaskIslandProperties::Clone() const {
    // The raw pointer leaves its unique_ptr here, so the caller owns the clone.
    return std::make_unique<CTaskIslandProperties>(*this).release();
}

void CTaskIslandProperties::Do(COrmund& engine) {
    CTask::Do(engine);
    CMultiMeshUV& mesh = engine.GetMesh();
    const CVal& params = GetParams();
    const std::string msg = "Island Properties: Invalid Island ID: ";
    const std::vector<int> islands = IslandIDList(mesh, params, msg, msg);
    // IslandIDList has checked the ids by now: a bad one throws before an island changes or an
    // earlier record is lost.
    records.clear();
    if (params.Exists("Properties")) {
        const CRef& properties = params.GetRef("Properties");
        const auto policy = CRef::MERGES(params.GetInt("MergingPolicy"));
        for (const int i : islands) {
            CSubMesh& island = *mesh.GetIsland(unsigned(i));
            CRef& topo = island.SetRef("TopoStable");
            // Taken before the merge, which may work on the node of topo itself and so overwrite
            // the old state.
            const CRef before = Copy(*topo);
            CRef merged = CRef::Merge(topo, properties, policy, "TopoStable", "Properties");
            // The merge can return a new node instead of the one it was given. That node needs the
            // island as its parent, and assigning through topo, a reference to the island's own
            // entry, puts it in place.
            if (merged != topo) {
                merged->SetParent(&island);
                topo = merged;
            }
            // For the ids 3, 3 the second record's before equals the first one's after, so the
            // order of the records matters to Restore.
            records.push_back({unsigned(i), before, Copy(*topo)});
        }
    }
    SaveAfter(engine);
}

void CTaskIslandProperties::Restore(COrmund& engine, bool undo) const {
    CMultiMeshUV& mesh = engine.GetMesh();
    const auto put = [&](const SRecord& r) {
        // The island count may have changed since Do; an id past its end becomes null and is
        // reported instead of looked up.
        CSubMesh* island = r.island < mesh.GetIslandNB() ? mesh.GetIsland(r.island) : nullptr;
        if (!island)
            throw CEx("Island Properties: the recorded island " + std::to_string(r.island) +
                      " is no longer in the mesh.");
        // The island receives a fresh copy, so later changes to its table leave the record intact
        // for the next Undo or Redo.
        CRef table = Copy(undo ? *r.before : *r.after);
        table->SetParent(island);
        island->SetRef("TopoStable") = table;
    };
    // Undo walks back so that an island named twice ends at its first before state.
    if (undo)
        for (auto it = records.rbegin(); it != records.rend(); ++it)
            put(*it);
    else
        for (const SRecord& r : records)
            put(r);
}

void CTaskIslandProperties::Undo(COrmund& engine) {
    CTask::Undo(engine);
    Restore(engine, true);
}

void CTaskIslandProperties::Redo(COrmund& engine) {
    CTask::Redo(engine);
    Restore(engine, false);
}

std::uint64_t CTaskIslandProperties::GetUndoMemSize() const {
    // Both tables of a record are counted on top of the base size; an island named twice counts
    // twice.
    std::uint64_t n = CTask::GetUndoMemSize();
    for (const SRecord& r : records)
        n += r.before->GetOwnedBytes() + r.after->GetOwnedBytes();
    return n;
}

} // namespace NOMD
