/*
 * Runs whole translations from an in-memory producer to a recording consumer and checks what
 * arrives, in which order and unit, and that whatever was begun is also ended. All tests but the
 * one on cycles build the same scene, and some change it or set a failure before `Process` is
 * called. The consumer's record is then compared with the scene. Listeners gather the events and
 * have to be added before `Process` starts. The last test sends the events to a log file instead
 * and reads it back once the listener is gone.
 */
#include "platform/qvx/processor/log_dump_listener.h"
#include "platform/qvx/processor/translation_processor.h"
#include "platform/qvx/testing/recording_consumer.h"
#include "platform/qvx/testing/simple_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace QVX;
using namespace QVX::Testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

struct EventLog : TranslationEventListener {
    std::vector<std::string> lines;
    void OnEvent(const Event& event) override { lines.push_back(event.Describe().ToStdString()); }
    bool Contains(const std::string& text) const {
        for (const auto& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
};

Matrix3d RotateZThenMove(double tx, double ty, double tz) {
    // Rows of a quarter turn about Z with the move in the last column: (1, 0, 0) turns to (0, 1,
    // 0), then the move is added.
    const double m[16] = {0, -1, 0, tx, 1, 0, 0, ty, 0, 0, 1, tz, 0, 0, 0, 1};
    return Matrix3d(m);
}

// file F -> part P -> sets G1 (placed), G2, G3 (empty) and a missing id; G1 and G2 share mesh M,
// which uses style S2 with texture T; the file lists style S1. Everything but the file is in inches.
void BuildScene(SimpleProducer& producer) {
    auto& file = producer.Add<SimpleFile>("F", u"scene", kUnitUnknown);
    file.children = {"P"};
    file.styles = {"S1"};
    producer.Add<SimplePart>("P", u"part", kInch).children = {"G1", "G2", "G3", "missing"};
    auto& g1 = producer.Add<SimpleGeometricSet>("G1", u"node 1", kInch);
    g1.children = {"M"};
    g1.transform = RotateZThenMove(10, 20, 30);
    producer.Add<SimpleGeometricSet>("G2", u"node 2", kInch).children = {"M"};
    producer.Add<SimpleGeometricSet>("G3", u"empty", kInch);
    auto& mesh = producer.Add<SimpleMesh>("M", u"mesh", kInch);
    // One non-zero coordinate per vertex, each different, so a test can tell which axis was scaled
    // and by how much.
    mesh.vertices = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
    mesh.normals = {{0, 0, 1}};
    mesh.styles = {"S2"};
    mesh.AddTriangle(0, 1, 2);
    producer.Add<SimpleStyle>("S1", u"plain");
    producer.Add<SimpleStyle>("S2", u"wood").diffuseTexture = "T";
    producer.Add<SimpleTexture>("T", u"wood.png");
}

} // namespace

TEST(TranslationProcessor, ChildFirstOrderSendsAttributesFirstAndTheRootFileLast) {
    SimpleProducer producer;
    BuildScene(producer);
    RecordingConsumer consumer;
    EventLog log;
    TranslationProcessor processor(&producer, &consumer, nullptr);
    processor.AddTranslationEventListener(&log);

    ASSERT_TRUE(processor.Process());
    // Depth first, children before parents: the file's style S1, then down F, P, G1 to M, whose
    // style S2 needs texture T first. M is already done when G2 names it, and G3 arrives though it
    // is empty.
    EXPECT_THAT(consumer.Ids(), ElementsAre("S1", "T", "S2", "M", "G1", "G2", "G3", "P", "F"));
    EXPECT_THAT(consumer.Kinds(),
                ElementsAre("IRenderStyle", "IMaterialTexture", "IRenderStyle", "IPolygonMesh",
                            "IGeometricSet", "IGeometricSet", "IGeometricSet", "IPart", "IFile"));
    EXPECT_TRUE(consumer.consumed.back().isRoot);
    EXPECT_THAT(consumer.endedContainers, ElementsAre("G1", "G2", "G3", "P", "F"));
    EXPECT_EQ(consumer.beginCalls, 1);
    EXPECT_EQ(consumer.endCalls, 1);
    EXPECT_EQ(consumer.universe, producer.LoadUniverse());
    EXPECT_EQ(producer.events, consumer.events) << "one event manager serves both";
    EXPECT_EQ(producer.endCalls, 1);
    // Every loaded object is disposed of once; the missing id is reported, not loaded.
    EXPECT_EQ(producer.disposed.size(), 9u);
    EXPECT_TRUE(log.Contains("no object \"missing\""));
    EXPECT_TRUE(log.Contains("Translation finished."));
}

TEST(TranslationProcessor, WithoutMixedOrderContainersComeBeforeTheirChildren) {
    SimpleProducer producer;
    BuildScene(producer);
    // The first flag asks for scaling to metres, the second for children before their container.
    RecordingConsumer consumer(true, false);
    ASSERT_TRUE(TranslationProcessor(&producer, &consumer, nullptr).Process());
    // Now each container precedes its children, yet styles and textures still come first. M
    // follows G1, the first set to name it, and is not repeated under G2.
    EXPECT_THAT(consumer.Ids(), ElementsAre("S1", "T", "S2", "F", "P", "G1", "M", "G2", "G3"));
}

TEST(TranslationProcessor, InchesArriveInMetres) {
    SimpleProducer producer;
    BuildScene(producer);
    RecordingConsumer consumer;
    ASSERT_TRUE(TranslationProcessor(&producer, &consumer, nullptr).Process());

    const ConsumedObject* mesh = consumer.Find("M");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->lengthUnit, kMeter);
    ASSERT_EQ(mesh->vertices.size(), 3u);
    EXPECT_DOUBLE_EQ(mesh->vertices[0].x, 0.0254);
    EXPECT_DOUBLE_EQ(mesh->vertices[1].y, 0.0508);
    EXPECT_DOUBLE_EQ(mesh->vertices[2].z, 0.0762);
    EXPECT_THAT(mesh->normals, ElementsAre(Normal(0, 0, 1))) << "directions are not lengths";

