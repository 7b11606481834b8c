#pragma once
// The converter's entry: command line, reception of the shipped scene, the conversion run and
// the exit code.

#include "export/convhost/conversion_run.h"
#include "export/records/shipped_scene.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Convhost {

// The run's view of a received scene.
ConversionRequest RequestFor(const FRW::ShippedScene& scene);

using PartsFactory = std::function<std::unique_ptr<ConversionParts>(const FRW::ShippedScene&)>;

// `args` as the export plug-in starts the converter: program, channel name, output path and the
// export's temporary folder (which may be left out). Answers the exit code: 0 when the scene
// arrived whole and was translated, -1 for everything else, exceptions of any kind included.
int ConverterMain(const std::vector<std::u16string>& args, const PartsFactory& makeParts,
                  std::chrono::milliseconds openWait = kFerrowAttachWait);

} // namespace Convhost
