#pragma once
// The host's viewports: each one a camera (eye, target, up, and a field of view or, for an orthographic
// view, the width of the world it shows) over a window of pixels. They map world points to window
// pixels and window pixels to rays, tell the world width at a depth and pick the node under a pixel.
// Window pixels count from the top left corner, x to the right and y down. Scene files set them
// ("viewports"); without that the host has one perspective viewport.

#include "geometry/ipoint2.h"
#include "geometry/matrix3.h"
#include "geometry/point2.h"
#include "geometry/point3.h"
#include "geometry/ray.h"
#include "platform/zkernel/zkernel_export.h"

#include <vector>

class INode;
class PickNodeCallback;

namespace ZarnSDK {

struct ZKERNEL_EXPORT ViewportCamera {
    int width = 640;
    int height = 480;
    Point3 eye{150.0f, -150.0f, 150.0f};
    Point3 target{0.0f, 0.0f, 0.0f};
    Point3 up{0.0f, 0.0f, 1.0f};
    float fov = 45.0f;        // degrees across the window's width; perspective views
    float orthoWidth = 0.0f;  // world units across the window's width; above 0 makes the view orthographic

    bool IsPerspective() const { return orthoWidth <= 0.0f; }
    // The camera's frame in the world: rows x (to the right), y (up the window), z (from the target
    // towards the eye) and the eye.
    Matrix3 CameraToWorld() const;
    Matrix3 WorldToCamera() const;
    // The window position of a world point; false (and `out` left alone) for a point at or behind the
    // eye of a perspective view.
    bool WorldToScreen(const Point3& world, Point2& out) const;
    // The ray through the window position, in the world, its direction of unit length.
    Ray ScreenToRay(float sx, float sy) const;
    // The width of the world the window shows at the depth of the point.
    float WorldWidth(const Point3& world) const;
    // Whether the window position lies inside the window.
    bool Contains(IPoint2 m) const { return m.x >= 0 && m.y >= 0 && m.x < width && m.y < height; }
};

// The host's viewports and which one is active.
class ZKERNEL_EXPORT Viewports {
public:
    static Viewports& Get();

    // Replaces the viewports; an empty list leaves one default viewport. The first becomes active.
    void Set(std::vector<ViewportCamera> cameras);
    void Reset() { Set({}); }
    int Count() const { return static_cast<int>(cameras_.size()); }
    // Viewport i; an index outside gives the active one.
    ViewportCamera& Camera(int i);
    ViewportCamera& Active() { return cameras_[static_cast<size_t>(active_)]; }
    int ActiveIndex() const { return active_; }
    // Out of range changes nothing.
    void SetActive(int i);

    // The visible node nearest the eye whose object the ray through the window position of the active
    // viewport hits, among those the filter takes; null when none, or for a position off the window.
    INode* PickNode(IPoint2 m, PickNodeCallback* filter = nullptr);

private:
    Viewports();
    std::vector<ViewportCamera> cameras_;
    int active_ = 0;
};

} // namespace ZarnSDK
