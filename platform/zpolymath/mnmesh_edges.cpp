// The polygon mesh's edges: building them, their normals and selection, edge loops, and the hit test of
// vertices, edges and faces in a viewport.

#include "platform/zkernel/graphics_window.h"
#include "platform/zpolymath/mnmesh.h"

#include <cstdint>
#include <unordered_map>
#include <utility>

namespace {

size_t U(int i) {
    return static_cast<size_t>(i);
}

std::uint64_t EdgeKey(int a, int b) {
    return (std::uint64_t(std::uint32_t(std::min(a, b))) << 32) | std::uint32_t(std::max(a, b));
}

} // namespace

void MNMesh::FillInMesh() {
    std::unordered_map<std::uint64_t, DWORD> oldFlags;
    for (const MNEdge& edge : e) {
        if (edge.v1 >= 0 && edge.v2 >= 0)
            oldFlags[EdgeKey(edge.v1, edge.v2)] = edge.flags & ~MN_DEAD;
    }
    e.clear();
    vedg.assign(v.size(), {});
    std::unordered_map<std::uint64_t, int> byEnds;
    byEnds.reserve(f.size() * 2);
    for (int fi = 0; fi < FNum(); ++fi) {
        MNFace& face = f[U(fi)];
        face.edg.clear();
        if (face.GetFlag(MN_DEAD))
            continue;
        bool sound = face.deg >= 3 && static_cast<int>(face.vtx.size()) >= face.deg;
        for (int k = 0; sound && k < face.deg; ++k)
            sound = face.vtx[U(k)] >= 0 && face.vtx[U(k)] < VNum();
        if (!sound) {
            face.SetFlag(MN_DEAD);
            continue;
        }
        face.edg.resize(U(face.deg));
        for (int k = 0; k < face.deg; ++k) {
            const int a = face.vtx[U(k)];
            const int b = face.vtx[U((k + 1) % face.deg)];
            const std::uint64_t key = EdgeKey(a, b);
            auto [it, fresh] = byEnds.emplace(key, ENum());
            if (fresh) {
                MNEdge edge;
                edge.v1 = a;
                edge.v2 = b;
                edge.f1 = fi;
                if (const auto old = oldFlags.find(key); old != oldFlags.end())
                    edge.flags = old->second;
                e.push_back(edge);
                vedg[U(a)].push_back(it->second);
                if (b != a)
                    vedg[U(b)].push_back(it->second);
            } else if (e[U(it->second)].f2 < 0 && e[U(it->second)].f1 != fi) {
                e[U(it->second)].f2 = fi;
            }
            face.edg[U(k)] = it->second;
        }
    }
    SetFlag(MN_MESH_FILLED_IN);
}

Point3 MNMesh::GetFaceNormal(int face, bool nrmlz) const {
    if (face < 0 || face >= FNum())
        return Point3();
    const MNFace& mf = f[U(face)];
    Point3 n;
    for (int k = 0; k < mf.deg && k < static_cast<int>(mf.vtx.size()); ++k) {
        const int a = mf.vtx[U(k)], b = mf.vtx[U((k + 1) % mf.deg)];
        if (a < 0 || a >= VNum() || b < 0 || b >= VNum())
            return Point3();
        const Point3& p = v[U(a)].p;
        const Point3& q = v[U(b)].p;
        n.x += (p.y - q.y) * (p.z + q.z);
        n.y += (p.z - q.z) * (p.x + q.x);
        n.z += (p.x - q.x) * (p.y + q.y);
    }
    // Newell's sum is twice the area vector.
    n = n * 0.5f;
    return nrmlz ? n.Normalize() : n;
}

Point3 MNMesh::GetEdgeNormal(int edge) const {
    if (edge < 0 || edge >= ENum())
        return Point3();
    const MNEdge& me = e[U(edge)];
    Point3 n;
    for (int face : {me.f1, me.f2}) {
        if (face >= 0 && face < FNum() && !f[U(face)].GetFlag(MN_DEAD))
            n += GetFaceNormal(face, true);
    }
    return n.Normalize();
}

void MNMesh::ComputeCenter(int face, Point3& ctr) const {
    ctr = Point3();
    if (face < 0 || face >= FNum())
        return;
    const MNFace& mf = f[U(face)];
    int n = 0;
    for (int k = 0; k < mf.deg && k < static_cast<int>(mf.vtx.size()); ++k) {
        if (mf.vtx[U(k)] >= 0 && mf.vtx[U(k)] < VNum()) {
            ctr += v[U(mf.vtx[U(k)])].p;
            ++n;
        }
    }
    if (n)
        ctr /= float(n);
}

