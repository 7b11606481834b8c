// The engine's rays against the kernel's own rtcIntersect1 on the same buffers and a double-precision
// brute force; its updates, refreshes and bad input.

#include "meshtools/conform/targets/mesh_processing_wrapper.h"
#include "meshtools/conform/tests/target_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using conform_test::Soup;

struct DHit {
    bool hit = false;
    double t = 0;
};

// Möller–Trumbore in double, both sides, nearest t > 0.
DHit BruteForce(const Soup& s, const Point3& o, const Point3& d) {
    DHit best;
    for (const auto& f : s.faces) {
        const Point3 &a = s.verts[size_t(f[0])], &b = s.verts[size_t(f[1])], &c = s.verts[size_t(f[2])];
        const double e1[3] = {b.x - double(a.x), b.y - double(a.y), b.z - double(a.z)};
        const double e2[3] = {c.x - double(a.x), c.y - double(a.y), c.z - double(a.z)};
        const double dd[3] = {d.x, d.y, d.z};
        const double p[3] = {dd[1] * e2[2] - dd[2] * e2[1], dd[2] * e2[0] - dd[0] * e2[2], dd[0] * e2[1] - dd[1] * e2[0]};
        const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
        if (std::fabs(det) < 1e-18)
            continue;
        const double tv[3] = {o.x - double(a.x), o.y - double(a.y), o.z - double(a.z)};
        const double u = (tv[0] * p[0] + tv[1] * p[1] + tv[2] * p[2]) / det;
        if (u < 0 || u > 1)
            continue;
        const double q[3] = {tv[1] * e1[2] - tv[2] * e1[1], tv[2] * e1[0] - tv[0] * e1[2], tv[0] * e1[1] - tv[1] * e1[0]};
        const double v = (dd[0] * q[0] + dd[1] * q[1] + dd[2] * q[2]) / det;
        if (v < 0 || u + v > 1)
            continue;
        const double t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
        if (t > 0 && (!best.hit || t < best.t))
            best = {true, t};
    }
    return best;
}

TEST(ConformRays, HitsEqualTheKernelAndADoubleBruteForceOnRealMeshes) {
    for (const char* name : {"bunny00.off", "elephant.off"}) {
        SCOPED_TRACE(name);
        const Soup soup = conform_test::DemoMesh(name);
        ASSERT_FALSE(soup.faces.empty()) << "CGAL demo mesh missing";
        Matrix3 tm = ScaleMatrix(Point3(2, 2, 3));
        tm.Translate(Point3(1, -2, 0.5f));
        INode* node = conform_test::MakeNode(soup, tm);
        const Soup world = conform_test::WorldSoup(node);
        MeshProcessingWrapper engine;
        Interval valid = FOREVER;
        ASSERT_TRUE(engine.Update({node}, 0, valid, false, false));
        engine.Commit();

        Box3 box;
        for (const Point3& p : world.verts)
            box += p;
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(0, 1);
        int hits = 0, agreeBrute = 0;
        const int rays = 400;
        for (int i = 0; i < rays; ++i) {
            // From outside and from inside the box, towards points of the box; lengths 1 and 2.
            const Point3 o = box.pmin + (box.pmax - box.pmin) * Point3(u(rng) * 3 - 1, u(rng) * 3 - 1, u(rng) * 3 - 1);
            const Point3 at = box.pmin + (box.pmax - box.pmin) * Point3(u(rng), u(rng), u(rng));
            const Point3 d = (at - o).Normalize() * (i % 2 ? 2.0f : 1.0f);
            float t = 0;
            Point3 n;
            const bool hit = engine.Intersect(o, d, t, n, false);

            RTCIntersectContext ctx;
            rtcInitIntersectContext(&ctx);
            RTCRayHit rh{};
            rh.ray = {o.x, o.y, o.z, 0.0f, d.x, d.y, d.z, 0.0f, 1e38f, 0xFFFFFFFFu, 0, 0};
            rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
            rtcIntersect1(engine.Scene(), &ctx, &rh);
            ASSERT_EQ(hit, rh.hit.geomID != RTC_INVALID_GEOMETRY_ID);
            if (!hit)
                continue;
            ++hits;
            EXPECT_EQ(t, rh.ray.tfar);
            const auto& f = world.faces[rh.hit.primID];
            const Point3 &a = world.verts[size_t(f[0])], &b = world.verts[size_t(f[1])], &c = world.verts[size_t(f[2])];
            const Point3 expected = ((b - a) ^ (c - a)).Normalize();
            EXPECT_NEAR((n - expected).Length(), 0.0f, 1e-4f);
            const DHit brute = BruteForce(world, o, d);
            if (brute.hit && std::fabs(brute.t - double(t)) <= 1e-4 * std::max(1.0, brute.t))
                ++agreeBrute;
        }
        EXPECT_GT(hits, rays / 5);
        // Grazing rays may pick a neighbouring face; nearly all agree.
        EXPECT_GE(agreeBrute, hits * 99 / 100);
    }
}

TEST(ConformRays, LengthTwoDirectionsBackFacesAndInterpolatedNormals) {
    INode* node = conform_test::MakeNode(conform_test::OneTriangle());
    MeshProcessingWrapper engine;
    Interval valid = FOREVER;
    ASSERT_TRUE(engine.Update({node}, 0, valid, false, false));
    engine.Commit();
    float t = 0;
    Point3 n;
    // From below along +z: the back of the face, reported like the front, the normal not turned.
    ASSERT_TRUE(engine.Intersect(Point3(0.5f, 0.5f, -1), Point3(0, 0, 2), t, n, false));
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_EQ(n, Point3(0, 0, 1));
    // Interpolated normals asked for without their being built: (0, 0, 1).
    ASSERT_TRUE(engine.Intersect(Point3(0.5f, 0.5f, 1), Point3(0, 0, -1), t, n, true));
    EXPECT_EQ(n, Point3(0, 0, 1));
    // Zero and non-finite directions miss.
    EXPECT_FALSE(engine.Intersect(Point3(0.5f, 0.5f, 1), Point3(0, 0, 0), t, n, false));
    EXPECT_FALSE(engine.Intersect(Point3(0.5f, 0.5f, 1), Point3(0, 0, NAN), t, n, false));
    EXPECT_FALSE(engine.Intersect(Point3(0.5f, 0.5f, 1), Point3(0, INFINITY, -1), t, n, false));
}

