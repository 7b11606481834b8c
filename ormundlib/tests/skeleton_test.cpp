// Island skeletons, their level of detail and the skeleton tree, against CGAL's mean-curvature-flow
// skeleton of the hand of the CGAL demo data.

#include "SeamTestUtil.h"
#include "ormundlib/progress/CProgress.h"
#include "ormundlib/selection/MeshContraction.h"
#include "ormundlib/selection/MeshSkeleton.h"

#include <CGAL/Mean_curvature_flow_skeletonization.h>
#include <CGAL/extract_mean_curvature_flow_skeleton.h>

#include <gtest/gtest.h>

#include <set>

using namespace NOMD;
using namespace NOMD::test;

namespace {

// A skeleton mesh of points joined by edges, no triangles.
SSkeleton Graph(unsigned n, std::initializer_list<std::pair<unsigned, unsigned>> edges,
                NodeEdgeLists lists = {}) {
    SSkeleton s;
    for (unsigned i = 0; i < n; ++i)
        s.mesh.AddVert(CVector3(double(i), 0, 0));
    for (const auto& [a, b] : edges)
        s.mesh.AddEdge(a, b, 0);
    s.nodeEdges = lists.empty() ? NodeEdgeLists(n) : std::move(lists);
    return s;
}

std::vector<unsigned> EndNodes(const CMeshUV& mesh) {
    std::vector<unsigned> ends;
    for (unsigned v = 0; v < mesh.GetVertNB(); ++v)
        if (mesh.GetVert(v).id != kNoID && mesh.GetVert(v).GetEdgeNB() == 1)
            ends.push_back(v);
    return ends;
}

} // namespace

TEST(SkeletonTree, ChainAndStarRoots) {
    // A chain of five: links from both ends to the middle, which is the root.
    const SSkeleton chain = Graph(5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}});
    TreeLinks links;
    BuildSkeletonTree(chain.mesh, links);
    EXPECT_EQ(links[0], std::unordered_set<unsigned>{1});
    EXPECT_EQ(links[1], std::unordered_set<unsigned>{2});
    EXPECT_EQ(links[4], std::unordered_set<unsigned>{3});
    EXPECT_EQ(links[3], std::unordered_set<unsigned>{2});
    EXPECT_TRUE(links[2].empty());
    EXPECT_EQ(FindTreeRoot(chain.mesh, links), 2u);
    EXPECT_EQ(chain.FindRoot(), 2u);

    // A star: the ends link to the junction, the root, at depth 1.
    const SSkeleton star = Graph(4, {{0, 1}, {0, 2}, {0, 3}});
    BuildSkeletonTree(star.mesh, links);
    for (const unsigned end : {1u, 2u, 3u})
        EXPECT_EQ(links[end], std::unordered_set<unsigned>{0});
    EXPECT_EQ(FindTreeRoot(star.mesh, links), 0u);
    EXPECT_EQ(GetTreeDepth(star.mesh, links), 1u);
}

TEST(SkeletonTree, SelectionsByDepthAndMode) {
    // A chain of five whose nodes list the edges between their regions: node i lists 10 + i - 1 and
    // 10 + i (the edges to its neighbours).
    const SSkeleton chain =
        Graph(5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}, {{10}, {10, 11}, {11, 12}, {12, 13}, {13}});
    const struct {
        bool fromEnds;
        unsigned depth;
        int mode;
        CSubMesh::IDs edges;
    } cases[] = {
        {true, 0, 0, {}},                // nothing nearer than 0
        {true, 0, 1, {}},                //
        {true, 0, 2, {10, 11, 12, 13}},  // every node at depth 0 or farther
        {true, 1, 0, {10, 13}},          // the two ends: their outlines
        {true, 2, 0, {11, 12}},          // ends and their neighbours: 10 and 13 inside, dropped
        {true, 2, 1, {10, 11, 12, 13}},  // the same nodes, every edge once
        {false, 1, 0, {11, 12}},         // the root alone
        {false, 1, 2, {10, 11, 12, 13}}, // everything but the root: its edges are listed by them too
        {false, 0, 1, {}},               //
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.fromEnds ? chain.SelectFromEnds(c.depth, c.mode) : chain.SelectFromRoot(c.depth, c.mode),
                  c.edges)
            << c.fromEnds << " " << c.depth << " " << c.mode;
    // By amount: depth 2 of the chain, (2 + 1) x 0.5 = 1 level from the ends.
    EXPECT_EQ(chain.SelectByAmount(0.5, 0), (CSubMesh::IDs{10, 13}));
    EXPECT_EQ(chain.SelectByAmount(0, 1), CSubMesh::IDs{});
}

