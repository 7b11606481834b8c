#pragma once
// What a validator object owns: the working copy of the caller's faces, the maps from working vertices
// back to input vertices, the manifold edge table and the faces around every vertex.

#include <array>
#include <cstdint>
#include <vector>

namespace ZarnSDK::topocheck {

// Face A, face B, corner A, corner B. Corner A is where the edge starts in face A. A boundary edge has
// face B and corner B -1; a record that a weld dropped has face A -1.
using EdgeRecord = std::array<int, 4>;
inline constexpr int kFaceA = 0, kFaceB = 1, kCornerA = 2, kCornerB = 3;

struct MeshState {
    std::uint64_t inputVertexCount = 0;
    // Working vertices at the end of construction: the vertex range of every later run.
    std::uint64_t manifoldVertexCount = 0;
    int physicalVertexCount = -1;
    int physicalWorkingVertexCount = -1;
    std::vector<int> corners;       // working vertex of every kept corner
    std::vector<int> cornerOrigins; // each kept corner's position in its input face
    std::vector<int> offsets;       // faces + 1 entries into `corners`
    std::vector<int> inputOffsets;
    std::vector<int> physicalCorners;
    std::vector<int> cornerEdges; // the edge from each corner to the next one of its face
    std::vector<EdgeRecord> edges;
    std::vector<int> sourceVertex; // input vertex of every working vertex
    std::vector<int> identity;     // the vertex each edge-split copy was made from
    // Faces and corners at vertex v: fanFaces / fanCorners [fanStart[v], fanStart[v] + fanCount[v]),
    // fan by fan, each fan in rotational order.
    std::vector<int> fanStart;
    std::vector<int> fanCount;
    std::vector<int> fanFaces;
    std::vector<int> fanCorners;
    std::vector<int> detected; // non-manifold vertices, ascending

    bool edgeDataComplete = false;
    // After a remediation the sizes fixed at construction no longer describe the object: later runs
    // answer its counts again.
    bool remediated = false;
    std::uint64_t remediatedVertexCount = 0;
    std::uint64_t remediatedEdgeCount = 0;

    int FaceCount() const { return static_cast<int>(offsets.size()) - 1; }
    int VertexCount() const { return static_cast<int>(sourceVertex.size()); }
    int FaceSize(int face) const { return offsets[face + 1] - offsets[face]; }
    int Corner(int face, int local) const { return offsets[face] + local; }
};

} // namespace ZarnSDK::topocheck
