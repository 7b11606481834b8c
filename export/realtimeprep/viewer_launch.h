#pragma once
// Where the KVX viewer is installed, from the uninstall entries of the registry.

#include "platform/zarnutil/wstr.h"

namespace realtimeprep {

// The uninstall entries the viewer is looked for under, first to last, and the name it is listed by.
inline constexpr MCHAR kUninstallKey[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr MCHAR kUninstallKeyWow64[] =
    u"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr MCHAR kViewerDisplayName[] = u"Korvell KVX Review";
inline constexpr MCHAR kViewerProgram[] = u"kvxreview";

// Searches the subkeys of the uninstall key (below HKEY_LOCAL_MACHINE) for the first whose DisplayName,
// without trailing blanks, contains `displayName`; its InstallLocation goes into `location`. False when
// no entry matches, or the first match has no readable InstallLocation.
bool FindUninstallInstallLocation(const MCHAR* uninstallKey, const MCHAR* displayName, WStr& location);

} // namespace realtimeprep
