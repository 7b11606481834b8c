// The binding interface, the preparation of mesh and skeleton, and what both strategies answer on
// simple solids, on unusable input and on the meshes that used to empty a binding.

#include "meshtools/weightkit/binding/bind_interface.h"
#include "meshtools/weightkit/binding/strategies.h"
#include "meshtools/weightkit/tests/test_meshes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <thread>

namespace {

using namespace ZarnSDK::shapecoreBind;
using weightkit_test::GLTest;
using weightkit_test::TriMesh;
namespace C = ZarnSDK::shapecoreBind::Collision;

// One row of a test skeleton. A null parent marks a root; otherwise it is the name of another row.
struct Joint {
    const char* name;
    std::array<double, 3> at;
    const char* parent;
};

// Owners for the interface objects.
struct Objects {
    // The member initialisers below have already created both objects when this body runs. The
    // parameter hides the member of the same name, hence this->mesh.
    explicit Objects(const TriMesh& mesh, const std::vector<Joint>& joints = {}) {
        for (const auto& p : mesh.points)
            this->mesh->addVertex(p[0], p[1], p[2]);
        for (const auto& t : mesh.triangles)
            this->mesh->addTriangle(t[0], t[1], t[2]);
        // Joints go in by list order, and the tests rely on that: bone k in a result is the k-th
        // row of the list.
        for (const auto& j : joints) {
            const auto m = weightkit_test::JointAt(j.at[0], j.at[1], j.at[2]);
            skeleton->addJoint(j.name, m.data(), j.parent);
        }
    }
    ~Objects() {
        // This struct owns both objects, so it has to outlive the binds that use them. It is built
        // in place and not copied, since a copy would dispose the same pointers again.
        IMesh::dispose(mesh);
        ITransformHierarchy::dispose(skeleton);
    }
    IMesh* mesh = IMesh::create();
    ITransformHierarchy* skeleton = ITransformHierarchy::create();
};

using Silent = weightkit_test::QuietProgress;

// Copies the weights out, because a context returns the same result object from bind to bind and
// the next bind replaces its contents.
WeightLists Read(const ISparseVertexWeights* w) {
    WeightLists out(w->numVertices());
    for (std::uint32_t v = 0; v < out.size(); ++v)
        for (std::uint32_t k = 0; k < w->numInfluences(v); ++k)
            out[v].push_back(w->influence(v, k));
    return out;
}

// The joint with the largest weight in a list.
std::uint32_t Strongest(const std::vector<BoneWeight>& list) {
    // The list must not be empty, as the iterator is dereferenced unchecked. Of equal weights the
    // first wins.
    return std::max_element(list.begin(), list.end(), [](auto& a, auto& b) { return a.weight < b.weight; })
        ->bone;
}

// An L of square tubes along x and y, 0.1 thick, with a chain of bones along each arm.
TriMesh LTube() {
    std::vector<std::array<int, 3>> cells;
    weightkit_test::AddBlock(cells, {0, 0, 0}, {10, 2, 2});
    weightkit_test::AddBlock(cells, {0, 2, 0}, {2, 10, 2});
    return weightkit_test::CellMesh(cells, 0.1f);
}
// Order matters: indices 0 and 1 lie on the arm along x, 2 and 3 on the arm along y, and the test
// below tells the arms apart by comparing with 2.
const std::vector<Joint> kLJoints = {
    {"x0", {0.35, 0.1, 0.1}, nullptr},
    {"x1", {0.93, 0.1, 0.1}, "x0"},
    {"y0", {0.1, 0.35, 0.1}, nullptr},
    {"y1", {0.1, 0.93, 0.1}, "y0"},
};

class Binding : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // A skip in the base class only returns from its own SetUp, so it has to be asked for here
        // before a context is created. TearDown still runs after a skip, with the pointer at null.
        if (IsSkipped())
            return;
        context = IContext::create();
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override { IContext::dispose(context); }
    IContext* context = nullptr;
};

