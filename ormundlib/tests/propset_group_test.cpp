// Property sets over triangle groups, the island-group tree and the island-or-group handle.

#include "IslandTestUtil.h"
#include "ormundlib/islands/CSubMeshGroup.h"
#include "ormundlib/islands/CSubMeshPropSet.h"
#include "ormundlib/islands/SIslandOrGroup.h"
#include "ormundlib/math/MathConst.h"
#include "ormundlib/transform/CTransform2.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace NOMD;
using namespace NOMD::test;

namespace {

// Exercises three layers built on mesh islands: property sets that measure a chosen group of
// triangles, a tree of groups that refer to islands by index, and a handle that treats an island
// and a group alike. Triangle sets are first split into side-connected groups, and each group
// becomes one property set that follows vertex moves. Group values are summed from the islands and
// child groups below them, so an edit at the bottom shows at the root. The fixtures are small
// grids whose areas, boxes and outlines can be worked out by hand.
std::vector<unsigned> Sorted(std::vector<unsigned> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// A pentagon (three triangles in a fan) and, apart, two triangles that share one vertex.
CMultiMeshUV FanAndBowtie() {
    CMultiMeshUV m;
    CProgress progress;
    // The qualified call runs the base class build, and the split into islands is then requested
    // separately. The pentagon yields triangles 0 to 2 and the bowtie triangles 3 and 4, which
    // meet only at vertex 7.
    m.CMeshUV::Build(progress,
                     {{0, 0, 0},
                      {2, 0, 0},
                      {3, 1, 0},
                      {1, 2, 0},
                      {-1, 1, 0},
                      {10, 0, 0},
                      {11, 0, 0},
                      {11, 1, 0},
                      {12, 1, 0},
                      {12, 2, 0}},
                     Loops({{0, 1, 2, 3, 4}, {5, 6, 7}, {7, 8, 9}}));
    m.PartitionTriangles();
    return m;
}

TEST(PropertySets, Partition) {
    CMultiMeshUV m = FanAndBowtie();
    ASSERT_EQ(m.GetTriNB(), 5u);
    std::vector<unsigned> pentagon;
    m.GetPoly(0).GetTriIDs(pentagon);
    ASSERT_EQ(pentagon.size(), 3u);
    // The outer two fan triangles: the one without a side on the boundary between them is the middle.
    unsigned middle = kNoID;
    for (const unsigned t : pentagon) {
        unsigned inner = 0;
        // Counts the sides shared with another triangle. Along the fan the counts are 1, 2 and 1,
        // so only the middle triangle reaches 2.
        for (unsigned k = 0; k < 3; ++k)
            inner += m.GetTri(t).GetEdge(k).GetTriNB() == 2;
        if (inner == 2)
            middle = t;
    }
    ASSERT_NE(middle, kNoID);
    std::vector<unsigned> outer;
    for (const unsigned t : pentagon)
        if (t != middle)
            outer.push_back(t);

    struct SCase {
        const char* name;
        CMultiMeshUV::TriSet set;
        std::vector<unsigned> groupSizes;
    };
    // Triangles belong together only across a shared side. The outer fan triangles have just the
    // fan's apex in common once the middle one is left out, so they form two groups. ID 77 lies
    // beyond the five triangles and is ignored.
    const std::vector<SCase> cases = {
        {"empty", {}, {}},
        {"shared vertex only", {3, 4}, {1, 1}},
        {"outer fan triangles", {outer[0], outer[1]}, {1, 1}},
        {"whole pentagon", {pentagon[0], pentagon[1], pentagon[2]}, {3}},
        {"out of range ids dropped", {3, 77}, {1}},
    };
    for (const SCase& c : cases) {
        std::vector<std::vector<unsigned>> groups;
        m.PartitionTriangleSet(c.set, groups);
        std::vector<unsigned> sizes;
        for (const auto& g : groups)
            sizes.push_back(unsigned(g.size()));
        EXPECT_EQ(sizes, c.groupSizes) << c.name;
        const CRef table = m.CreatePropSetTable(c.set);
        EXPECT_EQ(table->GetTable().Size(), c.groupSizes.size()) << c.name;
    }

    // Both groups of the bowtie list the shared vertex; the fan polygon is listed by one group only.
    std::vector<CSubMeshPropSet> sets;
    m.CreatePropSets({3, 4}, sets);
    ASSERT_EQ(sets.size(), 2u);
    for (const CSubMeshPropSet& s : sets)
        EXPECT_NE(s.GetVertSubID(7), kNoID);
    // The output vector is replaced, not extended: it held two sets before and holds two again.
    // Both new sets contain a triangle of the same pentagon, yet their polygon counts add up to 1.
    m.CreatePropSets({outer[0], outer[1]}, sets);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].GetPolyNB() + sets[1].GetPolyNB(), 1u);

