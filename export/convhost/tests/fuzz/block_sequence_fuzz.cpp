// A sequence of shipped blocks through the whole conversion to glTF, as the converter runs it once
// the channel has delivered them. The input is the blocks one after another, each after its size as
// 32 bits. Whatever arrives, the run ends with an answer, and a run that did not translate leaves no
// output file behind.

#include "cmake/fuzz/fuzz_support.h"
#include "export/convhost/converter_entry.h"
#include "export/convhost/scene_parts.h"

#include <cstring>

using namespace Convhost;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FRW::ShippedScene scene(u"fuzz");
    size_t at = 0;
    bool ended = false;
    while (!ended && size - at >= 4) {
        std::uint32_t length = 0;
        std::memcpy(&length, data + at, 4);
        at += 4;
        const size_t take = std::min<size_t>(length, size - at);
        ended = FRW::AcceptBlock(scene, {reinterpret_cast<const std::byte*>(data + at), take}, nullptr);
        at += take;
    }
    ConversionRequest request = RequestFor(scene);
    // The IGES writer is the modelling kernel's; what is ours is the way to glTF.
    request.formatCode = kFormatGltf;
    const auto output = zarn_fuzz::Scratch() / "out.glb";
    SceneParts parts(scene);
    const ConversionResult result =
        RunConversion(QVX::UTF16String(output.u16string()), request, parts, [](const std::string&) {});
    std::error_code ec;
    const bool written = std::filesystem::exists(output, ec);
    ZARN_FUZZ_CHECK(written == (result == ConversionResult::Translated),
                    "the output is there exactly when the run translated (result " +
                        std::to_string(int(result)) + ")");
    for (const auto& entry : std::filesystem::directory_iterator(zarn_fuzz::Scratch()))
        std::filesystem::remove_all(entry.path(), ec);
    return 0;
}
