// The undo records of the task base: what each flag records, what SaveAfter keeps, and that Undo and
// Redo through the engine put the mesh back bit for bit.

#include "EngineTestUtil.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/islands/CSubMeshGroup.h"
#include "ormundlib/progress/CProgress.h"

#include <gtest/gtest.h>

#include <memory>

using namespace NOMD;
using namespace NOMD::test;

namespace {

// The same two bits are used on vertices, edges, triangles and islands.
constexpr unsigned kSelected = 0x2, kHighlight = 0x4;

class TaskRecords : public testing::Test {
protected:
    void SetUp() override {
        e.SetUndoHistorySize(8);
        // A failed assertion in SetUp makes googletest skip the test body, so no test runs on a
        // mesh that was not imported.
        ASSERT_FALSE(COrmundAPI::HasError(ImportInto(api, Cube24())));
    }
    CMultiMeshUV& Mesh() { return e.GetMesh(); }

    COrmundAPI api;
    // Bound to the engine of api, so api must stay declared before it: members are initialized in
    // the order of their declaration.
    COrmund& e = EngineOf(api);
    CDataRepport report;
};

// Records of that kind, and of the element.
std::size_t CountKind(const std::vector<SPropUndo>& r, unsigned kind) {
    std::size_t n = 0;
    for (const SPropUndo& p : r)
        n += p.kind == kind;
    return n;
}

} // namespace

TEST_F(TaskRecords, WhatEachFlagRecords) {
    CMultiMeshUV& m = Mesh();
    CTestTask all(CTask::kUndoUVW | CTask::kUndoFlags, "All");
    // The qualified call runs the base's Do and no override, so the records can be seen in full
    // before SaveAfter is called by hand further down.
    all.CTask::Do(e);
    ASSERT_TRUE(all.GetUVWRecords());
    // The cube has six islands of four vertices each, hence 24 records.
    EXPECT_EQ(all.GetUVWRecords()->size(), 24u);
    const std::vector<SPropUndo>& r = *all.GetPropRecords();
    EXPECT_EQ(CountKind(r, SPropUndo::kVert), m.GetVertNB());
    EXPECT_EQ(CountKind(r, SPropUndo::kTri), m.GetTriNB());
    EXPECT_EQ(CountKind(r, SPropUndo::kEdge), m.GetEdgeNB());
    EXPECT_EQ(CountKind(r, SPropUndo::kIsland), 6u);
    // The total equals the sum of the four kinds, so there is no record of any other kind.
    EXPECT_EQ(r.size(), std::size_t(m.GetVertNB()) + m.GetTriNB() + m.GetEdgeNB() + 6);
    EXPECT_EQ(r.front().kind, SPropUndo::kVert); // vertices, triangles, edges, islands
    EXPECT_EQ(r[m.GetVertNB()].kind, SPropUndo::kTri);
    // Only what changed remains after the work.
    m.GetVert(3).flags |= kSelected;
    // SetFlags replaces the whole value, so the old flags have to be merged in for the selection
    // bit to be the only change.
    m.GetIsland(2)->SetFlags(m.GetIsland(2)->GetFlags() | kSelected);
    all.SaveAfter(e);
    // Of the records for the whole mesh just two are left, one for each element changed, still
    // with vertices ahead of islands.
    ASSERT_EQ(all.GetPropRecords()->size(), 2u);
    EXPECT_EQ(all.GetPropRecords()->at(0).kind, SPropUndo::kVert);
    EXPECT_EQ(all.GetPropRecords()->at(0).id, 3u);
    EXPECT_EQ(all.GetPropRecords()->at(1).kind, SPropUndo::kIsland);
    EXPECT_EQ(all.GetPropRecords()->at(1).id, 2u);
    all.FillRepport(e, report);
    // The report is keyed by island, and at() throws if the island of a changed vertex has no
    // entry.
    EXPECT_EQ(report.islands.at(0).vertFlags, kSelected); // vertex 3 is on face 0
    EXPECT_EQ(report.islands.at(2).islandFlags, kSelected);
    EXPECT_EQ(report.undoFlags, CTask::kUndoUVW | CTask::kUndoFlags);

    // A kind bit makes the others unrecorded; flag 0x4 then adds nothing.
    CTestTask verts(CTask::kUndoVertFlags | CTask::kUndoFlags, "Verts");
    verts.CTask::Do(e);
    EXPECT_EQ(verts.GetPropRecords()->size(), m.GetVertNB());
    EXPECT_EQ(CountKind(*verts.GetPropRecords(), SPropUndo::kVert), m.GetVertNB());
    EXPECT_FALSE(verts.GetUVWRecords());

    // Hidden islands give no UVW records.
    m.GetIsland(1)->SetFlags(m.GetIsland(1)->GetFlags() & ~1u);
    CTestTask uvw(CTask::kUndoUVW, "UVW");
    uvw.CTask::Do(e);
    // Island 1 has lost bit 0 and its four vertices are left out: 24 - 4 = 20.
    EXPECT_EQ(uvw.GetUVWRecords()->size(), 20u);
    for (const SUVWUndo& u : *uvw.GetUVWRecords())
        EXPECT_NE(u.island, 1);

    // Nothing recorded, nothing to undo.
    CTestTask nothing(0, "Nothing");
    nothing.CTask::Do(e);
    m.GetVert(0).SetUVW(9, 9, 9);
    // With no flag set, Undo and Redo return quietly and leave the coordinates at 9. A task that
    // has a flag but no records throws instead, as MissingRecordsAreRefused shows.
    nothing.Undo(e);
    nothing.Redo(e);
    EXPECT_EQ(m.GetVert(0).GetU(), 9.0);
    EXPECT_EQ(nothing.GetUndoMemSize(), 0u);
}

