#pragma once
// The host's plug-in package manager, from the maker's package library. Packages a person installs for
// themselves go to the private package install folder: "packages" below the host root unless set.

#include "platform/marketwell/MarketwellPackageManager_export.h"
#include "platform/zarnutil/wstr.h"

namespace ZarnSDK {

class MARKETWELLPACKAGEMANAGER_EXPORT PluginPackageManager {
public:
    // The process's manager; null once SetAvailable(false) took it away (a host without the library).
    static PluginPackageManager* GetInstance();
    static void SetAvailable(bool available);

    // The folder (created on first use); empty when none is known.
    WStr GetPrivatePackageInstallPath() const;
    // An empty text goes back to the default folder.
    void SetPrivatePackageInstallPath(const WStr& folder);

private:
    WStr folder_;
};

} // namespace ZarnSDK