    // In a mesh without triangles every ID is out of range, so no group results.
    CMultiMeshUV none;
    std::vector<std::vector<unsigned>> groups;
    none.PartitionTriangleSet({0, 1}, groups);
    EXPECT_TRUE(groups.empty());
}

TEST(PropertySets, AnswerLikeAnIsland) {
    CMultiMeshUV sphere;
    Build(sphere, QuadSphere(2));
    CMultiMeshUV::TriSet all;
    for (unsigned t = 0; t < sphere.GetTriNB(); ++t)
        all.insert(t);
    std::vector<CSubMeshPropSet> sets;
    sphere.CreatePropSets(all, sets);
    ASSERT_EQ(sets.size(), 1u);
    const CSubMeshPropSet& whole = sets[0];
    // Both lists are sorted first because only their content has to agree, not their order.
    EXPECT_EQ(Sorted(whole.GetTriIDs()), Sorted(sphere.GetIslandTris()[0]));
    EXPECT_FALSE(whole.HasFrontier());
    EXPECT_TRUE(whole.IsWholeIsland());
    EXPECT_TRUE(whole.GetVertsOnOpening().empty());
    EXPECT_NEAR(whole.GetDouble("Surf3D"), Island(sphere, 0).GetDouble("Surf3D"), 1e-12);
    EXPECT_TRUE(whole.GetDoubles("TrisS").empty()); // not computed for sets

    // Half of the triangles around one vertex: its fan leaves the set.
    const CVertexUV& pole = sphere.GetVert(0);
    ASSERT_TRUE(pole.IsInterior());
    CMultiMeshUV::TriSet part;
    for (unsigned i = 0; i < pole.GetTriNB() / 2; ++i)
        part.insert(pole.GetTriID(i));
    sphere.CreatePropSets(part, sets);
    ASSERT_EQ(sets.size(), 1u);
    const CSubMeshPropSet& half = sets[0];
    EXPECT_TRUE(half.HasFrontier());
    EXPECT_FALSE(half.IsWholeIsland());
    // Vertex 0 is interior in the mesh but not in the set: what counts is whether the set holds
    // the whole fan around it.
    EXPECT_FALSE(half.IsVertInterior(half.GetVertSubID(0)));
    EXPECT_TRUE(half.IsVertOnFrontier(half.GetVertSubID(0)));
    CMVector<6, unsigned> tris;
    half.GetVertTriIDs(half.GetVertSubID(0), tris);
    // Only triangles of the set are listed around the vertex, not the full fan that the mesh
    // knows.
    EXPECT_EQ(tris.size(), part.size());
    unsigned frontier = 0, twoSided = 0;
    for (unsigned e = 0; e < half.GetEdgeNB(); ++e) {
        frontier += half.IsFrontierEdge(e);
        twoSided += half.GetEdge(e).GetTriNB() == 2 && half.IsFrontierEdge(e);
    }
    EXPECT_EQ(twoSided, frontier); // on a closed sphere every frontier edge of the set has two triangles
    const std::vector<unsigned>& opening = half.GetVertsOnOpening();
    // The frontier of this wedge is one closed loop, which has as many vertices as edges.
    EXPECT_EQ(opening.size(), frontier);
    EXPECT_EQ(&half.GetRealSubMesh(), sphere.GetUpdatedIsland(0));

    std::vector<CVector2> outline;
    // A property set only answers questions about its triangles. Calls for an outline, an upgrade,
    // an integration, a frontier box or an opening edge are refused with an exception.
    EXPECT_THROW(half.GetOutline(outline), CCodeEx);
    CSubMeshPropSet& writable = sets[0];
    EXPECT_THROW(writable.Upgrade(), CCodeEx);
    EXPECT_THROW(half.Integrate(0, true), CCodeEx);
    EXPECT_THROW(half.CompFrontierBBox(), CCodeEx);
    EXPECT_THROW(half.FindOpeningEdgeSubID({}), CCodeEx);
    // A set created without triangles has nothing to answer from, so even a simple query throws.
    const CSubMeshPropSet empty(&sphere.Set("Islands"));
    EXPECT_THROW(empty.HasFrontier(), CCodeEx);
}

