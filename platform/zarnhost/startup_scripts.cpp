/*
 * Connects the host to bootguard: it starts the checks, asks them about plug-in modules, and runs
 * those start-up scripts that pass.
 */
#include "platform/zarnhost/startup_scripts.h"

#include "platform/ZARNScrpt/script.h"
#include "platform/zkernel/pathconfig.h"
#include "scripting/bootguard/bootguard_util.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

namespace zarnhost {

bool InitializeStartupTrust() {
    return bootguardUtil::Initialize(u"zarnhost");
}

bool IsTrustedPluginModule(const std::filesystem::path& module) {
    return bootguardUtil::IsTrustedOrLocalBuild(WStr::FromUTF8(module.string()), bootguardUtil::Binary);
}

int RunStartupScripts() {
    const std::filesystem::path folder =
        WStr(IPathConfigMgr::GetPathConfigMgr()->GetDir(APP_STARTUPSCRIPTS_DIR)).ToUTF8();
    std::vector<std::filesystem::path> scripts;
    std::error_code ec;
    // The error code form does not throw: a missing folder gives an empty list, and an error
    // midway keeps the scripts found so far.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".zs")
            scripts.push_back(it->path());
    }
    // Directory iteration has no defined order.
    std::sort(scripts.begin(), scripts.end());
    int ran = 0;
    for (const auto& script : scripts) {
        std::string verified;
        if (!bootguardUtil::IsTrustedOrLocalBuild(WStr::FromUTF8(script.string()), bootguardUtil::Auto,
                                                  &verified)) {
            std::fprintf(stderr, "zarnhost: start-up script %s not run: it is not trusted\n", script.c_str());
            continue;
        }
        // Runs the text the check handed back, without reading the file again. The result is
        // ignored, so a script that fails still counts as run.
        ExecuteZarnScriptScript(WStr::FromUTF8(verified).data(), ZarnScript::ScriptSource::NonEmbedded);
        ++ran;
    }
    return ran;
}

} // namespace zarnhost
