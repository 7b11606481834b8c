// The spanning tree against Boost.Graph's Kruskal on random graphs, and its scaling of weights.

#include "ormundlib/selection/CSpanningTree.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/kruskal_min_spanning_tree.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace NOMD;

namespace {

// Adds up in 64 bits: a scaled weight can reach 1073741825, so two of them already pass the signed
// 32-bit limit.
std::int64_t Total(const std::vector<CSpanningTree::SEdge>& edges) {
    std::int64_t sum = 0;
    for (const auto& e : edges)
        sum += e.weight;
    return sum;
}

} // namespace

// The result lists the taken edges by rising weight with their ends as given: first 1-2 (weight
// 1), then 0-2 (weight 2). Edge 0-1 (weight 3) would close a cycle and is dropped.
TEST(SpanningTree, SmallCasesAndScaling) {
    CSpanningTree t;
    t.AddEdge(0, 1, 3);
    t.AddEdge(1, 2, 1);
    t.AddEdge(0, 2, 2);
    t.AddEdge(2, 2, 0); // a loop is never taken
    t.Compute();
    ASSERT_EQ(t.GetResult().size(), 2u);
    EXPECT_EQ(t.GetResult()[0].source, 1);
    EXPECT_EQ(t.GetResult()[1].source, 0);
    EXPECT_EQ(t.GetResult()[1].target, 2);

    t.Clear();
    EXPECT_EQ(t.GetEdgeNB(), 0u);
    t.AddEdge(0, 1, 0.5);
    t.AddEdge(2, 3, 1.0); // a second component: a forest
    t.Compute();
    ASSERT_EQ(t.GetResult().size(), 2u);
    // Weights are scaled to integers as 1 + trunc(w / largest x 2^30): 0.5 of 1.0 gives 1 +
    // 536870912, and the largest itself gives 1 + 1073741824.
    EXPECT_EQ(t.GetResult()[0].weight, 536870913);
    EXPECT_EQ(t.GetResult()[1].weight, 1073741825);

    // No positive weight: one common weight, still a tree. Non-finite weights and negative nodes
    // are left out rather than turned into garbage integers.
    t.Clear();
    t.AddEdge(0, 1, 0);
    t.AddEdge(1, 2, 0);
    t.AddEdge(0, 2, std::numeric_limits<double>::quiet_NaN());
    t.AddEdge(1, 3, std::numeric_limits<double>::infinity());
    t.AddEdge(-1, 0, 0);
    t.Compute();
    // The count covers all five added edges, the three that Compute leaves out included.
    EXPECT_EQ(t.GetEdgeNB(), 5u);
    ASSERT_EQ(t.GetResult().size(), 2u);
    for (const auto& e : t.GetResult())
        EXPECT_EQ(e.weight, 1);
}

// Sizes and total weights are compared, not the edges themselves: with equal weights several
// minimum trees exist, and the two algorithms may pick different ones.
TEST(SpanningTree, WeighsWhatBoostKruskalFinds) {
    using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, boost::no_property,
                                        boost::property<boost::edge_weight_t, std::int64_t>>;
    std::mt19937 rng(7);
    for (int round = 0; round < 30; ++round) {
        const int n = 2 + int(rng() % 60);
        // From no edge up to 4n - 1, with loops and parallel edges possible, so many graphs are
        // disconnected and the result is a forest.
        const int m = int(rng() % (4 * n));
        std::uniform_real_distribution<double> weight(0, 10);
        CSpanningTree t;
        std::vector<std::tuple<int, int, double>> edges;
        for (int i = 0; i < m; ++i)
            edges.emplace_back(int(rng() % n), int(rng() % n), round % 5 == 0 ? double(rng() % 3) : weight(rng));
        for (const auto& [a, b, w] : edges)
            t.AddEdge(a, b, w);
        t.Compute();
        // The same integer weights for Boost.
        double wmax = 0;
        // The largest weight stays 0 for a graph without edges or with zero weights only; each
        // weight is then 1, which avoids dividing by 0.
        for (const auto& e : edges)
            wmax = std::max(wmax, std::get<2>(e));
        Graph g(n);
        for (const auto& [a, b, w] : edges)
            boost::add_edge(a, b, wmax > 0 ? std::int64_t(1 + std::trunc(w / wmax * 1073741824.0)) : 1, g);
        std::vector<boost::graph_traits<Graph>::edge_descriptor> tree;
        boost::kruskal_minimum_spanning_tree(g, std::back_inserter(tree));
        std::int64_t expected = 0;
        for (const auto& e : tree)
            expected += boost::get(boost::edge_weight, g, e);
        EXPECT_EQ(t.GetResult().size(), tree.size()) << "round " << round;
        EXPECT_EQ(Total(t.GetResult()), expected) << "round " << round;
        // The edges must come out by rising weight, ties allowed.
        for (std::size_t i = 1; i < t.GetResult().size(); ++i)
            EXPECT_LE(t.GetResult()[i - 1].weight, t.GetResult()[i].weight);
    }
}
