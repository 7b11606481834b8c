// The polygon mesh's edges: building them, their normals and selection, edge loops, and the hit test of
// vertices, edges and faces in a viewport.

#include "platform/zkernel/graphics_window.h"
#include "platform/zpolymath/mesh_elements.h"
#include "platform/zpolymath/mnmesh.h"

#include <algorithm>
#include <span>
#include <utility>

namespace {

// Builds a polygon mesh's edge tables and answers questions from them and from the faces.
// FillInMesh derives the edge array, the faces' edge lists and vedg from the faces' corners;
// OrderVerts then rearranges vedg alone. Edge normals, edge selection, edge loops and the edge
// part of the hit test read these tables as last built. Moving vertices leaves the tables valid,
// but a change to the faces calls for FillInMesh again, and that drops the order OrderVerts made.
size_t U(int i) {
    return static_cast<size_t>(i);
}

} // namespace

void MNMesh::FillInMesh() {
    // Running offsets: face fi owns corners[start[fi]] up to corners[start[fi + 1]], and faceEdges
    // is cut by the same offsets. A quad, a dead face and a triangle give 0, 4, 4, 7, so the dead
    // face ends up with an empty edge list.
    std::vector<int> start(f.size() + 1, 0);
    std::vector<int> corners;
    corners.reserve(f.size() * 4);
    for (size_t fi = 0; fi < f.size(); ++fi) {
        MNFace& face = f[fi];
        bool sound = !face.GetFlag(MN_DEAD) && face.deg >= 3 && static_cast<int>(face.vtx.size()) >= face.deg;
        for (int k = 0; sound && k < face.deg; ++k)
            sound = face.vtx[U(k)] >= 0 && face.vtx[U(k)] < VNum();
        if (sound)
            corners.insert(corners.end(), face.vtx.begin(), face.vtx.begin() + face.deg);
        else
            face.SetFlag(MN_DEAD);
        start[fi + 1] = static_cast<int>(corners.size());
    }
    // The old edges go in as the source of the flags to keep, so the new ones are collected apart
    // and replace e only after the call.
    std::vector<MNEdge> edges;
    std::vector<int> faceEdges;
    BuildEdgeTable(VNum(), start, corners, e, edges, faceEdges);
    for (size_t fi = 0; fi < f.size(); ++fi)
        f[fi].edg.assign(faceEdges.begin() + start[fi], faceEdges.begin() + start[fi + 1]);
    e = std::move(edges);
    vedg.Build(VNum(), e);
    SetFlag(MN_MESH_FILLED_IN);
    SetFlag(MN_MESH_VERTS_ORDERED, false);
}

// For each vertex, notes which face each edge leaves it in and which it arrives in, then walks
// from edge to edge across the faces between them.
void MNMesh::OrderVerts() {
    if (!GetFlag(MN_MESH_FILLED_IN))
        return;
    // Vertex v's corner in face fi beside the edge, and whether the edge leaves v there; -1 when the
    // face has none.
    const auto cornerBeside = [&](int fi, int v, int edge, bool& leaves) {
        if (fi < 0 || fi >= FNum())
            return -1;
        const MNFace* face = F(fi);
        const int deg = face->deg;
        if (face->GetFlag(MN_DEAD) || static_cast<int>(face->vtx.size()) < deg ||
            static_cast<int>(face->edg.size()) < deg)
            return -1;
        for (int c = 0; c < deg; ++c) {
            if (face->vtx[U(c)] != v)
                continue;
            // Edge c runs from corner c to the next, so it leaves v; the edge before it arrives.
            // At corner 0 of a quad the one before is (0 + 4 - 1) % 4 = 3.
            leaves = face->edg[U(c)] == edge;
            if (leaves || face->edg[U((c + deg - 1) % deg)] == edge)
                return c;
        }
        return -1;
    };
    struct Sides {
        int leaving = -1, arriving = -1; // the faces the edge leaves v in and arrives at v in
    };
    std::vector<std::pair<int, size_t>> byEdge;
    std::vector<Sides> sides;
    std::vector<char> placed;
    std::vector<int> order;
    for (int v = 0; v < VNum(); ++v) {
        const std::span<const int> edges = vedg[U(v)];
        const size_t n = edges.size();
        if (n < 2)
            continue;
        byEdge.clear();
        sides.assign(n, Sides());
        for (size_t i = 0; i < n; ++i) {
            byEdge.emplace_back(edges[i], i);
            const int edge = edges[i];
            if (edge < 0 || edge >= ENum())
                continue;
            for (const int fi : {E(edge)->f1, E(edge)->f2}) {
                bool leaves = false;
                if (cornerBeside(fi, v, edge, leaves) < 0)
                    continue;
                // Where two neighbours are wound against each other, both may leave v along this
                // edge. The second then takes the arriving slot if it is free, so the edge is not
                // mistaken for a border. A filled slot keeps its first face.
                int& side = leaves && sides[i].leaving < 0 ? sides[i].leaving : sides[i].arriving;
                if (side < 0)
                    side = fi;
            }
        }
        std::sort(byEdge.begin(), byEdge.end());
        const auto positionOf = [&](int edge) -> size_t {
            // Position 0 sorts no later than any entry of the same edge, so the search lands on
            // the first of them; n means the edge is not in this vertex's list.
            const auto at = std::lower_bound(byEdge.begin(), byEdge.end(), std::pair<int, size_t>(edge, 0));
            return at != byEdge.end() && at->first == edge ? at->second : n;
        };
        placed.assign(n, 0);
        order.clear();
        // Open fans first from their border edges (a face after the edge, none before it), then closed
        // fans and the rest, each from its first edge.
        size_t borderCursor = 0, anyCursor = 0;
        // Each pass places at least one edge, so the loop ends. Both cursors only move forward,
        // because a placed edge stays placed. While order is short of n some edge is still
        // unplaced, which keeps anyCursor inside the array.
        while (order.size() < n) {
            while (borderCursor < n && (placed[borderCursor] || sides[borderCursor].leaving < 0 ||
                                        sides[borderCursor].arriving >= 0))
                ++borderCursor;
            size_t at = borderCursor;
            if (at == n) {
                while (placed[anyCursor])
                    ++anyCursor;
                at = anyCursor;
            }
            // Starting in the face the edge leaves in gives the counterclockwise turn. An edge
            // with no usable face has -1 here and is listed on its own.
            int face = sides[at].leaving >= 0 ? sides[at].leaving : sides[at].arriving;
            placed[at] = 1;
            order.push_back(edges[at]);
            // Across each face to its other edge at v, until the fan ends or closes.
            while (face >= 0) {
                bool leaves = false;
                const int edge = edges[at];
                const int c = cornerBeside(face, v, edge, leaves);
                const MNFace* mf = F(face);
                // The face's other edge at v: the one before the corner if we came in along the
                // leaving edge, otherwise the leaving one. At corner 2 of a quad, coming from
                // edg[2] leads to edg[1].
                const int other = leaves ? mf->edg[U((c + mf->deg - 1) % mf->deg)] : mf->edg[U(c)];
                const size_t next = positionOf(other);
                if (next == n || placed[next])
                    break;
                placed[next] = 1;
                order.push_back(other);
                at = next;
                const MNEdge* across = E(other);
                // Step over the edge into its other face. At a border, or where that face is dead
                // or lacks this corner, the fan ends.
                face = across->f1 == face ? across->f2 : across->f1;
                if (cornerBeside(face, v, other, leaves) < 0)
                    face = -1;
            }
        }
        vedg.Reorder(U(v), order);
    }
    SetFlag(MN_MESH_VERTS_ORDERED);
}

