/*
 * Copies a polygon mesh into flat arrays and answers normal, centre and selection queries on the
 * copy. Assign transforms the vertices, validates the faces, turns their corner counts into
 * offsets and then fills corners and edges, either borrowing the source's edge table or building a
 * new one. Faces that fail validation keep their index but have no corners, so face numbers match
 * the source's. The vertex-to-edge table is built on demand and marked stale by each Assign.
 */
#include "meshtools/anchorset/snap_mesh.h"

#include "platform/zpolymath/mesh_elements.h"

#include <algorithm>

#include <omp.h>

namespace anchorset {

namespace {

size_t U(int i) {
    return static_cast<size_t>(i);
}

} // namespace

// 50000 faces still run on one thread; 50001 use up to four, fewer if OpenMP offers fewer.
int CacheThreads(int faces) {
    return faces > 50000 ? std::max(1, std::min(4, omp_get_max_threads())) : 1;
}

void SnapMesh::Assign(const MNMesh& source, const Matrix3& tm) {
    const int verts = source.VNum(), faces = source.FNum();
    const int threads = CacheThreads(faces);
    v.resize(U(verts));
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int i = 0; i < verts; ++i) {
        v[U(i)].flags = source.v[U(i)].flags;
        v[U(i)].p = source.v[U(i)].p * tm;
    }
    selLevel = source.selLevel;

    // Each face's corners first, then where they go; faces that cannot be drawn are dead, as building
    // the edges of the source would mark them. A source whose edges are built lends them, as long as
    // every face names its own.
    f.start.resize(U(faces) + 1);
    f.start[0] = 0;
    f.flags.resize(U(faces));
    f.live.resize(U(faces));
    const int edgeCount = source.ENum();
    int lent = source.GetFlag(MN_MESH_FILLED_IN) && edgeCount > 0 ? 1 : 0;
#pragma omp parallel for schedule(static) num_threads(threads) reduction(min : lent)
    for (int fi = 0; fi < faces; ++fi) {
        const MNFace& face = source.f[U(fi)];
        // A sound face can be stored: not dead, at least three corners, valid indices. A live one
        // also has a corner list of exactly deg entries and no dead vertex. A face with a dead
        // corner therefore keeps its corners but is not live.
        bool sound = !face.GetFlag(MN_DEAD) && face.deg >= 3 && static_cast<int>(face.vtx.size()) >= face.deg;
        bool live = sound && static_cast<int>(face.vtx.size()) == face.deg;
        for (int k = 0; sound && k < face.deg; ++k) {
            const int corner = face.vtx[U(k)];
            sound = corner >= 0 && corner < verts;
            // The test of sound comes first so that a bad index does not reach v. The vertex flags
            // are complete, as the loop above ends in a barrier.
            live = live && sound && !v[U(corner)].GetFlag(MN_DEAD);
        }
        if (sound && lent) {
            const bool own = static_cast<int>(face.edg.size()) >= face.deg &&
                             std::all_of(face.edg.begin(), face.edg.begin() + face.deg,
                                         [&](int edge) { return edge >= 0 && edge < edgeCount; });
            // The min reduction lets a single face without valid edges of its own turn borrowing
            // off for the whole mesh.
            lent = own ? lent : 0;
        }
        f.flags[U(fi)] = sound ? face.flags : face.flags | MN_DEAD;
        f.live[U(fi)] = sound && live;
        f.start[U(fi) + 1] = sound ? face.deg : 0;
    }
    // Counts become offsets, one after another because each needs the one before. Degrees 4, 0 and
    // 3 give start = 0, 4, 4, 7.
    for (int fi = 0; fi < faces; ++fi)
        f.start[U(fi) + 1] += f.start[U(fi)];
    f.corners.resize(U(f.start.back()));
    f.edges.resize(U(f.start.back()));
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int fi = 0; fi < faces; ++fi) {
        const MNFace& face = source.f[U(fi)];
        const int at = f.start[U(fi)], deg = f.start[U(fi) + 1] - at;
        std::copy_n(face.vtx.begin(), deg, f.corners.begin() + at);
        if (lent)
            std::copy_n(face.edg.begin(), deg, f.edges.begin() + at);
    }
    if (lent)
        e = source.e;
    else
        BuildEdgeTable(VNum(), f.start, f.corners, source.e, e, f.edges, scratch_, threads);
    vedgBuilt_ = false;
}

// The first call after an Assign writes the mutable cache without a lock, so it must not run on
// two threads at once.
const MNVertEdges& SnapMesh::VertEdges() const {
    if (!vedgBuilt_) {
        vedg_.Build(VNum(), e);
        vedgBuilt_ = true;
    }
    return vedg_;
}

Point3 SnapMesh::GetFaceNormal(int face, bool nrmlz) const {
    if (face < 0 || face >= FNum())
        return Point3();
    const SnapFace sf = f[U(face)];
    const Point3 n =
        ZarnSDK::Poly::NewellNormal(sf.deg, [&](int k) -> const Point3& { return P(sf.vtx[U(k)]); });
    return nrmlz ? n.Normalize() : n;
}

Point3 SnapMesh::GetEdgeNormal(int edge) const {
    if (edge < 0 || edge >= ENum())
        return Point3();
    const MNEdge& me = e[U(edge)];
    Point3 n;
    // Unit normals give both faces equal weight whatever their size. A missing or dead neighbour
    // is skipped, so a border edge takes the normal of its one face.
    for (int face : {me.f1, me.f2}) {
        if (face >= 0 && face < FNum() && !(f.flags[U(face)] & MN_DEAD))
            n += GetFaceNormal(face, true);
    }
    return n.Normalize();
}

Point3 SnapMesh::Centre(int face) const {
    Point3 c;
    if (face < 0 || face >= FNum())
        return c;
    const SnapFace sf = f[U(face)];
    for (int corner : sf.vtx)
        c += P(corner);
    return sf.deg ? c / float(sf.deg) : c;
}

void SnapMesh::getVertexSel(BitArray& sel) const {
    ZarnSDK::Poly::SelectionOf(v, sel);
}
void SnapMesh::getEdgeSel(BitArray& sel) const {
    ZarnSDK::Poly::SelectionOf(e, sel);
}
void SnapMesh::getFaceSel(BitArray& sel) const {
    sel.SetSize(FNum());
    sel.ClearAll();
    for (int i = 0; i < FNum(); ++i) {
        // A face counts only if selected and not dead: masking both bits must leave MN_SEL alone.
        if ((f.flags[U(i)] & (MN_SEL | MN_DEAD)) == MN_SEL)
            sel.Set(i);
    }
}
void SnapMesh::EdgeSelect(const BitArray& esel) {
    ZarnSDK::Poly::SelectByBits(e, esel);
}

} // namespace anchorset
