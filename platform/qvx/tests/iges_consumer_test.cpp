// The IGES writer, read back with the kernel's IGES reader.

#include "platform/qvx/iges/iges_consumer.h"
#include "platform/qvx/processor/translation_processor.h"
#include "platform/qvx/testing/box_body.h"
#include "platform/qvx/testing/iges_contents.h"
#include "platform/qvx/testing/simple_model.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

namespace {

using namespace QVX;
using namespace QVX::Testing;
namespace fs = std::filesystem;

struct Log : TranslationEventListener {
    // Event texts in order of arrival, so a test can search them and a failed assertion can print
    // them.
    std::string text;
    void OnEvent(const Event& event) override { text += event.Describe().ToStdString() + "\n"; }
};

struct Scratch {
    // The process id in the name keeps test programs that run at the same time out of each other's
    // files; the destructor deletes the folder with whatever the tests left in it.
    Scratch() : folder(fs::temp_directory_path() / ("qvx_iges_" + std::to_string(::getpid()))) {
        fs::create_directories(folder);
    }
    ~Scratch() { fs::remove_all(folder); }
    fs::path folder;
};

// file F -> part P (inches) -> body B (1 x 2 x 3 at the origin) and set G moved 10 along X -> mesh M
// (a unit square in two triangles); all but the part in `unit`.
void Scene(SimpleProducer& producer, UnitTypeEnum unit) {
    producer.Add<SimpleFile>("F", u"scene", kUnitUnknown).children = {"P"};
    producer.Add<SimplePart>("P", u"part", kInch).children = {"B", "G"};
    producer.Add<BoxBody>("B", std::array<double, 3>{0, 0, 0}, std::array<double, 3>{1, 2, 3}, unit);
    auto& set = producer.Add<SimpleGeometricSet>("G", u"node", unit);
    set.children = {"M"};
    // Row by row, so the move stands at the end of the first row: the square's x range of 0 to 1
    // becomes 10 to 11.
    const double move[16] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    set.transform = Matrix3d(move);
    auto& mesh = producer.Add<SimpleMesh>("M", u"square", unit);
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.AddTriangle(0, 1, 2);
    mesh.AddTriangle(0, 2, 3);
}

bool Translate(SimpleProducer& producer, const fs::path& file, Log& log) {
    // The consumer gets the address of these options, so they are declared first and outlive it.
    const IGESConsumerOptions options;
    IGESConsumer consumer(UTF16String::FromUTF8(file.string()), &options);
    TranslationProcessor processor(&producer, &consumer, nullptr);
    processor.AddTranslationEventListener(&log);
    return processor.Process();
}

TEST(IgesConsumer, WritesBodiesAndMeshesWhereTheyAreInTheModelsUnit) {
    struct Case {
        UnitTypeEnum unit;
        int written;  // unit flag
        // A yard is 914.4 mm, so that case expects millimetres with coordinates multiplied by
        // 914.4; the other units keep their numbers.
        double scale; // file units per model unit
    };
    const Case cases[] = {
        {kMeter, 6, 1},     {kMillimeter, 2, 1},  {kInch, 1, 1},     {kFoot, 4, 1},
        {kKilometer, 7, 1}, {kCentimeter, 10, 1}, {kYard, 2, 914.4}, // no IGES unit: converted
    };
    Scratch scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        SimpleProducer producer;
        Scene(producer, c.unit);
        Log log;
        const fs::path file = scratch.folder / "scene.igs";
        ASSERT_TRUE(Translate(producer, file, log)) << log.text;
        const IgesContents read = ReadIgesContents(file);
        EXPECT_EQ(read.unit, c.written);
        // Six sides of the box and one face for each of the square's two triangles.
        EXPECT_EQ(read.faces, 6 + 2);
        // Lowest x, y, z, then highest: the moved square sets x to 11, the box sets y to 2 and z
        // to 3. In the yard case the highest x is expected as 11 * 914.4 = 10058.4.
        const std::array<double, 6> want = {0, 0, 0, 11, 2, 3};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(read.bounds[i], want[i] * c.scale, 1e-4 * c.scale) << "bound " << i;
    }
}

TEST(IgesConsumer, FailuresEndTheTranslationWithTheirReason) {
    Scratch scratch;
    {
        SimpleProducer producer;
        Scene(producer, kMeter);
        Log log;
        // The scratch folder has no subfolder of that name, so the file cannot be opened for
        // writing.
        EXPECT_FALSE(Translate(producer, scratch.folder / "missing" / "scene.igs", log));
        EXPECT_NE(log.text.find("The IGES file cannot be created: No such file or directory."), std::string::npos) << log.text;
    }
    {
        SimpleProducer producer;
        producer.Add<SimpleFile>("F", u"scene", kUnitUnknown).children = {"P"};
        // A part without children leaves nothing to write, and the check below wants no file left
        // behind.
        producer.Add<SimplePart>("P", u"part", kInch);
        Log log;
        EXPECT_FALSE(Translate(producer, scratch.folder / "empty.igs", log));
        EXPECT_NE(log.text.find("The model holds no body and no mesh to write."), std::string::npos)
            << log.text;
        EXPECT_FALSE(fs::exists(scratch.folder / "empty.igs"));
    }
    {
        // A polygon without area is left out and said so; the rest is written.
        SimpleProducer producer;
        Scene(producer, kMeter);
        // `Load` hands out the producer's own mesh, so the changes made here are what the
        // translation reads.
        auto& mesh = dynamic_cast<SimpleMesh&>(*producer.Load("M"));
        mesh.vertices.push_back({2, 2, 0});
        // Corners (0,0), (1,1) and (2,2) lie on one line, so this third triangle has no area.
        mesh.AddTriangle(0, 2, 4);
        Log log;
        ASSERT_TRUE(Translate(producer, scratch.folder / "flat.igs", log)) << log.text;
        EXPECT_NE(log.text.find("1 polygons without area or with bad corners were left out."),
                  std::string::npos);
        EXPECT_EQ(ReadIgesContents(scratch.folder / "flat.igs").faces, 8);
    }
}

} // namespace
