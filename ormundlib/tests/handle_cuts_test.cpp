// Handle cuts by front propagation: disks and spheres need none; tori and CGAL's three-holed and
// double tori, cut along what is found, keep no handle, and with their borders joined by the
// cut groups' paths fall apart into disks only.

#include "IslandTestUtil.h"
#include "SelectionTestUtil.h"
#include "ormundlib/engine/COrmund.h"
#include "ormundlib/islands/CDataSym.h"
#include "ormundlib/selection/CutGroups.h"
#include "ormundlib/selection/HandleCuts.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace NOMD;
using namespace NOMD::test;
using namespace NOMD::MeshFlags;

namespace {

const SSeamFactors kNoFactors(0, 0, 0, {}, {});

// Every polygon split into quads at its centre and its edges' midpoints, times over.
SSoup Subdivided(SSoup s, unsigned times) {
    for (unsigned n = 0; n < times; ++n) {
        SSoup out{s.positions, {}};
        std::map<std::pair<unsigned, unsigned>, unsigned> mid;
        const auto midpoint = [&](unsigned a, unsigned b) {
            const auto key = std::minmax(a, b);
            const auto [at, added] = mid.emplace(key, unsigned(out.positions.size()));
            if (added)
                out.positions.push_back((s.positions[a] + s.positions[b]) * 0.5);
            return at->second;
        };
        for (const CMeshUV::VertIDs& poly : s.polygons) {
            CVector3 centre;
            for (unsigned k = 0; k < poly.size(); ++k)
                centre = centre + s.positions[poly[k]] * (1.0 / poly.size());
            const unsigned c = unsigned(out.positions.size());
            out.positions.push_back(centre);
            for (unsigned k = 0; k < poly.size(); ++k) {
                const unsigned prev = poly[(k + poly.size() - 1) % poly.size()], next = poly[(k + 1) % poly.size()];
                out.polygons.push_back(Loop({poly[k], midpoint(poly[k], next), c, midpoint(prev, poly[k])}));
            }
        }
        s = std::move(out);
    }
    return s;
}

struct SShape {
    int euler = 0;
    unsigned borders = 0;
};

// Euler characteristic and border loop count of each island, counted on its own triangles
// (fill-ins left out) so that the islands' hole filling does not hide a border.
std::vector<SShape> IslandShapes(const CMultiMeshUV& m) {
    std::vector<SShape> shapes;
    for (const std::vector<unsigned>& tris : m.GetIslandTris()) {
        std::set<unsigned> verts, edges;
        std::vector<unsigned> border;
        int faces = 0;
        for (const unsigned t : tris) {
            if (m.GetTri(t).flags & kTriFillIn)
                continue;
            ++faces;
            for (const unsigned e : m.GetTri(t).edges)
                edges.insert(e);
        }
        for (const unsigned e : edges) {
            const CEdgeUV& edge = m.GetEdge(e);
            verts.insert(edge.origin);
            verts.insert(edge.dest);
            unsigned own = 0;
            for (unsigned k = 0; k < edge.GetTriNB(); ++k)
                own += !(edge.GetTri(k).flags & kTriFillIn);
            if (own == 1)
                border.push_back(e);
        }
        // Border loops: border edges joined through shared vertices.
        SDisjointSets sets(m.GetVertNB());
        std::set<unsigned> touched;
        for (const unsigned e : border) {
            sets.Join(m.GetEdge(e).origin, m.GetEdge(e).dest);
            touched.insert(m.GetEdge(e).origin);
        }
        std::set<unsigned> loops;
        for (const unsigned v : touched)
            loops.insert(sets.Root(v));
        shapes.push_back({int(verts.size()) - int(edges.size()) + faces, unsigned(loops.size())});
    }
    return shapes;
}

// The cut of island 0 as mesh edge ids, each checked to be listed once.
std::vector<unsigned> MeshCut(CMultiMeshUV& m, const SSeamFactors& factors = kNoFactors) {
    const CSubMesh& island = Island(m, 0);
    CSubMesh::IDs cut;
    CutHandles(island, cut, factors);
    EXPECT_EQ(std::set<unsigned>(cut.begin(), cut.end()).size(), cut.size()) << "an edge listed twice";
    std::vector<unsigned> ids;
    for (const unsigned e : cut)
        ids.push_back(island.GetEdgeIDs()[e]);
    return ids;
}

// Cuts the mesh and checks every island: handles opened (genus 0), and with joined a disk.
::testing::AssertionResult CutInto(CMultiMeshUV& m, const std::vector<unsigned>& cut, bool joined) {
    CProgress progress;
    m.CutOrWeldEdges(progress, cut, true);
    for (const SShape& s : IslandShapes(m))
        if (joined ? s.euler != 1 || s.borders != 1 : s.euler + int(s.borders) != 2)
            return ::testing::AssertionFailure()
                   << "an island of Euler characteristic " << s.euler << " with " << s.borders << " borders";
    return ::testing::AssertionSuccess() << m.GetIslandNB() << " islands";
}

// The handle cut, then on every island the paths joining its borders: only disks are left.
::testing::AssertionResult CutIntoDisks(CMultiMeshUV& m, const std::vector<unsigned>& handleCut) {
    if (auto opened = CutInto(m, handleCut, false); !opened)
        return opened;
    std::vector<unsigned> joins;
    for (unsigned i = 0; i < m.GetIslandNB(); ++i) {
        const CSubMesh& island = *m.GetUpdatedIsland(i);
        CSubMesh::IDs out;
        ConnectCutGroups(island, out, kNoFactors, "", false, true, true);
        for (const unsigned e : out)
            joins.push_back(island.GetEdgeIDs()[e]);
    }
    return CutInto(m, joins, true);
}
} // namespace

