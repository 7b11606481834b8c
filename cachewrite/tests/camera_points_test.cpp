// The camera and points writers through the exporter: lens and film back, live particles, their
// identifiers, widths and velocities, and samples over time.

#include "cachewrite/run_state.h"
#include "cachewrite/tests/shape_export.h"

#include "platform/zarnhost/scene_objects.h"

#include "platform/zkernel/camera.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/particle.h"

#include <cmath>

namespace cachewrite {
namespace {

using namespace cachewrite_test;

using CameraExport = cachewrite_test::ShapeExport;

// Degrees to radians, as std::tan expects.
constexpr double kDeg = M_PI / 180;

// Focal length is half the film back divided by the tangent of half the field of view, times 10
// because Alembic keeps it in millimetres and apertures in centimetres. With 36 mm and 45 degrees,
// 1.8 / 0.4142 gives about 43.46. A vertical field of view uses the height instead: 3.6 / 1.5 =
// 2.4, giving about 28.97. A pixel aspect of 2 doubles the focal length and leaves the apertures
// alone, and a zero angle gives 0 rather than a division by zero.
TEST_F(CameraExport, FocalLengthAndFilmBackComeFromTheFieldOfViewAndTheRenderSettings) {
    struct Case {
        const char* camera;
        const char* render;
        double focal, hAperture, vAperture;
    } cases[] = {
        {R"({"fov": 45})", R"({"apertureWidth": 36, "pixelAspect": 1})", 10 * (3.6 * 0.5 / std::tan(22.5 * kDeg)),
         3.6, 3.6 / (4.0 / 3)},
        {R"({"fov": 45, "fovType": "vertical"})", R"({"apertureWidth": 36, "imageAspect": 1.5})",
         10 * (2.4 * 0.5 / std::tan(22.5 * kDeg)), 3.6, 2.4},
        {R"({"fov": 0})", R"({"apertureWidth": 36})", 0, 3.6, 3.6 / (4.0 / 3)},
        {R"({"fov": 45})", R"({"apertureWidth": 36, "pixelAspect": 2})", 10 * (3.6 * 2 * 0.5 / std::tan(22.5 * kDeg)),
         3.6, 3.6 / (4.0 / 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.camera + std::string(" ") + c.render);
        // Start and end are both 0, so one frame is exported. The offset adds a transform level,
        // hence three names in the path where the other camera tests have two.
        const auto a = Export(std::string(R"({"animation": {"start": 0, "end": 0}, "render": )") + c.render +
                              R"(, "cameras": {"c": )" + c.camera +
                              R"(}, "nodes": [{"name": "C", "camera": "c", "offset": {"position": [0, 0, 1]}}]})");
        // Under the offset xform.
        const auto core = Values<double>(*a, "/C/C/C", ".geom/.core");
        // The lens is one array of 16 doubles read by position, so the size is asserted before any
        // index is used.
        ASSERT_EQ(core.size(), 16u);
        EXPECT_NEAR(core[0], c.focal, 1e-4);
        EXPECT_NEAR(core[1], c.hAperture, 1e-6);
        EXPECT_NEAR(core[3], c.vAperture, 1e-5);
        EXPECT_NEAR(core[13], 1.0 / 48, 1e-7); // shutter close keeps the library's default
    }
}

TEST_F(CameraExport, AnImageAspectOfZeroAndValuesThatAreNoNumbersAreHandled) {
    const std::string scene = R"({"animation": {"start": 0, "end": 2},
      "cameras": {"c": {"fov": {"keys": [[0, 40], [2, 60]]}, "nearRange": 2, "farRange": 500, "fStop": 4,
                        "targetDistance": 100}},
      "nodes": [{"name": "C", "camera": "c"}]})";
    // The callback runs once the scene is loaded and before it is written, which lets a test set
    // states the scene text does not give.
    const auto a = Export(scene, "", "zero.abc", [] { GetCOREInterface()->SetRendImageAspect(0); });
    const auto core = Values<double>(*a, "/C/C", ".geom/.core", 1);
    // A zero aspect is replaced by 0.001 before the division, so the height comes out near 3600
    // instead of infinite.
    EXPECT_NEAR(core[3], 3.6 / double(0.001f), 1e-3);
    EXPECT_FLOAT_EQ(core[14], 2);
    EXPECT_FLOAT_EQ(core[15], 500);
    EXPECT_FLOAT_EQ(core[10], 4);
    EXPECT_FLOAT_EQ(core[11], 100);
    // The field of view changes at each of the three frames, so each sample stores its own data.
    EXPECT_EQ(Prop(*a, "/C/C", ".geom/.core")->slots.size(), 3u);

