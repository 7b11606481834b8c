// Through the host program: examples/glow.json drawn with bloom off and on; the bloomed picture is the
// reference bloom of the unbloomed one. Bad viewport keys stop the scene with the place in the file.

#include "viewport/glowpass/tests/bloom_reference.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb_image.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>

// POSIX leaves this declaration to the program. It stands outside the namespaces so that it names
// the C library's variable, and it hands the child the environment, including what SetUp puts
// there.
extern char** environ;

namespace bloomtest {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kHost = ZARN_BINARY_DIR "/bin/zarnhost";
const std::string kExample = ZARN_SOURCE_DIR "/examples/glow.json";

// The status stays -1 if the program could not be started or was ended by a signal, so it differs
// from every real exit code.
struct HostRun {
    int status = -1;
    std::string output;
};

// Runs args[0] with the whole list as its arguments, waits for it to end and only then reads its
// log, so the output is complete. The list must not be empty.
HostRun RunHost(const std::vector<std::string>& args, const fs::path& folder) {
    const fs::path log = folder / "host.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order added: standard output must already be the log when standard
    // error is made a copy of it. Sharing one open file also keeps the two streams from
    // overwriting each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    // Only pointers are stored; the strings belong to args, which outlives the call. The cast is
    // needed because posix_spawn takes pointers to non-const char.
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    // The argument list has to end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    HostRun run;
    // posix_spawn returns an error number instead of setting errno, so 0 means started. Otherwise
    // there is no child to wait for.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(log);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
}

// Gives each test a folder of its own for scenes, pictures and the log. The process number in its
// name keeps test processes running at the same time apart, and TearDown removes it.
class HostViewport : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("glowpass-host-" + std::to_string(getpid()));
        fs::create_directories(folder_ / "host");
        // Set in the test's own environment, which RunHost passes on to the host.
        setenv("ZARN_HOST_ROOT", (folder_ / "host").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("ZARN_HOST_ROOT");
        fs::remove_all(folder_);
    }
    fs::path Scene(const json& scene, const std::string& name) const {
        const fs::path path = folder_ / name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the host opens it.
        std::ofstream(path) << scene.dump();
        return path;
    }
    HostRun Draw(const fs::path& scene, const fs::path& png) const {
        return RunHost(
            {kHost, "--plugins", ZARN_PLUGIN_DIR, "--scene", scene.string(), "--viewport", png.string()},
            folder_);
    }
    fs::path folder_;
};

Image ReadPng(const fs::path& path) {
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded and
    // the loop below is skipped for a null pointer.
    EXPECT_NE(pixels, nullptr) << path;
    Image image(w, h);
    // Alpha is set to 0 in every picture read, so two of them compared directly differ only in
    // colour.
    for (size_t i = 0; pixels && i < image.rgba.size(); ++i)
        image.rgba[i] = (i % 4 == 3) ? 0.0f : pixels[i] / 255.0f;
    stbi_image_free(pixels);
    return image;
}

TEST_F(HostViewport, BloomedPictureIsTheReferenceBloomOfTheUnbloomedOne) {
    std::ifstream in(kExample);
    json scene = json::parse(in);
    const json& bloom = scene["viewports"][0]["bloom"];
    ZarnGraphics::BloomSettings settings;
    settings.enabled = true;
    settings.threshold = bloom["threshold"];
    settings.smoothWidth = bloom["smoothWidth"];
    settings.strength = bloom["strength"];
    settings.levelCount = bloom["levels"];
    // Turns a sample count into the index that Weights expects: 3, 5, 7 and 9 become 0, 1, 2 and
    // 3.
    settings.kernelSize = (bloom["kernel"].get<int>() - 3) / 2;
    // Done after the settings are read, since bloom refers into this same document. The bloomed
    // run uses the example file itself, so the two scenes differ in this key alone.
    scene["viewports"][0]["bloom"]["enabled"] = false;
    const fs::path off = folder_ / "off.png", on = folder_ / "on.png";
    const HostRun plain = Draw(Scene(scene, "off.json"), off);
    // Looked for before the exit status is checked, so a machine without a device skips the test
    // instead of failing it.
    if (plain.output.find("no OpenGL 3.3 device") != std::string::npos)
        GTEST_SKIP() << "no OpenGL 3.3 device";
    ASSERT_EQ(plain.status, 0) << plain.output;
    const HostRun bloomed = Draw(kExample, on);
    ASSERT_EQ(bloomed.status, 0) << bloomed.output;
    EXPECT_NE(bloomed.output.find("viewport to " + on.string() + ": done"), std::string::npos);

    const Image unbloomed = ReadPng(off);
    ASSERT_EQ(unbloomed.width, 1920);
    ASSERT_EQ(unbloomed.height, 1080);
    Image expected =
        ReferenceBloom(unbloomed, nullptr, nullptr, settings, ZarnSDK::Graphics::kR16G16B16A16_FLOAT);
    // The bloom was computed in half floats, but the picture holds 8 bits, so the expected values
    // are clamped and rounded the same way before comparing.
    Store(expected, ZarnSDK::Graphics::kR8G8B8A8_UNORM);
    Image got = ReadPng(on);
    // Takes alpha out of the comparison by making it equal on both sides.
    for (size_t i = 3; i < got.rgba.size(); i += 4)
        got.rgba[i] = expected.rgba[i];
    // The picture holds 8 bits of the half-float redraw the device bloomed.
    EXPECT_LE(MaxDifference(got, expected), 2.5f / 255.0f); // two steps
    // Without this, a bloom too faint to see could meet the tolerance above. At least one channel
    // has to change by more than a tenth, which is 26 steps of 255.
    EXPECT_GT(MaxDifference(got, unbloomed), 0.1f) << "no glow";
}

