// Records whose indices name nothing or whose numbers are not finite fail the build with a
// producer error that names the record; nothing reads past an array.

#include "export/modelfeed/producer_services.h"
#include "export/modelfeed/tests/scene_fixture.h"
#include "platform/qvx/api/exceptions.h"
#include "platform/qvx/processor/translation_processor.h"
#include "platform/qvx/testing/recording_consumer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <future>
#include <limits>

namespace {

using namespace QVX;
using modelfeed_test::SceneRecords;

// A NaN passes ordinary range comparisons unnoticed and an infinity does not equal itself minus
// itself, so the cases use both to show that finiteness itself is tested.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Two triangles with normals, one texture channel, two material groups; materials A and B, A with
// texture Wood on its diffuse colour; node N shows the mesh with both.
void FillValidScene(SceneRecords& records) {
    // The fan of two triangles has four vertices and four normals, and the texture channel below
    // has four vertices as well. Index 4 is therefore the first one past the end in each of these
    // lists, which is what the cases rely on.
    FRW::ZarnMeshData mesh = modelfeed_test::FanMesh(u"M", 2);
    mesh.mapChannels = {1};
    mesh.mapVertices = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    mesh.mapFaceIndices = {{0, 1, 2, 0, 2, 3}};
    // Face 0 goes to material 0 and face 1 to material 1, which are A and B in the node's list.
    mesh.materialFaceGroups = {{{0}, 0}, {{1}, 1}};
    records.AddMesh(mesh);
    FRW::ZarnMaterialData& a = records.AddMaterial(u"A");
    a.diffuseColor = {1, 0.5f, 0, 0};
    a.diffuseMap = u"Wood";
    records.AddMaterial(u"B");
    records.AddTexture(u"Wood", u"/maps/wood.png");
    records.AddNode(u"N", u"M", {u"A", u"B"});
}

// The change is applied to a freshly filled valid scene, so a case states just its departure from
// that scene. The error is compared with the whole message, not a part of it.
struct Case {
    const char* name;
    std::function<void(SceneRecords&)> change;
    const char* error; // empty: the scene is accepted
};

// Gives the mesh held by the records, so a change made through it reaches the producer.
// FillValidScene must have run first, or there is no element 0.
FRW::ZarnMeshData& Mesh(SceneRecords& r) {
    return *r.meshes[0];
}

// Index lists hold three entries per triangle: entry 4 belongs to triangle 4 / 3 = 1, entry 2 to
// triangle 0. Seven normal indices do not match the six vertex indices, so the normals are ignored
// and the nines never count as out of range.
const Case kCases[] = {
    {"valid", [](SceneRecords&) {}, ""},
    {"vertex index past the vertices", [](SceneRecords& r) { Mesh(r).faceVertexIndices[4] = 4; },
     "Mesh \"M\": triangle 1 names vertex 4, but the mesh has 4."},
    {"normal index past the normals", [](SceneRecords& r) { Mesh(r).faceNormalIndices[2] = 70000; },
     "Mesh \"M\": triangle 0 names normal 70000, but the mesh has 4."},
    {"unused normal indices are not read",
     [](SceneRecords& r) { Mesh(r).faceNormalIndices = {9, 9, 9, 9, 9, 9, 9}; }, ""},
    {"texture index past the channel", [](SceneRecords& r) { Mesh(r).mapFaceIndices[0][5] = 4; },
     "Mesh \"M\": triangle 1 names texture vertex 4, but map channel 1 has 4."},
    {"texture indices short of the triangles", [](SceneRecords& r) { Mesh(r).mapFaceIndices[0].resize(5); },
     "Mesh \"M\": map channel 1 has 5 texture indices for 2 triangles."},
    {"an empty channel's indices are not read",
     [](SceneRecords& r) {
         // The lone index 7 would be out of range and also too few for two triangles; it passes
         // because a channel without vertices is left out before its indices are looked at.
         Mesh(r).mapVertices[0].clear();
         Mesh(r).mapFaceIndices[0] = {7};
     },
     ""},
    {"more map channels than channel lists",
     [](SceneRecords& r) {
         // Just the list of channel numbers grows to two. The vertex and index lists stay at one
         // each, so the second channel has no data to pair with.
         Mesh(r).mapChannels = {1, 2};
     },
     "Mesh \"M\": 2 map channels come with 1 texture vertex lists and 1 texture index lists."},
    {"face count beyond the triangles", [](SceneRecords& r) { Mesh(r).faceCount = 4000000000u; },
     "Mesh \"M\": the face count 4000000000 exceeds its 2 triangles."},
    {"group face past the face count",
     [](SceneRecords& r) {
         // With a face count of 2 the valid faces are 0 and 1, so face 1 passes and face 2 is the
         // first one refused.
         Mesh(r).materialFaceGroups[1].faces = {1, 2};
     },
     "Mesh \"M\": material group 1 names face 2, but the face count is 2."},
    {"position not finite", [](SceneRecords& r) { Mesh(r).vertices[2].y = kNaN; },
     "Mesh \"M\": vertex 2 is not finite."},
    {"normal not finite", [](SceneRecords& r) { Mesh(r).normals[0].z = -kInf; },
     "Mesh \"M\": normal 0 is not finite."},
    {"texture coordinate not finite", [](SceneRecords& r) { Mesh(r).mapVertices[0][3].u = kInf; },
     "Mesh \"M\": texture vertex 3 of map channel 1 is not finite."},
    {"node transform not finite",
     [](SceneRecords& r) { r.nodes[0]->transform.SetRow(3, Point3(0, kNaN, 0)); },
     "Node \"N\": the transform is not finite."},
    {"given colour not finite",
     [](SceneRecords& r) {
         r.materials[0]->diffuseColor = {0.5f, kInf, 0, 0};
     },
     "Material \"A\": the diffuse colour is not finite."},
    {"given shininess not finite", [](SceneRecords& r) { r.materials[0]->shininess = kInf; },
     "Material \"A\": the shininess is not finite."},
    {"values that are not given may be anything",
     [](SceneRecords& r) {
         // These values count as not given, so they pass, although an infinite shininess on
         // material A is refused in the case above. The texture's offset flag is not raised here
         // either; the next case raises it and expects an error.
         r.materials[1]->ambientColor = {kNaN, kNaN, -kInf, 0};
         r.materials[1]->shininess = kNaN;
         r.materials[1]->transparency = kInf;
         r.textureMaps[0]->offsetU = kNaN;
     },
     ""},
    {"given texture offset not finite",
     [](SceneRecords& r) {
         // The flag makes the offset count as given; without it the NaN would be ignored.
         r.textureMaps[0]->hasOffset = 1;
         r.textureMaps[0]->offsetV = kNaN;
     },
     "Texture map \"Wood\": the offset is not finite."},
    {"given texture rotation not finite",
     [](SceneRecords& r) {
         r.textureMaps[0]->hasRotation = 1;
         r.textureMaps[0]->rotation = -kInf;
     },
     "Texture map \"Wood\": the rotation is not finite."},
};

// An accepted scene reaches the check after BeginProcess, which fails if an error was expected. A
// refused scene reaches the handler, where the comparison fails if the expected text is empty.
// Either way one of the two paths judges the case.
TEST(MalformedRecords, FailTheBuildWithAProducerError) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneRecords records;
        FillValidScene(records);
        c.change(records);
        auto producer = records.MakeProducer();
        try {
            producer->BeginProcess({}, nullptr, nullptr, nullptr);
            EXPECT_STREQ(c.error, "") << "accepted";
        } catch (const GeneralException& error) {
            EXPECT_EQ(error.Message(), UTF8String(c.error));
            EXPECT_EQ(error.Reporter(), kRoleProducer);
        }
        // Runs after a refused scene too, so ending a run whose BeginProcess threw has to work.
        producer->EndProcess();
    }
}

