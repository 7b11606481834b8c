#pragma once
// A polygon mesh's edges built from flat face arrays, and each vertex's edges kept as one flat table,
// so that a mesh of a million faces gets its edges without a hash table or a list per vertex.

#include "platform/win/wintypes.h"
#include "platform/zpolymath/zpolymath_export.h"

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

class BitArray;

// An edge between two corners; f2 is -1 for an edge on the border. The first face to use an edge
// runs along it from v1 to v2.
class ZPOLYMATH_EXPORT MNEdge {
public:
    int v1 = -1, v2 = -1;
    int f1 = -1, f2 = -1;
    DWORD flags = 0;
    bool GetFlag(DWORD f) const { return (flags & f) != 0; }
    void SetFlag(DWORD f, bool on = true) { flags = on ? (flags | f) : (flags & ~f); }
    int OtherVert(int vv) const { return vv == v1 ? v2 : v1; }
    int OtherFace(int ff) const { return ff == f1 ? f2 : f1; }
};

// Each vertex's edges, in the order of the edges' indices unless reordered.
class ZPOLYMATH_EXPORT MNVertEdges {
public:
    size_t size() const { return start_.empty() ? 0 : start_.size() - 1; }
    bool empty() const { return size() == 0; }
    std::span<const int> operator[](size_t v) const {
        return {edges_.data() + start_[v], edges_.data() + start_[v + 1]};
    }
    void clear() {
        start_.clear();
        edges_.clear();
    }
    void Build(int numVerts, const std::vector<MNEdge>& edges);
    // Vertex v's edges in the given order, which must hold the same number of edges; else nothing
    // changes.
    void Reorder(size_t v, std::span<const int> order);

private:
    std::vector<int> start_;
    std::vector<int> edges_;
};

// Working space of BuildEdgeTable, kept by callers that build often so that its arrays stay allocated.
struct EdgeTableScratch {
    std::vector<int> start, end;
    std::vector<std::pair<int, int>> entries;
    std::vector<int> face, next, order, rep, id, second; // of the build on several cores
    std::vector<char> first;
};

// The edges of the faces whose corners stand at corners[faceStart[f]] to corners[faceStart[f + 1]]
// (a face with none is left out; every corner must name one of the numVerts vertices): numbered as the
// faces first use them, face by face and corner by corner, with faceEdges[c] the edge from corner c to
// the face's next. An edge that `previous` has between the same two vertices keeps its flags (but
// MN_DEAD).
ZPOLYMATH_EXPORT void BuildEdgeTable(int numVerts, std::span<const int> faceStart,
                                     std::span<const int> corners, const std::vector<MNEdge>& previous,
                                     std::vector<MNEdge>& edges, std::vector<int>& faceEdges);
// The same on that many cores, with the same result; the space keeps its arrays between builds.
ZPOLYMATH_EXPORT void BuildEdgeTable(int numVerts, std::span<const int> faceStart,
                                     std::span<const int> corners, const std::vector<MNEdge>& previous,
                                     std::vector<MNEdge>& edges, std::vector<int>& faceEdges,
                                     EdgeTableScratch& space, int threads);

// Grows each selected edge into its edge loop: across every vertex with four edges, to the edge that
// shares no face with the one it came from, until the loop closes or meets another vertex.
ZPOLYMATH_EXPORT void GrowEdgeLoops(const std::vector<MNEdge>& edges, const MNVertEdges& vertEdges,
                                    BitArray& edgeSel);
