/*
 * Checks RunConversion, the unit mapping, the log name and the message forwarding without real
 * writers. TestParts stands in for the producer and consumers: it serves a scene of one triangle,
 * records the settings, filter and consumer kind the run asked for, and can be told to fail at
 * several points. Since the run destroys its consumer before returning, the recorded objects are
 * copied back into TestParts, where the tests read them. Output and log files go to a temporary
 * folder or directly under /tmp.
 */
#include "export/convhost/conversion_run.h"
#include "export/convhost/unit_mapping.h"
#include "platform/qvx/testing/recording_consumer.h"
#include "platform/qvx/testing/simple_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

using namespace Convhost;
using namespace QVX;
using QVX::Testing::ConsumedObject;
using QVX::Testing::RecordingConsumer;
using QVX::Testing::SimpleProducer;

namespace {

// The process id keeps test programs running at the same time out of each other's files. Calling
// this again is harmless, as create_directories accepts a folder that already exists.
std::filesystem::path TempFolder() {
    const auto folder = std::filesystem::temp_directory_path() / ("convhost_run_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

// Serves a one-mesh scene in the producer's declared unit and records what the run asked for.
class TestParts : public ConversionParts {
public:
    // Stays empty until the run asks for a producer, which lets a test prove that none was made.
    std::optional<ProducerSettings> producerSettings;
    std::string consumerMade;              // "gltf", "iges" or empty
    // Set by Made and cleared by the consumer's destructor, so null after a run means that the run
    // released it.
    RecordingConsumer* consumer = nullptr; // alive while the run holds it
    std::vector<ConsumedObject> consumed;  // what the consumer got, kept past the run
    // Filled when the translation begins; still empty if the run ended before that.
    std::optional<FilterOptions> filter;
    bool failTranslation = false, throwFromConsumer = false, noGltf = false;

    // Builds the chain file F, part P, geometric set G, mesh M. Only the set and the mesh take the
    // unit the run declared; the part is fixed to inches and the file has no unit, so the lengths
    // the tests check depend on the settings passed in.
    std::unique_ptr<IProducer> MakeProducer(const ProducerSettings& settings) override {
        producerSettings = settings;
        auto producer = std::make_unique<FilterRecordingProducer>(*this);
        auto& file = producer->Add<Testing::SimpleFile>("F", u"", kUnitUnknown);
        file.children = {"P"};
        producer->Add<Testing::SimplePart>("P", u"", kInch).children = {"G"};
        auto& set = producer->Add<Testing::SimpleGeometricSet>("G", u"node", settings.unit);
        set.children = {"M"};
        // The 100 at index 3 is row 0, column 3: a shift of 100 units along x, read back later as
        // Element(0, 3).
        const double move[16] = {1, 0, 0, 100, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        set.transform = Matrix3d(move);
        auto& mesh = producer->Add<Testing::SimpleMesh>("M", u"mesh", settings.unit);
        mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh.AddTriangle(0, 1, 2);
        // Makes the translation itself fail, after both producer and consumer were made, unlike
        // the two switches that act in MakeGltfConsumer.
        if (failTranslation)
            producer->failAt = SimpleProducer::FailAt::BeginProcess;
        return producer;
    }
    std::unique_ptr<IConsumer> MakeGltfConsumer(const UTF16String&) override {
        if (noGltf)
            return nullptr;
        if (throwFromConsumer) {
            FileException error("unsupported extension");
            error.SetErrorCode(9);
            throw error;
        }
        return Made("gltf");
    }
    std::unique_ptr<IConsumer> MakeIgesConsumer(const UTF16String& path) override {
        igesPath = path.ToUTF8Std();
        auto made = Made("iges");
        // `path` is the staged path, not the final output. Leaving fileToWrite unset imitates a
        // writer that reports success but leaves no file.
        if (!igesWritesNothing)
            consumer->fileToWrite = path;
        return made;
    }
    std::string igesPath; // where the IGES consumer was told to write
    bool igesWritesNothing = false;

private:
    class FilterRecordingProducer : public SimpleProducer {
    public:
        explicit FilterRecordingProducer(TestParts& parts) : m_parts(parts) {}
        void BeginProcess(const IdSet& ids, const FilterOptions* filter, const EventManager* events,
                          IParameterUtility* p) override {
            // The options belong to the run and are gone when it returns, so they are copied.
            // Copying before the base call keeps the record even if the base fails at this step.
            m_parts.filter = *filter;
            SimpleProducer::BeginProcess(ids, filter, events, p);
        }

    private:
        TestParts& m_parts;
    };

    class KeepingConsumer : public RecordingConsumer {
    public:
        explicit KeepingConsumer(TestParts& parts) : m_parts(parts) {}
        // Runs when the run resets its consumer, which is the last moment to save what was
        // recorded. The TestParts object must therefore outlive the run.
        ~KeepingConsumer() override {
            m_parts.consumed = consumed;
            m_parts.consumer = nullptr;
        }

    private:
        TestParts& m_parts;
    };

    std::unique_ptr<IConsumer> Made(const char* kind) {
        consumerMade = kind;
        // The caller gets ownership, while the raw pointer kept here only lets MakeIgesConsumer
        // set the file to write and the tests see when the object is gone.
        auto made = std::make_unique<KeepingConsumer>(*this);
        consumer = made.get();
        return made;
    }
};

// The defaults describe a scene in inches with meshes and no solid bodies. The UV flag is 1 for
// glTF alone, so the two formats exercise both UV origins.
ConversionRequest Request(int32_t format, int32_t unit = 0, bool meshes = true, bool bodies = false) {
    ConversionRequest r;
    r.formatCode = format;
    r.unitCode = unit;
    r.hasMeshes = meshes;
    r.hasSolidBodies = bodies;
    r.uvOriginFlag = format == kFormatGltf ? 1 : 0;
    return r;
}

// Leaves hasMeshes as it was: with false the scene has nothing but the empty mesh and the run
// refuses it, with true the empty mesh only earns a warning.
ConversionRequest WithEmptyMesh(ConversionRequest r) {
    r.emptyMeshes.emplace_back("Hollow", "has no vertices");
    return r;
}

} // namespace

// Codes 1 to 6 have units of their own. The remaining rows, 0, 7, -1 and a very large number,
// check that any code outside that range falls back to inches instead of failing.
TEST(UnitMapping, ShippedUnitCodesMapToFrameworkUnits) {
    const std::pair<int32_t, UnitTypeEnum> table[] = {
        {1, kFoot},      {2, kMile}, {3, kMillimeter}, {4, kCentimeter}, {5, kMeter},
        {6, kKilometer}, {0, kInch}, {7, kInch},       {-1, kInch},      {1 << 30, kInch},
    };
    for (const auto& [code, unit] : table)
        EXPECT_EQ(FrameworkUnitForShippedUnit(code), unit) << code;
    EXPECT_EQ(UvOriginForShippedFlag(1), IUniverse::kUVOriginUpperLeft);
    // Only the exact value 1 selects the upper left origin; 2 and -1 show that being nonzero is
    // not enough.
    for (int32_t flag : {0, 2, -1})
        EXPECT_EQ(UvOriginForShippedFlag(flag), IUniverse::kUVOriginLowerLeft) << flag;
}

// Each row pairs a request with the result, the consumer made, whether a log appears and the exact
// lines sent. The rows ending in NothingToExport or NoConsumer expect no log, because those
// returns come before the log listener is created.
TEST(ConversionRun, ResultsByFormatAndScene) {
    struct Case {
        const char* name;
        ConversionRequest request;
        ConversionResult result;
        const char* consumer; // which consumer was made
        bool logWritten;
        std::vector<std::string> messages; // what the plug-in is told
    };
    const Case cases[] = {
        {"glTF", Request(kFormatGltf, 5), ConversionResult::Translated, "gltf", true, {}},
        {"IGES", Request(kFormatIges, 5), ConversionResult::Translated, "iges", true, {}},
        {"bodies only", Request(kFormatGltf, 0, false, true), ConversionResult::Translated, "gltf", true, {}},
        {"nothing to export",
         Request(kFormatGltf, 5, false, false),
         ConversionResult::NothingToExport,
         "",
         false,
         {"error: nothing to export: the scene shows no mesh and no solid body"}},
        {"only a mesh without vertices",
         WithEmptyMesh(Request(kFormatGltf, 5, false, false)),
         ConversionResult::NothingToExport,
         "",
         false,
         {"error: nothing to export: the scene's meshes show nothing (the mesh \"Hollow\" has no vertices) "
          "and it shows no solid body"}},
        {"a mesh without vertices beside others",
         WithEmptyMesh(Request(kFormatGltf, 5)),
         ConversionResult::Translated,
         "gltf",
         true,
         {"warning: the mesh \"Hollow\" has no vertices and is left out"}},
        {"format 14",
         Request(14),
         ConversionResult::NoConsumer,
         "",
         false,
         {"error: no writer for the export format 14"}},
        {"no settings block",
         Request(0),
         ConversionResult::NoConsumer,
         "",
         false,
         {"error: no writer for the export format 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto output = TempFolder() / (c.request.formatCode == kFormatIges ? "model.igs" : "model.gltf");
        // The glTF rows share one output path, so a log left by an earlier row would make the
        // check for a missing log fail.
        std::filesystem::remove(output.string() + ".log");
        TestParts parts;
        std::vector<std::string> messages;
        EXPECT_EQ(RunConversion(UTF16String::FromUTF8(output.string()), c.request, parts,
                                [&](const std::string& line) { messages.push_back(line); }),
                  c.result);
        EXPECT_EQ(parts.consumerMade, c.consumer);
        EXPECT_EQ(parts.consumer, nullptr) << "the consumer is gone when the run returns";
        EXPECT_EQ(std::filesystem::exists(output.string() + ".log"), c.logWritten);
        EXPECT_EQ(messages, c.messages);
        if (c.result == ConversionResult::NothingToExport) {
            EXPECT_FALSE(parts.producerSettings) << "nothing is made for an empty scene";
        }
    }
}

// The IGES writer writes beside the output; only a complete file takes the output's place.
TEST(ConversionRun, TheIgesFileIsMovedIntoPlaceWhenComplete) {
    // The folder is emptied first because the test later compares its complete listing, which
    // leftovers of an earlier run would spoil.
    const auto folder = TempFolder() / "iges";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto output = folder / "part.igs";
    // The failing writer goes first, then the working one, both against an output that already
    // exists.
    for (const bool writes : {false, true}) {
        SCOPED_TRACE(writes);
        // The temporary stream closes at the end of the statement, so the old content is on disk
        // before the run starts. It is written anew in each round.
        std::ofstream(output) << "the old file\n";
        TestParts parts;
        parts.igesWritesNothing = !writes;
        std::vector<std::string> messages;
        const ConversionResult result =
            RunConversion(UTF16String::FromUTF8(output.string()), Request(kFormatIges), parts,
                          [&](const std::string& line) { messages.push_back(line); });
        // The staging folder is hidden, lies beside the output and carries the process id: for
        // process 4711 it is ".part.igs.4711.partial". The file inside it is what the consumer was
        // told to write.
        EXPECT_EQ(std::filesystem::path(parts.igesPath).parent_path().filename(),
                  "." + output.filename().string() + "." + std::to_string(getpid()) + ".partial");
        std::ifstream in(output);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (writes) {
            EXPECT_EQ(result, ConversionResult::Translated);
            EXPECT_EQ(text, "written by the recording consumer\n");
            EXPECT_TRUE(messages.empty());
        } else {
            EXPECT_EQ(result, ConversionResult::Failed);
            EXPECT_EQ(text, "the old file\n");
            EXPECT_EQ(messages, std::vector<std::string>{"error: the IGES writer wrote no file"});
        }
        // After success and failure alike only the output and its log may remain, so the staging
        // folder must be gone once RunConversion has returned.
        std::set<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            left.insert(entry.path().filename().string());
        EXPECT_EQ(left, (std::set<std::string>{"part.igs", "part.igs.log"}));
    }
}

// The scene's lengths are in the host's unit whatever the format; declaring inches for IGES would
// write a metre scene 39 times too small.
TEST(ConversionRun, ProducerDeclaresTheHostUnitForBothFormats) {
    // Unit code 5 maps to metres, which differs from the inch default of ProducerSettings; a
    // setting that was never passed on would show up here.
    TestParts gltf;
    RunConversion(u"/tmp/unused.glb", Request(kFormatGltf, 5), gltf);
    ASSERT_TRUE(gltf.producerSettings);
    EXPECT_EQ(gltf.producerSettings->unit, kMeter);
    EXPECT_TRUE(gltf.producerSettings->wantYUpAxis);
    EXPECT_EQ(gltf.producerSettings->uvOrigin, IUniverse::kUVOriginUpperLeft);

    TestParts iges;
    RunConversion(u"/tmp/unused.igs", Request(kFormatIges, 5), iges);
    ASSERT_TRUE(iges.producerSettings);
    EXPECT_EQ(iges.producerSettings->unit, kMeter);
    EXPECT_EQ(iges.producerSettings->uvOrigin, IUniverse::kUVOriginLowerLeft);
}

TEST(ConversionRun, WantedGeometryFollowsTheScene) {
    // The pair with neither meshes nor bodies is left out: the run would end as NothingToExport
    // before any producer exists, and no filter would be recorded.
    for (const auto& [meshes, bodies] : {std::pair{true, false}, {false, true}, {true, true}}) {
        TestParts parts;
        RunConversion(u"/tmp/unused.gltf", Request(kFormatGltf, 0, meshes, bodies), parts);
        // An assertion rather than an expectation, because the lines below dereference the
        // optional.
        ASSERT_TRUE(parts.filter);
        EXPECT_EQ(parts.filter->WantPolygonMesh(), meshes);
        EXPECT_EQ(parts.filter->WantSurface(), bodies);
        EXPECT_EQ(parts.filter->WantSolid(), bodies);
        EXPECT_FALSE(parts.filter->WantWorkPoint() || parts.filter->WantWorkPlane() ||
                     parts.filter->WantWorkAxis() || parts.filter->WantPoint());
    }
}

// Unit code 0 means inches. The vertex at x = 1 arrives as 1 x 0.0254 = 0.0254, and the set's
// shift of 100 as 100 x 0.0254 = 2.54, so vertices and transforms must both be scaled.
TEST(ConversionRun, InchScenesArriveInMetres) {
    TestParts parts;
    ASSERT_EQ(RunConversion(u"/tmp/unused.gltf", Request(kFormatGltf, 0), parts),
              ConversionResult::Translated);
    // Answers null for an id that was not consumed; the assertion after it stops the test before
    // such a null is used.
    const auto find = [&](const char* id) -> const ConsumedObject* {
        for (const auto& c : parts.consumed)
            if (c.id == UTF8String(id))
                return &c;
        return nullptr;
    };
    ASSERT_TRUE(find("M") && find("G"));
    EXPECT_DOUBLE_EQ(find("M")->vertices[1].x, 0.0254);
    EXPECT_DOUBLE_EQ(find("G")->transform->Element(0, 3), 2.54);
    EXPECT_EQ(parts.consumed.back().kind, "IFile") << "the root file comes last";
}

TEST(ConversionRun, FailuresAndWhatThrows) {
    TestParts failing;
    failing.failTranslation = true;
    const auto output = TempFolder() / "failed.gltf";
    EXPECT_EQ(RunConversion(UTF16String::FromUTF8(output.string()), Request(kFormatGltf), failing),
              ConversionResult::Failed);
    // Read only after the run has returned, when its log listener has been destroyed.
    std::ifstream log(output.string() + ".log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_THAT(text, ::testing::HasSubstr("model building failed"));
    EXPECT_THAT(text, ::testing::HasSubstr("Translation failed."));

    // A null consumer for a known format gives the same result as an unknown format code.
    TestParts missing;
    missing.noGltf = true;
    EXPECT_EQ(RunConversion(u"/tmp/unused.gltf", Request(kFormatGltf), missing),
              ConversionResult::NoConsumer);

    // A consumer that refuses its output leaves the run; the program's entry turns it into -1.
    TestParts refusing;
    // The run makes its consumer outside its try block, so this exception is not turned into
    // Failed. The .obj ending has no part in choosing the writer, which goes by the format code
    // alone.
    refusing.throwFromConsumer = true;
    EXPECT_THROW(RunConversion(u"/tmp/unused.obj", Request(kFormatGltf), refusing), FileException);
}

// Keeping the extension gives model.gltf and model.glb in one folder separate logs.
TEST(ConversionRun, TheLogIsNamedAfterTheWholeOutputPath) {
    EXPECT_EQ(LogPathFor(u"/out/model.gltf"), UTF16String(u"/out/model.gltf.log"));
    EXPECT_EQ(LogPathFor(u"/out/scene.glb"), UTF16String(u"/out/scene.glb.log"));
    EXPECT_EQ(LogPathFor(u"/out/part.igs"), UTF16String(u"/out/part.igs.log"));
}

// Errors always reach the plug-in; of the warnings only those that change the file, not the notices.
TEST(ConversionRun, TheErrorsAndTheWarningsThatChangeTheFileAreForwarded) {
    // The forwarder is driven directly, without a translation, so the events can be chosen one by
    // one. ShowFileAs is not called, hence the file error arrives without a shown name in front.
    std::vector<std::string> lines;
    MessageForwarder forwarder([&](const std::string& line) { lines.push_back(line); });
    // The one warning here that must get through. Its text already begins with "Warning:", and the
    // emitted prefix is added regardless, which is why the expected line holds the word twice.
    GeneralWarningEvent dropped(kRoleConsumer, u"Warning: there was a problem loading the image data");
    dropped.SetEventSeverity(Event::kSeverityWarning);
    GeneralWarningEvent missingInput(kRoleConsumer, u"Warning: Invalid shader node:sheen");
    GeneralWarningEvent normals(kRoleConsumer, u"Warning: Vertex normals are calculated in glTFConsumer!");
    GeneralWarningEvent upgrade(kRoleConsumer, u"got document version: 1.37, upgrading to 1.38...");
    upgrade.SetEventSeverity(Event::kSeverityInformation);
    GeneralInformationEvent consumed(kRoleFramework, u"Consumed IFile.");
    const ExceptionEvent failed(Event::kEventError, FileException("cannot write /out/a.glb: File too large"));
    // The failing event comes last and is still forwarded, and the expected lines keep the order
    // of the events.
    for (const Event* event :
         std::initializer_list<const Event*>{&dropped, &missingInput, &normals, &upgrade, &consumed, &failed})
        forwarder.OnEvent(*event);
    EXPECT_EQ(lines, (std::vector<std::string>{"warning: Warning: there was a problem loading the image data",
                                               "error: cannot write /out/a.glb: File too large"}));
    EXPECT_TRUE(forwarder.ErrorsSent());
}
