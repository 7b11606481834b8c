// The undo records of a task: taken before and after its work, put back by Undo and Redo, read by the
// change report and the memory estimate.

#include "ormundlib/engine/CDataRepport.h"
#include "ormundlib/engine/COrmund.h"
#include "ormundlib/engine/CTask.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMeshGroup.h"

namespace NOMD {

namespace {

// The bit Restore clears in each vertex, edge and triangle flag word it writes back, whatever the
// record holds: a recorded 0x7 returns as 0x3. Island flags are put back whole.
constexpr unsigned kHighlight = 0x4;

// The flag counts of each kind that the flags ask to record.
struct SFlagCounts {
    unsigned verts = 0, tris = 0, edges = 0, islands = 0;
};

// Do uses these counts as loop limits, so a kind that was not asked for gets 0 and is skipped.
// With flags 0x4 no kind bit is set and all four kinds are counted; with 0xA00 only edges and
// islands are.
SFlagCounts FlagCounts(int flags, const CMultiMeshUV& mesh) {
    const bool all = !(flags & CTask::kUndoFlagKinds);
    SFlagCounts c;
    c.verts = all || (flags & CTask::kUndoVertFlags) ? mesh.GetVertNB() : 0;
    c.edges = all || (flags & CTask::kUndoEdgeFlags) ? mesh.GetEdgeNB() : 0;
    c.tris = all || (flags & CTask::kUndoTriFlags) ? mesh.GetTriNB() : 0;
    c.islands = all || (flags & CTask::kUndoIslandFlags) ? mesh.GetIslandNB() : 0;
    return c;
}

[[noreturn]] void RecordsDoNotFit() {
    NOMD_THROW_CODE("The undo records do not fit the mesh they are put back into");
}

// The 64-bit index takes both the signed island number of a UVW record and the unsigned id of a
// flag record without wrapping, so a negative number is caught here and a very large id cannot
// turn into a small one.
CSubMesh& RecordedIsland(CMultiMeshUV& mesh, std::int64_t index) {
    if (index < 0 || index >= std::int64_t(mesh.GetIslandNB()))
        RecordsDoNotFit();
    CSubMesh* island = mesh.GetIsland(unsigned(index));
    if (!island)
        RecordsDoNotFit();
    return *island;
}

// SaveAfter passes true, so the island gets its pending update before its UVW is read. Restore
// passes false because it only overwrites the UVW. The vertex number is a position within the
// island, and its sign is tested before the cast to unsigned, where -1 would become a huge value.
CVertexUV& RecordedVert(CMultiMeshUV& mesh, const SUVWUndo& r, bool updated) {
    CSubMesh& island = RecordedIsland(mesh, r.island);
    if (updated)
        island.UpdateIfNeeded();
    if (r.vert < 0 || unsigned(r.vert) >= island.GetVertNB())
        RecordsDoNotFit();
    return island.GetVert(unsigned(r.vert));
}

// The copy of the island-group tree kept by the task, which owns it.
void KeepGroups(CTask& task, const char* member, const CMultiMeshUV& mesh) {
    // The task keeps a node of its own, so the mesh can replace its root group without touching
    // the record.
    CRef groups(mesh.Get("RootGroup").Clone());
    groups->SetParent(&task);
    task.Add(member, groups);
}

// The flag word a record names, or null for an element the mesh does not hold.
unsigned* FlagWord(CMultiMeshUV& mesh, const SPropUndo& r) {
    // Islands have no case here and fall to null, as their flags are reached through GetFlags and
    // SetFlags. Callers must therefore handle kIsland first, or a valid island record would be
    // reported as not fitting.
    switch (r.kind) {
    case SPropUndo::kTri:
        return r.id < mesh.GetTriNB() ? &mesh.GetTri(r.id).flags : nullptr;
    case SPropUndo::kEdge:
        return r.id < mesh.GetEdgeNB() ? &mesh.GetEdge(r.id).flags : nullptr;
    case SPropUndo::kVert:
        return r.id < mesh.GetVertNB() ? &mesh.GetVert(r.id).flags : nullptr;
    default:
        return nullptr;
    }
}

unsigned CurrentFlags(CMultiMeshUV& mesh, const SPropUndo& r) {
    if (r.kind == SPropUndo::kIsland)
        return RecordedIsland(mesh, r.id).GetFlags();
    const unsigned* word = FlagWord(mesh, r);
    if (!word)
        RecordsDoNotFit();
    return *word;
}

} // namespace

// Each group of flags is handled independently, so one task can hold several kinds of record at
// once. The after values written here are placeholders until SaveAfter fills them, so a Redo needs
// SaveAfter to have run, while an Undo reads only the before values.
void CTask::Do(COrmund& engine) {
    CMultiMeshUV& mesh = engine.GetMesh();
    if (undoFlags & kUndoMesh)
        before.reset(mesh.Clone());
    if (undoFlags & kUndoUVW) {
        if (!uvwRecords)
            uvwRecords = std::make_unique<std::vector<SUVWUndo>>();
        // Running Do again on the same task starts a new set of records instead of appending to
        // the old one.
        uvwRecords->clear();
        uvwRecords->reserve(mesh.GetVertNB());
        for (unsigned i = 0; i < mesh.GetIslandNB(); ++i) {
            const CSubMesh* island = mesh.GetIsland(i);
            // Islands that are not shown get no UVW records, so Undo and Redo leave their
            // coordinates alone through this path.
            if (!island || !island->HasFlags(CSubMesh::kShown))
                continue;
            for (unsigned k = 0; k < island->GetVertNB(); ++k)
                uvwRecords->push_back(
                    {std::int32_t(i), std::int32_t(k), island->GetVert(k).GetUVW(), CVector3()});
        }
    }
    if (undoFlags & kUndoAnyFlags) {
        if (!propRecords)
            propRecords = std::make_unique<std::vector<SPropUndo>>();
        const SFlagCounts c = FlagCounts(undoFlags, mesh);
        std::vector<SPropUndo>& r = *propRecords;
        r.clear();
        // Widening the first operand makes the whole sum run in size_t rather than in unsigned.
        r.reserve(std::size_t(c.verts) + c.tris + c.edges + c.islands);
        for (unsigned v = 0; v < c.verts; ++v)
            r.push_back({SPropUndo::kVert, v, mesh.GetVert(v).flags, 0});
        for (unsigned t = 0; t < c.tris; ++t)
            r.push_back({SPropUndo::kTri, t, mesh.GetTri(t).flags, 0});
        for (unsigned e = 0; e < c.edges; ++e)
            r.push_back({SPropUndo::kEdge, e, mesh.GetEdge(e).flags, 0});
        for (unsigned i = 0; i < c.islands; ++i) {
            const CSubMesh* island = mesh.GetIsland(i);
            r.push_back({SPropUndo::kIsland, i, island ? island->GetFlags() : 0u, 0});
        }
    }
    if (undoFlags & kUndoGroups)
        KeepGroups(*this, "IslandGroupsBefore", mesh);
}

// Completes the records that Do began. UVW and flag records are skipped if Do never created them,
// and Restore then throws for that kind. The mesh must still have the islands and elements Do saw,
// since each record is looked up again by its position.
void CTask::SaveAfter(COrmund& engine) {
    CMultiMeshUV& mesh = engine.GetMesh();
    if (undoFlags & kUndoMesh)
        after.reset(mesh.Clone());
    if ((undoFlags & kUndoUVW) && uvwRecords)
        for (SUVWUndo& r : *uvwRecords)
            r.after = RecordedVert(mesh, r, true).GetUVW();
    if ((undoFlags & kUndoAnyFlags) && propRecords) {
        std::vector<SPropUndo>& r = *propRecords;
        std::size_t kept = 0;
        // Compacts the list in place, keeping only records whose flags changed. The write position
        // never passes the read position, so no unread record is overwritten. If only the second
        // of three records changed, it is copied to slot 0 and the list shrinks to one.
        for (SPropUndo& record : r) {
            if (record.kind > SPropUndo::kIsland)
                continue;
            record.after = CurrentFlags(mesh, record);
            if (record.after != record.before)
                r[kept++] = record;
        }
        r.resize(kept);
    }
    if (undoFlags & kUndoGroups)
        KeepGroups(*this, "IslandGroupsAfter", mesh);
}

void CTask::Undo(COrmund& engine) {
    Restore(engine, true);
}

void CTask::Redo(COrmund& engine) {
    Restore(engine, false);
}

// The whole-mesh snapshot goes in first, so that finer records are applied on top of it and not
// wiped out by it.
void CTask::Restore(COrmund& engine, bool undo) {
    if (undoFlags & kUndoMesh) {
        const std::unique_ptr<CMultiMeshUV>& snapshot = undo ? before : after;
        if (!snapshot)
            NOMD_THROW_CODE(undo ? "No full data available for undo" : "No full data available for redo");
        // The engine receives a clone, which keeps the snapshot intact for the next Undo or Redo.
        engine.SetMesh(CRef(snapshot->Clone()));
    }
    // Fetched only after SetMesh, because a reference taken earlier would name the mesh that was
    // replaced.
    CMultiMeshUV& mesh = engine.GetMesh();
    if (undoFlags & kUndoUVW) {
        if (!uvwRecords)
            NOMD_THROW_CODE(undo ? "No coordinates available for undo" : "No coordinates available for redo");
        for (const SUVWUndo& r : *uvwRecords)
            RecordedVert(mesh, r, false).SetUVW(undo ? r.before : r.after);
    }
    if (undoFlags & kUndoAnyFlags) {
        if (!propRecords)
            NOMD_THROW_CODE(undo ? "No properties available for undo" : "No properties available for redo");
        for (const SPropUndo& r : *propRecords) {
            const unsigned flags = undo ? r.before : r.after;
            if (r.kind == SPropUndo::kIsland) {
                RecordedIsland(mesh, r.id).SetFlags(flags);
            } else if (unsigned* word = FlagWord(mesh, r)) {
                *word = flags & ~kHighlight;
            } else {
                RecordsDoNotFit();
            }
        }
    }
    if (undoFlags & kUndoGroups) {
        const char* member = undo ? "IslandGroupsBefore" : "IslandGroupsAfter";
        // Cloned again, so the task's copy stays in place for later use and the mesh gets a node
        // with itself as parent.
        CRef groups(Get(member).Clone());
        groups->SetParent(&mesh);
        mesh.Add("RootGroup", groups);
    }
}

// Turns the records into changes per island. UVW records name their island directly, while vertex,
// edge and triangle records hold mesh-wide ids that are looked up in the updated mesh's island
// maps.
void CTask::FillRepport(COrmund& engine, CDataRepport& report) {
    CMultiMeshUV& mesh = engine.GetUpdatedMesh();
    report.undoFlags |= undoFlags;
    if (undoFlags & kUndoMesh)
        for (unsigned i = 0; i < mesh.GetIslandNB(); ++i)
            report.Island(i).SetAll();
    if ((undoFlags & kUndoUVW) && uvwRecords)
        for (const SUVWUndo& r : *uvwRecords)
            if (!(r.before == r.after))
                report.Island(std::uint32_t(r.island)).uvwChanged = true;
    if ((undoFlags & kUndoAnyFlags) && propRecords)
        for (const SPropUndo& r : *propRecords) {
            // The exclusive or leaves just the bits that differ: 0x5 before and 0x1 after give
            // 0x4. The report collects these bits over all records of an island.
            const std::uint32_t changed = r.before ^ r.after;
            // For an island record the id already is the island index, so the switch leaves it
            // unchanged.
            unsigned island = r.id;
            const auto islandOf = [&](const CMultiMeshUV::IslandPosMap& map) {
                return r.id < map.size() ? map[r.id].island : kNoID;
            };
            switch (r.kind) {
            case SPropUndo::kVert:
                island = islandOf(mesh.GetVertIslandMap());
                break;
            case SPropUndo::kEdge:
                island = islandOf(mesh.GetEdgeIslandMap());
                break;
            case SPropUndo::kTri:
                island = islandOf(mesh.GetTriIslandMap());
                break;
            default:
                break;
            }
            // An element outside its map, or one the map assigns to no island, has no entry to
            // report under.
            if (island == kNoID)
                continue;
            SIslandChange& c = report.Island(island);
            (r.kind == SPropUndo::kVert   ? c.vertFlags
             : r.kind == SPropUndo::kEdge ? c.edgeFlags
             : r.kind == SPropUndo::kTri  ? c.triFlags
                                          : c.islandFlags) |= changed;
        }
}

// Vectors are counted by their size, not their reserved capacity, so the figure drops once
// SaveAfter has removed the unchanged flag records.
std::uint64_t CTask::GetUndoMemSize() const {
    std::uint64_t size = 0;
    if (before)
        size += before->GetMemSize();
    if (after)
        size += after->GetMemSize();
    if (uvwRecords)
        size += uvwRecords->size() * sizeof(SUVWUndo);
    if (propRecords)
        size += propRecords->size() * sizeof(SPropUndo);
    return size;
}

} // namespace NOMD