TEST(MeshSkeleton, OneTriangleCollapsesOnce) {
    CMultiMeshUV m;
    Build(m, SSoup{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, Loops({{0, 1, 2}})});
    const CSubMesh& island = *m.GetUpdatedIsland(0);
    std::vector<CVector3> positions;
    for (unsigned i = 0; i < island.GetVertNB(); ++i)
        positions.push_back(island.GetVert(i).GetXYZ());
    for (const int lod : {4, 0}) {
        CMeshUV skeleton;
        NodeEdgeLists lists;
        CProgress progress;
        ASSERT_TRUE(ComputeMeshSkeleton(island, progress, positions, skeleton, lists, lod, false));
        unsigned alive = 0;
        for (unsigned v = 0; v < skeleton.GetVertNB(); ++v)
            alive += skeleton.GetVert(v).id != kNoID;
        EXPECT_EQ(alive, 2u) << lod;
        EXPECT_EQ(lists.size(), 2u);
        for (const auto& l : lists)
            EXPECT_TRUE(l.empty()) << "a border edge is never a node edge";
    }
}

// The ends of CGAL's skeleton once branches shorter than `shortest` that end at a junction are
// pruned: its flow is sensitive to the last bits of its sums (they move with memory alignment), and
// now and then splits the wrist's end into two short twigs.
template <class Skeleton>
std::vector<CVector3> EndsWithoutTwigs(const Skeleton& graph, double shortest) {
    const auto count = num_vertices(graph);
    std::vector<std::vector<std::size_t>> next(count);
    for (const auto e : CGAL::make_range(edges(graph))) {
        next[source(e, graph)].push_back(target(e, graph));
        next[target(e, graph)].push_back(source(e, graph));
    }
    std::vector<bool> gone(count, false);
    const auto live = [&](std::size_t v) {
        std::size_t n = 0;
        for (const std::size_t w : next[v])
            n += !gone[w];
        return n;
    };
    for (bool pruned = true; pruned;) {
        pruned = false;
        for (std::size_t end = 0; end < count; ++end) {
            if (gone[end] || live(end) != 1)
                continue;
            std::vector<std::size_t> path{end};
            double length = 0;
            std::size_t at = end, from = count;
            while (true) {
                std::size_t to = count;
                for (const std::size_t w : next[at])
                    if (!gone[w] && w != from)
                        to = w;
                if (to == count)
                    break;
                length += std::sqrt(CGAL::squared_distance(graph[at].point, graph[to].point));
                from = at, at = to;
                if (live(at) != 2)
                    break;
                path.push_back(at);
            }
            if (live(at) >= 3 && length < shortest) {
                for (const std::size_t v : path)
                    gone[v] = true;
                pruned = true;
            }
        }
    }
    std::vector<CVector3> ends;
    for (std::size_t v = 0; v < count; ++v)
        if (!gone[v] && live(v) == 1)
            ends.emplace_back(graph[v].point.x(), graph[v].point.y(), graph[v].point.z());
    return ends;
}

// The ends of the skeleton (junctions merged, chains kept) are CGAL's: the hand of the demo data is a
// closed fist, one chain from the wrist to the knuckles. Our end nodes sit at the centres of the
// regions they absorbed, so they lie inward of CGAL's tips.
TEST(MeshSkeleton, EndsMatchCgalMeanCurvatureFlowSkeleton) {
    for (const char* name : {"hand.off"}) {
        const SSoup soup = ReadOffSoup(DemoMesh(name));
        CMultiMeshUV m;
        Build(m, soup);
        ASSERT_EQ(m.GetIslandNB(), 1u) << name;
        const CSubMesh& island = *m.GetUpdatedIsland(0);
        SMeshContraction contraction;
        CProgress progress;
        ASSERT_TRUE(contraction.Contract(island, progress, -1)) << name;
        CMeshUV skeleton;
        NodeEdgeLists lists;
        ASSERT_TRUE(ComputeMeshSkeleton(island, progress, contraction.Positions, skeleton, lists, 3, false));

        CgalMesh cgal = ToCgal(soup);
        Eigen::setNbThreads(1); // the same skeleton on every run
        using Skeletonization = CGAL::Mean_curvature_flow_skeletonization<CgalMesh>;
        Skeletonization::Skeleton reference;
        CGAL::extract_mean_curvature_flow_skeleton(cgal, reference);
        const double diagonal = island.CompBBox3D().GetDims().Norm();
        const std::vector<CVector3> expected = EndsWithoutTwigs(reference, 0.1 * diagonal);
        std::vector<CVector3> ours;
        for (const unsigned v : EndNodes(skeleton))
            ours.push_back(skeleton.GetVert(v).GetXYZ());
        EXPECT_GE(expected.size(), 2u) << name;
        EXPECT_EQ(ours.size(), expected.size()) << name;
        const double tolerance = 0.3 * diagonal;
        std::set<unsigned> matched;
        for (const CVector3& p : ours) {
            unsigned best = 0;
            for (unsigned k = 1; k < expected.size(); ++k)
                if (p.Dist(expected[k]) < p.Dist(expected[best]))
                    best = k;
            EXPECT_LT(p.Dist(expected[best]), tolerance) << name;
            matched.insert(best);
        }
        EXPECT_EQ(matched.size(), ours.size()) << name << ": two of our ends beside one of CGAL's";
        unsigned nodes = 0;
        for (unsigned v = 0; v < skeleton.GetVertNB(); ++v)
            nodes += skeleton.GetVert(v).id != kNoID;
        EXPECT_EQ(lists.size(), nodes);
    }
}
