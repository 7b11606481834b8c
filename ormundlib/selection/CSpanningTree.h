#pragma once
// A minimum spanning tree (or forest) of a small weighted graph by Kruskal's algorithm, used to join
// the seeds of a seam network. Nodes are plain numbers; weights are scaled to integers first.

#include <cstdint>
#include <utility>
#include <vector>

namespace NOMD {

class CSpanningTree {
public:
    struct SEdge {
        int source = 0;
        int target = 0;
        std::int32_t weight = 0;
    };

    void Clear();
    void AddEdge(int a, int b, double w);
    // The tree edges in the order they were accepted (non-decreasing weight). Edges with a
    // non-finite weight or a negative node are left out.
    void Compute();

    std::uint64_t GetEdgeNB() const { return edgeNB; }
    const std::vector<SEdge>& GetResult() const { return result; }

private:
    void RunKruskal();

    std::uint32_t nodeNB = 0;
    std::uint64_t edgeNB = 0;
    std::vector<std::pair<int, int>> endpoints;
    std::vector<double> weights;
    std::vector<SEdge> result;
    std::vector<SEdge> graph; // the scaled edges, in insertion order
    std::uint32_t graphNodeNB = 0;
};

} // namespace NOMD
