/*
 * Keeps a working copy of a face list, finds or repairs its non-manifold edges and vertices, and
 * answers queries about the result. Construction checks and stores the faces; Find and Remediate
 * both run ProcessNonManifoldEdgesAndVertices on the shared state_. Edge and vertex-fan queries
 * answer zero, null or empty until a run has completed the edge data. Returned pointers and spans
 * look straight into state_, so a later run may change or invalidate what they show.
 */
#include "meshtools/topocheck/remediate_non_manifold_geometry.h"

#include "meshtools/topocheck/input_checks.h"
#include "meshtools/topocheck/topology_steps.h"

#include <utility>

namespace ZarnSDK {

using namespace topocheck;

RemediateNonManifoldGeometry::RemediateNonManifoldGeometry(geo::span<const int> faceVertices,
                                                           geo::span<const int> faceOffsets,
                                                           std::uint64_t vertexCount,
                                                           bool collapseDegenerateCorners) {
    // Comes first because everything below indexes by these offsets and narrows vertexCount to
    // int.
    CheckFaceLists(faceVertices, faceOffsets, vertexCount);
    MeshState& s = state_;
    s.inputVertexCount = vertexCount;
    s.inputOffsets.assign(faceOffsets.begin(), faceOffsets.end());
    if (collapseDegenerateCorners) {
        CollapseDegenerateCorners(s, faceVertices);
    } else {
        s.offsets = s.inputOffsets;
        s.cornerOrigins.resize(faceVertices.size());
        // Without collapsing, a corner's origin is its place in its own face: with offsets 0, 3,
        // 7, corner 5 gets 2.
        for (int f = 0; f < s.FaceCount(); ++f)
            for (int k = s.offsets[f]; k < s.offsets[f + 1]; ++k)
                s.cornerOrigins[k] = k - s.offsets[f];
        PreprocessMeshTopology(s, s.corners, s.sourceVertex, faceVertices, static_cast<int>(vertexCount));
    }
    // Fixed here because remediation adds vertices to sourceVertex, while each run starts from
    // this range.
    s.manifoldVertexCount = s.sourceVertex.size();
}

RemediateNonManifoldGeometry::~RemediateNonManifoldGeometry() = default;

void RemediateNonManifoldGeometry::SetPhysicalSpaceFaces(geo::span<const int> physicalFaceVertices,
                                                         int physicalVertexCount) {
    MeshState& s = state_;
    // Compared with the input offsets, not the working ones, which may hold fewer corners after
    // collapsing. A list that fails leaves the earlier physical data in place.
    CheckPhysicalFaces(physicalFaceVertices, physicalVertexCount, s.inputOffsets);
    std::vector<int> corners, source;
    PreprocessMeshTopology(s, corners, source, physicalFaceVertices, physicalVertexCount);
    s.physicalCorners = std::move(corners);
    s.physicalVertexCount = physicalVertexCount;
    s.physicalWorkingVertexCount = static_cast<int>(source.size());
}

// Each call before a remediation analyses the faces again. If it meets non-manifold edges,
// vertexCount is 0 because vertices were not examined, and the edge data is not built.
void RemediateNonManifoldGeometry::FindNonManifoldEdgesAndVertices(std::uint64_t& vertexCount,
                                                                   std::uint64_t& edgeCount) {
    MeshState& s = state_;
    if (s.remediated) {
        vertexCount = s.remediatedVertexCount;
        edgeCount = s.remediatedEdgeCount;
        return;
    }
    vertexCount = ProcessNonManifoldEdgesAndVertices(s, edgeCount, false);
}

// The repair runs once; later calls repeat its counts. They describe what was found: edgeCount is
// the number of surplus edge uses, without the first uses detached in addition.
void RemediateNonManifoldGeometry::RemediateNonManifoldEdgesAndVertices(std::uint64_t& vertexCount,
                                                                        std::uint64_t& edgeCount) {
    MeshState& s = state_;
    if (!s.remediated) {
        s.remediatedVertexCount = ProcessNonManifoldEdgesAndVertices(s, s.remediatedEdgeCount, true);
        s.remediated = true;
    }
    vertexCount = s.remediatedVertexCount;
    edgeCount = s.remediatedEdgeCount;
}

geo::span<const int> RemediateNonManifoldGeometry::GetDetectedNonManifoldVertexIndices() const {
    return {state_.detected.data(), state_.detected.size()};
}

// More working vertices than input ones means vertices were duplicated; a different corner total
// means corners were dropped.
bool RemediateNonManifoldGeometry::IsTopologyAltered() const {
    return state_.sourceVertex.size() > state_.inputVertexCount ||
           state_.offsets.back() != state_.inputOffsets.back();
}

// Vertices past the end give -1, and so does a negative int, which converts to a huge unsigned
// value.
int RemediateNonManifoldGeometry::GetSourceVertex(std::uint64_t vertex) const {
    return vertex < state_.sourceVertex.size() ? state_.sourceVertex[vertex] : -1;
}

int RemediateNonManifoldGeometry::GetNumberOfManifoldVertices() const {
    return state_.VertexCount();
}

// The comparison is made in 64 bits before narrowing, so a huge face number cannot wrap into a
// valid one. An empty face also answers 0.
std::uint64_t RemediateNonManifoldGeometry::GetNumberOfManifoldVerticesForFace(std::uint64_t face) const {
    if (face >= static_cast<std::uint64_t>(state_.FaceCount()))
        return 0;
    return static_cast<std::uint64_t>(state_.FaceSize(static_cast<int>(face)));
}

const int* RemediateNonManifoldGeometry::GetManifoldVerticesForFace(std::uint64_t face) const {
    if (GetNumberOfManifoldVerticesForFace(face) == 0)
        return nullptr;
    return state_.corners.data() + state_.offsets[face];
}

std::uint64_t RemediateNonManifoldGeometry::GetNumberOfManifoldEdges() const {
    return state_.edgeDataComplete ? state_.edges.size() : 0;
}

// Entry i is the edge from the face's corner i to the next, the last one closing the loop, so the
// array is as long as the face's vertex list.
const int* RemediateNonManifoldGeometry::GetManifoldEdgesForFace(int face) const {
    if (!state_.edgeDataComplete || face < 0 ||
        GetNumberOfManifoldVerticesForFace(static_cast<std::uint64_t>(face)) == 0)
        return nullptr;
    return state_.cornerEdges.data() + state_.offsets[face];
}

// Points at four ints: face A, face B, then the edge's starting corner within each. A boundary
// edge has -1 for face B and its corner.
const int* RemediateNonManifoldGeometry::GetEdgeDataforManifoldEdge(int edge) const {
    if (edge < 0 || static_cast<std::uint64_t>(edge) >= GetNumberOfManifoldEdges())
        return nullptr;
    return state_.edges[static_cast<std::size_t>(edge)].data();
}

geo::span<const int> RemediateNonManifoldGeometry::GetFacesAtVertex(int vertex) const {
    if (!state_.edgeDataComplete || vertex < 0 || vertex >= static_cast<int>(state_.fanStart.size()))
        return {};
    return {state_.fanFaces.data() + state_.fanStart[vertex],
            static_cast<std::size_t>(state_.fanCount[vertex])};
}

// Uses the same start and count as GetFacesAtVertex, so entry i of both spans belongs to the same
// face at the vertex.
geo::span<const int> RemediateNonManifoldGeometry::GetFaceCornersAtVertex(int vertex) const {
    if (!state_.edgeDataComplete || vertex < 0 || vertex >= static_cast<int>(state_.fanStart.size()))
        return {};
    return {state_.fanCorners.data() + state_.fanStart[vertex],
            static_cast<std::size_t>(state_.fanCount[vertex])};
}

} // namespace ZarnSDK