TEST_F(Binding, EachArmOfAnLFollowsItsOwnBones) {
    const TriMesh tube = LTube();
    // Both strategies have to meet the same expectations, which therefore name the arm a vertex
    // must follow and not exact weights.
    for (const bool heat : {false, true}) {
        SCOPED_TRACE(heat ? "heat map" : "geodesic");
        Objects o(tube, kLJoints);
        Silent progress;
        const auto* result =
            heat ? context->heatmapBind(o.mesh, o.skeleton, &progress, 0.0f, 4)
                 : context->geodesicSparseVoxelBind(o.mesh, o.skeleton, &progress, 0.0f, 4, 64, true);
        const WeightLists w = Read(result);
        ASSERT_EQ(w.size(), tube.points.size());
        int checked = 0;
        for (size_t v = 0; v < w.size(); ++v) {
            ASSERT_FALSE(w[v].empty()) << v;
            double sum = 0;
            for (const auto& e : w[v])
                sum += e.weight;
            EXPECT_NEAR(sum, 1.0, 1e-9);
            const auto& p = tube.points[v];
            // Near the corner the bones of both arms may compete, so vertices with x and y up to
            // 0.45 are checked only for their sum. A vertex at (1.0, 0.1, 0) must follow joint 0
            // or 1, one at (0.1, 0.9, 0) joint 2 or 3.
            if (p[0] > 0.45f) {
                EXPECT_LT(Strongest(w[v]), 2u) << v;
                ++checked;
            } else if (p[1] > 0.45f) {
                EXPECT_GE(Strongest(w[v]), 2u) << v;
                ++checked;
            }
        }
        // Guards against a pass in which hardly any vertex got past the 0.45 thresholds.
        EXPECT_GT(checked, 80);
        // Weaker than equal counts: it asks only that begin and end calls both occur or both stay
        // away.
        EXPECT_EQ(progress.begins > 0, progress.ends > 0);
    }
}