// Sends a bad index through the processor instead of calling the producer directly. Here the error
// does not reach the caller as an exception: Process returns false, the message arrives as an
// event and the consumer gets nothing.
TEST(MalformedRecords, EndTheTranslationAsFailedWithTheMessageLogged) {
    SceneRecords records;
    FillValidScene(records);
    records.meshes[0]->faceVertexIndices[0] = 99;
    auto producer = records.MakeProducer();
    QVX::Testing::RecordingConsumer consumer;
    TranslationProcessor processor(producer.get(), &consumer, nullptr);
    struct Messages : TranslationEventListener {
        std::vector<std::string> texts;
        void OnEvent(const Event& event) override { texts.push_back(event.Describe().ToStdString()); }
    } messages;
    processor.AddTranslationEventListener(&messages);
    EXPECT_FALSE(processor.Process());
    EXPECT_TRUE(consumer.consumed.empty());
    bool logged = false;
    // Looks for a part of the message, since an event's text may hold more around it.
    for (const auto& text : messages.texts)
        logged = logged || text.find("triangle 0 names vertex 99") != std::string::npos;
    EXPECT_TRUE(logged);
    // The failed build left the library's lock free for another thread.
    EXPECT_TRUE(std::async(std::launch::async, [] {
                    // The attempt has to come from another thread. A recursive lock would be
                    // granted again to a thread that already owns it, and trying a plain mutex
                    // from its owner is undefined, so a try from here would prove nothing.
                    const bool taken = ProducerLock().try_lock();
                    // Given back before the thread ends, or later users of the lock would wait for
                    // a thread that is gone.
                    if (taken)
                        ProducerLock().unlock();
                    return taken;
                }).get());
}

} // namespace
