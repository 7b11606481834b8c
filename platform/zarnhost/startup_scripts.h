#pragma once
// The host's start-up trust: the scripts of its start-up folder run only when signed by a publisher the
// machine trusts, and with --signed-plugins only such plug-in modules load.

#include <filesystem>

namespace zarnhost {

// Starts the trust checks; false (and logged) when they cannot be used.
bool InitializeStartupTrust();
// Whether the module may be loaded: signed and trusted.
bool IsTrustedPluginModule(const std::filesystem::path& module);
// Runs the ZarnScript files (".zs") of the start-up folder in name order, each from the very bytes that
// were verified; a file that is not trusted is not run, and the host log says why. Returns the number
// of scripts run.
int RunStartupScripts();

} // namespace zarnhost