TEST(Preparation, ScalesIntoTheUnitBoxAndBuildsAdjacency) {
    BindMesh mesh;
    for (const auto& p : {std::array<float, 3>{0, 0, 0}, {10, 0, 0}, {0, 5, 0}, {10, 5, 2}})
        mesh.addVertex(p[0], p[1], p[2]);
    // The two triangles share the edge between 1 and 2 and run through it in opposite directions,
    // so it appears below as both {1, 2} and {2, 1}.
    mesh.addTriangle(0, 1, 2);
    mesh.addTriangle(2, 1, 3);
    BindSkeleton skeleton;
    const auto at = weightkit_test::JointAt(10, 5, 2);
    ASSERT_TRUE(skeleton.addJoint("A", at.data(), ""));
    ASSERT_TRUE(skeleton.addJoint("B", at.data(), "A"));
    // A repeated name and an empty name are refused, while an unknown parent is accepted and
    // leaves the joint a root with parent index -1. The refused calls take no index, so "C"
    // becomes 2.
    ASSERT_FALSE(skeleton.addJoint("B", at.data(), ""));
    ASSERT_FALSE(skeleton.addJoint("", at.data(), ""));
    ASSERT_TRUE(skeleton.addJoint("C", at.data(), "nobody"));
    EXPECT_EQ(skeleton.parentIndex(0), -1);
    EXPECT_EQ(skeleton.parentIndex(1), 0);
    EXPECT_EQ(skeleton.parentIndex(2), -1);
    // A copy, so that the geodesic preparation further down starts from unscaled vertices. The
    // skeleton is shared by both, which is why its position is checked before the second call.
    BindMesh heat = mesh;
    prepareForBind(heat, skeleton, BindKind::Heatmap);
    // One factor serves all axes: the longest extent, 10, becomes 1, so (10, 5, 2) turns into (1,
    // 0.5, 0.2).
    EXPECT_EQ(heat.vertices[3].position, Point3(1, 0.5f, 0.2f));
    // The expected values pass through float because the scaled coordinates carry float precision;
    // a plain double 0.2 would not compare equal.
    EXPECT_EQ(heat.bounds.hi, C::Point(1.0, double(0.5f), double(0.2f)));
    EXPECT_EQ(skeleton.position(0), C::Point(1.0, double(0.5f), double(0.2f)));
    // Sorted and without repeats: vertex 2 is a neighbour of 1 in both triangles but is listed
    // once.
    EXPECT_EQ(heat.vertexNeighbours[1], (std::vector<std::uint32_t>{0, 2, 3}));
    EXPECT_EQ(heat.vertexTriangles[1], (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(heat.edges, (std::vector<DirectedEdge>{{0, 1}, {1, 2}, {1, 3}, {2, 0}, {2, 1}, {3, 2}}));
    // The directed edge 1 to 3 belongs to triangle (2, 1, 3), whose remaining corner is 2.
    EXPECT_EQ(heat.edgeOpposite.at({1, 3}), 2u);
    EXPECT_NEAR(heat.vertices[0].normal.Length(), 1.0f, 1e-6f);
    prepareForBind(mesh, skeleton, BindKind::Geodesic);
    // The geodesic bounds are a cube with a margin of 1e-5 on each side, although the scaled mesh
    // reaches only 0.5 in y and 0.2 in z.
    EXPECT_EQ(mesh.bounds.lo, C::Point(-1e-5));
    EXPECT_EQ(mesh.bounds.hi, C::Point(1.00001));
    // Clearing has to forget the names too, or "B" would be refused as a duplicate; numbering
    // starts again at 0.
    skeleton.clear();
    EXPECT_TRUE(skeleton.addJoint("B", at.data(), ""));
    EXPECT_EQ(skeleton.jointIndex.at("B"), 0);
}

TEST_F(Binding, UnusableInputGivesAnEmptyResultAndReadsNothingOutOfRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const TriMesh box = weightkit_test::Box({0, 0, 0}, {1, 1, 1});
    const std::vector<Joint> one = {{"j", {0.5, 0.5, 0.5}, nullptr}};
    TriMesh point = box;
    // With no extent in any direction there is nothing to scale into the unit box.
    for (auto& p : point.points)
        p = {2, 2, 2};
    TriMesh notANumber = box;
    notANumber.points[3][1] = nan;
    TriMesh pastTheEnd = box;
    // Index 8 is one past the last of the box's corners 0 to 7.
    pastTheEnd.triangles.push_back({0, 1, 8});
    struct Case {
        const char* what;
        TriMesh mesh;
        std::vector<Joint> joints;
    } cases[] = {
        {"all vertices at one point", point, one},
        {"a position that is no number", notANumber, one},
        {"a joint that is not finite",
         box,
         {{"j", {0.5, std::numeric_limits<double>::infinity(), 0.5}, nullptr}}},
        {"a corner past the last vertex", pastTheEnd, one},
    };
    for (const auto& c : cases) {
        for (const bool heat : {false, true}) {
            Objects o(c.mesh, c.joints);
            const auto* w =
                heat ? context->heatmapBind(o.mesh, o.skeleton, nullptr, 0, 4)
                     : context->geodesicSparseVoxelBind(o.mesh, o.skeleton, nullptr, 0, 4, 16, true);
            // Refusal shows as a result with no vertices at all, not as one empty list per vertex,
            // and the returned pointer can still be read.
            EXPECT_EQ(w->numVertices(), 0u) << c.what << (heat ? ", heat map" : ", geodesic");
        }
    }
    // Values just outside and far outside the accepted range. 1025 must be refused and not rounded
    // up to the next power of two.
    for (const int resolution : {-5, 0, 1, 1025, 4096}) {
        Objects o(box, one);
        testing::internal::CaptureStderr();
        // EXPECT and not ASSERT: a failure must not leave the test before the capture started
        // above is ended.
        EXPECT_EQ(context->geodesicSparseVoxelBind(o.mesh, o.skeleton, nullptr, 0, 4, resolution, true)
                      ->numVertices(),
                  0u)
            << resolution;
        EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("lies outside 2 to 1024"));
    }
    EXPECT_EQ(context->heatmapBind(nullptr, nullptr, nullptr, 0, 4)->numVertices(), 0u);
}

TEST_F(Binding, ResultsFollowTheLastBindAndTheConsoleShowsTheSteps) {
    const TriMesh box = weightkit_test::CellMesh(
        [] {
            std::vector<std::array<int, 3>> cells;
            weightkit_test::AddBlock(cells, {0, 0, 0}, {4, 4, 4});
            return cells;
        }(),
        0.25f);
    Objects o(box, {{"j", {0.5, 0.5, 0.5}, nullptr}});
    testing::internal::CaptureStdout();
    // A resolution that is no power of two is rounded up (to 128 here).
    const ISparseVertexWeights* w =
        context->geodesicSparseVoxelBind(o.mesh, o.skeleton, nullptr, 0.5f, 4, 100, true);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_THAT(console, testing::HasSubstr("Starting Computing Octree ...  ... done \n"));
    EXPECT_THAT(console, testing::HasSubstr("Total (s)"));
    ASSERT_EQ(w->numVertices(), box.points.size());
    EXPECT_EQ(w->numInfluences(0), 1u);
    EXPECT_EQ(w->influence(0, 0).bone, 0u);
    EXPECT_DOUBLE_EQ(w->influence(0, 0).weight, 1.0);
    // A failed bind returns the same object and empties it, so a pointer kept from an earlier bind
    // sees the new state and not its old weights.
    EXPECT_EQ(context->geodesicSparseVoxelBind(o.mesh, nullptr, nullptr, 0, 4, 16, true), w);
    EXPECT_EQ(w->numVertices(), 0u);
    // The failure does not stick: the next usable bind, here by the other strategy, fills the same
    // object again.
    EXPECT_EQ(context->heatmapBind(o.mesh, o.skeleton, nullptr, 2.0f, 4), w);
    EXPECT_EQ(w->numVertices(), box.points.size());
}

TEST(BindingContext, NeedsACurrentOpenGLContext) {
    // Starts as a non-null dummy, so that the null checked below can only have been written by the
    // thread. The pointer is never dereferenced.
    IContext* context = reinterpret_cast<IContext*>(1);
    // An OpenGL context is current per thread, so a new thread has none, whatever the main thread
    // holds.
    std::thread([&] { context = IContext::create(); }).join();
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(smoothingPasses(0), 4);
    for (const auto& [res, passes] :
         std::vector<std::pair<int, int>>{{1, 4}, {64, 4}, {65, 4}, {200, 3}, {512, 2}, {1024, 2}})
        EXPECT_EQ(smoothingPasses(res), passes) << res;
    // Rounds up to a power of two, leaves powers of two alone and answers 0 for a resolution that
    // is refused.
    EXPECT_EQ(usableResolution(100), 128);
    EXPECT_EQ(usableResolution(2), 2);
    EXPECT_EQ(usableResolution(1024), 1024);
    EXPECT_EQ(usableResolution(1025), 0);
}

// Meshes that used to empty the whole heat-map binding.
TEST_F(Binding, HeatMapBindsSliversLoneVerticesAndFloatingParts) {
    std::vector<std::array<int, 3>> cells;
    weightkit_test::AddBlock(cells, {0, 0, 0}, {8, 2, 2});
    const TriMesh bar = weightkit_test::CellMesh(cells, 0.125f);
    const std::vector<Joint> joints = {{"a", {0.1, 0.125, 0.125}, nullptr},
                                       {"b", {0.6, 0.125, 0.125}, "a"},
                                       {"c", {0.95, 0.125, 0.125}, "b"}};
    TriMesh sliver = bar;
    // The new point repeats point 0 under its own index, so the triangle (0, 1, new) has two
    // corners in one place and no area.
    sliver.points.push_back(bar.points[0]);
    sliver.triangles.push_back({0, 1, std::uint32_t(bar.points.size())});
    TriMesh lone = bar;
    // No triangle refers to this point, so it has no neighbours from which heat could reach it.
    lone.points.push_back({0.35f, 0.4f, 0.125f});
    std::vector<std::array<int, 3>> islandCells;
    weightkit_test::AddBlock(islandCells, {0, 0, 0}, {1, 1, 1});
    TriMesh island = weightkit_test::CellMesh(islandCells, 0.1f);
    // Moves the cube clear of the bar, whose y and z end at 0.25. The two parts share no vertex,
    // so nothing flows between them.
    for (auto& p : island.points)
        p = {p[0] + 0.05f, p[1] + 0.6f, p[2] + 0.6f};
    const TriMesh floating = weightkit_test::Join(bar, island);
    struct Case {
        const char* what;
        TriMesh mesh;
    } cases[] = {{"a sliver", sliver}, {"a lone vertex", lone}, {"a floating part", floating}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Objects o(c.mesh, joints);
        Silent progress;
        const WeightLists w = Read(context->heatmapBind(o.mesh, o.skeleton, &progress, 0.0f, 2));
        ASSERT_EQ(w.size(), c.mesh.points.size());
        for (const auto& list : w) {
            ASSERT_FALSE(list.empty());
            // Three joints against a limit of 2: lists may have been cut, and the sum below shows
            // that they were normalised afterwards.
            EXPECT_LE(list.size(), 2u);
            double sum = 0;
            for (const auto& e : list) {
                EXPECT_TRUE(std::isfinite(e.weight));
                sum += e.weight;
            }
            EXPECT_NEAR(sum, 1.0, 1e-9);
        }
        EXPECT_EQ(progress.begins, progress.ends);
        // The sliver mesh also has one point more than the bar, so the size alone does not single
        // out this case; the third character of the label does.
        if (c.mesh.points.size() == lone.points.size() && c.what[2] == 'l') {
            // The lone vertex belongs to the bone nearest to it: the first, from a to b.
            ASSERT_EQ(w.back().size(), 1u);
            // The vertex at (0.35, 0.4, 0.125) is 0.275 from the bone a to b, but about 0.37 from
            // b to c, whose near end is at x = 0.6. A bone carries the index of the joint it
            // starts from.
            EXPECT_EQ(w.back()[0].bone, 0u);
        }
        if (c.what[2] == 'f') {
            // The island nearest the first joint's bone goes with it.
            for (size_t v = bar.points.size(); v < w.size(); ++v)
                EXPECT_EQ(Strongest(w[v]), 0u) << v;
        }
    }
}

TEST_F(Binding, HeatMapOfOneJointAndWhenCancelled) {
    const TriMesh box = weightkit_test::Box({0, 0, 0}, {1, 1, 1});
    Objects o(box, {{"only", {0.5, 0.4, 0.5}, nullptr}});
    for (const auto& list : Read(context->heatmapBind(o.mesh, o.skeleton, nullptr, 0, 4))) {
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].bone, 0u);
        EXPECT_DOUBLE_EQ(list[0].weight, 1.0);
    }
    Silent cancelled;
    // Set before the bind starts: the result is empty, yet the progress must still be closed, with
    // one end for its one begin.
    cancelled.cancelled = true;
    EXPECT_EQ(context->heatmapBind(o.mesh, o.skeleton, &cancelled, 0, 4)->numVertices(), 0u);
    EXPECT_EQ(cancelled.begins, 1);
    EXPECT_EQ(cancelled.ends, 1);
}

