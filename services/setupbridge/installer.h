#pragma once
// The installer bridge: whether the maker's on-demand installer service is available on this machine,
// whether an optional product is installed, and whether the user wants to install a missing component
// now (and, when so, opening the installer service). One instance per process.

#include "platform/zarnutil/nametab.h"
#include "platform/zarnutil/wstr.h"
#include "services/setupbridge/setupbridge_export.h"

// What the user chose. Both false whenever no dialog was shown.
struct InstallerMessageBoxResult {
    bool openInstaller = false; // the dialog was closed with "Open Installer"
    bool dontDisplay = false;   // "Don't display this message" was ticked when it closed
};

class SETUPBRIDGE_EXPORT Installer {
public:
    // The process's instance; the first call loads and starts the installer service (once: a failed start
    // is not retried).
    static Installer& GetInterface();
    // At unload: shuts the service down.
    ~Installer();
    Installer(const Installer&) = delete;
    Installer& operator=(const Installer&) = delete;

    // True while the installer service is started; never loads anything itself.
    bool IsTharnAvailable() const;
    // Asks the user (a dialog; in quiet mode the message goes to the host log instead). `message` is rich
    // text; an empty `detail` shows the default second line. "Open Installer" is offered only while the
    // service is available; choosing it opens the service. Remembering "don't display" is the caller's.
    InstallerMessageBoxResult InstallerMessageBox(const WStr& message, const WStr& title, const WStr& detail,
                                                  bool showDontDisplay) const;
    // Asks the same about the material image library when any of `names` lies in it ("1\Mats\",
    // "2\Mats\" or "3\Mats\" at the start) and the library is not installed; `messageFormat` takes the
    // number of such names through its one integer placeholder.
    InstallerMessageBoxResult MaterialInstallerMessageBox(const NameTab& names, const WStr& messageFormat,
                                                          const WStr& title, const WStr& detail,
                                                          bool showDontDisplay) const;

private:
    Installer();
    // True when the product's uninstall entry below `keyPath` (a path under HKEY_LOCAL_MACHINE ending with
    // a backslash) and the entry named by its product code both exist.
    bool CheckMSIInstalled(const WStr& keyPath, const WStr& product) const;
};
