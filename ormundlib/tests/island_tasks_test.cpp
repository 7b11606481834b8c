// The IslandProperties and IslandGroup tasks through the entry object: merges into the islands'
// and groups' "TopoStable", the group edits, the ids refused before anything changes, and Undo and
// Redo of both.

#include "EngineTestUtil.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/islands/CSubMeshGroup.h"

#include <gtest/gtest.h>

#include <functional>

using namespace NOMD;
using namespace NOMD::test;

namespace {

// Three quads, three islands; every island listed by the root group.
struct SFixture {
    COrmundAPI api;
    SFixture() {
        CRef init(VT_TABLE, none);
        init->Add("UndoHistorySize", CRef(10, none));
        api.Do("Init", init);
        ImportInto(api, SeamedGrid(3, 1, 1));
    }
    COrmund& Engine() { return EngineOf(api); }
    CMultiMeshUV& Mesh() { return Engine().GetMesh(); }
    const CVal& Topo(unsigned i) { return Mesh().GetIsland(i)->Get("TopoStable"); }
    std::string Groups() {
        std::string s;
        GroupText(Mesh().Get("RootGroup"), s);
        return s;
    }
};

CRef Locked() {
    CRef p(VT_TABLE, none);
    p->Add("Pack.Locked", CRef(true, none));
    return p;
}

CRef Params(std::function<void(CVal&)> fill) {
    CRef p(VT_TABLE, none);
    fill(*p);
    return p;
}

} // namespace

TEST(IslandPropertiesTask, MergesIntoTheNamedIslandsAndUndoesIt) {
    SFixture f;
    f.Mesh().GetIsland(0)->Add("TopoStable.Kept", CRef(7, none));
    f.api.Do("IslandProperties", Params([](CVal& p) {
                 p.Add("IslandIDs", CRef(std::vector<int>{0}, none));
                 p.Add("IslandByPolygonIDs", CRef(std::vector<int>{2, 2}, none)); // island 2, twice
                 p.Add("Properties", Locked());
             }));
    EXPECT_TRUE(f.Topo(0).GetBool("Pack.Locked"));
    EXPECT_EQ(f.Topo(0).GetInt("Kept"), 7);
    EXPECT_FALSE(f.Topo(1).Exists("Pack.Locked"));
    EXPECT_TRUE(f.Topo(2).GetBool("Pack.Locked"));

    CDataRepport report;
    ASSERT_TRUE(f.Engine().Undo(report));
    EXPECT_FALSE(f.Topo(0).Exists("Pack.Locked"));
    EXPECT_FALSE(f.Topo(2).Exists("Pack.Locked"));
    EXPECT_EQ(f.Topo(0).GetInt("Kept"), 7);
    ASSERT_TRUE(f.Engine().Redo(report));
    EXPECT_TRUE(f.Topo(0).GetBool("Pack.Locked"));
    EXPECT_TRUE(f.Topo(2).GetBool("Pack.Locked"));
    // The records are copies: changing the mesh afterwards leaves a second undo intact.
    f.Mesh().GetIsland(2)->SetBool("TopoStable.Pack.Locked") = false;
    ASSERT_TRUE(f.Engine().Undo(report));
    ASSERT_TRUE(f.Engine().Redo(report));
    EXPECT_TRUE(f.Topo(2).GetBool("Pack.Locked"));
}

