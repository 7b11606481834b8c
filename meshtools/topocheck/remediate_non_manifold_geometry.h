#pragma once
// The mesh validator: finds the non-manifold edges and vertices of a polygon mesh given as face-vertex
// index lists, and repairs them by giving corners new vertices (faces are never added, moved or
// removed). Everything is combinatorial on vertex indices: the caller copies positions and attributes
// to the new vertices through GetSourceVertex.
//
// Use: construct, optionally SetPhysicalSpaceFaces, then FindNonManifoldEdgesAndVertices and/or
// RemediateNonManifoldEdgesAndVertices, then the queries. Queries with an index outside the object's
// counts answer null, an empty span, -1 or 0. An object must not be used by two threads at once.

#include "geometry/geo_span.h"
#include "meshtools/topocheck/mesh_state.h"
#include "meshtools/topocheck/topocheck_export.h"

#include <cstdint>

namespace ZarnSDK {

class TOPOCHECK_EXPORT RemediateNonManifoldGeometry {
public:
    // Face f owns the corners faceOffsets[f] .. faceOffsets[f + 1] - 1 of faceVertices. With
    // collapseDegenerateCorners a corner that repeats the vertex before it is dropped (and a face left
    // with fewer than three corners keeps none); without it the repeated corner gets a vertex of its own.
    // Lists that do not describe faces over [0, vertexCount) throw ZarnSDK::Util::OutOfRangeException
    // naming the face and corner; the lists are only read during the call.
    RemediateNonManifoldGeometry(geo::span<const int> faceVertices, geo::span<const int> faceOffsets,
                                 std::uint64_t vertexCount, bool collapseDegenerateCorners);
    ~RemediateNonManifoldGeometry();
    RemediateNonManifoldGeometry(const RemediateNonManifoldGeometry&) = delete;
    RemediateNonManifoldGeometry& operator=(const RemediateNonManifoldGeometry&) = delete;

    // The same faces over a second vertex set (for example the geometric faces when the main list
    // indexes a texture channel): remediation then re-stitches across the neighbours these faces give.
    // Throws ZarnSDK::Util::OutOfRangeException when the list does not have the constructor's face
    // layout or indexes outside [0, physicalVertexCount); the object then keeps what it had.
    void SetPhysicalSpaceFaces(geo::span<const int> physicalFaceVertices, int physicalVertexCount);

    // Counts only: the non-manifold edges (each use of a directed vertex pair beyond the first) and the
    // non-manifold vertices, as many as GetDetectedNonManifoldVertexIndices lists; vertices are looked
    // at only when no edge is non-manifold (0 otherwise).
    void FindNonManifoldEdgesAndVertices(std::uint64_t& vertexCount, std::uint64_t& edgeCount);
    // The same counts, and the repair. A further Find or Remediate answers these counts again.
    void RemediateNonManifoldEdgesAndVertices(std::uint64_t& vertexCount, std::uint64_t& edgeCount);
    geo::span<const int> GetDetectedNonManifoldVertexIndices() const;

    bool IsTopologyAltered() const;
    int GetSourceVertex(std::uint64_t vertex) const;
    int GetNumberOfManifoldVertices() const;
    std::uint64_t GetNumberOfManifoldVerticesForFace(std::uint64_t face) const;
    const int* GetManifoldVerticesForFace(std::uint64_t face) const;
    // Edge and vertex queries are complete after a remediation, or after a Find that found no
    // non-manifold edge; before that they answer null, 0 and empty spans.
    std::uint64_t GetNumberOfManifoldEdges() const;
    const int* GetManifoldEdgesForFace(int face) const;
    // Face A, face B, corner A, corner B.
    const int* GetEdgeDataforManifoldEdge(int edge) const;
    geo::span<const int> GetFacesAtVertex(int vertex) const;
    geo::span<const int> GetFaceCornersAtVertex(int vertex) const;

private:
    topocheck::MeshState state_;
};

} // namespace ZarnSDK
