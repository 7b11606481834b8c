/*
 * Joins weighted nodes into the lightest tree, or into one tree per connected group when the edges
 * do not link every node. AddEdge only stores an edge; Compute scales the weights to integers,
 * builds the working graph and runs the union-find pass that fills the result. After further
 * AddEdge calls the result is stale until Compute runs again.
 */
#include "ormundlib/selection/CSpanningTree.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <queue>

namespace NOMD {

void CSpanningTree::Clear() {
    nodeNB = 0;
    edgeNB = 0;
    endpoints.clear();
    weights.clear();
    result.clear();
    graph.clear();
    graphNodeNB = 0;
}

void CSpanningTree::AddEdge(int a, int b, double w) {
    endpoints.emplace_back(a, b);
    weights.push_back(w);
    ++edgeNB;
}

void CSpanningTree::Compute() {
    double wmax = 0;
    for (const double w : weights)
        if (std::isfinite(w) && w > wmax)
            wmax = w;
    graph.clear();
    graphNodeNB = nodeNB;
    for (std::size_t i = 0; i < endpoints.size(); ++i) {
        const auto [a, b] = endpoints[i];
        const double w = weights[i];
        // A non-finite weight has no integer; a negative node no place in the node list.
        if (!std::isfinite(w) || a < 0 || b < 0)
            continue;
        // Gives 1 + w / wmax * 2^30, truncated: the largest weight becomes 1073741825, half of it
        // 536870913 and zero becomes 1, so the top value still fits 32 bits. Without a positive
        // weight every edge counts as 1.
        const std::int32_t scaled = wmax > 0 ? std::int32_t(1 - std::trunc(w / wmax * -1073741824.0)) : 1;
        graph.push_back({a, b, scaled});
        graphNodeNB = std::max<std::uint32_t>(graphNodeNB, std::uint32_t(std::max(a, b)) + 1);
    }
    result.clear();
    RunKruskal();
}

void CSpanningTree::RunKruskal() {
    std::vector<std::uint32_t> parent(graphNodeNB), rank(graphNodeNB, 0);
    std::iota(parent.begin(), parent.end(), 0u);
    const auto find = [&](std::uint32_t x) {
        std::uint32_t root = x;
        while (parent[root] != root)
            root = parent[root];
        while (parent[x] != root) {
            const std::uint32_t next = parent[x];
            parent[x] = root;
            x = next;
        }
        return root;
    };
    // Reversed on purpose: priority_queue serves its greatest item first, and this order puts the
    // lightest edge on top.
    const auto heavier = [&](std::size_t i, std::size_t j) { return graph[i].weight > graph[j].weight; };
    std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(heavier)> queue(heavier);
    for (std::size_t i = 0; i < graph.size(); ++i)
        queue.push(i);
    while (!queue.empty()) {
        const SEdge& e = graph[queue.top()];
        queue.pop();
        const std::uint32_t ru = find(std::uint32_t(e.source)), rv = find(std::uint32_t(e.target));
        // Both ends already hang together, so the edge would close a cycle; self-loops end here
        // too.
        if (ru == rv)
            continue;
        result.push_back(e);
        if (rank[rv] < rank[ru]) {
            parent[rv] = ru;
        } else {
            parent[ru] = rv;
            if (rank[ru] == rank[rv])
                ++rank[rv];
        }
    }
}

} // namespace NOMD
