// The stand-in host: loads the plug-in modules of its plug-in folders and lists their classes.

#include "platform/zarnhost/plugin_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Usage() {
    std::fputs("usage: zarnhost [--plugins DIR]...\n"
               "  Plug-in folders come from --plugins, then from ZARN_PLUGIN_PATH (':'-separated);\n"
               "  with neither, the host uses the plugins folder beside its own bin folder.\n",
               stderr);
}

std::filesystem::path DefaultPluginFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path("plugins") : exe.parent_path().parent_path() / "plugins";
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> folders;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plugins") == 0 && i + 1 < argc) {
            folders.emplace_back(argv[++i]);
        } else if (std::strcmp(argv[i], "--help") == 0) {
            Usage();
            return 0;
        } else {
            std::fprintf(stderr, "zarnhost: unknown argument '%s'\n", argv[i]);
            Usage();
            return 2;
        }
    }
    if (const char* env = std::getenv("ZARN_PLUGIN_PATH")) {
        std::string list = env;
        for (size_t start = 0; start <= list.size();) {
            const size_t end = std::min(list.find(':', start), list.size());
            if (end > start)
                folders.emplace_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    if (folders.empty())
        folders.push_back(DefaultPluginFolder());

    zarnhost::PluginManager plugins;
    for (const auto& folder : folders)
        plugins.LoadFolder(folder);

    for (const auto& module : plugins.Modules()) {
        std::printf("%s: %s\n", module.path.c_str(), module.description.c_str());
        for (const auto& c : module.classes) {
            std::printf("  %-28s category \"%s\", super class 0x%X, class id (0x%08x, 0x%08x)\n", c.name.c_str(),
                        c.category.c_str(), c.superClass, c.classId.PartA(), c.classId.PartB());
        }
    }
    std::printf("%zu plug-in modules loaded, %zu not loaded\n", plugins.Modules().size(),
                plugins.Failures().size());
    return plugins.Failures().empty() ? 0 : 1;
}
