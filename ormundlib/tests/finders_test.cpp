// The seam finders of the Select task on boxes, grids and spheres, through the finder steps of the
// working sets.

#include "EngineTestUtil.h"
#include "SeamTestUtil.h"
#include "ormundlib/params/CTaskSelectParams.h"
#include "ormundlib/progress/CProgress.h"
#include "ormundlib/selection/DiskCut.h"
#include "ormundlib/selection/SeamFinders.h"
#include "ormundlib/util/CEx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace NOMD;
using namespace NOMD::test;

namespace {

// A box of 2 x 2 quads per face: 12 box edges of two segments each.
SSoup SplitBox() {
    SSoup s = QuadSphere(2);
    for (CVector3& p : s.positions)
        p = p * (1 / std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}));
    return s;
}

// A sphere of quads stretched four times along x.
SSoup ElongatedBlob(unsigned n = 4) {
    SSoup blob = QuadSphere(n);
    for (CVector3& p : blob.positions)
        p.x *= 4;
    return blob;
}

// The edges (mesh ids) cut every island into disks.
bool CutsIntoDisks(CMultiMeshUV& m, const std::vector<unsigned>& edges) {
    for (unsigned i = 0; i < m.GetIslandNB(); ++i) {
        const CSubMesh& island = *m.GetUpdatedIsland(i);
        CSubMesh::IDs cuts;
        for (const unsigned e : edges)
            if (const unsigned sub = island.GetEdgeSubID(e); sub != kNoID)
                cuts.push_back(sub);
        if (CountNonDiskPieces(island, cuts) != 0)
            return false;
    }
    return true;
}

bool OnBoxEdge(const CMultiMeshUV& m, unsigned e) {
    const auto onEdge = [](const CVector3& p) {
        return (std::fabs(std::fabs(p.x) - 1) < 1e-9) + (std::fabs(std::fabs(p.y) - 1) < 1e-9) +
                   (std::fabs(std::fabs(p.z) - 1) < 1e-9) >=
               2;
    };
    return onEdge(m.GetVert(m.GetEdge(e).origin).GetXYZ()) && onEdge(m.GetVert(m.GetEdge(e).dest).GetXYZ());
}

// The request: the finder's table with its members, and the top-level members.
CTaskSelectParams Request(const std::string& finder, const std::vector<std::pair<std::string, CRef>>& members,
                          const std::vector<int>& ids = {}) {
    CRef r(VT_TABLE, none);
    r->Add("PrimType", CRef(std::string("Edge"), none));
    r->Add(finder, CRef(VT_TABLE, none));
    for (const auto& [name, value] : members)
        r->Add(name, value);
    if (!ids.empty())
        r->Add("IDs", CRef(ids, none));
    return CTaskSelectParams(*r);
}

std::vector<unsigned> Find(CMultiMeshUV& m, const CTaskSelectParams& request, bool vertices = false,
                           IProgressSink* sink = nullptr) {
    CProgress progress(sink);
    std::vector<unsigned> out;
    EXPECT_TRUE(RunFinderStep(vertices ? VertexFinderSteps() : EdgeFinderSteps(), out, progress, m, request));
    EXPECT_EQ(std::set<unsigned>(out.begin(), out.end()).size(), out.size()) << "every id once";
    return out;
}

} // namespace

TEST(SeamFinders, BakingOnABoxGivesItsBoxEdges) {
    CMultiMeshUV m;
    Build(m, SplitBox());
    SProgressRecorder sink;
    const std::vector<unsigned> edges = Find(m, Request("Baking", {}), false, &sink);
    EXPECT_EQ(edges.size(), 24u);
    for (const unsigned e : edges)
        EXPECT_TRUE(OnBoxEdge(m, e)) << e;
    EXPECT_EQ(sink.reports.front(), 0);
    EXPECT_EQ(sink.reports.back(), 1);
    // Manufactured and the hard-surface cutter agree on a box; an angle beyond opposite faces sees one patch.
    EXPECT_EQ(std::set<unsigned>(edges.begin(), edges.end()), [&] {
        const auto v = Find(m, Request("Manufactured", {}));
        return std::set<unsigned>(v.begin(), v.end());
    }());
    EXPECT_EQ(Find(m, Request("HardSurfCutter", {})).size(), 24u);
    // An angle beyond opposite faces sees one patch, 100 degrees no sharp fold: nothing found, so the box
    // is opened by the disk completion alone, and never left closed.
    for (const auto& request : {Request("Baking", {{"Baking.Angle", CRef(181.0, none)}}),
                                Request("SharpestEdges", {{"SharpestEdges.Sharpness", CRef(100.0, none)}})}) {
        const std::vector<unsigned> opened = Find(m, request);
        EXPECT_FALSE(opened.empty());
        EXPECT_LT(opened.size(), 24u);
        EXPECT_TRUE(CutsIntoDisks(m, opened));
    }
    // The sharpest edges: the default 0.5 radians finds the folds.
    EXPECT_EQ(Find(m, Request("SharpestEdges", {})).size(), 24u);
}

