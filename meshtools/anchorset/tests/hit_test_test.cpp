// Hit tests against a brute-force reference worked out in window pixels from the camera alone: which
// vertex, edge or face the cursor finds, what kind of hit it becomes and where it puts the pivot.

#include "meshtools/anchorset/tests/anchorset_fixture.h"

#include "platform/zkernel/cmdmode.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/ray_triangle.h"

#include <cmath>
#include <limits>
#include <optional>

namespace anchorset {
namespace {

using testing::Near;

struct Seen {
    float depth;
    int index;
};

// The reference: every element measured in the window on its own.
class Reference {
public:
    // Only the elements the data calls live count.
    Reference(const PivotData& data, const ZarnSDK::ViewportCamera& camera)
        : data_(data), mesh_(data.mesh), camera_(camera) {}

    bool Pixel(const Point3& p, Point3& out) const {
        Point2 s;
        if (!camera_.WorldToScreen(p, s))
            return false;
        out = Point3(s.x, s.y, -(p * camera_.WorldToCamera()).z);
        return true;
    }
    static float ToSegment(const Point3& a, const Point3& b, Point2 c, float& depth) {
        const Point2 d(b.x - a.x, b.y - a.y);
        const float len2 = d.x * d.x + d.y * d.y;
        float u = len2 > 0 ? ((c.x - a.x) * d.x + (c.y - a.y) * d.y) / len2 : 0.0f;
        u = std::clamp(u, 0.0f, 1.0f);
        depth = a.z + (b.z - a.z) * u;
        return std::hypot(a.x + d.x * u - c.x, a.y + d.y * u - c.y);
    }
    std::optional<Seen> NearestVertex(Point2 c, float r) const {
        std::optional<Seen> best;
        for (int i = 0; i < mesh_.VNum(); ++i) {
            if (!data_.LiveVertex(i))
                continue;
            Point3 s;
            if (Pixel(mesh_.v[size_t(i)].p, s) && std::hypot(s.x - c.x, s.y - c.y) <= r &&
                (!best || s.z < best->depth))
                best = Seen{s.z, i};
        }
        return best;
    }
    std::optional<Seen> NearestEdge(Point2 c, float r) const {
        std::optional<Seen> best;
        for (int i = 0; i < mesh_.ENum(); ++i) {
            if (!data_.LiveEdge(i))
                continue;
            Point3 a, b;
            float depth = 0;
            if (Pixel(mesh_.v[size_t(mesh_.e[size_t(i)].v1)].p, a) &&
                Pixel(mesh_.v[size_t(mesh_.e[size_t(i)].v2)].p, b) && ToSegment(a, b, c, depth) <= r &&
                (!best || depth < best->depth))
                best = Seen{depth, i};
        }
        return best;
    }
    std::optional<Seen> NearestFace(Point2 c, float r) const {
        std::optional<Seen> best;
        for (int i = 0; i < mesh_.FNum(); ++i) {
            if (!data_.LiveFace(i))
                continue;
            const SnapFace f = mesh_.f[size_t(i)];
            std::vector<Point3> s(f.vtx.size());
            std::vector<char> seen(f.vtx.size());
            for (size_t k = 0; k < s.size(); ++k)
                seen[k] = Pixel(mesh_.v[size_t(f.vtx[k])].p, s[k]);
            // Inside one triangle of the fan, or within the radius of its sides, as the window draws it:
            // only triangles whose corners all lie in front of the eye.
            std::optional<float> depth;
            for (size_t k = 1; k + 1 < s.size(); ++k) {
                if (!seen[0] || !seen[k] || !seen[k + 1])
                    continue;
                const Point3 t[3] = {s[0], s[k], s[k + 1]};
                const float d = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
                if (std::fabs(d) < 1e-12f)
                    continue;
                const float u = ((c.x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (c.y - t[0].y)) / d;
                const float v = ((t[1].x - t[0].x) * (c.y - t[0].y) - (c.x - t[0].x) * (t[1].y - t[0].y)) / d;
                float z = 0;
                if (u >= 0 && v >= 0 && u + v <= 1) {
                    z = t[0].z + (t[1].z - t[0].z) * u + (t[2].z - t[0].z) * v;
                } else {
                    bool near = false;
                    for (int e = 0; e < 3 && !near; ++e)
                        near = ToSegment(t[e], t[(e + 1) % 3], c, z) <= r;
                    if (!near)
                        continue;
                }
                depth = depth ? std::min(*depth, z) : z;
            }
            if (depth && (!best || *depth < best->depth))
                best = Seen{*depth, i};
        }
        return best;
    }
    // Where the ray through the pixel first meets a face the cursor could snap to.
    std::optional<Point3> RayPoint(const PivotData& data, Point2 c) const {
        const Ray ray = camera_.ScreenToRay(c.x, c.y);
        std::optional<float> best;
        for (int i = 0; i < mesh_.FNum(); ++i) {
            const SnapFace f = mesh_.f[size_t(i)];
            for (size_t k = 1; data.LiveFace(i) && k + 1 < f.vtx.size(); ++k) {
                float at = 0;
                if (ZarnSDK::RayHitsTriangle(ray, mesh_.P(f.vtx[0]), mesh_.P(f.vtx[k]), mesh_.P(f.vtx[k + 1]),
                                             at) &&
                    (!best || at < *best))
                    best = at;
            }
        }
        if (!best)
            return std::nullopt;
        return ray.p + ray.dir * *best;
    }
    bool Within(const Point3& p, Point2 c, float r) const {
        Point3 s;
        return Pixel(p, s) && std::hypot(s.x - c.x, s.y - c.y) <= r;
    }

private:
    const PivotData& data_;
    const SnapMesh& mesh_;
    const ZarnSDK::ViewportCamera& camera_;
};

class HitTests : public testing::Scene {
protected:
    // Compares the hover hit at every sampled pixel with the reference; answers how many pixels hit.
    int Sweep(PivotData& data, int step, int hitSize) {
        ViewExp view;
        const ZarnSDK::ViewportCamera& camera = view.Camera();
        Reference ref(data, camera);
        int hits = 0;
        for (int y = 0; y < camera.height; y += step) {
            for (int x = 0; x < camera.width; x += step) {
                const Point2 c{float(x), float(y)};
                const float r = float(hitSize);
                auto v = ref.NearestVertex(c, r);
                auto e = ref.NearestEdge(c, r);
                auto f = ref.NearestFace(c, r);
                if (f) {
                    const SnapFace face = data.mesh.f[size_t(f->index)];
                    if (v && std::find(face.vtx.begin(), face.vtx.end(), v->index) == face.vtx.end())
                        v.reset();
                    if (e && data.mesh.e[size_t(e->index)].f1 != f->index &&
                        data.mesh.e[size_t(e->index)].f2 != f->index)
                        e.reset();
                }
                int kind = kNothing;
                Point3 at;
                if (v) {
                    kind = kVertex;
                    at = data.mesh.v[size_t(v->index)].p;
                } else if (e) {
                    at = data.EdgeCentre(e->index);
                    kind = ref.Within(at, c, r) ? kEdgeCentre : kEdge;
                } else if (f) {
                    at = data.FaceCentre(f->index);
                    kind = ref.Within(at, c, r) ? kFaceCentre : kFace;
                }
                data.HitTest(&view, IPoint2(x, y), true, false, hitSize);
                const PivotHit& h = data.hover;
                SCOPED_TRACE(::testing::Message() << "pixel " << x << "," << y);
                EXPECT_EQ(h.kind, kind);
                if (h.kind != kind || kind == kNothing)
                    continue;
                ++hits;
                // Equal depths may pick either element; a different one must lie as near.
                if (kind == kVertex && h.vertex != v->index) {
                    EXPECT_NEAR(Reference(data, camera).NearestVertex(c, r)->depth, v->depth, 1e-3f);
                }
                if (kind == kVertex || kind == kEdgeCentre || kind == kFaceCentre) {
                    if ((kind == kVertex && h.vertex == v->index) ||
                        (kind == kEdgeCentre && h.edge == e->index) ||
                        (kind == kFaceCentre && h.face == f->index)) {
                        EXPECT_TRUE(Near(h.position, at, 1e-3f));
                    }
                } else {
                    // On the surface under the cursor, or beside the silhouette within the hit region.
                    if (const auto under = ref.RayPoint(data, c)) {
                        EXPECT_TRUE(Near(h.position, *under, 1e-3f));
                    } else {
                        Point2 back;
                        EXPECT_TRUE(camera.WorldToScreen(h.position, back));
                        EXPECT_LE(std::hypot(back.x - c.x, back.y - c.y), r + 0.05f);
                    }
                }
                EXPECT_EQ(h.screen, IPoint2(x, y));
            }
        }
        return hits;
    }
};

TEST_F(HitTests, TheCubeFromEverySideMatchesTheReference) {
    struct View {
        Point3 eye, target;
        float orthoWidth;
    };
    const std::vector<View> views = {
        {Point3(0, -100, 10), Point3(0, 0, 10), 0}, // straight at the front face
        {Point3(70, -80, 60), Point3(0, 0, 10), 0}, // from above the right front corner
        {Point3(-40, -60, -30), Point3(0, 0, 10), 0},
        {Point3(3, -30, 11), Point3(3, 2, 11), 0}, // just outside the front face: its corners fill the window
        {Point3(3, -4, 11), Point3(3, 30, 11), 0}, // from inside: faces reach behind the eye
        {Point3(70, -80, 60), Point3(0, 0, 10), 60}, // orthographic
    };
    // One cache for every view: what was worked out for one view must not answer for the next.
    PivotData data;
    data.CacheNode(AddPoly(testing::CubeMesh(), "Cube", Point3(3, 2, 1)));
    for (const View& view : views) {
        testing::LookFrom(view.eye, view.target);
        ZarnSDK::Viewports::Get().Active().orthoWidth = view.orthoWidth;
        SCOPED_TRACE(::testing::Message() << "eye " << view.eye.x << "," << view.eye.y << "," << view.eye.z);
        EXPECT_GT(Sweep(data, 3, 8), 300);
    }
}

TEST_F(HitTests, FandiskMatchesTheReference) {
    const MNMesh fandisk = testing::ReadOff(ANCHORSET_MESH_DIR "/fandisk.off");
    ASSERT_GT(fandisk.FNum(), 10000);
    testing::LookFrom(Point3(1.2f, -1.8f, 0.9f), Point3(0.0f, 0.0f, 0.0f), 45.0f);
    PivotData data;
    data.CacheNode(AddPoly(fandisk, "Fandisk"));
    EXPECT_GT(Sweep(data, 25, 5), 20);
}

TEST_F(HitTests, ALargeMeshCachedOnSeveralCoresMatchesTheReference) {
    // Enough faces to be copied, given edges and binned on several cores, without edges of its own.
    const int n = 230;
    MNMesh wave;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            wave.NewVert(
                Point3(float(i) * 0.2f - 25, float(j) * 0.2f - 25, 3 * std::sin(0.1f * float(i + j))));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            wave.NewFace(
                {j * (n + 1) + i, j * (n + 1) + i + 1, (j + 1) * (n + 1) + i + 1, (j + 1) * (n + 1) + i});
    ASSERT_GT(wave.FNum(), 50000);
    testing::LookFrom(Point3(5, -22, 14), Point3(0, 0, 0));
    PivotData data;
    data.CacheNode(AddPoly(wave, "Wave"));
    ASSERT_GT(data.mesh.ENum(), 2 * wave.FNum());
    EXPECT_GT(Sweep(data, 57, 6), 20);
}

TEST_F(HitTests, PrioritiesAndTheCentreRule) {
    PivotData data;
    data.CacheNode(AddPoly(testing::CubeMesh(), "Cube"));
    ViewExp view;
    // The front face (y = -10) spans pixels 177.8 to 222.2 across and 127.8 to 172.2 down.
    struct Case {
        IPoint2 at;
        int kind;
        int element; // vertex, edge or face as the kind says
    };
    const std::vector<Case> cases = {
        {{178, 172}, kVertex, 0},     // a corner wins over its edges and its face
        {{200, 172}, kEdgeCentre, 3}, // the bottom edge's middle
        {{190, 172}, kEdge, 3},       // the bottom edge away from its middle
        {{200, 150}, kFaceCentre, 2}, {{190, 142}, kFace, 2},
        {{100, 40}, kNothing, -1},    {{-20, 500}, kNothing, -1}, // off the window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.at.x << "," << c.at.y);
        data.HitTest(&view, c.at, true, false, 8);
        EXPECT_EQ(data.hover.kind, c.kind);
        const int element = c.kind == kVertex                            ? data.hover.vertex
                            : (c.kind == kEdge || c.kind == kEdgeCentre) ? data.hover.edge
                            : c.kind == kNothing                         ? -1
                                                                         : data.hover.face;
        EXPECT_EQ(element, c.element);
    }
    // A smaller hit size no longer reaches the corner from 3 pixels away; a negative one reaches nothing
    // off the surface but still finds the face under the cursor.
    data.HitTest(&view, IPoint2(181, 169), true, false, 2);
    EXPECT_EQ(data.hover.kind, kFace);
    data.HitTest(&view, IPoint2(190, 142), true, false, -3);
    EXPECT_EQ(data.hover.kind, kFace);
}

TEST_F(HitTests, BoxPointsAndHandles) {
    PivotData data;
    data.CacheNode(AddPoly(testing::CubeMesh(), "Cube"));
    data.boxShown = true;
    ViewExp view;
    // Seen from the front, the bottom front edge's middle (point 0) and the bottom back edge's middle
    // (point 2) share a pixel: the earlier index wins.
    data.HitTest(&view, IPoint2(200, 172), true, true, 8);
    EXPECT_EQ(data.hover.kind, kBoxPoint);
    EXPECT_TRUE(Near(data.hover.position, data.boxPoints[0]));
    // Without box points the same pixel is the bottom edge's centre.
    data.HitTest(&view, IPoint2(200, 172), true, false, 8);
    EXPECT_EQ(data.hover.kind, kEdgeCentre);
    // A drag that starts on a box point puts the pivot there, in the box frame.
    data.HitTest(&view, IPoint2(178, 150), true, true, 8);
    ASSERT_EQ(data.hover.kind, kBoxPoint);
    EXPECT_TRUE(Near(data.hover.position, data.boxPoints[8]));
    data.HitTest(&view, IPoint2(178, 150), false, true, 8);
    EXPECT_TRUE(Near(data.Pivot().GetTrans(), Point3(-10, -10, 10)));
    EXPECT_TRUE(data.PivotValid());

    // Axis handles come first, and a drag started elsewhere goes on to the components.
    data.axisHandlesShown = true;
    data.xTip = Point3(-5, -10, 10); // pixel (188.9, 150)
    data.HitTest(&view, IPoint2(189, 150), true, true, 8);
    EXPECT_EQ(data.hover.kind, kXHandle);
    EXPECT_TRUE(Near(data.hover.normal, Point3(0, 0, 1)));
    data.HitTest(&view, IPoint2(100, 40), true, true, 8);
    EXPECT_EQ(data.hover.kind, kNothing);
}

TEST_F(HitTests, NodesWithoutAMeshOrWithDeadElementsFindNothingBroken) {
    PivotData data;
    data.CacheNode(nullptr);
    ViewExp view;
    data.HitTest(&view, IPoint2(200, 150), true, true, 8);
    EXPECT_EQ(data.hover.kind, kNothing);
    MNMesh cube = testing::CubeMesh();
    cube.f[2].SetFlag(MN_DEAD); // the front face
    cube.v[0].SetFlag(MN_DEAD);
    cube.f[3].vtx[1] = 99;            // a face naming a vertex that does not exist
    cube.NewVert(Point3(0, -20, 25)); // a vertex no face uses
    data.CacheNode(AddPoly(cube, "Broken"));
    data.HitTest(&view, IPoint2(200, 150), true, false, 8);
    // Through the dead front face the cursor finds the back face.
    EXPECT_EQ(data.hover.kind, kFaceCentre);
    EXPECT_EQ(data.hover.face, 4);
    data.HitTest(&view, IPoint2(178, 172), true, false, 8);
    EXPECT_NE(data.hover.vertex, 0);
    // Edges and vertices that no live face keeps are still found where they are.
    testing::LookFrom(Point3(60, -70, 40), Point3(0, 0, 10));
    EXPECT_GT(Sweep(data, 3, 8), 300);
}

} // namespace
} // namespace anchorset
