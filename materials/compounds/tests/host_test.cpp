// The host program with the module: compounds made and wired by script, and a physical material fed by a
// compound's output exported to .glb.

#include "export/sceneship/tests/host_process.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using sceneship_test::RunProgram;

// Each test starts the host program as its own process, with a small scene file and a list of
// script commands, and judges it by exit code, printed text and exported file. State made by
// scripts is gone after a run.
class CompoundHost : public ::testing::Test {
protected:
    void SetUp() override {
        // The process ID in the name keeps test programs that run at the same time out of each
        // other's directories.
        dir_ = fs::temp_directory_path() / ("compounds_host_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // The material already has the map "Wood" as its base colour, so the scripts can take it
        // from there. The quad carries coordinates in map channel 1, one corner of the texture for
        // each vertex.
        nlohmann::json scene = {
            {"maps", {{"Wood", {{"type", "bitmap"}, {"file", ZARN_SOURCE_DIR "/examples/textures/checker.png"}}}}},
            {"materials", {{"Mat", {{"type", "physical"}, {"params", {{"base_color_map", "Wood"}}}}}}},
            {"meshes",
             {{"quad",
               {{"vertices", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
                {"faces", {{0, 1, 2, 3}}},
                {"channels", {{"1", {{"vertices", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, {"faces", {{0, 1, 2, 3}}}}}}}}}}},
            {"nodes", {{{"name", "Box"}, {"mesh", "quad"}, {"material", "Mat"}}}}};
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before any host process reads the file.
        std::ofstream(dir_ / "s.json") << scene.dump();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Each command becomes its own --script argument, in order, and later commands use variables
    // set by earlier ones. Without an output path nothing is exported.
    sceneship_test::ProgramRun Host(const std::vector<std::string>& scripts, const fs::path& out = {}) {
        std::vector<std::string> args{ZARN_BINARY_DIR "/bin/zarnhost", "--plugins", ZARN_PLUGIN_DIR, "--scene",
                                      (dir_ / "s.json").string()};
        for (const std::string& s : scripts) {
            args.push_back("--script");
            args.push_back(s);
        }
        if (!out.empty()) {
            args.push_back("--export");
            args.push_back(out.string());
        }
        ::setenv("ZARN_HOST_ROOT", (dir_ / "host").c_str(), 1);
        // The variable is set just for this run. The child process inherits it, and it is removed
        // afterwards so that other tests in this program do not see it.
        auto run = RunProgram(args);
        ::unsetenv("ZARN_HOST_ROOT");
        return run;
    }

    // The bytes of the one image of an exported .glb.
    static std::string ImageBytes(const fs::path& glb) {
        // Any number of images other than one gives an empty string, so callers must check for
        // that before they compare.
        const nlohmann::json doc = sceneship_test::ReadGltfJson(glb);
        if (!doc.contains("images") || doc["images"].size() != 1)
            return {};
        const auto& view = doc["bufferViews"][doc["images"][0]["bufferView"].get<size_t>()];
        std::ifstream in(glb, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The length of the JSON chunk stands at byte 12, after the file header. Its text starts
        // at byte 20, and the binary chunk has 8 bytes of its own header. With 1000 bytes of JSON
        // the binary data starts at 20 + 1000 + 8 = 1028, and the view's offset counts from there.
        std::uint32_t jsonLength = 0;
        std::memcpy(&jsonLength, bytes.data() + 12, 4);
        const size_t bin = 20 + jsonLength + 8;
        return bytes.substr(bin + view.value("byteOffset", 0), view["byteLength"].get<size_t>());
    }

    fs::path dir_;
};

TEST_F(CompoundHost, ScriptsMakeAndWireCompounds) {
    // Scripts count slots and channels from 1, and a channel of 0 names the object itself, where
    // the C++ calls use -1. The input, the output and the bump map make the three members printed
    // near the end.
    const auto run = Host({
        "c = Compound(); i = c.addInput(); i.name = \"colour\"; o = c.addOutput(); o.name = \"result\"",
        "nb = Normal_Bump(); c.addMember nb; print ((i.connect nb 1) != undefined); print i.type",
        "wood = $Box.material.base_color_map; c.SetOutputToInput 1 wood 0; print (nb.normal_map == wood)",
        "o.connect nb 0; print c.numIMultipleOutputChannels; print (c.getIMultipleOutputChannelName 1)",
        "print (c.getIMultipleOutputChannelValue 1 == nb); print c.numInputs; print c.numMembers",
        "print (c.addMember c); print (c.getInputIndex i)",
    });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The printed values are searched as one block, so their order is checked too. "undefined" is
    // the refusal to add the compound to itself, and the last 1 is the first input counted from 1.
    EXPECT_NE(run.output.find("true\n#texturemap\ntrue\n1\nresult\ntrue\n1\n3\nundefined\n1\n"), std::string::npos)
        << run.output;
}

TEST_F(CompoundHost, BadScriptCallsAreErrorsAndChangeNothing) {
    // The bad commands stand between good ones on purpose: the host goes on after an error, and
    // the input is added after five failures. The last line then prints 3 members (output, bump
    // map, input) and type 0, so neither bad type was taken.
    const auto run = Host({
        "c = Compound(); o = c.addOutput(); m = c.addMember (Normal_Bump())",
        "c.addMember 3",
        "o.connect()",
        "c.deleteMember $Box",
        "c.getMember \"first\"",
        "Compound 1",
        "i = c.addInput()",
        "i.type = 3",
        "i.type = #nothing",
        "print c.numMembers; print i.type",
    });
    EXPECT_EQ(run.exitCode, 1) << run.output; // the failed commands, each said
    EXPECT_NE(run.output.find("\n3\n0\n"), std::string::npos) << run.output;
    for (const char* said : {"Not an interface", "Argument index out of bounds", "Unknown enumeration value"})
        EXPECT_NE(run.output.find(said), std::string::npos) << said;
}

TEST_F(CompoundHost, APhysicalMaterialFedByACompoundExportsTheWrappedMapsTexture) {
    const fs::path direct = dir_ / "direct.glb";
    // The untouched scene is exported first as the measure. The next run loads the same file
    // again, so it starts from the same material.
    auto run = Host({}, direct);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const fs::path viaCompound = dir_ / "compound.glb";
    // The material is led to its old map by a detour: the adapter reads the first output of the
    // compound, and that output is connected to the wood map. The exporter has to follow this
    // chain to find the image.
    run = Host({"m = $Box.material; wood = m.base_color_map; c = Compound(); c.name = \"C\"; c.addMember wood",
                "o = c.addOutput(); o.name = \"colour\"; o.connect wood 0",
                "a = ChannelAdapterMap(); print (a.SetOutputToInput 1 c 1); m.base_color_map = a"},
               viaCompound);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("true\n"), std::string::npos) << run.output;
    const auto verdict = sceneship_test::Validate(viaCompound);
    EXPECT_EQ(verdict.errors, 0) << verdict.messages;
    const nlohmann::json doc = sceneship_test::ReadGltfJson(viaCompound);
    ASSERT_TRUE(doc.contains("materials")) << doc.dump();
    EXPECT_TRUE(doc["materials"][0]["pbrMetallicRoughness"].contains("baseColorTexture")) << doc.dump();
    const std::string image = ImageBytes(viaCompound);
    // Two missing images would compare as equal empty strings, so this check has to come before
    // the comparison.
    EXPECT_FALSE(image.empty());
    EXPECT_EQ(image, ImageBytes(direct));
}

} // namespace