TEST(HeatMap, AJointOnAVertexMovesInsideAgainstItsNormal) {
    const TriMesh box = weightkit_test::Box({0, 0, 0}, {1, 1, 1});
    BindMesh mesh = weightkit_test::ToBindMesh(box);
    BindSkeleton skeleton;
    const auto corner = weightkit_test::JointAt(1, 1, 1);
    skeleton.addJoint("corner", corner.data(), "");
    // HeatmapBind is called directly here, not through a context, so the test has to do the
    // preparation itself first.
    prepareForBind(mesh, skeleton, BindKind::Heatmap);
    Algorithm::HeatmapOptions options;
    Silent progress;
    const WeightLists w = Algorithm::HeatmapBind().Bind(mesh, skeleton, &options, &progress);
    ASSERT_EQ(w.size(), box.points.size());
    // 5 % of half the diagonal, against the corner's outward normal (1, 1, 1) / sqrt(3).
    const double offset = double(float(0.05000000074505806 * std::sqrt(3.0) / 2.0));
    // Read after the bind, which moves the joint in the skeleton passed to it. The offset is about
    // 0.0433, or 0.025 along each axis, so each coordinate should be near 0.975.
    const C::Point moved = skeleton.position(0);
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(moved[a], 1.0 - offset / std::sqrt(3.0), 1e-6);
    EXPECT_EQ(progress.begins, 1);
    EXPECT_EQ(progress.ends, 1);
    // A mesh with a triangle of no area at all binds without it.
    mesh.addTriangle(0, 0, 1);
    EXPECT_EQ(Algorithm::HeatmapBind().Bind(mesh, skeleton, &options, &progress).size(), box.points.size());
    Algorithm::GeodesicSparseVoxelOptions wrong;
    // Options of the other strategy are recognised as the wrong type and give an empty result.
    EXPECT_TRUE(Algorithm::HeatmapBind().Bind(mesh, skeleton, &wrong, &progress).empty());
}

