// Export preset files: any file loads without harm, and a preset saved from it loads back to a preset
// that saves the same file.

#include "cmake/fuzz/fuzz_support.h"
#include "export/realtimeprep/game_export_preset.h"
#include "platform/zkernel/core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto input = zarn_fuzz::Scratch() / "gltfPreset.ini";
    const auto first = zarn_fuzz::Scratch() / "first.ini";
    const auto second = zarn_fuzz::Scratch() / "second.ini";
    zarn_fuzz::WriteFile(input, zarn_fuzz::Text(data, size));
    GameExportPreset preset(u"fuzz");
    if (!preset.LoadFromIni(WStr::FromUTF8(input.string())))
        return 0;
    ZARN_FUZZ_CHECK(preset.SaveToIni(WStr::FromUTF8(first.string())), "a loaded preset saves");
    GameExportPreset again(u"again");
    ZARN_FUZZ_CHECK(again.LoadFromIni(WStr::FromUTF8(first.string())), "a saved preset loads");
    ZARN_FUZZ_CHECK(again.SaveToIni(WStr::FromUTF8(second.string())), "the reloaded preset saves");
    const std::string saved = zarn_fuzz::ReadFile(first);
    ZARN_FUZZ_CHECK(zarn_fuzz::ReadFile(second) == saved, "a saved preset loads back as it was:\n" + saved);
    GetCOREInterface()->Log()->Clear();
    return 0;
}
