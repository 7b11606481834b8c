#include "export/convhost/iges_writer_module.h"

#include <climits>
#include <dlfcn.h>
#include <mutex>
#include <stdexcept>
#include <string>

namespace Convhost {

namespace {

// The module lies beside the converter's other libraries: in the folder of the glTF writer's,
// which is loaded with the program. A bare name would be looked for through the run path of
// whatever calls dlopen, which under a sanitizer's interceptor is not the program.
std::string ModulePath() {
    std::string path = kIgesWriterModule;
    if (void* sibling = dlopen(kModuleSibling, RTLD_LAZY | RTLD_NOLOAD)) {
        char folder[PATH_MAX] = {};
        if (dlinfo(sibling, RTLD_DI_ORIGIN, folder) == 0 && folder[0] != '\0')
            path = std::string(folder) + "/" + kIgesWriterModule;
        dlclose(sibling);
    }
    return path;
}

} // namespace

std::unique_ptr<QVX::IConsumer> LoadIgesConsumer(const QVX::UTF16String& outputPath) {
    static std::mutex mutex;
    static IgesWriterEntry entry = nullptr;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!entry) {
            // Kept loaded: the consumers it makes run its code until the process ends.
            const std::string path = ModulePath();
            void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (module)
                entry = reinterpret_cast<IgesWriterEntry>(dlsym(module, kIgesWriterEntry));
            if (!entry) {
                const char* why = dlerror();
                throw std::runtime_error("the IGES writer cannot be loaded: " +
                                         (why ? std::string(why) : path));
            }
        }
    }
    std::unique_ptr<QVX::IConsumer> consumer;
    entry(outputPath, consumer);
    return consumer;
}

} // namespace Convhost
