/*
 * Draws the hits, the pivot axes and the box, and works out the window area the box covers.
 * Display first derives the pixel size and view unit from the viewport, because the lengths and
 * thicknesses below are multiples of them. DrawPivotData then highlights the hover or the drag
 * hit, draws the axes and, while no handles are shown, the box. Drawing the axes also writes the
 * handle tips back into the data, where PivotData::HitTest looks for them, so the axes must have
 * been drawn before a handle can be hit where it appears.
 */
#include "meshtools/anchorset/pivot_gizmo.h"

#include "meshtools/anchorset/anchorset_settings.h"
#include "meshtools/anchorset/pivot_modes.h"
#include "platform/zkernel/colormanager.h"
#include "platform/zkernel/graphics_window.h"

#include <map>
#include <utility>

namespace anchorset {

namespace {

size_t U(int i) {
    return static_cast<size_t>(i);
}

constexpr DWORD kHighlightLimits = 0x306;
constexpr DWORD kAxisLimits = 0x304;
constexpr DWORD kBoxLimitsAdd = 0x20;
constexpr int kRectMargin = 8;

// Starts from the 12 points and 20 triangles of an icosahedron: point 0 is the upper pole, 1 to 5
// and 6 to 10 are two rings, 11 is the lower pole. Each of the three rounds splits a triangle into
// four, which ends at 1280 triangles and 642 points.
Icosphere BuildIcosphere() {
    Icosphere s;
    s.points.push_back(Point3(0.0f, 0.0f, 1.0f));
    const double pi = 3.14159265358979323846;
    // These are 1/√5 and 2/√5; their squares add up to 1, which puts the ring points on the unit
    // sphere.
    const float z = 0.447214f, r = 0.894427f;
    for (int i = 0; i < 5; ++i)
        s.points.push_back(Point3(r * std::cos(2 * pi * i / 5), r * std::sin(2 * pi * i / 5), z));
    for (int i = 0; i < 5; ++i)
        s.points.push_back(
            Point3(r * std::cos(2 * pi * i / 5 + pi / 5), r * std::sin(2 * pi * i / 5 + pi / 5), -z));
    s.points.push_back(Point3(0.0f, 0.0f, -1.0f));
    for (int i = 0; i < 5; ++i) {
        // Two neighbours on the upper ring and the two below them. The remainder closes the ring:
        // i = 4 gives a = 5, b = 1, c = 10, d = 6.
        const int a = 1 + i, b = 1 + (i + 1) % 5, c = 6 + i, d = 6 + (i + 1) % 5;
        s.triangles.push_back({0, a, b});
        s.triangles.push_back({a, c, b});
        s.triangles.push_back({b, c, d});
        s.triangles.push_back({11, d, c});
    }
    for (int level = 0; level < 3; ++level) {
        std::map<std::pair<int, int>, int> middles;
        auto middle = [&](int a, int b) {
            // Sorting the ends gives both triangles at an edge the same key, so its middle is made
            // once and shared.
            const auto key = std::minmax(a, b);
            if (const auto it = middles.find(key); it != middles.end())
                return it->second;
            // The middle of a chord lies inside the sphere; normalizing moves it out to the
            // surface.
            s.points.push_back(((s.points[U(a)] + s.points[U(b)]) * 0.5f).Normalize());
            return middles[key] = static_cast<int>(s.points.size()) - 1;
        };
        std::vector<std::array<int, 3>> finer;
        for (const auto& t : s.triangles) {
            const int ab = middle(t[0], t[1]), bc = middle(t[1], t[2]), ca = middle(t[2], t[0]);
            finer.push_back({t[0], ab, ca});
            finer.push_back({ab, t[1], bc});
            finer.push_back({ca, bc, t[2]});
            finer.push_back({ab, bc, ca});
        }
        s.triangles = std::move(finer);
    }
    return s;
}

void Markers(GraphicsWindow* gw, std::initializer_list<std::pair<Point3, int>> marks) {
    gw->startMarkers();
    for (const auto& [at, type] : marks)
        gw->marker(&at, type);
    gw->endMarkers();
}

// Once the limits are set, each way out puts them to 0, not to what they were before the call.
void Highlight(GraphicsWindow* gw, PivotData& d, const PivotHit& h, const Point3& colour, float length) {
    if (d.mesh.VNum() == 0 || d.mesh.FNum() == 0)
        return;
    gw->setRndLimits(kHighlightLimits);
    using ZarnSDK::LoadStandardCursor;
    using ZarnSDK::StandardCursor;
    switch (h.kind) {
    case kNothing:
        ZarnSDK::SetCursor(LoadStandardCursor(StandardCursor::Arrow));
        gw->setRndLimits(0);
        return;
    case kVertex:
        Markers(gw, {{h.position, 6}});
        ZarnSDK::SetCursor(LoadStandardCursor(StandardCursor::Cross));
        break;
    case kEdge:
    case kEdgeCentre:
        Markers(gw, {{h.position, 8}, {h.reference, h.kind == kEdge ? 5 : 26}});
        ZarnSDK::SetCursor(h.kind == kEdge ? ZarnSDK::GetSysCursor(6)
                                           : LoadStandardCursor(StandardCursor::Cross));
        break;
    case kFace:
    case kFaceCentre:
        Markers(gw, {{h.position, 7}, {h.reference, h.kind == kFace ? 5 : 26}});
        ZarnSDK::SetCursor(h.kind == kFace ? ZarnSDK::GetSysCursor(6)
                                           : LoadStandardCursor(StandardCursor::Cross));
        break;
    // The position is in the box's frame, so the transform is swapped for the marker and put back.
    // It returns before the tube because a box point has a zero normal.
    case kBoxPoint: {
        const Matrix3 keep = gw->getTransform();
        gw->setTransform(d.boxFrame * d.objectTM);
        Markers(gw, {{h.position, 5}});
        gw->setTransform(keep);
        ZarnSDK::SetCursor(ZarnSDK::GetSysCursor(6));
        gw->setRndLimits(0);
        return;
    }
    // A drag hit on an axis handle arrives here: it gets no marker, only the tube along its
    // normal.
    default:
        break;
    }
    Material m;
    m.Kd = colour;
    gw->setMaterial(m);
    // The tube is as long as the normal makes it: a vertex normal averaged from two faces at right
    // angles has length 0.71 and draws that much shorter.
    DrawTube(gw, h.position, h.position + h.normal * length, d.pixelSize, colour);
    if (h.kind == kVertex) {
        Markers(gw, {{h.position, 13}});
    } else if ((h.kind == kEdge || h.kind == kEdgeCentre) && d.LiveEdge(h.edge)) {
        const MNEdge& e = d.mesh.e[U(h.edge)];
        DrawTube(gw, d.mesh.P(e.v1), d.mesh.P(e.v2), d.pixelSize, colour);
    } else if ((h.kind == kFace || h.kind == kFaceCentre) && d.LiveFace(h.face)) {
        const SnapFace f = d.mesh.f[U(h.face)];
        for (int i = 0; i < f.deg; ++i)
            DrawTube(gw, d.mesh.P(f.vtx[U(i)]), d.mesh.P(f.vtx[U((i + 1) % f.deg)]), d.pixelSize, colour);
    }
    gw->setRndLimits(0);
}

void AxesAndHandles(GraphicsWindow* gw, PivotData& d, float length) {
    const DWORD keep = gw->getRndLimits();
    gw->setRndLimits(kAxisLimits);
    // The pivot is in world space. The transform is left at identity on return, only the limits
    // are restored, so whatever is drawn next has to set its own.
    gw->setTransform(Matrix3());
    const Matrix3& pivot = d.Pivot();
    const Point3 origin = pivot.GetTrans();
    const Point3 colours[3] = {d.xColour, d.yColour, d.zColour};
    // Pointers into the data, so the loop stores the new tips there. A tip sits 5 percent past the
    // end of its axis: at length 100 it is 105 from the origin.
    Point3* tips[3] = {&d.xTip, &d.yTip, &d.zTip};
    for (int i = 0; i < 3; ++i) {
        const Point3 end = origin + pivot.GetRow(i) * length;
        gw->setColor(LINE_COLOR, colours[i]);
        Material m;
        m.Kd = colours[i];
        gw->setMaterial(m);
        *tips[i] = origin + (end - origin) * 1.05f;
        DrawTube(gw, origin, end, 2.0f * d.pixelSize, colours[i]);
    }
    if (d.axisHandlesShown) {
        gw->startMarkers();
        const bool focus[3] = {d.xFocus, d.yFocus, d.zFocus};
        for (int i = 0; i < 3; ++i) {
            Material m;
            m.Kd = colours[i];
            gw->setMaterial(m);
            DrawSphere(gw, *tips[i], length / 15.0f, colours[i]);
            // A focused axis gets a second sphere of half the radius: at length 60 the radii are 4
            // and 2.
            if (focus[i]) {
                m.Kd = GetUIColor(71);
                gw->setMaterial(m);
                DrawSphere(gw, *tips[i], length / 30.0f, colours[i]);
            }
        }
        if (d.hover.kind >= kXHandle && d.hover.kind <= kZHandle)
            ZarnSDK::SetCursor(ZarnSDK::LoadStandardCursor(ZarnSDK::StandardCursor::Cross));
        gw->endMarkers();
    }
    gw->setRndLimits(keep);
}

void Box(GraphicsWindow* gw, PivotData& d) {
    if (d.box.IsEmpty())
        return;
    const DWORD keep = gw->getRndLimits();
    gw->setRndLimits(keep | kBoxLimitsAdd);
    gw->setColor(LINE_COLOR, d.boxColour);
    const float tick = 0.05f * (d.box.pmax - d.box.pmin).Length();
    gw->startSegments();
    for (int i = 0; i < 8; ++i) {
        const Point3 c = d.box[i];
        for (int axis = 0; axis < 3; ++axis) {
            Point3 step;
            // A set bit means the corner is at the high side of that axis, so the tick runs back
            // and points inward. Corner 5 (binary 101) has ticks toward lower X, higher Y and
            // lower Z.
            step[axis] = (i >> axis) & 1 ? -tick : tick;
            const Point3 seg[2] = {c, c + step};
            gw->segment(seg, 1);
        }
    }
    // The same pairs as in PivotData::SetBoxPoints, so each piece lies under the marker of its
    // edge's middle.
    const int edges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                              {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : edges) {
        const Point3 a = d.box[e[0]], b = d.box[e[1]];
        const Point3 mid = (a + b) * 0.5f;
        // Draws the middle tenth of the edge: for an edge from 0 to 10, the piece from 4.5 to 5.5.
        const Point3 seg[2] = {mid - (a - b) * 0.05f, mid + (a - b) * 0.05f};
        gw->segment(seg, 1);
    }
    gw->endSegments();
    const Settings& s = TheSettings();
    gw->startMarkers();
    for (int i = 0; i < 26; ++i)
        gw->marker(&d.boxPoints[i], i < 12 ? s.edgeMarker : (i < 20 ? s.cornerMarker : s.faceMarker));
    gw->endMarkers();
    gw->setRndLimits(keep);
}

} // namespace

// Built on the first call and kept until the program ends, so the reference stays valid and later
// spheres only scale and move it.
const Icosphere& UnitIcosphere() {
    static const Icosphere sphere = BuildIcosphere();
    return sphere;
}

// The tube has a square cross-section with open ends, made of eight triangles. r is half the width
// of a side, so the corners lie about 1.41 r from the axis.
void DrawTube(GraphicsWindow* gw, const Point3& a, const Point3& b, float r, const Point3& colour) {
    Matrix3 frame;
    SetMatrixFromNormal((a - b).Normalize(), frame);
    const Point3 u = frame.GetRow(0) * r, v = frame.GetRow(1) * r;
    // Each pair starts at the corner where the previous one ended, and the last ends at the first
    // corner, which closes the tube.
    const Point3 side[4][2] = {{u + v, u - v}, {u - v, -u - v}, {-u - v, -u + v}, {-u + v, u + v}};
    const Point3 colours[3] = {colour, colour, colour};
    gw->startTriangles();
    for (const auto& s : side) {
        const Point3 t1[3] = {a + s[0], a + s[1], b + s[1]};
        const Point3 t2[3] = {a + s[0], b + s[1], b + s[0]};
        gw->triangle(t1, colours);
        gw->triangle(t2, colours);
    }
    gw->endTriangles();
}

void DrawSphere(GraphicsWindow* gw, const Point3& centre, float radius, const Point3& colour) {
    const Icosphere& s = UnitIcosphere();
    const Point3 colours[3] = {colour, colour, colour};
    gw->startTriangles();
    for (const auto& t : s.triangles) {
        const Point3 p[3] = {centre + s.points[U(t[0])] * radius, centre + s.points[U(t[1])] * radius,
                             centre + s.points[U(t[2])] * radius};
        gw->triangle(p, colours);
    }
    gw->endTriangles();
}

void DrawPivotData(GraphicsWindow* gw, PivotData& d, bool dragStyle) {
    gw->setTransform(d.objectTM);
    const float length = d.gizmoSize * d.viewUnit;
    if (!dragStyle) {
        // A hovered handle is left out here; AxesAndHandles shows it through the cursor.
        if (!(d.hover.kind >= kXHandle && d.hover.kind <= kZHandle)) {
            gw->setColor(LINE_COLOR, d.hoverColour);
            Highlight(gw, d, d.hover, d.hoverColour, length);
        }
    } else {
        gw->setColor(LINE_COLOR, d.dragColour);
        Highlight(gw, d, d.drag, d.dragColour, length);
    }
    if (d.PivotValid())
        AxesAndHandles(gw, d, length);
    if (d.boxShown && !d.axisHandlesShown) {
        // Set again because AxesAndHandles may have left the identity transform.
        gw->setTransform(d.boxFrame * d.objectTM);
        Box(gw, d);
    }
}

// --- The modes' display callback ---

void PivotMode::Display(TimeValue, ViewExp* vpt, int) {
    if (!vpt || !vpt->IsAlive())
        return;
    GraphicsWindow* gw = vpt->getGW();
    // World units per pixel at the target's depth. A view 800 units wide in a window of 1600
    // pixels gives w = 0.5.
    const float w = vpt->GetVPWorldWidth(targetPosition) / float(gw->getWinSizeX());
    // Taken through the inverse object transform because tubes on the mesh are drawn in object
    // space; a scaled object would otherwise thicken them. With an identity transform and w = 0.5
    // the length is 0.43.
    data.pixelSize = VectorTransform(Point3(0.5f * w, 0.5f * w, 0.5f * w), Inverse(data.objectTM)).Length();
    // A view unit spans four pixels: at w = 0.5 it is 2, so a gizmo size of 60 makes axes of 120
    // world units, or 240 pixels.
    data.viewUnit = 4.0f * w;
    DrawPivotData(gw, data, dragging != 0);
}

void PivotMode::GetViewportRect(TimeValue, ViewExp* vpt, Box2* rect) {
    if (!rect)
        return;
    rect->SetEmpty();
    if (!vpt || data.box.IsEmpty())
        return;
    GraphicsWindow* gw = vpt->getGW();
    const Matrix3 keep = gw->getTransform();
    gw->setTransform(Matrix3());
    const Matrix3 frame = data.boxFrame * data.objectTM;
    // Starts with all bits set, the neutral value for the AND over the corners' flags. A bit that
    // survives is common to all eight corners, and the rectangle then stays empty; flags 1 and 2
    // on different corners cancel to 0 and the box still counts.
    DWORD shared = ~DWORD(0);
    Box2 around;
    for (int i = 0; i < 8; ++i) {
        const Point3 corner = data.box[i] * frame;
        IPoint3 out;
        shared &= gw->transPoint(&corner, &out);
        around += IPoint2(out.x, out.y);
    }
    // Put back before the early return, so the caller's transform survives both outcomes.
    gw->setTransform(keep);
    if (shared != 0)
        return;
    // Markers reach past the projected corners, so the area grows by the margin on each side: a
    // width of 100 becomes 116.
    around.left -= kRectMargin;
    around.top -= kRectMargin;
    around.right += kRectMargin;
    around.bottom += kRectMargin;
    *rect = around;
}

} // namespace anchorset