Point3 MNMesh::GetFaceNormal(int face, bool nrmlz) const {
    if (face < 0 || face >= FNum())
        return Point3();
    const MNFace& mf = f[U(face)];
    // A corner outside the mesh makes the result zero. Dead faces are not turned away here, so
    // GetEdgeNormal checks the flag itself.
    const int deg = std::min(mf.deg, static_cast<int>(mf.vtx.size()));
    for (int k = 0; k < deg; ++k) {
        if (mf.vtx[U(k)] < 0 || mf.vtx[U(k)] >= VNum())
            return Point3();
    }
    const Point3 n =
        ZarnSDK::Poly::NewellNormal(deg, [&](int k) -> const Point3& { return v[U(mf.vtx[U(k)])].p; });
    return nrmlz ? n.Normalize() : n;
}

Point3 MNMesh::GetEdgeNormal(int edge) const {
    if (edge < 0 || edge >= ENum())
        return Point3();
    const MNEdge& me = e[U(edge)];
    Point3 n;
    for (int face : {me.f1, me.f2}) {
        // Unit normals make a small face count as much as a large one: +z and +x give (0.707, 0,
        // 0.707). A border edge takes the normal of its one face.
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
        // Corners outside the mesh are left out of both the sum and the count; with none left the
        // centre stays at zero.
        if (mf.vtx[U(k)] >= 0 && mf.vtx[U(k)] < VNum()) {
            ctr += v[U(mf.vtx[U(k)])].p;
            ++n;
        }
    }
    if (n)
        ctr /= float(n);
}

void MNMesh::getVertexSel(BitArray& sel) const {
    ZarnSDK::Poly::SelectionOf(v, sel);
}
void MNMesh::getEdgeSel(BitArray& sel) const {
    ZarnSDK::Poly::SelectionOf(e, sel);
}
void MNMesh::getFaceSel(BitArray& sel) const {
    ZarnSDK::Poly::SelectionOf(f, sel);
}
bool MNMesh::EdgeSelect(const BitArray& esel) {
    ZarnSDK::Poly::SelectByBits(e, esel);
    return true;
}
bool MNMesh::FaceSelect(const BitArray& fsel) {
    ZarnSDK::Poly::SelectByBits(f, fsel);
    return true;
}

void MNMesh::SelectEdgeLoop(BitArray& edgeSel) const {
    // Walks e and vedg as they stand, so FillInMesh must have run since the faces last changed.
    GrowEdgeLoops(e, vedg, edgeSel);
}

BOOL MNMesh::SubObjectHitTest(GraphicsWindow* gw, Material*, HitRegion* hr, DWORD flags,
                              SubObjHitList& hitList) {
    if (!gw || !hr)
        return FALSE;
    const DWORD limits = gw->getRndLimits();
    // Pick mode is added to the caller's limits for the test only, and the saved limits are put
    // back at the end.
    gw->setRndLimits(limits | GW_PICK);
    gw->setHitRegion(hr);
    // Hits are appended to what the caller already has, so the answer compares sizes. A record
    // holds no element kind: with several flags set, vertices come first, then edges, then faces.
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
            // The whole fan is drawn before the hit code is read, so a face is listed once at
            // most, however many of its triangles are hit. A quad draws corners 0, 1, 2 and 0, 2,
            // 3.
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