    const ConsumedObject* set = consumer.Find("G1");
    ASSERT_TRUE(set && set->transform);
    // Only the move is a length: 10, 20 and 30 inches become 0.254, 0.508 and 0.762 m. Scaling the
    // turn as well would shrink the children, whose vertices are already in metres.
    EXPECT_DOUBLE_EQ(set->transform->Element(0, 3), 0.254);
    EXPECT_DOUBLE_EQ(set->transform->Element(1, 3), 0.508);
    EXPECT_DOUBLE_EQ(set->transform->Element(2, 3), 0.762);
    EXPECT_EQ(set->transform->Element(0, 1), -1.0) << "the rotation is kept";
    EXPECT_EQ(set->transform->Element(3, 3), 1.0);
    EXPECT_FALSE(consumer.Find("G2")->transform) << "no transform stays none";
    // The file says no unit of its own; it still reports the target unit.
    EXPECT_EQ(consumer.Find("F")->lengthUnit, kMeter);
}

TEST(TranslationProcessor, WithoutUnitScalingTheProducersObjectsArriveUnchanged) {
    SimpleProducer producer;
    BuildScene(producer);
    RecordingConsumer consumer(false);
    ASSERT_TRUE(TranslationProcessor(&producer, &consumer, nullptr).Process());
    const ConsumedObject* mesh = consumer.Find("M");
    EXPECT_EQ(mesh->lengthUnit, kInch);
    EXPECT_DOUBLE_EQ(mesh->vertices[2].z, 3.0);
    // M is the fourth to arrive, after S1, T and S2, hence index 3. Comparing addresses shows that
    // the producer's object itself was passed on, with no wrapper around it.
    EXPECT_EQ(consumer.handedOver[3], producer.Load("M"));
}

TEST(TranslationProcessor, FilteredKindsAreLeftOut) {
    for (const bool bodies : {false, true}) {
        SimpleProducer producer;
        BuildScene(producer);
        producer.Add<SimpleBrep>("B", u"body", kInch);
        // The body is reached through the part's list of children, so it is entered there before
        // the translation starts.
        dynamic_cast<SimplePart*>(producer.Load("P"))->children.push_back("B");
        RecordingConsumer consumer;
        EventLog log;
        ProcessorOptions options;
        options.SetWantPolygonMesh(false);
        options.SetWantSolid(bodies);
        options.SetWantSurface(bodies);
        TranslationProcessor processor(&producer, &consumer, &options);
        processor.AddTranslationEventListener(&log);
        ASSERT_TRUE(processor.Process());
        EXPECT_EQ(consumer.Find("M"), nullptr);
        EXPECT_NE(consumer.Find("S2"), nullptr) << "the mesh's styles still arrive";
        EXPECT_EQ(consumer.Find("B") != nullptr, bodies);
        if (bodies) {
            // Meshes are filtered out here too, so the filter goes by the producer's kind: the
            // body passes as a body and is turned into a mesh afterwards.
            EXPECT_EQ(consumer.Find("B")->kind, "IPolygonMesh") << "the consumer asked for meshes";
        }
    }
}

