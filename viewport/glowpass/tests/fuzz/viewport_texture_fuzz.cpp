// The viewport's texture files and the bloom's dirt file: any file becomes a texture of the size its
// header declares, within the host's limits, or is refused with the file named, in the load problem and
// in the bloom's warning; the bloom draws either way.

#include "cmake/fuzz/fuzz_support.h"
#include "platform/zarnutil/image_file.h"
#include "platform/zgpudriver/raster_data.h"
#include "platform/zgpudriver/raster_handles.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/hostlog.h"
#include "viewport/glowpass/target_cache.h"
#include "viewport/glowpass/tests/bloom_fixture.h"

using namespace ZarnSDK::Graphics;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool device = bloomtest::DeviceReady();
    static bloomtest::BloomPipeline* const pipeline = [] {
        if (!device)
            return static_cast<bloomtest::BloomPipeline*>(nullptr);
        auto* p = new bloomtest::BloomPipeline;
        p->Settings().useDirtMap = true;
        p->SetColour(bloomtest::TestImage(8, 8, kR8G8B8A8_UNORM), kR8G8B8A8_UNORM);
        return p;
    }();
    // Two names in turn: the bloom reads its dirt file again when the name changes.
    static int turn = 0;
    const auto file = zarn_fuzz::Scratch() / (++turn % 2 ? "dirt-a.png" : "dirt-b.png");
    zarn_fuzz::WriteFile(file, zarn_fuzz::Text(data, size));
    const WStr name = WStr::FromUTF8(file.string());

    TextureHandle texture;
    if (texture.Initialize(name.data())) {
        const RasterData* raster = texture.GetPointer();
        ZARN_FUZZ_CHECK(raster && raster->width > 0 && raster->height > 0 &&
                            raster->width <= ZarnSDK::Util::kMaxImageSide &&
                            raster->height <= ZarnSDK::Util::kMaxImageSide,
                        "a texture within the limit");
    } else {
        const std::string& problem = TextureHandle::LastLoadProblem();
        ZARN_FUZZ_CHECK(problem.rfind(file.string() + ": ", 0) == 0,
                        "the problem names the file: " + problem);
    }
    if (pipeline) {
        pipeline->Settings().dirtMapFile = name;
        const size_t mark = bloomtest::LogMark();
        ZARN_FUZZ_CHECK(pipeline->Evaluate(), "the bloom draws whatever the dirt file holds");
        ZARN_FUZZ_CHECK(pipeline->Pass().Cache().dirtTexture.IsValid() == texture.IsValid(),
                        "the bloom takes the file as the viewport does");
        if (!texture.IsValid())
            ZARN_FUZZ_CHECK(bloomtest::LogLinesWith(file.string().c_str(), mark) == 1,
                            "one warning naming the file");
        GetCOREInterface()->Log()->Clear();
    }
    return 0;
}
