// Loops, rings and triangle collections on quad grids, generated tori and the CGAL demo's quad torus.

#include "IslandTestUtil.h"
#include "SelectionTestUtil.h"
#include "ormundlib/selection/EdgeWalks.h"
#include "ormundlib/value/CVal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numbers>
#include <set>

using namespace NOMD;
using namespace NOMD::test;

namespace {

// A request with the loop entries given; -2 and a negative angle leave them out.
CRef Request(int maxNum = -2, double maxAngle = -1, bool geometry = false) {
    CRef r(VT_TABLE, none);
    if (maxNum != -2)
        r->Add("#Loop.MaxNum int " + std::to_string(maxNum));
    if (maxAngle >= 0) {
        r->Add(std::string("#Loop.MaxAngle double 0"));
        r->SetDouble("Loop.MaxAngle") = maxAngle;
    }
    if (geometry) {
        r->Add(std::string("#Loop.GeometryBased bool"));
        r->Add(std::string("#XYZSpace bool"));
        r->SetBool("Loop.GeometryBased") = true;
        r->SetBool("XYZSpace") = true;
    }
    return r;
}

std::set<unsigned> Sorted(const IdSet& s) { return {s.begin(), s.end()}; }

} // namespace

TEST(EdgeLoop, GridLineLimitsAndBadIds) {
    CMultiMeshUV m;
    BuildRepaired(m, QuadGrid(4, 4));
    // The middle horizontal line y = 2: vertices 10..14.
    const unsigned start = m.GetEdgeID(11, 12);
    std::vector<unsigned> line;
    for (unsigned v = 10; v < 14; ++v)
        line.push_back(m.GetEdgeID(v, v + 1));
    std::sort(line.begin(), line.end());
    struct SCase {
        const char* name;
        CRef request;
        std::size_t size;
    };
    const SCase cases[] = {{"no limits", Request(), 4},       {"topology, limit 9999", Request(9999), 4},
                           {"by geometry, 45 degrees", Request(-2, 45, true), 4}, {"MaxNum 0", Request(0), 1},
                           {"MaxNum 1", Request(1), 3}};
    for (const SCase& c : cases) {
        const std::vector<unsigned> loop = GetEdgeLoop(m, *c.request, start);
        EXPECT_EQ(loop.size(), c.size) << c.name;
        EXPECT_TRUE(std::is_sorted(loop.begin(), loop.end())) << c.name;
        for (const unsigned e : loop)
            EXPECT_TRUE(std::binary_search(line.begin(), line.end(), e)) << c.name << " edge " << e;
    }
    EXPECT_EQ(GetEdgeLoop(m, *Request(), start), line);
    EXPECT_TRUE(GetEdgeLoop(m, *Request(), m.GetEdgeNB()).empty());
    EXPECT_TRUE(GetEdgeLoop(m, *Request(), kNoID).empty());
}

// Four quads along x, bent up about the line x = 2 by the given turn; the loop runs along y = 0.
SSoup BentStrip(double turnDegrees) {
    SSoup s = QuadGrid(4, 1);
    const double t = turnDegrees * std::numbers::pi / 180;
    for (CVector3& p : s.positions)
        if (p.x > 2) {
            const double r = p.x - 2;
            p = turnDegrees == 90 ? CVector3(2, p.y, r) : CVector3(2 + r * std::cos(t), p.y, r * std::sin(t));
        }
    return s;
}

TEST(EdgeLoop, MaxAngleStopsAtTheTurn) {
    struct SCase {
        double turn, maxAngle;
        bool passes;
    };
    // An exact right angle stops a 90-degree limit: cos(pi / 2) is a little above 0.
    const SCase cases[] = {{90, 90, false}, {90, 91, true}, {90, 180, true},
                           {45, 90, true},   {45, 44, false}, {0, 1, true}};
    for (const SCase& c : cases) {
        CMultiMeshUV m;
        BuildRepaired(m, BentStrip(c.turn));
        for (const bool geometry : {false, true}) {
            CRef request = Request(-2, c.maxAngle, geometry);
            const std::vector<unsigned> loop = GetEdgeLoop(m, *request, m.GetEdgeID(0, 1));
            const std::set<unsigned> got(loop.begin(), loop.end());
            const std::string what = "turn " + std::to_string(c.turn) + " limit " + std::to_string(c.maxAngle) +
                                     (geometry ? " by geometry" : " by topology");
            EXPECT_TRUE(got.count(m.GetEdgeID(1, 2))) << what;
            EXPECT_EQ(got.count(m.GetEdgeID(2, 3)) == 1, c.passes) << what;
            if (!c.passes)
                EXPECT_EQ(got.size(), 2u) << what;
            else // past the fold: to the far corner, where the border may turn once more
                EXPECT_TRUE(got.count(m.GetEdgeID(3, 4))) << what;
        }
    }
}

