/*
 * Tests PointToPointPath on small hand-made graphs, and on random ones against a plain
 * breadth-first search. A Graph collects the edge lists, Load hands them to a new path object, and
 * Path sets both ends, runs the search and returns the steps. Steps run from the end back to the
 * start: each names the preceding node, the edge taken and that node's distance from the start.
 * Several tests query one object repeatedly, so state kept between searches is checked as well.
 */
#include "geometry/vertex_paths.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <random>
#include <vector>

using ZarnSDK::EdgeDescr;
using ZarnSDK::PointToPointPath;

namespace {

struct Graph {
    int nodes;
    std::vector<std::vector<EdgeDescr>> edges;
    explicit Graph(int n) : nodes(n), edges(n) {}
    // Lists the edge at both ends under one id, each copy naming the far node, so it can be walked
    // either way.
    void Join(int a, int b, int id, float len) {
        edges[a].emplace_back(b, id, len);
        edges[b].emplace_back(a, id, len);
    }
};

// The object comes from Create, so it has to go back through Destroy rather than through delete.
struct PathDeleter {
    void operator()(PointToPointPath* p) const { p->Destroy(); }
};
using PathPtr = std::unique_ptr<PointToPointPath, PathDeleter>;

PathPtr Load(const Graph& g) {
    PathPtr p(PointToPointPath::Create());
    p->SetNumNodes(g.nodes);
    for (int i = 0; i < g.nodes; ++i)
        p->SetNodeEdges(i, geo::span<const EdgeDescr>(g.edges[i].data(), g.edges[i].size()));
    return p;
}

// An empty result stands for an unreachable end as well as for start == end; count starts at -1 so
// that a call that never sets it also reads as empty.
std::vector<EdgeDescr> Path(PointToPointPath& p, int start, int end) {
    p.SetStartNode(start);
    p.SetEndNode(end);
    std::unique_ptr<EdgeDescr[]> out;
    int count = -1;
    p.ComputePath(out, count);
    return count > 0 ? std::vector<EdgeDescr>(out.get(), out.get() + count) : std::vector<EdgeDescr>();
}

} // namespace

TEST(PointToPointPath, ChainDetourAndRelaxedSettledNodes) {
    Graph chain(3);
    chain.Join(0, 1, 10, 1);
    chain.Join(1, 2, 12, 1);
    auto p = Load(chain);
    // From node 2, edge 12 leads back to node 1 at distance 1, then edge 10 to node 0 at distance
    // 0. Length is thus the distance of the step's node, not the length of its edge.
    const auto path = Path(*p, 0, 2);
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[0].NodeIndex(), 1);
    EXPECT_EQ(path[0].EdgeIndex(), 12);
    EXPECT_EQ(path[0].Length(), 1);
    EXPECT_EQ(path[1].NodeIndex(), 0);
    EXPECT_EQ(path[1].EdgeIndex(), 10);
    EXPECT_EQ(path[1].Length(), 0);
    EXPECT_TRUE(Path(*p, 2, 2).empty());

    // The direct edge reaches node 3 in the first wave, so the shorter detour is never passed on.
    Graph detour(4);
    detour.Join(0, 1, 1, 1);
    detour.Join(1, 2, 2, 1);
    detour.Join(2, 3, 3, 1);
    detour.Join(0, 3, 9, 10);
    auto d = Load(detour);
    const auto direct = Path(*d, 0, 3);
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_EQ(direct[0].NodeIndex(), 0);
    EXPECT_EQ(direct[0].EdgeIndex(), 9);

    // Node 2 is settled by the long edge but still takes the shorter distance through node 1.
    for (const bool longFirst : {true, false}) {
        // Both edge orders must give 1 + 1 = 2 through node 1 rather than 10 directly, so the
        // answer may not depend on which edge of node 0 is listed first.
        Graph g(3);
        if (longFirst)
            g.Join(0, 2, 7, 10);
        g.Join(0, 1, 5, 1);
        g.Join(1, 2, 6, 1);
        if (!longFirst)
            g.Join(0, 2, 7, 10);
        auto q = Load(g);
        const auto r = Path(*q, 0, 2);
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[0].NodeIndex(), 1);
    }
}