TEST(TranslationProcessor, EveryFailureIsAFalseResultWithItsEventAndEverythingBegunIsEnded) {
    struct Case {
        const char* name;
        SimpleProducer::FailAt failAt;
        UTF8String at;       // failing id for loads, consumer failure id, or a root override
        const char* message; // expected in the event log
        bool producerBegun, consumerBegun;
    };
    const Case cases[] = {
        {"query", SimpleProducer::FailAt::QueryFile, "", "query failed", false, false},
        {"model building", SimpleProducer::FailAt::BeginProcess, "", "model building failed", true, false},
        {"root id", SimpleProducer::FailAt::RootObjectId, "", "Could not find the root object id.", true,
         false},
        {"load", SimpleProducer::FailAt::Load, "G2", "exception from producer: load failed", true, false},
        {"standard error", SimpleProducer::FailAt::StandardError, "G2", "child index", true, false},
        {"consumer", SimpleProducer::FailAt::Nothing, "M", "exception from consumer: cannot write", true,
         true},
        {"root not a file", SimpleProducer::FailAt::Nothing, "P", "is not a file", true, false},
        {"root missing", SimpleProducer::FailAt::Nothing, "nowhere", "no root object", true, false},
        {"producer end", SimpleProducer::FailAt::EndProcess, "", "end failed", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimpleProducer producer;
        BuildScene(producer);
        producer.failAt = c.failAt;
        // Set in each case, while `failAt` decides whether a load fails; the consumer and root
        // cases use the same id for their own purpose below.
        producer.failLoadId = c.at;
        RecordingConsumer consumer;
        if (std::string(c.name) == "consumer")
            consumer.throwAtId = c.at;
        // The case names steer the set-up: the blank after "root" is part of the match, and
        // renaming a case can change what it tests.
        if (std::string(c.name).starts_with("root "))
            producer.SetRoot(c.at);
        EventLog log;
        TranslationProcessor processor(&producer, &consumer, nullptr);
        processor.AddTranslationEventListener(&log);

        EXPECT_FALSE(processor.Process());
        EXPECT_TRUE(log.Contains(c.message)) << log.lines.size() << " events";
        EXPECT_TRUE(log.Contains("Translation failed."));
        // The producer's end is due once its `BeginProcess` was called, even when that call itself
        // failed, as in the model building case.
        EXPECT_EQ(producer.endCalls, c.producerBegun ? 1 : 0);
        EXPECT_EQ(consumer.beginCalls, c.consumerBegun ? 1 : 0);
        EXPECT_EQ(consumer.endCalls, consumer.beginCalls);
        // Whatever was loaded before the failure must still be given back.
        EXPECT_EQ(producer.disposed.size(), producer.loaded.size());
    }
}

TEST(TranslationProcessor, EachIdIsConsumedOnceEvenInACycle) {
    SimpleProducer producer;
    producer.Add<SimpleFile>("F", u"f", kMeter).children = {"A"};
    // A is entered once: B's link back to A and A's link to itself are passed over, so B is
    // finished first, then A, then F. Following them again would never end.
    producer.Add<SimpleGeometricSet>("A", u"a", kMeter).children = {"B", "A"};
    producer.Add<SimpleGeometricSet>("B", u"b", kMeter).children = {"A"};
    RecordingConsumer consumer;
    ASSERT_TRUE(TranslationProcessor(&producer, &consumer, nullptr).Process());
    EXPECT_THAT(consumer.Ids(), ElementsAre("B", "A", "F"));
}

TEST(LogDumpEventListener, WritesOneLinePerEventOfTheRun) {
    const auto path = std::filesystem::temp_directory_path() / "qvx_log_test.gltf.log";
    {
        SimpleProducer producer;
        BuildScene(producer);
        RecordingConsumer consumer;
        // The inner block ends the listener's life before the file is read, so what it wrote has
        // left its buffers by then.
        LogDumpEventListener listener(UTF16String::FromUTF8(path.string()));
        ASSERT_TRUE(listener.IsOpen());
        TranslationProcessor processor(&producer, &consumer, nullptr);
        processor.AddTranslationEventListener(&listener);
        // The line break in this text has to come out as a blank, or the event would take two
        // lines of the log.
        GeneralWarningEvent multiLine(kRoleConsumer, u"first\nsecond");
        consumer.throwAtId = "";
        ASSERT_TRUE(processor.Process());
        // Sent by hand after the run, so it is the last line and "Translation finished." is the
        // one before it.
        listener.OnEvent(multiLine);
    }
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_THAT(lines.front(), HasSubstr("Translation started."));
    EXPECT_THAT(lines[lines.size() - 2], HasSubstr("Translation finished."));
    EXPECT_THAT(lines.back(), HasSubstr("first second"));
    std::filesystem::remove(path);

    // A log that cannot be opened must not stop a translation: the constructor returns, and events
    // are dropped.
    LogDumpEventListener nowhere(u"/nonexistent-folder/x.log");
    EXPECT_FALSE(nowhere.IsOpen());
    nowhere.OnEvent(GeneralWarningEvent(kRoleConsumer, u"dropped"));
}
