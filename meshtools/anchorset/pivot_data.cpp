/*
 * Turns what the cursor hits on a polygon mesh into a pivot frame with unit, right-angled rows.
 * CacheNode comes first: it fills the mesh, the normals and the box that the other methods read by
 * element index. HitTest with hover set records the start of a gesture and the pivot it starts
 * from; without it, it records the target and passes both hits to FrameFromHits, whose result
 * becomes the pivot. FrameFromHit does the same job for one hit and picks the snap point itself.
 * UpdateBox refits the box to the current pivot, so it has to run again after the pivot changes.
 */
#include "meshtools/anchorset/pivot_data.h"

#include "meshtools/anchorset/anchorset_settings.h"
#include "platform/zfacetobj/polyobj.h"
#include "platform/zkernel/cmdmode.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/graphics_window.h"
#include "platform/zkernel/inode.h"

#include <algorithm>
#include <cmath>

namespace anchorset {

namespace {

size_t U(int i) {
    return static_cast<size_t>(i);
}

Point3 Mid(const Point3& a, const Point3& b) {
    return (a + b) * 0.5f;
}

// The point of the segment nearest the ray's line.
Point3 ClosestOnSegmentToRay(const Point3& a, const Point3& b, const Ray& ray) {
    // Closed form for the nearest points of two lines, solved for t along the segment. With a =
    // (0,0,0), b = (2,0,0) and a ray from (1,1,5) along (0,0,-1): uu = 4, ud = 0, uw = -2, so t =
    // 2/4 and the result is (1,0,0).
    const Point3 u = b - a, w = a - ray.p;
    const float uu = u % u, ud = u % ray.dir, uw = u % w, dw = ray.dir % w;
    const float denom = uu - ud * ud; // the ray's direction is a unit vector
    // The denominator vanishes when the segment is parallel to the ray or has no length; t then
    // stays 0 and the answer is a.
    float t = denom > 1e-12f ? (ud * dw - uw) / denom : 0.0f;
    t = uu > 0.0f ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
    return a + u * t;
}

// Any unit vector at right angles to n.
Point3 Perpendicular(const Point3& n) {
    // Crossing with the coordinate axis on which n is smallest keeps the product well away from
    // zero. For n = (0,0,1) that is the X axis, and the result is (0,1,0).
    const Point3 other = std::fabs(n.x) <= std::fabs(n.y) && std::fabs(n.x) <= std::fabs(n.z)
                             ? Point3(1, 0, 0)
                             : (std::fabs(n.y) <= std::fabs(n.z) ? Point3(0, 1, 0) : Point3(0, 0, 1));
    return (n ^ other).Normalize();
}

// The rows through the object transform as directions, normalized, and the translation.
Matrix3 Through(const Matrix3& objectTM, const Point3& x, const Point3& y, const Point3& z, const Point3& t) {
    // A scale that differs by axis tilts the directions against each other, so normalizing each is
    // not enough and the rows are squared up again.
    return Orthonormal(Matrix3(VectorTransform(x, objectTM).Normalize(),
                               VectorTransform(y, objectTM).Normalize(),
                               VectorTransform(z, objectTM).Normalize(), t));
}

} // namespace

Matrix3 Orthonormal(const Matrix3& m) {
    // Z has priority: it keeps its direction, X loses its part along Z, and Y is rebuilt from the
    // two. The incoming second row is never read, so a mirrored frame comes out right-handed.
    Point3 z = m.GetRow(2);
    z = z.LengthSquared() > 1e-20f ? z.Normalize() : Point3(0, 0, 1);
    // With Z = (0,0,1) and a first row of (1,0,1), this leaves (1,0,0), and Y becomes (0,1,0).
    Point3 x = m.GetRow(0) - z * (m.GetRow(0) % z);
    x = x.Length() > 1e-5f ? x.Normalize() : Perpendicular(z);
    const Point3 y = (z ^ x).Normalize();
    return Matrix3(x, y, z, m.GetTrans());
}

Matrix3 FrameFromDirections(const Point3& z0, const Point3& p, const Point3& translation) {
    const Point3 zn = z0.Normalize();
    // Y is taken at right angles to both directions first; X then is the part of p at right angles
    // to Z. For Z = (0,0,1) and p = (1,0,0) the rows are the coordinate axes.
    const Point3 y = (zn ^ p.Normalize()).Normalize();
    const Point3 x = -(zn ^ y).Normalize();
    return Orthonormal(Matrix3(x, y, zn, translation));
}

PivotData::PivotData() {
    box.Init();
    SetBoxPoints();
}

bool PivotData::LiveVertex(int v) const {
    return v >= 0 && v < mesh.VNum() && !mesh.v[U(v)].GetFlag(MN_DEAD);
}
// Checks both end vertices too, so a caller may index v1 and v2 directly after a true result.
bool PivotData::LiveEdge(int e) const {
    return e >= 0 && e < mesh.ENum() && !mesh.e[U(e)].GetFlag(MN_DEAD) && LiveVertex(mesh.e[U(e)].v1) &&
           LiveVertex(mesh.e[U(e)].v2);
}
bool PivotData::LiveFace(int f) const {
    return f >= 0 && f < mesh.FNum() && mesh.f.live[U(f)];
}

Point3 PivotData::EdgeCentre(int e) const {
    return LiveEdge(e) ? Mid(mesh.P(mesh.e[U(e)].v1), mesh.P(mesh.e[U(e)].v2)) : Point3();
}

Point3 PivotData::EdgeNormal(int e) const {
    return LiveEdge(e) ? mesh.GetEdgeNormal(e) : Point3();
}

// The stored pivot matrix keeps its value; only the flag says that it no longer counts. The
// normals go together with the mesh because they are indexed by its elements.
void PivotData::Reset() {
    faceNormals.clear();
    vertexNormals.clear();
    mesh.Clear();
    grid_.Clear();
    hover.Clear();
    drag.Clear();
    pivotValid_ = false;
}

// Ends a gesture but keeps the mesh, its normals and the grid, so the next hit test needs no new
// CacheNode.
void PivotData::ClearHits() {
    pivotValid_ = false;
    hover.Clear();
    drag.Clear();
}

void PivotData::CacheNode(INode* node) {
    if (!node) {
        Reset();
        return;
    }
    const TimeValue t = GetCOREInterface()->GetTime();
    const Matrix3 o = node->GetObjectTM(t);
    Object* obj = node->EvalWorldState(t).obj;
    if (!obj) {
        Reset();
        return;
    }
    // Converted objects are ours to delete once their mesh is copied.
    Object* converted = nullptr;
    // Stays null when the object cannot become a polygon object or the conversion yields another
    // class; the mesh is then emptied, and the rest of the method runs on zero elements.
    const MNMesh* source = nullptr;
    if (obj->ClassID() == polyObjectClassID) {
        source = &static_cast<PolyObject*>(obj)->GetMesh();
    } else if (obj->CanConvertToType(polyObjectClassID)) {
        converted = obj->ConvertToType(t, polyObjectClassID);
        if (auto* poly = dynamic_cast<PolyObject*>(converted))
            source = &poly->GetMesh();
    }
    if (source)
        mesh.Assign(*source, o);
    else
        mesh.Clear();
    // A conversion may hand back the object itself, which belongs to the node and must not be
    // deleted here. The mesh has been copied by now, so source is not used after this.
    if (converted && converted != obj)
        converted->DeleteMe();
    // HitTest asks the grid only about the camera and the object transform, so a changed mesh
    // would go unnoticed if the grid were not dropped here.
    grid_.Clear();
    // The node's transform is already in the points through Assign. Keeping it here as well would
    // apply it twice wherever objectTM is used.
    objectTM.IdentityMatrix();

    // The box is first measured along the world axes; a valid pivot replaces it further down.
    boxFrame.IdentityMatrix();
    box.Init();
    // Starting from inverted infinities lets the first point set both corners. The flag keeps
    // those infinities out of the box when there are no points at all.
    Point3 lo(INFINITY, INFINITY, INFINITY), hi(-INFINITY, -INFINITY, -INFINITY);
    bool any = false;
    GatherPoints([&](const Point3& p) {
        // As Box3 adds a point, inline.
        lo = Point3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Point3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        any = true;
    });
    if (any) {
        box.pmin = lo;
        box.pmax = hi;
    }
    // Measured on the world-aligned box, before UpdateBox can turn it, so the length does not
    // depend on the pivot's rotation. An empty box leaves the former value.
    if (!box.IsEmpty())
        boxDiagonal = (box.pmax - box.pmin).Length();
    SetBoxPoints();
    if (pivotValid_)
        UpdateBox();
    gizmoSize = TheSettings().gizmoSize;

    // Sized by all elements, dead ones included, so that mesh indices work unchanged; dead
    // elements keep a zero normal.
    faceNormals.assign(U(mesh.FNum()), Point3());
    vertexNormals.assign(U(mesh.VNum()), Point3());
    std::vector<int>& faceCount = faceCount_;
    faceCount.assign(U(mesh.VNum()), 0);
    // Face by face on a few cores for a large mesh; the vertices then add them up in face order, so that
    // their normals come out the same on any number of cores.
    const int faces = mesh.FNum();
#pragma omp parallel for schedule(static) num_threads(CacheThreads(faces))
    for (int f = 0; f < faces; ++f) {
        // Each pass writes only its own slot of faceNormals, so the order in which the passes run
        // does not matter.
        if (LiveFace(f))
            faceNormals[U(f)] = mesh.GetFaceNormal(f, true);
    }
    for (int f = 0; f < faces; ++f) {
        if (!LiveFace(f))
            continue;
        for (int corner : mesh.f[U(f)].vtx) {
            vertexNormals[U(corner)] += faceNormals[U(f)];
            ++faceCount[U(corner)];
        }
    }
    // This is a plain mean, not a unit vector: two faces with normals (1,0,0) and (0,1,0) give
    // (0.5,0.5,0). The frame rules normalize it before use. A vertex without live faces is
    // skipped, which avoids a division by zero and leaves its normal zero.
    for (int v = 0; v < mesh.VNum(); ++v) {
        if (faceCount[U(v)] > 0)
            vertexNormals[U(v)] /= float(faceCount[U(v)]);
    }
}

// A point is visited once for each element that uses it: the faces of a closed cube give 24 visits
// for 8 vertices. That does no harm to a minimum and maximum, but a visitor that sums or counts
// would be off.
template <typename Visit>
void PivotData::GatherPoints(Visit visit) const {
    // Counts the visits of the selected pass; zero afterwards is what triggers the second pass
    // over all elements.
    int seen = 0;
    auto take = [&](const Point3& p) {
        ++seen;
        visit(p);
    };
    auto vertices = [&](bool selectedOnly) {
        for (int v = 0; v < mesh.VNum(); ++v) {
            if (LiveVertex(v) && (!selectedOnly || mesh.v[U(v)].GetFlag(MN_SEL)))
                take(mesh.v[U(v)].p);
        }
    };
    auto edges = [&](bool selectedOnly) {
        for (int e = 0; e < mesh.ENum(); ++e) {
            if (LiveEdge(e) && (!selectedOnly || mesh.e[U(e)].GetFlag(MN_SEL))) {
                take(mesh.v[U(mesh.e[U(e)].v1)].p);
                take(mesh.v[U(mesh.e[U(e)].v2)].p);
            }
        }
    };
    auto faces = [&](bool selectedOnly) {
        for (int f = 0; f < mesh.FNum(); ++f) {
            if (LiveFace(f) && (!selectedOnly || mesh.f[U(f)].GetFlag(MN_SEL))) {
                for (int corner : mesh.f[U(f)].vtx)
                    take(mesh.v[U(corner)].p);
            }
        }
    };
    // A level with nothing selected gathers all of its elements.
    switch (mesh.selLevel) {
    case MNM_SL_VERTEX:
        vertices(true);
        if (seen == 0)
            vertices(false);
        break;
    case MNM_SL_EDGE:
        edges(true);
        if (seen == 0)
            edges(false);
        break;
    case MNM_SL_FACE:
        faces(true);
        if (seen == 0)
            faces(false);
        break;
    default:
        vertices(false);
        break;
    }
}

// The order is fixed: 0 to 11 are edge middles, 12 to 19 corners, 20 to 25 face centres. The
// drawing code chooses its markers by these ranges, so both have to change together.
void PivotData::SetBoxPoints() {
    Point3 c[8];
    for (int i = 0; i < 8; ++i)
        c[i] = box[i];
    // The corner numbers work as bits, one each for X, Y and Z, and the two corners of an edge
    // differ in exactly one bit.
    const int edges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                              {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (int i = 0; i < 12; ++i)
        boxPoints[i] = Mid(c[edges[i][0]], c[edges[i][1]]);
    for (int i = 0; i < 8; ++i)
        boxPoints[12 + i] = c[i];
    // Two corners diagonally across a face, whose middle is the face centre. Corners 0 and 5
    // (binary 000 and 101) differ in X and Z, so they span the face at the low Y side.
    const int faces[6][2] = {{0, 5}, {1, 7}, {2, 7}, {2, 4}, {0, 3}, {4, 7}};
    for (int i = 0; i < 6; ++i)
        boxPoints[20 + i] = Mid(c[faces[i][0]], c[faces[i][1]]);
}

// Without a valid pivot the box is left empty, which hit testing and drawing both take as no box.
void PivotData::UpdateBox() {
    box.Init();
    if (!pivotValid_)
        return;
    // Chosen so that boxFrame * objectTM gives the pivot again, the product used wherever the box
    // is tested or drawn. Points go the other way, through the inverse: with an unrotated pivot at
    // x = 10, points from x = 8 to 13 give a box from -2 to 3.
    const Matrix3 b = Inverse(objectTM) * pivot_;
    const Matrix3 into = Inverse(b);
    GatherPoints([&](const Point3& p) { box += p * into; });
    boxFrame = b;
    SetBoxPoints();
}

// The length is that of the edge, not 1. A v that is not on the edge counts as v2, and an edge
// that is not live, such as the -1 from NearEdge, gives a zero vector.
Point3 PivotData::EdgeDir(int v, int edge) const {
    if (!LiveEdge(edge))
        return Point3();
    const MNEdge& e = mesh.e[U(edge)];
    return v == e.v1 ? mesh.v[U(e.v2)].p - mesh.v[U(e.v1)].p : mesh.v[U(e.v1)].p - mesh.v[U(e.v2)].p;
}

int PivotData::NearEdge(int face, int v, const Point3& p) const {
    if (!LiveFace(face) || !LiveVertex(v))
        return -1;
    const SnapFace f = mesh.f[U(face)];
    const auto it = std::find(f.vtx.begin(), f.vtx.end(), v);
    if (it == f.vtx.end())
        return -1;
    // Side i runs from corner i to corner i+1, so the sides meeting at corner i are i and i-1.
    // Adding deg before the remainder keeps the index from going negative: corner 0 of a triangle
    // has corner 2 before it.
    const int i = static_cast<int>(it - f.vtx.begin());
    const int next = f.vtx[U((i + 1) % f.deg)];
    const int prev = f.vtx[U((i + f.deg - 1) % f.deg)];
    const Point3& at = mesh.v[U(v)].p;
    // Measures to a point one unit along each side, which compares angles and gives a long side no
    // advantage. With the corner at (0,0), sides toward (10,0) and (0,2) and p = (3,1), the
    // distances are 2.24 and 3, so the first side wins. A tie goes to the side toward the next
    // corner.
    const float toNext = (p - (at + (mesh.v[U(next)].p - at).Normalize())).Length();
    const float toPrev = (p - (at + (mesh.v[U(prev)].p - at).Normalize())).Length();
    return toNext <= toPrev ? f.edg[U(i)] : f.edg[U((i + f.deg - 1) % f.deg)];
}

Matrix3 PivotData::FrameFromHits(const PivotHit& s, const PivotHit& g) const {
    if (s.kind >= kXHandle && s.kind <= kZHandle) {
        const bool focused = (s.kind == kXHandle && xFocus) || (s.kind == kYHandle && yFocus) ||
                             (s.kind == kZHandle && zFocus);
        // Pressing the handle of the axis that is locked turns nothing.
        if (focused)
            return pivot_;
        // Works from the pivot saved by the hover test, not from the current one, so repeated
        // calls during a drag do not pile up their rotations.
        const Point3 d = (g.position - startPivot.GetTrans()).Normalize();
        return AlignAxis(startPivot, d, s.kind, xFocus, yFocus, zFocus);
    }
    // A gesture that starts over nothing has no component to take a frame from: the current pivot
    // stays (the defaults would turn it half round at wherever the last hit was).
    if (s.kind == kNothing)
        return pivot_;
    const Point3 t = s.position;
    // Cut to whole pixels and compared with 5: a move of (3,4) still counts as a click, a move of
    // (6,0) as a drag.
    const int dist = static_cast<int>(IPoint2(s.screen.x - g.screen.x, s.screen.y - g.screen.y).Length());
    const bool dragged = dist > 5;
    // These remain when a case finds no usable target, for example a drag from a vertex that ends
    // on the same vertex.
    Point3 z0(0, 0, 1), p(1, 0, 0);
    switch (s.kind) {
    case kVertex:
        if (!dragged) {
            z0 = s.normal;
            if (LiveVertex(s.vertex) && !mesh.VertEdges()[U(s.vertex)].empty())
                p = EdgeDir(s.vertex, mesh.VertEdges()[U(s.vertex)].front());
        } else if (g.kind == kVertex && g.vertex != s.vertex) {
            z0 = s.normal;
            p = s.position - g.position;
        } else if ((g.kind == kEdge || g.kind == kEdgeCentre) && LiveEdge(g.edge)) {
            z0 = EdgeNormal(g.edge);
            p = -EdgeDir(s.vertex, g.edge);
        } else if (g.kind == kFace && LiveFace(g.face)) {
            z0 = faceNormals[U(g.face)];
            // Of the two sides that meet at the start vertex, the one closer in angle to the
            // cursor's place on the face gives the direction.
            p = -EdgeDir(s.vertex, NearEdge(g.face, s.vertex, g.position));
        } else if (g.kind == kFaceCentre && LiveFace(g.face)) {
            z0 = faceNormals[U(g.face)];
            p = s.position - FaceCentre(g.face);
        }
        break;
    case kEdge:
    case kEdgeCentre:
        if (LiveEdge(s.edge)) {
            const Point3 along = mesh.v[U(mesh.e[U(s.edge)].v1)].p - mesh.v[U(mesh.e[U(s.edge)].v2)].p;
            if (!dragged || g.kind == kEdge || g.kind == kEdgeCentre) {
                z0 = s.normal;
                p = along;
            } else if ((g.kind == kFace || g.kind == kFaceCentre) && LiveFace(g.face)) {
                const Point3 n = faceNormals[U(g.face)];
                // A face normal pointing along the edge would make Z and the direction coincide,
                // so the edge's own normal takes over.
                z0 = std::fabs(n.Normalize() % along.Normalize() - 1.0f) <= 1e-4f ? s.normal : n;
                p = along;
            }
        }
        break;
    case kFace:
    case kFaceCentre:
        z0 = s.normal;
        if (!dragged) {
            if (LiveFace(s.face)) {
                const SnapFace f = mesh.f[U(s.face)];
                // From the middle of the first side to the hit, so X ends up pointing toward that
                // side.
                p = s.position - Mid(mesh.v[U(f.vtx[0])].p, mesh.v[U(f.vtx[1])].p);
            }
        } else {
            p = s.position - g.position;
        }
        break;
    default:
        break;
    }
    const Point3 zn = z0.Normalize();
    const Point3 pn = p.Normalize();
    // Parallel directions have no cross product to build X and Y from; the result is then an
    // unrotated frame at the start position.
    if (std::fabs(zn % pn - 1.0f) <= 1e-4f) {
        Matrix3 m;
        m.SetTrans(t);
        return m;
    }
    // X comes out against p here, unlike in FrameFromHit. For Z = (0,0,1) and p = (1,0,0), X is
    // (-1,0,0) and Y is (0,-1,0). In a drag between two vertices p points back from the target, so
    // X points toward it.
    const Point3 y1 = (zn ^ pn).Normalize();
    const Point3 x = -(y1 ^ zn).Normalize();
    return Through(objectTM, x, -y1, zn, t);
}

Matrix3 PivotData::FrameFromHit(const PivotHit& h) const {
    Point3 position, z0(0, 0, 1), p(1, 0, 0);
    switch (h.kind) {
    case kVertex:
        if (!LiveVertex(h.vertex))
            return Matrix3();
        // Only the element index is taken from a vertex hit; position and normal are read from the
        // mesh again.
        position = mesh.v[U(h.vertex)].p;
        z0 = vertexNormals[U(h.vertex)];
        if (!mesh.VertEdges()[U(h.vertex)].empty())
            p = EdgeDir(h.vertex, mesh.VertEdges()[U(h.vertex)].front());
        break;
    case kEdge:
    case kEdgeCentre: {
        if (!LiveEdge(h.edge))
            return Matrix3();
        const MNEdge& e = mesh.e[U(h.edge)];
        const Point3 a = mesh.v[U(e.v1)].p, b = mesh.v[U(e.v2)].p;
        position = EdgeCentre(h.edge);
        // The centre, then each end competes for the hit, and a tie keeps the earlier one. On an
        // edge from x = 0 to 4 a hit at 3.5 is 1.5 from the centre and 0.5 from v2, so v2 wins.
        int nearest = 0;
        if ((a - h.position).Length() < (position - h.position).Length())
            position = a, nearest = 1;
        if ((b - h.position).Length() < (position - h.position).Length())
            position = b, nearest = 2;
        z0 = EdgeNormal(h.edge);
        // From a chosen end the direction runs into the edge, so X points along it and not off its
        // end.
        p = nearest == 2 ? a - b : b - a;
        break;
    }
    case kFace:
    case kFaceCentre: {
        if (!LiveFace(h.face))
            return Matrix3();
        const SnapFace f = mesh.f[U(h.face)];
        z0 = h.normal;
        // The face centre is the first candidate; the loop then tries each corner and each side's
        // middle against the best so far, and replaces position and direction together.
        position = FaceCentre(h.face);
        const MNEdge& first = mesh.e[U(f.edg[0])];
        p = mesh.v[U(first.v2)].p - mesh.v[U(first.v1)].p;
        for (int i = 0; i < f.deg; ++i) {
            const int corner = f.vtx[U(i)];
            const Point3& at = mesh.v[U(corner)].p;
            if ((at - h.position).Length() < (position - h.position).Length()) {
                position = at;
                p = EdgeDir(corner, NearEdge(h.face, corner, h.position));
            }
            const MNEdge& edge = mesh.e[U(f.edg[U(i)])];
            const Point3 centre = Mid(mesh.v[U(edge.v1)].p, mesh.v[U(edge.v2)].p);
            if ((centre - h.position).Length() < (position - h.position).Length()) {
                position = centre;
                p = mesh.v[U(edge.v2)].p - mesh.v[U(edge.v1)].p;
            }
        }
        break;
    }
    default:
        return Matrix3();
    }
    const Point3 zn = z0.Normalize();
    // The same construction as FrameFromDirections: X follows p.
    const Point3 y = (zn ^ p.Normalize()).Normalize();
    const Point3 x = -(zn ^ y).Normalize();
    return Through(objectTM, x, y, zn, position * objectTM);
}

Matrix3 PivotData::AlignAxis(const Matrix3& m, const Point3& d, int axisKind, bool fx, bool fy, bool fz) {
    // Too short a direction has no reliable heading, and with all three axes locked nothing may
    // turn.
    if (d.Length() < 0.001f || axisKind < kXHandle || axisKind > kZHandle || (fx && fy && fz))
        return m;
    const int axis = axisKind - kXHandle;
    // With several axes focused Y comes first, then Z, then X; -1 means a free turn.
    const int locked = fy ? 1 : (fz ? 2 : (fx ? 0 : -1));
    Point3 r;
    float angle = 0.0f;
    if (locked < 0) {
        const Point3 a = m.GetRow(axis);
        const Point3 turn = a ^ d;
        // The dot product is a cosine only for unit vectors. Clamping catches rounding just past
        // 1, for which acos would return NaN.
        angle = std::acos(std::clamp(a % d, -1.0f, 1.0f));
        // Straight opposite the axis the cross product vanishes: turn about the frame's next axis.
        r = turn.Length() > 1e-6f ? turn.Normalize() : m.GetRow((axis + 2) % 3).Normalize();
    } else {
        // Dropping the part along the locked axis leaves the heading within the plane of the turn.
        // With the identity frame, Z locked, the X handle and d = (0,0.6,0.8), the heading becomes
        // (0,1,0) and the angle 90 degrees.
        Point3 local = VectorTransform(d, Inverse(m));
        local[locked] = 0.0f;
        const Point3 back = VectorTransform(local, m);
        if (back.Length() < 1e-6f)
            return m; // along the locked axis there is nothing to turn toward
        const Point3 dn = back.Normalize();
        r = m.GetRow(locked).Normalize();
        const Point3 a = m.GetRow(axis).Normalize();
        angle = std::acos(std::clamp(a % dn, -1.0f, 1.0f));
        // acos yields only 0 to 180 degrees; the cross product measured against the locked axis
        // tells which way round. A heading of (0,-1,0) in the same example gives -90.
        if (((a ^ dn) % r) < 0.0f)
            angle = -angle;
    }
    Matrix3 rotation;
    rotation.SetAngleAxis(r, angle);
    const Point3 t = m.GetTrans();
    Matrix3 turned = m;
    // The translation is taken out during the turn, otherwise the frame would swing around the
    // world origin.
    turned.SetTrans(Point3());
    turned = turned * rotation;
    turned.SetTrans(t);
    return Orthonormal(turned);
}

void PivotData::HitTest(ViewExp* view, IPoint2 c, bool hoverTest, bool withBox, int hitSize) {
    PivotHit* target = &drag;
    if (hoverTest) {
        // Each hover test saves the pivot, so the drag that follows turns handles from where they
        // stood at its start.
        startPivot = pivot_;
        target = &hover;
    } else {
        pivotValid_ = true;
    }
    // Set before any return, so a missing view or window reads as a hit on nothing.
    target->kind = kNothing;
    GraphicsWindow* gw = view ? view->getGW() : nullptr;
    if (!gw)
        return;
    HitRegion hr;
    MakeHitRegion(hr, HitRegion::POINT_RGN, 0, hitSize, &c);
    // The caller's limits and transform are saved here, and every return below has to go through
    // restore.
    const DWORD limits = gw->getRndLimits();
    const Matrix3 keepTM = gw->getTransform();
    auto restore = [&] {
        gw->setRndLimits(limits);
        gw->setTransform(keepTM);
    };
    auto finish = [&] {
        if (!hoverTest)
            pivot_ = FrameFromHits(hover, drag);
    };

    // Handles are tried before anything else. Their tips are in world space and come from the last
    // drawing of the axes, hence the identity transform.
    if (axisHandlesShown) {
        gw->setTransform(Matrix3());
        gw->setRndLimits(0xFFFFFFFD);
        gw->setHitRegion(&hr);
        const Point3 tips[3] = {xTip, yTip, zTip};
        for (int i = 0; i < 3; ++i) {
            gw->clearHitCode();
            gw->marker(&tips[i], 24);
            if (gw->checkHitCode()) {
                target->kind = kXHandle + i;
                target->position = target->reference = tips[i];
                target->normal = Point3(0, 0, 1);
                target->screen = c;
                restore();
                finish();
                return;
            }
        }
        restore();
        // While handles are shown a hover looks at nothing else. A drag goes on to the mesh only
        // if its hover found something, because the mesh then supplies the target.
        if (hoverTest || hover.kind == kNothing)
            return;
    }

    gw->setRndLimits((limits & ~DWORD(2)) | GW_PICK);
    gw->setTransform(objectTM);
    const ZarnSDK::ViewportCamera& camera = view->Camera();
    if (!grid_.BuiltFor(camera, objectTM))
        grid_.Build(mesh, camera, objectTM);
    const float radius = float(hitSize);
    int v = grid_.NearestVertex(mesh, c, radius).index;
    int e = grid_.NearestEdge(mesh, c, radius).index;
    const int f = grid_.NearestFace(mesh, c, radius).index;

    // Box points are tried before the mesh results are used, so they win where both lie under the
    // cursor.
    if (withBox && boxShown && !box.IsEmpty()) {
        gw->setTransform(boxFrame * objectTM);
        gw->setHitRegion(&hr);
        for (int i = 0; i < 26; ++i) {
            gw->clearHitCode();
            gw->marker(&boxPoints[i], 13);
            if (!gw->checkHitCode())
                continue;
            if (hoverTest) {
                hover.kind = kBoxPoint;
                hover.position = hover.reference = boxPoints[i];
                hover.normal = Point3();
                hover.screen = c;
                hover.vertex = hover.edge = hover.face = 0;
                restore();
                return;
            }
            if (hover.kind == kBoxPoint) {
                // The pivot takes the box's rotation and sits on the point held by the hover,
                // which is stored in the box's frame and so has to go through both transforms.
                pivot_ = boxFrame * objectTM;
                pivot_.SetTrans(hover.position * boxFrame * objectTM);
                drag = hover;
                drag.screen = c;
                restore();
                return;
            }
            // A drag that began on something else ignores the box points and looks at the mesh.
            break;
        }
        gw->setTransform(objectTM);
    }

    // The three searches run independently, so the nearest vertex or edge may belong to another
    // face than the one found. Such a result is dropped, and the next kind in line is used.
    if (f >= 0) {
        const SnapFace face = mesh.f[U(f)];
        if (v >= 0 && std::find(face.vtx.begin(), face.vtx.end(), v) == face.vtx.end())
            v = -1;
        if (e >= 0 && mesh.e[U(e)].f1 != f && mesh.e[U(e)].f2 != f)
            e = -1;
    }
    // Where the cursor ray meets the mesh; beside the silhouette, where the element's sides come nearest
    // the ray.
    auto rayPoint = [&](const std::vector<std::pair<Point3, Point3>>& sides) {
        Ray ray;
        view->MapScreenToWorldRay(float(c.x), float(c.y), ray);
        const Matrix3 into = Inverse(objectTM);
        ray.p = ray.p * into;
        // Normalized again because a scale in the transform changes its length, and
        // ClosestOnSegmentToRay relies on a unit direction.
        ray.dir = VectorTransform(ray.dir, into).Normalize();
        float at = 0.0f;
        if (grid_.IntersectRay(mesh, c, ray, at))
            return ray.p + ray.dir * at;
        Point3 best = sides.empty() ? Point3() : sides.front().first;
        float bestDistance = -1.0f;
        for (const auto& [a, b] : sides) {
            const Point3 q = ClosestOnSegmentToRay(a, b, ray);
            // What remains after removing the part along the ray is the distance from the ray's
            // line.
            const Point3 off = (q - ray.p) - ray.dir * ((q - ray.p) % ray.dir);
            if (bestDistance < 0.0f || off.Length() < bestDistance)
                best = q, bestDistance = off.Length();
        }
        return best;
    };
    // Tests the centre as a drawn marker, so it wins anywhere within the hit size and not only at
    // its exact pixel.
    auto centreHit = [&](const Point3& centre) {
        gw->setRndLimits((limits & ~DWORD(2)) | GW_PICK);
        gw->setHitRegion(&hr);
        gw->clearHitCode();
        gw->marker(&centre, 13);
        return gw->checkHitCode() != FALSE;
    };
    // A vertex beats an edge and an edge beats a face; otherwise the larger elements around a
    // corner would hide it.
    if (v >= 0) {
        target->kind = kVertex;
        target->position = target->reference = mesh.v[U(v)].p;
        target->normal = vertexNormals[U(v)];
        target->vertex = v;
        target->edge = e;
    } else if (e >= 0) {
        const Point3 centre = EdgeCentre(e);
        const bool onCentre = centreHit(centre);
        target->kind = onCentre ? kEdgeCentre : kEdge;
        const MNEdge& me = mesh.e[U(e)];
        target->position = onCentre ? centre : rayPoint({{mesh.P(me.v1), mesh.P(me.v2)}});
        target->normal = EdgeNormal(e);
        target->reference = centre;
        target->vertex = -1;
        target->edge = e;
    } else if (f >= 0) {
        const Point3 centre = FaceCentre(f);
        const bool onCentre = centreHit(centre);
        target->kind = onCentre ? kFaceCentre : kFace;
        std::vector<std::pair<Point3, Point3>> sides;
        const SnapFace mf = mesh.f[U(f)];
        for (int k = 0; k < mf.deg; ++k)
            sides.emplace_back(mesh.P(mf.vtx[U(k)]), mesh.P(mf.vtx[U((k + 1) % mf.deg)]));
        target->position = onCentre ? centre : rayPoint(sides);
        target->normal = faceNormals[U(f)];
        target->reference = centre;
        target->vertex = -1;
        target->edge = -1;
    }
    if (target->kind != kNothing) {
        target->screen = c;
        target->face = f;
    }
    restore();
    // Runs for a drag over nothing too, so the pivot follows the rules for a missing target
    // instead of keeping the last one.
    finish();
}

} // namespace anchorset
