// Working sets of Select requests on quad grids and tori: mode precedence, walks, grow and shrink,
// polygon attributes and the selection volume.

#include "IslandTestUtil.h"
#include "ormundlib/params/CTaskSelectParams.h"
#include "ormundlib/selection/WorkingSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace NOMD;
using namespace NOMD::test;
using namespace NOMD::MeshFlags;

namespace {

using Entries = std::vector<std::pair<std::string, CRef>>;

CTaskSelectParams Request(const Entries& entries) {
    CRef r(VT_TABLE, none);
    for (const auto& [name, value] : entries)
        r->Add(name, value);
    return CTaskSelectParams(*r);
}

CRef On() { return CRef(true, none); }
CRef Ints(std::vector<int> v) { return CRef(std::move(v), none); }

std::multiset<int> Bag(const WorkingSet& s) { return {s.begin(), s.end()}; }

struct SGrid {
    CMultiMeshUV m;
    explicit SGrid(const SSoup& s) {
        Build(m, s);
        m.CutEdges(AllEdgeIDs(m), true);
        m.SortVertEdges();
    }
    int E(unsigned a, unsigned b) const { return int(m.GetEdgeID(a, b)); }
};

} // namespace

TEST(WorkingSets, ModePrecedence) {
    SGrid g(QuadGrid(4, 4)); // vertex (i, j) is 5 j + i
    const unsigned nv = g.m.GetVertNB();
    // "All" before "List"; "List" drops ids outside the mesh.
    EXPECT_EQ(GetVertWorkingSet(g.m, Request({{"All", On()}, {"List", On()}, {"IDs", Ints({3})}})).size(), nv);
    EXPECT_EQ(GetVertWorkingSet(g.m, Request({{"List", On()}, {"IDs", Ints({3, int(nv), -1, 3})}})),
              (WorkingSet{3, 3}));
    EXPECT_EQ(GetIslandWorkingSet(g.m, Request({{"List", On()}, {"IDs", Ints({0, 1})}})), (WorkingSet{0}));
    EXPECT_TRUE(GetTriWorkingSet(g.m, Request({})).empty()) << "no mode, no set";

    // Edges: "Loop" before "ShortestPath"; the loop of the middle line y = 2.
    const CTaskSelectParams loop = Request({{"Loop", CRef(VT_TABLE, none)},
                                            {"ShortestPath", CRef(VT_TABLE, none)},
                                            {"IDs", Ints({g.E(11, 12)})}});
    EXPECT_EQ(Bag(GetEdgeWorkingSet(g.m, loop, {}, {})),
              (std::multiset<int>{g.E(10, 11), g.E(11, 12), g.E(12, 13), g.E(13, 14)}));
    // "Highlighted" before "Parallel": the highlighted edges, which lose their highlight.
    const unsigned h = unsigned(g.E(6, 7));
    g.m.GetEdge(h).flags |= kHighlighted;
    const CTaskSelectParams highlighted =
        Request({{"Highlighted", On()}, {"Parallel", On()}, {"IDs", Ints({g.E(11, 12)})}});
    EXPECT_EQ(GetEdgeWorkingSet(g.m, highlighted, {}, {h}), (WorkingSet{int(h)}));
    EXPECT_FALSE(g.m.GetEdge(h).flags & kHighlighted);
    // "Parallel" alone: the ring of the vertical edge 11-16 across the row of quads.
    const WorkingSet ring = GetEdgeWorkingSet(g.m, Request({{"Parallel", On()}, {"IDs", Ints({g.E(11, 16)})}}), {}, {});
    EXPECT_EQ(Bag(ring), (std::multiset<int>{g.E(10, 15), g.E(12, 17), g.E(13, 18), g.E(14, 19)}));
    // With "Selected" the walks start from the selected edges, not from "IDs".
    EXPECT_EQ(GetEdgeWorkingSet(g.m, Request({{"Parallel", On()}, {"Selected", On()}, {"IDs", Ints({g.E(11, 16)})}}),
                                {}, {})
                  .size(),
              0u);

    // Triangles: "Grow" before "Highlighted"; highlighted triangles come ascending and lose it.
    g.m.GetTri(5).flags |= kHighlighted;
    g.m.GetTri(2).flags |= kHighlighted;
    g.m.GetTri(0).flags |= kSelected;
    EXPECT_NE(GetTriWorkingSet(g.m, Request({{"Grow", On()}, {"Highlighted", On()}})), (WorkingSet{2, 5}));
    EXPECT_EQ(GetTriWorkingSet(g.m, Request({{"Highlighted", On()}})), (WorkingSet{2, 5}));
    EXPECT_TRUE(GetTriWorkingSet(g.m, Request({{"Highlighted", On()}})).empty());
}

