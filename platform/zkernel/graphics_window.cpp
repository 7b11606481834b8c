/*
 * Projects drawing calls to window pixels and then either records them or tests them against a hit
 * region. Markers, segments and triangles pass through Project, which applies the current
 * transform and the camera, and then through Record, where the GW_PICK limit decides between the
 * two. The recording grows until ClearRecording, and ToSVG turns it into a picture. Transform,
 * colour, material and limits must be set before the drawing call they are meant for.
 */
#include "platform/zkernel/graphics_window.h"

#include "platform/zarnutil/fileutil.h"
#include "platform/zkernel/viewports.h"
#include "platform/zkernel/window_hit.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

// Without a camera of its own, the window follows whichever viewport is active at the time of each
// call.
const ZarnSDK::ViewportCamera& CameraOr(const ZarnSDK::ViewportCamera* camera) {
    return camera ? *camera : ZarnSDK::Viewports::Get().Active();
}

// Rounds to two decimals, so 12.3456 becomes 12.35. to_chars ignores the locale, which keeps the
// decimal point a point, as SVG needs.
std::string Num(float v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::round(v * 100.0f) / 100.0f);
    return std::string(buf, r.ptr);
}

// Channels are clamped to 0..1 and then scaled: 0.5 gives 128, and 1.7 gives 255.
std::string Rgb(const Point3& c) {
    auto channel = [](float v) {
        return std::to_string(int(std::lround(std::fmax(0.0f, std::fmin(1.0f, v)) * 255)));
    };
    return "rgb(" + channel(c.x) + "," + channel(c.y) + "," + channel(c.z) + ")";
}

} // namespace

void GraphicsWindow::setColor(ColorType t, const Point3& c) {
    // The other slots are ignored: markers and segments use the line colour, triangles the
    // material.
    if (t == LINE_COLOR)
        lineColour_ = c;
}

int GraphicsWindow::getWinSizeX() const {
    return CameraOr(camera_).width;
}

int GraphicsWindow::getWinSizeY() const {
    return CameraOr(camera_).height;
}

bool GraphicsWindow::Project(const Point3& local, Point3& out) const {
    const ZarnSDK::ViewportCamera& camera = CameraOr(camera_);
    // The camera's frame is worked out once per camera, not once per point: hit tests project every
    // element of a mesh.
    if (!cached_ || cachedEye_ != camera.eye || cachedTarget_ != camera.target || cachedUp_ != camera.up) {
        // The cached matrix is renewed only when eye, target or up changes. If WorldToCamera comes
        // to depend on another field, that field must join the comparison.
        toCamera_ = camera.WorldToCamera();
        cachedEye_ = camera.eye;
        cachedTarget_ = camera.target;
        cachedUp_ = camera.up;
        cached_ = true;
    }
    const Point3 inCamera = (local * tm_) * toCamera_;
    Point2 s;
    if (!camera.CameraToScreen(inCamera, s))
        return false;
    // The camera looks along negative z, so the sign is turned to make depth grow away from the
    // eye.
    out = Point3(s.x, s.y, -inCamera.z);
    return true;
}

DWORD GraphicsWindow::transPoint(const Point3* in, IPoint3* out) {
    Point3 p;
    if (!in || !Project(*in, p)) {
        if (out)
            *out = IPoint3(0, 0, 0);
        return CLIP_BEHIND;
    }
    if (out)
        *out = IPoint3(int(std::floor(p.x)), int(std::floor(p.y)), int(std::lround(p.z)));
    // The flags are tested on the unrounded position and can combine. In a window 640 wide, x =
    // 639.9 is inside and x = 640 sets CLIP_RIGHT.
    DWORD clip = 0;
    if (p.x < 0.0f)
        clip |= CLIP_LEFT;
    if (p.x >= float(getWinSizeX()))
        clip |= CLIP_RIGHT;
    if (p.y < 0.0f)
        clip |= CLIP_TOP;
    if (p.y >= float(getWinSizeY()))
        clip |= CLIP_BOTTOM;
    return clip;
}

DWORD GraphicsWindow::wTransPoint(const Point3* in, IPoint3* out) {
    const Matrix3 keep = tm_;
    // Project applies tm_ to every point, so a world point needs the identity there for the length
    // of the call.
    tm_.IdentityMatrix();
    const DWORD clip = transPoint(in, out);
    tm_ = keep;
    return clip;
}

