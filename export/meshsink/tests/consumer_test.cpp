// The consumer object: the output forms it accepts, what it asks of the framework, what it takes
// from the universe and what each Consume answers.

#include "export/meshsink/consumer_impl.h"
#include "export/meshsink/tests/test_model.h"

#include <gtest/gtest.h>

using namespace meshsink_test;

namespace {

// The accepted paths are tried on the implementation class, where binaryOutput can be read; the
// refused ones go through the public class, whose constructor has to throw.
TEST(GltfConsumer, OutputFormIsChosenByTheExtensionInAnyCase) {
    const GLTFConsumerOptions options;
    // Only the last extension counts: "a.b.glb" is binary, while "scene.gltf.tmp" below is
    // refused.
    const std::pair<const char16_t*, bool> accepted[] = {{u"/out/scene.gltf", false},
                                                         {u"/out/scene.GLB", true},
                                                         {u"/out/Scene.Gltf", false},
                                                         {u"a.b.glb", true}};
    for (const auto& [path, binary] : accepted)
        EXPECT_EQ(GLTFConsumerImpl(path, options).binaryOutput, binary) << UTF16String(path).ToUTF8Std();

    for (const char16_t* path :
         {u"/out/scene.obj", u"/out/scene", u"/out/scene.gltf.tmp", u"/out/scene.bin"}) {
        try {
            GLTFConsumer consumer(path, &options);
            // Reached only if the constructor did not throw. ADD_FAILURE does not end the test, so
            // the remaining paths are still tried.
            ADD_FAILURE() << "accepted " << UTF16String(path).ToUTF8Std();
        } catch (const FileException& error) {
            EXPECT_EQ(error.ErrorCode(), 9);
            EXPECT_EQ(error.Reporter(), kRoleConsumer);
            // The exception carries the path exactly as the caller gave it.
            EXPECT_EQ(error.FileName(), UTF16String(path));
        }
    }
}

TEST(GltfConsumer, AsksForTessellatedMetreScaledChildFirstObjects) {
    GLTFConsumerOptions options;
    // Turned off here so that the check on the services below shows the consumer's own setting,
    // not one copied from the options.
    options.SetWantSolidTessellation(false);
    EXPECT_FALSE(options.WantSolidTessellation());
    ASSERT_NE(options.TessellationSettings(), nullptr);
    const GLTFConsumer consumer(u"out.glb", &options);
    const ModelingServiceSettings* services = consumer.CustomizedServices();
    // ASSERT rather than EXPECT, because the lines below read through the pointer.
    ASSERT_NE(services, nullptr);
    EXPECT_TRUE(services->WantSolidTessellation()); // whatever the options say
    EXPECT_TRUE(services->WantMixedObjectDispatchOrder());
    EXPECT_EQ(services->MixedObjectDispatchOrderSettings().AllLevelDispatchOrderType(), kDispatchChildFirst);
    EXPECT_TRUE(services->UnitScaleSettings().WantUnitScale());
    EXPECT_EQ(services->UnitScaleSettings().UnitScaleType(), kUnitScaleToConstantUnit);
    EXPECT_EQ(services->UnitScaleSettings().ConstantTargetUnit(), kMeter);
}

TEST(GltfConsumer, DeclaresTheMaterialDocumentExtensionEachTimeItIsAsked) {
    const GLTFConsumerOptions options;
    const GLTFConsumer consumer(u"out.gltf", &options);
    // One set is passed to both calls, which add to it without clearing it or dropping duplicates,
    // so the same id is expected twice.
    IdSet ids;
    EXPECT_EQ(consumer.SupportedExtensions(ids), kValueSpecified);
    EXPECT_EQ(consumer.SupportedExtensions(ids), kValueSpecified);
    EXPECT_EQ(ids, (IdSet{"5FD42F44-59AB-44E4-8958-897DA776F255", "5FD42F44-59AB-44E4-8958-897DA776F255"}));
}

TEST(GltfConsumer, TakesViewingDataAndUvOriginFromTheUniverseOnce) {
    const GLTFConsumerOptions options;
    // One object goes through four BeginProcess calls, and each block relies on the state the
    // earlier ones left, so their order matters.
    GLTFConsumerImpl impl(u"out.gltf", options);
    EventManager events;
    // A null universe is accepted: the event manager is still taken, while the up direction stays
    // null and the UV origin lower left.
    impl.BeginProcess(&events, nullptr);
    EXPECT_EQ(impl.events, &events);
    EXPECT_TRUE(impl.up.IsNullUnitvec());
    EXPECT_EQ(impl.uvOriginType, IUniverse::kUVOriginLowerLeft);

    TestUniverse universe;
    impl.BeginProcess(&events, &universe); // no viewing data: the defaults stay
    EXPECT_TRUE(impl.up.IsNullUnitvec());
    EXPECT_TRUE(impl.front.IsNullUnitvec());

    // Given with length 2 to show that the direction is stored as a unit vector: (0, 0, 2) is read
    // back as (0, 0, 1).
    universe.up = Vector(0, 0, 2);
    universe.front = Vector(0, -1, 0);
    universe.uvOrigin = IUniverse::kUVOriginUpperLeft;
    impl.BeginProcess(&events, &universe);
    EXPECT_EQ(impl.up.AsVector(), Vector(0, 0, 1));
    EXPECT_EQ(impl.front.AsVector(), Vector(0, -1, 0));
    EXPECT_EQ(impl.uvOriginType, IUniverse::kUVOriginUpperLeft);

    // A valid direction that differs from the stored one, so a consumer that read it again would
    // give (0, 1, 0) below.
    universe.up = Vector(0, 1, 0);
    impl.BeginProcess(nullptr, &universe); // a direction once set stays
    EXPECT_EQ(impl.up.AsVector(), Vector(0, 0, 1));
    // Unlike the directions, the event manager is replaced on each call, even by null.
    EXPECT_EQ(impl.events, nullptr);
}

TEST(GltfConsumer, ConsumeAnswersByKind) {
    const GLTFConsumerOptions options;
    GLTFConsumer consumer(u"out.gltf", &options);
    // The casts pick the overload, which a plain nullptr could not do. The answer depends on the
    // kind alone here: a null body is answered as recorded, a null light, texture or render style
    // as done.
    EXPECT_EQ(consumer.Consume(static_cast<IBrep*>(nullptr)), kConsumptionRecorded);
    EXPECT_EQ(consumer.Consume(static_cast<ILight*>(nullptr)), kConsumptionDone);
    EXPECT_EQ(consumer.Consume(static_cast<IMaterialTexture*>(nullptr)), kConsumptionDone);
    EXPECT_EQ(consumer.Consume(static_cast<IRenderStyle*>(nullptr)), kConsumptionDone);
    Testing::SimpleStyle style("S", u"");
    EXPECT_EQ(consumer.Consume(&style), kConsumptionRecorded);
    Testing::SimplePart part("P", u"", kMeter);
    EXPECT_EQ(consumer.Consume(&part), kConsumptionRecorded);
    Testing::SimpleFile other("F", u"", kMeter);
    // Makes this a file other than the root one, which is answered like a part.
    other.root = false;
    EXPECT_EQ(consumer.Consume(&other), kConsumptionRecorded);
    TestMesh mesh("m");
    // The mesh gets real geometry before it is consumed, and is answered as done, not as recorded.
    MakeSquare(mesh);
    EXPECT_EQ(consumer.Consume(&mesh), kConsumptionDone);
}

// The second argument of RecordObject decides what a repeated id does: with false the first object
// stays, with true the later one takes its place.
TEST(GltfConsumer, RecordingKeepsTheFirstObjectOfAnIdExceptForGeometricSets) {
    const GLTFConsumerOptions options;
    GLTFConsumerImpl impl(u"out.gltf", options);
    Testing::SimplePart part1("P", u"", kMeter), part2("P", u"", kMeter);
    Testing::SimpleGeometricSet set1("G", u"", kMeter), set2("G", u"", kMeter);
    impl.RecordObject(&part1, false);
    impl.RecordObject(&part2, false);
    impl.RecordObject(&set1, true);
    impl.RecordObject(&set2, true);
    // A null object adds no entry, so the map holds just "P" and "G".
    impl.RecordObject(nullptr, true);
    EXPECT_EQ(impl.objectsById.size(), 2u);
    EXPECT_EQ(impl.objectsById.at("P"), &part1);
    EXPECT_EQ(impl.objectsById.at("G"), &set2);
}

TEST(GltfConsumer, LengthUnitNames) {
    // Unit 0 answers "centimeter", the same name as unit 13.
    const std::pair<int, const char*> names[] = {
        {8, "kilometer"}, {11, "meter"}, {13, "centimeter"}, {14, "millimeter"}, {16, "nanometer"},
        {28, "inch"},     {31, "foot"},  {32, "yard"},       {33, "mile"},       {0, "centimeter"}};
    // Compares the characters, not the pointers, and prints the unit number of a pair that fails.
    for (const auto& [unit, name] : names)
        EXPECT_STREQ(LengthUnitName(unit), name) << unit;
}

} // namespace
