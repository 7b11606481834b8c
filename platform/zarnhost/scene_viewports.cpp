/*
 * Turns the "viewports" list into cameras for the host. ReadViewports checks the length of the
 * list and passes its objects to Viewport, which reads the size and the line of sight, then either
 * a field of view or an orthographic width. The first bad value ends the whole read through Fail,
 * so a caller gets the complete list in file order or nothing.
 */
#include "platform/zarnhost/scene_viewports.h"

#include <cmath>

namespace zarnhost {

using namespace scenejson;

namespace {

constexpr int kMaxViewports = 64;
constexpr int kMaxPixels = 16384;

ZarnSDK::ViewportCamera Viewport(const json& j, const std::string& place) {
    // "background" and "bloom" are the viewport's look (viewport_looks.h).
    Keys(j, place, {"size", "eye", "target", "up", "fov", "orthoWidth", "background", "bloom"});
    ZarnSDK::ViewportCamera camera;
    const json& size = Sized(Member(j, "size", place), Key(place, "size"), 2, 2);
    camera.width = Integer(size[0], Item(Key(place, "size"), 0), 1, kMaxPixels);
    camera.height = Integer(size[1], Item(Key(place, "size"), 1), 1, kMaxPixels);
    camera.eye = Vec3(Member(j, "eye", place), Key(place, "eye"));
    camera.target = Vec3(Member(j, "target", place), Key(place, "target"));
    if (j.contains("up"))
        camera.up = Vec3(j["up"], Key(place, "up"));
    const Point3 view = camera.target - camera.eye;
    // Written as a negated "greater than" so that a NaN length fails too.
    if (!(view.Length() > 1e-6f))
        Fail(place, "the eye and the target must lie apart");
    // The cross product's length is |view| * |up| * the sine of their angle, so this asks for a
    // sine above 1e-6 whatever the lengths. A zero up vector gives 0 > 0 and fails; a view 10 long
    // with a unit up at right angles gives 10 > 0.00001 and passes.
    if (!((view ^ camera.up).Length() > 1e-6f * view.Length() * camera.up.Length()) ||
        !std::isfinite(view.Length()))
        Fail(Key(place, "up"), "must not be zero nor point along the line of sight");
    const bool fov = j.contains("fov");
    const bool ortho = j.contains("orthoWidth");
    // Equal means that both keys are there or neither is.
    if (fov == ortho)
        Fail(place, "needs either \"fov\" (a perspective view) or \"orthoWidth\" (an orthographic view)");
    if (fov) {
        camera.fov = Number(j["fov"], Key(place, "fov"));
        if (!(camera.fov > 0.0f && camera.fov < 180.0f))
            Fail(Key(place, "fov"), "must lie between 0 and 180 degrees");
        camera.orthoWidth = 0.0f;
    } else {
        camera.orthoWidth = Number(j["orthoWidth"], Key(place, "orthoWidth"));
        if (!(camera.orthoWidth > 0.0f))
            Fail(Key(place, "orthoWidth"), "must be above 0");
    }
    return camera;
}

} // namespace

std::vector<ZarnSDK::ViewportCamera> ReadViewports(const json& j, const std::string& place) {
    const json& list = Array(j, place);
    if (list.empty() || list.size() > kMaxViewports)
        Fail(place, "must hold 1 to " + std::to_string(kMaxViewports) + " viewports");
    std::vector<ZarnSDK::ViewportCamera> cameras;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_object())
            Fail(Item(place, i), "must be an object");
        cameras.push_back(Viewport(list[i], Item(place, i)));
    }
    return cameras;
}

} // namespace zarnhost