TEST(PropertySets, AreToldOfMovesWhileTheyExist) {
    CMultiMeshUV m;
    Build(m, QuadGrid(2, 1));
    CRef table = m.CreatePropSetTable({0, 1});
    // The reference points into the table, so it is valid only while the table is held, which ends
    // further down when the reference is reset.
    auto& set = dynamic_cast<CSubMeshPropSet&>(table->Set("0"));
    const double before = set.GetDouble("SurfUV");
    // The area has already been read once, so a changed second value shows that the move reached
    // the set and its stored result was renewed.
    m.GetVert(set.GetVertIDs()[0]).SetUVW(CVector3(-5, -5, 0));
    EXPECT_NE(set.GetDouble("SurfUV"), before);

    // A copy registers once; the last one gone leaves nothing registered.
    {
        CSubMeshPropSet copy(set);
        // Assigning to a copy that is already registered must leave it registered, which the move
        // below checks by reading the copy's area again.
        copy = set;
        const double moved = copy.GetDouble("SurfUV");
        m.GetVert(set.GetVertIDs()[0]).SetUVW(CVector3(-9, -9, 0));
        EXPECT_NE(copy.GetDouble("SurfUV"), moved);
    }
    table = CRef();
    EXPECT_NO_THROW(m.GetVert(0).SetUVW(CVector3(1, 1, 0)));

    // A set that outlives its mesh is destroyed safely.
    std::vector<CSubMeshPropSet> sets;
    {
        // The mesh is declared in the inner block so that it is destroyed first, while the set
        // made from it is still in the outer vector.
        CMultiMeshUV gone;
        Build(gone, QuadGrid(1, 1));
        gone.CreatePropSets({0}, sets);
    }
    sets.clear();
}

// root: islands 0, 1; A (island 2) with child B (island 3); C empty.
struct STree {
    CMultiMeshUV mesh;
    // These pointers own nothing. The groups live in the tree under the mesh's root group, so a
    // pointer is dead once its group has been removed from that tree.
    CSubMeshGroup* root;
    CSubMeshGroup* A;
    CSubMeshGroup* B;
    CSubMeshGroup* C;

    STree() {
        // The join order fixes the island indices: 0 and 1 are unit quads in the lower row, 2 is
        // the two-quad strip at y = 5 and 3 is the unit quad to its right.
        Build(mesh, Join(Join(QuadGrid(1, 1), QuadGrid(1, 1), CVector3(5, 0, 0)),
                         Join(QuadGrid(2, 1), QuadGrid(1, 1), CVector3(5, 0, 0)), CVector3(0, 5, 0)));
        root = dynamic_cast<CSubMeshGroup*>(&mesh.Set("RootGroup"));
        A = AddChild(*root, "A");
        B = AddChild(*A, "B");
        C = AddChild(*root, "C");
        root->SetInts("IslandIDs") = {0, 1};
        A->SetInts("IslandIDs") = {2};
        B->SetInts("IslandIDs") = {3};
    }