TEST(PointToPointPath, ComponentsRestartsAndBadIndices) {
    Graph g(5);
    g.Join(0, 1, 0, 1);
    g.Join(1, 2, 1, 1);
    g.Join(3, 4, 2, 1);
    auto p = Load(g);
    // The value 42 marks the caller's buffer, to show whether a failed search replaces or
    // overwrites it.
    std::unique_ptr<EdgeDescr[]> keep(new EdgeDescr[1]{EdgeDescr(42, 42, 42)});
    int count = -1;
    p->SetStartNode(0);
    p->SetEndNode(4);
    p->ComputePath(keep, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(keep[0].NodeIndex(), 42) << "an unreachable end leaves the path alone";

    EXPECT_EQ(Path(*p, 0, 1).size(), 1u);
    EXPECT_EQ(Path(*p, 0, 2).size(), 2u) << "the same start continues the search";
    EXPECT_EQ(Path(*p, 4, 3).size(), 1u) << "a new start resets it";

    // One index below the range, one equal to the node count of 5 and one beyond it.
    for (const auto& [start, end] : std::vector<std::pair<int, int>>{{-1, 2}, {0, 5}, {7, 0}}) {
        count = -1;
        p->SetStartNode(start);
        p->SetEndNode(end);
        p->ComputePath(keep, count);
        EXPECT_EQ(count, 0);
    }
    p->SetNumNodes(3);
    count = -1;
    p->SetEndNode(2);
    p->ComputePath(keep, count);
    EXPECT_EQ(count, 0) << "no start after SetNumNodes";

    // Edges to nodes outside the graph are passed over; an edge listed at one end only still traces.
    Graph bad(3);
    bad.edges[0] = {EdgeDescr(99, 5, 1), EdgeDescr(-3, 6, 1), EdgeDescr(1, 7, 1)};
    bad.edges[1] = {EdgeDescr(2, 8, 1)};
    auto b = Load(bad);
    b->SetNodeEdges(17, {});
    const auto r = Path(*b, 0, 2);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].EdgeIndex(), 8);
    EXPECT_EQ(r[1].EdgeIndex(), 7);

    // Negative lengths can close the predecessor chain into a loop: the trace still ends.
    Graph loop(3);
    // Reaching node 2 through node 1 costs 1 - 5 = -4, and going on to node 0 costs -3, less than
    // the start's own 0. Predecessors can then run 0, 2, 1, 0. The path itself is not checked,
    // just that the call returns.
    loop.Join(0, 1, 0, 1);
    loop.Join(1, 2, 1, -5);
    loop.Join(0, 2, 2, 1);
    auto l = Load(loop);
    Path(*l, 0, 2);
}

TEST(PointToPointPath, UnitLengthsGiveBreadthFirstDistances) {
    std::mt19937 rng(5);
    for (int trial = 0; trial < 60; ++trial) {
        const int n = 20 + trial * 5;
        Graph g(n);
        std::uniform_int_distribution<int> node(0, n - 1);
        int id = 0;
        for (int e = 0; e < n * 2; ++e) {
            const int a = node(rng), b = node(rng);
            // Self-loops are left out, but repeated pairs stay as parallel edges with ids of their
            // own, which is why the check below compares the edge id as well as the node.
            if (a != b)
                g.Join(a, b, id++, 1);
        }
        const int start = node(rng);
        std::vector<int> dist(n, -1);
        dist[start] = 0;
        for (std::deque<int> q{start}; !q.empty(); q.pop_front())
            for (const EdgeDescr& e : g.edges[q.front()])
                if (dist[e.NodeIndex()] < 0) {
                    dist[e.NodeIndex()] = dist[q.front()] + 1;
                    q.push_back(e.NodeIndex());
                }
        auto p = Load(g);
        // One object serves all these ends, so later queries build on the search the earlier ones
        // began.
        for (int end = 0; end < n; end += 3) {
            const auto path = Path(*p, start, end);
            if (end == start || dist[end] < 0) {
                EXPECT_TRUE(path.empty());
                continue;
            }
            ASSERT_EQ(static_cast<int>(path.size()), dist[end]) << "trial " << trial << " end " << end;
            int at = end;
            // Walks the steps from end, checking that each one uses a real edge of the node it
            // leaves; the walk must finish at start.
            for (const EdgeDescr& step : path) {
                EXPECT_EQ(step.Length(), float(dist[step.NodeIndex()]));
                bool joined = false;
                for (const EdgeDescr& e : g.edges[at])
                    joined =
                        joined || (e.NodeIndex() == step.NodeIndex() && e.EdgeIndex() == step.EdgeIndex());
                EXPECT_TRUE(joined);
                at = step.NodeIndex();
            }
            EXPECT_EQ(at, start);
        }
    }
}
