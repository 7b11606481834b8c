#include "meshtools/anchorset/snap_mesh.h"

#include "platform/zpolymath/mesh_elements.h"

#include <algorithm>

namespace anchorset {

namespace {

size_t U(int i) {
    return static_cast<size_t>(i);
}

} // namespace

void SnapMesh::Assign(const MNMesh& source, const Matrix3& tm) {
    v = source.v;
    for (MNVert& vert : v)
        vert.p = vert.p * tm;
    selLevel = source.selLevel;

    const size_t faces = source.f.size();
    f.start.resize(faces + 1);
    f.start[0] = 0;
    f.flags.resize(faces);
    f.live.resize(faces);
    f.corners.clear();
    f.corners.reserve(faces * 4);
    f.edges.clear();
    // A source whose edges are built lends them, as long as every face names its own.
    bool lent = source.GetFlag(MN_MESH_FILLED_IN) && !source.e.empty();
    if (lent)
        f.edges.reserve(faces * 4);
    const int edgeCount = static_cast<int>(source.e.size());
    for (size_t fi = 0; fi < faces; ++fi) {
        const MNFace& face = source.f[fi];
        f.flags[fi] = face.flags;
        // Faces that cannot be drawn are dead, as building the edges of the source would mark them.
        bool sound = !face.GetFlag(MN_DEAD) && face.deg >= 3 && static_cast<int>(face.vtx.size()) >= face.deg;
        bool live = sound && static_cast<int>(face.vtx.size()) == face.deg;
        for (int k = 0; sound && k < face.deg; ++k) {
            const int corner = face.vtx[U(k)];
            sound = corner >= 0 && corner < VNum();
            live = live && sound && !v[U(corner)].GetFlag(MN_DEAD);
        }
        if (sound) {
            f.corners.insert(f.corners.end(), face.vtx.begin(), face.vtx.begin() + face.deg);
            if (lent) {
                lent = static_cast<int>(face.edg.size()) >= face.deg &&
                       std::all_of(face.edg.begin(), face.edg.begin() + face.deg,
                                   [&](int edge) { return edge >= 0 && edge < edgeCount; });
                if (lent)
                    f.edges.insert(f.edges.end(), face.edg.begin(), face.edg.begin() + face.deg);
            }
        } else {
            f.flags[fi] |= MN_DEAD;
        }
        f.live[fi] = sound && live;
        f.start[fi + 1] = static_cast<int>(f.corners.size());
    }
    if (lent)
        e = source.e;
    else
        BuildEdgeTable(VNum(), f.start, f.corners, source.e, e, f.edges, scratch_);
    vedgBuilt_ = false;
}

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
        if ((f.flags[U(i)] & (MN_SEL | MN_DEAD)) == MN_SEL)
            sel.Set(i);
    }
}
void SnapMesh::EdgeSelect(const BitArray& esel) {
    ZarnSDK::Poly::SelectByBits(e, esel);
}

} // namespace anchorset