    static CSubMeshGroup* AddChild(CSubMeshGroup& parent, const char* name) {
        // Ownership passes from the unique pointer to the counted reference. The tree stores this
        // same object, so the raw pointer returned stays usable after the local reference is gone.
        CRef child(std::make_unique<CSubMeshGroup>(&parent).release());
        parent.Add(std::string("Children.") + name, child);
        return dynamic_cast<CSubMeshGroup*>(child.GetPtr());
    }
};

TEST(IslandGroups, TreeOperations) {
    struct SCase {
        const char* name;
        void (*edit)(STree&);
        std::vector<int> rootIDs, aIDs, bIDs;
        std::vector<std::string> rootChildren;
    };
    // The second argument of a removal says whether the island goes to the group's parent. The
    // root has no parent, so island 0 stays there although the call returns true. Dissolving A
    // appends its island and its child B to the root and leaves A itself in place, now empty.
    const std::vector<SCase> cases = {
        {"remove from the root to its parent",
         [](STree& t) { EXPECT_TRUE(t.root->RemoveIsland(0, true)); },
         {0, 1},
         {2},
         {3},
         {"A", "C"}},
        {"remove below",
         [](STree& t) { EXPECT_TRUE(t.root->RemoveIsland(3, false)); },
         {0, 1},
         {2},
         {},
         {"A", "C"}},
        {"remove an unknown island",
         [](STree& t) { EXPECT_FALSE(t.root->RemoveIsland(9, true)); },
         {0, 1},
         {2},
         {3},
         {"A", "C"}},
        {"hand a list to the parent, last first",
         [](STree& t) {
             t.A->SetInts("IslandIDs") = {2, 4, 5};
             // The list passed in is the very member that the call empties. Going from last to
             // first appends 5, 4 and 2 to the root's {0, 1}.
             t.A->RemoveIslands(t.A->GetInts("IslandIDs"), true);
         },
         {0, 1, 5, 4, 2},
         {},
         {3},
         {"A", "C"}},
        {"remove empty children",
         [](STree& t) { t.root->RemoveEmptyChildren(true); },
         {0, 1},
         {2},
         {3},
         {"A"}},
        {"dissolve", [](STree& t) { t.A->Dissolve(); }, {0, 1, 2}, {}, {3}, {"A", "C", "B"}},
        {"dissolve the root", [](STree& t) { t.root->Dissolve(); }, {0, 1}, {2}, {3}, {"A", "C"}},
    };
    for (const SCase& c : cases) {
        // Each case gets a fresh tree, since the edits change it for good.
        STree t;
        c.edit(t);
        EXPECT_EQ(t.root->GetInts("IslandIDs"), c.rootIDs) << c.name;
        EXPECT_EQ(t.A->GetInts("IslandIDs"), c.aIDs) << c.name;
        EXPECT_EQ(t.B->GetInts("IslandIDs"), c.bIDs) << c.name;
        std::vector<std::string> names;
        const CTable& children = t.root->GetTable("Children");
        for (std::size_t i = 0; i < children.Size(); ++i)
            names.push_back(children.GetNameAt(i));
        EXPECT_EQ(names, c.rootChildren) << c.name;
    }

    // An emptied A stays until the next pass removes it; a dissolved child of the same name replaces
    // the parent's entry.
    STree t;
    t.A->SetInts("IslandIDs").clear();
    t.B->SetInts("IslandIDs").clear();
    // B is empty and goes in this pass, but A still counts as filled because of that child.
    t.root->RemoveEmptyChildren(true);
    EXPECT_NE(t.root->GetChild("A", false), nullptr);
    t.root->RemoveEmptyChildren(true);
    EXPECT_EQ(t.root->GetChild("A", false), nullptr);

    STree same;
    CSubMeshGroup* inner = STree::AddChild(*same.A, "C");
    // Index 9 matches no island of the mesh and serves only as content, since groups hold plain
    // numbers.
    inner->SetInts("IslandIDs") = {9};
    same.A->Dissolve();
    EXPECT_EQ(same.root->GetChild("C", false), inner);
    EXPECT_EQ(inner->GetParentGroup(), same.root);
}