// Two binds at once on two threads, each with its own OpenGL context, give what one after the other
// gives.
TEST_F(Binding, TwoContextsOnTwoThreadsMatchSerialRuns) {
    const TriMesh tube = LTube();
    const auto bind = [&](IContext* on, bool heat) {
        // Each bind gets its own mesh, skeleton and progress, so that the threads share only the
        // constant input. Read copies the weights before these objects go.
        Objects o(tube, kLJoints);
        Silent progress;
        return Read(heat ? on->heatmapBind(o.mesh, o.skeleton, &progress, 0.3f, 3)
                         : on->geodesicSparseVoxelBind(o.mesh, o.skeleton, &progress, 0.3f, 3, 32, true));
    };
    const WeightLists geodesic = bind(context, false), heat = bind(context, true);
    ASSERT_FALSE(geodesic.empty());
    ASSERT_FALSE(heat.empty());
    WeightLists results[2][2];
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs.
        threads.emplace_back([&, t] {
            // Declared before the binding context, which needs it to be current on this thread,
            // and destroyed only after that context has been disposed.
            zgpu::OffscreenContext gl;
            IContext* own = IContext::create();
            // Inside a thread's lambda this returns from the lambda only. The results of that
            // thread then stay empty and fail the comparison with the serial runs.
            ASSERT_NE(own, nullptr);
            // Thread 0 runs geodesic then heat map, thread 1 the reverse, so that different
            // strategies can overlap. Each thread writes only its own row of results.
            for (int round = 0; round < 2; ++round)
                results[t][round] = bind(own, (t + round) % 2 == 1);
            IContext::dispose(own);
        });
    }
    for (auto& t : threads)
        t.join();
    const auto same = [](const WeightLists& a, const WeightLists& b) {
        if (a.size() != b.size())
            return false;
        for (size_t v = 0; v < a.size(); ++v) {
            if (a[v].size() != b[v].size())
                return false;
            // Weights are compared bit for bit in effect, without tolerance, and in list order:
            // running side by side must not change even the last digit.
            for (size_t k = 0; k < a[v].size(); ++k)
                if (a[v][k].bone != b[v][k].bone || a[v][k].weight != b[v][k].weight)
                    return false;
        }
        return true;
    };
    EXPECT_TRUE(same(results[0][0], geodesic));
    EXPECT_TRUE(same(results[0][1], heat));
    EXPECT_TRUE(same(results[1][0], heat));
    EXPECT_TRUE(same(results[1][1], geodesic));
}