TEST_F(TaskRecords, MemorySizeCountsEachRecordOnce) {
    CTestTask both(CTask::kUndoMesh | CTask::kUndoUVW | CTask::kUndoFlags, "Both",
                   [](COrmund& engine) { engine.GetMesh().GetVert(0).flags |= kSelected; });
    // Unlike the qualified calls above, this runs the work as well and leaves the records already
    // trimmed.
    both.Do(e);
    ASSERT_TRUE(both.GetBefore() && both.GetAfter());
    // Both snapshots of the mesh count. The 24 coordinate records stay although the work moved
    // nothing, while the property records have shrunk to the one for vertex 0.
    EXPECT_EQ(both.GetUndoMemSize(), both.GetBefore()->GetMemSize() + both.GetAfter()->GetMemSize() +
                                         24 * sizeof(SUVWUndo) + 1 * sizeof(SPropUndo));
    EXPECT_GT(both.GetBefore()->GetMemSize(), 24 * sizeof(CVertexUV));
}

TEST_F(TaskRecords, MissingRecordsAreRefused) {
    struct SCase {
        int flags;
        const char* undo;
        const char* redo;
    } cases[] = {
        {CTask::kUndoMesh, "No full data available for undo", "No full data available for redo"},
        {CTask::kUndoUVW, "No coordinates available for undo", "No coordinates available for redo"},
        {CTask::kUndoFlags, "No properties available for undo", "No properties available for redo"},
        {CTask::kUndoIslandFlags, "No properties available for undo", "No properties available for redo"},
    };
    for (const SCase& c : cases) {
        // Do is never called on this task, so it has flags but no records to go with them.
        CTestTask never(c.flags, "Never");
        for (const bool undo : {true, false}) {
            SCOPED_TRACE(undo ? c.undo : c.redo);
            try {
                undo ? never.Undo(e) : never.Redo(e);
                // Reached only if the call returns. Exceptions other than CCodeEx are not caught
                // here and fail the test by themselves.
                ADD_FAILURE() << "nothing thrown";
            } catch (const CCodeEx& ex) {
                EXPECT_EQ(ex.message, undo ? c.undo : c.redo);
                EXPECT_EQ(ex.file, "ormundlib/engine/CTaskRecords.cpp");
                EXPECT_NE(ex.function.find("NOMD::CTask::"), std::string::npos) << ex.function;
            }
        }
    }
    // Records of a mesh that has since lost islands do not fit it.
    CTestTask stale(CTask::kUndoUVW, "Stale");
    stale.Do(e);
    ASSERT_FALSE(COrmundAPI::HasError(ImportInto(api, Cube14())));
    // The records name islands 0 to 5. The import has replaced the mesh, and Undo must throw
    // instead of writing old coordinates into it.
    EXPECT_THROW(stale.Undo(e), CCodeEx);
}

TEST_F(TaskRecords, UndoOfFlagsClearsTheHighlightOfWhatChanged) {
    CMultiMeshUV& m = Mesh();
    m.GetVert(5).flags |= kHighlight;
    // Vertex 7 is highlighted but left alone by the task. It shows later that Undo touches only
    // recorded elements.
    m.GetVert(7).flags |= kHighlight;
    m.GetEdge(2).flags |= kHighlight;
    m.GetIsland(4)->SetFlags(m.GetIsland(4)->GetFlags() | kHighlight);
    // Taken after the highlight was set, so vert5 and edge2 contain that bit. Triangle 1 gets its
    // highlight only during the work.
    const unsigned vert5 = m.GetVert(5).flags, edge2 = m.GetEdge(2).flags, tri1 = m.GetTri(1).flags;
    const unsigned island4 = m.GetIsland(4)->GetFlags();
    RunTask(e, CTask::kUndoFlags, "Select", [](COrmund& engine) {
        CMultiMeshUV& mesh = engine.GetMesh();
        mesh.GetVert(5).flags |= kSelected;
        mesh.GetEdge(2).flags |= kSelected;
        mesh.GetTri(1).flags |= kSelected | kHighlight;
        mesh.GetIsland(4)->SetFlags(mesh.GetIsland(4)->GetFlags() | kSelected);
    });
    // Kept with the highlights still on, as the reference for the end of the test.
    const SMeshState selected = StateOf(m);
    ASSERT_TRUE(e.Undo(report));
    // The old flags come back without the highlight bit, though it was set when they were
    // recorded.
    EXPECT_EQ(m.GetVert(5).flags, vert5 & ~kHighlight);
    EXPECT_EQ(m.GetEdge(2).flags, edge2 & ~kHighlight);
    EXPECT_EQ(m.GetTri(1).flags, tri1 & ~kHighlight);
    EXPECT_EQ(m.GetIsland(4)->GetFlags(), island4); // whole, highlight and all
    EXPECT_TRUE(m.GetVert(7).flags & kHighlight);   // unchanged: not touched
    ASSERT_TRUE(e.Redo(report));
    // Redo clears the highlight bit just the same.
    EXPECT_EQ(m.GetTri(1).flags, (tri1 | kSelected) & ~kHighlight);
    // Redo has cleared the highlight on these three elements, so it is put back by hand. If the
    // states then match, that bit was the only difference.
    m.GetTri(1).flags |= kHighlight;
    m.GetVert(5).flags |= kHighlight;
    m.GetEdge(2).flags |= kHighlight;
    EXPECT_TRUE(StateOf(m) == selected);
}