namespace {

template <typename List>
void SelectionOf(const List& list, BitArray& sel) {
    sel.SetSize(static_cast<int>(list.size()));
    sel.ClearAll();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].GetFlag(MN_SEL) && !list[i].GetFlag(MN_DEAD))
            sel.Set(static_cast<int>(i));
    }
}

template <typename List>
void Select(List& list, const BitArray& sel) {
    for (size_t i = 0; i < list.size(); ++i)
        list[i].SetFlag(MN_SEL, static_cast<int>(i) < sel.GetSize() && sel[static_cast<int>(i)]);
}

} // namespace

void MNMesh::getVertexSel(BitArray& sel) const {
    SelectionOf(v, sel);
}
void MNMesh::getEdgeSel(BitArray& sel) const {
    SelectionOf(e, sel);
}
void MNMesh::getFaceSel(BitArray& sel) const {
    SelectionOf(f, sel);
}
bool MNMesh::EdgeSelect(const BitArray& esel) {
    Select(e, esel);
    return true;
}
bool MNMesh::FaceSelect(const BitArray& fsel) {
    Select(f, fsel);
    return true;
}

void MNMesh::SelectEdgeLoop(BitArray& edgeSel) const {
    if (edgeSel.GetSize() != ENum())
        edgeSel.SetSize(ENum(), 1);
    const BitArray start = edgeSel;
    auto faceShared = [&](int a, int b) {
        const MNEdge& ea = e[U(a)];
        const MNEdge& eb = e[U(b)];
        for (int fa : {ea.f1, ea.f2}) {
            if (fa >= 0 && (fa == eb.f1 || fa == eb.f2))
                return true;
        }
        return false;
    };
    for (int seed = 0; seed < ENum(); ++seed) {
        if (!start[seed] || e[U(seed)].GetFlag(MN_DEAD))
            continue;
        for (int end : {e[U(seed)].v1, e[U(seed)].v2}) {
            int edge = seed;
            int at = end;
            for (int steps = 0; steps < ENum(); ++steps) {
                if (at < 0 || U(at) >= vedg.size() || vedg[U(at)].size() != 4)
                    break;
                int next = -1;
                for (int candidate : vedg[U(at)]) {
                    if (candidate != edge && !faceShared(candidate, edge))
                        next = candidate;
                }
                if (next < 0 || edgeSel[next])
                    break;
                edgeSel.Set(next);
                at = e[U(next)].OtherVert(at);
                edge = next;
            }
        }
    }
}

BOOL MNMesh::SubObjectHitTest(GraphicsWindow* gw, Material*, HitRegion* hr, DWORD flags, SubObjHitList& hitList) {
    if (!gw || !hr)
        return FALSE;
    const DWORD limits = gw->getRndLimits();
    gw->setRndLimits(limits | GW_PICK);
    gw->setHitRegion(hr);
    const size_t before = hitList.size();
    auto take = [&](int index) {
        if (gw->checkHitCode())
            hitList.push_back({gw->getHitDistance(), index});
    };
    if (flags & SUBHIT_MNVERTS) {
        for (int i = 0; i < VNum(); ++i) {
            if (v[U(i)].GetFlag(MN_DEAD))
                continue;
            gw->clearHitCode();
            gw->marker(&v[U(i)].p, 13);
            take(i);
        }
    }
    if (flags & SUBHIT_MNEDGES) {
        for (int i = 0; i < ENum(); ++i) {
            const MNEdge& me = e[U(i)];
            if (me.GetFlag(MN_DEAD) || me.v1 < 0 || me.v1 >= VNum() || me.v2 < 0 || me.v2 >= VNum())
                continue;
            const Point3 seg[2] = {v[U(me.v1)].p, v[U(me.v2)].p};
            gw->clearHitCode();
            gw->segment(seg, 1);
            take(i);
        }
    }
    if (flags & SUBHIT_MNFACES) {
        for (int i = 0; i < FNum(); ++i) {
            const MNFace& mf = f[U(i)];
            if (!DrawableFace(i))
                continue;
            gw->clearHitCode();
            for (int k = 1; k + 1 < mf.deg; ++k) {
                const Point3 tri[3] = {v[U(mf.vtx[0])].p, v[U(mf.vtx[U(k)])].p, v[U(mf.vtx[U(k + 1)])].p};
                gw->triangle(tri, nullptr);
            }
            take(i);
        }
    }
    gw->setRndLimits(limits);
    return hitList.size() > before ? TRUE : FALSE;
}
