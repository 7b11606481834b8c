#include "export/convhost/iges_writer_module.h"

#include <dlfcn.h>
#include <mutex>
#include <stdexcept>
#include <string>

namespace Convhost {

std::unique_ptr<QVX::IConsumer> LoadIgesConsumer(const QVX::UTF16String& outputPath) {
    static std::mutex mutex;
    static IgesWriterEntry entry = nullptr;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!entry) {
            // Kept loaded: the consumers it makes run its code until the process ends.
            void* module = dlopen(kIgesWriterModule, RTLD_NOW | RTLD_LOCAL);
            if (module)
                entry = reinterpret_cast<IgesWriterEntry>(dlsym(module, kIgesWriterEntry));
            if (!entry) {
                const char* why = dlerror();
                throw std::runtime_error(std::string("the IGES writer cannot be loaded: ") +
                                         (why ? why : kIgesWriterModule));
            }
        }
    }
    std::unique_ptr<QVX::IConsumer> consumer;
    entry(outputPath, consumer);
    return consumer;
}

} // namespace Convhost