TEST(SeamFinders, NoShownIslandGivesNothing) {
    CMultiMeshUV m;
    Build(m, SplitBox());
    m.GetIsland(0)->SetFlags(0);
    for (const char* finder : {"Organic", "Baking", "Network", "Segmentation", "TreeSegmentation"}) {
        SProgressRecorder sink;
        EXPECT_TRUE(Find(m, Request(finder, {}), false, &sink).empty()) << finder;
    }
}

TEST(SeamFinders, NetworkSeedsOfTheIslandOnly) {
    CMultiMeshUV m;
    Build(m, Join(QuadGrid(4, 4), QuadGrid(4, 4), CVector3(10, 0, 0)));
    ASSERT_EQ(m.GetIslandNB(), 2u);
    const unsigned a = 0, b = 24, other = 25 + 12; // corners of the first grid, a vertex of the second
    const std::vector<unsigned> edges = Find(m, Request("Network", {}, {int(a), int(b), int(other), 9999}));
    ASSERT_FALSE(edges.empty());
    double length = 0;
    for (const unsigned e : edges) {
        EXPECT_EQ(m.GetEdgeIslandMap()[e].island, m.GetVertIslandMap()[a].island);
        length += m.GetEdge(e).GetLength3D();
    }
    EXPECT_DOUBLE_EQ(length, 8.0) << "corner to corner along the grid";
    // One seed per island: nothing to join.
    EXPECT_TRUE(Find(m, Request("Network", {}, {int(a), int(other)})).empty());
    // The same with the seeds selected, and the seed test of the working sets.
    m.GetVert(a).flags |= MeshFlags::kSelected;
    m.GetVert(b).flags |= MeshFlags::kSelected;
    EXPECT_EQ(Find(m, Request("Network", {{"Network.UseVertSel", CRef(true, none)}})).size(), edges.size());
    EXPECT_EQ(Find(m, Request("DevTest", {{"DevTest.UseVertSel", CRef(true, none)}})).size(), edges.size());
}

TEST(SeamFinders, NonFiniteParametersAreRefused) {
    CMultiMeshUV m;
    Build(m, SplitBox());
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Network", "Network.LoopFactor"},
        {"Baking", "Baking.Angle"},
        {"Manufactured", "Manufactured.MinPatchRatio"},
        {"SharpestEdges", "SharpestEdges.Sharpness"},
        {"ExtremitiesFinder", "ExtremitiesFinder.T0"},
        {"Segmentation", "Segmentation.GaussWeight"},
    };
    for (const auto& [finder, key] : cases)
        for (const double bad : {nan, inf}) {
            CProgress progress;
            std::vector<unsigned> out{7};
            const bool vertices = finder == "ExtremitiesFinder";
            EXPECT_THROW(RunFinderStep(vertices ? VertexFinderSteps() : EdgeFinderSteps(), out, progress, m,
                                       Request(finder, {{key, CRef(bad, none)}})),
                         CEx)
                << key;
        }
}

TEST(SeamFinders, ExtremitiesOfAnElongatedBlob) {
    CMultiMeshUV m;
    Build(m, ElongatedBlob());
    const std::vector<unsigned> tips =
        Find(m, Request("ExtremitiesFinder", {{"ExtremitiesFinder.ApplyUV", CRef(true, none)}}), true);
    ASSERT_GE(tips.size(), 2u);
    // The two ends of the long axis are among them.
    double lo = 0, hi = 0;
    for (const unsigned v : tips) {
        lo = std::min(lo, m.GetVert(v).GetXYZ().x);
        hi = std::max(hi, m.GetVert(v).GetXYZ().x);
    }
    EXPECT_LT(lo, -3.5);
    EXPECT_GT(hi, 3.5);
    // The contracted shape went into the UVs: thin, much shorter than the blob across.
    double spread = 0;
    for (unsigned v = 0; v < m.GetVertNB(); ++v)
        spread = std::max(spread, std::hypot(m.GetVert(v).GetUVW().y, m.GetVert(v).GetUVW().z));
    EXPECT_LT(spread, 0.5);

    // A flat grid does not contract: no tips and the UVs stay.
    CMultiMeshUV flat;
    Build(flat, QuadGrid(3, 3));
    const CVector3 uv = flat.GetVert(5).GetUVW();
    EXPECT_TRUE(
        Find(flat, Request("ExtremitiesFinder", {{"ExtremitiesFinder.ApplyUV", CRef(true, none)}}), true)
            .empty());
    EXPECT_EQ(flat.GetVert(5).GetUVW(), uv);
}