TEST(ConformRays, SmoothingGroupsGiveInterpolatedNormals) {
    // A roof of two faces sharing an edge: one smoothing group blends the normals along the ridge; faces
    // in different groups keep their own.
    Soup roof;
    roof.verts = {Point3(-1, 0, 0), Point3(0, 0, 1), Point3(1, 0, 0), Point3(0, 2, 1), Point3(-1, 2, 0), Point3(1, 2, 0)};
    roof.faces = {{0, 1, 3}, {0, 3, 4}, {1, 2, 5}, {1, 5, 3}};
    for (DWORD groups : {DWORD(1), DWORD(2)}) {
        INode* node = conform_test::MakeNode(roof);
        auto& mesh = dynamic_cast<TriObject*>(node->GetObjectRef())->GetMesh();
        mesh.faces[2].setSmGroup(groups);
        mesh.faces[3].setSmGroup(groups);
        MeshProcessingWrapper engine;
        Interval valid = FOREVER;
        ASSERT_TRUE(engine.Update({node}, 0, valid, false, true));
        engine.Commit();
        float t = 0;
        Point3 n;
        ASSERT_TRUE(engine.Intersect(Point3(-0.01f, 1, 5), Point3(0, 0, -1), t, n, true));
        if (groups == 1)
            EXPECT_NEAR(n.x, 0.0f, 0.05f); // at the ridge the two faces' normals average to +z
        else
            EXPECT_NEAR(n.x, -0.7071f, 1e-3f);
    }
}

TEST(ConformRays, UpdatesFollowTheListAndTheTargetsMoves) {
    INode* a = conform_test::MakeNode(conform_test::Grid(4, 2));
    INode* b = conform_test::MakeNode(conform_test::OneTriangle(), TransMatrix(Point3(0, 0, -5)));
    // `a` is keyed from z 0 to z 2 over frames 0 to 100.
    PRS start, end;
    end.pos = Point3(0, 0, 2);
    a->SetLocalKey(0, start);
    a->SetLocalKey(100, end);
    MeshProcessingWrapper engine;
    Interval valid = FOREVER;
    // The same node twice is mirrored once.
    ASSERT_TRUE(engine.Update({a, a, b}, 0, valid, false, false));
    EXPECT_EQ(engine.NumEntries(), 2);
    engine.Commit();
    float t = 0;
    Point3 n;
    ASSERT_TRUE(engine.Intersect(Point3(0.1f, 0.1f, 3), Point3(0, 0, -1), t, n, false));
    EXPECT_FLOAT_EQ(t, 3.0f);

    // Moved without being deformed: only the positions of the same geometry are rewritten.
    const unsigned id = engine.Entry(0).geomID;
    valid = FOREVER;
    ASSERT_TRUE(engine.Update({a, b}, 50, valid, false, false));
    EXPECT_EQ(valid, Interval(50, 50));
    engine.Commit();
    EXPECT_EQ(engine.Entry(0).geomID, id);
    ASSERT_TRUE(engine.Intersect(Point3(0.1f, 0.1f, 3), Point3(0, 0, -1), t, n, false));
    EXPECT_FLOAT_EQ(t, 2.0f);

    // A node no longer listed leaves; an empty list leaves nothing to project on.
    valid = FOREVER;
    ASSERT_TRUE(engine.Update({b}, 0, valid, false, false));
    EXPECT_EQ(engine.NumEntries(), 1);
    EXPECT_FALSE(engine.Update({}, 0, valid, false, false));
    engine.Commit();
    EXPECT_FALSE(engine.Intersect(Point3(0.1f, 0.1f, 3), Point3(0, 0, -1), t, n, false));
}

TEST(ConformRays, FacesWithBadIndicesOrNonFiniteCornersStayOutOfTheKernel) {
    Soup s = conform_test::Grid(1, 2); // two faces
    s.verts.push_back(Point3(NAN, 0, 0));
    s.faces.push_back({0, 1, 99});                    // no such vertex
    s.faces.push_back({0, 1, int(s.verts.size()) - 1}); // a non-finite corner
    s.verts.push_back(Point3(0, 0, 0));
    s.verts.push_back(Point3(0, 0, 0));
    s.faces.push_back({int(s.verts.size()) - 2, int(s.verts.size()) - 1, -1}); // a negative index
    INode* node = conform_test::MakeNode(s);
    MeshProcessingWrapper engine;
    Interval valid = FOREVER;
    ASSERT_TRUE(engine.Update({node}, 0, valid, true, true));
    engine.Commit();
    float t = 0;
    Point3 n;
    EXPECT_TRUE(engine.Intersect(Point3(0.5f, 0.5f, 1), Point3(0, 0, -1), t, n, true));
    EXPECT_FALSE(engine.Intersect(Point3(5, 5, 1), Point3(0, 0, -1), t, n, false));
    float d = 0;
    Point3 dir;
    ASSERT_TRUE(engine.FindClosest(-1, Point3(0.5f, 0.5f, 2), false, Point3(), false, d, n, dir));
    EXPECT_FLOAT_EQ(d, 2.0f);
}

} // namespace