TEST(HandleCuts, DiskAndSphereNeedNone) {
    for (const SSoup& soup : {QuadGrid(6, 5), QuadSphere(4), Pole(7, true)}) {
        CMultiMeshUV m;
        Build(m, soup);
        ASSERT_EQ(m.GetIslandNB(), 1u);
        EXPECT_TRUE(MeshCut(m).empty()) << soup.polygons.size() << " polygons";
    }
}

TEST(HandleCuts, HandlesOpenIntoDisks) {
    struct SCase {
        std::string name;
        SSoup soup;
        int genus;
    };
    const std::string dir = std::string(CGAL_MESH_DIR) + "/";
    const std::vector<SCase> cases = {
        {"quad torus", Torus(16, 9), 1},
        {"coarse torus", Torus(5, 3), 1},
        // Its 23 quads are too coarse for a front to wrap a handle before swallowing it whole.
        {"3torus.off, quads split in four", Subdivided(ReadOffSoup(dir + "3torus.off"), 1), 3},
        {"double-torus-example.off", ReadOffSoup(dir + "double-torus-example.off"), 2},
        {"torus_quad.off", ReadOffSoup(dir + "torus_quad.off"), 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.soup.polygons.empty());
        CMultiMeshUV m;
        Build(m, c.soup);
        ASSERT_EQ(m.GetIslandNB(), 1u);
        ASSERT_EQ(IslandShapes(m)[0].euler, 2 - 2 * c.genus);
        const std::vector<unsigned> cut = MeshCut(m);
        EXPECT_FALSE(cut.empty());
        EXPECT_TRUE(CutIntoDisks(m, cut));
    }
}

TEST(HandleCuts, EdgesAlreadyCutAreNeverCrossed) {
    // One meridian of the torus is the caller's cut: the handle is open there, and what the
    // fronts add opens the rest.
    CMultiMeshUV m;
    const unsigned nu = 12, nv = 6;
    Build(m, Torus(nu, nv));
    const CSubMesh& island = Island(m, 0);
    std::vector<std::int32_t> meridian;
    std::vector<unsigned> meridianIDs;
    for (unsigned j = 0; j < nv; ++j) {
        const unsigned id = m.GetEdgeID(j * nu, ((j + 1) % nv) * nu);
        meridianIDs.push_back(id);
        meridian.push_back(std::int32_t(island.GetEdgeSubID(id)));
    }
    const SSeamFactors factors(0, 0, 0, meridian, {});
    CFrontCutter cutter(island);
    cutter.InitFronts(factors);
    cutter.Propagate();
    for (unsigned p = 0; p < island.GetPolyNB(); ++p)
        EXPECT_TRUE(cutter.GetPoly(p).absorbed) << "polygon " << p;
    for (const std::int32_t e : meridian)
        EXPECT_TRUE(cutter.GetEdge(unsigned(e)).blocked);
    std::vector<unsigned> cut = MeshCut(m, factors);
    cut.insert(cut.end(), meridianIDs.begin(), meridianIDs.end());
    EXPECT_TRUE(CutIntoDisks(m, cut));
}

TEST(HandleCuts, StopKeepsTheBoundariesAsTheyStand) {
    COrmund engine;
    CMultiMeshUV& m = engine.GetMesh();
    Build(m, Torus(8, 4));
    engine.SetStopCallback([] { return true; });
    CSubMesh::IDs cut;
    CutHandles(Island(m, 0), cut, kNoFactors);
    // Only the first polygon was absorbed: its four edges are the boundary.
    EXPECT_EQ(cut.size(), 4u);
}

TEST(HandleCuts, WithSymmetryTheCutKeepsToOneSide) {
    // The torus is symmetric about x = 0; found edges off the working side come back as mirrors.
    CMultiMeshUV m;
    Build(m, Torus(16, 8));
    m.SetVector3D("SymPlane.Point") = CVector3(0, 0, 0);
    m.SetVector3D("SymPlane.Normal") = CVector3(1, 0, 0);
    m.SetDouble("SymPlane.Threshold") = 0.01;
    m.SetBool("SymPlane.Enabled") = true;
    dynamic_cast<CDataSym&>(m.Set("DataSym")).Update();
    m.UpdateSymSides();
    const CSubMesh& island = Island(m, 0);
    unsigned otherSide = 0;
    for (unsigned e = 0; e < island.GetEdgeNB(); ++e)
        otherSide += !(island.GetEdge(e).flags & kEdgeSymNormalSide);
    ASSERT_GT(otherSide, island.GetEdgeNB() / 3);
    CSubMesh::IDs cut;
    CutHandles(island, cut, kNoFactors);
    EXPECT_FALSE(cut.empty());
    EXPECT_EQ(std::set<unsigned>(cut.begin(), cut.end()).size(), cut.size());
    for (const unsigned e : cut)
        EXPECT_TRUE(island.GetEdge(e).flags & kEdgeSymNormalSide) << "edge " << e;
}