TEST(SeamFinders, SegmentationAndTreeCutAnElongatedBlob) {
    CMultiMeshUV m;
    Build(m, ElongatedBlob());
    EXPECT_FALSE(Find(m, Request("Segmentation", {{"Segmentation.PatchNum", CRef(3, none)}})).empty());
    // From the ends, one level, outline: the borders of the two end regions; the large blob is
    // contracted as a coarse copy.
    for (const unsigned n : {4u, 28u}) {
        SCOPED_TRACE(n);
        CMultiMeshUV blob;
        Build(blob, ElongatedBlob(n));
        const std::vector<unsigned> ends =
            Find(blob, Request("TreeSegmentation", {{"TreeSegmentation.SelDepth", CRef(1, none)},
                                                    {"TreeSegmentation.LoD", CRef(2, none)}}));
        ASSERT_FALSE(ends.empty());
        double lo = 0, hi = 0;
        for (const unsigned e : ends) {
            EXPECT_EQ(blob.GetEdge(e).GetTriNB(), 2u);
            const double x = blob.GetVert(blob.GetEdge(e).origin).GetXYZ().x;
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        EXPECT_LT(lo, -1);
        EXPECT_GT(hi, 1);
    }
}

TEST(SeamFinders, ClosedSurfacesEndInDisks) {
    // A finder that finds nothing on a closed surface warns and leaves the cut of the disk completion:
    // Manufactured sees one smooth patch on a sphere and no handle, the tree finder selects no segment
    // at its defaults, the network has no seeds. On a torus, Manufactured cuts the handle itself.
    struct SCase {
        const char* name;
        SSoup soup;
        std::string finder;
        bool warns;
    };
    const std::vector<SCase> cases = {
        {"sphere", QuadSphere(6), "Manufactured", true},
        {"sphere", QuadSphere(6), "TreeSegmentation", true},
        {"sphere", QuadSphere(6), "Network", true},
        {"torus", Torus(24, 12), "Manufactured", false},
        {"torus", Torus(24, 12), "TreeSegmentation", true},
        {"torus", Torus(24, 12), "Network", true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.finder);
        COrmundAPI api;
        ImportInto(api, SoupArrays(c.soup));
        CRef select(VT_TABLE, none);
        select->Add("PrimType", CRef(std::string("Edge"), none));
        select->Add(c.finder, CRef(VT_TABLE, none));
        select->Add("Select", CRef(true, none));
        const CRef result = api.Do("Select", select);
        ASSERT_FALSE(COrmundAPI::HasError(result)) << COrmundAPI::GetErrorString(result);
        EXPECT_EQ(COrmundAPI::HasWarning(result), c.warns);
        if (c.warns) {
            EXPECT_NE(COrmundAPI::GetWarningString(result).find("found no seam on island(s) 0"),
                      std::string::npos)
                << COrmundAPI::GetWarningString(result);
        }
        CMultiMeshUV& m = EngineOf(api).GetUpdatedMesh();
        std::vector<unsigned> edges;
        for (unsigned e = 0; e < m.GetEdgeNB(); ++e)
            if (m.GetEdge(e).flags & MeshFlags::kSelected)
                edges.push_back(e);
        EXPECT_FALSE(edges.empty());
        EXPECT_TRUE(CutsIntoDisks(m, edges));
        // Cut along them, the mesh falls into islands that are all disks.
        CProgress progress;
        m.CutOrWeldEdges(progress, edges, true);
        for (unsigned i = 0; i < m.GetIslandNB(); ++i)
            EXPECT_EQ(CountNonDiskPieces(*m.GetUpdatedIsland(i), {}), 0u) << "island " << i;
    }
    // Thirty closed parts: the warning names the first twenty.
    SSoup parts = QuadSphere(2);
    for (unsigned k = 1; k < 30; ++k)
        parts = Join(parts, QuadSphere(2), CVector3(3.0 * k, 0, 0));
    COrmundAPI api;
    ImportInto(api, SoupArrays(parts));
    CRef select(VT_TABLE, none);
    select->Add("PrimType", CRef(std::string("Edge"), none));
    select->Add("Network", CRef(VT_TABLE, none));
    select->Add("Select", CRef(true, none));
    const std::string warning = COrmundAPI::GetWarningString(api.Do("Select", select));
    EXPECT_NE(
        warning.find(
            "island(s) 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 and 10 more"),
        std::string::npos)
        << warning;
}
