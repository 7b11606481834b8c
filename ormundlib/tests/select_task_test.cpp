// The Select task through the entry object on an imported quad grid: names and undo flags, the
// actions per primitive type, the returned edge selection, and undo of the flags and last edge ids.

#include "EngineTestUtil.h"
#include "SelectionTestUtil.h"
#include "ormundlib/islands/CDataSelect.h"
#include "ormundlib/selection/CTaskSelect.h"

#include <gtest/gtest.h>

namespace NOMD::test {
namespace {

using namespace MeshFlags;
using Entries = std::vector<std::pair<std::string, CRef>>;

CRef Params(const Entries& entries) {
    CRef r(VT_TABLE, none);
    for (const auto& [name, value] : entries)
        r->Add(name, value);
    return r;
}
CRef On() { return CRef(true, none); }
CRef Text(const char* s) { return CRef(std::string(s), none); }
CRef Ints(std::vector<int> v) { return CRef(std::move(v), none); }

struct SEngine {
    COrmundAPI api;
    SEngine() {
        CRef init(VT_TABLE, none);
        init->Add("UndoHistorySize", CRef(10, none));
        api.Do("Init", init);
        EXPECT_FALSE(COrmundAPI::HasError(api.Do("Import", SoupArrays(QuadGrid(3, 3)).Params())));
    }
    CMultiMeshUV& mesh() { return EngineOf(api).GetUpdatedMesh(); }
    CDataSelect& data() { return dynamic_cast<CDataSelect&>(mesh().Set("DataSelect")); }
    CRef Run(const Entries& entries) {
        const CRef r = api.Do("Select", Params(entries));
        EXPECT_FALSE(COrmundAPI::HasError(r)) << COrmundAPI::GetErrorString(r);
        return r;
    }
    // A polygon side, not a diagonal, with two triangles.
    std::vector<int> InnerSides() {
        std::vector<int> ids;
        for (unsigned e = 0; e < mesh().GetEdgeNB(); ++e)
            if (!(mesh().GetEdge(e).flags & kEdgeDiagonal) && mesh().GetEdge(e).GetTriNB() == 2)
                ids.push_back(int(e));
        return ids;
    }
    std::vector<unsigned> EdgeFlags() {
        std::vector<unsigned> f;
        for (unsigned e = 0; e < mesh().GetEdgeNB(); ++e)
            f.push_back(mesh().GetEdge(e).flags);
        return f;
    }
};

} // namespace

TEST(SelectTask, NamesAndUndoFlags) {
    struct SCase {
        Entries entries;
        std::string name;
        int flags;
    };
    const std::vector<SCase> cases = {
        {{}, "Select", 0x4},
        {{{"Select", On()}}, "Select ", 0x4},
        {{{"DeSelect", On()}, {"PrimType", Text("Edge")}}, "Deselect ", 0x204},
        {{{"Highlight", On()}, {"Select", On()}, {"Mirror", On()}}, "Mirror highlight ", 0x4},
        {{{"Highlight", On()}, {"DeSelect", On()}, {"PrimType", Text("Vertex")}}, "Unhighlight ", 0x104},
        {{{"Mirror", On()}, {"PrimType", Text("Triangle")}, {"AutoHideIslands", On()}}, "Mirror ", 0xC04},
        {{{"PrimType", Text("Polygon")}}, "Select", 0x4},
        {{{"PrimType", Text("IslandGroup")}}, "Select", 0x1004},
        {{{"PrimType", Text("Island")}, {"ExtremitiesFinder.ApplyUV", On()}}, "Select", 0x806},
    };
    for (const SCase& c : cases) {
        const CTaskSelect task(Params(c.entries));
        EXPECT_EQ(task.GetString("Name"), c.name);
        EXPECT_EQ(task.GetUndoFlags(), c.flags) << c.name;
    }
}

TEST(SelectTask, UnsupportedTypeRaises) {
    SEngine s;
    const std::vector<unsigned> before = s.EdgeFlags();
    try {
        s.api.Do("Select", Params({{"PrimType", Text("Polygon")}, {"Select", On()}, {"All", On()}}));
        ADD_FAILURE() << "no error";
    } catch (const CCodeEx& e) {
        EXPECT_STREQ(e.what(), "Unsupported primType for select method");
    }
    EXPECT_EQ(s.EdgeFlags(), before);
}

TEST(SelectTask, EdgeActionsLastIdsAndUndo) {
    SEngine s;
    const std::vector<int> sides = s.InnerSides();
    ASSERT_GE(sides.size(), 3u);
    const std::vector<unsigned> before = s.EdgeFlags();

    s.Run({{"PrimType", Text("Edge")}, {"Select", On()}, {"List", On()}, {"IDs", Ints({sides[0], sides[1]})}});
    EXPECT_TRUE(s.mesh().GetEdge(unsigned(sides[0])).flags & kSelected);
    EXPECT_TRUE(s.mesh().GetEdge(unsigned(sides[1])).flags & kSelected);
    EXPECT_EQ(s.data().LastSelectedEdgeID, sides[0]);
    const std::vector<unsigned> afterSelect = s.EdgeFlags();

    // Highlight with select: both bits; the highlighted id is kept apart.
    s.Run({{"PrimType", Text("Edge")}, {"Select", On()}, {"Highlight", On()}, {"List", On()}, {"IDs", Ints({sides[2]})}});
    EXPECT_TRUE(s.mesh().GetEdge(unsigned(sides[2])).HasFlags(kSelected | kHighlighted));
    EXPECT_EQ(s.data().LastHighlightedEdgeID, sides[2]);
    EXPECT_EQ(s.data().LastSelectedEdgeID, sides[0]);

    // "Mirror" toggles: a selected edge is deselected.
    s.Run({{"PrimType", Text("Edge")}, {"Mirror", On()}, {"List", On()}, {"IDs", Ints({sides[0]})}});
    EXPECT_FALSE(s.mesh().GetEdge(unsigned(sides[0])).flags & kSelected);

    // Without ids both last ids end as -1 after a select and a highlight.
    s.Run({{"PrimType", Text("Edge")}, {"Select", On()}, {"All", On()}});
    EXPECT_EQ(s.data().LastSelectedEdgeID, -1);
    for (unsigned e = 0; e < s.mesh().GetEdgeNB(); ++e)
        EXPECT_EQ((s.mesh().GetEdge(e).flags & kSelected) != 0, !(s.mesh().GetEdge(e).flags & kEdgeDiagonal)) << e;

    CDataRepport report;
    COrmund& engine = EngineOf(s.api);
    engine.Undo(report); // the "All"
    engine.Undo(report); // the mirror
    engine.Undo(report); // the highlight
    EXPECT_EQ(s.EdgeFlags(), afterSelect);
    EXPECT_EQ(s.data().LastSelectedEdgeID, sides[0]);
    EXPECT_EQ(s.data().LastHighlightedEdgeID, -1);
    engine.Undo(report);
    EXPECT_EQ(s.EdgeFlags(), before);
    EXPECT_EQ(s.data().LastSelectedEdgeID, -1);
    // Redo puts the flags back, not the ids.
    engine.Redo(report);
    EXPECT_EQ(s.EdgeFlags(), afterSelect);
    EXPECT_EQ(s.data().LastSelectedEdgeID, -1);
}

TEST(SelectTask, TrianglesIslandsGroupsAndReturnedEdges) {
    SEngine s;
    // One triangle of a quad selects the whole quad.
    s.Run({{"PrimType", Text("Triangle")}, {"Select", On()}, {"List", On()}, {"IDs", Ints({0})}});
    std::vector<unsigned> quad;
    s.mesh().GetPoly(s.mesh().GetTri(0).polyID).GetTriIDs(quad);
    ASSERT_EQ(quad.size(), 2u);
    for (unsigned t = 0; t < s.mesh().GetTriNB(); ++t)
        EXPECT_EQ((s.mesh().GetTri(t).flags & kSelected) != 0, t == quad[0] || t == quad[1]) << t;

    s.Run({{"PrimType", Text("Island")}, {"Select", On()}, {"All", On()}});
    EXPECT_TRUE(s.mesh().GetIsland(0)->GetFlags() & kSelected);
    // A group name that does not exist changes nothing and is no error.
    s.Run({{"PrimType", Text("IslandGroup")}, {"Select", On()}, {"Names", CRef(std::vector<std::string>{"nope"}, none)}});

    // The returned edges address each selected side by a polygon and its place in it.
    const std::vector<int> sides = s.InnerSides();
    const CRef r = s.Run({{"PrimType", Text("Edge")}, {"Select", On()}, {"List", On()},
                          {"IDs", Ints({sides[0], sides[1]})}, {"ReturnEdgesSel", On()}});
    const std::vector<int> pairs = r->GetInts("EdgeSelection");
    ASSERT_EQ(pairs.size(), 4u);
    for (std::size_t k = 0; k < pairs.size(); k += 2) {
        const CPolyUV& poly = s.mesh().GetPoly(unsigned(pairs[k]));
        ASSERT_LT(unsigned(pairs[k + 1]), poly.edges.size());
        EXPECT_EQ(int(poly.edges[unsigned(pairs[k + 1])]), sides[k / 2]);
    }

    // Auto-hide with no selected edge shows every island again.
    s.mesh().GetIsland(0)->SetFlags(s.mesh().GetIsland(0)->GetFlags() & ~kVisible);
    s.Run({{"PrimType", Text("Edge")}, {"DeSelect", On()}, {"All", On()}, {"AutoHideIslands", On()}});
    EXPECT_TRUE(s.mesh().GetIsland(0)->GetFlags() & kVisible);
}

} // namespace NOMD::test