TEST(IslandGroups, QueriesAndAggregates) {
    STree t;
    EXPECT_EQ(t.root->GetParentGroup(), nullptr);
    EXPECT_EQ(t.B->GetParentGroup(), t.A);
    EXPECT_EQ(t.root->GetChild("B", true), t.B);
    EXPECT_EQ(t.root->GetChild("B", false), nullptr);
    // Depth counts from the value passed in: the root is at 0, A and C at 1, and B at 2.
    EXPECT_EQ(t.root->GetMaxDepth(0), 2);
    struct SCase {
        int depth;
        std::vector<CSubMeshGroup*> groups;
    };
    // A depth of -1 collects every group with parents before their children. Other depths without
    // a group, here 3 and -2, give an empty list.
    for (const SCase& c : {SCase{0, {t.root}}, SCase{1, {t.A, t.C}}, SCase{2, {t.B}}, SCase{3, {}},
                           SCase{-1, {t.root, t.A, t.B, t.C}}, SCase{-2, {}}}) {
        std::vector<CSubMeshGroup*> out;
        t.root->GetGroupsAtDepth(out, c.depth);
        EXPECT_EQ(out, c.groups) << c.depth;
    }

    // Sums of the islands and of the children, at every read.
    EXPECT_DOUBLE_EQ(t.B->GetDouble("SurfUV"), 1);
    // A adds its own strip of area 2 to the 1 of its child B. The root then gets 1 + 1 + 3 = 5.
    EXPECT_DOUBLE_EQ(t.A->GetDouble("SurfUV"), 3);
    EXPECT_DOUBLE_EQ(t.root->GetDouble("Surf3D"), 5);
    EXPECT_EQ(t.A->GetBox3D("BBox3D"), CBox3D(0, 6, 5, 6, 0, 0));
    EXPECT_DOUBLE_EQ(t.C->GetDouble("SurfUV"), 0);
    // An empty group has zero area but an unset box, not a box of size zero at the origin.
    EXPECT_FALSE(t.C->GetBox3D("BBoxUV").GetIsSet());
    t.A->Transform(CScale2(2, 0, 5));
    // Doubling lengths multiplies areas by 4, and the transform also reaches B below A. The root's
    // own two quads keep their area, so the sum is 2 + 12 = 14.
    EXPECT_DOUBLE_EQ(t.root->GetDouble("SurfUV"), 2 + 4 * 3);
    std::vector<CVector2> outline;
    t.A->GetOutline(outline);
    EXPECT_EQ(outline.size(), 6u + 4u); // the openings of islands 2 and 3
}