// Takes points already projected: one for a marker, two for a segment, three for a triangle. ToSVG
// relies on those counts too.
void GraphicsWindow::Record(Primitive::Kind kind, std::vector<Point3> points, const Point3& colour,
                            int marker) {
    if (Picking()) {
        const float px = float(region_.pt.x), py = float(region_.pt.y), r = float(region_.epsilon);
        float depth = 0.0f;
        bool hit = false;
        if (kind == Primitive::Kind::Marker)
            hit = ZarnSDK::MarkerHits(points[0], px, py, r, depth);
        else if (kind == Primitive::Kind::Segment)
            hit = ZarnSDK::SegmentHits(points[0], points[1], px, py, r, depth);
        else
            hit = ZarnSDK::TriangleHits(points.data(), px, py, r, depth);
        if (hit) {
            hit_ = true;
            // Hits add up over calls, and the nearest depth wins: 12 and then 7 leaves 7. Call
            // clearHitCode before each new test.
            hitDistance_ = std::fmin(hitDistance_, depth);
        }
        return;
    }
    recorded_.push_back(Primitive{kind, std::move(points), colour, marker, limits_});
}

void GraphicsWindow::marker(const Point3* p, int type) {
    Point3 s;
    if (!p || !Project(*p, s))
        return;
    // Known types are 0 to 26. Others are counted, in hit tests too, and still passed on with
    // their number.
    if (type < 0 || type >= kKnownMarkerTypes) {
        ++unknownMarkers_;
        std::fprintf(stderr,
                     "GraphicsWindow: marker type %d is not one of the host's; drawn as the default\n", type);
    }
    Record(Primitive::Kind::Marker, {s}, lineColour_, type);
}

void GraphicsWindow::segment(const Point3* p, int) {
    Point3 a, b;
    // A segment with either end refused by the projection is dropped whole, not cut.
    if (!p || !Project(p[0], a) || !Project(p[1], b))
        return;
    Record(Primitive::Kind::Segment, {a, b}, lineColour_);
}

void GraphicsWindow::triangle(const Point3* xyz, const Point3* rgb) {
    Point3 a, b, c;
    if (!xyz || !Project(xyz[0], a) || !Project(xyz[1], b) || !Project(xyz[2], c))
        return;
    // A primitive has one colour, so the first corner's colour fills the triangle.
    Record(Primitive::Kind::Triangle, {a, b, c}, rgb ? rgb[0] : material_.Kd);
}

// Drops the drawing only; transform, colours and hit state stay.
void GraphicsWindow::ClearRecording() {
    recorded_.clear();
    unknownMarkers_ = 0;
}

std::string GraphicsWindow::ToSVG() const {
    const int w = getWinSizeX(), h = getWinSizeY();
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) +
                      "\" height=\"" + std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) + " " +
                      std::to_string(h) +
                      "\">\n<rect width=\"100%\" height=\"100%\" fill=\"rgb(60,60,60)\"/>\n";
    // Shapes are written in the order drawn, so later ones cover earlier ones whatever their
    // depth.
    for (const Primitive& p : recorded_) {
        const Point3* q = p.points.data();
        switch (p.kind) {
        case Primitive::Kind::Marker:
            svg += "<circle cx=\"" + Num(q[0].x) + "\" cy=\"" + Num(q[0].y) +
                   "\" r=\"3\" fill=\"none\" stroke=\"" + Rgb(p.colour) + "\"><title>marker " +
                   std::to_string(p.marker) + "</title></circle>\n";
            break;
        case Primitive::Kind::Segment:
            svg += "<line x1=\"" + Num(q[0].x) + "\" y1=\"" + Num(q[0].y) + "\" x2=\"" + Num(q[1].x) +
                   "\" y2=\"" + Num(q[1].y) + "\" stroke=\"" + Rgb(p.colour) + "\"/>\n";
            break;
        case Primitive::Kind::Triangle:
            svg += "<polygon points=\"" + Num(q[0].x) + "," + Num(q[0].y) + " " + Num(q[1].x) + "," +
                   Num(q[1].y) + " " + Num(q[2].x) + "," + Num(q[2].y) + "\" fill=\"" + Rgb(p.colour) +
                   "\"/>\n";
            break;
        }
    }
    return svg + "</svg>\n";
}

bool GraphicsWindow::WriteSVG(const std::filesystem::path& file, std::string* error) const {
    return ZarnSDK::Util::ReplaceFileContents(file, ToSVG(), error);
}
