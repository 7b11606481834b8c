// The producer object: record libraries, file query, root id, universe, file properties, the run's
// begin and end.

#include "export/modelfeed/model_feed.h"
#include "export/modelfeed/tests/scene_fixture.h"
#include "platform/qvx/api/exceptions.h"

#include <gtest/gtest.h>

namespace {

using namespace QVX;
using modelfeed_test::BuiltModel;
using modelfeed_test::SceneRecords;

// Two records of each kind share a name, so one entry must remain. The second description and path
// show that the later record replaced the earlier one.
TEST(ModelFeed, OfRecordsSharingANameTheLibrariesKeepTheLaterOne) {
    SceneRecords records;
    records.AddMaterial(u"Paint", u"first");
    records.AddMaterial(u"Paint", u"second");
    records.AddTexture(u"Map", u"/a.png");
    records.AddTexture(u"Map", u"/b.png");
    auto producer = records.MakeProducer();
    ASSERT_EQ(producer->GetMaterialsLib().size(), 1u);
    EXPECT_EQ(producer->GetMaterialsLib().at(u"Paint")->descriptiveName, u"second");
    ASSERT_EQ(producer->GetTexturesLib().size(), 1u);
    EXPECT_EQ(producer->GetTexturesLib().at(u"Map")->imagePath, u"/b.png");
}

// Supported and unsupported are separate answers, not opposites: status 1 and a missing file info
// both say no to each of them.
TEST(ModelFeed, AnswersTheFileQueryFromTheFileInfo) {
    struct Case {
        const char* name;
        std::optional<int32_t> status; // none: no file info
        bool supported, unsupported;
        const char16_t *version, *secondText;
    };
    // The last column is the text that comes with the answer on unsupported versions. It repeats
    // the version for status 2 and is empty for the others, even where the file version itself is
    // V7.
    const Case cases[] = {
        {"no file info", std::nullopt, false, false, u"Unknown Version", u""},
        {"status 0", 0, true, false, u"V7", u""},
        {"status 2", 2, false, true, u"V7", u"V7"},
        {"status 1", 1, false, false, u"V7", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneRecords records;
        if (c.status) {
            records.fileInfo = std::make_unique<FRW::ZarnFileInfoData>();
            records.fileInfo->fileInfoCode = *c.status;
            records.fileInfo->versionText = u"V7";
        }
        auto producer = records.MakeProducer();
        const FileQueryResult* query = producer->QueryFile();
        EXPECT_EQ(producer->QueryFile(), query) << "made once";
        // Starts as the opposite of the expected answer, so a query that leaves the flag untouched
        // fails the check.
        bool flag = !c.supported;
        UTF16String text;
        EXPECT_EQ(query->IsFileSupported(flag), kValueSpecified);
        EXPECT_EQ(flag, c.supported);
        EXPECT_EQ(query->IsPasswordProtected(flag), kValueSpecified);
        EXPECT_FALSE(flag);
        EXPECT_EQ(query->FileVersion(text), kValueSpecified);
        EXPECT_EQ(text, UTF16String(c.version));
        // The text still holds the file version from the query before, so where an empty text is
        // expected the call has to clear it.
        EXPECT_EQ(query->IsVersionUnsupported(flag, text), kValueSpecified);
        EXPECT_EQ(flag, c.unsupported);
        EXPECT_EQ(text, UTF16String(c.secondText));
    }
}

// Takes one producer through a whole run, and the steps build on each other: no root yet, objects
// loaded, one disposed of, all freed, then a second end that changes nothing.
TEST(ModelFeed, HasNoRootBeforeTheRunAndEndsARunOnce) {
    SceneRecords records;
    records.AddMesh(modelfeed_test::FanMesh(u"M", 1));
    records.AddNode(u"N", u"M");
    auto producer = records.MakeProducer();
    try {
        producer->RootObjectId();
        FAIL() << "no root before BeginProcess";
    } catch (const GeneralException& error) {
        EXPECT_STREQ(error.what(), "Could not find the root object id.");
    }
    // The event manager is not known until BeginProcess hands it over.
    EXPECT_EQ(producer->GetEventManager(), nullptr);

    EventManager events;
    producer->BeginProcess({}, nullptr, &events, nullptr);
    EXPECT_EQ(producer->GetEventManager(), &events);
    // Kept as a string of its own, since it is used after the object it names is disposed of.
    const UTF8String root = producer->RootObjectId().Id();
    ASSERT_NE(producer->Load(root), nullptr);
    // Disposing of the root frees that object alone: the mesh can still be loaded two lines
    // further on.
    producer->Dispose(root);
    EXPECT_EQ(producer->Load(root), nullptr) << "disposed of";
    EXPECT_NE(producer->Load("Mesh_M"), nullptr);

    producer->EndProcess();
    EXPECT_EQ(producer->Load("Mesh_M"), nullptr) << "every object is freed";
    producer->EndProcess(); // nothing left to do
    // The root id outlives the run, although none of the objects do.
    EXPECT_EQ(producer->RootObjectId().Id(), root);
}

// The options ask for Y up, yet the universe must still report Z as up and -Y as front, so that
// wish does not reach the universe.
TEST(ModelFeed, TheUniverseIsZUpWithTheUvOriginItWasGiven) {
    SceneRecords records;
    records.options.SetWantYUpAxis(true);
    auto producer = records.MakeProducer();
    const IUniverse* universe = producer->LoadUniverse();
    IUniverse::TextureUVOriginTypeEnum origin{};
    EXPECT_EQ(universe->TextureUVOriginType(origin), kValueSpecified);
    EXPECT_EQ(origin, IUniverse::kUVOriginLowerLeft);
    // The universe was fetched before this call and is not fetched again, so the new origin has to
    // show through the pointer already held.
    producer->SetUvOriginType(IUniverse::kUVOriginUpperLeft);
    universe->TextureUVOriginType(origin);
    EXPECT_EQ(origin, IUniverse::kUVOriginUpperLeft);

    ViewingData view;
    ASSERT_EQ(universe->DefaultViewingData(view), kValueSpecified);
    double x = 0, y = 0, z = 0;
    view.UpVector(x, y, z);
    EXPECT_EQ(Vector(x, y, z), Vector(0, 0, 1));
    view.FrontVector(x, y, z);
    EXPECT_EQ(Vector(x, y, z), Vector(0, -1, 0));
}

// The defaults are checked before anything is set. The values set afterwards all differ from them,
// so a setter that did nothing would be noticed.
TEST(ModelFeed, OptionsKeepTheirWishesAndDefaultToInches) {
    ZarnProducerOptions options;
    EXPECT_EQ(options.UnitType(), kInch);
    EXPECT_TRUE(options.WantHierarchy());
    EXPECT_TRUE(options.WantYUpAxis());
    options.SetUnitType(kMeter);
    options.SetWantHierarchy(false);
    options.SetWantYUpAxis(false);
    EXPECT_EQ(options.UnitType(), kMeter);
    EXPECT_FALSE(options.WantHierarchy());
    EXPECT_FALSE(options.WantYUpAxis());
}

// Texts that the file info has a place for count as specified even when empty, like the title.
// Company, subject and keywords have none and answer that they are not specified.
TEST(ModelFeed, TheFilePropertiesAnswerTheFileInfoTexts) {
    SceneRecords records;
    records.fileInfo = std::make_unique<FRW::ZarnFileInfoData>();
    records.fileInfo->fileText2 = u"Author";
    records.fileInfo->fileText6 = u"Comment";
    records.fileInfo->timeText = u"2024-01-02 03:04:05";
    records.AddMesh(modelfeed_test::FanMesh(u"M", 1));
    BuiltModel model(records);
    const FileProperties* properties = model.File().FileProps();
    ASSERT_NE(properties, nullptr);
    // Starts with other content so that the empty title must actually be written to pass.
    UTF16String text = u"unchanged";
    EXPECT_EQ(properties->Title(text), kValueSpecified) << "given even when empty";
    EXPECT_EQ(text, UTF16String());
    EXPECT_EQ(properties->Author(text), kValueSpecified);
    EXPECT_EQ(text, UTF16String(u"Author"));
    EXPECT_EQ(properties->Comments(text), kValueSpecified);
    EXPECT_EQ(text, UTF16String(u"Comment"));
    EXPECT_EQ(properties->Company(text), kValueNotSpecified);
    EXPECT_EQ(properties->Subject(text), kValueNotSpecified);
    EXPECT_EQ(properties->Keywords(text), kValueNotSpecified);
    Time time;
    ASSERT_EQ(properties->CreationTime(time), kValueSpecified);
    EXPECT_EQ(time.ToString(), UTF8String("2024-01-02T03:04:05"));

    // Changes the record after the model was built. The properties read it again at each query, so
    // the records must stay alive as long as the properties are used; a text that is no time gives
    // no value instead of an error.
    records.fileInfo->timeText = u"yesterday";
    EXPECT_EQ(properties->CreationTime(time), kValueNotSpecified);
}

} // namespace
