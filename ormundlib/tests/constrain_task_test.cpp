// The Constrain task through the entry object: pins per island, edge constraints, the automatic
// edge families of a quad grid, and undo and redo of flags and pins.

#include "EngineTestUtil.h"
#include "SelectionTestUtil.h"
#include "ormundlib/islands/CSubMesh.h"

#include <gtest/gtest.h>

namespace NOMD::test {
namespace {

using namespace MeshFlags;

// Holds one entry object that is set up by Init and filled by Import. mesh() and island() ask the
// engine again on each call, so a test that goes through them after a task, an Undo or a Redo sees
// the state of that moment.
struct SEngine {
    COrmundAPI api;
    explicit SEngine(const SSoup& soup) {
        CRef init(VT_TABLE, none);
        init->Add("UndoHistorySize", CRef(10, none));
        api.Do("Init", init);
        // The check is an EXPECT because a constructor cannot use the ASSERT macros, which return
        // a value-less return from the function.
        EXPECT_FALSE(COrmundAPI::HasError(api.Do("Import", SoupArrays(soup).Params())));
    }
    CMultiMeshUV& mesh() { return EngineOf(api).GetUpdatedMesh(); }
    CSubMesh& island(unsigned i) { return *mesh().GetUpdatedIsland(i); }
    CRef Run(const char* type, const char* mode) {
        CRef p(VT_TABLE, none);
        p->Add("PrimType", CRef(std::string(type), none));
        p->Add("Mode", CRef(std::string(mode), none));
        return api.Do("Constrain", p);
    }
    std::vector<unsigned> EdgeFlags() {
        std::vector<unsigned> f;
        for (unsigned e = 0; e < mesh().GetEdgeNB(); ++e)
            f.push_back(mesh().GetEdge(e).flags);
        return f;
    }
    void Undo() {
        CDataRepport report;
        EngineOf(api).Undo(report);
    }
    void Redo() {
        CDataRepport report;
        EngineOf(api).Redo(report);
    }
};

} // namespace

TEST(ConstrainTask, PinsPerIslandWithUndoAndRedo) {
    SEngine s(Join(QuadGrid(2, 2), QuadGrid(1, 1), {10, 0, 0}));
    ASSERT_EQ(s.mesh().GetIslandNB(), 2u);
    // a and b are mesh vertex IDs, taken from positions 1 and 2 of each island's own list. The
    // pins are stored by position in the island, so the loop below goes back from v with
    // GetVertSubID.
    const unsigned a = s.island(0).GetVertIDs()[1], b = s.island(1).GetVertIDs()[2];
    s.mesh().GetVert(a).flags |= kSelected;
    s.mesh().GetVert(b).flags |= kSelected;
    s.Run("Vertex", "Pin");
    for (const auto& [i, v] : {std::pair{0u, a}, std::pair{1u, b}}) {
        ASSERT_TRUE(s.island(i).Exists("Pin"));
        const std::vector<double> pins = s.island(i).GetDoubles("Pin");
        ASSERT_EQ(pins.size(), s.island(i).GetVertNB());
        for (unsigned k = 0; k < pins.size(); ++k)
            EXPECT_EQ(pins[k], k == s.island(i).GetVertSubID(v) ? 1.0 : 0.0) << i << " " << k;
        // Pinning uses up the selection, which is why the Undo further down has to bring the
        // selected flag back together with the pins.
        EXPECT_FALSE(s.mesh().GetVert(v).flags & kSelected);
    }
    s.Undo();
    // There was no Pin entry before the task, so Undo has to take the entry away; a list of zeros
    // would not be the earlier state.
    EXPECT_FALSE(s.island(0).Exists("Pin"));
    EXPECT_TRUE(s.mesh().GetVert(a).flags & kSelected);
    s.Redo();
    ASSERT_TRUE(s.island(1).Exists("Pin"));
    EXPECT_EQ(s.island(1).GetDoubles("Pin")[s.island(1).GetVertSubID(b)], 1.0);
    EXPECT_FALSE(s.mesh().GetVert(a).flags & kSelected);

    // Pinning islands removes their pins, as unpinning them does; "UnPin" of vertices makes zeros.
    s.mesh().GetIsland(1)->SetFlags(s.mesh().GetIsland(1)->GetFlags() | kSelected);
    s.Run("Island", "Pin");
    // Island 0 is not selected, so its pins stay while those of the selected island go.
    EXPECT_TRUE(s.island(0).Exists("Pin"));
    EXPECT_FALSE(s.island(1).Exists("Pin"));
    s.Run("Vertex", "UnPin");
    // Island 1 has just lost its entry, so UnPin has to make a new one: a 1 x 1 grid has four
    // vertices and gets four zeros.
    ASSERT_TRUE(s.island(1).Exists("Pin"));
    EXPECT_EQ(s.island(1).GetDoubles("Pin"), std::vector<double>(s.island(1).GetVertNB(), 0.0));

    // Unknown modes change nothing; other types raise.
    const std::vector<unsigned> before = s.EdgeFlags();
    // Modes are told apart by case: "pin" is unknown and leaves the edges alone without an error.
    // EdgeH is a known mode, but it raises when given with Vertex.
    EXPECT_FALSE(COrmundAPI::HasError(s.Run("Vertex", "pin")));
    EXPECT_EQ(s.EdgeFlags(), before);
    EXPECT_THROW(s.Run("Polygon", "Pin"), CCodeEx);
    EXPECT_THROW(s.Run("Vertex", "EdgeH"), CCodeEx);
}

TEST(ConstrainTask, EdgeModes) {
    SEngine s(QuadGrid(2, 2));
    // No selected island: every edge of every shown island.
    s.Run("Island", "EdgeH");
    // The mask 0x300 keeps the bits of both constraints, so equality with one of them also shows
    // that the other is clear.
    for (unsigned e = 0; e < s.mesh().GetEdgeNB(); ++e)
        EXPECT_EQ(s.mesh().GetEdge(e).flags & 0x300u, kEdgeConstrainedH) << e;
    s.mesh().GetEdge(0).flags |= kSelected;
    s.Run("Edge", "EdgeV");
    // Edge 0 was constrained to H by the run before, so V has to replace H and not join it.
    EXPECT_EQ(s.mesh().GetEdge(0).flags & 0x302u, kEdgeConstrainedV);
    EXPECT_EQ(s.mesh().GetEdge(1).flags & 0x300u, kEdgeConstrainedH);
    s.Run("Vertex", "UnConstrainAllEdges");
    for (unsigned e = 0; e < s.mesh().GetEdgeNB(); ++e)
        EXPECT_EQ(s.mesh().GetEdge(e).flags & 0x300u, 0u);
    // One Undo takes back one task, so edge 0 returns to V, the state between the last two runs.
    s.Undo();
    EXPECT_EQ(s.mesh().GetEdge(0).flags & 0x300u, kEdgeConstrainedV);
}

TEST(ConstrainTask, AutoEdgeFamiliesOfAGrid) {
    SEngine s(QuadGrid(3, 2));
    s.Run("Vertex", "AutoEdgeHV");
    for (unsigned e = 0; e < s.mesh().GetEdgeNB(); ++e) {
        const CEdgeUV& edge = s.mesh().GetEdge(e);
        const CVector3 d = edge.GetVector(false);
        // The expected family comes from the edge's larger extent, and the absolute values make
        // its direction irrelevant: (1, 0) and (-1, 0) both give H, (0, 1) gives V. Diagonal edges
        // must stay free.
        const unsigned want = (edge.flags & kEdgeDiagonal) ? 0u
                              : std::fabs(d.x) > std::fabs(d.y) ? kEdgeConstrainedH
                                                                : kEdgeConstrainedV;
        EXPECT_EQ(edge.flags & 0x300u, want) << "edge " << e;
    }
}

} // namespace NOMD::test
