#pragma once
// The steps of construction, detection and remediation, over a MeshState. Parallel loops are TBB
// parallel-for loops that write only their own vertex, face, corner or record; everything that numbers
// vertices runs sequentially, so results do not depend on the number of threads.

#include "geometry/geo_span.h"
#include "meshtools/topocheck/mesh_state.h"

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace ZarnSDK::topocheck {

// Leaves the elements a resize adds unset: for arrays that the next parallel loop writes whole, so
// their pages are first touched by the threads that fill them, not zeroed once before on one.
template <class T>
struct UnfilledAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnfilledAllocator<U>;
    };
    UnfilledAllocator() = default;
    template <class U>
    UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using UnfilledInts = std::vector<int, UnfilledAllocator<int>>;

// For every vertex of one layer of corners, its corners in face order: entries [start[v], start[v+1]).
// An entry names the corner's face, the corner (an index into the layer's corner list) and the next
// corner of that face, whose vertex is the entry's target. Entries are kept when remediation gives
// their corner another vertex; an entry counts for v only while its corner still holds v. The vertices
// edge splitting adds come after the listed ones and hold one corner each.
struct HalfEdgeLists {
    std::vector<int> start;
    UnfilledInts face;
    UnfilledInts corner;
    UnfilledInts next;
    std::vector<int> copyFace, copyCorner, copyNext;

    int ListedCount() const { return static_cast<int>(start.size()) - 1; }
    int VertexCount() const { return ListedCount() + static_cast<int>(copyCorner.size()); }
    // Calls visit(face, corner, next) for v's entries until it answers true.
    template <class Visit>
    void ForEachEntry(int v, Visit visit) const {
        if (v < ListedCount()) {
            for (int t = start[v]; t < start[v + 1]; ++t)
                if (visit(face[t], corner[t], next[t]))
                    return;
        } else if (v < VertexCount()) {
            const std::size_t i = static_cast<std::size_t>(v - ListedCount());
            visit(copyFace[i], copyCorner[i], copyNext[i]);
        }
    }
};

// Per entry of the main layer's lists: the uses that are detached from their edge, and the first
// uses of directed edges that are used more than once.
struct SplitMarks {
    std::vector<std::uint8_t> split;
    std::vector<std::uint8_t> first;
};

// Construction.
void CollapseDegenerateCorners(MeshState& s, geo::span<const int> input);
void PreprocessMeshTopology(const MeshState& s, std::vector<int>& outCorners, std::vector<int>& outSource,
                            geo::span<const int> input, int vertexCount);

HalfEdgeLists BuildHalfEdgeLists(const std::vector<int>& layer, const std::vector<int>& offsets,
                                 int vertexCount);

// Detection of non-manifold edges; the count of uses beyond the first of every directed vertex pair.
std::uint64_t IdentifyNonManifoldEdges(const HalfEdgeLists& lists, const std::vector<int>& corners,
                                       SplitMarks& marks);

// Remediation's edge stage: more uses to detach, the detaching itself (new vertices for the corners),
// then re-stitching of compatible boundary edges once the edge table exists.
std::uint64_t ComputeAdditionalSplitEdges(const HalfEdgeLists& lists, const std::vector<int>& corners,
                                          SplitMarks& marks);
void SplitNonManifoldEdges(MeshState& s, HalfEdgeLists& lists, const SplitMarks& marks,
                           std::uint64_t detachments);
void RestitchSplitEdges(MeshState& s, const HalfEdgeLists& lists);
// Element id of every face (faces joined through interior edges); answers the number of elements.
int BuildElements(const MeshState& s, std::vector<int>& elements);

// Vertex analysis: the edge table, the fans around every vertex and the non-manifold vertices.
void BuildManifoldEdgeData(MeshState& s, const HalfEdgeLists& lists);
// Fills the faces and corners at every vertex; fanHeads marks, per entry of those lists, where a fan
// starts (without it the fans are only counted). The detected list receives the vertices with two or
// more fans.
void BuildVertexFans(MeshState& s, const HalfEdgeLists& cornersAtVertex, std::vector<std::uint8_t>* fanHeads);
void SplitNonManifoldVertices(MeshState& s, const std::vector<std::uint8_t>& fanHeads);
void CompactEdges(MeshState& s);

// The common body of Find and Remediate; answers the number of non-manifold vertices.
std::uint64_t ProcessNonManifoldEdgesAndVertices(MeshState& s, std::uint64_t& edgeCount, bool remediate);

// A new working vertex standing for the same input vertex as `of`; throws the host SDK's range
// exception when 32-bit indices cannot name it.
int AddVertexCopy(MeshState& s, int of);
[[noreturn]] void ThrowOutOfRange(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace ZarnSDK::topocheck