    // A lens that is no number keeps the previous value and is logged.
    const auto b = Export(scene, "", "nan.abc", [] {
        static_cast<KeyedCamera*>(Node("C")->GetObjectRef())->fStop = Track<float>(NAN);
    });
    // No good value came before the first sample, so the one kept is the library's 5.6 and not the
    // scene's 4, which the callback replaced.
    EXPECT_FLOAT_EQ(Values<double>(*b, "/C/C", ".geom/.core", 2)[10], 5.6); // the library's default
    EXPECT_NE(LogText().find("the camera's f-stop is not a finite number"), std::string::npos) << LogText();
}

TEST_F(CameraExport, AStillCameraWritesOneSampleForTheWholeRange) {
    const auto a = Export(R"({"animation": {"start": 0, "end": 3}, "cameras": {"c": {"fov": 30}},
                              "nodes": [{"name": "C", "camera": "c", "hidden": true}]})");
    // Hidden cameras are written, under the hidden name.
    const abcread::Property* core = Prop(*a, "/C/<Hidden>", ".geom/.core");
    ASSERT_TRUE(core);
    // Four frames count as four samples, but the unchanged data is stored only once: numSamples
    // counts the former, slots the latter.
    EXPECT_EQ(core->numSamples, 4u);
    EXPECT_EQ(core->slots.size(), 1u);
}

// A particle system whose tables the test sets as it likes.
class FixedParticles : public ParticleObject {
public:
    Class_ID ClassID() override { return Class_ID(0x3f00, 0); }
    // The tables are copied along, so a clone carries the same particles as its source.
    ReferenceTarget* Clone() override {
        auto* copy = new FixedParticles;
        copy->parts = parts;
        return copy;
    }
    Interval ObjectValidity(TimeValue) override { return FOREVER; }
    // Left empty so that an update asked for during the export does not alter the tables the test
    // filled in.
    void UpdateParticles(TimeValue, INode*) override {}
};

using PointsExport = cachewrite_test::ShapeExport;

// Ten particles, three of them born at frames 1, 2 and 3, so seven are alive at frame 0. The last
// one moves and has a radius of its own.
constexpr const char* kTen = R"({"animation": {"start": 0, "end": 0},
  "particles": {"p": {"kind": "simple", "size": 2, "particles": [
    {"position": [0,0,0], "radius": 1}, {"position": [1,0,0], "born": 1}, {"position": [2,0,0]},
    {"position": [3,0,0], "born": 2}, {"position": [4,0,0]}, {"position": [5,0,0]}, {"position": [6,0,0], "born": 3},
    {"position": [7,0,0]}, {"position": [8,0,0]}, {"keys": [[0, [9,0,0]], [1, [9,1,0]]], "radius": 3}]}},
  "nodes": [{"name": "P", "particles": "p"}]})";

TEST_F(PointsExport, ASimpleSystemWritesItsLiveParticlesNumberedInOrder) {
    const auto a = Export(kTen);
    const auto p = Values<V3>(*a, "/P/P", ".geom/P");
    ASSERT_EQ(p.size(), 7u);
    // The particle at x = 1 is not born yet, so the second point written is the one at x = 2. The
    // identifiers count the written points and leave no gaps.
    EXPECT_FLOAT_EQ(p[1].x, 2);
    EXPECT_EQ(Values<uint64_t>(*a, "/P/P", ".geom/.pointIds"), (std::vector<uint64_t>{0, 1, 2, 3, 4, 5, 6}));
    const auto widths = Values<float>(*a, "/P/P", ".geom/.widths");
    ASSERT_EQ(widths.size(), 7u);
    // Width is radius times the system's size of 2: 1 gives 2, and 3 gives 6.
    EXPECT_FLOAT_EQ(widths[0], 2);
    EXPECT_FLOAT_EQ(widths[6], 6);
    const auto v = Values<V3>(*a, "/P/P", ".geom/.velocities");
    ASSERT_EQ(v.size(), 7u);
    EXPECT_NEAR(v[6].y, 30, 1e-2); // a unit a frame at 30 frames a second
    EXPECT_TRUE(CurrentRun().particleDataSeen);
    const auto off = Export(kTen, "ExportVelocity=0\n", "off.abc");
    EXPECT_FALSE(Prop(*off, "/P/P", ".geom/.velocities"));
}