TEST(WorkingSets, GrowShrinkAndBorder) {
    SGrid g(QuadGrid(4, 4));
    // One selected edge in the middle of the grid grows by the edges continuing it at both ends.
    const unsigned mid = unsigned(g.E(11, 12));
    EXPECT_EQ(Bag(GetEdgeWorkingSet(g.m, Request({{"Grow", On()}}), {mid}, {})),
              (std::multiset<int>{g.E(10, 11), g.E(12, 13)}));
    EXPECT_EQ(GetEdgeWorkingSet(g.m, Request({{"UnGrow", On()}}), {mid}, {}), (WorkingSet{int(mid)}));
    // A chain of three: only its ends shrink, only its loose ends grow.
    const std::vector<unsigned> chain = {unsigned(g.E(10, 11)), mid, unsigned(g.E(12, 13))};
    EXPECT_EQ(Bag(GetEdgeWorkingSet(g.m, Request({{"UnGrow", On()}}), chain, {})),
              (std::multiset<int>{g.E(10, 11), g.E(12, 13)}));
    EXPECT_EQ(Bag(GetEdgeWorkingSet(g.m, Request({{"Grow", On()}}), chain, {})), (std::multiset<int>{g.E(13, 14)}))
        << "the border end has no continuation";

    // Vertices: the centre grows by its four neighbours and shrinks to itself.
    g.m.GetVert(12).flags |= kSelected;
    // Neighbours across every edge, the diagonals of the quads' triangulation too.
    std::multiset<int> grown = {12};
    for (unsigned k = 0; k < g.m.GetVert(12).GetEdgeNB(); ++k)
        grown.insert(int(g.m.GetVert(12).GetVertID(k)));
    EXPECT_TRUE(grown.count(7) && grown.count(11) && grown.count(13) && grown.count(17));
    EXPECT_EQ(Bag(GetVertWorkingSet(g.m, Request({{"Grow", On()}}))), grown);
    EXPECT_EQ(GetVertWorkingSet(g.m, Request({{"UnGrow", On()}})), (WorkingSet{12}));

    EXPECT_EQ(GetVertWorkingSet(g.m, Request({{"Border", On()}})).size(), 16u);
    EXPECT_EQ(GetEdgeWorkingSet(g.m, Request({{"Border", On()}}), {}, {}).size(), 16u);
    SGrid torus(Torus(6, 4));
    EXPECT_TRUE(GetVertWorkingSet(torus.m, Request({{"Border", On()}})).empty());
    EXPECT_TRUE(GetEdgeWorkingSet(torus.m, Request({{"Border", On()}}), {}, {}).empty());
}

