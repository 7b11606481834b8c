// convhost <channel name> <output path> [<export folder>]
//
// Started by the export plug-in for one export. Libraries are found through the program's run
// path, never through the working directory.

#include "export/convhost/converter_entry.h"
#include "export/convhost/scene_parts.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zarnutil/utf.h"

int main(int argc, char** argv) {
    ZarnSDK::Util::IgnoreFileSizeSignal();
    std::vector<std::u16string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(ZarnSDK::Util::Utf8ToUtf16(argv[i]));
    return Convhost::ConverterMain(
        args, [](const FRW::ShippedScene& scene) { return std::make_unique<Convhost::SceneParts>(scene); });
}