// A table is used only when it has as many entries as the four positions. Four ages drop the
// particle aged -1 and leave 3 points, while two ages are ignored and all 4 stay. Without matching
// radii the width is the size alone, 3 instead of 0.5 * 3, and six velocities mean that no
// velocity property is written.
TEST_F(PointsExport, TablesOfOtherCountsThanThePositionsAreNotReadAlongThem) {
    struct Case {
        const char* name;
        int ages, radii, velocities;
        size_t points;
        float width;
        bool hasVelocities;
    } cases[] = {
        {"all four", 4, 4, 4, 3, 0.5f * 3, true},
        {"fewer radii", 4, 2, 4, 3, 3, true},
        {"fewer ages", 2, 4, 4, 4, 0.5f * 3, true},
        {"more velocities", 4, 4, 6, 3, 0.5f * 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = Export(R"({"animation": {"start": 0, "end": 0}, "meshes": {"m": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]}},
                                 "nodes": [{"name": "P", "mesh": "m"}]})",
                              "", std::string(c.name) + ".abc", [&] {
                                  // The node is loaded with a mesh only to have an object; this
                                  // system takes its place before the export.
                                  auto* p = new FixedParticles;
                                  p->parts.size = 3;
                                  for (int i = 0; i < 4; ++i)
                                      p->parts.points.AppendItem(Point3(float(i), 0, 0));
                                  for (int i = 0; i < c.ages; ++i)
                                      p->parts.ages.AppendItem(i == 1 ? -1 : 10);
                                  for (int i = 0; i < c.radii; ++i)
                                      p->parts.radius.AppendItem(0.5f);
                                  for (int i = 0; i < c.velocities; ++i)
                                      p->parts.vels.AppendItem(Point3(0, float(i), 0));
                                  Node("P")->SetObjectRef(p);
                              });
        EXPECT_EQ(Values<V3>(*a, "/P/P", ".geom/P").size(), c.points);
        EXPECT_FLOAT_EQ(Values<float>(*a, "/P/P", ".geom/.widths")[0], c.width);
        EXPECT_EQ(Prop(*a, "/P/P", ".geom/.velocities") != nullptr, c.hasVelocities);
        if (c.hasVelocities) {
            // Velocities are filtered together with the points, so a dead particle loses both and
            // the arrays stay parallel.
            EXPECT_EQ(Values<V3>(*a, "/P/P", ".geom/.velocities").size(), c.points);
        }
    }
}

// The only particle of "none" is born at frame 10, after the range ends at 3. The property must
// still exist with zero points, so that the object has its samples.
TEST_F(PointsExport, ASystemWithoutParticlesWritesAnEmptySampleAndAStillOneRepeatsIt) {
    const auto a = Export(R"({"animation": {"start": 0, "end": 3},
      "particles": {"none": {"kind": "simple", "particles": [{"position": [0,0,0], "born": 10}]},
                    "still": {"kind": "simple", "particles": [{"position": [1,2,3]}]},
                    "moving": {"kind": "simple", "particles": [{"keys": [[0, [0,0,0]], [3, [3,0,0]]]}]}},
      "nodes": [{"name": "N", "particles": "none"}, {"name": "S", "particles": "still"},
                {"name": "M", "particles": "moving"}]})");
    EXPECT_EQ(Prop(*a, "/N/N", ".geom/P")->numPoints(0), 0u);
    EXPECT_EQ(Prop(*a, "/N/N", ".geom/.pointIds")->numPoints(0), 0u);
    EXPECT_EQ(Prop(*a, "/S/S", ".geom/P")->slots.size(), 1u);
    EXPECT_EQ(Prop(*a, "/M/M", ".geom/P")->slots.size(), 4u);
    // The keys go from x = 0 at frame 0 to x = 3 at frame 3, so sample 2 is at 2.
    EXPECT_FLOAT_EQ(Values<V3>(*a, "/M/M", ".geom/P", 2)[0].x, 2);
}

// Identifiers are indices within a group, counted before unborn particles are dropped: G1 gives 0
// and 2, then G2 and G3 start again at 0. They are therefore not unique across the system.
TEST_F(PointsExport, ASystemOfGroupsKeepsItsBornIndicesGroupByGroup) {
    const std::string scene = R"({"animation": {"start": 0, "end": 0},
      "particles": {"flow": {"kind": "flow", "groups": ["G1", "G2", "G3"]},
                    "g1": {"kind": "group", "particles": [{"position": [0,0,0], "scale": 2}, {"position": [1,0,0], "born": 5},
                                                          {"position": [2,0,0]}]},
                    "g2": {"kind": "group", "particles": [{"position": [5,0,0]}]},
                    "g3": {"kind": "group", "particles": [{"position": [9,0,0]}]}},
      "nodes": [{"name": "F", "particles": "flow"}, {"name": "G1", "particles": "g1"}, {"name": "G2", "particles": "g2"},
                {"name": "G3", "particles": "g3"}]})";
    const auto a = Export(scene);
    EXPECT_EQ(Values<uint64_t>(*a, "/F/F", ".geom/.pointIds"), (std::vector<uint64_t>{0, 2, 0, 0}));
    EXPECT_FLOAT_EQ(Values<float>(*a, "/F/F", ".geom/.widths")[0], 2);
    // Points follow group order, so after the two of G1, index 2 is the first of G2.
    EXPECT_FLOAT_EQ(Values<V3>(*a, "/F/F", ".geom/P")[2].x, 5);
    const auto b = Export(scene, "ExportVelocity=0\n", "novel.abc", [] {
        auto* g2 = dynamic_cast<IParticleObjectExt*>(Node("G2")->GetObjectRef());
        // A failed ASSERT leaves only this lambda, and the export still goes on.
        ASSERT_TRUE(g2);
        static_cast<zarnhost::SceneParticleGroup*>(g2)->particles.clear();
    });
    // An emptied group adds nothing; the groups after it still do.
    EXPECT_EQ(Values<uint64_t>(*b, "/F/F", ".geom/.pointIds"), (std::vector<uint64_t>{0, 2, 0}));
    EXPECT_FALSE(Prop(*b, "/F/F", ".geom/.velocities"));
}

} // namespace
} // namespace cachewrite