TEST(WorkingSets, PolygonAttributes) {
    SGrid g(QuadGrid(2, 1)); // polygons 0 and 1 share the edge 1-4
    CVal& groups = g.m.Set("PolyGroups");
    groups = CVal(VT_TABLE, none);
    groups.Add("left", Ints({0}));
    groups.Add("both", Ints({0, 1, 7}));
    g.m.SetInts("SmoothingGroupsPolyIDs") = {1, 2};
    g.m.SetInts("MaterialsPolyIDs") = {0, 0};
    g.m.SetStrings("MaterialsNames") = {"wood", "steel"};
    const int shared = g.E(1, 4);
    const auto strings = [](std::vector<std::string> v) { return CRef(std::move(v), none); };

    struct SCase {
        const char* name;
        Entries entries;
        WorkingSet edges;
        std::size_t tris;
    };
    const std::vector<SCase> cases = {
        {"one polygon has no inner edge", {{"PolyGroups", strings({"left"})}}, {}, 2},
        {"unknown names are skipped", {{"PolyGroups", strings({"none", "both"})}}, {shared}, 4},
        {"two values on one edge list it twice", {{"SmoothingGroups", Ints({1, 2})}}, {shared, shared}, 4},
        {"a value of neither polygon", {{"SmoothingGroups", Ints({3})}}, {}, 0},
        {"materials by name, unknown dropped", {{"Materials", strings({"steel", "wood", "glass"})}}, {shared}, 4},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(GetEdgeWorkingSet(g.m, Request(c.entries), {}, {}), c.edges) << c.name;
        EXPECT_EQ(GetTriWorkingSet(g.m, Request(c.entries)).size(), c.tris) << c.name;
    }
    EXPECT_EQ(Bag(GetVertWorkingSet(g.m, Request({{"SmoothingGroups", Ints({2})}}))),
              (std::multiset<int>{1, 2, 4, 5}));
    EXPECT_EQ(GetIslandWorkingSet(g.m, Request({{"PolyGroups", strings({"both"})}})), (WorkingSet{0, 0}));
    // A per-polygon table of the wrong length gives nothing.
    g.m.SetInts("SmoothingGroupsPolyIDs") = {1};
    EXPECT_TRUE(GetEdgeWorkingSet(g.m, Request({{"SmoothingGroups", Ints({1})}}), {}, {}).empty());
}

TEST(WorkingSets, SelectionVolume) {
    SGrid g(QuadGrid(4, 4));
    const auto volume = [](std::vector<double> section, Entries more = {}) {
        Entries e = {{"PyramidalFrustum.Section", CRef(std::move(section), none)},
                     {"PyramidalFrustum.SectionNormal", CRef(CVector3(0, 0, 1), none)},
                     {"PyramidalFrustum.Apex", CRef(CVector3(1.5, 1.5, 100), none)},
                     {"PyramidalFrustum.Height", CRef(1.0, none)},
                     {"XYZSpace", On()}};
        e.insert(e.end(), more.begin(), more.end());
        return Request(e);
    };
    // A square below the grid round the four vertices (1..2, 1..2).
    const std::vector<double> square = {0.5, 0.5, -0.5, 2.5, 0.5, -0.5, 2.5, 2.5, -0.5, 0.5, 2.5, -0.5};
    EXPECT_EQ(GetVertWorkingSet(g.m, volume(square)), (WorkingSet{6, 7, 11, 12}));
    const WorkingSet edges = GetEdgeWorkingSet(g.m, volume(square), {}, {});
    EXPECT_TRUE(std::is_sorted(edges.begin(), edges.end()));
    // The edges with both ends inside, the quad's diagonal too.
    std::multiset<int> inside;
    const std::set<unsigned> corners = {6, 7, 11, 12};
    for (unsigned e = 0; e < g.m.GetEdgeNB(); ++e)
        if (corners.count(g.m.GetEdge(e).origin) && corners.count(g.m.GetEdge(e).dest))
            inside.insert(int(e));
    EXPECT_EQ(inside.size(), 5u);
    EXPECT_EQ(Bag(edges), inside);
    EXPECT_EQ(GetIslandWorkingSet(g.m, volume(square)), (WorkingSet{0}));
    // Sections not in whole triples are refused; the ray caster of this library raises.
    std::vector<double> ragged = square;
    ragged.pop_back();
    EXPECT_THROW(GetVertWorkingSet(g.m, volume(ragged)), CEx);
    EXPECT_THROW(GetEdgeWorkingSet(g.m, volume({0, 0, 0, 1, 0}), {}, {}), CEx);
    EXPECT_THROW(GetVertWorkingSet(g.m, volume(square, {{"Raycast", On()}})), CEx);
}
