// A converter for the plug-in's tests:
//   sceneship_fake_converter <channel name> <output path> <export folder>
// Receives the shipped scene and writes it to the output path, every record encoded again as its block
// after the block's size (u64), settings first, then nodes, meshes, materials and texture maps; writes its
// arguments and working directory to <output path>.args, and the key and file size of every solid body
// to <output path>.bodies (removing the body file, as the converter does). SCENESHIP_FAKE_CONVERTER chooses
// what it does besides:
//   exit=N        receive everything, write (with a log, <output path>.log), exit with N (default 0)
//   crash=K       take K blocks, then abort
//   stall         open the channel and never take a block
//   absent        never open the channel
//   stop          receive everything, start staging the output as the converter does, then stop
//                 (SIGSTOP) as a converter on a hung disk would
//   silent        receive everything and exit with 0 without writing anything
//   warn          as exit=0, saying "warning: a texture was left out" on standard error first
// Every mode but absent and stop ends after at most a minute on its own.

#include "export/records/block_encoding.h"
#include "export/records/shipped_scene.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

class IwBrep {}; // bodies are not looked into here

namespace {

template <class Record>
void Write(std::FILE* out, const Record& record) {
    std::vector<std::byte> block(FRW::BlockSize(record));
    FRW::EncodeBlock(record, block.data());
    const std::uint64_t size = block.size();
    std::fwrite(&size, sizeof size, 1, out);
    std::fwrite(block.data(), 1, block.size(), out);
}

FRW::WString Wide(const char* text) {
    FRW::WString s;
    for (const char* c = text; *c; ++c)
        s += static_cast<char16_t>(static_cast<unsigned char>(*c));
    return s;
}

void WriteArguments(int argc, char** argv) {
    std::FILE* out = std::fopen((std::string(argv[2]) + ".args").c_str(), "w");
    if (!out)
        return;
    for (int i = 1; i < argc; ++i)
        std::fprintf(out, "%s\n", argv[i]);
    char cwd[4096] = {};
    std::fprintf(out, "%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
    std::fclose(out);
}

// Takes `count` blocks and then dies as a crashing program does.
[[noreturn]] void CrashAfter(const FRW::WString& name, int count) {
    FerrowHandle channel = OpenCommunicationChannel(name, FRW::ChannelPeerId(name));
    for (int i = 0; i < count; ++i) {
        std::uint64_t size = 0;
        const void* block = nullptr;
        std::uint32_t index = ReceiveMemoryBlockPre(channel, &size, &block);
        if (index == kFerrowNoBlock)
            break;
        ReceiveMemoryBlockPost(channel, index);
    }
    std::abort();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    WriteArguments(argc, argv);
    const FRW::WString name = Wide(argv[1]);
    const char* modeText = std::getenv("SCENESHIP_FAKE_CONVERTER");
    const std::string mode = modeText ? modeText : "";
    using namespace std::chrono_literals;
    if (mode == "absent") {
        std::this_thread::sleep_for(60s);
        return 3;
    }
    if (mode == "stall") {
        FerrowHandle channel = OpenCommunicationChannel(name, FRW::ChannelPeerId(name));
        std::this_thread::sleep_for(60s);
        CloseCommuChannel(channel);
        return 3;
    }
    if (mode.rfind("crash=", 0) == 0)
        CrashAfter(name, std::atoi(mode.c_str() + 6));

    if (mode == "stop") {
        FRW::ShippedScene scene(name);
        FRW::ReceiveShippedScene(scene,
                                 [](const FRW::ShippedSolidBody&) { return std::make_shared<IwBrep>(); });
        const std::filesystem::path output(argv[2]);
        const std::filesystem::path staging = output.parent_path() / ("." + output.filename().string() + "." +
                                                                      std::to_string(getpid()) + ".partial");
        std::filesystem::create_directories(staging);
        if (std::FILE* part = std::fopen((staging / output.filename()).c_str(), "w")) {
            std::fputs("a part of the file", part);
            std::fclose(part);
        }
        std::raise(SIGSTOP);
        return 3;
    }

    FRW::ShippedScene scene(name);
    std::string bodies;
    FRW::ReceiveShippedScene(scene, [&](const FRW::ShippedSolidBody& body) {
        const std::filesystem::path file(body.path);
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        bodies += std::filesystem::path(body.key).string() + " " + std::to_string(error ? 0 : size) + "\n";
        std::filesystem::remove(file, error);
        return std::make_shared<IwBrep>();
    });
    if (std::FILE* list = std::fopen((std::string(argv[2]) + ".bodies").c_str(), "w")) {
        std::fputs(bodies.c_str(), list);
        std::fclose(list);
    }
    if (mode == "silent")
        return 0;
    if (mode == "warn")
        std::fputs("warning: a texture was left out\n", stderr);
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out)
        return 4;
    Write(out, scene.settings);
    for (const auto& node : scene.nodes)
        Write(out, *node);
    for (const auto& mesh : scene.meshes)
        Write(out, *mesh);
    for (const auto& material : scene.materials)
        Write(out, *material);
    for (const auto& map : scene.textureMaps)
        Write(out, *map);
    std::fclose(out);
    if (std::FILE* log = std::fopen((std::string(argv[2]) + ".log").c_str(), "w")) {
        std::fputs("the fake converter's log\n", log);
        std::fclose(log);
    }
    if (!scene.complete || !scene.problems.empty())
        return 5;
    return mode.rfind("exit=", 0) == 0 ? std::atoi(mode.c_str() + 5) : 0;
}
