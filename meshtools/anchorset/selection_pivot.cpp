/*
 * Fits a frame to the selected vertices, edges or faces of the single selected node and commits it
 * as the pivot. RunSelectionPivot caches the node, reads its level and selection bits and compares
 * them with the shared SelectionPivotState: a match toggles the reference system, a difference
 * asks SelectionFrame for a new frame. SelectionFrame sends single elements through PivotData's
 * FrameFromHits and larger selections through EdgeFrame or FaceFit. A new selection is remembered
 * only once its fit has succeeded or at object level, so a failed fit leaves the earlier toggle
 * intact.
 */
#include "meshtools/anchorset/selection_pivot.h"

#include "meshtools/anchorset/pivot_data.h"
#include "meshtools/anchorset/pivot_modes.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/transform_tools.h"

#include <cmath>

namespace anchorset {

namespace {

size_t U(int i) {
    return static_cast<size_t>(i);
}

// Levels 2 and 3 both read the edge bits, and 4 and 5 both read the face bits. Other levels return
// a default-constructed set.
BitArray SelectionAt(const SnapMesh& mesh, int level) {
    BitArray sel;
    if (level == 1)
        mesh.getVertexSel(sel);
    else if (level == 2 || level == 3)
        mesh.getEdgeSel(sel);
    else if (level == 4 || level == 5)
        mesh.getFaceSel(sel);
    return sel;
}

// A different size counts as a different selection, so adding or removing elements starts a new
// fit instead of a toggle.
bool SameBits(const BitArray& a, const BitArray& b) {
    if (a.GetSize() != b.GetSize())
        return false;
    for (int i = 0; i < a.GetSize(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

std::vector<int> SetBits(const BitArray& bits) {
    std::vector<int> out;
    for (int i = 0; i < bits.GetSize(); ++i) {
        if (bits[i])
            out.push_back(i);
    }
    return out;
}

std::optional<Matrix3> EdgeFrame(PivotData& d, const std::vector<int>& edges) {
    std::vector<int> live;
    for (int e : edges) {
        if (d.LiveEdge(e))
            live.push_back(e);
    }
    if (live.size() == 1) {
        PivotHit h;
        h.kind = kEdgeCentre;
        h.edge = live[0];
        h.vertex = -1;
        h.face = d.mesh.e[U(live[0])].f1;
        h.position = h.reference = d.EdgeCentre(live[0]);
        h.normal = d.EdgeNormal(live[0]);
        return d.FrameFromHits(h, h);
    }
    // Without edges the fit would divide by zero: nothing is placed.
    if (live.empty())
        return std::nullopt;
    // The origin is the middle of the bounding box, not the mean of the endpoints, so a vertex
    // shared by two edges or a densely divided stretch does not pull it aside.
    Box3 box;
    for (int e : live) {
        box += d.mesh.P(d.mesh.e[U(e)].v1);
        box += d.mesh.P(d.mesh.e[U(e)].v2);
    }
    const Point3 c = (box.pmin + box.pmax) * 0.5f;
    Point3 sum, lastA;
    for (int e : live) {
        const Point3 a = (d.mesh.P(d.mesh.e[U(e)].v1) - c).Normalize();
        const Point3 b = (d.mesh.P(d.mesh.e[U(e)].v2) - c).Normalize();
        // This is the unit normal of the triangle formed by the centre and the edge. Normalizing
        // it gives a short edge the same say in the plane as a long one.
        sum += (a ^ b).Normalize();
        lastA = a;
    }
    Point3 z = (sum / float(live.size())).Normalize();
    // The sum's sign depends on the order of each edge's endpoints, so z is turned to the upper
    // half-space.
    if (z.z < 0.0f)
        z = -z;
    // x comes out as lastA projected onto the plane, and the frame is right-handed. With z =
    // (0,0,1) and lastA = (1,0,0), y is (0,1,0), z ^ y is (-1,0,0) and x is (1,0,0).
    const Point3 y = (z ^ lastA).Normalize();
    const Point3 x = -(z ^ y).Normalize();
    return Matrix3(x, y, z, c);
}

// One selected corner is enough to take a face, and the break keeps it from being listed twice. A
// corner beyond the end of the bit set counts as not selected.
std::vector<int> LiveFacesWith(const PivotData& d, const BitArray& vertices) {
    std::vector<int> faces;
    for (int f = 0; f < d.mesh.FNum(); ++f) {
        if (!d.LiveFace(f))
            continue;
        for (int corner : d.mesh.f[U(f)].vtx) {
            if (corner < vertices.GetSize() && vertices[corner]) {
                faces.push_back(f);
                break;
            }
        }
    }
    return faces;
}

} // namespace

SelectionPivotState& TheSelectionPivotState() {
    static SelectionPivotState state;
    return state;
}

int HostSubObjectLevel(const SnapMesh& mesh) {
    switch (mesh.selLevel) {
    case MNM_SL_VERTEX:
        return 1;
    case MNM_SL_EDGE:
        return 2;
    case MNM_SL_FACE:
        return 4;
    default:
        return 0;
    }
}

// The normals are summed unnormalized, so large faces weigh more than small ones. Without faces
// the result keeps the default axes and only the translation is set.
Matrix3 FaceFit(const SnapMesh& mesh, const std::vector<int>& faces, const Point3& t) {
    Point3 sum;
    for (int f : faces)
        sum += mesh.GetFaceNormal(f, false);
    Matrix3 frame;
    frame.SetTrans(t);
    if (faces.empty())
        return frame;
    const Point3 n = sum.Normalize();
    // The comparisons are signed, not by magnitude. For n = (0,0,1), smallest is 0 and largest is
    // 2, so q is (1,0,0), a is (0,1,0), y is (-1,0,0) and x is (0,1,0).
    int smallest = 0;
    for (int i = 1; i < 3; ++i) {
        if (n[i] < n[smallest])
            smallest = i;
    }
    int largest = n.y >= n.x ? 1 : 0;
    if (n.z > n[largest])
        largest = 2;
    Point3 q = n;
    std::swap(q[smallest], q[largest]);
    const Point3 a = (n ^ q).Normalize();
    const Point3 y = (n ^ a).Normalize();
    const Point3 x = -(n ^ y).Normalize();
    return Matrix3(x, y, n, t);
}

std::optional<Matrix3> SelectionFrame(PivotData& d, int level) {
    SnapMesh& mesh = d.mesh;
    if (level == 1) {
        const BitArray verts = SelectionAt(mesh, 1);
        std::vector<int> inside;
        for (int e = 0; e < mesh.ENum(); ++e) {
            if (!mesh.e[U(e)].GetFlag(MN_DEAD) && mesh.e[U(e)].v1 < verts.GetSize() &&
                mesh.e[U(e)].v2 < verts.GetSize() && verts[mesh.e[U(e)].v1] && verts[mesh.e[U(e)].v2])
                inside.push_back(e);
        }
        // Vertices that exactly make up an edge loop are fitted as edges. The last edge with both
        // ends selected is grown into its loop. Both lists are in ascending order, so == compares
        // them as sets, and one edge too many or too few falls through to the vertex cases.
        if (!inside.empty()) {
            BitArray loop;
            loop.SetSize(mesh.ENum());
            loop.Set(inside.back());
            // The loop is seeded through the edge selection of the cached mesh, so the cached edge
            // bits change here.
            mesh.EdgeSelect(loop);
            mesh.SelectEdgeLoop(loop);
            if (SetBits(loop) == inside) {
                BitArray chosen;
                chosen.SetSize(mesh.ENum());
                for (int e : inside)
                    chosen.Set(e);
                mesh.EdgeSelect(chosen);
                return EdgeFrame(d, inside);
            }
        }
        const std::vector<int> selected = SetBits(verts);
        if (selected.size() == 1) {
            PivotHit h;
            h.kind = kVertex;
            h.vertex = selected[0];
            h.edge = h.face = -1;
            h.position = h.reference = mesh.P(selected[0]);
            h.normal = d.vertexNormals[U(selected[0])];
            return d.FrameFromHits(h, h);
        }
        if (selected.size() == 2) {
            if (!d.LiveVertex(selected[0]) || !d.LiveVertex(selected[1]))
                return std::nullopt;
            // z runs from the lower vertex index to the higher one. For (0,0,0) and (10,0,0), z is
            // (1,0,0), up is (0,0,1), y is (0,-1,0), x is (0,0,1) and the origin is (5,0,0).
            const Point3 p0 = mesh.P(selected[0]), p1 = mesh.P(selected[1]);
            const Point3 z = (p1 - p0).Normalize();
            const Point3 up =
                std::fabs(z % Point3(0, 0, 1) - 1.0f) <= 1e-4f ? Point3(0, 1, 0) : Point3(0, 0, 1);
            const Point3 y = (z ^ up).Normalize();
            const Point3 x = -(z ^ y).Normalize();
            return Matrix3(x, y, z, (p0 + p1) * 0.5f);
        }
        Box3 box;
        for (int v : selected) {
            if (d.LiveVertex(v))
                box += mesh.P(v);
        }
        // An empty selection has no centre: nothing is placed.
        if (box.IsEmpty())
            return std::nullopt;
        // The normal comes from each live face touching a selected vertex, even where its other
        // corners are not selected.
        return FaceFit(mesh, LiveFacesWith(d, verts), (box.pmin + box.pmax) * 0.5f);
    }
    if (level == 2 || level == 3)
        return EdgeFrame(d, SetBits(SelectionAt(mesh, 2)));
    if (level == 4 || level == 5) {
        std::vector<int> faces;
        for (int f : SetBits(SelectionAt(mesh, 4))) {
            if (d.LiveFace(f))
                faces.push_back(f);
        }
        if (faces.size() == 1) {
            PivotHit h;
            h.kind = kFaceCentre;
            h.face = faces[0];
            h.vertex = h.edge = -1;
            h.position = h.reference = d.FaceCentre(faces[0]);
            h.normal = d.faceNormals[U(faces[0])];
            return d.FrameFromHits(h, h);
        }
        // A corner shared by several faces is added repeatedly, which does not move the centre of
        // a box as it would move a mean.
        Box3 box;
        for (int f : faces) {
            for (int corner : mesh.f[U(f)].vtx)
                box += mesh.P(corner);
        }
        if (box.IsEmpty())
            return std::nullopt;
        return FaceFit(mesh, faces, (box.pmin + box.pmax) * 0.5f);
    }
    return std::nullopt;
}

void RunSelectionPivot() {
    Interface* ip = GetCOREInterface();
    if (ip->GetSelNodeCount() != 1)
        return;
    SelectionPivotState& s = TheSelectionPivotState();
    PivotData d;
    d.CacheNode(ip->GetSelNode(0));
    const int c = HostSubObjectLevel(d.mesh);
    const BitArray current = SelectionAt(d.mesh, c);
    if (c == s.level && SameBits(current, s.selection)) {
        // The press that placed the pivot left the count at 0. The first repeat makes it 1 and
        // restores the saved system, the second makes it 2 and returns to the working pivot.
        ++s.pressCount;
        if (s.pressCount % 2 == 1) {
            ip->SetRefCoordSys(s.savedRefCoordSys);
            ip->SetCoordCenter(s.savedCoordCenter);
        } else {
            ip->SetRefCoordSys(COORDS_WORKINGPIVOT);
            ip->SetCoordCenter(ORIGIN_SELECTION);
        }
        ip->RedrawViews(ip->GetTime());
        return;
    }
    const std::optional<Matrix3> frame = (c >= 1 && c <= 5) ? SelectionFrame(d, c) : std::nullopt;
    if (!frame && c >= 1 && c <= 5)
        return; // an empty selection places nothing and leaves every setting as it was
    // The working pivot itself is not saved, since a toggle would then switch between two equal
    // settings. A new selection at the same level keeps the system saved before.
    if (c != s.level && ip->GetRefCoordSys() != COORDS_WORKINGPIVOT) {
        s.savedRefCoordSys = ip->GetRefCoordSys();
        s.savedCoordCenter = ip->GetCoordCenter();
    }
    s.pressCount = 0;
    ip->SetRefCoordSys(COORDS_WORKINGPIVOT);
    ip->SetCoordCenter(ORIGIN_SELECTION);
    s.level = c;
    s.selection = current;
    // Object level has no frame: the reference system has switched by now, but the pivot stays
    // where it was.
    if (frame)
        CommitPivot(*frame * d.objectTM);
}

} // namespace anchorset
