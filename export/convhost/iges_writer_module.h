#pragma once
// The IGES writer module's entry point, and the converter's loader of it.

#include "platform/qvx/api/consumer.h"

#include <memory>

namespace Convhost {

// The module's file name; it lies beside the library named by kModuleSibling.
inline constexpr const char* kIgesWriterModule = "libconvhost_iges.so";
inline constexpr const char* kModuleSibling = "libmeshsink.so";
// Its entry point, `void (const QVX::UTF16String& outputPath, std::unique_ptr<QVX::IConsumer>&)`:
// a new IGES consumer writing `outputPath`.
inline constexpr const char* kIgesWriterEntry = "ConvhostMakeIgesConsumer";
using IgesWriterEntry = void (*)(const QVX::UTF16String&, std::unique_ptr<QVX::IConsumer>&);

// A new IGES consumer from the module, loaded on first use and kept for the process's life; throws
// std::runtime_error naming the module when it cannot be loaded.
std::unique_ptr<QVX::IConsumer> LoadIgesConsumer(const QVX::UTF16String& outputPath);

} // namespace Convhost
