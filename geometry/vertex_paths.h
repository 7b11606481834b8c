#pragma once
// Paths between two nodes of a weighted graph that the caller describes node by node, found by
// breadth-first waves: shortest when every edge has the same length.

#include "geometry/geo_span.h"
#include "geometry/shapecore_export.h"

#include <memory>

namespace ZarnSDK {

class SHAPECORE_EXPORT EdgeDescr {
public:
    EdgeDescr() = default;
    // Note the order: the node at the other end comes first.
    EdgeDescr(int node, int edge, float length) : m_edgeIndex(edge), m_nodeIndex(node), m_length(length) {}

    int EdgeIndex() const { return m_edgeIndex; }
    int NodeIndex() const { return m_nodeIndex; }
    float Length() const { return m_length; }

private:
    int m_edgeIndex = -1;
    int m_nodeIndex = -1;
    float m_length = 0;
};

class SHAPECORE_EXPORT PointToPointPath {
public:
    PointToPointPath() = default;
    PointToPointPath(const PointToPointPath&) = default;
    PointToPointPath& operator=(const PointToPointPath&) = default;
    virtual ~PointToPointPath() = default;

    // (Re)creates the graph with `count` nodes and no edges; the start is unset.
    virtual void SetNumNodes(int count) = 0;
    // The node's outgoing edges; ignored for a node outside the graph. Every edge must be listed at
    // both of its ends.
    virtual void SetNodeEdges(int node, const geo::span<const EdgeDescr>& edges) = 0;
    // A new start resets the search; the same start lets the next ComputePath continue it.
    virtual void SetStartNode(int node) = 0;
    virtual void SetEndNode(int node) = 0;
    // From the end's predecessor back to the start, each entry with the accumulated distance of the
    // node it names; count 0 and `path` untouched when start and end are equal, either lies outside
    // the graph or the end cannot be reached.
    virtual float ComputePath(std::unique_ptr<EdgeDescr[]>& path, int& count) = 0;
    // Frees the graph and deletes the object.
    virtual void Destroy() = 0;

    static PointToPointPath* Create();
};

} // namespace ZarnSDK
