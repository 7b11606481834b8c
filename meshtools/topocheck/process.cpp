// The common body of Find and Remediate.

#include "meshtools/topocheck/parallel_loops.h"
#include "meshtools/topocheck/topology_steps.h"

#include <numeric>
#include <utility>

namespace ZarnSDK::topocheck {

namespace {

// Everything after detection of the non-manifold edges; answers the number of non-manifold vertices.
std::uint64_t AnalyseVertices(MeshState& s, HalfEdgeLists lists, SplitMarks& marks, std::uint64_t edgeCount,
                              bool remediate) {
    if (edgeCount != 0) {
        const std::uint64_t additional = ComputeAdditionalSplitEdges(lists, s.corners, marks);
        SplitNonManifoldEdges(s, lists, marks, edgeCount + additional);
    }
    BuildManifoldEdgeData(s, lists);
    if (edgeCount != 0) {
        RestitchSplitEdges(s, lists);
        // Corners moved between vertices: the lists are made again for the fans.
        lists = BuildHalfEdgeLists(s.corners, s.offsets, s.VertexCount());
    }
    std::vector<std::uint8_t> fanHeads;
    BuildVertexFans(s, lists, &fanHeads);
    if (remediate)
        SplitNonManifoldVertices(s, fanHeads);
    CompactEdges(s);
    s.edgeDataComplete = true;
    return s.detected.size();
}

} // namespace

std::uint64_t ProcessNonManifoldEdgesAndVertices(MeshState& s, std::uint64_t& edgeCount, bool remediate) {
    s.detected.clear();
    const int vertices = static_cast<int>(s.manifoldVertexCount);
    s.identity.resize(static_cast<std::size_t>(vertices));
    ParallelFor(vertices, [&](const Range& r) {
        std::iota(s.identity.begin() + r.begin(), s.identity.begin() + r.end(), r.begin());
    });
    HalfEdgeLists lists = BuildHalfEdgeLists(s.corners, s.offsets, vertices);
    SplitMarks marks;
    edgeCount = IdentifyNonManifoldEdges(lists, s.corners, marks);
    // A Find that meets non-manifold edges looks at no vertex: its count is that of the detected list,
    // which stays empty.
    if (edgeCount != 0 && !remediate)
        return 0;
    return AnalyseVertices(s, std::move(lists), marks, edgeCount, remediate);
}

} // namespace ZarnSDK::topocheck