TEST_F(HostViewport, ASwitcherMaterialShowsItsActiveSlotsColour) {
    json scene = json::parse(std::ifstream(ZARN_SOURCE_DIR "/examples/switcher.json"));
    // Square on to the box's front face: the head light falls straight on it.
    scene["viewports"] =
        json::parse(R"([{"size": [64, 64], "eye": [0, -8, 1], "target": [0, 0, 1], "fov": 30}])");
    // "selection" counts the slots from 1.
    const std::pair<int, std::array<float, 3>> slots[] = {{1, {0.8f, 0.1f, 0.1f}}, {2, {0.1f, 0.2f, 0.9f}}};
    for (const auto& [selection, colour] : slots) {
        scene["materials"]["Looks"]["params"]["selection"] = selection;
        const fs::path png = folder_ / ("switcher" + std::to_string(selection) + ".png");
        // The scene file is rewritten for each slot, while each picture has its own name.
        const HostRun run = Draw(Scene(scene, "switcher.json"), png);
        if (run.output.find("no OpenGL 3.3 device") != std::string::npos)
            GTEST_SKIP() << "no OpenGL 3.3 device";
        ASSERT_EQ(run.status, 0) << run.output;
        const Image image = ReadPng(png);
        // The middle pixel shows the box. The tolerance allows one 8-bit step but not two: 0.1 is
        // 25.5 steps, so both 25 and 26 pass.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(image.at(32, 32)[c], colour[static_cast<size_t>(c)], 1.5f / 255.0f) << selection;
        EXPECT_EQ(image.at(0, 0)[0], 0.0f) << "the background";
    }
}

TEST_F(HostViewport, BadViewportKeysNameThePlace) {
    const json base = json::parse(std::ifstream(kExample));
    // Each entry replaces the whole bloom object, so the bad key stands alone in it. For the
    // unknown key the message names the enclosing object, not the key.
    const std::pair<json, const char*> cases[] = {
        {{{"levels", 0}}, "viewports[0].bloom.levels"},
        {{{"kernel", 4}}, "viewports[0].bloom.kernel: must be 3, 5, 7 or 9 samples"},
        {{{"threshold", "high"}}, "viewports[0].bloom.threshold"},
        {{{"glare", true}}, "viewports[0].bloom"},
    };
    int n = 0;
    for (const auto& [bloom, message] : cases) {
        json scene = base;
        scene["viewports"][0]["bloom"] = bloom;
        const fs::path file = Scene(scene, "bad" + std::to_string(n++) + ".json");
        const HostRun run = Draw(file, folder_ / "never.png");
        // Exactly 1 is required: a host ended by a signal would give -1 and fail. There is no skip
        // for a missing device, so the refusal has to come on such machines as well.
        EXPECT_EQ(run.status, 1) << message;
        EXPECT_NE(run.output.find(file.string() + ": " + message), std::string::npos) << run.output;
        // All cases share this picture name, so a picture written by one would fail the later ones
        // too.
        EXPECT_FALSE(fs::exists(folder_ / "never.png"));
    }
    json scene = base;
    // The bloom settings are the example's own again, so the background is the only thing wrong in
    // this scene.
    scene["viewports"][0]["background"] = "missing.png";
    const HostRun run = Draw(Scene(scene, "nobackground.json"), folder_ / "never.png");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("missing.png: not a readable image"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(folder_ / "never.png"));
}

} // namespace
} // namespace bloomtest
