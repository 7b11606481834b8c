#pragma once
// The world-space copy of a polygon mesh that snapping works on: the vertices moved into the world, the
// faces as flat arrays and the edges built from them, so that caching a mesh of a million faces costs a
// few passes over plain arrays instead of a copy of every face's lists.

#include "geometry/bitarray.h"
#include "geometry/matrix3.h"
#include "geometry/point3.h"
#include "platform/zpolymath/mnmesh.h"

#include <span>
#include <vector>

namespace anchorset {

// How many cores caching a mesh of that many faces works on: one for small meshes, a few for large ones
// (the viewport's host has other work on the others).
int CacheThreads(int faces);

// One face as the copy keeps it: its corners and, parallel to them, its edges.
struct SnapFace {
    int deg = 0;
    std::span<const int> vtx, edg;
    DWORD flags = 0;
    bool GetFlag(DWORD f) const { return (flags & f) != 0; }
};

class SnapFaces {
public:
    size_t size() const { return flags.size(); }
    SnapFace operator[](size_t i) const {
        const size_t s = size_t(start[i]), n = size_t(start[i + 1]) - s;
        return {int(n), {corners.data() + s, n}, {edges.data() + s, n}, flags[i]};
    }

    // Face i's corners stand at corners[start[i]] to corners[start[i + 1]]; a face that could not be
    // drawn has none.
    std::vector<int> start{0};
    std::vector<int> corners;
    std::vector<int> edges;
    std::vector<DWORD> flags;
    // Whether the face has three or more live corners that all name vertices.
    std::vector<char> live;
};

class SnapMesh {
public:
    // The source's vertices through tm, its faces and selection; edges as the source's faces first use
    // them, keeping the flags of the source's edges.
    void Assign(const MNMesh& source, const Matrix3& tm);
    void Clear() { *this = SnapMesh(); }

    std::vector<MNVert> v;
    SnapFaces f;
    std::vector<MNEdge> e;
    DWORD selLevel = MNM_SL_OBJECT;

    int VNum() const { return static_cast<int>(v.size()); }
    int FNum() const { return static_cast<int>(f.size()); }
    int ENum() const { return static_cast<int>(e.size()); }
    const Point3& P(int i) const { return v[static_cast<size_t>(i)].p; }

    // The face's normal, of the face's size unless normalized; zero for a face without corners.
    Point3 GetFaceNormal(int face, bool nrmlz = false) const;
    // The mean of the unit normals of the edge's faces, normalized.
    Point3 GetEdgeNormal(int edge) const;
    // The mean of the face's corners.
    Point3 Centre(int face) const;
    void getVertexSel(BitArray& sel) const;
    void getEdgeSel(BitArray& sel) const;
    void getFaceSel(BitArray& sel) const;
    void EdgeSelect(const BitArray& esel);
    void SelectEdgeLoop(BitArray& edgeSel) const { GrowEdgeLoops(e, VertEdges(), edgeSel); }
    // Each vertex's edges in the order of their indices, built when first asked for.
    const MNVertEdges& VertEdges() const;

private:
    mutable MNVertEdges vedg_;
    mutable bool vedgBuilt_ = false;
    // Kept between caches so that caching the same mesh again allocates nothing.
    EdgeTableScratch scratch_;
};

} // namespace anchorset