TEST(EdgeLoop, ClosedLoopsListEachEdgeOnce) {
    std::vector<std::pair<std::string, SSoup>> meshes = {{"torus 8x6", Torus(8, 6)}};
    const SSoup demo = ReadOffSoup(std::string(CGAL_MESH_DIR) + "/torus_quad.off");
    ASSERT_FALSE(demo.polygons.empty()) << "torus_quad.off";
    meshes.emplace_back("torus_quad.off", demo);
    for (const auto& [name, soup] : meshes) {
        CMultiMeshUV m;
        BuildRepaired(m, soup);
        // The demo torus is twisted: only its topological loops close.
        for (const bool geometry : {false, name == "torus_quad.off" ? false : true})
            for (unsigned e = 0; e < m.GetEdgeNB(); ++e) {
                if (m.GetEdge(e).flags & MeshFlags::kEdgeDiagonal)
                    continue;
                const std::vector<unsigned> loop = GetEdgeLoop(m, *Request(-2, -1, geometry), e);
                // Each loop closes on itself: every vertex on it meets exactly two of its edges.
                std::map<unsigned, unsigned> degree;
                for (const unsigned id : loop) {
                    EXPECT_FALSE(m.GetEdge(id).flags & MeshFlags::kEdgeDiagonal) << name;
                    ++degree[m.GetEdge(id).origin];
                    ++degree[m.GetEdge(id).dest];
                }
                ASSERT_GE(loop.size(), 3u) << name << " edge " << e;
                for (const auto& [v, d] : degree)
                    EXPECT_EQ(d, 2u) << name << " edge " << e << " vertex " << v;
                // Its loop from any of its edges is the same.
                EXPECT_EQ(GetEdgeLoop(m, *Request(-2, -1, geometry), loop.back()), loop) << name;
            }
    }
}

TEST(EdgeRing, OpenStripClosedTubeAndTriangles) {
    CMultiMeshUV strip;
    BuildRepaired(strip, QuadGrid(3, 1)); // vertices 0..3 below, 4..7 above
    IdSet ring;
    SelectEdgeRing(strip, strip.GetEdgeID(1, 5), ring);
    EXPECT_EQ(Sorted(ring), (std::set<unsigned>{strip.GetEdgeID(0, 4), strip.GetEdgeID(2, 6), strip.GetEdgeID(3, 7)}));
    ring.clear();
    SelectEdgeRing(strip, strip.GetEdgeID(0, 4), ring); // a border edge: one direction only
    EXPECT_EQ(ring.size(), 3u);

    CMultiMeshUV torus;
    BuildRepaired(torus, Torus(8, 6)); // vertex (i, j) is j * 8 + i
    ring.clear();
    const unsigned along = torus.GetEdgeID(0, 1);
    SelectEdgeRing(torus, along, ring);
    EXPECT_EQ(ring.size(), 6u);
    EXPECT_TRUE(ring.count(along)) << "a closed ring comes back to its edge";
    ring.clear();
    SelectEdgeRing(torus, torus.GetEdgeID(0, 8), ring);
    EXPECT_EQ(ring.size(), 8u);

    CMultiMeshUV tris;
    BuildRepaired(tris, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, Loops({{0, 1, 2}, {0, 2, 3}})});
    ring.clear();
    SelectEdgeRing(tris, tris.GetEdgeID(0, 2), ring);
    EXPECT_TRUE(ring.empty());
    SelectEdgeRing(tris, kNoID, ring);
    EXPECT_TRUE(ring.empty());
}

TEST(Collections, PolygonAndVertexTriangles) {
    CMultiMeshUV m;
    BuildRepaired(m, QuadGrid(2, 2)); // four quads, two triangles each
    IdSet tris = {999};
    CollectEdgePolyTris(m, {m.GetEdgeID(1, 4)}, tris); // between the two lower quads
    std::set<unsigned> expected;
    for (const unsigned p : {0u, 1u}) {
        std::vector<unsigned> ids;
        m.GetPoly(p).GetTriIDs(ids);
        expected.insert(ids.begin(), ids.end());
    }
    EXPECT_EQ(Sorted(tris), expected);
    CollectVertTris(m, {0, 8}, tris); // two opposite corners: one quad each, so one or two triangles
    EXPECT_GE(tris.size(), 2u);
    EXPECT_LE(tris.size(), 4u);
    IdSet again;
    CollectVertTrisFromList(m, IdSet{0, 8}, again);
    EXPECT_EQ(Sorted(again), Sorted(tris));
    CollectVertTris(m, {4}, tris);
    std::set<unsigned> atCentre;
    for (unsigned t = 0; t < m.GetTriNB(); ++t)
        for (unsigned k = 0; k < 3; ++k)
            if (m.GetTri(t).GetVertID(k) == 4)
                atCentre.insert(t);
    EXPECT_EQ(Sorted(tris), atCentre);
}