// The heat map against an independent one written with numpy and scipy from the same OFF file.
TEST_F(Binding, HeatMapEqualsTheScipyReference) {
    std::vector<std::array<int, 3>> cells;
    weightkit_test::AddBlock(cells, {0, 0, 0}, {10, 2, 2});
    weightkit_test::AddBlock(cells, {0, 2, 0}, {2, 8, 2});
    weightkit_test::AddBlock(cells, {7, 6, 0}, {8, 7, 1}); // a part that sees no bone
    // Not symmetric, so that no two weights tie and the order of equal weights cannot differ.
    const std::vector<Joint> joints = {{"x0", {0.31, 0.1, 0.1}, nullptr},
                                       {"x1", {0.93, 0.11, 0.1}, "x0"},
                                       {"y0", {0.1, 0.37, 0.09}, nullptr},
                                       {"y1", {0.1, 0.71, 0.1}, "y0"}};
    const TriMesh mesh = weightkit_test::CellMesh(cells, 0.1f);
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    const auto folder =
        std::filesystem::temp_directory_path() / ("weightkit_heat_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    weightkit_test::WriteOff(mesh, folder / "mesh.off");
    {
        // The enclosing block closes the stream, so the file is complete on disk before the script
        // reads it.
        std::ofstream file(folder / "joints.json");
        // Seventeen significant digits bring a double back unchanged, so both sides work from the
        // same joint positions.
        file.precision(17);
        file << "[";
        for (size_t j = 0; j < joints.size(); ++j) {
            const auto& at = joints[j].at;
            // The script takes parents by index: x1 gets 0, y1 gets 2 and the two roots keep -1.
            int parent = -1;
            for (size_t p = 0; p < joints.size(); ++p)
                if (joints[j].parent && std::string(joints[j].parent) == joints[p].name)
                    parent = int(p);
            file << (j ? "," : "") << R"({"position": [)" << at[0] << "," << at[1] << "," << at[2]
                 << R"(], "parent": )" << parent << "}";
        }
        file << "]";
    }
    // The 0.25 and 3 in this command must match the arguments of heatmapBind below; change them
    // together.
    const std::string command = "/usr/bin/python3 " ZARN_SOURCE_DIR
                                "/meshtools/weightkit/tests/heatmap_reference.py " +
                                (folder / "mesh.off").string() + " " + (folder / "joints.json").string() +
                                " 0.25 3 " + (folder / "weights.json").string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(folder / "weights.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The weights are already in memory as text, so the folder can go before they are parsed.
    std::filesystem::remove_all(folder);

    const nlohmann::json reference = nlohmann::json::parse(text);

    Objects o(mesh, joints);
    const WeightLists w = Read(context->heatmapBind(o.mesh, o.skeleton, nullptr, 0.25f, 3));
    ASSERT_EQ(w.size(), mesh.points.size());
    ASSERT_EQ(reference.size(), w.size());
    size_t blended = 0;
    for (size_t v = 0; v < w.size(); ++v) {
        ASSERT_EQ(w[v].size(), reference[v].size()) << v;
        for (size_t k = 0; k < w[v].size(); ++k) {
            // The reference holds pairs of bone and weight per vertex, compared position by
            // position, so the order within a list has to agree as well.
            EXPECT_EQ(w[v][k].bone, reference[v][k][0].get<std::uint32_t>()) << v;
            EXPECT_NEAR(w[v][k].weight, reference[v][k][1].get<double>(), 1e-9) << v;
        }
        blended += w[v].size() > 1 ? 1 : 0;
    }
    // Makes sure that enough vertices blend several bones; with one bone each, the weights would
    // be 1 and the comparison would prove little.
    EXPECT_GT(blended, 50u);
}

} // namespace
