// The Export task on the engine: the size errors when the mesh no longer pairs with the imported
// data, the selected vertices, and that exporting leaves the history as it is.

#include "EngineTestUtil.h"

#include <gtest/gtest.h>

#include <functional>

using namespace NOMD;
using namespace NOMD::test;

namespace {

// The flag is left out rather than set to false, so the other case tests what Export does by
// default. It is added by a dotted path into the Data table made just before.
CRef Arrays(bool imported) {
    CRef p(VT_TABLE, none);
    p->Add("Data", CRef(VT_TABLE, none));
    if (imported)
        p->Add("Data.UseImportedUVWPolygons", CRef(true, none));
    return p;
}

} // namespace

TEST(ExportTask, SizeErrorsOfTheImportedNumbering) {
    struct SCase {
        const char* name;
        std::function<void(CMeshIO&)> spoil;
        // The error code expected without and with the imported numbering, where 0 means success.
        // Only a missing coordinate tells them apart: without the flag the export succeeds, with
        // it the answer is code 4.
        int internalCode, importedCode;
        const char* message;
    } cases[] = {
        {"one polygon fewer", [](CMeshIO& io) { io.PolyUVWIDs.pop_back(); }, 3, 3,
         "Imposed uvw polygon list has incorrect size."},
        {"one polygon more", [](CMeshIO& io) { io.PolyUVWIDs.emplace_back(); }, 3, 3,
         "Imposed uvw polygon list has incorrect size."},
        {"a corner more", [](CMeshIO& io) { io.PolyUVWIDs[2].push_back(0); }, 2, 2,
         "Imposed uvw polygon has incorrect size."},
        {"a coordinate fewer", [](CMeshIO& io) { io.UVWCoords.pop_back(); }, 0, 4,
         "Imposed uvw list has incorrect size."},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own engine, because spoiling changes the imported data for good.
        COrmundAPI api;
        ASSERT_EQ(ImportInto(api, Cube14())->GetTable().Size(), 0u);
        COrmund& e = EngineOf(api);
        // Marked in the order 9, 4, so that the ascending answer below cannot be just the order of
        // selection.
        e.GetMesh().GetVert(9).flags |= 0x2;
        e.GetMesh().GetVert(4).flags |= 0x2;
        c.spoil(e.GetMeshIO());
        for (const bool imported : {false, true}) {
            const CRef r = api.Do("Export", Arrays(imported));
            const int code = imported ? c.importedCode : c.internalCode;
            EXPECT_EQ(COrmundAPI::GetErrorCode(r), code);
            if (code != 0) {
                EXPECT_EQ(COrmundAPI::GetErrorString(r), c.message);
                EXPECT_FALSE(r->Exists("Data.CoordsUVW"));
            }
            // The selection comes with the answer either way, ascending.
            EXPECT_EQ(r->GetInts("Data.SelectedVertIDs"), (std::vector<int>{4, 9}));
        }
    }
}

TEST(ExportTask, LeavesTheHistoryAsItIs) {
    COrmundAPI api;
    COrmund& e = EngineOf(api);
    ASSERT_EQ(ImportInto(api, Cube24())->GetTable().Size(), 0u);
    e.SetUndoHistorySize(3);
    RunTask(e, CTask::kUndoUVW, "Move", [](COrmund& engine) { engine.GetMesh().GetVert(1).SetUVW(4, 4, 0); });
    // Taken after Move is stored, so any change seen later comes from the export alone.
    const int counter = e.GetTaskCounter();
    const std::uint64_t memory = e.GetUndoMemSize();
    const CRef r = api.Do("Export", Arrays(true));
    EXPECT_FALSE(COrmundAPI::HasError(r));
    EXPECT_EQ(e.GetCurrentTaskIndex(), 0);
    EXPECT_EQ(e.GetTaskCounter(), counter);
    EXPECT_EQ(e.GetUndoMemSize(), memory);
    EXPECT_EQ(e.GetTask(0).GetName(), "Move");
    // The current task is still the one EndDo closes.
    EXPECT_NO_THROW(api.EndDo(CRef()));
    CDataRepport report;
    EXPECT_TRUE(e.Undo(report));
    // Vertex 1 is back at the value it had before Move, so the records kept for Undo survived both
    // the export and EndDo.
    EXPECT_EQ(e.GetMesh().GetVert(1).GetU(), 0.1);
}