TEST(IslandPropertiesTask, BadIdsChangeNothing) {
    struct SCase {
        const char* key;
        std::vector<int> ids;
        const char* message;
    } cases[] = {
        {"IslandByPolygonIDs", {0, 3}, "Island Properties: Invalid Island ID: 3"}, // the polygon count
        {"IslandByPolygonIDs", {0, -1}, "Island Properties: Invalid Island ID: -1"},
        {"IslandIDs", {0, 3}, "Island Properties: Invalid Island ID: 3"},
        {"IslandIDs", {1, -2}, "Island Properties: Invalid Island ID: -2"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.message);
        SFixture f;
        const CRef p = Params([&](CVal& p) {
            p.Add(c.key, CRef(c.ids, none));
            p.Add("Properties", Locked());
        });
        try {
            f.api.Do("IslandProperties", p);
            ADD_FAILURE() << "accepted";
        } catch (const CEx& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_FALSE(f.Topo(i).Exists("Pack.Locked"));
    }
}

TEST(IslandGroupTask, DefineGroupCases) {
    SFixture f;
    const auto define = [&](std::function<void(CVal&)> fill) {
        f.api.Do("IslandGroup", Params([&](CVal& p) {
                     p.Add("GroupPath", CRef(std::string("RootGroup.Children.A"), none));
                     fill(p);
                 }));
    };
    // Only a path: a new empty group, then the same request leaves it as it is.
    define([](CVal&) {});
    EXPECT_EQ(f.Groups(), "[0 1 2 A[]]");
    EXPECT_EQ(f.Mesh().Get("RootGroup.Children.A").GetParent().GetParent().GetType(), VT_TABLE);
    EXPECT_EQ(dynamic_cast<CSubMeshGroup&>(f.Mesh().Set("RootGroup.Children.A")).GetParentGroup(),
              &f.Mesh().Set("RootGroup"));
    // Transferred islands leave the root and fill the group.
    define([](CVal& p) {
        p.Add("IslandIDs", CRef(std::vector<int>{2}, none));
        p.Add("IslandByPolygonIDs", CRef(std::vector<int>{0}, none));
        p.Add("IDsTransfer", CRef(true, none));
        p.Add("Properties", Locked());
    });
    EXPECT_EQ(f.Groups(), "[1 A[2 0 ]]");
    EXPECT_TRUE(f.Mesh().GetBool("RootGroup.Children.A.TopoStable.Pack.Locked"));
    define([](CVal&) {});
    EXPECT_EQ(f.Groups(), "[1 A[2 0 ]]");
    // An empty list empties the group.
    define([](CVal& p) { p.Add("IslandIDs", CRef(std::vector<int>{}, none)); });
    EXPECT_EQ(f.Groups(), "[1 A[]]");

    CDataRepport report;
    ASSERT_TRUE(f.Engine().Undo(report));
    EXPECT_EQ(f.Groups(), "[1 A[2 0 ]]");
    ASSERT_TRUE(f.Engine().Redo(report));
    EXPECT_EQ(f.Groups(), "[1 A[]]");
}

TEST(IslandGroupTask, TransferAndProperties) {
    SFixture f;
    f.api.Do("IslandGroup", Params([](CVal& p) {
                 p.Add("GroupPath", CRef(std::string("RootGroup.Children.A"), none));
                 p.Add("IslandIDs", CRef(std::vector<int>{0, 1}, none));
                 p.Add("IDsTransfer", CRef(true, none));
             }));
    f.api.Do("IslandGroup", Params([](CVal& p) {
                 p.Add("GroupPath", CRef(std::string("RootGroup.Children.A.Children.B"), none));
                 p.Add("IslandIDs", CRef(std::vector<int>{1}, none));
                 p.Add("IDsTransfer", CRef(true, none));
             }));
    ASSERT_EQ(f.Groups(), "[2 A[0 B[1 ]]]");
    f.api.Do("IslandGroup", Params([](CVal& p) {
                 p.Add("Mode", CRef(std::string("SetGroupsProperties"), none));
                 p.Add("GroupPaths", CRef(std::vector<std::string>{"RootGroup.Children.A"}, none));
                 p.Add("Properties", Locked());
                 p.Add("Deselect", CRef(true, none));
             }));
    EXPECT_TRUE(f.Mesh().GetBool("RootGroup.Children.A.TopoStable.Pack.Locked"));
    EXPECT_FALSE(f.Mesh().GetBool("RootGroup.Children.A.TopoStable.Selected"));

    const auto transfer = [&](std::vector<int> ids, std::vector<std::string> paths, bool autoDelete) {
        return f.api.Do("IslandGroup", Params([&](CVal& p) {
                            p.Add("Mode", CRef(std::string("TransferToParent"), none));
                            p.Add("IslandIDs", CRef(ids, none));
                            if (!paths.empty())
                                p.Add("GroupPaths", CRef(paths, none));
                            p.Add("AutoDelete", CRef(autoDelete, none));
                        }));
    };
    // An island of the root stays; one of B moves up to A.
    transfer({2, 1}, {}, false);
    EXPECT_EQ(f.Groups(), "[2 A[0 1 B[]]]");
    // The root cannot be dissolved, and a refused request moves nothing.
    EXPECT_THROW(transfer({0}, {"RootGroup.Children.A", "RootGroup"}, false), CEx);
    EXPECT_THROW(transfer({0, -1}, {}, false), CEx);
    EXPECT_EQ(f.Groups(), "[2 A[0 1 B[]]]");
    // Dissolving A hands its islands and B to the root; AutoDelete then removes the empty B.
    transfer({}, {"RootGroup.Children.A"}, true);
    EXPECT_EQ(f.Groups(), "[2 1 0 ]");

    CDataRepport report;
    ASSERT_TRUE(f.Engine().Undo(report));
    EXPECT_EQ(f.Groups(), "[2 A[0 1 B[]]]");
    // Another mode runs nothing, but is still recorded.
    f.api.Do("IslandGroup", Params([](CVal& p) { p.Add("Mode", CRef(std::string("Other"), none)); }));
    EXPECT_EQ(f.Groups(), "[2 A[0 1 B[]]]");
    ASSERT_TRUE(f.Engine().Undo(report));
    EXPECT_EQ(f.Groups(), "[2 A[0 1 B[]]]");
}
