#pragma once
// A viewport's graphics window as the headless host keeps it: what a redraw draws (transforms, render
// limits, colours, materials, markers, segments and triangles) is recorded in window pixels, so that
// tests can read it and a person can look at it as SVG. In hit-test mode (render limit GW_PICK) it
// draws nothing and tells instead whether what would be drawn meets the hit region.

#include "geometry/box2.h"
#include "geometry/ipoint2.h"
#include "geometry/ipoint3.h"
#include "geometry/matrix3.h"
#include "geometry/point3.h"
#include "platform/win/wintypes.h"
#include "platform/zkernel/zkernel_export.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ZarnSDK {
struct ViewportCamera;
}

// Render limits the headless host acts on; the others are recorded as they are.
inline constexpr DWORD GW_PICK = 0x1000;
inline constexpr DWORD GW_Z_BUFFER = 0x2;

// Colour slots of setColor.
enum ColorType { LINE_COLOR, FILL_COLOR, TEXT_COLOR, CLEAR_COLOR };

// Clip flags of transPoint: where the point lies outside the window.
inline constexpr DWORD CLIP_LEFT = 0x1, CLIP_RIGHT = 0x2, CLIP_TOP = 0x4, CLIP_BOTTOM = 0x8, CLIP_BEHIND = 0x10;

// A region of the window that hit tests look in: a point with a radius here.
struct ZKERNEL_EXPORT HitRegion {
    enum Type { POINT_RGN = 0 };
    int type = POINT_RGN;
    int crossing = 0;
    int epsilon = 0; // the radius in pixels
    IPoint2 pt;
};

inline void MakeHitRegion(HitRegion& hr, int type, int crossing, int epsi, const IPoint2* p) {
    hr.type = type;
    hr.crossing = crossing;
    hr.epsilon = epsi;
    hr.pt = p ? *p : IPoint2();
}

// The host's marker types are numbers; those it does not know draw as the default marker.
inline constexpr int kKnownMarkerTypes = 27;

class Material {
public:
    Point3 Kd{0.5f, 0.5f, 0.5f};
    float shininess = 1.0f;
    float opacity = 1.0f;
};

class ZKERNEL_EXPORT GraphicsWindow {
public:
    // One recorded drawing call, its points in window pixels (x, y) and depth (z, in front of the eye).
    struct Primitive {
        enum class Kind { Marker, Segment, Triangle } kind;
        std::vector<Point3> points;
        Point3 colour;
        int marker = -1;  // marker type as the caller gave it
        DWORD limits = 0; // the render limits it was drawn with
    };

    explicit GraphicsWindow(const ZarnSDK::ViewportCamera* camera = nullptr) : camera_(camera) {}
    void SetCamera(const ZarnSDK::ViewportCamera* camera) { camera_ = camera; }

    // --- State ---
    void setTransform(const Matrix3& m) { tm_ = m; }
    Matrix3 getTransform() const { return tm_; }
    void setRndLimits(DWORD limits) { limits_ = limits; }
    DWORD getRndLimits() const { return limits_; }
    void setColor(ColorType t, const Point3& c);
    void setColor(ColorType t, float r, float g, float b) { setColor(t, Point3(r, g, b)); }
    void setMaterial(const Material& m) { material_ = m; }
    const Material& getMaterial() const { return material_; }
    int getWinSizeX() const;
    int getWinSizeY() const;
    // The window pixel (x, y) and depth of a point through the transform (transPoint) or of a world
    // point (wTransPoint); answers where it lies outside the window.
    DWORD transPoint(const Point3* in, IPoint3* out);
    DWORD wTransPoint(const Point3* in, IPoint3* out);

    // --- Drawing ---
    void startMarkers() {}
    void marker(const Point3* p, int type);
    void endMarkers() {}
    void startSegments() {}
    void segment(const Point3* p, int vis);
    void endSegments() {}
    void startTriangles() {}
    // Three points and, when given, a colour for each; else the material's colour.
    void triangle(const Point3* xyz, const Point3* rgb);
    void endTriangles() {}

    // --- Hit testing ---
    void setHitRegion(const HitRegion* hr) { region_ = hr ? *hr : HitRegion(); }
    void clearHitCode() {
        hit_ = false;
        hitDistance_ = 1e30f;
    }
    BOOL checkHitCode() const { return hit_ ? TRUE : FALSE; }
    // The depth of the nearest thing hit since the hit code was cleared.
    float getHitDistance() const { return hitDistance_; }

    // --- What was drawn ---
    const std::vector<Primitive>& Recorded() const { return recorded_; }
    // Markers of types the host does not know, drawn as its default marker.
    int UnknownMarkers() const { return unknownMarkers_; }
    void ClearRecording();
    // The recording as an SVG picture of the window.
    std::string ToSVG() const;
    // Written through a temporary file beside it; false, with the reason in `error`, when it could not be
    // written.
    bool WriteSVG(const std::filesystem::path& file, std::string* error = nullptr) const;

private:
    bool Picking() const { return (limits_ & GW_PICK) != 0; }
    bool Project(const Point3& local, Point3& out) const;
    void Record(Primitive::Kind kind, std::vector<Point3> points, const Point3& colour, int marker = -1);

    const ZarnSDK::ViewportCamera* camera_;
    mutable bool cached_ = false;
    mutable Matrix3 toCamera_;
    mutable Point3 cachedEye_, cachedTarget_, cachedUp_;
    Matrix3 tm_;
    DWORD limits_ = 0;
    Point3 lineColour_{1.0f, 1.0f, 1.0f};
    Material material_;
    HitRegion region_;
    bool hit_ = false;
    float hitDistance_ = 1e30f;
    std::vector<Primitive> recorded_;
    int unknownMarkers_ = 0;
};