TEST(IslandOrGroup, HandlesAndCollections) {
    STree t;
    // A handle accepts only an island or a group; another table of the mesh is rejected on
    // construction.
    EXPECT_THROW((void)SIslandOrGroup(&t.mesh.Set("Maps")), CEx);
    const SIslandOrGroup root(t.root);
    EXPECT_TRUE(root.isGroup);
    // A group has no edges of its own, so it answers with fixed values: constrained, symmetry type
    // 0 and zero angles.
    EXPECT_TRUE(root.HasConstrainedEdge());
    EXPECT_EQ(root.GetSymType(), 0);
    EXPECT_EQ(root.GetUVTo3DAngle(CVector3(0, 0, 1)), 0);
    EXPECT_EQ(root.GetFirstEdgeAngle(), 0);

    Island(t.mesh, 1).SetFlags(CSubMesh::kShown | CSubMesh::kSelected);
    Island(t.mesh, 3).SetFlags(CSubMesh::kShown | CSubMesh::kSelected);
    Island(t.mesh, 0).Add("Locked", CRef(1, none)); // not a bool: counts as enabled
    Island(t.mesh, 1).Add("Locked", CRef(false, none));
    t.C->SetBool("TopoStable.Selected") = true;
    // Turns handles into readable labels: a letter for a group and the index for an island, so
    // that an expected order can be written as text.
    const auto names = [&](const std::vector<SIslandOrGroup>& items) {
        std::vector<std::string> out;
        for (const SIslandOrGroup& i : items)
            out.push_back(i.isGroup ? (i.item == t.A   ? "A"
                                       : i.item == t.B ? "B"
                                                       : "C")
                                    : std::to_string(static_cast<CSubMesh*>(i.item)->GetIslandIndex()));
        return out;
    };
    struct SCase {
        bool selectedOnly;
        const char* key;
        bool recursive;
        std::vector<std::string> expected;
    };
    // The islands of a group come before its child groups, and in a recursive walk each child is
    // followed at once by its own content. With a key, items lacking that entry are left out: A
    // and C have no "Locked", and island 1 holds false.
    const std::vector<SCase> cases = {
        {false, "", false, {"0", "1", "A", "C"}},
        {false, "", true, {"0", "1", "A", "2", "B", "3", "C"}},
        {true, "", true, {"1", "3", "C"}}, // unselected A is skipped, its selected island is not
        {false, "Locked", false, {"0"}},
    };
    for (const SCase& c : cases) {
        std::vector<SIslandOrGroup> out;
        root.CollectChildren(out, c.selectedOnly, false, c.key, c.recursive);
        EXPECT_EQ(names(out), c.expected) << c.selectedOnly << c.key << c.recursive;
    }
    std::vector<SIslandOrGroup> out;
    // A handle to an island has no children, even when asked recursively.
    SIslandOrGroup(&Island(t.mesh, 0)).CollectChildren(out, false, false, "", true);
    EXPECT_TRUE(out.empty());
    root.CollectChildren(out, false, false, "", false);
    // The direct children 0, 1, A and C cover the whole mesh, as A brings in islands 2 and 3. C is
    // empty and adds nothing to the box.
    EXPECT_EQ(GetItemsBox3D(out, "BBox3D"), t.mesh.GetBox3D("BBox3D"));
    TransformItems(out, CTransl2(0, 1));
    EXPECT_EQ(t.mesh.GetBox3D("BBoxUV").ymin, 1);

    // A property set is an island handle.
    CRef sets = t.mesh.CreatePropSetTable({0});
    EXPECT_FALSE(SIslandOrGroup(&sets->Set("0")).isGroup);
}

TEST(IslandOrGroup, IslandMeasures) {
    CMultiMeshUV m;
    Build(m, QuadGrid(1, 1));
    CSubMesh& island = Island(m, 0);
    const SIslandOrGroup handle(&island);
    // This measure is not the plain UV area: a unit quad gives 2 here, whereas its "SurfUV" is 1.
    EXPECT_DOUBLE_EQ(handle.GetUVAreaMeasure(), 2);
    EXPECT_FALSE(handle.HasConstrainedEdge());
    const CEdgeUV& first = island.GetEdge(0);
    for (const auto& [origin, angle] :
         {std::pair{CVector3(1, 0, 0), 0.0}, std::pair{CVector3(-1, 0, 0), kPi}}) {
        // The angle runs from the edge's destination to its origin. Placing the origin one unit to
        // the right of the destination therefore gives 0, and one unit to the left gives pi.
        m.GetVert(first.origin).SetUVW(m.GetVert(first.dest).UVW + origin);
        EXPECT_DOUBLE_EQ(handle.GetFirstEdgeAngle(), angle);
    }
    // UVs turned by 30 degrees from the 3D layout seen down z.
    for (unsigned v = 0; v < m.GetVertNB(); ++v) {
        const CVector3 p = m.GetVert(v).XYZ;
        // Resets every vertex, which also discards the shifted one left by the loop above.
        m.GetVert(v).SetUVW(CRot2(kPi / 6, 0, 0).Apply(p));
    }
    // The result is the turn that takes the UVs back to the 3D layout, hence the opposite sign of
    // the rotation just applied.
    EXPECT_NEAR(handle.GetUVTo3DAngle(CVector3(0, 1, 0)), -kPi / 6, 1e-12);
    for (unsigned v = 0; v < m.GetVertNB(); ++v)
        m.GetVert(v).SetUVW(m.GetVert(v).XYZ);
    EXPECT_NEAR(handle.GetUVTo3DAngle(CVector3(0, 1, 0)), 0, 1e-12);
}

} // namespace
