// The common body of Find and Remediate.

#include "meshtools/topocheck/parallel_loops.h"
#include "meshtools/topocheck/topology_steps.h"

#include <numeric>
#include <utility>

namespace ZarnSDK::topocheck {

namespace {

enum class Outcome { Detection, Repair, VertexCountOnly };

// Everything after detection of the non-manifold edges; answers the number of non-manifold vertices.
std::uint64_t AnalyseVertices(MeshState& s, HalfEdgeLists lists, SplitMarks& marks, std::uint64_t edgeCount,
                              Outcome outcome) {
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
    BuildVertexFans(s, lists, outcome == Outcome::VertexCountOnly ? nullptr : &fanHeads);
    if (outcome == Outcome::VertexCountOnly)
        return s.detected.size();
    if (outcome == Outcome::Repair)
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
    if (edgeCount != 0 && !remediate) {
        // The vertex count a remediation would find, worked out on a copy of what it changes: the object
        // stays as it was.
        MeshState trial;
        trial.manifoldVertexCount = s.manifoldVertexCount;
        trial.physicalWorkingVertexCount = s.physicalWorkingVertexCount;
        trial.corners = s.corners;
        trial.offsets = s.offsets;
        trial.physicalCorners = s.physicalCorners;
        trial.sourceVertex = s.sourceVertex;
        trial.identity = s.identity;
        return AnalyseVertices(trial, std::move(lists), marks, edgeCount, Outcome::VertexCountOnly);
    }
    return AnalyseVertices(s, std::move(lists), marks, edgeCount,
                           remediate ? Outcome::Repair : Outcome::Detection);
}

} // namespace ZarnSDK::topocheck
