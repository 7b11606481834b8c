/*
 * Runs translations for the tests and reads their results back. Translate drives a producer and
 * the glTF consumer inside the test process, while ExportThroughConverter starts the converter as
 * a child process and ships the scene to it over a channel. Both write to a path that LoadGltf,
 * Validate and ExpectValid can then open. Checks in these helpers are non-fatal gtest
 * expectations, so a helper carries on after a failed one and still returns a value.
 */
#include "export/meshsink/tests/test_model.h"

#include "platform/ferrow/tests/child_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <unistd.h>

namespace meshsink_test {

namespace fs = std::filesystem;

std::string ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::map<std::string, std::string> FolderContents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder))
        contents[entry.path().filename().string()] =
            entry.is_directory() ? "<folder>" : ReadFileBytes(entry.path());
    return contents;
}

TempFolder::TempFolder(const std::string& name)
    : path(fs::temp_directory_path() / ("meshsink_" + name + "_" + std::to_string(getpid()))) {
    // Clears what an earlier process with the same pid may have left behind. Two live folders of
    // the same name in one process share a path, so the second would empty the first.
    fs::remove_all(path);
    fs::create_directories(path);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code overload reports failure without throwing; an exception leaving a destructor
    // would end the test program.
    fs::remove_all(path, ec);
}

namespace {

class EventCollector : public TranslationEventListener {
public:
    explicit EventCollector(RunResult& result) : m_result(result) {}
    void OnEvent(const Event& event) override {
        // Errors count whoever reports them, but warnings only when the consumer does, so a
        // producer's warnings do not disturb a test's expected list.
        if (event.EventType() == Event::kEventError)
            m_result.errors.push_back(event.Describe().ToStdString());
        else if (event.EventType() == Event::kEventWarning && event.Reporter() == kRoleConsumer)
            m_result.warnings.push_back(event.Message().ToUTF8Std());
    }

private:
    RunResult& m_result;
};

} // namespace

RunResult Translate(IProducer& producer, const fs::path& output) {
    RunResult result;
    GLTFConsumerOptions options;
    GLTFConsumer consumer(UTF16String::FromUTF8(output.string()), &options);
    // Declared before the processor that gets its address, so it is destroyed after it.
    EventCollector collector(result);
    TranslationProcessor processor(&producer, &consumer, nullptr);
    processor.AddTranslationEventListener(&collector);
    result.ok = processor.Process();
    return result;
}

int ExportThroughConverter(const fs::path& output, const FRW::ZarnNodeList& nodes,
                           const FRW::ZarnMeshList& meshes,
                           const std::vector<FRW::ZarnMaterialData>& materials,
                           const FRW::ShippedExportSettings& settings) {
    const std::u16string channel = MakeChannelName(static_cast<std::uint32_t>(getpid()));
    // The child has to run first, because creating the channel takes its pid.
    ferrow_test::ChildProcess converter({ZARN_BINARY_DIR "/bin/convhost", UTF16String(channel).ToUTF8Std(),
                                         output.string(), output.parent_path().string()});
    EXPECT_GT(converter.pid(), 0);
    const FerrowHandle writer =
        CreateCommunicationChannel(channel, 7, static_cast<std::uint32_t>(converter.pid()));
    EXPECT_NE(writer, 0u) << FerrowLastError();
    const FRW::SendResult sent = FRW::ShipScene(
        writer,
        [] {
            return FRW::SendResult{true, {}};
        },
        nodes, meshes, materials, {}, settings);
    EXPECT_TRUE(sent.posted) << sent.error;
    // Sent even if shipping the scene failed, since the expectation above does not return.
    EXPECT_TRUE(FRW::SendEndBlock(writer).posted);
    CloseCommuChannel(writer);
    return converter.Wait();
}

tinygltf::Model LoadGltf(const fs::path& file) {
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string error, warning;
    // The comparison is exact: a file ending in .GLB would be read as text glTF.
    const bool loaded = file.extension() == ".glb"
                            ? loader.LoadBinaryFromFile(&model, &error, &warning, file.string())
                            : loader.LoadASCIIFromFile(&model, &error, &warning, file.string());
    EXPECT_TRUE(loaded) << file << ": " << error;
    return model;
}

ValidatorReport Validate(const fs::path& file) {
    const std::string module = ZARN_SOURCE_DIR "/.tools/node/node_modules/gltf-validator";
    if (!fs::exists(module)) {
        ADD_FAILURE() << "the glTF validator is missing: run scripts/setup";
        // The default counts are -1, so ExpectValid fails as well.
        return {};
    }
    ferrow_test::ChildProcess node(
        {"/usr/bin/node", ZARN_SOURCE_DIR "/export/meshsink/tests/validate_gltf.js", module, file.string()});
    const std::string output = node.Output();
    // A nonzero exit status does not fail the test by itself; it is only quoted when the output
    // cannot be read as a verdict.
    const int code = node.Wait();
    ValidatorReport report;
    // Bad JSON, a missing key or a wrong type throws. Fields set before the throw keep their
    // values: without "warnings", errors is filled in and warnings stays -1.
    try {
        const nlohmann::json verdict = nlohmann::json::parse(output);
        report.errors = verdict.at("errors");
        report.warnings = verdict.at("warnings");
        for (const auto& line : verdict.at("messages"))
            report.messages += line.get<std::string>() + "\n";
    } catch (const std::exception& error) {
        ADD_FAILURE() << "validator exit " << code << ", output: " << output << " (" << error.what() << ")";
    }
    return report;
}

void ExpectValid(const fs::path& file) {
    const ValidatorReport report = Validate(file);
    EXPECT_EQ(report.errors, 0) << file << "\n" << report.messages;
    EXPECT_EQ(report.warnings, 0) << file << "\n" << report.messages;
}

std::array<double, 3> MapPoint(const tinygltf::Node& node, const std::array<double, 3>& p) {
    // Only the matrix is looked at; a node placed by separate translation, rotation or scale also
    // gives p back unchanged.
    if (node.matrix.size() != 16)
        return p;
    const auto& m = node.matrix; // column-major
    std::array<double, 3> out{};
    // Elements 12 to 14 hold the translation: with an identity matrix except m[12] = 5, the point
    // (1, 2, 3) becomes (6, 2, 3). The bottom row is ignored, so the matrix must be affine.
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    return out;
}

} // namespace meshsink_test