TEST_F(TaskRecords, UndoAndRedoRestoreTheMeshExactly) {
    struct SCase {
        const char* name;
        int flags;
        CTestTask::Work work;
    } cases[] = {
        {"UVW", CTask::kUndoUVW,
         [](COrmund& engine) {
             // Thirds and tenths are not exact in binary, so undoing the arithmetic would miss by
             // rounding. Only putting stored values back passes an exact comparison.
             CMultiMeshUV& mesh = engine.GetMesh();
             for (unsigned v = 0; v < mesh.GetVertNB(); ++v)
                 mesh.GetVert(v).SetUVW(mesh.GetVert(v).UVW * (1.0 / 3.0) + CVector3(0.1 * v, 1e-9, -7.0));
         }},
        {"flags",
         CTask::kUndoVertFlags | CTask::kUndoEdgeFlags | CTask::kUndoTriFlags | CTask::kUndoIslandFlags,
         [](COrmund& engine) {
             // The steps of 3 and 2 leave unchanged elements between the changed ones, and the
             // exclusive or can clear a bit as well as set it.
             CMultiMeshUV& mesh = engine.GetMesh();
             for (unsigned v = 0; v < mesh.GetVertNB(); v += 3)
                 mesh.GetVert(v).flags ^= kSelected | 0x40;
             for (unsigned i = 0; i < mesh.GetEdgeNB(); i += 2)
                 mesh.GetEdge(i).flags |= 0x100;
             mesh.GetTri(4).flags |= kSelected;
             // Clears every bit, among them bit 0, without which an island counts as hidden.
             mesh.GetIsland(5)->SetFlags(0);
         }},
        {"island groups", CTask::kUndoGroups,
         [](COrmund& engine) {
             CMultiMeshUV& mesh = engine.GetMesh();
             CVal& root = mesh.Set("RootGroup");
             // release() gives up the unique_ptr's hold, so that child alone refers to the new
             // group until it is added to the root.
             CRef child(std::make_unique<CSubMeshGroup>(&root.Set("Children")).release());
             child->SetInts("IslandIDs") = {1, 4};
             root.Add("Children.Crates", child);
             // The root gives up the two islands the child has taken, so each of the six is still
             // in exactly one group.
             root.SetInts("IslandIDs") = {0, 2, 3, 5};
         }},
        {"whole mesh", CTask::kUndoMesh,
         [](COrmund& engine) {
             CMultiMeshUV& mesh = engine.GetMesh();
             CProgress progress;
             // Welding two faces back together changes the topology and the islands.
             unsigned edge = kNoID;
             // Stops at the first edge that has a twin, which is what the weld below needs.
             for (unsigned i = 0; i < mesh.GetEdgeNB() && edge == kNoID; ++i)
                 if (mesh.GetEdge(i).twinEdgeID != kNoID)
                     edge = i;
             mesh.CutOrWeldEdges(progress, {edge}, false);
             mesh.GetVert(0).SetUVW(3, 3, 3);
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case. As every case ends with an Undo, the next one starts from the
        // same mesh again.
        const SMeshState before = StateOf(e.GetMesh());
        RunTask(e, c.flags, c.name, c.work);
        const SMeshState after = StateOf(e.GetMesh());
        // Work that changed nothing would let all the comparisons below pass without proving
        // anything.
        ASSERT_FALSE(after == before);
        ASSERT_TRUE(e.Undo(report));
        EXPECT_TRUE(StateOf(e.GetMesh()) == before);
        ASSERT_TRUE(e.Redo(report));
        EXPECT_TRUE(StateOf(e.GetMesh()) == after);
        // A second Undo shows that the records survive a full round and can be used again.
        ASSERT_TRUE(e.Undo(report));
        EXPECT_TRUE(StateOf(e.GetMesh()) == before);
    }
}
