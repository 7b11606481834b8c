/*
 * Finds a path by expanding a frontier of nodes wave by wave and then following predecessors back
 * from the end. The caller sets the node count first, then the edges, start and end, since a new
 * count discards the edges and the start. Distances, settled marks and the frontier outlive a
 * ComputePath call, so another end with the same start continues the search where it stopped.
 */
#include "geometry/vertex_paths.h"

#include "geometry/bitarray.h"

#include <deque>
#include <vector>

namespace {

using ZarnSDK::EdgeDescr;

// Marks a node not reached yet; Wave accepts the first candidate for such a node whatever its
// size.
constexpr float kNoDistance = 1e9f;

struct PathNode {
    float distance = kNoDistance;
    bool settled = false;
    int index = 0;
    int predecessor = -1;
    std::vector<EdgeDescr> edges;
};

class PointToPathImp final : public ZarnSDK::PointToPointPath {
public:
    void SetNumNodes(int count) override {
        m_nodes.clear();
        for (int i = 0; i < count; ++i) {
            auto node = std::make_unique<PathNode>();
            node->index = i;
            m_nodes.push_back(std::move(node));
        }
        // The frontier holds raw pointers into the nodes just freed, and start -1 keeps the next
        // SetStartNode from returning early.
        m_frontier.clear();
        m_start = -1;
    }

    void SetNodeEdges(int node, const geo::span<const EdgeDescr>& edges) override {
        if (!Valid(node))
            return;
        if (edges.data())
            m_nodes[node]->edges.assign(edges.begin(), edges.end());
        else
            m_nodes[node]->edges.clear();
    }

    void SetStartNode(int node) override {
        if (node == m_start)
            return;
        // Predecessors stay as they were: a node with kNoDistance gets a new one when a wave first
        // reaches it.
        for (std::size_t i = 0; i < m_nodes.size(); ++i) {
            m_nodes[i]->distance = kNoDistance;
            m_nodes[i]->settled = false;
            m_nodes[i]->index = static_cast<int>(i);
        }
        m_frontier.clear();
        if (Valid(node)) {
            m_nodes[node]->distance = 0;
            m_frontier.push_back(m_nodes[node].get());
        }
        m_start = node;
    }

    void SetEndNode(int node) override { m_end = node; }

    // The return value is 0 on every route, so count alone tells whether a path was written.
    float ComputePath(std::unique_ptr<EdgeDescr[]>& path, int& count) override {
        count = 0;
        if (!Valid(m_start) || !Valid(m_end) || m_start == m_end || !Reachable())
            return 0;
        PathNode* end = m_nodes[m_end].get();
        // The end must be settled, not merely reached, because its own wave can still improve it.
        // With edges S-E 10, S-A 2 and A-E 3, the first wave gives E 10 and A 2; the second lowers
        // E to 5 through A. The trace is then A with distance 2, S with distance 0.
        while (!end->settled && !m_frontier.empty())
            Wave();

        // The trace needs at most one entry per node; a predecessor chain that runs longer (possible
        // only with negative or non-finite lengths) or breaks off yields no path.
        std::vector<EdgeDescr> trace;
        for (const PathNode* s = end; trace.size() < m_nodes.size();) {
            const int b = s->predecessor;
            if (!Valid(b))
                return 0;
            int edgeIndex = -1;
            for (const EdgeDescr& e : s->edges)
                if (e.NodeIndex() == b) {
                    edgeIndex = e.EdgeIndex();
                    break;
                }
            // An edge listed at the predecessor only.
            if (edgeIndex < 0)
                for (const EdgeDescr& e : m_nodes[b]->edges)
                    if (e.NodeIndex() == s->index) {
                        edgeIndex = e.EdgeIndex();
                        break;
                    }
            trace.emplace_back(b, edgeIndex, m_nodes[b]->distance);
            if (b == m_start) {
                path = std::make_unique<EdgeDescr[]>(trace.size());
                std::copy(trace.begin(), trace.end(), path.get());
                count = static_cast<int>(trace.size());
                return 0;
            }
            s = m_nodes[b].get();
        }
        return 0;
    }

    void Destroy() override { delete this; }

private:
    bool Valid(int node) const { return node >= 0 && static_cast<std::size_t>(node) < m_nodes.size(); }
    int NodeCount() const { return static_cast<int>(m_nodes.size()); }

    // A plain breadth-first check that ignores lengths; it keeps ComputePath from tracing an
    // unreachable end through predecessors of an earlier search.
    bool Reachable() const {
        BitArray visited(NodeCount());
        std::deque<int> queue{m_start};
        visited.Set(m_start);
        while (!queue.empty()) {
            const int u = queue.front();
            queue.pop_front();
            if (u == m_end)
                return true;
            for (const EdgeDescr& e : m_nodes[u]->edges) {
                const int v = e.NodeIndex();
                if (Valid(v) && !visited[v]) {
                    visited.Set(v);
                    queue.push_back(v);
                }
            }
        }
        return false;
    }

    void Wave() {
        std::vector<PathNode*> next;
        BitArray queued(NodeCount());
        for (PathNode* u : m_frontier) {
            for (const EdgeDescr& e : u->edges) {
                if (!Valid(e.NodeIndex()))
                    continue;
                PathNode* v = m_nodes[e.NodeIndex()].get();
                // A neighbour later in the same frontier is still unsettled, so it is queued again
                // and expanded once more in the next wave. The bit array keeps it from entering
                // that wave twice.
                if (!v->settled && !queued[v->index]) {
                    next.push_back(v);
                    queued.Set(v->index);
                }
                const float candidate = e.Length() + u->distance;
                // Settled nodes can still get a shorter distance and a new predecessor here, but
                // they are not queued again.
                if (v->distance == kNoDistance || v->distance > candidate) {
                    v->distance = candidate;
                    v->predecessor = u->index;
                }
            }
            u->settled = true;
        }
        m_frontier.swap(next);
    }

    int m_start = 0;
    int m_end = 0;
    std::vector<std::unique_ptr<PathNode>> m_nodes;
    std::vector<PathNode*> m_frontier;
};

} // namespace

namespace ZarnSDK {

// The caller owns the result and ends its life with Destroy, which deletes it.
PointToPointPath* PointToPointPath::Create() {
    return new PointToPathImp();
}

} // namespace ZarnSDK
