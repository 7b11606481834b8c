// The glTF exporter's options file: any file sets the flag it holds or is refused, changing nothing;
// the file written from the flag reads back to it.

#include "cmake/fuzz/fuzz_support.h"
#include "export/sceneship/gltf_export_options.h"

#include <QtGlobal>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The options report what they refuse through Qt's log; thousands of lines a second say nothing.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = zarn_fuzz::Scratch() / "options.json";
    const auto written = zarn_fuzz::Scratch() / "written.json";
    zarn_fuzz::WriteFile(file, zarn_fuzz::Text(data, size));
    for (const bool before : {false, true}) {
        QVX_GLTF_ExportOptions options;
        options.ShellMaterialUseBakedMtl = before;
        if (!options.FromJsonFile(WStr::FromUTF8(file.string()))) {
            ZARN_FUZZ_CHECK(options.ShellMaterialUseBakedMtl == before, "a refused file changes nothing");
            continue;
        }
        ZARN_FUZZ_CHECK(options.ToJsonFile(WStr::FromUTF8(written.string())), "the flag is written");
        QVX_GLTF_ExportOptions again;
        again.ShellMaterialUseBakedMtl = !options.ShellMaterialUseBakedMtl;
        ZARN_FUZZ_CHECK(again.FromJsonFile(WStr::FromUTF8(written.string())) &&
                            again.ShellMaterialUseBakedMtl == options.ShellMaterialUseBakedMtl,
                        "the written file reads back to the flag");
    }
    return 0;
}
