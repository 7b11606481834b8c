// Export preset files: any file loads without harm, and a preset saved from it loads back to a preset
// that saves the same file.

#include "cmake/fuzz/fuzz_support.h"
#include "export/realtimeprep/game_export_preset.h"
#include "platform/ZARNScrpt/collectable.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/kvxexporter/kvx_exporter.h"
#include "platform/zkernel/core.h"

// As the host does at its start: a preset takes its defaults from the KVX exporter's settings.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kvx::InstallKvxExporter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto input = zarn_fuzz::Scratch() / "gltfPreset.ini";
    const auto first = zarn_fuzz::Scratch() / "first.ini";
    const auto second = zarn_fuzz::Scratch() / "second.ini";
    zarn_fuzz::WriteFile(input, zarn_fuzz::Text(data, size));
    GameExportPreset preset(u"fuzz");
    if (!preset.LoadFromIni(WStr::FromUTF8(input.string()))) {
        ZarnScript::ClearExecutedScripts();
        gc();
        GetCOREInterface()->Log()->Clear();
        return 0;
    }
    ZARN_FUZZ_CHECK(preset.SaveToIni(WStr::FromUTF8(first.string())), "a loaded preset saves");
    // Read back into the same preset: a new one would read the exporter's settings again, dozens of
    // script queries, and the saved file holds every key the preset has.
    ZARN_FUZZ_CHECK(preset.LoadFromIni(WStr::FromUTF8(first.string())), "a saved preset loads");
    ZARN_FUZZ_CHECK(preset.SaveToIni(WStr::FromUTF8(second.string())), "the reloaded preset saves");
    const std::string saved = zarn_fuzz::ReadFile(first);
    ZARN_FUZZ_CHECK(zarn_fuzz::ReadFile(second) == saved, "a saved preset loads back as it was:\n" + saved);
    // A preset reads its defaults through script: the engine's record of what ran is not kept, and its
    // values go now rather than at some later collection, so that an input frees what it took.
    ZarnScript::ClearExecutedScripts();
    gc();
    GetCOREInterface()->Log()->Clear();
    return 0;
}
