/*
 * Projects between world points and window pixels through a camera, and picks scene nodes by
 * casting a ray through a pixel. The camera's frame and the world size of a pixel are the shared
 * basis of both directions, so WorldToScreen and ScreenToRay agree with each other. Picking takes
 * the active camera's ray, walks the node tree from the root and keeps the nearest hit. The list
 * of cameras is never left empty, which is what lets Active index it without a check.
 */
#include "platform/zkernel/viewports.h"

#include "platform/zkernel/cmdmode.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/object.h"

#include <cmath>
#include <limits>

namespace ZarnSDK {

namespace {

constexpr double kPi = 3.14159265358979323846;

double HalfTan(const ViewportCamera& c) {
    // Multiplying by pi / 360 halves the angle and turns it into radians in one step: a fov of 90
    // gives tan(45 degrees) = 1.
    return std::tan(double(c.fov) * kPi / 360.0);
}

// World units per pixel at camera depth `depth` (the distance in front of the eye).
double UnitsPerPixel(const ViewportCamera& c, double depth) {
    // With a fov of 90 and a width of 640, depth 100 shows 200 units across, or 0.3125 per pixel.
    // An orthographic view ignores the depth. The same scale serves x and y, so pixels are square.
    const double across = c.IsPerspective() ? 2.0 * depth * HalfTan(c) : double(c.orthoWidth);
    return across / double(c.width);
}

} // namespace

Matrix3 ViewportCamera::CameraToWorld() const {
    // The z axis points back from the target to the eye, so what lies in front of the camera has a
    // negative z. `eye` and `target` must differ and `up` must not be parallel to this axis, or
    // there is no direction to build the frame from.
    const Point3 z = (eye - target).Normalize();
    const Point3 x = (up ^ z).Normalize();
    const Point3 y = z ^ x;
    return Matrix3(x, y, z, eye);
}

Matrix3 ViewportCamera::WorldToCamera() const {
    return Inverse(CameraToWorld());
}

bool ViewportCamera::WorldToScreen(const Point3& world, Point2& out) const {
    const Point3 c = world * WorldToCamera();
    const double depth = -double(c.z);
    // The perspective scale divides by the depth, so points at or behind the eye have no position.
    // An orthographic view accepts them, as its scale does not depend on depth.
    if (IsPerspective() && depth <= 1e-6)
        return false;
    const double scale = 1.0 / UnitsPerPixel(*this, depth);
    out.x = float(0.5 * width + c.x * scale);
    // Camera y runs up while window y runs down, hence the minus sign.
    out.y = float(0.5 * height - c.y * scale);
    return true;
}

Ray ViewportCamera::ScreenToRay(float sx, float sy) const {
    const Matrix3 frame = CameraToWorld();
    // The offsets at depth 1 (perspective) or in world units (orthographic).
    const double per = UnitsPerPixel(*this, 1.0);
    const double dx = (double(sx) - 0.5 * width) * per;
    const double dy = (0.5 * height - double(sy)) * per;
    Ray ray;
    if (IsPerspective()) {
        ray.p = eye;
        // For a 640 by 480 window with a fov of 90, position (640, 240) gives dx = 1 and dy = 0: a
        // camera direction of (1, 0, -1), 45 degrees to the right.
        ray.dir = VectorTransform(Point3(dx, dy, -1.0), frame).Normalize();
    } else {
        // Orthographic rays are parallel: the position moves the origin within the eye's plane and
        // the direction stays the same.
        ray.p = eye + VectorTransform(Point3(dx, dy, 0.0), frame);
        ray.dir = -frame.GetRow(2);
    }
    return ray;
}

float ViewportCamera::WorldWidth(const Point3& world) const {
    if (!IsPerspective())
        return orthoWidth;
    const double depth = -double((world * WorldToCamera()).z);
    return float(2.0 * std::fabs(depth) * HalfTan(*this));
}

Viewports::Viewports() {
    Reset();
}

Viewports& Viewports::Get() {
    static Viewports viewports;
    return viewports;
}

void Viewports::Set(std::vector<ViewportCamera> cameras) {
    cameras_ = std::move(cameras);
    if (cameras_.empty())
        cameras_.emplace_back();
    // The old index could lie beyond the end of the new list.
    active_ = 0;
}

ViewportCamera& Viewports::Camera(int i) {
    if (i < 0 || i >= Count())
        return Active();
    return cameras_[static_cast<size_t>(i)];
}

void Viewports::SetActive(int i) {
    if (i >= 0 && i < Count())
        active_ = i;
}

namespace {

void NearestHit(INode* node, TimeValue t, const Ray& worldRay, PickNodeCallback* filter, INode*& best,
                float& bestDistance) {
    // Children are visited before the node's own tests, so a hidden or filtered node does not keep
    // its children from being picked.
    for (int i = 0; i < node->NumberOfChildren(); ++i)
        NearestHit(node->GetChildNode(i), t, worldRay, filter, best, bestDistance);
    if (node->IsHidden() || (filter && !filter->Filter(node)))
        return;
    Object* obj = node->EvalWorldState(t).obj;
    if (!obj)
        return;
    const Matrix3 tm = node->GetObjectTM(t);
    // The object's intersection works in its own space; distances are measured in the world.
    Ray local;
    const Matrix3 inverse = Inverse(tm);
    local.p = worldRay.p * inverse;
    // The direction is not normalized again. Under a scale of 2 it has length 0.5 here, so `at` is
    // no world distance, and the hit point is taken back through `tm` before measuring.
    local.dir = VectorTransform(worldRay.dir, inverse);
    float at = 0.0f;
    Point3 normal;
    // Written as a negation so that a NaN distance is refused along with hits behind the origin.
    if (!obj->IntersectRay(t, local, at, normal) || !(at >= 0.0f))
        return;
    const float distance = ((local.p + local.dir * at) * tm - worldRay.p).Length();
    // The comparison is strict, so among equal distances the node found first stays.
    if (distance < bestDistance) {
        bestDistance = distance;
        best = node;
    }
}

} // namespace

INode* Viewports::PickNode(IPoint2 m, PickNodeCallback* filter) {
    const ViewportCamera& camera = Active();
    Interface* core = GetCOREInterface();
    if (!core || !camera.Contains(m))
        return nullptr;
    const Ray ray = camera.ScreenToRay(float(m.x), float(m.y));
    INode* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    NearestHit(core->GetRootNode(), core->GetTime(), ray, filter, best, bestDistance);
    return best;
}

} // namespace ZarnSDK

ZarnSDK::ViewportCamera& ViewExp::Camera() const {
    return ZarnSDK::Viewports::Get().Active();
}

void ViewExp::MapScreenToWorldRay(float sx, float sy, Ray& ray) const {
    ray = Camera().ScreenToRay(sx, sy);
}

float ViewExp::GetVPWorldWidth(const Point3& wPoint) const {
    return Camera().WorldWidth(wPoint);
}

bool ViewExp::IsPerspView() const {
    return Camera().IsPerspective();
}
